#pragma once
// The vehicle display tests' window: a square popup of its own under Xvfb
// with a GL device made for it, over a fresh temporary working folder that
// is removed at the end, and the back buffer read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/win/win.h"

class vehicle_display_test : public ::testing::Test {
 protected:
  // `tag` names the window ("vehicle_" + tag its class) and the working
  // folder; the window is `size` pixels square.
  vehicle_display_test(const char* tag, uint32_t size) : tag_(tag), size_(size) {}
  // Skips the test without a display or a GL device.
  void SetUp() override;
  void TearDown() override;
  // Writes what the test needs into the working folder before the window
  // opens; false fails the set-up.
  virtual bool write_files() { return true; }

  // The back buffer, row by row from its top, as A8R8G8B8; empty when it
  // cannot be read.
  std::vector<uint32_t> read_back() const;

  hwnd window = nullptr;
  gfx_device* device = nullptr;
  gfx_present_parameters present_parameters{};  // the device's, as made
  std::string previous, root;
  view_pointers saved_view = g_world.view_globals;

 private:
  std::string tag_;
  uint32_t size_;
};

// A camera at `eye` looking at the origin with a square view `fov` rad
// wide, put into the world's view and the device's transforms by `use`.
// The world's view points at this object, so it stays where it is made.
struct camera_at_origin {
  camera_at_origin(vec3 eye, float fov);
  camera_at_origin(const camera_at_origin&) = delete;
  camera_at_origin& operator=(const camera_at_origin&) = delete;
  void use(gfx_device* d);

  mat4 view, projection, world, rotation;
  float heading = 0, fov;
};

// What the device and the caches hold: live buffers and their bytes,
// textures and linked programs, the texture cache (entries and holders),
// the mesh cache, the shared models and the device's enabled lights.
struct device_holdings {
  int64_t vertex_buffers = 0, index_buffers = 0, buffer_bytes = 0, textures = 0, programs = 0;
  int32_t cached_textures = 0, cache_holders = 0, cached_meshes = 0, shared_models = 0, lights_on = 0;
  bool operator==(const device_holdings&) const = default;
};
std::ostream& operator<<(std::ostream& o, const device_holdings& h);
device_holdings holdings_of(const gfx_device* d);
