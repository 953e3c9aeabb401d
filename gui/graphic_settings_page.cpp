// "Graphic Settings": rendering, vehicle and simulation switches, damping,
// viscosity and the main loop's sleep. Every control writes its live
// setting at once; the settings file keeps them at exit.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"

namespace {

void rescatter() { g_scene.terrain.scatter_arrays(); }

// Reflection and refraction follow the waves both ways.
void waves_switch_maps() {
  terrain& t = g_scene.terrain;
  t.use_refrac = t.use_refmap = t.use_waves;
}

void show_waypoint_markers() { g_world.rebuild_waypoint_markers(false, 0); }

void camera_follows_upright() { g_scene.heading_only = g_app.camera_upright != 0; }

// The rudder lags the helm by the square root of the vehicle's size (m),
// at least 1 s, for the vehicles present now.
void delay_vehicle_controls() {
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, static_cast<int32_t>(g_scene.vehicles.size()));
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = g_scene.vehicles[static_cast<size_t>(i)])
      v->controls_delay = g_app.controls_delay ? std::sqrt(std::max(v->model_size, 1.0f)) : 0.0f;
}

void choose_map_shader() {
  g_world.map_picture_shader = g_app.old_map_color ? g_world.map_legacy_shader : g_world.map_colour_shader;
}

// The boxes in build order: column 1 (rows 2-6 and 8-13), column 2 (rows
// 2-12), column 3 (the six under the sliders).
constexpr settings_box boxes[] = {
    {"Show Shadows", [] { return &g_app.use_shadow; }, "Render land and vehicles with shadows", nullptr},
    {"Show Arrays", [] { return &g_app.use_arrays; }, "Show arrays of vegetation and 2D objects", rescatter},
    {"Show Plants", [] { return &g_app.use_plants; }, "Show arrays of vegetation", rescatter},
    {"Show Waves", [] { return &g_scene.terrain.use_waves; }, "Show 3D waves at sea", waves_switch_maps},
    {"Dense Textures", [] { return &g_app.use_dense; }, "Show high desnity textures on land", nullptr},
    {"Show Controls", [] { return &g_app.see_controls; }, "Show control inputs on screen", nullptr},
    {"Show Tooltips", [] { return &g_app.see_tips; }, "Show tool tips when picking objects", nullptr},
    {"Show Labels", [] { return &g_app.see_labels; }, "Show vehicle names and other labels", nullptr},
    {"Show Waypoints", [] { return &g_app.see_waypoints; }, "Show waypoints as bouys with lights",
     show_waypoint_markers},
    {"Show Console", [] { return &g_app.use_console; }, "Show list of text messages on screen", nullptr},
    {"Boost Frame Rate", [] { return &g_scene.terrain.use_objects_in_ref; },
     "Limit texture maps update rate and boost frame ratest", nullptr},
    {"Simple Mesh", [] { return &g_app.use_simple_mesh; }, "Load boat meshes as a single mesh", nullptr},
    {"Hide Water", [] { return &g_app.hide_water; }, "Hide water always when inside cabin", nullptr},
    {"Check Limits", [] { return &g_app.check_limits; }, "Check stress on vehicle and break it when reached.",
     nullptr},
    {"Check Collision", [] { return &g_app.check_collision; }, "Check collisions between vehicles and objects",
     nullptr},
    {"Pass Under Bridges", [] { return &g_app.pass_under_bridge; },
     "Allow boats to pass under bridges instead of colliding", nullptr},
    {"Full Color PNG", [] { return &g_app.full_color; }, "Load PNG textures in full color consuming more memory",
     nullptr},
    {"See Panel Outside", [] { return &g_app.see_panel_outside; }, "Show vehicle panels also from chase view",
     nullptr},
    {"Controls Autozero", [] { return &g_app.controls_autozero; }, "Slowly return thrusters to zero when not pressed",
     nullptr},
    {"Camera Upright", [] { return &g_app.camera_upright; }, "Camera is always aligned to the horizon",
     camera_follows_upright},
    {"Loop Waypoints", [] { return &g_app.loop_waypoints; },
     "Navigate to first waypoint when last waypoint was reached", nullptr},
    {"Render Double Sided", [] { return &g_app.use_double_sided; },
     "Render objects double sided and above water in cockpit", nullptr},
    {"Resume Realtime", [] { return &g_app.resume_realtime; }, "Resume saved situations using local time and weather",
     nullptr},
    {"AutoSave Situation", [] { return &g_app.auto_save; }, "Automatically save the situation every 10 seconds",
     nullptr},
    {"Long Replays", nullptr, "Enable longer replays with lower update rate", nullptr},
    {"Collision Horn", [] { return &g_app.collision_horn; }, "Sound horn when collision is predicted", nullptr},
    {"Legacy Map Color", [] { return &g_app.old_map_color; }, "Use legacy color scheme for MAP and ECDIS",
     choose_map_shader},
    {"Controls Delay", [] { return &g_app.controls_delay; }, "Use rudder delayed response to helm inputs",
     delay_vehicle_controls},
};
constexpr int32_t box_count = sizeof boxes / sizeof boxes[0];
constexpr int32_t column_1_boxes = 11, column_2_boxes = 11;
// Column 1's section heading "Visuals" takes row 7, after the fifth box.
constexpr int32_t visuals_after = 5;
constexpr int32_t slot_long_replays = 24;

// [replay_time] (ms between replay samples) of the two replay lengths; a
// value above 250 counts as long.
constexpr int32_t long_replay_ms = 1000, short_replay_ms = 200, long_replay_above = 250;

