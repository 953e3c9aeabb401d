// The root: its update and pending command, the message box, and the GUI
// context that holds every GUI state outside the windows.
#include "gui/gui.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui_registry.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "gui/network_pages.h"
#include "gui/start_screen.h"
#include "platform/gfx/gfx_resources.h"
#include "scene/notices.h"
#include "situations/situation_pages.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"

// Drives the root window once per update: the window tree first, then the one pending command,
// then a waiting notice, then the external windows that are switched on. A command is a number
// left in g_overlay.gui_command, and a table turns it into pages to close and show or into an
// application call. The message box hands its texts, owner and tag over through the same overlay,
// and the context's reset clears them together with the keyboard state. Typed text reaches its
// field through the context's edit buffer, and small number and ray helpers close the set.
gui_context g_gui_context;

namespace {

// The delay after a list's last typed key before its parent is told, ms.
constexpr int32_t type_ahead_delay_ms = 500;

// A root page goes through set_page and a dialog through open_page; display_change and designer
// pick a page from the state at run time.
enum class command_action { root_page, dialog, window_style, place_window, display_change, designer, nothing };

struct command_entry {
  int32_t command;
  command_action action;
  // Null where the action opens no page or chooses one itself.
  page_handler page;
  // Pages closed first: the exclusive sisters of the page.
  page_handler close_a;
  page_handler close_b;
};

using ca = command_action;

// Searched by number from the top, so the order is free, but a repeated number would never be
// reached. Commands 15 to 17 each close the other two design pages: 16 closes texture and object
// design, then opens vegetation design. Command 29 opens object design too, but leaves the sisters
// open.
const command_entry command_table[] = {
    {1, ca::root_page, main_menu_bar, nullptr, nullptr},
    {2, ca::root_page, start_screen, nullptr, nullptr},
    {3, ca::window_style, nullptr, nullptr, nullptr},
    {4, ca::place_window, nullptr, nullptr, nullptr},
    {5, ca::dialog, video_page, nullptr, nullptr},
    {6, ca::dialog, sound_page, nullptr, nullptr},
    {7, ca::dialog, joystick_page, nullptr, nullptr},
    {8, ca::dialog, joystick_buttons_page, nullptr, nullptr},
    {9, ca::dialog, keyboard_page, nullptr, nullptr},
    {10, ca::dialog, load_situation_page, nullptr, nullptr},
    {11, ca::display_change, video_page, nullptr, nullptr},
    {12, ca::root_page, scenery_design_page, nullptr, nullptr},
    {13, ca::root_page, elevation_editor_page, nullptr, nullptr},
    {14, ca::root_page, texture_editor_page, nullptr, nullptr},
    {15, ca::dialog, texture_design_page, vegetation_design_page, object_design_page},
    {16, ca::dialog, vegetation_design_page, texture_design_page, object_design_page},
    {17, ca::dialog, object_design_page, vegetation_design_page, texture_design_page},
    {18, ca::dialog, weather_time_page, nullptr, nullptr},
    {19, ca::dialog, forecast_weather_page, nullptr, nullptr},
    {20, ca::dialog, advanced_weather_page, nullptr, nullptr},
    {21, ca::dialog, water_settings_page, nullptr, nullptr},
    {22, ca::dialog, land_settings_page, nullptr, nullptr},
    {23, ca::dialog, select_vehicles_page, nullptr, nullptr},
    {24, ca::dialog, adjust_vehicles_page, nullptr, nullptr},
    {25, ca::dialog, graphic_settings_page, nullptr, nullptr},
    {26, ca::dialog, vehicle_views_page, nullptr, nullptr},
    {27, ca::dialog, bounding_box_page, nullptr, nullptr},
    {28, ca::dialog, performance_chart_page, nullptr, nullptr},
    {29, ca::dialog, object_design_page, nullptr, nullptr},
    {30, ca::dialog, objects_management_page, nullptr, nullptr},
    {31, ca::dialog, scenery_files_page, nullptr, nullptr},
    {32, ca::dialog, instant_replay_page, nullptr, nullptr},
    {33, ca::dialog, keys_page, nullptr, nullptr},
    {34, ca::dialog, about_page, nullptr, nullptr},
    {35, ca::dialog, vehicle_properties_page, nullptr, nullptr},
    {36, ca::dialog, vehicle_elements_page, nullptr, nullptr},
    {37, ca::dialog, vehicle_components_page, nullptr, nullptr},
    {38, ca::dialog, panel_design_page, nullptr, nullptr},
    {39, ca::designer, nullptr, nullptr, nullptr},
    {40, ca::dialog, new_vehicle_page, nullptr, nullptr},
    {41, ca::dialog, vehicle_gallery_page, nullptr, nullptr},
    {42, ca::dialog, select_traffic_page, nullptr, nullptr},
    {43, ca::dialog, script_manager_page, nullptr, nullptr},
    {44, ca::dialog, dock_anchor_page, nullptr, nullptr},
    {45, ca::dialog, docking_points_page, nullptr, nullptr},
    {46, ca::dialog, aviation_radar_page, weapons_page, nullptr},
    {47, ca::dialog, weapons_page, aviation_radar_page, nullptr},
    {48, ca::nothing, nullptr, nullptr, nullptr},
    {49, ca::nothing, nullptr, nullptr, nullptr},
    {50, ca::nothing, nullptr, nullptr, nullptr},
    {51, ca::dialog, lights_page, nullptr, nullptr},
    {52, ca::dialog, sails_page, nullptr, nullptr},
    {53, ca::dialog, vehicle_parts_page, nullptr, nullptr},
    {54, ca::dialog, situation_editor_page, nullptr, nullptr},
    {55, ca::dialog, scenery_map_editor_page, nullptr, nullptr},
};

// A null value becomes an empty string, and one too long for the buffer is cut with its terminator
// kept.
void copy_text(char* out, size_t size, const char* value) {
  std::snprintf(out, size, "%s", value ? value : "");
}

}  // namespace

