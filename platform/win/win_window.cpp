// Window classes and top-level windows.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/win/display_loss.h"
#include "platform/win/win_internal.h"

namespace {

// The pointer leads into the list of classes, so use it only until a class is registered or
// unregistered.
const window_class* find_class(const char* name) {
  for (const window_class& c : win().classes)
    if (std::strcmp(c.class_name, name) == 0) return &c;
  return nullptr;
}

// The message is queued and not sent, so the window procedure runs later and not inside the call
// that changed the size. A minimised window reports a client area of 0 by 0.
void queue_size_message(win_window* w, wparam kind) {
  int cw = 0, ch = 0;
  if (kind != SIZE_MINIMIZED) client_size_for(w->style, w->width, w->height, &cw, &ch);
  queue_message(w, WM_SIZE, kind, make_lparam(cw, ch));
}

// The record keeps the outer rectangle with its frame, while SDL wants the client area, hence the
// shift by the offset. SDL refuses a size below 1, so an empty client area is raised to that.
void apply_sdl_geometry(win_window* w) {
  if (!w->sdl) return;
  int cw = 0, ch = 0;
  client_size_for(w->style, w->width, w->height, &cw, &ch);
  win_point off = client_offset(w->style);
  SDL_SetWindowSize(w->sdl, std::max(cw, 1), std::max(ch, 1));
  SDL_SetWindowPosition(w->sdl, w->x + off.x, w->y + off.y);
}

}  // namespace

// Built on the first call, so it can be used by static initialisers in other files, whatever order
// they run in.
win_state& win() {
  static win_state state;
  return state;
}

bool has_frame(uint32_t style) { return (style & WS_POPUP) == 0; }

// Distance from the outer top left corner to the client area. A popup has no frame, so there the
// two corners are the same.
win_point client_offset(uint32_t style) {
  if (!has_frame(style)) return {};
  return {frame_size, frame_size + caption_size};
}

// off.x is one frame and off.y a frame plus the caption. The width loses two frames, the height
// the caption and two frames. With a frame of 4 and a caption of 20, 200 by 100 leaves 192 by 72.
// Sizes too small for the frame give 0.
void client_size_for(uint32_t style, int width, int height, int* cw, int* ch) {
  win_point off = client_offset(style);
  *cw = std::max(width - 2 * off.x, 0);
  *ch = std::max(height - off.x - off.y, 0);
}

// A handle is the address of the window's record. It is only compared with the live records and
// not followed, so the handle of a destroyed window gives null here instead of a read of freed
// memory.
win_window* find_window(hwnd window) {
  if (!window) return nullptr;
  for (auto& w : win().windows)
    if (w.get() == window) return w.get();
  return nullptr;
}

win_window* find_window_by_sdl_id(uint32_t id) {
  for (auto& w : win().windows)
    if (w->sdl && w->sdl_id == id) return w.get();
  return nullptr;
}

void set_headless(bool on) { win().headless = on; }
bool is_headless() { return win().headless; }

// May be called repeatedly: once video is up, or in headless mode, it does nothing and succeeds.
// The hints have to be set before SDL starts, since it reads the signal one while starting.
bool win_init() {
  win_state& s = win();
  if (s.headless || s.sdl_video) return true;
  // The program turns SIGINT and SIGTERM into WM_CLOSE itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  // Every window can carry the one GL context of the graphics device.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  // These attributes must be in place before the first OpenGL window is created, because SDL
  // chooses the window's pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_StartTextInput();
  // Set only after SDL has started; the other functions test this flag before they call into SDL
  // video.
  s.sdl_video = true;
  watch_for_display_loss();
  return true;
}

// The two drivers excluded here run without a screen, so a window can exist under them that nobody
// sees.
bool has_display() {
  const win_state& s = win();
  if (s.headless || !s.sdl_video) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Windows go first, newest first, while video is still up, because their procedures run on
// WM_DESTROY. The list is looked at afresh each time, as a procedure may destroy further windows.
// Classes stay registered, so win_init and create_window can be used again.
void win_shutdown() {
  win_state& s = win();
  while (!s.windows.empty()) destroy_window(s.windows.back().get());
  // Cleared after the windows, since their procedures may have queued messages while being
  // destroyed.
  s.queue.clear();
  s.quit_posted = false;
  if (s.sdl_video) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    s.sdl_video = false;
  }
}

