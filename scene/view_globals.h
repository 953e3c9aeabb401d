#pragma once
// Pointers into the active camera: culling, picking, sky, sea, terrain and
// the overlay read the view only through them, so whichever camera is bound
// (the scene's camera, or a vehicle's viewpoint while the vehicle-camera view
// is drawn) is the one they see. The mouse binds the last three. Until a
// camera binds them they point at fixed neutral values (identity matrices,
// field of view 1), so a reader never meets a null pointer.
#include "platform/math/math_types.h"

struct view_pointers {
  float* aspect;
  float* fov;
  float* look_pitch;
  float* look_heading;
  float* pitch;
  float* heading;
  float* roll;
  mat4* view;  // the camera's inverse world matrix
  mat4* projection;
  mat4* projection_near;
  mat4* projection_offset;
  mat4* world;  // its translation row is the camera position
  mat4* rotation;
  mat4* rotation_x;
  mat4* rotation_y;
  mat4* rotation_xy;
  // The mouse's look angles and double-click flag.
  float* mouse_look_pitch;
  float* mouse_look_heading;
  bool* mouse_double_click;
};

// Points the camera entries at the neutral values.
void unbind_camera_view_pointers(view_pointers* v);
// Points the mouse entries at the neutral values.
void unbind_mouse_view_pointers(view_pointers* v);
// A block with every entry at the neutral values.
view_pointers neutral_view_pointers();
