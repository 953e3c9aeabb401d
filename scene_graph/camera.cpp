// The scene's camera: modes, floating origin, heights, view and projection.
#include "scene_graph/camera.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

// Look offsets this small snap to zero, so the view settles exactly ahead.
constexpr float look_snap = 0.001f;
// Share of the remaining look angle taken each step.
constexpr float look_easing = 0.25f;
constexpr float motion_decay = 0.9f;
// The offset projection divides by the camera height; below this height, m,
// the division is taken at this height.
constexpr float min_offset_height = 0.1f;

bool shift_held() { return get_key_state(VK_SHIFT) < 0; }
bool control_held() { return get_key_state(VK_CONTROL) < 0; }

}  // namespace

float ease_look(float current, float wanted) { return wrap_angle(current + look_easing * wrap_angle(wanted - current)); }

void unwrap_step(float* step, float* total) {
  if (*step > math_pi) {
    *total += math_two_pi;
    *step -= math_two_pi;
  } else if (*step < -math_pi) {
    *total -= math_two_pi;
    *step += math_two_pi;
  }
}

void hold_level(frame* f) {
  vec3 p = f->world_position();
  f->world = mat4_rotation_y(frame_heading(f));
  f->world.m[3][0] = p.x;
  f->world.m[3][1] = p.y;
  f->world.m[3][2] = p.z;
}

void follow_angle(float now, float* smoothed, float rate) {
  // A target's angle that is not a number (its body is being refreshed)
  // leaves the smoothed one as it was: taken in, it would stay not a number
  // for good, and the camera with it.
  if (!std::isfinite(now)) return;
  float step = now - *smoothed;
  unwrap_step(&step, smoothed);
  *smoothed += rate * step;
}

camera::camera() {
  type = frame_type_camera;
  set_name("camera");
  mat4 identity = mat4_identity();
  projection = projection_near = projection_offset = identity;
  rotation = rotation_x = rotation_y = rotation_xy = identity;
  bind_view_globals();
}

camera::~camera() {
  // The view must not point into a camera that is gone.
  if (is_bound()) unbind_camera_view_pointers(&g_world.view_globals);
}

bool camera::is_bound() const { return g_world.view_globals.fov == &fov; }

void camera::bind_view_globals() {
  bind_camera_view_pointers(&g_world.view_globals, *this);
}

void camera::take_target_angles() {
  if (!target) return;
  target_pitch = frame_pitch(target);
  target_heading = frame_heading(target);
}

float camera::local_direction_x(float a, float b, float c) const {
  return a * local.m[0][0] + b * local.m[1][0] + c * local.m[2][0];
}
float camera::local_direction_y(float a, float b, float c) const {
  return a * local.m[0][1] + b * local.m[1][1] + c * local.m[2][1];
}
float camera::local_direction_z(float a, float b, float c) const {
  return a * local.m[0][2] + b * local.m[1][2] + c * local.m[2][2];
}

void camera::move_floating_origin() {
  vec3 p = world_position();
  // A camera whose place is not a number (it follows a body that is being
  // refreshed) moves no origin: a shift by it would put every place in the
  // world nowhere for good. It has its place again once the body has.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    g_world.origin_shift = {};
    g_world.no_origin_shift = 1;
    return;
  }
  // Whole cells toward zero; decided from the position before this step's
  // motion.
  vec3 cells = {std::trunc(p.x / cell_size), std::trunc(p.y / cell_size), std::trunc(p.z / cell_size)};
  if (cells.x != 0 || cells.y != 0 || cells.z != 0) {
    vec3 shift = cells * cell_size;
    g_world.origin_shift = shift;
    g_world.no_origin_shift = 0;
    g_world.shift_origin(shift.x, shift.y, shift.z);
  } else {
    g_world.origin_shift = {};
    g_world.no_origin_shift = 1;
  }
}

void camera::follow_mode() {
  if (parent) {
    // Attached: the deltas move the eye frame along the camera's axes.
    parent->move_own_axes(local_direction_x(motion[0], motion[1], motion[2]),
                          local_direction_y(motion[0], motion[1], motion[2]),
                          local_direction_z(motion[0], motion[1], motion[2]));
    if (heading_only) hold_level(parent);
    set_rotation(-look_heading, -look_pitch, 0);
    return;
  }
  if (!target) {
    set_rotation(-look_heading, -look_pitch, 0);
    move_own_axes(motion[0], motion[1], motion[2]);
    return;
  }
  if (look_at_target) {
    move_own_axes(motion[0], motion[1], motion[2]);
    look_at(target);
    // The look angles follow the real view.
    look_pitch = frame_pitch(this);
    look_heading = -frame_heading(this);
    if (zoom_with_distance) {
      float d = vec3_length(target->world_position() - world_position());
      float q = std::pow(chase_distance / std::max(d, chase_distance), 0.8f);
      fov += g_world.real_frame_time * (q - fov);
    }
    return;
  }

  // Chase.
  float rate = 2.0f * g_world.real_frame_time;
  float h = 0, p = 0;
  if (fixed_chase_angles) {
    h = look_heading;
    p = look_pitch;
  } else if (heading_only) {
    follow_angle(frame_heading(target), &target_heading, rate);
    h = look_heading + target_heading;
    p = look_pitch;
  } else {
    follow_angle(frame_pitch(target), &target_pitch, rate);
    follow_angle(frame_heading(target), &target_heading, rate);
    h = look_heading + target_heading;
    p = look_pitch - target_pitch;
  }
  set_rotation(h, p, 0);
  // The keys pull it in to the least distance and out to the most; one
  // that is not a number starts again at the least.
  const float nearest = min_chase_distance + near_plane;
  const float pulled = chase_distance - motion[2];
  chase_distance = std::isnan(pulled) ? nearest : std::clamp(pulled, nearest, std::max(max_chase_distance, nearest));
  vec3 position = target->world_position() - world_forward() * chase_distance;
  set_position(position.x, position.y, position.z);
  // In chase mode the x, y and target-z deltas move the target.
  target->move_own_axes(motion[0], motion[1], motion[3]);
}

