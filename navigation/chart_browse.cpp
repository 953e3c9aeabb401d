// The chart beyond the loaded scenery: a press outside it finds the
// installed scenery under the pointer and reads its map picture and place
// files; "Select scenery" shows a chosen one whole; "Move to point" takes
// the user (own vehicle and camera, or the free camera) to the cursor or the
// selected place, switching the scenery when the point lies in the browsed
// one and keeping the other vehicles where they were on the globe.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "navigation/naval_map.h"
#include "platform/math/math.h"
#include "scene/scene_services.h"
#include "scene/scenery_places.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t move_to_point_code = 3;
constexpr int32_t select_scenery_code = 4;
constexpr int32_t choose_name_kind = 3;
constexpr int32_t check_box_kind = 7;
constexpr float least_flying_height = 50.0f;
// Vehicles whose places are kept across a change of scenery.
constexpr int32_t kept_vehicles = 24;

// The count is clamped to the capacity, so that loops running to it stay inside the per-scenery
// arrays.
int32_t index_count() { return std::clamp(g_world.scenery_count, 0, scenery_index_capacity); }

// Entries count from 1, and 0 stands for no scenery. Nothing is checked here, so the caller must
// keep the entry within 1..index_count().
const char* index_name(int32_t entry) { return g_world.scenery_names[static_cast<size_t>(entry - 1)].data(); }

gui_rect* picture_rect(const naval_map& c) {
  return c.window ? c.window->rect_slot(chart_picture_array, chart_picture_index) : nullptr;
}

// Only the counts and the selection are cleared. The arrays keep their old contents, so readers
// must go by the counts.
void forget_places(naval_map& c) { c.location_count = c.title_count = c.runway_count = c.selected_location = 0; }

// The code given here is what chart_question_answered later compares with the message tag to tell
// the questions apart. Without a window nothing is asked.
void ask(naval_map& c, const char* caption, const char* text, int32_t kind, int32_t code, const char* input) {
  if (c.window) g_gui.message_box(c.window, caption, text, kind, code, input);
}

// The frame the camera's position is set on: itself, or with a parent its
// local place under it. A free camera is turned by its look angles at every
// update, so a new heading goes into both of them (negated, as the camera
// keeps its look heading).
void place_camera(float x, float y, float z, float heading, bool turn) {
  // With a parent the passed point goes unused, so whatever carries the camera has to be placed
  // beforehand.
  if (g_scene.parent) {
    g_scene.set_position(0, 0, 0);
  } else {
    if (turn) {
      // This replaces the whole local matrix, so the position has to be set after it.
      g_scene.local = mat4_rotation_y(heading);
      g_scene.look_heading = g_scene.pointer.look_heading = -heading;
      g_scene.pointer.commit_look();
    }
    g_scene.set_position(x, y, z);
  }
  g_scene.update_world();
}

void place_vehicle(vehicle& v, float x, float h, float z, float heading, bool airborne) {
  v.frame->set_position(x, h, z);
  v.frame->update_world();
  v.place(heading, 0, 0, airborne);
  v.reset_motion();
  v.clear_recordings();
  v.apply_dock_flags(0);
}

}  // namespace

void read_scenery_chart_files(naval_map& c, int32_t entry) {
  // Cleared before the range check, so that an entry outside the index leaves no places, titles or
  // selection behind.
  c.location_count = c.title_count = c.selected_location = 0;
  if (entry < 1 || entry > index_count()) return;
  const char* name = index_name(entry);
  if (gui_rect* picture = picture_rect(c)) {
    // The name is cut at 40 characters, which keeps the path to at most 57 characters.
    std::snprintf(c.text, sizeof c.text, "scenery\\%.40s\\topo.jpg", name);
    g_overlay.reload_texture(c.text, &picture->texture);
  }
  read_scenery_locations(name, &c.location_count, c.locations[0].data(), chart_place_capacity);
  read_scenery_titles(name, &c.title_count, c.title_positions[0].data(), c.title_names[0].data(), chart_title_size,
                      chart_place_capacity);
  c.runway_count = 0;
  read_scenery_runways(name, &c.runway_count, c.runways[0].data(), chart_place_capacity);
}

