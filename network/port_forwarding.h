#pragma once
// The router's static port mappings over UPnP, so that this computer can
// host a session from behind it. Every operation may take seconds: callers
// run them off the main thread and read the fields only once they return.
#include <array>
#include <cstdint>

constexpr int32_t port_mapping_capacity = 64;
constexpr int32_t port_mapping_text_size = 64;
constexpr int32_t port_forwarding_status_size = 128;

struct port_mapping {
  char external_address[port_mapping_text_size] = {};
  char external_port[port_mapping_text_size] = {};
  char internal_port[port_mapping_text_size] = {};
  char protocol[port_mapping_text_size] = {};
  char internal_client[port_mapping_text_size] = {};
  char enabled[port_mapping_text_size] = {};  // "Yes" or "No"
  char description[port_mapping_text_size] = {};
};

struct port_forwarding {
  bool gateway_found = false;
  bool mappings_read = false;
  char external_ip[port_mapping_text_size] = {};
  // This computer's address on the router's side, as found with the gateway.
  char local_ip[port_mapping_text_size] = {};
  std::array<port_mapping, port_mapping_capacity> mappings{};
  int32_t mapping_count = 0;
  // What the last operation could not do, in words for the user; empty
  // after one that did its work.
  char status[port_forwarding_status_size] = {};

  // Finds the Internet gateway, its external address and this computer's
  // address; answers gateway_found.
  bool discover_gateway();
  // Replaces the mapping list by the gateway's; 1 when it was read, else 0.
  int32_t list_mappings();
  // An enabled mapping from the external port to the internal port of the
  // local address; 1 when the gateway took it, else 0.
  int32_t add_mapping(const char* external_port, const char* protocol, const char* internal_port,
                      const char* description);
  void remove_mapping(const char* external_port, const char* protocol);
};
