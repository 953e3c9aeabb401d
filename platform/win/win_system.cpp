// System services: metrics, cursor, message boxes, clipboard, user, time.
#include <SDL.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/win/notice_box.h"
#include "platform/win/win_internal.h"

namespace {

// The copy keeps at most size - 1 bytes, so the terminator fits: with a size of 4, "Player"
// becomes "Pla". A null source gives an empty string.
void bounded_copy(char* dst, int size, const char* src) {
  if (!dst || size <= 0) return;
  size_t n = src ? std::strlen(src) : 0;
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size - 1);
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// A steady clock, so that setting the calendar time cannot make the tick count jump.
const auto program_start = std::chrono::steady_clock::now();
// The pinned tick count in the low 32 bits, bit 32 set while pinned. Atomic
// because worker threads read the clock too.
constexpr uint64_t tick_pinned_bit = uint64_t{1} << 32;
// Flag and value share one word, so a reader cannot see the flag of one pin with the ticks of
// another. It also tells a count pinned at 0 from no pin at all.
std::atomic<uint64_t> pinned_ticks{0};
// The calendar clock a test pinned (seconds since 1970, UTC), while the
// flag is set.
std::atomic<bool> clock_pinned{false};
std::atomic<int64_t> pinned_clock_seconds{0};

// The first display's size while SDL video is up. Without video, or when the query fails, the
// configured headless size stands in, so both outputs are always set.
void screen_size(int* w, int* h) {
  win_state& s = win();
  SDL_DisplayMode mode;
  if (s.sdl_video && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *w = mode.w;
    *h = mode.h;
    return;
  }
  *w = s.headless_screen_width;
  *h = s.headless_screen_height;
}

}  // namespace

void set_headless_screen(int width, int height) {
  win().headless_screen_width = width;
  win().headless_screen_height = height;
}

// A nonzero answer is returned by both message box functions in place of a box; 0 turns this off
// again.
void set_message_box_answer(int answer) { win().message_box_answer = answer; }

namespace {
std::atomic<int (*)(const char*, const char*, uint32_t)> message_box_hook{nullptr};
}  // namespace

void set_message_box_hook(int (*hook)(const char* text, const char* caption, uint32_t flags)) {
  message_box_hook.store(hook);
}

// Right and bottom are position plus size, so they lie one past the last pixel and right - left is
// the width.
bool get_work_area(win_rect* rect) {
  if (!rect) return false;
  win_state& s = win();
  SDL_Rect r;
  if (s.sdl_video && SDL_GetDisplayUsableBounds(0, &r) == 0) {
    *rect = win_rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
  }
  // This also serves when SDL is up but cannot tell the usable bounds. A screen of 640 by 480
  // gives {0, 0, 640, 440}.
  int w = 0, h = 0;
  screen_size(&w, &h);
  // Without a desktop, a task bar of 40 pixels is assumed at the bottom.
  *rect = win_rect{0, 0, w, h - 40};
  return true;
}

int get_system_metrics(int index) {
  int w = 0, h = 0;
  screen_size(&w, &h);
  win_rect area;
  get_work_area(&area);
  switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    case SM_CYCAPTION: return caption_size;
    case SM_CXFRAME: return frame_size;
    case SM_CYFRAME: return frame_size;
    // The work area plus a frame on either side, which is the size show_window gives a framed
    // window when it maximises it.
    case SM_CXMAXIMIZED: return area.right - area.left + 2 * frame_size;
    case SM_CYMAXIMIZED: return area.bottom - area.top + 2 * frame_size;
    default: return 0;
  }
}

bool get_cursor_pos(win_point* pt) {
  if (!pt) return false;
  win_state& s = win();
  // With video the stored position is refreshed from the desktop on each call; without it, the
  // caller gets back what set_cursor_pos last stored.
  if (s.sdl_video) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    s.cursor = win_point{x, y};
  }
  *pt = s.cursor;
  return true;
}

bool set_cursor_pos(int x, int y) {
  win_state& s = win();
  s.cursor = win_point{x, y};
  if (s.sdl_video) SDL_WarpMouseGlobal(x, y);
  return true;
}

// Screen position of a window's client area.
static bool client_origin(hwnd window, int* cx, int* cy) {
  win_window* w = find_window(window);
  if (!w) return false;
  win_point off = client_offset(w->style);
  *cx = w->x + off.x;
  *cy = w->y + off.y;
  // SDL counts a window's position from its client area, so this replaces the sum above without
  // adding the offset again. It also follows a window the user has dragged since x and y were
  // stored.
  if (w->sdl) SDL_GetWindowPosition(w->sdl, cx, cy);
  return true;
}

// The inverse of client_to_screen. With a client origin of (100, 50), the screen point (130, 70)
// becomes (30, 20). For an unknown window the point is left as it was.
bool screen_to_client(hwnd window, win_point* pt) {
  int cx = 0, cy = 0;
  if (!pt || !client_origin(window, &cx, &cy)) return false;
  pt->x -= cx;
  pt->y -= cy;
  return true;
}

