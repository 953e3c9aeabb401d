#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"

namespace {

lresult plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

void push_key(SDL_Window* window, SDL_Keycode sym, SDL_Scancode sc, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  SDL_PushEvent(&e);
}

// A fast Ctrl+W: all four events arrive before the program reads any. The
// key state the program reads follows the messages it has taken, so Ctrl is
// down while it handles the W.
TEST(win_input, key_state_follows_the_messages_taken) {
  set_headless(false);
  win_shutdown();
  if (!win_init()) GTEST_SKIP() << "no display";
  window_class cls;
  cls.proc = plain_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "input test");
  register_class(cls);
  hwnd w = create_window(0, "input test", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr);
  ASSERT_NE(w, nullptr);
  win_msg m;
  while (peek_message(&m, nullptr, 0, 0, true)) {
  }
  auto* sdl = static_cast<SDL_Window*>(native_window(w));
  push_key(sdl, SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
  push_key(sdl, SDLK_w, SDL_SCANCODE_W, true);
  push_key(sdl, SDLK_w, SDL_SCANCODE_W, false);
  push_key(sdl, SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
  std::vector<std::pair<wparam, bool>> seen;
  while (peek_message(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      seen.push_back({m.wp, (get_key_state(VK_CONTROL) & 0x8000) != 0});
  }
  std::vector<std::pair<wparam, bool>> expected{{VK_CONTROL, true}, {'W', true}, {'W', true}, {VK_CONTROL, false}};
  EXPECT_EQ(seen, expected);
  // The system's own view is already past the last event.
  EXPECT_EQ(get_async_key_state(VK_CONTROL), 0);
  destroy_window(w);
  unregister_class("input test");
  win_shutdown();
}

// A held key: the system repeats its key-down. Every repeat arrives as a
// key-down of its own with the previous-state bit (30) set, also when the
// first key-down went to another program before this window had the focus.
TEST(win_input, held_keys_repeat_their_key_down_with_the_previous_state_bit) {
  set_headless(false);
  win_shutdown();
  if (!win_init()) GTEST_SKIP() << "no display";
  window_class cls;
  cls.proc = plain_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "repeat test");
  register_class(cls);
  hwnd w = create_window(0, "repeat test", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr);
  ASSERT_NE(w, nullptr);
  win_msg m;
  while (peek_message(&m, nullptr, 0, 0, true)) {
  }
  auto* sdl = static_cast<SDL_Window*>(native_window(w));
  push_key(sdl, SDLK_6, SDL_SCANCODE_6, true);
  push_key(sdl, SDLK_6, SDL_SCANCODE_6, true, true);
  push_key(sdl, SDLK_6, SDL_SCANCODE_6, true, true);
  push_key(sdl, SDLK_6, SDL_SCANCODE_6, false);
  push_key(sdl, SDLK_5, SDL_SCANCODE_5, true, true);
  push_key(sdl, SDLK_5, SDL_SCANCODE_5, false);
  std::vector<std::pair<uint32_t, bool>> seen;
  while (peek_message(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      seen.push_back({m.message, (static_cast<uint32_t>(m.lp) & (1u << 30)) != 0});
  }
  std::vector<std::pair<uint32_t, bool>> expected{{WM_KEYDOWN, false}, {WM_KEYDOWN, true}, {WM_KEYDOWN, true},
                                                  {WM_KEYUP, true},    {WM_KEYDOWN, true}, {WM_KEYUP, true}};
  EXPECT_EQ(seen, expected);
  destroy_window(w);
  unregister_class("repeat test");
  win_shutdown();
}

}  // namespace
