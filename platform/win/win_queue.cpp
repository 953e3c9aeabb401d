// The message queue: posted messages, system events turned into Win32-shaped
// messages, dispatch to window procedures and the default window procedure.
#include <SDL.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

#include "platform/win/win_internal.h"

namespace {

// Set by the signal handler and taken back to 0 by peek_message. It is a flag, not a count:
// several signals before the next peek_message ask for one close.
std::atomic<int> close_signal{0};

// A signal handler may do very little, so this one stores the flag and leaves the queue alone;
// peek_message does the real work on its next call.
extern "C" void on_close_signal(int) { close_signal.store(1); }

// A global object whose constructor installs both handlers, so the program needs no set-up call
// for them.
struct signal_setup {
  signal_setup() {
    std::signal(SIGINT, on_close_signal);
    std::signal(SIGTERM, on_close_signal);
  }
};
signal_setup install_signals;

// One row of the table matched by scan code, that is by the key's place. Several places may share
// one virtual key, as both Shift keys do.
struct scancode_vk {
  SDL_Scancode scancode;
  int vk;
};

// Keys whose virtual key is fixed by their place on the keyboard. SDL names
// no key for VK_PRINT; System Request (Alt with Print Screen) takes it.
constexpr scancode_vk placed_keys[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
    {SDL_SCANCODE_SEPARATOR, VK_SEPARATOR},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DECIMAL, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_1, '1'},
    {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},
    {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_SELECT, VK_SELECT},
    {SDL_SCANCODE_SYSREQ, VK_PRINT},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_CANCEL, VK_CANCEL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

// One row of the table matched by the character the layout puts on the key; vk_from_sdl_key tries
// it after the table of places.
struct keycode_vk {
  SDL_Keycode keycode;
  int vk;
};

// Punctuation follows the layout, as the OEM keys do.
constexpr keycode_vk punctuation_keys[] = {
    {SDLK_SEMICOLON, VK_OEM_1},   {SDLK_EQUALS, VK_OEM_PLUS},       {SDLK_PLUS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},   {SDLK_MINUS, VK_OEM_MINUS},       {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},       {SDLK_BACKQUOTE, VK_OEM_3},       {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},   {SDLK_RIGHTBRACKET, VK_OEM_6},    {SDLK_QUOTE, VK_OEM_7},
};

int vk_from_sdl(const SDL_Keysym& key) { return vk_from_sdl_key(key.sym, key.scancode); }

// The left/right variant kept beside the generic shift, control and alt keys.
int side_vk(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    // 0 means the key has no variant; translate_key turns it into -1 before it goes into the
    // queued message.
    default: return 0;
  }
}

// Chooses bit 24 of a key message's lParam. It lets a window procedure tell apart keys with the
// same virtual key, such as the keypad Enter and the main Enter, both VK_RETURN.
bool is_extended(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT: case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_ENTER:
      return true;
    default: return false;
  }
}

// The MK_* bit of a mouse-button virtual key; 0 for every other key.
uint8_t mouse_button_bit(int vk) {
  switch (vk) {
    case VK_LBUTTON: return MK_LBUTTON;
    case VK_RBUTTON: return MK_RBUTTON;
    case VK_MBUTTON: return MK_MBUTTON;
    default: return 0;
  }
}

