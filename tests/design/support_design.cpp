/*
 * Builds a small scene around the globals that scene code reads. SetUp points the view globals at
 * the fixture's own matrices and heading, so a later place_camera call is seen through them at
 * once, and pixel_of projects with the same view and projection. Box models are written into the
 * working folder on first use, then loaded from there by name.
 */
#include "support_design.h"

#include <cstdio>

#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/mesh.h"
#include "scene_graph/support_models.h"

namespace {

constexpr float view_fov = 1.0f;

// One box model per size, written on first use.
const char* box_file(vec3 size) {
  // The buffer is shared, so the next call overwrites the returned name. A size of (10, 20, 10)
  // gives "common/box_10_20_10.x".
  static char name[96];
  std::snprintf(name, sizeof name, "common/box_%g_%g_%g.x", size.x, size.y, size.z);
  return name;
}

}  // namespace

void design_test::SetUp() {
  reset_setting_owners();
  // The reset forgets the device the session made.
  g_app.device = device.device();
  g_app.present_parameters.back_buffer_width = static_cast<uint32_t>(view_width);
  g_app.present_parameters.back_buffer_height = static_cast<uint32_t>(view_height);
  g_scene.create_object_arrays(true);
  g_world.view_globals.world = &eye;
  g_world.view_globals.view = &view;
  g_world.view_globals.projection = &projection;
  g_world.view_globals.heading = &camera_heading;
  place_camera({0, 10, -100});
}

void design_test::TearDown() {
  set_key_state(VK_SHIFT, false);
  set_key_state(VK_CONTROL, false);
  g_scene.unload_scenery(true);
  reset_setting_owners();
}

void design_test::place_camera(vec3 position, float heading, float pitch) {
  camera_heading = heading;
  // Turns come before the move, so the position itself is not rotated. This is the camera's place
  // in the world; the view is its inverse.
  eye = mat4_rotation_x(-pitch) * mat4_rotation_y(heading) * mat4_translation(position.x, position.y, position.z);
  mat4_inverse(view, eye);
  projection = mat4_perspective_fov_lh(view_fov, view_width / view_height, 1.0f, 100000.0f);
}

mesh* design_test::add_box(frame* root, vec3 at, vec3 size) {
  const char* file = box_file(size);
  if (!folder.exists(file)) {
    x_mesh m;
    m.name = "box";
    m.materials.push_back(plain_material(1, 1, 1, 1));
    ::add_box(m, {-0.5f * size.x, 0, -0.5f * size.z}, {0.5f * size.x, size.y, 0.5f * size.z}, 0);
    folder.write(file, "");
    write_model((folder.path() + "/" + file).c_str(), single_mesh_scene(m));
  }
  mesh* b = nullptr;
  if (create_mesh(root, &b) != S_OK) return nullptr;
  char data_name[96];
  std::snprintf(data_name, sizeof data_name, "%s", file);
  // The file name is written with '/', but load is given the data tree's '\\' form.
  for (char* p = data_name; *p; ++p)
    if (*p == '/') *p = '\\';
  EXPECT_TRUE(b->load(data_name)) << data_name;
  b->set_position(at.x, at.y, at.z);
  b->update_world();
  b->compute_box();
  b->compute_radius();
  return b;
}

frame* design_test::add_holder(frame* root, frame* model, vec3 at) {
  frame* f = nullptr;
  if (!create_frame(root, &f, model ? model->name : "holder")) return nullptr;
  if (model) f->add_child(model, true);
  f->set_position(at.x, at.y, at.z);
  f->update_world();
  f->compute_box();
  f->compute_radius();
  return f;
}

void design_test::pixel_of(vec3 p, float* x, float* y) const {
  // Maps -1..1 across the view with y turned over: (0, 0) lands on pixel (400, 300).
  const vec3 c = vec3_transform_coord(p, mat4_multiply(view, projection));
  *x = (c.x + 1) * 0.5f * view_width;
  *y = (1 - c.y) * 0.5f * view_height;
}
