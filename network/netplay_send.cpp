#include "network/netplay.h"

// Scene messages travel over the session's transport, which this program
// does not have yet: nothing is sent, and the caller is told so.
bool netplay_session::send_scene_message(int32_t, int32_t) { return false; }
