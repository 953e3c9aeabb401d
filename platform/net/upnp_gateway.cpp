#include "platform/net/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/net/http.h"

namespace {

// A gateway on the local network answers for its description at once; a
// device that does not is passed over rather than holding the search.
constexpr long description_timeout_ms = 5000;
constexpr long description_connect_ms = 2000;

void copy_text(char* out, size_t size, const char* text) {
  if (size == 0) return;
  std::snprintf(out, size, "%s", text ? text : "");
}

// One device's root description as the bounded reader fetched it, and what
// the library's parser read of the text.
struct device_description {
  std::string url;
  unsigned int scope_id = 0;
  std::string text;
  // This end's address of the connection that fetched it.
  std::string lan;
  IGDdatas data{};
};

bool fetch_description(const char* url, unsigned int scope_id, device_description& out) {
  http_options options;
  options.max_body = upnp_description_limit;
  options.timeout_ms = description_timeout_ms;
  options.connect_timeout_ms = description_connect_ms;
  // The device gave its own address: no redirect elsewhere, and no proxy,
  // which could not reach the local network.
  options.max_redirects = 0;
  options.use_proxy = false;
  http_response reply = http_get(url ? url : "", options);
  if (!reply.ok() || reply.body.empty()) return false;
  out.url = url;
  out.scope_id = scope_id;
  out.text = std::move(reply.body);
  out.lan = std::move(reply.local_address);
  out.data = IGDdatas{};
  parserootdesc(out.text.data(), static_cast<int>(out.text.size()), &out.data);
  return true;
}

// The description names a WAN connection service to send commands to.
bool names_connection(const IGDdatas& data) { return data.first.servicetype[0] && data.first.controlurl[0]; }

// An Internet gateway: the common WAN interface beside its connection.
bool is_internet_gateway(const IGDdatas& data) {
  static constexpr char common_interface[] = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:";
  return names_connection(data) &&
         std::strncmp(data.CIF.servicetype, common_interface, sizeof common_interface - 1) == 0;
}

}  // namespace

struct upnp_gateway::state {
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = {};
  bool open = false;
  // The root description as it was read when the gateway was opened.
  std::string description;

  void forget() {
    if (open) FreeUPNPUrls(&urls);
    urls = UPNPUrls{};
    data = IGDdatas{};
    lan[0] = 0;
    description.clear();
    open = false;
  }
  // Opens the described device as the gateway.
  void take(const device_description& d) {
    forget();
    data = d.data;
    GetUPNPUrls(&urls, &data, d.url.c_str(), d.scope_id);
    copy_text(lan, sizeof lan, d.lan.c_str());
    description = d.text;
    open = true;
  }
  ~state() { forget(); }
};

upnp_gateway::upnp_gateway() : state_(std::make_unique<state>()) {}
upnp_gateway::~upnp_gateway() = default;
upnp_gateway::upnp_gateway(upnp_gateway&&) noexcept = default;
upnp_gateway& upnp_gateway::operator=(upnp_gateway&&) noexcept = default;

upnp_gateway::search upnp_gateway::discover(int32_t timeout_ms) {
  if (!state_) state_ = std::make_unique<state>();
  state& s = *state_;
  s.forget();
  int error = 0;
  UPNPDev* devices = upnpDiscover(timeout_ms, nullptr, nullptr, 0, 0, 2, &error);
  if (!devices) return error == UPNPDISCOVER_SUCCESS ? search::nothing_found : search::failed;
  std::vector<device_description> gateways;
  for (const UPNPDev* d = devices; d; d = d->pNext) {
    device_description description;
    if (d->descURL && fetch_description(d->descURL, d->scope_id, description) &&
        is_internet_gateway(description.data))
      gateways.push_back(std::move(description));
  }
  freeUPNPDevlist(devices);
  if (gateways.empty()) return search::nothing_found;
  // A gateway whose WAN connection is up comes first, through either of its
  // connection services; else the first gateway as it describes itself.
  for (device_description& g : gateways) {
    for (int side = 0; side < 2; ++side) {
      if (side == 1) {
        if (!g.data.second.servicetype[0]) break;
        std::swap(g.data.first, g.data.second);
      }
      s.take(g);
      const bool connected = UPNPIGD_IsConnected(&s.urls, &s.data) == 1;
      if (side == 1) std::swap(g.data.first, g.data.second);
      if (connected) return search::found;
    }
  }
  s.take(gateways.front());
  return search::found;
}

