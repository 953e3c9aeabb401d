// The anchor pick and drag of the docking panel on the world object.
//
// The anchor pick and drag take only the frames at the far ends of the own
// vehicle's dock lines (they hang under the objects root), never another
// scenery object: a press elsewhere leaves the scenery alone.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "design/design_helpers.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Below this depth under the sea surface (m) a dragged anchor follows the
// bed instead of floating.
constexpr float float_depth = 5.0f;

vec3 node_position(const rigid_body& n) { return {n.world.m[3][0], n.world.m[3][1], n.world.m[3][2]}; }

template <class visit>
void for_each_own_anchor(visit&& f) {
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  for (rigid_body* line : v->dock_lines)
    if (line && line->attached_frame) f(*line, *line->attached_frame);
}

}  // namespace

void scene_proxie::pick_object(int32_t x, int32_t y) {
  for_each_own_anchor([](rigid_body&, frame& anchor) { anchor.hide_boxes(); });
  vec3 direction, origin;
  if (!screen_ray(static_cast<float>(x), static_cast<float>(y), true, &direction, &origin)) return;
  direction = vec3_normalize(direction);
  bool taken = false;
  for_each_own_anchor([&](rigid_body&, frame& anchor) {
    frame* hit = nullptr;
    float distance = 0;
    if (taken || !anchor.intersect_ray(direction, origin, &hit, &distance)) return;
    anchor.show_boxes();
    taken = true;
  });
}

void scene_proxie::drag_picked_objects(int32_t x, int32_t y, int32_t press_x, int32_t press_y) {
  const mat4& eye = *view_globals.world;
  const float dx = static_cast<float>(x - press_x), dy = static_cast<float>(y - press_y);
  const vec3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  const float sea = water_level - origin_offset.y;
  const surface_services& s = g_surface_services;
  for_each_own_anchor([&](rigid_body& line, frame& anchor) {
    if (!anchor.show_box) return;
    const vec3 at = anchor.world_position();
    drag_motion motion;
    if (!drag_to_world(vec3_length(at - camera), dx, dy, &motion)) return;
    const float mx = motion.move.x, mz = motion.move.z;
    float h = s.ground_altitude(at.x + mx, at.z + mz);
    vec3 normal;
    s.detail_height_at(at.x + mx, at.z + mz, &h, no_reference_height, &normal);
    if (at.y < sea - float_depth || h > sea) {
      anchor.floating = false;
    } else {
      h = sea;
      anchor.floating = true;
    }
    anchor.set_position(anchor.local_x() + mx, anchor.local_y() + h - at.y, anchor.local_z() + mz);
    anchor.update_world();
    line.rest_length = vec3_length(anchor.world_position() - node_position(line));
  });
}

