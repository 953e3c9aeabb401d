// Vehicles taken out of the scene and others of their folders added in
// their place, drawn on the GL device (Xvfb) after every swap: the device
// ends where it stood after the first drawing, with the same buffers,
// textures, cached images and models, the same lights switched on and no
// program linked for a state it had not drawn before. Each program linked
// anew costs the software rasteriser a few MB of compiled code, which is
// what the fleet's resident memory grew by while vehicles were swapped.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "scene_graph/shared_models.h"
#include "support_display.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t swap_view_size = 96;
constexpr int swap_rounds = 3;



struct swap_display_test : vehicle_display_test {
  uint8_t saved_night = g_world.night;
  camera_at_origin camera{{0, 6, -20}, 0.9f};

  swap_display_test() : vehicle_display_test("swap", swap_view_size) {}
  bool write_files() override {
    return write_sample_fleet(root) && write_sample_fleet_parts(root) && write_rope_texture(root);
  }
  void SetUp() override {
    vehicle_display_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.present_parameters = present_parameters;
    g_app.set_default_states(true);
    g_world.night = 0;
  }
  void TearDown() override {
    g_scene.remove_all_vehicles();
    g_scene.release_mesh_cache();
    g_world.night = saved_night;
    vehicle_display_test::TearDown();
  }

  // The vehicle of `index`, a few metres apart from the others, all in view.
  static void place(vehicle& v, int index) {
    v.frame->set_position(static_cast<float>(index % 4) * 4.0f - 6.0f, 0, static_cast<float>(index / 4) * 6.0f);
    v.frame->update_world();
  }

  void draw_all() {
    camera.use(device);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
      if (vehicle* v = g_scene.vehicles[static_cast<size_t>(i)]) v->render_model(false);
    device->end_scene();
    device->present(nullptr, nullptr, nullptr, nullptr);
  }
};

}  // namespace

TEST_F(swap_display_test, vehicles_swapped_in_by_day_leave_the_device_as_the_first_drawing_left_it) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Placed as a situation places them by day: their lights switched off.
  for (int i = 0; i < sample_fleet_size; ++i) {
    ASSERT_TRUE(g_scene.add_vehicle(sample_fleet_folders[i])) << sample_fleet_folders[i];
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    place(*v, i);
    v->lights_on = g_world.night;
    v->apply_light_states(true);
  }
  // The first drawings link the programs of the fleet's states.
  draw_all();
  draw_all();
  const device_holdings settled = holdings_of(device);
  EXPECT_GT(settled.programs, 0);

  // The oldest vehicle out, one of its folder in at its place, added as a
  // received vehicle or the benchmark adds it: nothing switched after the
  // load.
  for (int round = 0; round < swap_rounds; ++round)
    for (int i = 0; i < sample_fleet_size; ++i) {
      const std::string folder = g_scene.vehicles[0]->vehicle_name;
      g_scene.remove_vehicle(0);
      ASSERT_TRUE(g_scene.add_vehicle(folder.c_str())) << folder;
      place(*g_scene.vehicles[static_cast<size_t>(sample_fleet_size - 1)], i);
      draw_all();
      EXPECT_EQ(holdings_of(device), settled) << "round " << round << ", " << folder;
    }
}