// ------------------------------------------------------------------ root

// The root takes pages from the start, as a dialog host, until a root page
// gives it the kind of the screen it shows.
gui::gui() { kind = wk_dialog; }

gui::~gui() = default;

// While the root is closed a pending command stays stored. This hides the base's update, which is
// not virtual: a call through a gui_window pointer would skip the command, the notice and the
// external windows.
void gui::update() {
  if (!open) return;
  // Runs before the command, so a command that a page stores here is carried out in this same
  // update.
  gui_window::update();
  run_command();
  // A notice from outside the pages, once this update's command has set
  // them.
  std::string caption, text;
  // The identity test comes first so that another root never takes a notice meant for g_gui out of
  // the queue.
  if (this == &g_gui && take_notice(&caption, &text)) message_box(nullptr, caption.c_str(), text.c_str(), 1, 0, "");
  // Window i and flag i belong to the same display, so the two arrays must keep one order.
  for (size_t i = 0; i < external.size(); ++i)
    if (g_app.external_windows[i]) external[i].update();
}

// Zero means no command, and only then is the keyboard upkeep done. A number missing from the
// table is used up without effect.
void gui::run_command() {
  // Taken before it runs: a command stored by a page while this one runs
  // waits for the next update.
  const int32_t command = g_overlay.gui_command;
  g_overlay.gui_command = 0;
  if (command == 0) {
    gui_context& c = g_gui_context;
    gui_window* list = resolve(c.key_focus_window);
    // Strictly more than the delay: after a key at 10000 ms the parent is told at 10501, not at
    // 10500.
    if (c.type_ahead_pending && c.now_ms() - c.type_ahead_time > type_ahead_delay_ms) {
      // Cleared before the parent is told, so that a type-ahead started by its handler stays
      // pending.
      c.type_ahead_pending = 0;
      if (list) list->notify_parent_of_change();
    } else if (c.key_focus) {
      // The list keeps the keyboard only while it still resolves and its parent is open; otherwise
      // the keys would stay held for a list nobody sees.
      c.key_focus = list && list->parent && list->parent->open ? 1 : 0;
    }
    return;
  }
  for (const command_entry& e : command_table) {
    if (e.command != command) continue;
    switch (e.action) {
      case ca::root_page: set_page(e.page); break;
      case ca::dialog:
        if (e.close_a) close_page(e.close_a);
        if (e.close_b) close_page(e.close_b);
        open_page(e.page);
        break;
      case ca::window_style: g_app.apply_window_style(); break;
      case ca::place_window: g_app.place_window(); break;
      case ca::display_change:
        // The root's kind tells which root page to set again before the dialog is opened: the menu
        // bar for its own kind, the start screen for any other.
        if (kind == wk_menu_bar) {
          set_page(main_menu_bar);
        } else {
          kind = wk_panel;
          set_page(start_screen);
        }
        open_page(e.page);
        break;
      // Components are asked for before elements, and plain properties come last; without an own
      // vehicle no page opens.
      case ca::designer:
        // The designer's page for what the own vehicle is made of.
        if (g_world.own_vehicle_has_components())
          open_page(vehicle_components_page);
        else if (g_world.own_vehicle_has_elements())
          open_page(vehicle_elements_page);
        else if (g_world.has_own_vehicle())
          open_page(vehicle_properties_page);
        break;
      case ca::nothing: break;
    }
    return;
  }
}

