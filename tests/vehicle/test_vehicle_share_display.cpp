// The sample fleet on the GL device (Xvfb): vehicles of one folder share
// their device meshes; vehicles taken out of the scene give back their
// textures, meshes and buffers; halos and ropes drawn in batches, and
// models drawn from shared meshes, look as drawn the old way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "scene_graph/shared_models.h"
#include "support_display.h"
#include "ocean_sky/wake.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_draw_batch.h"

namespace {

constexpr uint32_t share_view_size = 128;
constexpr float pi_share = 3.14159265358979f;

// The buffers a vehicle writes into every frame, its own: the wakes'.
int64_t wake_buffers(const vehicle& v) {
  int64_t n = 0;
  for (const wake* w : {v.stern_wake, v.propeller_wake, v.bow_thruster_wake, v.stern_thruster_wake})
    if (w && w->ribbon_vertices) ++n;
  return n;
}

// The splash's and spray's point buffers: each vehicle moves its own points.
int64_t particle_buffers(const vehicle& v) {
  int64_t n = 0;
  for (const sprinkle* s : {v.splash, v.bow_spray})
    if (s && s->vertex_buffer) ++n;
  return n;
}

struct share_display_test : vehicle_display_test {
  uint8_t saved_hide_water = g_app.hide_water;
  int32_t saved_delay = g_app.controls_delay;

  share_display_test() : vehicle_display_test("share", share_view_size) {}
  bool write_files() override {
    return write_sample_fleet(root) && write_sample_fleet_parts(root) && write_rope_texture(root);
  }
  void SetUp() override {
    vehicle_display_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.present_parameters = present_parameters;
    g_app.set_default_states(true);
    g_app.hide_water = 0;
    g_app.controls_delay = 0;
  }
  void TearDown() override {
    g_scene.remove_all_vehicles();
    set_model_sharing(true);
    set_vehicle_draw_batching(true);
    g_app.hide_water = saved_hide_water;
    g_app.controls_delay = saved_delay;
    g_scene.release_mesh_cache();
    vehicle_display_test::TearDown();
  }
};

// Pixels of `b` that differ from `a` by more than 1/255 in a channel.
size_t pixels_apart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16, 24}) {
      const int ca = static_cast<int>((a[i] >> shift) & 0xFF), cb = static_cast<int>((b[i] >> shift) & 0xFF);
      if (std::abs(ca - cb) > 1) {
        ++n;
        break;
      }
    }
  return n;
}

size_t lit_pixels(const std::vector<uint32_t>& p) {
  size_t n = 0;
  for (uint32_t q : p) n += (q & 0x00FFFFFFu) != 0;
  return n;
}


}  // namespace

TEST_F(share_display_test, a_second_vehicle_of_a_folder_adds_only_the_buffers_it_writes_into) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Every vehicle with the deck image that keeps the sea out of its hull.
  g_app.hide_water = 1;
  for (const char* folder : sample_fleet_folders) {
    // The folder's deck and profile images drawn and saved.
    ASSERT_TRUE(std::make_unique<vehicle>()->load(folder, 0)) << folder;
    auto first = std::make_unique<vehicle>();
    ASSERT_TRUE(first->load(folder, 0)) << folder;
    const device_holdings one = holdings_of(device);
    auto second = std::make_unique<vehicle>();
    ASSERT_TRUE(second->load(folder, 1)) << folder;
    const device_holdings two = holdings_of(device);
    EXPECT_EQ(two.vertex_buffers, one.vertex_buffers + wake_buffers(*second) + particle_buffers(*second)) << folder;
    EXPECT_EQ(two.index_buffers, one.index_buffers + wake_buffers(*second)) << folder;
    EXPECT_GT(one.shared_models, 0) << folder;
    EXPECT_EQ(two.shared_models, one.shared_models) << folder;
    EXPECT_EQ(two.cached_textures, one.cached_textures) << folder;
    EXPECT_NE(second->deck_texture, nullptr) << folder;
    EXPECT_EQ(second->deck_texture, first->deck_texture) << folder;
    EXPECT_EQ(two.textures, one.textures) << folder;

    // The old way, for comparison: the third makes buffers of its own.
    set_model_sharing(false);
    auto third = std::make_unique<vehicle>();
    ASSERT_TRUE(third->load(folder, 2)) << folder;
    set_model_sharing(true);
    EXPECT_GT(holdings_of(device).vertex_buffers, two.vertex_buffers) << folder;
    EXPECT_EQ(holdings_of(device).textures, two.textures + 1) << folder << ": a deck image of its own";
  }
  EXPECT_EQ(shared_model_count(), 0);
}

