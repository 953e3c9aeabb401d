#include "support_sky_device.h"

#include "platform/gfx/gfx_system.h"
#include "support_sky.h"

void sky_device_test::SetUp() {
  reset_sky_world();
  gfx_reset_test_hooks();
  ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
  device->set_recording(true);
  g_app.device = device;
}

void sky_device_test::TearDown() {
  reset_sky_world();
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
}
