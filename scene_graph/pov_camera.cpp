#include "scene_graph/pov_camera.h"

#include <algorithm>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"

namespace {

// The heading follows the target at this rate, the pitch twenty times more
// slowly, 1/s.
constexpr float heading_follow_rate = 2.0f;
constexpr float pitch_follow_rate = 0.1f;
// Below this height over the surface, m, the offset projection is built as
// if at this height (the viewpoint may be under the sea surface).
constexpr float min_offset_height = 0.1f;

}  // namespace

pov_camera::pov_camera() {
  type = frame_type_camera;
  set_name("pov_camera");
  mat4 identity = mat4_identity();
  projection = projection_near = projection_offset = identity;
  rotation = rotation_x = rotation_y = rotation_xy = identity;
}

pov_camera::~pov_camera() {
  // The view must not point into a viewpoint that is gone.
  if (g_world.view_globals.fov == &fov) unbind_camera_view_pointers(&g_world.view_globals);
}

void pov_camera::bind_view_globals() {
  bind_camera_view_pointers(&g_world.view_globals, *this);
}

void pov_camera::update(float target_look_pitch, float target_look_heading) {
  look_pitch = ease_look(look_pitch, target_look_pitch);
  look_heading = ease_look(look_heading, target_look_heading);

  if (parent) {
    if (upright) hold_level(parent);
    set_rotation(-look_heading, -look_pitch, 0);
  } else if (target) {
    follow_angle(frame_pitch(target), &target_pitch, pitch_follow_rate * g_world.real_frame_time);
    follow_angle(frame_heading(target), &target_heading, heading_follow_rate * g_world.real_frame_time);
    set_rotation(look_heading + target_heading, look_pitch - target_pitch, 0);
    vec3 position = target->world_position() - world_forward() * distance;
    set_position(position.x, position.y, position.z);
  }
  mat4_inverse(inverse_world, world);
  inverse_stale = false;
}

void pov_camera::update_matrices() {
  float x = world.m[3][0], z = world.m[3][2];
  float ground = 0, sea = 0;
  g_world.ground_altitude(x, z, &ground);
  g_world.sea_surface_height(x, z, &sea);
  float h = world.m[3][1] - std::max(ground, sea);
  near_plane = std::clamp(h / 100.0f, 0.25f, 5.0f);

  derive_view_angles(*this);

  gfx_device* device = g_app.device;
  float offset_near = near_plane + 0.1f / std::min(std::max(h, min_offset_height), 10.0f);
  set_projections(*this, device, offset_near, g_world.far_distance);
  if (device) {
    device->set_transform(TS_VIEW, &inverse_world);
    device->set_transform(TS_PROJECTION, &projection);
  }
}
