/*
 * Puts the scene and world globals at fixed values for each test and turns what a draw sends to
 * the null device into lists a test can count. SetUp gives the globals pointers into the fixture's
 * own camera, so later calls of place are seen through them without setting them again. A test
 * then paints the texture map, records a draw and filters its quads.
 */
#include "support_array_frames.h"

#include <filesystem>

#include "app/globals.h"
#include "platform/xfile/x_writer.h"
#include "scene/scene.h"
#include "terrain/blinker.h"

// The world matrix is the heading's rotation with the position in its fourth row, and the view is
// its inverse. A changed fov reaches the projection only at the next call.
void fixture_camera::place(vec3 position, float heading) {
  rotation_y = mat4_rotation_y(heading);
  world = rotation_y;
  world.m[3][0] = position.x;
  world.m[3][1] = position.y;
  world.m[3][2] = position.z;
  mat4_inverse(view, world);
  projection = mat4_perspective_fov_lh(fov, 1.0f, 0.5f, 10000.0f);
}

void array_frames_test::SetUp() {
  terrain_test::SetUp();
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  g_app.set_default_states(true);
  g_world.view_globals.world = &camera.world;
  g_world.view_globals.view = &camera.view;
  g_world.view_globals.projection = &camera.projection;
  g_world.view_globals.rotation_y = &camera.rotation_y;
  g_world.view_globals.fov = &camera.fov;
  camera.place({300, 30, 300}, 0);
  g_world.now_ms = 100000;
  g_world.frame_time = 0.01f;
  g_world.array_complexity = 1.0f;
  g_world.night = 0;
  g_world.design_mode = 0;
  g_world.wind_x = 0;
  g_world.wind_z = 0;
  g_world.camera_height = 10.0f;
  g_app.paused = 0;
  g_app.shadow_mode = 3;
  g_app.mirror_pass = 0;
  std::vector<int16_t> heights(static_cast<size_t>(grid_side * grid_side), static_cast<int16_t>(ground_height));
  set_grid(g_scene.terrain, grid_side, grid_side, grid_cell, heights);
  blinker::clear_definition_cache();
}

void array_frames_test::TearDown() {
  // The arrays and the terrain go while the device is still alive and set in g_app.
  g_scene.terrain.remove_arrays();
  g_scene.terrain.unload();
  g_app.device = nullptr;
  // Still null when SetUp stopped before the device was made.
  if (device) device->release();
  g_world.array_complexity = 0.5f;
  g_world.frame_time = 0.1f;
  g_world.now_ms = 0;
  g_world.night = 0;
  g_world.wind_x = 0;
  g_world.wind_z = 5.0f;
  g_world.camera_height = 0;
  g_world.fog_alt = 1000.0f;
  g_app.shadow_mode = 3;
  g_app.log_text[0] = 0;
  blinker::clear_definition_cache();
  terrain_test::TearDown();
}

void array_frames_test::paint(const std::function<uint8_t(int32_t, int32_t)>& rule) {
  terrain& t = g_scene.terrain;
  // The map runs row by row: with 64 columns, column 3 of row 2 is entry 131.
  for (int32_t i = 0; i < t.rows; ++i)
    for (int32_t j = 0; j < t.cols; ++j) t.texture_map[static_cast<size_t>(i * t.cols + j)] = rule(j, i);
}

std::vector<gfx_recorded_draw> array_frames_test::record(const std::function<void()>& draw) {
  // Clearing first leaves only this call's draws in the result.
  device->clear_recording();
  device->set_recording(true);
  draw();
  device->set_recording(false);
  return device->recorded_draws();
}

std::vector<gfx_recorded_draw> array_frames_test::quads(const std::vector<gfx_recorded_draw>& draws) {
  std::vector<gfx_recorded_draw> out;
  for (const gfx_recorded_draw& d : draws)
    if (d.primitive_type == PT_TRIANGLELIST) out.push_back(d);
  return out;
}

uint32_t array_frames_test::quad_count(const std::vector<gfx_recorded_draw>& draws) {
  uint32_t n = 0;
  // Draws of 12, 1 and 1 instances give 14.
  for (const gfx_recorded_draw& d : quads(draws)) n += d.instance_count;
  return n;
}

// The quad leans, rising from y 0 at z -1 to y 2 at z 1. A failed write ends only this function,
// so the caller runs on.
void write_quad_model(const std::string& root, const std::string& relative) {
  x_scene s;
  x_mesh m;
  m.name = "quad";
  m.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 2, 1}, {-1, 2, 1}};
  const uint32_t corners[4] = {0, 1, 2, 3};
  x_mesh_add_face(m, corners, 4);
  m.face_materials.push_back(0);
  x_material mat;
  mat.diffuse = {1, 1, 1, 1};
  m.materials.push_back(mat);
  x_add_mesh(s, std::move(m), x_none);
  const std::string path = root + "/" + relative;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(x_write_scene_file(path.c_str(), s, x_write_format::text)) << path;
}
