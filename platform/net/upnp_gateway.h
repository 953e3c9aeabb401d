#pragma once
// The Internet gateway of the local network over UPnP, on miniupnpc. Every
// call waits on the network (discovery up to its timeout, each command up to
// the library's socket timeouts): callers run them off the main thread.
//
// Decisions of this layer:
// - Discovery is an SSDP search (upnpDiscover) followed by the choice of the
//   first Internet gateway among the devices that answered, a connected one
//   before one that is not. The LAN address is this end's address of the
//   connection that fetched the gateway's description, never the host
//   name's (127.0.1.1 on Debian), so mappings point at this computer.
// - A gateway can also be opened straight from its root-description URL:
//   tests point it at a fake gateway on loopback.
// - The gateway's texts are outside input: every text handed out is bounded
//   by its buffer and terminated. Root descriptions are fetched here through
//   the bounded HTTP reader, which gives up past `upnp_description_limit`
//   bytes, and only the text is handed to the library's parser: the library
//   never fetches a description itself, so a hostile device cannot make it
//   hold more.
// - The SOAP service is the gateway's first WAN IP (or PPP) connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr size_t upnp_description_limit = 64 * 1024;
constexpr size_t upnp_text_size = 128;

struct upnp_mapping_entry {
  char external_port[upnp_text_size] = {};
  char internal_client[upnp_text_size] = {};
  char internal_port[upnp_text_size] = {};
  char protocol[upnp_text_size] = {};
  char description[upnp_text_size] = {};
  bool enabled = false;
};

class upnp_gateway {
 public:
  upnp_gateway();
  ~upnp_gateway();
  upnp_gateway(upnp_gateway&&) noexcept;
  upnp_gateway& operator=(upnp_gateway&&) noexcept;
  upnp_gateway(const upnp_gateway&) = delete;
  upnp_gateway& operator=(const upnp_gateway&) = delete;

  enum class search { failed, nothing_found, found };
  // Searches the local network for an Internet gateway for up to timeout_ms.
  // `failed` when the search itself could not run.
  search discover(int32_t timeout_ms);
  // Opens the gateway whose root description is at the URL.
  bool open(const char* root_description_url);
  // Forgets the gateway.
  void close();

  bool is_open() const;
  // This computer's address as the gateway sees it; empty when none is open.
  const char* lan_address() const;
  // The root description document read when the gateway was opened.
  bool read_description(std::string& out) const;

  bool external_address(char* out, size_t size) const;
  // The mapping at the index of the gateway's generic list; false past the
  // last one or on any failure.
  bool mapping(int32_t index, upnp_mapping_entry& out) const;
  bool add_mapping(int32_t external_port, const char* protocol, int32_t internal_port,
                   const char* internal_client, const char* description) const;
  bool delete_mapping(int32_t external_port, const char* protocol) const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};
