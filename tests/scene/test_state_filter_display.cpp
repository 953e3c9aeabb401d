// The world's frame with its vehicles (the harbour's seven, and the 23 of
// the sample fleet from the fleet's own camera) drawn with unchanged
// materials, transforms and effect constants left out of the uploads looks
// as drawn with every value sent again, and sends fewer uploads.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_state_filter.h"
#include "support_world_frame.h"

namespace {

struct state_filter_display : world_window_test {
  state_filter_display() : world_window_test("state_filter_display", true) {}
  void TearDown() override {
    gfx_set_state_filtering(true);
    world_window_test::TearDown();
  }

  struct drawn {
    std::vector<uint32_t> pixels;
    uint64_t uploads = 0, draws = 0;
  };
  static drawn frame_now(bool filtering) {
    gfx_set_state_filtering(filtering);
    const gfx_device::work_counters before = g_app.device->counters_;
    g_scene.render_scene();
    drawn d;
    d.uploads = g_app.device->counters_.uniform_uploads - before.uniform_uploads;
    d.draws = g_app.device->counters_.draws - before.draws;
    d.pixels = back_buffer_pixels();
    gfx_set_state_filtering(true);
    return d;
  }

  static void expect_the_same_frame(int vehicles) {
    ASSERT_EQ(g_scene.present_vehicle_count(), vehicles);
    const drawn every = frame_now(false), filtered = frame_now(true), every_again = frame_now(false);
    ASSERT_EQ(every.pixels.size(), static_cast<size_t>(world_view_width) * world_view_height);
    // The world stood still between the frames.
    ASSERT_GE(share_alike(every.pixels, every_again.pixels), 0.999);
    EXPECT_GE(share_alike(every.pixels, filtered.pixels), 0.999);
    EXPECT_EQ(filtered.draws, every.draws);
    EXPECT_LT(filtered.uploads, every.uploads);
  }
};

}  // namespace

TEST_F(state_filter_display, the_harbour_frame_with_filtered_uploads_looks_as_with_every_value_sent) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  expect_the_same_frame(7);
}

TEST_F(state_filter_display, the_fleet_frame_with_filtered_uploads_looks_as_with_every_value_sent) {
  if (!start_world("situations\\Sample Bay Fleet.txt")) GTEST_SKIP() << "no GL device";
  expect_the_same_frame(23);
}
