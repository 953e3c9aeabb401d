// The sample situations the build generates, started as the program starts
// them and left alone for their first two minutes: every vehicle in them,
// under way on its autopilot, moored, at rest ashore or flying its script,
// keeps whole; none capsizes, runs into a mark or another vehicle, or
// breaks and freezes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the clock's longest frame step; the bodies still move in sub-steps
// of 10 ms.
constexpr uint32_t left_alone_step_ms = 100;
constexpr int left_alone_minutes = 2;
constexpr int left_alone_frames = left_alone_minutes * 60 * 1000 / static_cast<int>(left_alone_step_ms);

struct sample_situations_display : world_window_test {
  sample_situations_display() : world_window_test("sample_situations_display", true) {}
};

TEST_F(sample_situations_display, no_vehicle_of_a_sample_situation_left_alone_breaks_in_its_first_minutes) {
  // Island Flight is left out: its one vehicle is the user's trainer aloft,
  // which with no hand on its controls spirals down as a light airplane
  // does.
  const char* const situations[] = {"Sample Bay Fleet", "Harbour Departure", "Sailing Race Start", "Harbour Patrol",
                                    "Boat Yard"};
  if (!start_world()) GTEST_SKIP() << "no GL device";
  // The passes that only draw (the water's reflection and refraction, the
  // shadows) are left out: the test looks at the bodies, not at pictures.
  g_scene.terrain.use_refmap = g_scene.terrain.use_refrac = 0;
  g_app.can_shadows = 0;
  use_fixed_frame_clock(left_alone_step_ms);
  for (const char* name : situations) {
    SCOPED_TRACE(name);
    const std::string path = std::string("situations\\") + name + ".txt";
    ASSERT_TRUE(g_scene.load_situation(path.c_str()));
    const int32_t n = g_scene.present_vehicle_count();
    ASSERT_GT(n, 0);
    bool whole = true;
    for (int f = 0; f < left_alone_frames && whole; ++f) {
      g_scene.update();
      for (int32_t i = 0; i < n && whole; ++i) {
        const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
        if (!v.crashed && !(v.main_element && v.main_element->broken)) continue;
        ADD_FAILURE() << v.vehicle_name << " (" << i << ") breaks after " << (f + 1) * left_alone_step_ms << " ms: \"" << g_world.status_text << "\"";
        whole = false;
      }
    }
  }
}

}  // namespace