// Builds the wParam flags from the system-side state, so they describe the moment the event is
// translated, not the moment the program takes the message. Left button held with Shift gives
// 0x0001 | 0x0004 = 0x0005.
wparam mouse_flags() {
  win_state& s = win();
  wparam f = s.mouse_buttons;
  if (s.key_down[VK_SHIFT]) f |= MK_SHIFT;
  if (s.key_down[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

// Brings the state read by get_key_state up to date with one message; peek_message calls it only
// when it removes that message. Posted messages carry -1 in both fields and change nothing.
void take_input_change(const queued_message& q) {
  win_state& s = win();
  if (q.key >= 0) {
    // The toggle flips only when the key goes from up to down, so this test must come before the
    // line that stores the new state. Automatic repeats find the key already down and leave the
    // toggle as it is.
    if (q.key_down && !s.taken_key_down[q.key]) s.taken_key_toggled[q.key] ^= 1;
    s.taken_key_down[q.key] = q.key_down;
    if (q.side_key >= 0) s.taken_key_down[q.side_key] = q.key_down;
  }
  // The message carries the whole set of held buttons, so it replaces the old set.
  if (q.buttons >= 0) s.taken_mouse_buttons = static_cast<uint8_t>(q.buttons);
}

hwnd window_of(uint32_t sdl_id) {
  win_window* w = find_window_by_sdl_id(sdl_id);
  return w ? w : nullptr;
}

// Updates the async key state at once and queues the message with the same change attached, for
// get_key_state to follow later. Keys without a virtual key are dropped before any state changes.
void translate_key(const SDL_KeyboardEvent& e) {
  win_state& s = win();
  hwnd target = window_of(e.windowID);
  if (!target) target = s.focus_window ? s.focus_window : s.main_window;
  int vk = vk_from_sdl(e.keysym);
  if (!vk) return;
  bool down = e.type == SDL_KEYDOWN;
  // Must be read before the next line overwrites it; it feeds the previous-state bit below.
  bool was_down = s.key_down[vk] != 0;
  s.key_down[vk] = down;
  int side = side_vk(e.keysym.scancode);
  if (side) s.key_down[side] = down;
  // Read after the update, so Alt's own press counts as Alt held but its release does not. That is
  // why the choice of message also tests for VK_MENU itself.
  bool alt = s.key_down[VK_MENU] != 0;
  uint32_t message;
  if (down)
    message = (alt || vk == VK_F10 || vk == VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  else
    message = (alt || vk == VK_F10 || vk == VK_MENU) ? WM_SYSKEYUP : WM_KEYUP;
  // Bits 0-15 hold the repeat count, here 1, and bits 16-23 the scan code, which is SDL's number
  // for the key. The first press of Right Arrow (SDL code 0x4F, extended) gives 0x014F0001, and
  // its release, with bits 30 and 31 set, gives 0xC14F0001.
  uint32_t lp = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFF) << 16);
  if (is_extended(e.keysym.scancode)) lp |= 1u << 24;
  if (alt) lp |= 1u << 29;
  // Previous-state bit: a held key's automatic repeats come as further
  // key-downs with it set, and every one of them counts as a press.
  if (!down || was_down || e.repeat) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  // The cast through int32_t extends the sign where lparam has 64 bits, so a key-up has a negative
  // lParam there as it has with 32 bits.
  queued_message& q =
      queue_message(target, message, static_cast<wparam>(vk), static_cast<lparam>(static_cast<int32_t>(lp)));
  q.key = static_cast<int16_t>(vk);
  q.side_key = static_cast<int16_t>(side ? side : -1);
  q.key_down = down;
}

void translate_text(const SDL_TextInputEvent& e) {
  win_state& s = win();
  hwnd target = window_of(e.windowID);
  if (!target) target = s.focus_window ? s.focus_window : s.main_window;
  // UTF-8 to the ANSI code page; characters beyond Latin-1 have no code there.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
  // Decodes one character per turn. The bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9,
  // queued as one WM_CHAR; E2 82 AC gives 0x20AC, which is above 255 and is dropped.
  while (*p) {
    uint32_t c = *p++;
    int extra = 0;
    if (c >= 0xF0) { c &= 0x07; extra = 3; }
    else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
    else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
    // Stops at the first byte that does not continue the character, the closing zero included, so
    // a cut-off sequence never reads past the end. It leaves extra above 0, and the next line then
    // drops the character.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
    if (extra == 0 && c >= 32 && c <= 255) queue_message(target, WM_CHAR, c, 1);
  }
}

void translate_mouse_button(const SDL_MouseButtonEvent& e) {
  win_state& s = win();
  // A window that holds the capture gets the button wherever the pointer is.
  hwnd target = s.capture_window ? s.capture_window : window_of(e.windowID);
  if (!target) return;
  wparam bit = 0;
  uint32_t down_msg = 0, up_msg = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT: bit = MK_LBUTTON; down_msg = WM_LBUTTONDOWN; up_msg = WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: bit = MK_RBUTTON; down_msg = WM_RBUTTONDOWN; up_msg = WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: bit = MK_MBUTTON; down_msg = WM_MBUTTONDOWN; up_msg = WM_MBUTTONUP; break;
    default: return;
  }
  // The state changes before mouse_flags reads it: a press includes its own bit and a release does
  // not. Pressing right while left is held gives 0x0003, and releasing right gives 0x0001.
  if (e.type == SDL_MOUSEBUTTONDOWN)
    s.mouse_buttons |= bit;
  else
    s.mouse_buttons &= ~bit;
  win_point pt{e.x, e.y};
  if (win_window* w = find_window(target)) {
    // The event's position is relative to the window it happened in. When another window holds the
    // capture, the position is taken from the screen and converted to that window's client area.
    if (w->sdl && target != window_of(e.windowID)) {
      int gx = 0, gy = 0;
      SDL_GetGlobalMouseState(&gx, &gy);
      pt = win_point{gx, gy};
      screen_to_client(target, &pt);
    }
  }
  // Each coordinate keeps its low 16 bits, so a receiver must read the halves as signed: a
  // captured position of (-5, 10) is packed as 0x000AFFFB.
  queued_message& q = queue_message(target, e.type == SDL_MOUSEBUTTONDOWN ? down_msg : up_msg, mouse_flags(),
                                    make_lparam(pt.x, pt.y));
  q.buttons = s.mouse_buttons;
}

// Keeps the window record in step with what the system did to the window. SDL speaks of the client
// area while the record holds the outer rectangle, so sizes and positions are converted by the
// client offset.
void translate_window_event(const SDL_WindowEvent& e) {
  win_state& s = win();
  win_window* w = find_window_by_sdl_id(e.windowID);
  if (!w) return;
  win_point off = client_offset(w->style);
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int cw = e.data1, ch = e.data2;
      int ocw = 0, och = 0;
      client_size_for(w->style, w->width, w->height, &ocw, &och);
      // A size the record already has is not news and sends no WM_SIZE.
      if (cw == ocw && ch == och) break;
      // off.x is the frame and off.y the frame plus caption. With 4 and 27, a client area of 640
      // by 480 gives 648 by 511: a frame on both sides, and below as well as above.
      w->width = cw + 2 * off.x;
      w->height = ch + off.x + off.y;
      queue_message(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, make_lparam(cw, ch));
      break;
    }
    // Only the record changes here and no message is queued. A client area at (100, 100) with
    // offsets 4 and 27 puts the outer corner at (96, 73).
    case SDL_WINDOWEVENT_MOVED:
      w->x = e.data1 - off.x;
      w->y = e.data2 - off.y;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // The size in the record is left as it was, and a repeated event sends no second message.
      if (!w->minimized) {
        w->minimized = true;
        queue_message(w, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      bool was_min = w->minimized;
      w->minimized = false;
      w->maximized = e.event == SDL_WINDOWEVENT_MAXIMIZED;
      int cw = 0, ch = 0;
      // These events carry no size, so SDL is asked for it.
      SDL_GetWindowSize(w->sdl, &cw, &ch);
      w->width = cw + 2 * off.x;
      w->height = ch + off.x + off.y;
      // A restore is announced here only when it ends the minimized state; a maximize always is.
      if (was_min || e.event == SDL_WINDOWEVENT_MAXIMIZED)
        queue_message(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, make_lparam(cw, ch));
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      s.focus_window = w;
      queue_message(w, WM_ACTIVATE, WA_ACTIVE, 0);
      break;
    // Both copies of the key state are cleared at once, without going through the queue, and no
    // key-up messages are made. The toggle bits stay, so Caps Lock keeps its state.
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys held while the focus leaves are never released for us.
      for (int k = 0; k < 256; ++k) s.key_down[k] = s.taken_key_down[k] = 0;
      queue_message(w, WM_ACTIVATE, WA_INACTIVE, 0);
      break;
    // This is only a request: the window lives on until its procedure, or def_window_proc for it,
    // destroys it.
    case SDL_WINDOWEVENT_CLOSE:
      queue_message(w, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

struct foreign_post {
  hwnd window;
  uint32_t message;
  wparam wp;
  lparam lp;
};

// Guards foreign_posts alone. The main queue and the window list have no lock and belong to the
// main thread.
std::mutex foreign_mutex;
std::vector<foreign_post> foreign_posts;

void take_posts_from_other_threads() {
  std::vector<foreign_post> taken;
  {
    std::lock_guard<std::mutex> lock(foreign_mutex);
    // Swapping empties the shared list in one short step, so other threads do not wait while the
    // messages are queued.
    taken.swap(foreign_posts);
  }
  // The window is checked here, on the main thread, because it may have gone since the post. Posts
  // without a window are kept.
  for (const foreign_post& p : taken)
    if (!p.window || find_window(p.window)) queue_message(p.window, p.message, p.wp, p.lp);
}

}  // namespace

void post_message_from_any_thread(hwnd window, uint32_t message, wparam wp, lparam lp) {
  // Both the lock and push_back can throw, and the caller may be a library's thread, where an
  // escaping exception would end the program.
  try {
    std::lock_guard<std::mutex> lock(foreign_mutex);
    foreign_posts.push_back({window, message, wp, lp});
  } catch (...) {
    // Out of memory or a broken lock: the message is lost, as a full
    // queue loses it on the home platform.
  }
}

// The new entry carries no input change until the caller fills it in. Do that at once through the
// returned reference: taking messages from the queue can invalidate it. The window is not checked
// here.
queued_message& queue_message(hwnd window, uint32_t message, wparam wp, lparam lp) {
  queued_message q;
  q.msg.window = window;
  q.msg.message = message;
  q.msg.wp = wp;
  q.msg.lp = lp;
  q.msg.time = get_tick_count();
  q.msg.pt = win().cursor;
  win().queue.push_back(q);
  return win().queue.back();
}

void pump_system_events() {
  win_state& s = win();
  if (!s.sdl_video) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        translate_key(e.key);
        break;
      case SDL_TEXTINPUT:
        translate_text(e.text);
        break;
      case SDL_MOUSEMOTION: {
        hwnd target = s.capture_window ? s.capture_window : window_of(e.motion.windowID);
        // The position is relative to the window under the pointer, so it goes to screen
        // coordinates first and from there to the client area of the target, which may be another
        // window holding the capture.
        win_point pt{e.motion.x, e.motion.y};
        client_to_screen(window_of(e.motion.windowID), &pt);
        // Stored before the message is queued, because queue_message stamps it with this position,
        // and kept even when no window gets the message.
        s.cursor = pt;
        if (!target) break;
        win_point client = pt;
        screen_to_client(target, &client);
        queue_message(target, WM_MOUSEMOVE, mouse_flags(), make_lparam(client.x, client.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        translate_mouse_button(e.button);
        break;
      case SDL_MOUSEWHEEL: {
        hwnd target = window_of(e.wheel.windowID);
        if (!target) target = s.focus_window;
        if (!target || e.wheel.y == 0) break;
        int delta = e.wheel.y * WHEEL_DELTA;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
        // The high half holds the signed distance, the low half the flags. One step back with
        // Control held is -120, or 0xFF88, giving 0xFF880008. Unlike the other mouse messages,
        // lParam here holds screen coordinates.
        wparam wp = (mouse_flags() & 0xFFFF) | (static_cast<wparam>(static_cast<uint16_t>(delta)) << 16);
        queue_message(target, WM_MOUSEWHEEL, wp, make_lparam(s.cursor.x, s.cursor.y));
        break;
      }
      case SDL_WINDOWEVENT:
        translate_window_event(e.window);
        break;
      // SDL_QUIT ends here too: closing goes through the window's own close event or the signal
      // flag.
      default:
        break;
    }
  }
}

bool close_signal_pending() { return close_signal.load() != 0; }

// Never waits: it gathers system events, then posts from other threads, then a pending signal, and
// returns the first queued message that fits, or false. msg must not be null.
bool peek_message(win_msg* msg, hwnd filter, uint32_t min, uint32_t max, bool remove) {
  win_state& s = win();
  pump_system_events();
  take_posts_from_other_threads();
  // Reads and clears the flag in one step, so a signal arriving at this moment is not lost.
  if (close_signal.exchange(0)) {
    if (s.main_window)
      queue_message(s.main_window, WM_CLOSE, 0, 0);
    else
      post_quit_message(0);
  }
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    // With a filter, messages that belong to no window stay in the queue.
    if (filter && it->msg.window != filter) continue;
    // Both bounds are included; 0 and 0 together mean no range.
    if ((min || max) && (it->msg.message < min || it->msg.message > max)) continue;
    *msg = it->msg;
    if (remove) {
      // Must come before erase, which destroys the entry. A look without removal leaves the key
      // state alone.
      take_input_change(*it);
      s.queue.erase(it);
    }
    return true;
  }
  // WM_QUIT is made up only when no queued message fits, so messages posted before or after the
  // quit request are still delivered first. A call with a range never sees it.
  if (s.quit_posted && (!min && !max)) {
    *msg = win_msg{};
    msg->message = WM_QUIT;
    msg->wp = static_cast<wparam>(s.quit_code);
    msg->time = get_tick_count();
    if (remove) s.quit_posted = false;
    return true;
  }
  return false;
}

bool translate_message(const win_msg* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  // Text keys come as text input from the system; these control keys do not.
  switch (msg->wp) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: {
      // The copy keeps time and position but carries no input change, as the key-down has already
      // made it. wParam needs no conversion: these four virtual keys equal their character codes,
      // such as 13 for Enter.
      queued_message q;
      q.msg = *msg;
      q.msg.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
      // Put at the front so that the character follows its key-down directly, ahead of messages
      // already waiting.
      win().queue.push_front(q);
      return true;
    }
    default:
      return false;
  }
}

lresult dispatch_message(const win_msg* msg) {
  if (!msg) return 0;
  // The handle is looked up, not used directly, because the window may have been destroyed while
  // the message waited.
  win_window* w = find_window(msg->window);
  if (!w || !w->proc) return 0;
  return w->proc(msg->window, msg->message, msg->wp, msg->lp);
}

// Calls the procedure directly and returns its answer, ahead of everything still in the queue.
lresult send_message(hwnd window, uint32_t message, wparam wp, lparam lp) {
  win_window* w = find_window(window);
  if (!w || !w->proc) return 0;
  return w->proc(window, message, wp, lp);
}

bool post_message(hwnd window, uint32_t message, wparam wp, lparam lp) {
  if (window && !find_window(window)) return false;
  // Quit is kept as a flag, not as a queue entry, so that peek_message can hold it back behind the
  // waiting messages.
  if (message == WM_QUIT) {
    post_quit_message(static_cast<int>(wp));
    return true;
  }
  queue_message(window, message, wp, lp);
  return true;
}

void post_quit_message(int exit_code) {
  win().quit_posted = true;
  win().quit_code = exit_code;
}

// Handles what a window procedure passes on. The lone Alt or F10 press is recognised only if the
// procedure passes on key-downs, key-ups and mouse presses alike: Alt down sets the candidate, F
// down clears it, and Alt up then sends nothing.
lresult def_window_proc(hwnd window, uint32_t message, wparam wp, lparam) {
  win_state& s = win();
  switch (message) {
    case WM_CLOSE:
      destroy_window(window);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Held keys repeat their key-down; the candidate survives its own repeats.
      if (wp == static_cast<wparam>(VK_MENU) || wp == static_cast<wparam>(VK_F10))
        s.key_menu_candidate = static_cast<int>(wp);
      else
        s.key_menu_candidate = 0;
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Alt or F10 pressed and released alone opens the window menu on
      // Windows; the system sees it as the key-menu command.
      if (s.key_menu_candidate && static_cast<int>(wp) == s.key_menu_candidate) {
        // Cleared before the call, since the window procedure may run code that handles further
        // messages.
        s.key_menu_candidate = 0;
        send_message(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      s.key_menu_candidate = 0;
      return 0;
    case WM_SYSCOMMAND:
      // Goes through WM_CLOSE and not straight to destroy_window, so the window procedure can
      // still refuse.
      if (wp == SC_CLOSE) send_message(window, WM_CLOSE, 0, 0);
      if (wp == SC_MINIMIZE) show_window(window, SW_MINIMIZE);
      if (wp == SC_RESTORE) show_window(window, SW_RESTORE);
      return 0;
    default:
      return 0;
  }
}

int16_t get_key_state(int vk) {
  if (vk < 0 || vk > 255) return 0;
  win_state& s = win();
  bool down = s.taken_key_down[vk] != 0;
  if (uint8_t bit = mouse_button_bit(vk)) down = (s.taken_mouse_buttons & bit) != 0;
  // The top bit makes the result negative while the key is down; bit 0 is the toggle. A key both
  // held and toggled on gives 0x8001.
  int16_t r = down ? static_cast<int16_t>(0x8000) : 0;
  if (s.taken_key_toggled[vk]) r |= 1;
  return r;
}

int16_t get_async_key_state(int vk) {
  if (vk < 0 || vk > 255) return 0;
  win_state& s = win();
  uint8_t bit = mouse_button_bit(vk);
  // With the system side running, SDL is asked for the buttons as they are now. Keys, and buttons
  // without it, come from the recorded state, which system events change only when they are
  // pumped.
  if (s.sdl_video && bit) {
    uint32_t b = SDL_GetGlobalMouseState(nullptr, nullptr);
    bool down = vk == VK_LBUTTON   ? (b & SDL_BUTTON_LMASK)
                : vk == VK_RBUTTON ? (b & SDL_BUTTON_RMASK)
                                   : (b & SDL_BUTTON_MMASK);
    return down ? static_cast<int16_t>(0x8000) : 0;
  }
  bool down = bit ? (s.mouse_buttons & bit) != 0 : s.key_down[vk] != 0;
  return down ? static_cast<int16_t>(0x8000) : 0;
}

void set_key_state(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  win_state& s = win();
  // Buttons live in the two bit masks that the readers consult, not in the key arrays.
  if (uint8_t bit = mouse_button_bit(vk)) {
    if (down) {
      s.mouse_buttons |= bit;
      s.taken_mouse_buttons |= bit;
    } else {
      s.mouse_buttons &= static_cast<uint8_t>(~bit);
      s.taken_mouse_buttons &= static_cast<uint8_t>(~bit);
    }
    return;
  }
  // Sets both copies without a message. The toggle and the left/right variants are untouched, so
  // VK_SHIFT does not set VK_LSHIFT.
  s.key_down[vk] = s.taken_key_down[vk] = down;
}

int vk_from_sdl_key(int32_t keycode, int32_t scancode) {
  // Letters come first, by layout: the key that types A on a French keyboard gives 'A', though it
  // sits where Q is on an American one.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);
  // SDL's codes for F13 to F24 do not follow those of F12, hence the second range. F14 gives 0x70
  // + 12 + 1 = 0x7D.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return VK_F1 + 12 + (scancode - SDL_SCANCODE_F13);
  // Place goes before punctuation, so a digits-row key that types a quote on some layout still
  // gives its digit.
  for (const scancode_vk& k : placed_keys)
    if (k.scancode == scancode) return k.vk;
  for (const keycode_vk& k : punctuation_keys)
    if (k.keycode == keycode) return k.vk;
  // A layout that puts digits on other keys than the digits row.
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  // translate_key drops a key that ends here.
  return 0;
}
