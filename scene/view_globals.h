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

// Points the camera entries at a camera's own values; the scene's camera and
// a vehicle's viewpoint carry the same fields.
template <class camera_like>
void bind_camera_view_pointers(view_pointers* v, camera_like& c) {
  v->aspect = &c.aspect;
  v->fov = &c.fov;
  v->look_pitch = &c.look_pitch;
  v->look_heading = &c.look_heading;
  v->pitch = &c.pitch;
  v->heading = &c.heading;
  v->roll = &c.roll;
  v->view = &c.inverse_world;
  v->projection = &c.projection;
  v->projection_near = &c.projection_near;
  v->projection_offset = &c.projection_offset;
  v->world = &c.world;
  v->rotation = &c.rotation;
  v->rotation_x = &c.rotation_x;
  v->rotation_y = &c.rotation_y;
  v->rotation_xy = &c.rotation_xy;
}

// Points the camera entries at the neutral values.
void unbind_camera_view_pointers(view_pointers* v);
// Points the mouse entries at the neutral values.
void unbind_mouse_view_pointers(view_pointers* v);
// A block with every entry at the neutral values.
view_pointers neutral_view_pointers();
