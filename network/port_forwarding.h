#pragma once
// The router's static port mappings over UPnP, so that this computer can
// host a session from behind it. Every operation may take seconds: callers
// run them off the main thread and read the fields only once they return.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/net/upnp_gateway.h"

constexpr int32_t port_mapping_text_size = 128;
// A gateway lists at most this many mappings to us.
constexpr int32_t port_mapping_capacity = 256;
constexpr int32_t port_forwarding_status_size = 128;
constexpr int32_t device_info_text_count = 18;

using upnp_text = std::array<char, port_mapping_text_size>;

// The seven texts of one mapping.
struct upnp_port_mapping {
  enum : int32_t { external_ip, external_port, internal_port, protocol, internal_client, enabled, description };
  std::array<upnp_text, 7> texts{};
  const char* text(int32_t i) const { return texts[static_cast<size_t>(i)].data(); }
};

// The gateway's description, one text per device property in alphabetical
// order of the properties.
struct upnp_device_info {
  enum : int32_t {
    children, description, friendly_name, has_children, is_root_device, manufacturer_name,
    manufacturer_url, model_name, model_number, model_url, parent_device, presentation_url,
    root_device, serial_number, services, device_type, unique_device_name, upc
  };
  std::array<upnp_text, device_info_text_count> texts{};
  const char* text(int32_t i) const { return texts[static_cast<size_t>(i)].data(); }
};

struct port_forwarding {
  bool gateway_found = false;
  bool mappings_listed = false;
  // The external address the listed mappings report (the last one wins).
  char external_ip[port_mapping_text_size] = {};
  // This computer's address on the gateway's side of the network.
  char local_ip[port_mapping_text_size] = {};
  std::vector<upnp_port_mapping> mappings;
  upnp_device_info device_info;
  // When set, discovery opens the gateway at this root-description URL
  // instead of searching the network.
  char gateway_url[port_mapping_text_size] = {};
  // What the last operation could not do, in words for the user; empty
  // after one that did its work.
  char status[port_forwarding_status_size] = {};

  // Finds the Internet gateway, reads its description and this computer's
  // address on its side. A search that finds no gateway still counts as
  // done (true), but leaves gateway_found clear, so that the next query
  // searches again.
  bool discover_gateway();
  // Replaces the mapping list by the gateway's.
  bool list_mappings();
  // An enabled mapping from the external port to the internal port of
  // local_ip. Ports are decimal 1..65535.
  bool add_mapping(const char* external_port, const char* protocol, const char* internal_port,
                   const char* description);
  bool remove_mapping(const char* external_port, const char* protocol);

 private:
  upnp_gateway gateway;
  // Discovers first when no gateway with an address is known.
  bool ready_to_map();
};

// Fills the record from a gateway's root description: the properties of its
// first device. A property the document does not give leaves its text.
void read_device_info(const char* xml, size_t size, upnp_device_info& record);
