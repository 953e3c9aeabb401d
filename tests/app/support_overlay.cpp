/*
 * Keeps a recording null device behind g_app.device for a test, clearing that pointer before the
 * device is released so that it does not dangle.
 */
#include "support_overlay.h"

#include "app/globals.h"
#include "platform/gfx/gfx_system.h"

void null_device_fixture::SetUp() {
  gfx_reset_test_hooks();
  use_viewport(640, 480);
}

void null_device_fixture::TearDown() {
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
}

void null_device_fixture::use_viewport(uint32_t width, uint32_t height) {
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
  // A fatal assertion returns from this function alone; g_app.device is then still null, as
  // cleared above.
  ASSERT_EQ(gfx_create_null_device(width, height, &device), S_OK);
  device->set_recording(true);
  g_app.device = device;
}

void overlay_fixture::SetUp() {
  null_device_fixture::SetUp();
  o = std::make_unique<overlay>();
}

void overlay_fixture::TearDown() {
  // The overlay goes while its device still stands.
  o.reset();
  null_device_fixture::TearDown();
}

std::vector<flat_vertex> flat_vertices(const gfx_recorded_draw& draw) {
  std::vector<flat_vertex> out;
  for (const gfx_decoded_vertex& v : draw.expanded()) out.push_back({v.position.x, v.position.y, v.diffuse});
  return out;
}