// There is one set of message fields, so a second box overwrites the first one's texts, owner and
// tag. They are filled before the page opens, so its build finds them complete. A null caption
// leaves just the product name and the dash.
void gui::message_box(gui_window* owner, const char* caption, const char* text, int32_t box_kind, int32_t tag,
                      const char* input) {
  overlay& o = g_overlay;
  std::snprintf(o.message_caption, sizeof o.message_caption, "%s - %s", g_app.product_name, caption ? caption : "");
  copy_text(o.message_text, sizeof o.message_text, text);
  copy_text(o.message_input, sizeof o.message_input, input);
  o.message_owner = make_window_ref(owner);
  // Zeroed so that the answer to an earlier box is not taken for this one's.
  o.message_answer = 0;
  o.message_kind = box_kind;
  o.message_tag = tag;
  open_page(message_page);
}

// ------------------------------------------------------------------ context

int32_t gui_context::now_ms() const { return static_cast<int32_t>(clock_ms ? clock_ms() : tick_count_ms()); }

// A held key sets the top bit of the key state, which makes the signed value negative. An injected
// reader takes precedence.
bool gui_context::shift() const { return shift_down ? shift_down() : get_key_state(VK_SHIFT) < 0; }

bool gui_context::control() const { return control_down ? control_down() : get_key_state(VK_CONTROL) < 0; }

// Typed text is not stored here. Call commit_edit first to keep it, as edit_field gives null once
// edit_mode is 0.
void gui_context::drop_keyboard_holds() {
  edit_mode = 0;
  key_focus = 0;
  type_ahead_pending = 0;
  end_menu_walk();
}

// The bitmap pointers are left alone: they hold references that release_bitmaps gives back, and
// clearing them here would leak the textures.
void gui_context::reset() {
  edit_mode = 0;
  edit_window = {};
  multi_line_edit = 0;
  std::memset(edit_buffer, 0, sizeof edit_buffer);
  caret = 0;
  key_focus_window = {};
  key_focus = 0;
  type_ahead_pending = 0;
  type_ahead_time = 0;
  capture_window = {};
  captured_key = 0;
  marker_window = {};
  hovered_external = {};
  tooltip_rect = {};
  menu_walk = {};
  overlay& o = g_overlay;
  o.message_caption[0] = o.message_text[0] = o.message_input[0] = 0;
  o.message_owner = {};
  o.message_answer = o.message_kind = o.message_tag = 0;
  o.message_check = 0;
  o.gui_command = 0;
  // A news request of the start screen does not outlive the GUI's state.
  cancel_start_screen_news();
  // Nor does the network pages' work.
  reset_netplay_page();
  join_router_page_work();
}

void gui_context::load_bitmaps() {
  // A repeated load would otherwise overwrite pointers that still hold references.
  release_bitmaps();
  // Colour-keyed on black, as the painter leaves the corners.
  constexpr int32_t colour_keyed = 1;
  g_overlay.load_resource_texture(174, &knob_bitmap, colour_keyed);
  for (int32_t i = 0; i < 4; ++i) {
    g_overlay.load_resource_texture(227 + i, &button_bitmaps[static_cast<size_t>(i)], colour_keyed);
    g_overlay.load_resource_texture(243 + i, &pressed_button_bitmaps[static_cast<size_t>(i)], colour_keyed);
  }
}

