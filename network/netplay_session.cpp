// The session's life and this computer's address. No session layer is
// built in yet: hosting and joining say so and leave no session behind.
#include <cstring>

#include "app/globals.h"
#include "network/netplay.h"
#include "platform/net/http.h"
#include "platform/net/local_address.h"

netplay_session::netplay_session() = default;
netplay_session::~netplay_session() = default;
netplay_session::netplay_session(netplay_session&&) noexcept = default;
netplay_session& netplay_session::operator=(netplay_session&&) noexcept = default;

bool netplay_session::start(bool, const char*, const char*, const char*) {
  connected = false;
  g_world.set_status_text("Netplay is not available in this version");
  return false;
}

void netplay_session::close() { connected = false; }

void netplay_session::get_local_ip(char* buffer, int32_t size) const { local_ipv4_address(buffer, size); }