// Refuses a class without a procedure or a name, and a name already registered: the first
// registration stands.
bool register_class(const window_class& cls) {
  if (!cls.proc || !cls.class_name[0] || find_class(cls.class_name)) return false;
  win().classes.push_back(cls);
  return true;
}

// Windows hold their own copies of the class name and procedure, so those already created go on
// working.
bool unregister_class(const char* class_name) {
  auto& classes = win().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (std::strcmp(it->class_name, class_name) == 0) {
      classes.erase(it);
      return true;
    }
  }
  return false;
}

hwnd create_window(uint32_t, const char* class_name, const char* title, uint32_t style, int x, int y, int width,
                   int height, hwnd) {
  win_state& s = win();
  const window_class* cls = find_class(class_name ? class_name : "");
  if (!cls) return nullptr;
  if (!s.headless && !win_init()) return nullptr;
  auto w = std::make_unique<win_window>();
  w->class_name = cls->class_name;
  w->title = title ? title : "";
  w->proc = cls->proc;
  w->style = style;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  if (!s.headless) {
    int cw = 0, ch = 0;
    client_size_for(style, width, height, &cw, &ch);
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (has_frame(style))
      flags |= SDL_WINDOW_RESIZABLE;
    else
      flags |= SDL_WINDOW_BORDERLESS;
    win_point off = client_offset(style);
    w->sdl = SDL_CreateWindow(w->title.c_str(), x + off.x, y + off.y, std::max(cw, 1), std::max(ch, 1), flags);
    // The record is not in the list yet, so returning here frees it and leaves no trace of the
    // window.
    if (!w->sdl) return nullptr;
    w->sdl_id = SDL_GetWindowID(w->sdl);
    int iw = 0, ih = 0;
    std::vector<uint32_t> pixels;
    // The icon is optional: if it cannot be loaded, the window is created without one.
    if (cls->icon_id && load_icon_pixels(cls->icon_id, &iw, &ih, &pixels)) {
      // The surface borrows the pixels, so the vector must outlive it. SDL copies the icon, which
      // is why the surface can be freed straight away.
      SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), iw, ih, 32, iw * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
      if (icon) {
        SDL_SetWindowIcon(w->sdl, icon);
        SDL_FreeSurface(icon);
      }
    }
  }
  // Moving the owning pointer into the list does not move the record, so the handle stays valid.
  // The record must be listed before WM_CREATE is sent, or calls the procedure makes with its
  // handle would not find the window.
  hwnd handle = w.get();
  s.windows.push_back(std::move(w));
  if (!s.main_window) s.main_window = handle;
  send_message(handle, WM_CREATE, 0, 0);
  if (!find_window(handle)) return nullptr;  // destroyed by its own WM_CREATE
  if (style & WS_VISIBLE) show_window(handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return handle;
}

// Sends WM_DESTROY while the window still exists, then removes each reference to it.
bool destroy_window(hwnd window) {
  win_state& s = win();
  win_window* w = find_window(window);
  if (!w) return false;
  send_message(window, WM_DESTROY, 0, 0);
  w = find_window(window);  // the procedure may have destroyed it already
  if (!w) return true;
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  // Messages still waiting for this window must go, or they would be delivered to a dead handle,
  // or to a later window whose record gets the same address.
  std::erase_if(s.queue, [window](const queued_message& q) { return q.msg.window == window; });
  if (s.main_window == window) s.main_window = nullptr;
  if (s.focus_window == window) s.focus_window = nullptr;
  if (s.capture_window == window) s.capture_window = nullptr;
  // This comes last because it frees the record that w points to.
  std::erase_if(s.windows, [window](const std::unique_ptr<win_window>& p) { return p.get() == window; });
  return true;
}

bool is_window(hwnd window) { return find_window(window) != nullptr; }