void camera::measure_heights() {
  float x = world.m[3][0], z = world.m[3][2];
  g_world.ground_altitude(x, z, &ground_below);
  g_world.sea_surface_height(x, z, &sea_below);
  g_world.detail_height_at(x, z, &ground_below, world.m[3][1]);
  g_world.deck_under_point(x, z, &ground_below, 0);

  // The camera may dive below the sea surface but not below ground or deck.
  if (!parent) {
    float h = world.m[3][1] - ground_below;
    if (h < ground_clearance) move_by(0, ground_clearance - h, 0);
  }

  float y = world.m[3][1];
  g_world.camera_altitude = y + g_world.origin_offset.y;
  float surface = y > sea_below ? std::max(sea_below, ground_below) : ground_below;
  g_world.camera_height = y - surface;
  g_world.camera_height_above_sea = y - sea_below;
  g_world.camera_above_water = g_world.camera_height_above_sea > near_plane;
  g_world.detail_range = 0.5f * g_world.dense_alt / std::max(fov, 0.1f);
}

void camera::update(float target_look_pitch, float target_look_heading) {
  move_floating_origin();
  for (float& m : motion) m *= motion_decay;
  look_pitch = ease_look(look_pitch, target_look_pitch);
  if (std::fabs(look_pitch) < look_snap) look_pitch = 0;
  look_heading = ease_look(look_heading, target_look_heading);
  if (std::fabs(look_heading) < look_snap) look_heading = 0;

  follow_mode();
  measure_heights();

  mat4_inverse(inverse_world, world);
  inverse_stale = false;
  derive_view_angles(*this);
  // The base update, not a subclass's: the camera's own behaviours and the
  // frames hung under it.
  frame::update();
}

void camera::set_view_transforms(bool plain) {
  float height = g_world.camera_height;
  near_plane = std::min(std::max(0.25f / fov, height / 100.0f), 5.0f);
  gfx_device* device = g_app.device;
  float offset_near = near_plane + 0.05f / std::min(std::max(height, min_offset_height), 50.0f);
  set_projections(*this, device, offset_near, g_world.far_distance);

  if (device) {
    if (plain) {
      device->set_transform(TS_VIEW, &inverse_world);
    } else {
      // Mirror about the water plane, seen from the side the camera is on.
      float water = g_world.water_level - g_world.origin_offset.y;
      plane surface = g_world.camera_above_water ? plane{0, 1, 0, -water} : plane{0, -1, 0, water};
      mat4 view = mat4_reflect(surface) * inverse_world;
      device->set_transform(TS_VIEW, &view);
    }
    device->set_transform(TS_PROJECTION, &projection);
  }
  ++g_world.view_count;
}

float camera::held_chase_distance(float d) const {
  if (!std::isfinite(d)) return min_chase_distance;
  return std::clamp(d, min_chase_distance, std::max(max_chase_distance, min_chase_distance));
}

float camera::key_speed() const {
  if (parent) return 0.2f;
  if (!target) return 20.0f;
  return std::clamp(0.2f * chase_distance, 2.0f, 20.0f);
}

void camera::key_action(int command) {
  float step = g_world.frame_time * key_speed();
  switch (command) {
    case 6: motion[2] += step; break;
    case 7: motion[2] -= step; break;
    case 8: (chasing() ? motion[3] : motion[2]) += step; break;
    case 9: (chasing() ? motion[3] : motion[2]) -= step; break;
    case 10: motion[0] += step; break;
    case 11: motion[0] -= step; break;
    case 12: motion[1] += step; break;
    case 13: motion[1] -= step; break;
    default: break;
  }
}

void camera::on_mouse_wheel(uint32_t message, wparam wp) {
  if (message != WM_MOUSEWHEEL || g_app.gui_has_wheel) return;
  // 120 per notch, signed.
  float w = static_cast<float>(static_cast<int16_t>(hiword(static_cast<uintptr_t>(wp))));
  float s = g_world.frame_time * key_speed() * w;
  if (shift_held())
    motion[2] += 0.2f * s;
  else if (control_held())
    motion[2] += 0.05f * s;
  else if (target)
    motion[2] += 0.02f * s;
  else
    fov = std::clamp(fov - 0.0005f * w, 0.1f * default_fov, default_fov);
}

void camera::set_wide_fov(bool wide) {
  fov = default_fov = wide ? 1.0f : 0.785f;
  g_world.set_status_text(wide ? "Wide FOV" : "Normal FOV");
}