// Of the sceneries around the point the narrowest in longitude wins: 2 degrees wide beats 10. The
// one already browsed counts as width 0 and so stays chosen while the point is inside it, even
// where a smaller one overlaps.
void browse_scenery_at(naval_map& c, float lon, float lat) {
  int32_t found = 0;
  float best = 360.0f;
  for (int32_t i = 1; i <= index_count(); ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const float west = g_world.left_map_x[k], east = g_world.right_map_x[k];
    // The edges themselves are outside, and the negated test also skips a point that is not a
    // number.
    if (!(west < lon && lon < east && g_world.lower_map_y[k] < lat && lat < g_world.upper_map_y[k])) continue;
    const float extent = i == c.browsed_scenery ? 0.0f : std::fabs(west - east);
    if (extent < best) {
      best = extent;
      found = i;
    }
  }
  if (!found) {
    c.browsed_scenery = 0;
    forget_places(c);
    return;
  }
  // Staying in the same scenery reads no files again and keeps the selected place.
  if (found == c.browsed_scenery) return;
  c.browsed_scenery = found;
  read_scenery_chart_files(c, found);
}

void ask_select_scenery(naval_map& c) {
  ask(c, "Select scenery", "Select the scenery you wish to view", choose_name_kind, select_scenery_code,
      "scenery\\*.");
}

void ask_move_to_point(naval_map& c) {
  // Set before the question is put, so that "On ground" starts ticked; the answer is read back
  // from the same field.
  g_overlay.message_check = 1;
  ask(c, "Move to point", "OK to move to this point", check_box_kind, move_to_point_code, "On ground");
}

void chart_question_answered(naval_map& c) {
  if (!g_overlay.message_answer) return;
  if (g_overlay.message_tag == move_to_point_code)
    move_to_point(c, g_overlay.message_check != 0);
  else if (g_overlay.message_tag == select_scenery_code)
    select_scenery(c, g_overlay.message_input);
}

void select_scenery(naval_map& c, const char* name) {
  int32_t chosen = 0;
  // Case is ignored and a null name matches nothing, which leaves the chart as it was.
  for (int32_t i = 1; i <= index_count(); ++i)
    if (name && strcasecmp(index_name(i), name) == 0) {
      chosen = i;
      c.browsed_scenery = i;
      read_scenery_chart_files(c, i);
    }
  if (!chosen) return;
  const size_t k = static_cast<size_t>(chosen - 1);
  c.centre_lon = (g_world.left_map_x[k] + g_world.right_map_x[k]) / 2;
  c.centre_lat = (g_world.lower_map_y[k] + g_world.upper_map_y[k]) / 2;
  c.render_now = c.rebuild_contours = 1;
  // The height is taken as at least 1 degree, which avoids a division by zero: 4 degrees give 90,
  // half a degree gives 360. Only the zoom in use is clamped to the chart's limits.
  c.scenery_zoom = 360.0f / std::max(1.0f, g_world.upper_map_y[k] - g_world.lower_map_y[k]);
  c.zoom = std::clamp(c.scenery_zoom, chart_least_zoom, chart_most_zoom);
  if (gui_rect* map = chart_map_rect(c)) {
    chart_apply_scale(c, map->x1, map->y1, map->x2, map->y2, false);
    // The offset is the cursor that move_to_point reads when no place is selected; this puts it in
    // the middle of the map.
    map->offset_x = c.map_half_width;
    map->offset_y = c.map_half_height;
  }
}

