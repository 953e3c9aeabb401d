// "Land Settings": land detail, shadow and texture altitudes, how far and
// how high scenery objects are loaded and shown, and the vegetation
// arrays. Every control writes its live setting at once.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"
#include "scene/scene.h"
#include "scene/scene_services.h"

namespace {

void rescatter() { g_scene.terrain.scatter_arrays(); }

constexpr settings_box boxes[] = {
    {"Dense Textures", [] { return &g_app.use_dense; }, "Show high desnity textures on land", nullptr},
    {"Show Shadows", [] { return &g_app.use_shadow; }, "Render land and vehicles with shadows", nullptr},
    {"Show Vegetation", [] { return &g_app.use_plants; }, "Show arrays of vegetation", rescatter},
    {"Show Arrays", [] { return &g_app.use_arrays; }, "Show arrays of vegetation and 2D objects", rescatter},
    {"Force 3D Arrays", [] { return &g_app.use_3d_arrays; }, "Load 3D arrays instead of 2D arrays when possible",
     nullptr},
    {"Arrays Are Dry", [] { return &g_scene.terrain.array_is_dry; }, "Trees and vegetation can be seen only on land",
     nullptr},
    {"Scan Scenery", [] { return &g_app.use_scenery_scan; },
     "When scenery exists inside larger scenery load the inner scenery", nullptr},
    {"Always In View", [] { return &g_app.always_in_view; }, "Show objects without culling ones which are out of view",
     nullptr},
    {"Use Tile Objects", [] { return &g_app.use_tile_objects; }, "Load and show the auto generated objects", nullptr},
    {"Wave Reduction", [] { return &g_app.wave_reduction; }, "Wave reduction in ports near land or inside marinas",
     nullptr},
};
constexpr int32_t box_count = sizeof boxes / sizeof boxes[0];

enum slider_slot : int32_t {
  slot_polygons = 0,
  slot_shadow_alt,
  slot_dense_alt,
  slot_max_alt,
  slot_loading,
  slot_visibility,
  slot_complexity,
  slider_count,
};

// Positions of the sliders: the detail factor 50 a unit, the shadow
// altitude 2 m a step, the object altitude 20 m a step and never under
// 500 m, the loading distance and the object visibility 100 m a step.
constexpr float detail_scale = 50.0f, shadow_step = 2.0f, object_alt_step = 20.0f, lowest_object_alt = 500.0f;
constexpr float distance_step = 100.0f;

// The loading grid: an even number of tiles a side, 4 to 16, of a whole
// number of 200 m, at least 400 m.
constexpr int32_t fewest_anchors = 4, most_anchors = 16;
constexpr float anchor_grain = 200.0f, smallest_anchor = 400.0f;

float loading_distance() { return static_cast<float>(g_scene.num_anchors) * g_scene.size_anchor * 0.5f; }

void show_polygons(gui_window* w) { set_slot_label(w, slot_polygons, "Land Polygons %d", g_scene.terrain.triangle_count()); }
void show_shadow_alt(gui_window* w) { set_slot_label(w, slot_shadow_alt, "Shadow Altitude %d", label_int(g_world.shadow_alt)); }
void show_dense_alt(gui_window* w) { set_slot_label(w, slot_dense_alt, "Dense Altitude %d", label_int(g_world.dense_alt)); }
void show_max_alt(gui_window* w) {
  set_slot_label(w, slot_max_alt, "Max Object Altitude %d", label_int(g_world.max_objects_alt));
}
void show_loading(gui_window* w, float metres) { set_slot_label(w, slot_loading, "Loading Distance %d", label_int(metres)); }
void show_visibility(gui_window* w) {
  set_slot_label(w, slot_visibility, "Object Visibility %d", label_int(g_world.max_objects_dist));
}
void show_complexity(gui_window* w) {
  set_slot_label(w, slot_complexity, "Array Complexity %d %%", label_int(100.0f * g_world.array_complexity));
}

void show_values(gui_window* w) {
  show_settings_boxes(w, boxes, box_count);
  set_slot_slider(w, slot_polygons, detail_scale * g_scene.terrain.lod_distance_factor);
  set_slot_slider(w, slot_shadow_alt, g_world.shadow_alt / shadow_step);
  set_slot_slider(w, slot_dense_alt, g_world.dense_alt);
  set_slot_slider(w, slot_max_alt, g_world.max_objects_alt / object_alt_step);
  set_slot_slider(w, slot_loading, loading_distance() / distance_step);
  set_slot_slider(w, slot_visibility, g_world.max_objects_dist / distance_step);
  set_slot_slider(w, slot_complexity, 255.0f * g_world.array_complexity);
  show_polygons(w);
  show_shadow_alt(w);
  show_dense_alt(w);
  show_max_alt(w);
  show_loading(w, loading_distance());
  show_visibility(w);
  show_complexity(w);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.89f, -1.2f, 0.89f, 0.91f, wk_dialog);
  w->set_caption("Land Settings");
  for (int32_t i = 0; i < box_count; ++i) {
    const float y1 = 0.65f - 0.15f * static_cast<float>(i);
    add_settings_box(w, i, boxes[i], -0.89f, y1, -0.3f, y1 + 0.1f);
  }
  for (int32_t i = 0; i < slider_count; ++i) {
    const float y1 = 0.68f - 0.2f * static_cast<float>(i);
    w->set_rect_slot(label_slots, i, add_rect(w, -0.1f, y1, 0.7f, y1 + 0.1f, rk_label, ""));
    w->set_child_slot(slider_slots, i, add_slider(w, -0.1f, y1 - 0.1f, 0.7f, y1, 0));
  }
  add_settings_tabs(w);
  show_values(w);
  apply_settings_hover(w, false);
}

