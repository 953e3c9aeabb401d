// The four external windows: each shows one GUI page outside the main window.
#include <cstring>

#include "app/globals.h"
#include "app/win_main.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "windows/conning.h"

namespace {

struct external_window_layout {
  const char* title;
  page_handler page;
  // Page scale in units of s / h and position in units of s0 (x) and s (y).
  float scale_x, scale_y, pos_x, pos_y;
  window_proc proc;
};

// A window procedure receives no window index, so each external window gets its own instantiation
// that carries the index as a template argument.
template <int index>
lresult external_proc(hwnd window, uint32_t message, wparam wp, lparam lp) {
  return external_window_proc(index, window, message, wp, lp);
}

// A row's position is the window index, also used by option_of, external_windows, external_focus
// and g_gui.external, so row i must name external_proc<i>.
const external_window_layout external_layouts[external_window_count] = {
    {"External Camera", external_camera_page, 2.0f, 1.7f, 0.0f, 0.08f, external_proc<0>},
    {"External Map", map_window_proc, 2.8f, 1.8f, -0.05f, 0.05f, external_proc<1>},
    {"External Radar", radar_window_proc, 2.8f, 2.0f, 0.05f, 0.05f, external_proc<2>},
    {"Conning Display", conning_window_proc, 2.8f, 1.8f, 0.0f, -0.02f, external_proc<3>},
};

// Returns a reference so that the WM_DESTROY branch can clear the option through it; an index
// outside 0 to 2 lands on the last option.
uint8_t& option_of(int index) {
  switch (index) {
    case 0: return g_app.use_external_camera;
    case 1: return g_app.use_external_map;
    case 2: return g_app.use_external_radar;
    default: return g_app.use_external_horiz;
  }
}

}  // namespace

const char* external_window_title(int index) {
  return index >= 0 && index < external_window_count ? external_layouts[index].title : "";
}

lresult external_window_proc(int index, hwnd window, uint32_t message, wparam wp, lparam lp) {
  // The focus flag is up only while the GUI and the pointer handle this message, and is down again
  // before default processing.
  g_app.external_focus[index] = 1;
  g_gui.on_key_message(window, message, wp, lp);
  g_scene.pointer.on_message(window, message, wp, lp);
  g_app.external_focus[index] = 0;
  if (message == WM_DESTROY) {
    // Closed by the user: the option reads off and is stored off.
    g_app.external_windows[index] = nullptr;
    option_of(index) = 0;
    return 0;
  }
  return def_window_proc(window, message, wp, lp);
}

// Brings the windows into line with their options, so it can be called again after an option
// changes. A window that could not be created leaves its slot null and is tried again on the next
// call.
void d3d_application::create_external_windows() {
  constexpr int size = 1024;
  int x = (get_system_metrics(SM_CXMAXIMIZED) - size) / 2;
  int y = (get_system_metrics(SM_CYMAXIMIZED) - size) / 2;
  for (int i = 0; i < external_window_count; ++i) {
    const external_window_layout& layout = external_layouts[i];
    if (external_windows[i] && !option_of(i)) {
      hwnd w = external_windows[i];
      // Emptied before the destroy call, so the slot no longer holds the handle when WM_DESTROY is
      // handled.
      external_windows[i] = nullptr;
      destroy_window(w);
    } else if (option_of(i) && !external_windows[i]) {
      window_class cls = main_window_class();
      cls.proc = layout.proc;
      std::strncpy(cls.class_name, layout.title, sizeof cls.class_name - 1);
      register_class(cls);
      external_windows[i] = create_window(0, layout.title, layout.title, WS_OVERLAPPEDWINDOW, x, y, size, size, nullptr);
      if (external_windows[i]) {
        show_window(external_windows[i], SW_SHOWNORMAL);
        update_window(external_windows[i]);
      }
    }
  }
  float s0 = g_overlay.base_text_scale_x;
  float s = g_overlay.base_text_scale_y;
  for (int i = 0; i < external_window_count; ++i) {
    const external_window_layout& layout = external_layouts[i];
    gui_window& page = g_gui.external[i];
    page.parent = &g_gui;
    // Must precede the scaling and the search for rectangles below, which read the page set here.
    page.set_page(layout.page);
    // A page that built no frame would give an infinite scale.
    const float h = page.height > 0 ? page.height : 1.0f;
    // Dividing by h makes the page's scaled height independent of its own: for the map with s = 1
    // and h = 2 the y scale is 0.9, giving 2 x 0.9 = 1.8.
    page.set_scale(layout.scale_x * s / h, layout.scale_y * s / h);
    page.set_position(layout.pos_x * s0, layout.pos_y * s);
    for (int kind : {2, 3})
      if (gui_rect* r = page.find_rect_by_kind(kind)) r->visible = 0;
  }
}
