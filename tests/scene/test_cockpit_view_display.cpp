// The own launch's cockpit view in the started harbour, as the program
// draws it once F1 puts the camera on board: the helmsman looks ahead past
// the mast on the cabin roof, which stands aside of the middle of the view
// and not in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

struct cockpit_view_display : world_window_test {
  cockpit_view_display() : world_window_test("cockpit_view_display", true) {}
};

bool pixels_apart(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return true;
  return false;
}

TEST_F(cockpit_view_display, the_launchs_mast_stands_aside_of_the_middle_of_the_helmsmans_view) {
  if (!start_world("situations\\Harbour Patrol.txt")) GTEST_SKIP() << "no GL device";
  vehicle* v = g_scene.own_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_STREQ(v->vehicle_name, "Harbour Launch");
  ASSERT_NE(v->model, nullptr);
  frame* mast = v->model->find_by_name("mast");
  ASSERT_NE(mast, nullptr) << "the launch's model has its mast";

  // F1: the camera on board, at the vehicle's eye.
  g_scene.handle_window_message(g_app.main_window, WM_KEYDOWN, VK_F1, 0);
  for (int i = 0; i < 3; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  ASSERT_EQ(g_scene.parent, v->view_frame) << "the camera rides at the eye";

  // The same frame drawn with and without the mast.
  g_scene.render_scene();
  const std::vector<uint32_t> with_mast = back_buffer_pixels();
  mast->active = false;
  g_scene.render_scene();
  const std::vector<uint32_t> without_mast = back_buffer_pixels();
  mast->active = true;
  ASSERT_EQ(with_mast.size(), static_cast<size_t>(world_view_width) * world_view_height);
  ASSERT_EQ(without_mast.size(), with_mast.size());

  // The middle fifth of the view's width, from its top down to the line of
  // sight; the mast stands on the roof, from the eye's height upward.
  size_t mast_pixels = 0, middle = 0;
  for (int y = 0; y < world_view_height / 2; ++y)
    for (int x = 2 * world_view_width / 5; x < 3 * world_view_width / 5; ++x) {
      const size_t i = static_cast<size_t>(y) * world_view_width + static_cast<size_t>(x);
      ++middle;
      if (pixels_apart(with_mast[i], without_mast[i])) ++mast_pixels;
    }
  EXPECT_LT(mast_pixels, middle / 100) << "of " << middle << " pixels in the middle of the view";
}

}  // namespace
