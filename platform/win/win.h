#pragma once
// Windows, messages and the small system services of the desktop, in the shape
// the system's code expects of Win32: top-level windows with window procedures,
// one message queue of Win32-shaped messages (WM_* ids, VK_* key codes,
// wParam/lParam packing), key state, cursor, screen metrics, message boxes,
// clipboard, user name, temporary folder, local time, tick count and sleep.
//
// Built on SDL2. Design decisions of this layer:
// - A window handle (`hwnd`) is a pointer to this layer's own window record.
//   Every window is created with an OpenGL surface so that the graphics device
//   can present into any of them through its one context.
// - Headless mode (set_headless): windows are records without a system window,
//   with the sizes they were given; messages are only those posted or sent by
//   the program. Tests use it; without a display the program does too.
// - SDL text input arrives as WM_CHAR (the text converted to the ANSI code
//   page, Latin-1); translate_message adds WM_CHAR only for the control keys
//   Backspace, Tab, Enter and Escape, which SDL does not report as text.
// - Alt or F10 pressed and released with no other key in between arrives as
//   WM_SYSCOMMAND with SC_KEYMENU, made by def_window_proc from the
//   WM_SYSKEYUP as Windows does.
// - SIGINT and SIGTERM arrive as WM_CLOSE of the main window (the first
//   top-level window created, or the one set by set_main_window).
// - The sizing frame is 4 pixels and the caption 23 pixels in the metrics.
// - get_tick_count counts milliseconds from program start, masked to 31 bits.
// - get_key_state follows the messages taken from the queue (a key message
//   changes it when peek_message removes it), get_async_key_state follows
//   the system's events as they arrive, as the two differ on Windows.
#include <cstdint>

struct win_window;
using hwnd = win_window*;
using wparam = uintptr_t;
using lparam = intptr_t;
using lresult = intptr_t;
using window_proc = lresult (*)(hwnd, uint32_t, wparam, lparam);

struct win_point {
  int32_t x = 0, y = 0;
};

struct win_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct win_msg {
  hwnd window = nullptr;
  uint32_t message = 0;
  wparam wp = 0;
  lparam lp = 0;
  uint32_t time = 0;
  win_point pt;
};

struct window_class {
  uint32_t style = 0;
  window_proc proc = nullptr;
  int icon_id = 0;  // icon group resource id, 0 for none
  char class_name[64] = {};
};