enum slider_slot : int32_t { slot_damping = 0, slot_viscosity, slot_sleep, slider_count };
constexpr const char* label_tooltips[slider_count] = {"Dampen ship rotations and make rolling more gentle",
                                                      "Dampen ship movements add viscosity at lower speeds",
                                                      "Allow the CPU to spleep between frames and reduce CPU load"};
// Slider positions: 500 a unit of damping and viscosity, 5.1 a
// millisecond of sleep (255 is 50 ms).
constexpr float damping_scale = 500.0f, sleep_scale = 5.1f;

void show_damping(gui_window* w) { set_slot_label(w, slot_damping, "Damping %4.2f", g_world.damping); }
void show_viscosity(gui_window* w) { set_slot_label(w, slot_viscosity, "Viscosity %4.2f", g_world.viscosity); }
void show_sleep(gui_window* w) { set_slot_label(w, slot_sleep, "CPU Sleep %d", g_app.sleep_time); }

// Every box, thumb and label from the live values: at the build and when
// the page is shown again, as a sister page or a key may have changed them.
void show_values(gui_window* w) {
  show_settings_boxes(w, boxes, box_count);
  set_box_checked(w, slot_long_replays, g_app.replay_time > long_replay_above);
  set_slot_slider(w, slot_damping, damping_scale * g_world.damping);
  set_slot_slider(w, slot_viscosity, damping_scale * g_world.viscosity);
  set_slot_slider(w, slot_sleep, sleep_scale * static_cast<float>(g_app.sleep_time));
  show_damping(w);
  show_viscosity(w);
  show_sleep(w);
}

void add_labelled_slider(gui_window* w, int32_t slot, float label_y1) {
  w->set_rect_slot(label_slots, slot, add_rect(w, 0.45f, label_y1, 0.95f, label_y1 + 0.1f, rk_label, ""));
  w->set_child_slot(slider_slots, slot, add_slider(w, 0.45f, label_y1 - 0.1f, 0.95f, label_y1, 0));
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.89f, -1.2f, 1.0f, 0.91f, wk_dialog);
  w->set_caption("Graphic Settings");
  int32_t b = 0;
  // Column 1: rows 0.14 apart from 0.65 down, headings on rows 1 and 7.
  add_rect(w, -0.85f, 0.65f, -0.3f, 0.75f, rk_heading, "Performance");
  for (int32_t row = 1; b < column_1_boxes; ++row) {
    const float y1 = 0.65f - 0.14f * static_cast<float>(row);
    if (row == visuals_after + 1) {
      add_rect(w, -0.85f, y1, -0.3f, y1 + 0.1f, rk_heading, "Visuals");
      continue;
    }
    add_settings_box(w, b, boxes[b], -0.85f, y1, -0.3f, y1 + 0.1f);
    ++b;
  }
  // Column 2: rows 0.15 apart.
  add_rect(w, -0.2f, 0.65f, 0.35f, 0.75f, rk_heading, "Vehicle");
  for (int32_t row = 1; row <= column_2_boxes; ++row, ++b) {
    const float y1 = 0.65f - 0.15f * static_cast<float>(row);
    add_settings_box(w, b, boxes[b], -0.2f, y1, 0.35f, y1 + 0.1f);
  }
  // Column 3: the three sliders under their labels, then the boxes.
  add_rect(w, 0.45f, 0.65f, 0.95f, 0.75f, rk_heading, "Others");
  add_labelled_slider(w, slot_damping, 0.52f);
  add_labelled_slider(w, slot_viscosity, 0.29f);
  add_labelled_slider(w, slot_sleep, 0.09f);
  for (int32_t row = 0; b < box_count; ++row, ++b) {
    const float y1 = -0.16f - 0.15f * static_cast<float>(row);
    add_settings_box(w, b, boxes[b], 0.45f, y1, 0.95f, y1 + 0.1f);
  }
  add_settings_tabs(w);
  show_values(w);
  apply_settings_hover(w, true);
}

void click(gui_window* w) {
  if (click_tab_row(w, settings_tab_row)) return;
  // Only the clicked box is written: a setting changed since on a sister
  // page or by a key stays as it is.
  const int32_t i = pressed_settings_box(w, box_count);
  if (i == slot_long_replays)
    g_app.replay_time = box_checked(w, i) ? long_replay_ms : short_replay_ms;
  else if (i >= 0)
    store_settings_box(w, boxes[i], i);
}

void draw_tooltip(gui_window* w) {
  const gui_rect* hovered = w->hovered_rect();
  if (!hovered) return;
  const char* text = settings_box_tooltip(w, hovered, boxes, box_count);
  for (int32_t i = 0; !text && i < slider_count; ++i)
    if (hovered == w->rect_slot(label_slots, i)) text = label_tooltips[i];
  if (text) draw_settings_tooltip(*hovered, text, 0.021f);
}

void slider_dragged(gui_window* w) {
  const int32_t i = active_slider(w, slider_count);
  const float s = slot_slider_value(w, i);
  switch (i) {
    case slot_damping:
      g_world.damping = s / damping_scale;
      show_damping(w);
      break;
    case slot_viscosity:
      g_world.viscosity = s / damping_scale;
      show_viscosity(w);
      break;
    case slot_sleep:
      g_app.sleep_time = label_int(s / sleep_scale);
      show_sleep(w);
      break;
    default: break;
  }
}

}  // namespace

void graphic_settings_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_reshown: show_values(window); break;
    case event_click: click(window); break;
    case event_draw: draw_tooltip(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
