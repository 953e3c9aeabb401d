// No session layer exists yet: a session never runs, so there is nothing to
// service.
#include "network/netplay.h"

void netplay_session::poll() {}