struct system_time {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;

constexpr wparam MCI_NOTIFY_SUCCESSFUL = 1;
constexpr wparam MCI_NOTIFY_SUPERSEDED = 2;
constexpr wparam MCI_NOTIFY_ABORTED = 4;
constexpr wparam MCI_NOTIFY_FAILURE = 8;

constexpr wparam SC_SIZE = 0xF000;
constexpr wparam SC_MOVE = 0xF010;
constexpr wparam SC_MINIMIZE = 0xF020;
constexpr wparam SC_MAXIMIZE = 0xF030;
constexpr wparam SC_CLOSE = 0xF060;
constexpr wparam SC_KEYMENU = 0xF100;
constexpr wparam SC_RESTORE = 0xF120;

constexpr wparam SIZE_RESTORED = 0;
constexpr wparam SIZE_MINIMIZED = 1;
constexpr wparam SIZE_MAXIMIZED = 2;

constexpr wparam WA_INACTIVE = 0;
constexpr wparam WA_ACTIVE = 1;
constexpr wparam WA_CLICKACTIVE = 2;

constexpr wparam MK_LBUTTON = 0x0001;
constexpr wparam MK_RBUTTON = 0x0002;
constexpr wparam MK_SHIFT = 0x0004;
constexpr wparam MK_CONTROL = 0x0008;
constexpr wparam MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;
constexpr int VK_OEM_102 = 0xE2;

// Window styles and show commands.
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;

// Message box flags and answers.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

inline uint16_t loword(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t hiword(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline lparam make_lparam(int lo, int hi) {
  return static_cast<lparam>((static_cast<uint32_t>(lo) & 0xFFFF) | ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}

// Set-up. win_init starts the system side (SDL video and events); it fails
// without a display unless headless mode is on.
void set_headless(bool on);
bool is_headless();
bool win_init();
void win_shutdown();
// True when the started system side shows its windows on a screen. Without
// one the system may still start on its off-screen driver, whose windows
// nobody sees; false then, before win_init and in headless mode.
bool has_display();

// Window classes and windows.
bool register_class(const window_class& cls);
bool unregister_class(const char* class_name);
hwnd create_window(uint32_t ex_style, const char* class_name, const char* title, uint32_t style, int x, int y,
                   int width, int height, hwnd parent);
bool destroy_window(hwnd window);
bool is_window(hwnd window);
bool show_window(hwnd window, int command);
bool is_window_visible(hwnd window);
bool update_window(hwnd window);
bool move_window(hwnd window, int x, int y, int width, int height, bool repaint);
bool get_client_rect(hwnd window, win_rect* rect);
bool get_window_rect(hwnd window, win_rect* rect);
uint32_t get_window_style(hwnd window);
void set_window_style(hwnd window, uint32_t style);
bool is_iconic(hwnd window);
bool set_window_text(hwnd window, const char* text);
const char* get_class_name(hwnd window);
void set_main_window(hwnd window);
hwnd get_main_window();
hwnd get_foreground_window();
// The system window behind a handle for the graphics device (an SDL_Window*),
// null in headless mode.
void* native_window(hwnd window);

// Message queue.
bool peek_message(win_msg* msg, hwnd filter, uint32_t min, uint32_t max, bool remove);
bool translate_message(const win_msg* msg);
lresult dispatch_message(const win_msg* msg);
lresult send_message(hwnd window, uint32_t message, wparam wp, lparam lp);
bool post_message(hwnd window, uint32_t message, wparam wp, lparam lp);
// The same from any thread (audio and other library threads): the message
// joins the queue at the next peek_message on the main thread, and is
// dropped there when the window no longer exists.
void post_message_from_any_thread(hwnd window, uint32_t message, wparam wp, lparam lp);
void post_quit_message(int exit_code);
lresult def_window_proc(hwnd window, uint32_t message, wparam wp, lparam lp);

// Keyboard and pointer state.
int16_t get_key_state(int vk);
// The virtual-key code of an SDL key (its SDL_Keycode and SDL_Scancode
// values); 0 for a key without one. Letters follow the keyboard layout,
// keys of fixed meaning (digits row, function, editing and keypad keys) go
// by their place: the keypad gives VK_NUMPAD0 to VK_NUMPAD9 and the keypad
// operators whatever NumLock says.
int vk_from_sdl_key(int32_t keycode, int32_t scancode);
int16_t get_async_key_state(int vk);
void set_key_state(int vk, bool down);  // for synthetic input (tests, tools)
bool get_cursor_pos(win_point* pt);
bool set_cursor_pos(int x, int y);
bool screen_to_client(hwnd window, win_point* pt);
bool client_to_screen(hwnd window, win_point* pt);
int show_cursor(bool show);
// The pointer's shape: arrow, move-all arrows, left-right and up-down
// arrows (the system cursors); shapes outside these give the arrow.
enum cursor_shapes : int { cursor_arrow = 0, cursor_size_all = 1, cursor_size_we = 2, cursor_size_ns = 3 };
void set_cursor_shape(int shape);
// The shape set last, also without a display.
int cursor_shape();
void set_capture(hwnd window);
void release_capture();

// System services.
int get_system_metrics(int index);
bool get_work_area(win_rect* rect);
int message_box(hwnd owner, const char* text, const char* caption, uint32_t flags);
bool set_clipboard_text(const char* text);
// Copies at most size - 1 characters, always terminated; false when empty.
bool get_clipboard_text(char* buffer, int size);
// The login name; false when the system has none to give.
bool get_user_name(char* buffer, int size);
// Test hook: get_user_name answers what `hook` answers, in place of the
// system; null gives the system back.
void set_user_name_hook(bool (*hook)(char* buffer, int size));
// The temporary folder with a trailing '/'.
bool get_temp_path(char* buffer, int size);
void get_local_time(system_time* st);
void get_system_time(system_time* st);
uint32_t get_tick_count();
void sleep_ms(uint32_t ms);
// Opens a document or web address with the desktop (xdg-open, argument vector).
bool shell_open(const char* target);
// Test hook: shell_open hands its target to `hook` and answers what it
// answers, in place of the desktop; null gives the desktop back.
void set_shell_open_hook(bool (*hook)(const char* target));

// Test and tool hooks: the screen size reported in headless mode, and a fixed
// answer for every message box (0: ask, or in headless mode answer the choice
// that changes nothing).
void set_headless_screen(int width, int height);
void set_message_box_answer(int answer);
// Test hook: get_local_time and get_system_time answer this moment
// (seconds since 1970 UTC; local by the process's time zone) until unpinned.
void pin_clock(int64_t seconds);
void unpin_clock();
// Test hook: get_tick_count answers `ms` (masked to 31 bits) until unpinned.
void pin_tick_count(uint32_t ms);
void unpin_tick_count();

// A picture shown on the desktop, centred on the screen, in a borderless
// window of its own that takes no input (the start-up splash before the
// graphics device exists). Showing again replaces the picture; pixels are
// 0xAARRGGBB words, rows top first, pitch in bytes. False in headless mode.
bool show_desktop_picture(const uint32_t* argb, int width, int height, int pitch);
void hide_desktop_picture();
