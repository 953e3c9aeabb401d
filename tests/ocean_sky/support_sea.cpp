#include "support_sea.h"

#include <chrono>
#include <thread>

#include "app/globals.h"
#include "ocean_sky/floater.h"
#include "platform/gfx/gfx.h"

void sea_world_test::SetUp() {
  g_world.wind_speed = 5.0f;
  g_world.wind_direction = 0;
  g_world.water_level = 0;
  g_world.origin_offset = {};
  g_world.waves_on = 1;
  g_world.caustics_on = 0;
  g_world.real_frame_time = 0.02f;
  g_world.camera_height_above_sea = 10.0f;
  g_app.paused = 0;
  g_floater_surfaces = scene_floater_surfaces();
  if (!g_app.device && gfx_create_null_device(64, 64, &own_device) == S_OK) g_app.device = own_device;
}

void sea_world_test::TearDown() {
  if (own_device) {
    if (g_app.device == own_device) g_app.device = nullptr;
    own_device->release();
    own_device = nullptr;
  }
  g_world.waves_on = 0;
  g_world.real_frame_time = 0.01f;
  g_floater_surfaces = scene_floater_surfaces();
}

