// The new-scenery area map: the selection map reduced to the scenery being
// created (the index entry named by the designer's working name), with its
// picture and four corner handles. Dragging a handle moves that corner of
// the entry's extents in the index and hands it to the "Scenery Design"
// page through the designer's `area_drag`; elsewhere a drag pans. The extents are
// not reordered: a corner dragged past its opposite edge stays there.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "situations/situation.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

constexpr uint32_t yellow = 0xFFFFFF00u;
constexpr uint32_t half_white = 0x80FFFFFFu;
constexpr uint32_t handle_picked = 0xA0FF0000u;
constexpr uint32_t handle_other = 0xA0FFFF00u;
constexpr float handle_half_size = 0.03f;

scenery_map_view view;
gfx_texture* picture = nullptr;

struct corner_sides {
  float* east;
  float* north;
};

// The extents a corner moves, by corner number 1 to 4.
corner_sides corner_of(int32_t entry, int32_t corner) {
  const auto k = static_cast<size_t>(entry - 1);
  float* east = corner == 1 || corner == 3 ? &g_world.left_map_x[k] : &g_world.right_map_x[k];
  float* north = corner <= 2 ? &g_world.lower_map_y[k] : &g_world.upper_map_y[k];
  return {east, north};
}

void press(gui_window* w) {
  gui_rect* m = pressed_map(w, view);
  if (!m) return;
  situation& s = g_situation;
  pick_point(view, *m, s);
  // Corners within one tolerance of each other: the higher number wins.
  g_designer.area_drag.corner = 0;
  if (const int32_t entry = valid_scenery(s.scenery_index))
    for (int32_t corner = 1; corner <= 4; ++corner) {
      const corner_sides c = corner_of(entry, corner);
      if (near_press(view, *c.east, *c.north, s.cursor_east, s.cursor_north)) g_designer.area_drag.corner = corner;
    }
  take_press_snapshot(view, *m);
}

void drag(gui_window* w) {
  if (!dragging_map(w) || !map_view_usable(view)) return;
  const gui_rect& m = *map_rect(w);
  const situation& s = g_situation;
  const int32_t entry = valid_scenery(s.scenery_index);
  const int32_t corner = g_designer.area_drag.corner;
  if (!entry || corner < 1 || corner > 4) {
    pan_map(view, m);
    return;
  }
  float de = 0, dn = 0;
  drag_offset(view, m, &de, &dn);
  g_designer.area_drag.longitude = s.cursor_east + de;
  g_designer.area_drag.latitude = s.cursor_north + dn;
  g_designer.area_drag.changed = 1;
  const corner_sides c = corner_of(entry, corner);
  *c.east = g_designer.area_drag.longitude;
  *c.north = g_designer.area_drag.latitude;
}

void choose_working_scenery(situation& s) {
  const int32_t n = std::min(std::max(g_world.scenery_count, 0), scenery_index_capacity);
  for (int32_t i = 0; i < n; ++i)
    if (std::strncmp(g_world.scenery_names[static_cast<size_t>(i)].data(), g_designer.scenery_name,
                     designer_name_size) == 0) {
      s.scenery_index = i + 1;
      break;
    }
  if (const int32_t entry = valid_scenery(s.scenery_index)) {
    const std::string path = std::string("scenery\\") + scenery_entry_name(entry) + "\\map.jpg";
    g_overlay.reload_texture(path.c_str(), &picture);
  } else {
    release_map_picture(&picture);
  }
}

void draw_working_scenery(const situation& s) {
  const int32_t entry = valid_scenery(s.scenery_index);
  if (!entry) return;
  const auto k = static_cast<size_t>(entry - 1);
  const float x1 = map_x(view, g_world.left_map_x[k]), y1 = map_y(view, g_world.lower_map_y[k]);
  const float x2 = map_x(view, g_world.right_map_x[k]), y2 = map_y(view, g_world.upper_map_y[k]);
  g_overlay.begin_text(0);
  if (picture) g_overlay.draw_image(x1, y1, x2, y2, half_white, picture);
  g_overlay.draw_rect(x1, y1, x2, y2, yellow);
  g_overlay.batch_text(x1 + 0.01f, y1 + 0.01f, scenery_entry_name(entry), yellow, 1, 1, 0);
  for (int32_t corner = 1; corner <= 4; ++corner) {
    const corner_sides c = corner_of(entry, corner);
    const float x = map_x(view, *c.east), y = map_y(view, *c.north);
    g_overlay.fill_rect(x - handle_half_size, y - handle_half_size, x + handle_half_size, y + handle_half_size,
                        corner == g_designer.area_drag.corner ? handle_picked : handle_other);
  }
  g_overlay.flush_text(0);
}

void draw(gui_window* w) {
  const gui_rect* m = map_rect(w);
  if (!m || !map_view_usable(view)) return;
  const situation& s = g_situation;
  begin_map_draw(view);
  draw_world_map(view, 0);
  draw_working_scenery(s);
  draw_camera_marker(view, s);
  draw_map_gauges(view, *m, s);
  draw_routes(view, s);
  draw_vehicles(view, s);
  end_map_draw(view);
}

}  // namespace

void new_scenery_map_page(gui_window* window, int event) {
  if (child_map_event(window, view, event)) return;
  situation& s = g_situation;
  switch (event) {
    case event_press: press(window); break;
    case event_drag: drag(window); break;
    case event_draw: draw(window); break;
    case event_reshown: recentre_map(window, view, s, s.camera_east, s.camera_north, true); break;
    case event_close: release_map_picture(&picture); break;
    case scenery_map_choose_event: choose_working_scenery(s); break;
    default: break;
  }
}
