#pragma once
// The scene table of a second session in a test program: it tells the user
// nothing and takes nothing it hears into the world, which is the test's
// program's own. A test sets the entries its session must fill or keep.
#include "network/netplay.h"

netplay_scene quiet_netplay_scene();