void click(gui_window* w) {
  if (click_tab_row(w, settings_tab_row)) return;
  // Only the clicked box is written (see the Graphic page).
  const int32_t i = pressed_settings_box(w, box_count);
  if (i >= 0) store_settings_box(w, boxes[i], i);
}

void draw_tooltip(gui_window* w) {
  const gui_rect* hovered = w->hovered_rect();
  if (const char* text = settings_box_tooltip(w, hovered, boxes, box_count))
    draw_settings_tooltip(*hovered, text, 0.02f);
}

void slider_dragged(gui_window* w) {
  const int32_t i = active_slider(w, slider_count);
  const float s = slot_slider_value(w, i);
  switch (i) {
    case slot_polygons:
      g_scene.terrain.lod_distance_factor = s / detail_scale;
      // The count drawn so far; the rebuild's shows at the next drag.
      show_polygons(w);
      g_scene.terrain.update_patches();
      break;
    case slot_shadow_alt:
      g_world.shadow_alt = shadow_step * s;
      show_shadow_alt(w);
      break;
    case slot_dense_alt:
      g_world.dense_alt = s;
      show_dense_alt(w);
      break;
    case slot_max_alt:
      g_world.max_objects_alt = std::max(object_alt_step * s, lowest_object_alt);
      show_max_alt(w);
      break;
    case slot_loading: show_loading(w, distance_step * s); break;
    case slot_visibility:
      g_world.max_objects_dist = distance_step * s;
      show_visibility(w);
      break;
    case slot_complexity:
      g_world.array_complexity = s / 255.0f;
      show_complexity(w);
      break;
    default: break;
  }
}

// The loading grid for a distance `d` (m): half the grid's width comes as
// near to it as whole tiles allow.
void set_loading_grid(float d) {
  const int32_t n = std::clamp(label_int(d / 1000.0f) & ~1, fewest_anchors, most_anchors);
  const float size = std::floor(2.0f * d / static_cast<float>(n) / anchor_grain) * anchor_grain;
  g_scene.num_anchors = n;
  g_scene.size_anchor = std::max(size, smallest_anchor);
}

void slider_released(gui_window* w) {
  const int32_t i = active_slider(w, slider_count);
  const float s = slot_slider_value(w, i);
  if (i == slot_loading) {
    set_loading_grid(distance_step * s);
    show_loading(w, loading_distance());
    // Objects loaded now are reloaded on the new grid behind the loading
    // screen; otherwise the next load takes it.
    if (g_app.objects_in_range) {
      g_overlay.show_splash();
      g_world.print_status("Loading Objects");
      g_scene_services.load_objects_in_range(true);
      g_overlay.close_splash();
    }
  } else if (i == slot_complexity) {
    g_world.array_complexity = s / 255.0f;
    show_complexity(w);
    g_scene.terrain.scatter_arrays();
  }
}

}  // namespace

void land_settings_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_reshown: show_values(window); break;
    case event_click: click(window); break;
    case event_draw: draw_tooltip(window); break;
    case event_child_changed: slider_released(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
