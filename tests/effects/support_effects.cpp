/*
 * Gives a test a blank application and world around a null device that records its draws, and
 * takes them apart again afterwards. The world's view points at the fixture's own camera matrix,
 * so place_camera moves the view by writing that matrix, with no call to the device. The free
 * functions serve the checks: one copies recorded vertex bytes into typed vertices, the other
 * builds a sound file in memory.
 */
#include "support_effects.h"

#include <cmath>
#include <cstring>

#include "platform/gfx/gfx_system.h"
#include "platform/random.h"

void effects_test::SetUp() {
  g_app.reset();
  g_world = scene_proxie{};
  g_world.view_globals.world = &camera;
  // Culling has tests of its own; here every effect is in view.
  g_app.no_culling = 1;
  random_seed(1);
  gfx_reset_test_hooks();
  ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
  device->set_recording(true);
  g_app.device = device;
}

void effects_test::TearDown() {
  // Cached textures go first, while the device is still set and alive.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
  g_world = scene_proxie{};
  g_app.reset();
}

void effects_test::place_camera(float x, float y, float z) {
  camera.m[3][0] = x;
  camera.m[3][1] = y;
  camera.m[3][2] = z;
}

std::vector<coloured_vertex> drawn_vertices(const gfx_recorded_draw& d) {
  std::vector<coloured_vertex> out(d.vertices.size() / sizeof(coloured_vertex));
  if (!out.empty()) std::memcpy(out.data(), d.vertices.data(), out.size() * sizeof(coloured_vertex));
  return out;
}

std::vector<uint8_t> tone_wave_file(uint32_t frames, double amplitude, double step) {
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Bytes after this field: 36 of header and two a sample, so 100 frames give 236.
  put(36 + frames * 2, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i)
    put(static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(step * i))), 2);
  return out;
}
