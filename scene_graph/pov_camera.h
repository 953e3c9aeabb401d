#pragma once
// A vehicle's viewpoint camera for the external camera view. Attached to an
// eye frame it looks around from there (held level while `upright`); without
// a parent it circles its target at `distance`, following the target's
// heading quickly and its pitch slowly. It drives the view only while bound,
// during the vehicle-camera draw.
#include "platform/gfx/gfx_types.h"
#include "scene_graph/frame.h"

class pov_camera : public frame {
 public:
  gfx_viewport viewport;
  mat4 projection;
  mat4 projection_near;
  mat4 projection_offset;
  mat4 rotation;
  mat4 rotation_x;
  mat4 rotation_y;
  mat4 rotation_xy;
  bool upright = true;
  float look_pitch = 0, look_heading = 0;  // rad
  float pitch = 0, heading = 0, roll = 0;
  float near_plane = 1.0f, aspect = 1.0f, fov = 1.0f, default_fov = 1.0f;
  float distance = 10.0f;  // from the target, m
  float target_pitch = 0, target_heading = 0;
  // The frame the camera chases or looks at; not owned.
  watch_ref<frame> target;

  pov_camera();
  ~pov_camera() override;

  using frame::update;
  // Per frame of the external camera page, with the page's drag angles.
  void update(float target_look_pitch, float target_look_heading);
  // Before the vehicle-camera view is drawn: near plane, projections and the
  // device's view and projection.
  void update_matrices();
  void bind_view_globals();
};