void move_to_point(naval_map& c, bool on_ground) {
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, std::min(scene_max_vehicles, kept_vehicles));
  float kept_lon[kept_vehicles] = {}, kept_lat[kept_vehicles] = {};
  // Places are kept as longitude and latitude, and taken before any change, because world
  // coordinates hold only for the scenery they were made in.
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame) continue;
    const vec3 p = v->frame->world_position();
    g_world.world_to_geo(&kept_lon[i], &kept_lat[i], p.x, p.z);
  }

  float lon = 0, lat = 0, heading = frame_heading(&g_scene);
  // The selection counts from 1. A selected place brings its own heading, while the cursor keeps
  // the camera's.
  if (c.selected_location > 0 && c.selected_location <= std::min(c.location_count, chart_place_capacity)) {
    const auto& l = c.locations[static_cast<size_t>(c.selected_location - 1)];
    lon = l[0];
    lat = l[1];
    heading = l[2];
  } else {
    const gui_rect* map = chart_map_rect(c);
    chart_marker_to_geo(c, map ? map->offset_x : c.map_half_width, map ? map->offset_y : c.map_half_height, &lon,
                        &lat);
  }
  // Checked before any world state is written, so a bad point changes nothing.
  if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(heading)) return;
  // The sign is kept: -7 becomes about -0.717.
  heading = std::fmod(heading, math_two_pi);

  // The clock follows the zone of the point once, by the scene's own rule.
  g_world.camera_east = lon;
  g_world.camera_north = lat;
  follow_time_zone(g_world);

  bool changed = false;
  if (c.browsed_scenery > 0 && c.browsed_scenery <= index_count() &&
      std::strcmp(index_name(c.browsed_scenery), g_world.scenery_name) != 0) {
    g_overlay.show_splash();
    g_scene.change_scenery(c.browsed_scenery);
    g_overlay.close_splash();
    changed = true;
  } else if (g_world.scenery_loaded) {
    const terrain& t = g_scene.terrain;
    // A point on the very edge still counts as inside the loaded terrain.
    if (t.west > lon || lon > t.east || t.south > lat || lat > t.north) {
      g_overlay.show_splash();
      g_scene.reset_scenery_objects();
      g_overlay.close_splash();
      changed = true;
    }
  }

  float x = 0, z = 0, g = 0;
  // Done after the scenery change, so that the position and the ground height belong to the
  // scenery now in place.
  g_world.geo_to_world(lon, lat, &x, &z);
  g_world.ground_altitude(x, z, &g);
  vehicle* own = g_scene.own_vehicle;
  if (own && own->frame) {
    const float now = own->frame->world_y();
    // The vehicle is never lowered. Over ground at 120, a flying one at 100 is lifted to 170, and
    // one at 300 stays there.
    const float h = on_ground ? std::max(now, g) : std::max(now, g + least_flying_height);
    place_vehicle(*own, x, h, z, heading, !on_ground);
    place_camera(x, h, z, heading, false);
  } else {
    // The water level is brought into world height by taking off the origin's offset. On ground,
    // the free camera ends 1 above the higher of ground and water.
    const float h = on_ground ? std::max(g, g_world.water_level - g_world.origin_offset.y) + 1.0f
                              : std::max(g_scene.world_y(), g + least_flying_height);
    place_camera(x, h, z, heading, true);
  }

  // Without a change the other vehicles' world positions still hold. After one they are worked out
  // again from the kept places; the own vehicle is skipped, as it already stands at the new point.
  if (changed)
    for (int32_t i = 0; i < n; ++i) {
      vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
      if (!v || v == own || !v->frame) continue;
      float vx = 0, vz = 0;
      g_world.geo_to_world(kept_lon[i], kept_lat[i], &vx, &vz);
      // Height and heading are carried over, but place_vehicle resets the motion and clears the
      // recordings.
      place_vehicle(*v, vx, v->frame->world_y(), vz, v->heading, false);
    }

  c.render_now = c.rebuild_contours = 1;
  // The comparison stops at the size of the chart's own name buffer, so a longer loaded name is
  // judged by that part alone.
  if (!g_world.scenery_loaded || std::strncmp(g_world.scenery_name, c.scenery_name, sizeof c.scenery_name) != 0)
    g_netplay.send_scene_message(11, 99);
}
