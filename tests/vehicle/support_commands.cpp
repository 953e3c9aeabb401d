/*
 * Lets a test run a command on a fresh vehicle and read back, as words, which sounds it started.
 * The vehicle's slots point at buffers that belong to the fixture, so they are emptied before a
 * vehicle is destroyed. Replacing the vehicle also drops any sounds noted before.
 */
#include "support_commands.h"

#include <cstring>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/win/win.h"

std::string command_sounds::take() {
  std::string played;
  // Clearing the flag reports each sound once: with click and chute playing, the first call gives
  // "click chute" and the next an empty string.
  auto note = [&played](sound_buffer& b, const char* name) {
    if (!b.playing) return;
    if (!played.empty()) played += " ";
    played += name;
    b.playing = false;
  };
  note(click, "click");
  note(check, "check");
  note(change, "change");
  note(chute, "chute");
  note(winch, "winch");
  note(beep, "beep");
  return played;
}

void commands_test::SetUp() {
  g_sound.sound_on = 1;
  g_world.now_ms = 5000;
  g_world.origin_offset = {};
  g_app.animations_enabled = g_app.animation_on = 0;
  set_key_state(VK_SHIFT, false);
  set_key_state(VK_CONTROL, false);
  g_scene.sounds[7] = &sounds.beep;
  fresh(vehicle_boat);
  clear_status();
}

void commands_test::TearDown() {
  if (v) v->sound_buffers.fill(nullptr);
  v.reset();
  g_scene.sounds[7] = nullptr;
  set_key_state(VK_SHIFT, false);
  clear_status();
}

void commands_test::fresh(int32_t type) {
  if (v) v->sound_buffers.fill(nullptr);
  v = std::make_unique<vehicle>();
  v->type = type;
  v->sound_buffers[8] = &sounds.chute;
  v->sound_buffers[24] = &sounds.winch;
  v->sound_buffers[27] = &sounds.click;
  v->sound_buffers[28] = &sounds.check;
  v->sound_buffers[29] = &sounds.change;
  sounds.take();
}

std::string commands_test::status() { return std::string(g_world.status_text); }

void commands_test::clear_status() { std::memset(g_world.status_text, 0, sizeof g_world.status_text); }