void gui_context::release_bitmaps() {
  // Takes the slot itself by reference and nulls it, so a second release finds nothing to drop.
  auto drop = [](gfx_texture*& t) {
    if (t) t->release();
    t = nullptr;
  };
  drop(knob_bitmap);
  for (gfx_texture*& t : button_bitmaps) drop(t);
  for (gfx_texture*& t : pressed_button_bitmaps) drop(t);
}

gui_rect* gui_context::edit_field() const {
  if (!edit_mode) return nullptr;
  const gui_window* w = resolve(edit_window);
  // The focus is one above the rect's index: focus 3 means rect 2.
  gui_rect* r = w ? w->rect_at(w->focus - 1) : nullptr;
  return r && r->edit ? r : nullptr;
}

// Edit mode and the buffer stay as they are, so typing can go on after a commit.
void commit_edit() {
  gui_context& c = g_gui_context;
  // Outside edit mode the buffer may hold another field's text.
  gui_rect* r = c.edit_field();
  // Only an edit field with a buffer takes the text, cut to its size.
  if (!r || !r->text || r->text_size <= 0) return;
  // Bounded, so at most 1023 characters are counted even if the terminator is missing.
  const size_t length = strnlen(c.edit_buffer, sizeof c.edit_buffer - 1);
  if (length >= static_cast<size_t>(edit_text_size)) return;
  // One byte is kept for the terminator: 40 typed characters in a field of 16 store 15, with the
  // zero at index 15.
  const size_t n = std::min(length, static_cast<size_t>(r->text_size - 1));
  std::memcpy(r->text.get(), c.edit_buffer, n);
  r->text[n] = 0;
  // Only the stored text gets line feeds; the buffer keeps its carriage returns.
  if (r->multi_line)
    for (size_t i = 0; i < n; ++i)
      if (r->text[i] == '\r') r->text[i] = '\n';
}

// ------------------------------------------------------------------ helpers

int32_t tick_count_ms() { return static_cast<int32_t>(get_tick_count() & 0x7FFFFFFFu); }

// Ten fractional bits: 1536 gives 1.5. Beyond 16384.0 a float can no longer hold every step, and
// the lowest bits are rounded.
float fixed_to_float(int32_t v) { return static_cast<float>(v) / 1024.0f; }

// Cut toward zero, not rounded: -0.0015 becomes -1. The value must stay below 2097152 in size, as
// the cast is undefined outside the int32 range.
int32_t float_to_fixed(float x) { return static_cast<int32_t>(x * 1024.0f); }

// The Möller-Trumbore test, for one side only. The distance counts in lengths of the direction,
// which need not be a unit vector. A triangle behind the origin also returns true, with a negative
// distance, so the caller must check the sign.
bool ray_hits_triangle(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, const vec3& c,
                       float* distance) {
  const vec3 e1 = vec3_subtract(b, a), e2 = vec3_subtract(c, a);
  const vec3 p = vec3_cross(direction, e2);
  const float det = vec3_dot(e1, p);
  // Negative for a triangle seen from behind and near zero for a ray along its plane. The limit is
  // absolute: a unit ray square onto a triangle with legs of 0.003 gives 0.000009 and misses.
  if (det < 0.00001f) return false;
  const vec3 s = vec3_subtract(origin, a);
  // u and v stay multiplied by det, hence the comparisons with det instead of 1; the one division
  // waits until a hit is certain.
  const float u = vec3_dot(s, p);
  if (u < 0 || u > det) return false;
  const vec3 q = vec3_cross(s, e1);
  // For a triangle (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1), det is
  // 1, u and v are 0.25 and the distance is 1.
  const float v = vec3_dot(direction, q);
  if (v < 0 || u + v > det) return false;
  // The ray parameter of the hit: positive in front of the origin.
  if (distance) *distance = vec3_dot(e2, q) / det;
  return true;
}
