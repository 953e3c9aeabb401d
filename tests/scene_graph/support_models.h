#pragma once
// Helpers of the model tests: a null device with recording, a private
// working folder for model and texture files, the log text, and small
// models built with the project's .x writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/mesh.h"

// A null device in g_app, a fresh world and light table, and a private
// working folder holding an empty "models" folder.
struct model_test : ::testing::Test {
  gfx_device* device = nullptr;
  std::filesystem::path old_dir;
  std::filesystem::path dir;
  void SetUp() override;
  void TearDown() override;
  // Draws recorded since the last call.
  std::vector<gfx_recorded_draw> take_draws();
};

// A fresh folder made from the mkdtemp pattern becomes the working folder;
// `old_dir` receives the one before. False when the folder cannot be made.
bool enter_scratch_folder(const char* pattern, std::filesystem::path* old_dir, std::filesystem::path* dir);
// Back to `old_dir` and the scratch folder removed; nothing when none was
// made.
void leave_scratch_folder(const std::filesystem::path& old_dir, const std::filesystem::path& dir);

x_material plain_material(float r, float g, float b, float a, const char* texture = "");

// A quad (two triangles) in the plane y = height from (x0, z0) to (x1, z1),
// its front facing up (or down), with texture coordinates and no normals.
void add_level_quad(x_mesh& m, float x0, float z0, float x1, float z1, float height, bool up, uint32_t material);
// An axis-aligned box with outward faces and texture coordinates, with flat
// normals or none (add to a mesh that has normals for every face, or none).
void add_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material, bool normals = true);
// A scene of one top-level mesh.
x_scene single_mesh_scene(x_mesh m);

void write_model(const char* path, const x_scene& scene, x_write_format format = x_write_format::text);
void write_texture(const char* path, uint32_t argb);
// The log text of the application object since the test began.
std::string log_text();
