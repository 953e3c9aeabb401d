/*
 * Resets the scene-graph globals and provides frames whose behaviour tests can observe.
 * watched_frame reports its release and destruction through pointers the test owns, and ball_frame
 * answers point and ray queries from its world position and radius. add_watched and add_ball
 * create such frames on the heap and attach them to a parent.
 */
#include "support_scene_graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "platform/random.h"

void reset_scene_graph_world() {
  scene_proxie& w = g_world;
  w.frame_time = 0.1f;
  w.real_frame_time = 0.1f;
  w.now_ms = 0;
  w.night = 0;
  w.design_mode = 0;
  w.selection_count = 0;
  w.rectangle_select = 0;
  w.pick_until_ms = 0;
  w.wind_speed = 0;
  w.wind_x = 0;
  w.wind_z = 0;
  w.water_level = 0;
  w.default_ground_height = -100.0f;
  w.max_objects_dist = 7000.0f;
  w.far_distance = 150000.0f;
  w.pick_nearest = 0;
  // Starts far out, so the first nearest-mode hit within this distance replaces it.
  w.nearest_distance = 1000000.0f;
  w.hit_margin = 2.0f;
  w.hit_normal = {0, 1, 0};
  w.no_origin_shift = 1;
  w.origin_shift = {};
  w.origin_offset = {};
  w.camera_height = 0;
  w.camera_above_water = 1;
  w.gui_has_mouse = w.panel_has_mouse = w.vehicle_has_mouse = 0;
  w.view_globals = neutral_view_pointers();
  g_app.always_in_view = 0;
  g_app.no_culling = 0;
  g_app.wireframe = 0;
  g_app.panel_shown = 0;
  g_app.gui_has_wheel = 0;
  g_app.windowed = 1;
  g_app.objects_in_range = 1;
  // Tests that need a device must set it after this call.
  g_app.device = nullptr;
  current_parent = nullptr;
  // A fixed seed gives each test the same random sequence.
  random_seed(1);
}

watched_frame::watched_frame(int* release_count, bool* destroyed_flag)
    : releases(release_count), destroyed(destroyed_flag) {}

// The flag must outlive the frame; a null pointer turns the report off.
watched_frame::~watched_frame() {
  if (destroyed) *destroyed = true;
}

void watched_frame::release() {
  // Counted before the base release, so no member is touched after it.
  if (releases) ++*releases;
  frame::release();
}

ball_frame::ball_frame(float r) : ball_radius(r) {
  local_radius = r;
  radius = r;
  local_box_min = {-r, -r, -r};
  local_box_max = {r, r, r};
  box_min = local_box_min;
  box_max = local_box_max;
}

bool ball_frame::hit_point(float x, float y, float z, frame** out) {
  if (!active || !pickable) return false;
  vec3 d = vec3{x, y, z} - world_position();
  // The margin widens the ball: radius 1 with the reset margin of 2 is hit at any distance below
  // 3.
  if (vec3_length(d) >= ball_radius + g_world.hit_margin) return false;
  *out = this;
  return true;
}

bool ball_frame::hit_frame(frame* other, frame** out) {
  vec3 p = other->world_position();
  return hit_point(p.x, p.y, p.z, out);
}

// Expects a unit direction. With the centre 10 along the ray and 3 off it, radius 5 gives along =
// 10, off_sq = 9 and t = 10 - 4 = 6. A centre behind the origin counts as a miss.
bool ball_frame::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable) return false;
  vec3 to_centre = world_position() - origin;
  float along = vec3_dot(to_centre, direction);
  float off_sq = vec3_length_sq(to_centre) - along * along;
  float r_sq = ball_radius * ball_radius;
  if (along < 0 || off_sq > r_sq) return false;
  float t = along - std::sqrt(r_sq - off_sq);
  if (g_world.pick_nearest) {
    if (t < g_world.nearest_distance) {
      g_world.nearest_distance = t;
      *out = this;
    }
    // Nearest mode keeps the best hit in g_world.nearest_distance and out, and returns false even
    // on a hit; distance is left unwritten.
    return false;
  }
  *out = this;
  *distance = t;
  return true;
}

watched_frame* add_watched(frame* parent, int* releases, bool* destroyed) {
  auto* f = new watched_frame(releases, destroyed);
  attach_created_frame(parent, f, "watched");
  return f;
}

ball_frame* add_ball(frame* parent, float radius, vec3 position) {
  auto* f = new ball_frame(radius);
  attach_created_frame(parent, f, "ball");
  f->set_position(position.x, position.y, position.z);
  return f;
}

void expect_matrix_near(const mat4& a, const mat4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}
