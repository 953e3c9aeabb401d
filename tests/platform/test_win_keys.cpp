/*
 * Checks how vk_from_sdl_key turns a pair of SDL keycode and scancode into a Windows virtual key
 * number. One test compares chosen pairs with a table. The other runs the function over the whole
 * scancode range, gathers the results in a set and looks for each needed number there. Both call
 * the function directly, without a window or an event.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/win/win.h"

namespace {

// The keycode follows the layout and the scancode follows the place on the keyboard, so pairs that
// disagree show which one wins. Q at the place of A gives 'Q', but an ampersand at the place of 1
// gives '1'. On the keypad the place wins: SDLK_UP at keypad 8 is still VK_NUMPAD0 + 8.
TEST(win_keys, sdl_keys_to_virtual_keys) {
  struct key_case {
    const char* what;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int vk;
  };
  const key_case cases[] = {
      {"letter", SDLK_s, SDL_SCANCODE_S, 'S'},
      {"letter of another layout", SDLK_q, SDL_SCANCODE_A, 'Q'},
      {"digit", SDLK_7, SDL_SCANCODE_7, '7'},
      {"digit under a symbol of the layout", SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
      {"keypad 8 with NumLock on", SDLK_KP_8, SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
      {"keypad 8 with NumLock off", SDLK_UP, SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
      {"keypad 5 with NumLock off", SDLK_CLEAR, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
      {"keypad 0 with NumLock off", SDLK_INSERT, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {"keypad decimal with NumLock off", SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
      {"keypad times", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
      {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD},
      {"keypad separator", SDLK_KP_COMMA, SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
      {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
      {"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
      {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {"clear", SDLK_CLEAR, SDL_SCANCODE_CLEAR, VK_CLEAR},
      {"select", SDLK_SELECT, SDL_SCANCODE_SELECT, VK_SELECT},
      {"system request", SDLK_SYSREQ, SDL_SCANCODE_SYSREQ, VK_PRINT},
      {"execute", SDLK_EXECUTE, SDL_SCANCODE_EXECUTE, VK_EXECUTE},
      {"print screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
      {"help", SDLK_HELP, SDL_SCANCODE_HELP, VK_HELP},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {"F12", SDLK_F12, SDL_SCANCODE_F12, VK_F12},
      {"F24", SDLK_F24, SDL_SCANCODE_F24, VK_F24},
      {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {"no virtual key", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const key_case& k : cases) EXPECT_EQ(vk_from_sdl_key(k.keycode, k.scancode), k.vk) << k.what;
}

// Every code that a default key or a key name uses comes from some key.
TEST(win_keys, every_named_and_default_code_has_a_key) {
  std::set<int> produced;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const auto scancode = static_cast<SDL_Scancode>(sc);
    // Letter keycodes are character codes, so they are counted from SDLK_a. The macro would give a
    // masked scancode instead, which is right for keys without a character.
    const SDL_Keycode keycode = (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) ? SDLK_a + (sc - SDL_SCANCODE_A)
                                                                               : SDL_SCANCODE_TO_KEYCODE(scancode);
    produced.insert(vk_from_sdl_key(keycode, sc));
  }
  std::set<int> needed{8, 9, 12, 13};
  for (int vk = 32; vk <= 47; ++vk) needed.insert(vk);
  for (int vk = '0'; vk <= '9'; ++vk) needed.insert(vk);
  for (int vk = 'A'; vk <= 'Z'; ++vk) needed.insert(vk);
  // In the Windows numbering this runs from VK_NUMPAD0 (96) to VK_F12 (123).
  for (int vk = 96; vk <= 123; ++vk) needed.insert(vk);
  for (int vk : needed) EXPECT_TRUE(produced.count(vk)) << "virtual key " << vk;
}

}  // namespace
