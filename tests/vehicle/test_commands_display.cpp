// A key held down on the keyboard: the window layer delivers the system's
// automatic repeats as key-downs, and the key dispatch runs a stepped
// command on each of them and a switch only on the press.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/globals.h"
#include "devices/controls.h"
#include "platform/win/win.h"
#include "vehicle/vehicle.h"

namespace {

lresult plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

void push_key(SDL_Window* window, SDL_Keycode key, SDL_Scancode scancode, bool down, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

struct held_key_case {
  const char* what;
  SDL_Keycode key;
  SDL_Scancode scancode;
  bool shift;
  // After one press and three automatic repeats.
  float throttle;
  uint8_t engine_on, docked;
  const char* status;
};

}  // namespace

// A held key steps a stepped control at every repeat; a switch acts once per
// press and is not flipped to and fro by the repeats.
TEST(held_key, repeats_step_the_controls_and_leave_the_switches_alone) {
  set_headless(false);
  win_shutdown();
  if (!win_init()) GTEST_SKIP() << "no display";
  window_class cls;
  cls.proc = plain_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "held key test");
  register_class(cls);
  hwnd w = create_window(0, "held key test", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr);
  ASSERT_NE(w, nullptr);
  win_msg m;
  while (peek_message(&m, nullptr, 0, 0, true)) {
  }
  auto* sdl = static_cast<SDL_Window*>(native_window(w));
  auto keys = std::make_unique<controls>();  // the default key table
  vehicle* previous = g_scene.own_vehicle;

  const held_key_case cases[] = {
      {"6: THROTTLE UP", SDLK_6, SDL_SCANCODE_6, false, 0.7f, 0, 0, "Throttle 70%"},
      {"E: TOGGLE ENGINE", SDLK_e, SDL_SCANCODE_E, false, 0.5f, 1, 0, "Engine ON"},
      {"Shift+D: TOGGLE DOCK", SDLK_d, SDL_SCANCODE_D, true, 0.5f, 0, 1, "Boat is docked"},
  };
  for (const held_key_case& c : cases) {
    auto boat = std::make_unique<vehicle>();
    boat->type = vehicle_boat;
    boat->has_engine = 1;
    boat->throttle = boat->throttle_right = boat->throttle_left = 0.5f;
    g_scene.own_vehicle = boat.get();
    std::memset(g_world.status_text, 0, sizeof g_world.status_text);

    if (c.shift) push_key(sdl, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, false);
    push_key(sdl, c.key, c.scancode, true, false);
    for (int i = 0; i < 3; ++i) push_key(sdl, c.key, c.scancode, true, true);
    push_key(sdl, c.key, c.scancode, false, false);
    int key_downs = 0;
    // The key table reads Shift from the key state, which the window layer
    // keeps as it takes each message.
    while (peek_message(&m, nullptr, 0, 0, true)) {
      if (m.message == WM_KEYDOWN && m.wp != VK_SHIFT) ++key_downs;
      g_world.dispatch_key(*keys, m.message, m.wp, m.lp);
    }
    if (c.shift) {
      push_key(sdl, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, false);
      while (peek_message(&m, nullptr, 0, 0, true)) {
      }
    }
    EXPECT_EQ(key_downs, 4) << c.what;
    EXPECT_FLOAT_EQ(boat->throttle, c.throttle) << c.what;
    EXPECT_FLOAT_EQ(boat->throttle_left, c.throttle) << c.what;
    EXPECT_EQ(boat->engine_on, c.engine_on) << c.what;
    EXPECT_EQ(boat->docked, c.docked) << c.what;
    EXPECT_STREQ(g_world.status_text, c.status) << c.what;
    g_scene.own_vehicle = previous;
  }

  // A second press after the release flips the switch back.
  auto boat = std::make_unique<vehicle>();
  boat->has_engine = 1;
  g_scene.own_vehicle = boat.get();
  for (int press = 0; press < 2; ++press) {
    push_key(sdl, SDLK_e, SDL_SCANCODE_E, true, false);
    push_key(sdl, SDLK_e, SDL_SCANCODE_E, true, true);
    push_key(sdl, SDLK_e, SDL_SCANCODE_E, false, false);
  }
  while (peek_message(&m, nullptr, 0, 0, true)) g_world.dispatch_key(*keys, m.message, m.wp, m.lp);
  EXPECT_EQ(boat->engine_on, 0);
  EXPECT_STREQ(g_world.status_text, "Engine OFF");

  g_scene.own_vehicle = previous;
  std::memset(g_world.status_text, 0, sizeof g_world.status_text);
  destroy_window(w);
  unregister_class("held key test");
  win_shutdown();
}