bool client_to_screen(hwnd window, win_point* pt) {
  int cx = 0, cy = 0;
  if (!pt || !client_origin(window, &cx, &cy)) return false;
  pt->x += cx;
  pt->y += cy;
  return true;
}

// Calls are counted, and the cursor shows while the count is at least 0. From 0, two hides give
// -2, and a single show then gives -1, which still hides it: each hide needs its own show.
int show_cursor(bool show) {
  win_state& s = win();
  s.cursor_counter += show ? 1 : -1;
  if (s.sdl_video) SDL_ShowCursor(s.cursor_counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return s.cursor_counter;
}

// A null window ends the capture, which is how release_capture works.
void set_capture(hwnd window) {
  win().capture_window = window;
  if (win().sdl_video) SDL_CaptureMouse(window ? SDL_TRUE : SDL_FALSE);
}

void release_capture() { set_capture(nullptr); }

namespace {

// How soon a box shown without windows notices the close request, ms.
constexpr uint32_t box_poll_ms = 20;

// The answer of a box nobody could answer: the one that changes nothing.
int unchanging_answer(uint32_t flags) {
  // The low four bits of the flags choose the set of buttons; the icon lies in higher bits and
  // must be masked off before comparing.
  const uint32_t buttons = flags & 0xF;
  return buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
}

// The desktop's box, waiting for its button.
int show_desktop_box(const char* text, const char* caption, uint32_t flags) {
  const bool yes_no = (flags & 0xF) == MB_YESNO;
  const bool ok_cancel = (flags & 0xF) == MB_OKCANCEL;
  SDL_MessageBoxButtonData buttons[2];
  int count = 1;
  if (yes_no) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
    count = 2;
  } else if (ok_cancel) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
    count = 2;
  } else {
    // The only button takes both keys, so Return and Escape each close the box.
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
  }
  SDL_MessageBoxData data{};
  data.flags = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  data.title = caption ? caption : "";
  data.message = text ? text : "";
  data.numbuttons = count;
  data.buttons = buttons;
  int answer = 0;
  // SDL returns the id of the chosen button. A negative one belongs to none of the buttons above,
  // so it is handled like a box that could not be shown.
  if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) {
    // The desktop could not show the box: say what it asked, and take the
    // answer that changes nothing.
    std::fprintf(stderr, "%s: %s (%s)\n", data.title, data.message, SDL_GetError());
    return unchanging_answer(flags);
  }
  return answer;
}

}  // namespace

// The hook comes first, then the preset answer, then the printed text when there is no display,
// and only then a real box, which blocks until it is answered.
int message_box(hwnd, const char* text, const char* caption, uint32_t flags) {
  win_state& s = win();
  // The hook is loaded once into a local, so clearing it on another thread between the test and
  // the call cannot lead to a call through null.
  if (auto hook = message_box_hook.load()) return hook(text ? text : "", caption ? caption : "", flags);
  if (s.message_box_answer) return s.message_box_answer;
  if (s.headless || !s.sdl_video) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // Nobody can answer: take the answer that changes nothing.
    return unchanging_answer(flags);
  }
  return show_desktop_box(text, caption, flags);
}

// Shows the box from a child process while this one keeps watching for a close request. All
// windows are destroyed on the way, so their handles are dead afterwards; a hook, a preset answer
// or headless mode returns before that happens.
int message_box_without_windows(const char* text, const char* caption, uint32_t flags) {
  win_state& s = win();
  if (auto hook = message_box_hook.load()) return hook(text ? text : "", caption ? caption : "", flags);
  if (s.message_box_answer) return s.message_box_answer;
  const int unchanged = unchanging_answer(flags);
  if (s.headless) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return unchanged;
  }
  // Video must be down before the fork, or the child would inherit this process's windows and its
  // connection to the desktop.
  win_shutdown();
  const pid_t box = fork();
  // Without a child the box is shown here, and close requests are not polled while it is open.
  if (box < 0) return show_desktop_box(text, caption, flags);
  if (box == 0) {
    setpgid(0, 0);
    // A box whose program has gone would wait for nobody.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The answer travels as the exit status, which has room for eight bits. _exit skips the exit
    // handlers and stream buffers copied from the parent, which would otherwise run or be written
    // twice.
    _exit(show_desktop_box(text, caption, flags) & 0xFF);
  }
  // Set on both sides, so that the group exists whichever runs first: the
  // close request may come before the box's process has run at all, and
  // the desktop's box may be a program the box's process starts.
  setpgid(box, box);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(box, &status, WNOHANG);
    // A box that died by a signal, or ended with status 0, gave no answer and counts as the one
    // that changes nothing.
    if (ended == box) return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : unchanged;
    if (ended < 0 && errno != EINTR) return unchanged;
    if (close_signal_pending()) {
      // The negative id signals the whole group, so a helper program that the box started goes
      // with it.
      kill(-box, SIGKILL);
      // The killed child still has to be collected, or it would stay a zombie; a wait broken off
      // by a signal is repeated.
      while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
      }
      return unchanged;
    }
    sleep_ms(box_poll_ms);
  }
}