bool upnp_gateway::open(const char* root_description_url) {
  if (!state_) state_ = std::make_unique<state>();
  state_->forget();
  if (!root_description_url || !root_description_url[0]) return false;
  device_description description;
  // Only a document that names a WAN connection service is a gateway, not
  // whatever page the address gave.
  if (!fetch_description(root_description_url, 0, description) || !names_connection(description.data)) return false;
  state_->take(description);
  return true;
}

void upnp_gateway::close() {
  if (state_) state_->forget();
}

bool upnp_gateway::is_open() const { return state_ && state_->open && state_->urls.controlURL; }

const char* upnp_gateway::lan_address() const { return is_open() ? state_->lan : ""; }

bool upnp_gateway::read_description(std::string& out) const {
  out.clear();
  if (!is_open() || state_->description.empty()) return false;
  out = state_->description;
  return true;
}
bool upnp_gateway::external_address(char* out, size_t size) const {
  if (size) out[0] = 0;
  if (!is_open()) return false;
  // The library writes at most 16 bytes: a dotted IPv4 address.
  char address[40] = {};
  if (UPNP_GetExternalIPAddress(state_->urls.controlURL, state_->data.first.servicetype, address) !=
      UPNPCOMMAND_SUCCESS)
    return false;
  address[sizeof address - 1] = 0;
  copy_text(out, size, address);
  return true;
}

bool upnp_gateway::mapping(int32_t index, upnp_mapping_entry& out) const {
  out = upnp_mapping_entry{};
  if (!is_open() || index < 0) return false;
  char index_text[16];
  std::snprintf(index_text, sizeof index_text, "%d", index);
  // Sizes the library documents for each field, with room to spare.
  char external_port[16] = {}, client[64] = {}, internal_port[16] = {}, protocol[16] = {};
  char description[96] = {}, enabled[16] = {}, remote_host[80] = {}, duration[32] = {};
  if (UPNP_GetGenericPortMappingEntry(state_->urls.controlURL, state_->data.first.servicetype, index_text,
                                      external_port, client, internal_port, protocol, description, enabled,
                                      remote_host, duration) != UPNPCOMMAND_SUCCESS)
    return false;
  copy_text(out.external_port, sizeof out.external_port, external_port);
  copy_text(out.internal_client, sizeof out.internal_client, client);
  copy_text(out.internal_port, sizeof out.internal_port, internal_port);
  copy_text(out.protocol, sizeof out.protocol, protocol);
  copy_text(out.description, sizeof out.description, description);
  out.enabled = std::strcmp(enabled, "1") == 0 || std::strcmp(enabled, "true") == 0;
  return true;
}

bool upnp_gateway::add_mapping(int32_t external_port, const char* protocol, int32_t internal_port,
                               const char* internal_client, const char* description) const {
  if (!is_open() || !internal_client || !internal_client[0]) return false;
  char external[16], internal[16];
  std::snprintf(external, sizeof external, "%d", external_port);
  std::snprintf(internal, sizeof internal, "%d", internal_port);
  return UPNP_AddPortMapping(state_->urls.controlURL, state_->data.first.servicetype, external, internal,
                             internal_client, description, protocol, nullptr, "0") == UPNPCOMMAND_SUCCESS;
}

bool upnp_gateway::delete_mapping(int32_t external_port, const char* protocol) const {
  if (!is_open()) return false;
  char external[16];
  std::snprintf(external, sizeof external, "%d", external_port);
  return UPNP_DeletePortMapping(state_->urls.controlURL, state_->data.first.servicetype, external, protocol,
                                nullptr) == UPNPCOMMAND_SUCCESS;
}
