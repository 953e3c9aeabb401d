// No session layer exists yet: a session never runs, so there is nothing to
// service and no scene message goes out.
#include "network/netplay.h"

void netplay_session::poll() {}

void (*netplay_session::scene_message_hook)(int32_t type, int32_t slot) = nullptr;

bool netplay_session::send_scene_message(int32_t type, int32_t slot) {
  if (scene_message_hook) scene_message_hook(type, slot);
  return false;
}

void (*netplay_session::message_hook)(int32_t type, int32_t destination) = nullptr;

bool netplay_session::send_message(int32_t type, int32_t destination) {
  if (message_hook) message_hook(type, destination);
  return false;
}
