// The scenery selection map: a child page over the situation record's map
// frame. A press picks a waypoint, a vehicle or a location and chooses the
// scenery under it for the situation (a double click also moves the
// situation's camera there); a drag pans or, when the host allows it, moves
// the picked vehicle or waypoint; the wheel zooms about the pointer.
#include <algorithm>

#include "app/globals.h"
#include "gui/gui.h"
#include "situations/situation.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

scenery_map_view view;
scenery_map_lists lists;
map_layer_cache layers;

void press(gui_window* w) {
  gui_rect* m = pressed_map(w, view);
  if (!m) return;
  situation& s = g_situation;
  pick_point(view, *m, s);
  const float east = s.cursor_east, north = s.cursor_north;
  const int32_t vehicles = situation_vehicles(s);
  s.selected_waypoint = 0;
  // A later vehicle's waypoint replaces an earlier one's; within a vehicle
  // the last waypoint wins.
  for (int32_t v = 0; v < vehicles; ++v) {
    const auto& route = s.vehicle_waypoint[static_cast<size_t>(v)];
    for (int32_t j = situation_waypoints(s, v) - 1; j >= 0; --j) {
      const vec3& p = route[static_cast<size_t>(j)];
      if (!near_press(view, p.x, p.y, east, north)) continue;
      s.selected_waypoint = j + 1;
      s.selected_vehicle = v + 1;
      break;
    }
  }
  for (int32_t v = 0; v < vehicles; ++v) {
    const auto k = static_cast<size_t>(v);
    if (!near_press(view, s.vehicle_east[k], s.vehicle_north[k], east, north)) continue;
    s.selected_vehicle = v + 1;
    s.selected_waypoint = 0;
    break;
  }
  pick_location(view, lists, s, east, north);
  take_press_snapshot(view, *m);
  w->handler(w, scenery_map_choose_event);
}

void drag(gui_window* w) {
  if (!dragging_map(w) || !map_view_usable(view)) return;
  const gui_rect& m = *map_rect(w);
  situation& s = g_situation;
  const int32_t v = selected_vehicle_index(s);
  if (!s.move_selected || v < 0) {
    pan_map(view, m);
    return;
  }
  float de = 0, dn = 0;
  drag_offset(view, m, &de, &dn);
  const auto k = static_cast<size_t>(v);
  const int32_t j = selected_waypoint_index(s, v);
  if (j < 0) {
    s.vehicle_east[k] = s.cursor_east + de;
    s.vehicle_north[k] = s.cursor_north + dn;
  } else {
    vec3& p = s.vehicle_waypoint[k][static_cast<size_t>(j)];
    p.x = s.cursor_east + de;
    p.y = s.cursor_north + dn;
  }
}

void choose(situation& s) {
  choose_map_scenery(lists, s, scenery_under(s.cursor_east, s.cursor_north, s.scenery_index,
                                             g_scene.pointer.double_click));
}

void draw(gui_window* w) {
  const gui_rect* m = map_rect(w);
  if (!m || !map_view_usable(view)) return;
  const situation& s = g_situation;
  begin_map_draw(view);
  draw_place_layers(&layers, view, s, lists, -1);
  draw_camera_marker(view, s);
  draw_map_gauges(view, *m, s);
  draw_routes(view, s);
  draw_vehicles(view, s);
  end_map_draw(view);
}

}  // namespace

void scenery_map_page(gui_window* window, int event) {
  if (child_map_event(window, view, event)) return;
  situation& s = g_situation;
  switch (event) {
    case event_press: press(window); break;
    case event_drag: drag(window); break;
    case event_draw: draw(window); break;
    case event_reshown: {
      // About the place the camera will stand: by the user's vehicle.
      const situation_place at = situation_camera_place(s);
      recentre_map(window, view, s, at.east_given ? at.east : s.camera_east, at.north_given ? at.north : s.camera_north,
                   false);
      break;
    }
    case event_close:
      lists.loaded = 0;
      release_map_picture(&lists.picture);
      release_layer_cache(layers);
      break;
    case scenery_map_choose_event: choose(s); break;
    default: break;
  }
}
