#pragma once
// What the network pages (netplay session, NMEA output, router settings)
// share beyond their handlers, which main_pages.h declares.
#include <cstdint>

struct gui_rect;

// A port field's value: 1 to 65535 in digits. Anything else puts a status
// line up and answers false, and the caller starts or maps nothing.
bool read_port_field(const gui_rect* field, int32_t* port);

// Back to the start-up state with the GUI's: the netplay page gives up a
// tracker read under way, waiting for its thread, and forgets the trackers
// and sessions it keeps between builds; the router page waits for a router
// call under way (it cannot be cut short) and drops its answer.
void reset_netplay_page();
void join_router_page_work();

// Hosts (on the port) or joins (the address and port) under the name, as
// the netplay page's buttons do, the cruise started from a start screen.
// False, with no session left, when the session cannot start.
bool start_netplay_session(bool host, const char* name, const char* address, const char* port);
