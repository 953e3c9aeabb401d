// The generated launch seen from its cockpit on the GL device (Xvfb): the
// helm stands at the helmsman's hands, below the line of sight, so that it
// hides nothing of the view ahead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "support_display.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t cockpit_view_size = 256;
// The scene's narrow field of view, rad.
constexpr float cockpit_fov = 0.785f;
// The part slot of the first steering wheel.
constexpr int helm_slot = 22;

struct cockpit_view_display : vehicle_display_test {
  uint8_t saved_hide_water = g_app.hide_water;
  int32_t saved_delay = g_app.controls_delay;
  mat4 view, projection, camera_world, camera_rotation;
  float heading = 0, fov = cockpit_fov;

  cockpit_view_display() : vehicle_display_test("cockpit_view", cockpit_view_size) {}
  bool write_files() override { return write_sample_fleet(root) && write_sample_fleet_parts(root); }
  void SetUp() override {
    vehicle_display_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.present_parameters = present_parameters;
    g_app.set_default_states(true);
    g_app.hide_water = 0;
    g_app.controls_delay = 0;
  }
  void TearDown() override {
    g_app.hide_water = saved_hide_water;
    g_app.controls_delay = saved_delay;
    vehicle_display_test::TearDown();
  }

  // The eye at the vehicle's view point, looking level along its bow.
  void look_ahead_from(vec3 eye) {
    view = mat4_look_at_lh(eye, eye + vec3{0, 0, 1}, {0, 1, 0});
    projection = mat4_perspective_fov_lh(fov, 1.0f, 0.1f, 500.0f);
    mat4_inverse(camera_world, view, nullptr);
    camera_rotation = camera_world;
    camera_rotation.m[3][0] = camera_rotation.m[3][1] = camera_rotation.m[3][2] = 0;
    g_world.view_globals.world = &camera_world;
    g_world.view_globals.rotation = &camera_rotation;
    g_world.view_globals.heading = &heading;
    g_world.view_globals.fov = &fov;
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
  }

  std::vector<uint32_t> draw(vehicle& v) {
    // A sky blue behind the boat, and daylight all round.
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF4080C0u, 1.0f, 0);
    device->set_render_state(RS_AMBIENT, 0xFFFFFFFFu);
    device->begin_scene();
    v.render_model(false);
    device->end_scene();
    return read_back();
  }
};

bool helm_pixel_differs(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return true;
  return false;
}

}  // namespace

TEST_F(cockpit_view_display, the_launchs_helm_hides_nothing_of_the_view_ahead) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load(sample_motor_boat_folder, 0));
  frame* helm = v->part_slots[helm_slot];
  ASSERT_NE(helm, nullptr) << "the launch's wheel.x";
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  look_ahead_from(v->view_frame->world_position());

  const std::vector<uint32_t> with_helm = draw(*v);
  helm->active = false;
  const std::vector<uint32_t> without_helm = draw(*v);
  helm->active = true;
  ASSERT_EQ(with_helm.size(), static_cast<size_t>(cockpit_view_size) * cockpit_view_size);
  ASSERT_EQ(without_helm.size(), with_helm.size());

  // Where the helm shows, from the top row down to the level of the eye
  // (the middle row) and over the lower half.
  size_t above = 0, below = 0;
  for (uint32_t y = 0; y < cockpit_view_size; ++y)
    for (uint32_t x = 0; x < cockpit_view_size; ++x) {
      const size_t i = static_cast<size_t>(y) * cockpit_view_size + x;
      if (!helm_pixel_differs(with_helm[i], without_helm[i])) continue;
      (y <= cockpit_view_size / 2 ? above : below) += 1;
    }
  EXPECT_EQ(above, 0u) << below << " pixels of it below the eye";
}
