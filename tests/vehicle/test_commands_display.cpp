// A key held down on the keyboard: the window layer delivers the system's
// automatic repeats as key-downs, and the key dispatch runs the command on
// each of them.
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

void push_key(SDL_Window* window, bool down, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = SDLK_6;
  e.key.keysym.scancode = SDL_SCANCODE_6;
  SDL_PushEvent(&e);
}

}  // namespace

TEST(held_key, each_automatic_repeat_steps_the_throttle_once) {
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

  auto boat = std::make_unique<vehicle>();
  boat->type = vehicle_boat;
  boat->throttle = boat->throttle_right = boat->throttle_left = 0.5f;
  vehicle* previous = g_scene.own_vehicle;
  g_scene.own_vehicle = boat.get();
  auto keys = std::make_unique<controls>();  // the default key table: 6 is THROTTLE UP

  auto* sdl = static_cast<SDL_Window*>(native_window(w));
  push_key(sdl, true, false);
  for (int i = 0; i < 3; ++i) push_key(sdl, true, true);
  push_key(sdl, false, false);
  int key_downs = 0;
  while (peek_message(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_KEYDOWN) ++key_downs;
    g_world.dispatch_key(*keys, m.message, m.wp);
  }
  EXPECT_EQ(key_downs, 4);
  EXPECT_FLOAT_EQ(boat->throttle, 0.7f);
  EXPECT_FLOAT_EQ(boat->throttle_left, 0.7f);
  EXPECT_STREQ(g_world.status_text, "Throttle 70%");

  g_scene.own_vehicle = previous;
  std::memset(g_world.status_text, 0, sizeof g_world.status_text);
  destroy_window(w);
  unregister_class("held key test");
  win_shutdown();
}
