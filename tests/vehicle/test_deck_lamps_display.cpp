// The generated tug's self-lit deck lamps on the GL device (Xvfb): seen
// from abeam, every lamp sits on the tug's own hull, deck or cabin, none
// floats in the air beside it (where, lit by themselves, they showed as
// pale squares by day and glowing ones at night).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "support_display.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t lamps_view_size = 256;
constexpr uint32_t lamps_background = 0xFF4080C0u;
// Pixels a lamp may lie from the tug's own picture: its edge.
constexpr int reach = 2;

struct deck_lamps_display : vehicle_display_test {
  uint8_t saved_hide_water = g_app.hide_water;

  deck_lamps_display() : vehicle_display_test("deck_lamps", lamps_view_size) {}
  bool write_files() override { return write_sample_fleet(root) && write_sample_fleet_parts(root); }
  void SetUp() override {
    vehicle_display_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.present_parameters = present_parameters;
    g_app.set_default_states(true);
    g_app.hide_water = 0;
  }
  void TearDown() override {
    g_app.hide_water = saved_hide_water;
    vehicle_display_test::TearDown();
  }

  std::vector<uint32_t> draw(vehicle& v) {
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, lamps_background, 1.0f, 0);
    device->set_render_state(RS_AMBIENT, 0xFFFFFFFFu);
    device->begin_scene();
    v.render_model(false);
    device->end_scene();
    return read_back();
  }
};

bool lamp_pixel_differs(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return true;
  return false;
}

}  // namespace

TEST_F(deck_lamps_display, the_tugs_deck_lamps_sit_on_the_tug) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Tug", 0));
  frame* lamps = v->part_slots[vehicle_part_slot_count - 1];
  ASSERT_NE(lamps, nullptr) << "the tug's lights.x";
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  // Abeam to starboard, a little above the deck, the whole tug in view.
  camera_at_origin camera{{45, 6, 0}, 0.8f};
  camera.use(device);

  const std::vector<uint32_t> with_lamps = draw(*v);
  lamps->active = false;
  const std::vector<uint32_t> tug = draw(*v);
  lamps->active = true;
  ASSERT_EQ(with_lamps.size(), static_cast<size_t>(lamps_view_size) * lamps_view_size);
  ASSERT_EQ(tug.size(), with_lamps.size());

  const int n = static_cast<int>(lamps_view_size);
  const auto on_tug = [&](int x, int y) {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= n || py >= n) continue;
        const size_t j = static_cast<size_t>(py) * lamps_view_size + static_cast<size_t>(px);
        if (lamp_pixel_differs(tug[j], lamps_background)) return true;
      }
    return false;
  };
  size_t lamp_pixels = 0, in_the_air = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y) * lamps_view_size + static_cast<size_t>(x);
      if (!lamp_pixel_differs(with_lamps[i], tug[i])) continue;
      ++lamp_pixels;
      if (!on_tug(x, y)) ++in_the_air;
    }
  EXPECT_GT(lamp_pixels, 0u) << "the lamps in view";
  EXPECT_EQ(in_the_air, 0u) << "of " << lamp_pixels << " lamp pixels";
}
