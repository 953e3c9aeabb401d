// The pointer operations on the world object: the anchor pick and drag of
// the docking panel, and the scenery designer's, whose selection, tools and
// view matrices are not built yet; these keep the calls the mouse and the
// frames make.
//
// The anchor pick and drag take only the frames at the far ends of the own
// vehicle's dock lines (they hang under the objects root), never another
// scenery object: a press elsewhere leaves the scenery alone.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Below this depth under the sea surface (m) a dragged anchor follows the
// bed instead of floating.
constexpr float float_depth = 5.0f;
// The least vertical share of the camera's view the drag divides by.
constexpr float least_view_slope = 0.01f;

vec3 node_position(const rigid_body& n) { return {n.world.m[3][0], n.world.m[3][1], n.world.m[3][2]}; }

template <class visit>
void for_each_own_anchor(visit&& f) {
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  for (rigid_body* line : v->dock_lines)
    if (line && line->attached_frame) f(*line, *line->attached_frame);
}

}  // namespace

void scene_proxie::select_if_in_window(frame*) {}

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
  const mat4& p = *view_globals.projection;
  const float width = static_cast<float>(std::max(1u, g_app.present_parameters.back_buffer_width));
  const float height = static_cast<float>(std::max(1u, g_app.present_parameters.back_buffer_height));
  if (p.m[0][0] == 0 || p.m[1][1] == 0) return;
  const float dx = static_cast<float>(x - press_x), dy = static_cast<float>(y - press_y);
  // Looking down, a drag up the screen moves the anchor away; the flatter
  // the view, the farther.
  const float f = eye.m[2][1];
  const float k = design_mode == 2 ? -1.0f : std::max(f * f, least_view_slope) * (f < 0 ? -1.0f : 1.0f);
  const vec3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  const float sea = water_level - origin_offset.y;
  const surface_services& s = g_surface_services;
  for_each_own_anchor([&](rigid_body& line, frame& anchor) {
    if (!anchor.show_box) return;
    const vec3 at = anchor.world_position();
    const float d = vec3_length(at - camera);
    const float right = 2 * d * dx / (width * p.m[0][0]);
    const float up = 2 * d * dy / (height * p.m[1][1] * k);
    const float mx = right * eye.m[0][0] + up * eye.m[1][0];
    const float mz = right * eye.m[0][2] + up * eye.m[1][2];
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

void scene_proxie::edit_selection_by_drag(int32_t, int32_t, int32_t, int32_t) {}

void scene_proxie::pick_design_object(int32_t, int32_t) {}

void scene_proxie::select_objects_in_window() {}
