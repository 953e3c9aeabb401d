#pragma once
// The scene's camera. Four modes, chosen every step from its fields:
// attached (it has a parent: a vehicle's eye frame), free (no parent, no
// target), look-at (a target and `look_at_target`: it stays and turns to the
// target) and chase (a target without `look_at_target`: it follows behind).
//
// The camera also keeps the floating origin: world coordinates stay within
// one cell (1000 m) of the camera on every axis. When the camera leaves the
// cell around the origin, the origin moves by whole cells and the world by
// the opposite amount, so single-precision positions stay accurate anywhere.
//
// Whichever camera is active publishes pointers to its fields in the world's
// `view_globals`; everything that needs the view reads it there.
#include <array>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"

// Moves whole turns from a step into its running total, so that the step
// takes the short way.
void unwrap_step(float* step, float* total);

class camera : public frame {
 public:
  gfx_viewport viewport;
  mat4 projection;         // near_plane to the far distance
  mat4 projection_near;    // 0.1 m to 1000 m
  mat4 projection_offset;  // near plane a little beyond near_plane
  mat4 rotation;           // world without translation
  mat4 rotation_x;         // about x by minus pitch
  mat4 rotation_y;         // about y by heading
  mat4 rotation_xy;        // rotation_x * rotation_y
  // Look-at mode narrows the field of view as the target moves away.
  bool zoom_with_distance = false;
  bool look_at_target = false;
  // Chase mode keeps the look angles fixed in the world.
  bool fixed_chase_angles = false;
  // Chase follows only the target's heading; attached holds the parent level.
  bool heading_only = false;
  float cell_size = 1000.0f;  // m
  // Look offsets, eased toward the mouse's look angles, rad.
  float look_pitch = 0;
  float look_heading = 0;
  float pitch = 0, heading = 0, roll = 0;
  // Motion deltas x, y, z and the target's z; applied each step, decaying.
  std::array<float, 4> motion{};
  float near_plane = 1.0f;  // m
  float aspect = 1.0f;
  float fov = 1.0f;  // vertical, rad
  float default_fov = 1.0f;
  float ground_clearance = 1.5f;  // m above ground or deck when not attached
  float min_chase_distance = 5.0f;
  // Farther than this, m, the chased vehicle is a few pixels across.
  float max_chase_distance = 1000.0f;
  float chase_distance = 10.0f;
  float target_pitch = 0, target_heading = 0;  // smoothed angles of the target
  // The frame the camera chases or looks at; not owned.
  watch_ref<frame> target;
  float ground_below = 0;  // ground, fine grid or deck under the camera
  float sea_below = 0;

  camera();
  ~camera() override;

  using frame::update;
  // Once per scene update with the mouse's look angles, after the vehicles
  // and before the object roots.
  void update(float target_look_pitch, float target_look_heading);
  // Once per drawn view; false mirrors the view about the water plane for
  // the reflection pass.
  void set_view_transforms(bool plain);
  // Key commands 6 to 13: move forward, back, target forward, back, right,
  // left, up, down.
  void key_action(int command);
  void on_mouse_wheel(uint32_t message, wparam wp);
  void set_wide_fov(bool wide);
  // A chase distance given from outside (a situation) within the range the
  // chase keys keep; the least distance for one that is not a number.
  float held_chase_distance(float d) const;
  void bind_view_globals();
  void take_target_angles();
  // (a, b, c) rotated by the camera's local matrix.
  float local_direction_x(float a, float b, float c) const;
  float local_direction_y(float a, float b, float c) const;
  float local_direction_z(float a, float b, float c) const;

 private:
  bool is_bound() const;
  // m/s: slow inside a vehicle, fast when free, by distance when chasing.
  float key_speed() const;
  bool chasing() const { return !parent && target && !look_at_target; }
  void move_floating_origin();
  void follow_mode();
  void measure_heights();
};

// A quarter of the short way from a look angle toward the wanted one, the
// result in [-pi, pi]: one step of either camera's look easing.
float ease_look(float current, float wanted);

// The view angles and matrices that both camera classes derive from their
// world matrix once per step.
template <class camera_like>
void derive_view_angles(camera_like& c) {
  c.pitch = frame_pitch(&c);
  c.heading = frame_heading(&c);
  c.roll = frame_roll(&c);
  c.rotation_x = mat4_rotation_x(-c.pitch);
  c.rotation_y = mat4_rotation_y(c.heading);
  c.rotation_xy = c.rotation_x * c.rotation_y;
  c.rotation = c.world;
  c.rotation.m[3][0] = c.rotation.m[3][1] = c.rotation.m[3][2] = 0;
}

// Turns a frame's world matrix to its heading alone at the same position:
// an eye frame held level while its vehicle pitches and rolls.
void hold_level(frame* f);
// Moves a smoothed angle toward `now` by `rate` of the short way round.
void follow_angle(float now, float* smoothed, float rate);

// The aspect of the device's viewport (kept while there is no device or the
// viewport has no height) and the projections of either camera class: 0.1 m
// to 1000 m, the near plane to `far_distance`, and `offset_near` to
// `far_distance`.
template <class camera_like>
void set_projections(camera_like& c, gfx_device* device, float offset_near, float far_distance) {
  if (device) {
    device->get_viewport(&c.viewport);
    if (c.viewport.height) c.aspect = static_cast<float>(c.viewport.width) / static_cast<float>(c.viewport.height);
  }
  c.projection_near = mat4_perspective_fov_lh(c.fov, c.aspect, 0.1f, 1000.0f);
  c.projection = mat4_perspective_fov_lh(c.fov, c.aspect, c.near_plane, far_distance);
  c.projection_offset = mat4_perspective_fov_lh(c.fov, c.aspect, offset_near, far_distance);
}
