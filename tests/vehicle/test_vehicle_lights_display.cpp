/*
 * Draws two side lights on a real render target and counts coloured pixels, to prove that port and
 * starboard come out on the correct sides of the picture. The lights go from a config file through
 * read_lights and apply_light_states into render_light_halos, and the image is read back once the
 * scene has ended. The same camera is described twice, as device transforms and through
 * g_world.view_globals, and the two must agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_display.h"
#include "support_part_models.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t lights_view_size = 128;
constexpr float pi_lights = 3.14159265358979f;

// Hands the base fixture a name and the side of the square image; the pixel loop relies on that
// same size.
struct lights_display_test : vehicle_display_test {
  lights_display_test() : vehicle_display_test("lights", lights_view_size) {}
};

}  // namespace

TEST_F(lights_display_test, from_dead_ahead_red_shows_on_the_right_and_green_on_the_left) {
  if (IsSkipped() || HasFatalFailure()) return;
  std::filesystem::create_directories(root + "/vehicles/Launch");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // read_lights opens the file.
  std::ofstream(root + "/vehicles/Launch/lights.cfg")
      << "2\t[lights_num]\nRed_port\t[light_name]\n-1.5\t[light_x]\n1\t[light_y]\n0.4\t[light_scale]\n"
         "Green_starboard\t[light_name]\n1.5\t[light_x]\n1\t[light_y]\n0.4\t[light_scale]\n";
  auto v = std::make_unique<vehicle>();
  std::strcpy(v->vehicle_name, "Launch");
  ASSERT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
  ASSERT_TRUE(create_frame(v->frame, &v->model_frame, "body_frame"));
  v->model = named_parts_model(v->model_frame, {{"hull", {}}});
  v->model->box_min = {-2, 0, -5};
  v->model->box_max = {2, 2, 5};
  v->model_size = 10;
  ASSERT_TRUE(v->read_lights());
  v->lights_on = 1;
  v->apply_light_states(true);

  // The camera 20 m ahead of the bow, looking aft at the boat.
  const vec3 eye{0, 1, 20}, at{0, 1, 0}, up{0, 1, 0};
  mat4 view = mat4_look_at_lh(eye, at, up);
  mat4 projection = mat4_perspective_fov_lh(0.8f, 1.0f, 0.5f, 200.0f);
  // With row vectors the left matrix acts first: the camera is turned about its own origin, then
  // moved to the eye. The other order would swing the eye round to z = -20.
  mat4 camera_world = mat4_rotation_y(pi_lights) * mat4_translation(eye.x, eye.y, eye.z);
  mat4 camera_rotation = mat4_rotation_y(pi_lights);
  float heading = pi_lights, fov = 0.8f;
  g_world.view_globals.world = &camera_world;
  g_world.view_globals.rotation = &camera_rotation;
  g_world.view_globals.heading = &heading;
  g_world.view_globals.fov = &fov;
  v->frame->camera_distance = 20;

  device->set_transform(TS_VIEW, &view);
  device->set_transform(TS_PROJECTION, &projection);
  // A black background passes neither colour test below, so the pixels counted come from the
  // halos.
  device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device->begin_scene();
  v->render_light_halos();
  device->end_scene();
  const std::vector<uint32_t> pixels = read_back();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(lights_view_size) * lights_view_size);

  // Count strongly red and strongly green pixels on each half of the image.
  int red_left = 0, red_right = 0, green_left = 0, green_right = 0;
  for (uint32_t y = 0; y < lights_view_size; ++y)
    for (uint32_t x = 0; x < lights_view_size; ++x) {
      const uint32_t c = pixels[static_cast<size_t>(y) * lights_view_size + x];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      const bool left = x < lights_view_size / 2;
      // The limits on the other two channels leave out white and mixed pixels. Facing aft, the
      // camera has -x on its right: the red light, 1.5 m off centre at 20 m, lands about 1.5 / (20
      // * tan 0.4) * 64 = 11 pixels right of the middle.
      if (r > 128 && g < 64 && b < 64) (left ? red_left : red_right)++;
      if (g > 128 && r < 64 && b < 64) (left ? green_left : green_right)++;
    }
  EXPECT_GT(red_right, 20);
  EXPECT_EQ(red_left, 0);
  EXPECT_GT(green_left, 20);
  EXPECT_EQ(green_right, 0);
}
