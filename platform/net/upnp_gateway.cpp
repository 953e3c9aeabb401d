#include "platform/net/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct upnp_gateway::state {
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = {};
  bool open = false;

  void forget() {
    if (open) FreeUPNPUrls(&urls);
    urls = UPNPUrls{};
    data = IGDdatas{};
    lan[0] = 0;
    open = false;
  }
  ~state() { forget(); }
};

namespace {

void copy_text(char* out, size_t size, const char* text) {
  if (size == 0) return;
  std::snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

upnp_gateway::upnp_gateway() : state_(std::make_unique<state>()) {}
upnp_gateway::~upnp_gateway() = default;
upnp_gateway::upnp_gateway(upnp_gateway&&) noexcept = default;
upnp_gateway& upnp_gateway::operator=(upnp_gateway&&) noexcept = default;

upnp_gateway::search upnp_gateway::discover(int32_t timeout_ms) {
  if (!state_) state_ = std::make_unique<state>();
  state_->forget();
  int error = 0;
  UPNPDev* devices = upnpDiscover(timeout_ms, nullptr, nullptr, 0, 0, 2, &error);
  if (!devices) return error == UPNPDISCOVER_SUCCESS ? search::nothing_found : search::failed;
  state& s = *state_;
#if MINIUPNPC_API_VERSION >= 18
  char wan[64] = {};
  const int kind = UPNP_GetValidIGD(devices, &s.urls, &s.data, s.lan, sizeof s.lan, wan, sizeof wan);
#else
  const int kind = UPNP_GetValidIGD(devices, &s.urls, &s.data, s.lan, sizeof s.lan);
#endif
  freeUPNPDevlist(devices);
  // 1 and 2 are gateways (connected or not); 3 is a UPnP device that is no
  // gateway, whose URLs were still filled in.
  if (kind == 1 || kind == 2) {
    s.open = true;
    s.lan[sizeof s.lan - 1] = 0;
    return search::found;
  }
  if (kind != 0) FreeUPNPUrls(&s.urls);
  s.urls = UPNPUrls{};
  s.lan[0] = 0;
  return search::nothing_found;
}

bool upnp_gateway::open(const char* root_description_url) {
  if (!state_) state_ = std::make_unique<state>();
  state_->forget();
  if (!root_description_url || !root_description_url[0]) return false;
  state& s = *state_;
  if (UPNP_GetIGDFromUrl(root_description_url, &s.urls, &s.data, s.lan, sizeof s.lan) != 1) {
    s.urls = UPNPUrls{};
    s.lan[0] = 0;
    return false;
  }
  s.open = true;
  // The library takes any document it could fetch, an error page too: only
  // one that names a WAN connection service is a gateway.
  if (!s.data.first.servicetype[0] || !s.data.first.controlurl[0]) {
    s.forget();
    return false;
  }
  s.lan[sizeof s.lan - 1] = 0;
  return true;
}

void upnp_gateway::close() {
  if (state_) state_->forget();
}

bool upnp_gateway::is_open() const { return state_ && state_->open && state_->urls.controlURL; }

const char* upnp_gateway::lan_address() const { return is_open() ? state_->lan : ""; }

bool upnp_gateway::read_description(std::string& out) const {
  out.clear();
  if (!is_open() || !state_->urls.rootdescURL) return false;
  int size = 0;
  int status = 0;
  void* body = miniwget(state_->urls.rootdescURL, &size, 0, &status);
  if (!body) return false;
  const bool taken = status == 200 && size > 0 && static_cast<size_t>(size) <= upnp_description_limit;
  if (taken) out.assign(static_cast<const char*>(body), static_cast<size_t>(size));
  std::free(body);
  return taken;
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