// The result tells whether the window was visible before, not whether the call worked; an unknown
// handle gives false too.
bool show_window(hwnd window, int command) {
  win_state& s = win();
  win_window* w = find_window(window);
  if (!w) return false;
  bool was_visible = w->visible;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      if (w->sdl) SDL_HideWindow(w->sdl);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      w->minimized = true;
      if (w->sdl) SDL_MinimizeWindow(w->sdl);
      queue_size_message(w, SIZE_MINIMIZED);
      break;
    case SW_SHOWMAXIMIZED: {
      win_rect area;
      get_work_area(&area);
      w->visible = true;
      w->minimized = false;
      w->maximized = true;
      // Maximised windows reach over the work area by their frame, as on Windows.
      int f = client_offset(w->style).x;
      // With a frame of 4 and a work area from 0 to 1024, x is -4 and the width 1032. A popup has
      // no frame and fits the area exactly.
      w->x = area.left - f;
      w->y = area.top - f;
      w->width = area.right - area.left + 2 * f;
      w->height = area.bottom - area.top + 2 * f;
      if (w->sdl) {
        apply_sdl_geometry(w);
        SDL_ShowWindow(w->sdl);
        SDL_MaximizeWindow(w->sdl);
      }
      queue_size_message(w, SIZE_MAXIMIZED);
      break;
    }
    default: {
      // Showing a window that is already visible and not minimised queues no WM_SIZE; only a real
      // change back, or a first appearance, does.
      bool restoring = w->minimized || (command == SW_RESTORE && w->maximized);
      w->visible = true;
      w->minimized = false;
      if (command == SW_RESTORE) w->maximized = false;
      if (w->sdl) {
        if (restoring) SDL_RestoreWindow(w->sdl);
        SDL_ShowWindow(w->sdl);
      }
      if (restoring || !was_visible) queue_size_message(w, SIZE_RESTORED);
      break;
    }
  }
  // Only a window that has just appeared is raised, and it takes the focus only when no window has
  // it.
  if (w->visible && !was_visible && command != SW_HIDE) {
    if (w->sdl) SDL_RaiseWindow(w->sdl);
    if (!s.focus_window) s.focus_window = window;
  }
  return was_visible;
}

bool is_window_visible(hwnd window) {
  const win_window* w = find_window(window);
  return w && w->visible;
}

// Paints nothing; it only tells whether the window exists.
bool update_window(hwnd window) { return find_window(window) != nullptr; }

bool move_window(hwnd window, int x, int y, int width, int height, bool) {
  win_window* w = find_window(window);
  if (!w) return false;
  bool resized = width != w->width || height != w->height;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->maximized = false;
  if (w->sdl) {
    // A maximised or minimised window has to be restored first, or the new geometry would not take
    // effect on it.
    SDL_RestoreWindow(w->sdl);
    apply_sdl_geometry(w);
  }
  // A move that keeps the size queues nothing.
  if (resized) queue_size_message(w, SIZE_RESTORED);
  return true;
}

// Worked out from the stored outer size, so it answers without SDL too. The origin is always (0,
// 0).
bool get_client_rect(hwnd window, win_rect* rect) {
  win_window* w = find_window(window);
  if (!w || !rect) return false;
  int cw = 0, ch = 0;
  client_size_for(w->style, w->width, w->height, &cw, &ch);
  *rect = win_rect{0, 0, cw, ch};
  return true;
}

bool get_window_rect(hwnd window, win_rect* rect) {
  win_window* w = find_window(window);
  if (!w || !rect) return false;
  *rect = win_rect{w->x, w->y, w->x + w->width, w->y + w->height};
  return true;
}

uint32_t get_window_style(hwnd window) {
  win_window* w = find_window(window);
  return w ? w->style : 0;
}

// The outer size is kept, so adding or removing the frame changes the client size that
// get_client_rect works out.
void set_window_style(hwnd window, uint32_t style) {
  win_window* w = find_window(window);
  if (!w) return;
  w->style = style;
  if (w->sdl) {
    SDL_SetWindowBordered(w->sdl, has_frame(style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w->sdl, has_frame(style) ? SDL_TRUE : SDL_FALSE);
  }
}

bool is_iconic(hwnd window) {
  win_window* w = find_window(window);
  return w && w->minimized;
}

bool set_window_text(hwnd window, const char* text) {
  win_window* w = find_window(window);
  if (!w) return false;
  w->title = text ? text : "";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
  return true;
}

// The text belongs to the window's record and is gone once the window is destroyed; copy it to
// keep it longer.
const char* get_class_name(hwnd window) {
  win_window* w = find_window(window);
  return w ? w->class_name.c_str() : "";
}

void set_main_window(hwnd window) { win().main_window = window; }
hwnd get_main_window() { return win().main_window; }
hwnd get_foreground_window() { return win().focus_window; }

// Null for an unknown window, and also for one created in headless mode.
void* native_window(hwnd window) {
  win_window* w = find_window(window);
  return w ? w->sdl : nullptr;
}
