/*
 * Gives view pointers a valid target while no camera or mouse supplies values: every block unbound
 * here shares one set of defaults, so reads find identity matrices, zero angles and 1 for aspect
 * and fov.
 */
#include "scene/view_globals.h"

namespace {

// Must stay constexpr, since the constinit neutral builds its matrices with it.
constexpr mat4 identity_matrix() {
  mat4 m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Written only by careless readers; reset each time a block is unbound.
struct neutral_view {
  float aspect = 1.0f, fov = 1.0f, look_pitch = 0, look_heading = 0;
  float pitch = 0, heading = 0, roll = 0;
  mat4 view = identity_matrix(), projection = identity_matrix(), projection_near = identity_matrix(),
       projection_offset = identity_matrix(), world = identity_matrix(), rotation = identity_matrix(),
       rotation_x = identity_matrix(), rotation_y = identity_matrix(), rotation_xy = identity_matrix();
  float mouse_look_pitch = 0, mouse_look_heading = 0;
  bool mouse_double_click = false;
};

// Constant-initialised, so blocks bound during static construction of the
// global objects already point at valid values.
constinit neutral_view neutral;

}  // namespace

void unbind_camera_view_pointers(view_pointers* v) {
  // Resets the mouse fields too, and what blocks unbound earlier read; the addresses don't change,
  // so their pointers stay valid.
  neutral = neutral_view{};
  v->aspect = &neutral.aspect;
  v->fov = &neutral.fov;
  v->look_pitch = &neutral.look_pitch;
  v->look_heading = &neutral.look_heading;
  v->pitch = &neutral.pitch;
  v->heading = &neutral.heading;
  v->roll = &neutral.roll;
  v->view = &neutral.view;
  v->projection = &neutral.projection;
  v->projection_near = &neutral.projection_near;
  v->projection_offset = &neutral.projection_offset;
  v->world = &neutral.world;
  v->rotation = &neutral.rotation;
  v->rotation_x = &neutral.rotation_x;
  v->rotation_y = &neutral.rotation_y;
  v->rotation_xy = &neutral.rotation_xy;
}

// Only repoints: values written into neutral since the last camera unbind remain.
void unbind_mouse_view_pointers(view_pointers* v) {
  v->mouse_look_pitch = &neutral.mouse_look_pitch;
  v->mouse_look_heading = &neutral.mouse_look_heading;
  v->mouse_double_click = &neutral.mouse_double_click;
}

view_pointers neutral_view_pointers() {
  view_pointers v{};
  // This call also resets neutral for blocks already unbound, so making a new block is not free of
  // side effects.
  unbind_camera_view_pointers(&v);
  unbind_mouse_view_pointers(&v);
  return v;
}