TEST_F(share_display_test, vehicles_taken_out_of_the_scene_give_back_textures_meshes_and_buffers) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The first vehicle leaves the scene's own lazily made things behind.
  ASSERT_TRUE(g_scene.add_vehicle(sample_fleet_folders[0]));
  g_scene.remove_all_vehicles();
  const device_holdings empty = holdings_of(device);
  for (const char* folder : sample_fleet_folders) ASSERT_TRUE(g_scene.add_vehicle(folder)) << folder;
  const device_holdings fleet = holdings_of(device);
  EXPECT_GT(fleet.vertex_buffers, empty.vertex_buffers);
  EXPECT_GT(fleet.shared_models, 0);
  // The oldest vehicle out, one of its folder in: three rounds of the fleet.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < sample_fleet_size; ++i) {
      const std::string folder = g_scene.vehicles[0]->vehicle_name;
      g_scene.remove_vehicle(0);
      ASSERT_TRUE(g_scene.add_vehicle(folder.c_str())) << folder;
      EXPECT_EQ(holdings_of(device), fleet) << "round " << round << ", " << folder;
    }
  // A second of each folder in and out again.
  for (const char* folder : sample_fleet_folders) ASSERT_TRUE(g_scene.add_vehicle(folder)) << folder;
  for (int i = 0; i < sample_fleet_size; ++i) g_scene.remove_vehicle(sample_fleet_size);
  EXPECT_EQ(holdings_of(device), fleet);
  g_scene.remove_all_vehicles();
  // The device's stream for draws from memory grows with the largest such
  // draw and stays: its bytes are not the vehicles'.
  device_holdings after = holdings_of(device);
  after.buffer_bytes = empty.buffer_bytes;
  EXPECT_EQ(after, empty);
}

TEST_F(share_display_test, a_model_drawn_from_shared_meshes_looks_as_one_drawn_from_its_own) {
  if (IsSkipped() || HasFatalFailure()) return;
  camera_at_origin camera{{0, 5, -16}, 0.8f};
  auto draw = [&](vehicle& v) {
    camera.use(device);
    v.frame->set_position(0, 0, 0);
    v.frame->update_world();
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    v.render_model(false);
    device->end_scene();
    return read_back();
  };
  for (const char* folder : {"Harbour Tug", "Shore Car", "Day Sloop"}) {
    set_model_sharing(false);
    auto own = std::make_unique<vehicle>();
    ASSERT_TRUE(own->load(folder, 0)) << folder;
    set_model_sharing(true);
    auto first = std::make_unique<vehicle>();
    ASSERT_TRUE(first->load(folder, 1)) << folder;
    auto shared = std::make_unique<vehicle>();
    ASSERT_TRUE(shared->load(folder, 2)) << folder;
    // Each model's first draw is the one compared.
    const std::vector<uint32_t> a = draw(*own), b = draw(*shared);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(lit_pixels(a), a.size() / 100) << folder << ": the model is in view";
    EXPECT_LE(pixels_apart(a, b), a.size() / 1000) << folder;
  }
}

TEST_F(share_display_test, halos_and_ropes_drawn_in_batches_look_as_drawn_one_by_one_with_fewer_draws) {
  if (IsSkipped() || HasFatalFailure()) return;
  camera_at_origin camera{{0, 5, -16}, 0.8f};
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Tug", 0));
  ASSERT_GT(v->light_count, 2);
  v->lights_on = 1;
  v->apply_light_states(true);
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  v->frame->camera_distance = 30;
  // Two slack dock lines from the bow quarters to bollards ashore.
  rigid_body bollards[2];
  bollards[0].position = {-12, 0, 6};
  bollards[1].position = {12, 0, 6};
  for (int i = 0; i < 2; ++i) {
    rigid_body* line = v->main_element->add_element(element_cable, "dock_line");
    ASSERT_NE(line, nullptr);
    line->position = {i ? 3.0f : -3.0f, 1, 4};
    line->attached_body = &bollards[i];
    line->rest_length = 12;
    line->line_length = 9;
    v->dock_lines[static_cast<size_t>(i)] = line;
  }
  v->docked = 1;
  ASSERT_NE(v->dock_line_mask(), 0);

  struct drawn {
    std::vector<uint32_t> pixels;
    uint64_t draws = 0;
  };
  auto draw = [&](bool batched) {
    set_vehicle_draw_batching(batched);
    camera.use(device);
    device->set_render_state(RS_ZENABLE, ZB_FALSE);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    const uint64_t before = device->counters_.draws;
    v->render_light_halos();
    v->render_cables();
    drawn d;
    d.draws = device->counters_.draws - before;
    device->end_scene();
    d.pixels = read_back();
    return d;
  };
  const drawn old_way = draw(false), batched = draw(true);
  ASSERT_EQ(old_way.pixels.size(), batched.pixels.size());
  EXPECT_GT(lit_pixels(old_way.pixels), 50u) << "halos and ropes in view";
  EXPECT_LE(pixels_apart(old_way.pixels, batched.pixels), old_way.pixels.size() / 1000);
  // One draw for the halos, one for the two ropes of one texture.
  EXPECT_EQ(batched.draws, 2u);
  EXPECT_GT(old_way.draws, 20u);
  for (rigid_body*& line : v->dock_lines) line = nullptr;
}