bool set_clipboard_text(const char* text) {
  win_state& s = win();
  if (s.sdl_video) return SDL_SetClipboardText(text ? text : "") == 0;
  s.clipboard = text ? text : "";
  return true;
}

// An empty clipboard counts as a failure, though the buffer then holds an empty string. Longer
// text is cut to fit.
bool get_clipboard_text(char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  buffer[0] = 0;
  win_state& s = win();
  if (s.sdl_video) {
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    bounded_copy(buffer, size, text);
    SDL_free(text);
  } else {
    bounded_copy(buffer, size, s.clipboard.c_str());
  }
  return buffer[0] != 0;
}

namespace {
std::atomic<bool (*)(char*, int)> user_name_hook{nullptr};
}  // namespace

void set_user_name_hook(bool (*hook)(char* buffer, int size)) { user_name_hook.store(hook); }

// Asks the user database first, then the USER variable. When both fail the buffer still gets
// "Player", but the result is false.
bool get_user_name(char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (auto hook = user_name_hook.load()) return hook(buffer, size);
  // The name found points into this local storage, so it has to be copied out before returning. A
  // record too big for it makes the lookup fail and USER is tried.
  char storage[1024];
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, storage, sizeof storage, &found) == 0 && found && found->pw_name) {
    bounded_copy(buffer, size, found->pw_name);
    return true;
  }
  const char* env = std::getenv("USER");
  bounded_copy(buffer, size, env ? env : "Player");
  return env != nullptr;
}

bool get_temp_path(char* buffer, int size) {
  std::string folder = fs_temp_folder();
  // A path that does not fit is refused, since a cut one would name another folder. Ten characters
  // need a size of at least 11.
  if (!buffer || size <= 0 || folder.size() >= static_cast<size_t>(size)) return false;
  bounded_copy(buffer, size, folder.c_str());
  return true;
}

// The C library counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
static void fill_time(const std::tm& t, int ms, system_time* st) {
  st->year = static_cast<uint16_t>(t.tm_year + 1900);
  st->month = static_cast<uint16_t>(t.tm_mon + 1);
  st->day_of_week = static_cast<uint16_t>(t.tm_wday);
  st->day = static_cast<uint16_t>(t.tm_mday);
  st->hour = static_cast<uint16_t>(t.tm_hour);
  st->minute = static_cast<uint16_t>(t.tm_min);
  st->second = static_cast<uint16_t>(t.tm_sec);
  st->milliseconds = static_cast<uint16_t>(ms);
}

static void current_time(bool local, system_time* st) {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  if (clock_pinned.load()) {
    secs = static_cast<std::time_t>(pinned_clock_seconds.load());
    // A pinned clock holds whole seconds, so the real milliseconds must not leak into it.
    ms = 0;
  }
  std::tm t{};
  if (local)
    localtime_r(&secs, &t);
  else
    gmtime_r(&secs, &t);
  fill_time(t, ms, st);
}

void get_local_time(system_time* st) { current_time(true, st); }

void get_system_time(system_time* st) { current_time(false, st); }

// The seconds are stored before the flag, so a thread that sees the flag set also finds the
// seconds meant for it.
void pin_clock(int64_t seconds) {
  pinned_clock_seconds.store(seconds);
  clock_pinned.store(true);
}

void unpin_clock() { clock_pinned.store(false); }

void pin_tick_count(uint32_t ms) { pinned_ticks.store(tick_pinned_bit | ms); }

void unpin_tick_count() { pinned_ticks.store(0); }

uint32_t get_tick_count() {
  const uint64_t pinned = pinned_ticks.load(std::memory_order_relaxed);
  // Both paths keep 31 bits, so the count is never negative when held in a signed int. It starts
  // again from 0 after 2^31 ms, nearly 25 days.
  if (pinned & tick_pinned_bit) return static_cast<uint32_t>(pinned) & 0x7FFFFFFFu;
  auto elapsed = std::chrono::steady_clock::now() - program_start;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<uint32_t>(ms) & 0x7FFFFFFFu;
}

void sleep_ms(uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
std::atomic<bool (*)(const char*)> shell_open_hook{nullptr};
}  // namespace

void set_shell_open_hook(bool (*hook)(const char* target)) { shell_open_hook.store(hook); }

// True means that the opener's process could be started, not that the target was opened: nobody
// waits for xdg-open itself. The target is passed as one argument and no shell reads it.
bool shell_open(const char* target) {
  if (!target || !target[0]) return false;
  if (auto hook = shell_open_hook.load()) return hook(target);
  // Two forks so that the opener is never left as a zombie of ours.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target), nullptr};
      execvp("xdg-open", argv);
      _exit(127);
    }
    // The middle process ends at once, so the wait below is short and the orphaned opener is later
    // collected by the system.
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
