// Parts of the generated fleet on the GL device (Xvfb), each drawn with
// and without the part: the launch's helm stands at the helmsman's hands,
// below the line of sight, so that it hides nothing of the view ahead; the
// tug's self-lit deck lamps sit on its own cabin and deck, none hangs in
// the air beside it (lit by themselves, such lamps showed as pale squares
// by day and glowing ones at night).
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

constexpr uint32_t parts_view_size = 256;
constexpr int parts_view_pixels = static_cast<int>(parts_view_size);
// A sky blue behind the vehicle.
constexpr uint32_t parts_background = 0xFF4080C0u;
// The scene's narrow field of view, rad.
constexpr float cockpit_fov = 0.785f;
// The part slot of the first steering wheel.
constexpr int helm_slot = 22;
// Pixels a lamp may lie from the tug's own picture: its edge.
constexpr int lamp_reach = 2;

bool pixels_differ(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return true;
  return false;
}

struct fleet_parts_display : vehicle_display_test {
  uint8_t saved_hide_water = g_app.hide_water;

  fleet_parts_display() : vehicle_display_test("fleet_parts", parts_view_size) {}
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

  // The vehicle in daylight, then without the part: the pixels the part
  // changes are true in `shown`; the picture without it is returned.
  std::vector<uint32_t> draw_with_and_without(vehicle& v, frame* part, std::vector<bool>* shown) {
    const auto draw = [&] {
      device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, parts_background, 1.0f, 0);
      device->set_render_state(RS_AMBIENT, 0xFFFFFFFFu);
      device->begin_scene();
      v.render_model(false);
      device->end_scene();
      return read_back();
    };
    const std::vector<uint32_t> with_part = draw();
    part->active = false;
    const std::vector<uint32_t> without_part = draw();
    part->active = true;
    shown->assign(with_part.size(), false);
    EXPECT_EQ(with_part.size(), static_cast<size_t>(parts_view_pixels) * parts_view_pixels);
    EXPECT_EQ(without_part.size(), with_part.size());
    for (size_t i = 0; i < with_part.size() && i < without_part.size(); ++i)
      (*shown)[i] = pixels_differ(with_part[i], without_part[i]);
    return without_part;
  }
};

}  // namespace

TEST_F(fleet_parts_display, the_launchs_helm_hides_nothing_of_the_view_ahead) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load(sample_motor_boat_folder, 0));
  frame* helm = v->part_slots[helm_slot];
  ASSERT_NE(helm, nullptr) << "the launch's wheel.x";
  // The eye 10 m short of the origin, which it looks at level along the bow.
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  const vec3 eye = v->view_frame->world_position();
  v->frame->set_position(-eye.x, -eye.y, -eye.z - 10);
  v->frame->update_world();
  camera_at_origin camera{{0, 0, -10}, cockpit_fov};
  camera.use(device);

  std::vector<bool> shown;
  draw_with_and_without(*v, helm, &shown);
  // Where the helm shows, from the top row down to the level of the eye
  // (the middle row) and over the lower half.
  size_t above = 0, below = 0;
  for (int y = 0; y < parts_view_pixels; ++y)
    for (int x = 0; x < parts_view_pixels; ++x)
      if (shown[static_cast<size_t>(y) * parts_view_size + static_cast<size_t>(x)])
        (y <= parts_view_pixels / 2 ? above : below) += 1;
  EXPECT_EQ(above, 0u) << below << " pixels of it below the eye";
}

TEST_F(fleet_parts_display, the_tugs_deck_lamps_sit_on_the_tug) {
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

  std::vector<bool> shown;
  const std::vector<uint32_t> tug = draw_with_and_without(*v, lamps, &shown);
  const auto on_tug = [&](int x, int y) {
    for (int py = y - lamp_reach; py <= y + lamp_reach; ++py)
      for (int px = x - lamp_reach; px <= x + lamp_reach; ++px) {
        if (px < 0 || py < 0 || px >= parts_view_pixels || py >= parts_view_pixels) continue;
        if (pixels_differ(tug[static_cast<size_t>(py) * parts_view_size + static_cast<size_t>(px)], parts_background))
          return true;
      }
    return false;
  };
  size_t lamp_pixels = 0, in_the_air = 0;
  for (int y = 0; y < parts_view_pixels; ++y)
    for (int x = 0; x < parts_view_pixels; ++x) {
      if (!shown[static_cast<size_t>(y) * parts_view_size + static_cast<size_t>(x)]) continue;
      ++lamp_pixels;
      if (!on_tug(x, y)) ++in_the_air;
    }
  EXPECT_GT(lamp_pixels, 0u) << "the lamps in view";
  EXPECT_EQ(in_the_air, 0u) << "of " << lamp_pixels << " lamp pixels";
}
