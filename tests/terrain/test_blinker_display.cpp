// Blinkers drawn on a real window (Xvfb) and read back over a run of frames
// with a fixed clock step: each of Sample Bay's marks lights and darkens as
// its definition says (to within one frame), in its own colour; the
// lighthouse shows the colour of the sector the camera stands in; by day no
// light shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "support_frames_display.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"
#include "tools/datagen/sample_bay_lights.h"

namespace {

// The clock step of the runs, s.
constexpr float step = 0.1f;

class blinker_display : public frames_display_test {
 protected:
  void SetUp() override {
    frames_display_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    std::filesystem::create_directories(root + "/common");
    ASSERT_TRUE(write_sample_bay_lights(root));
    // A plain white sprite: the read-back colour is the light's own.
    write_texture("graphics/light.dds", 16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    g_world.night = 1;
  }
  // A blinker of a definition of the data tree, its cycle started now.
  blinker* light(const char* definition, vec3 at) {
    blinker* b = nullptr;
    EXPECT_EQ(create_blinker(nullptr, &b), S_OK);
    made.push_back(b);
    b->load(definition, 1, 1, 1);
    b->set_position(at.x, at.y, at.z);
    b->phase = 0;
    b->phase_time = 0;
    return b;
  }
  // The brightest pixel within two of the light's place on the screen.
  uint32_t pixel_at_light(const std::vector<uint32_t>& p, const blinker* b) const {
    const vec3 w = b->light_sprite->world_position();
    const vec3 s = vec3_transform_coord(w, camera.view * camera.projection);
    const int cx = static_cast<int>((s.x * 0.5f + 0.5f) * view_side);
    const int cy = static_cast<int>((0.5f - s.y * 0.5f) * view_side);
    uint32_t best = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        if (x < 0 || y < 0 || x >= static_cast<int>(view_side) || y >= static_cast<int>(view_side)) continue;
        const uint32_t c = p[static_cast<size_t>(y) * view_side + static_cast<size_t>(x)];
        if (brightness(c) > brightness(best)) best = c;
      }
    return best;
  }
  static int brightness(uint32_t c) { return static_cast<int>(std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF})); }
  // Lit or dark after t seconds of the cycle, as the definition's phases
  // say (the blinker itself changes phase in the step after an end time,
  // hence the one frame of tolerance).
  static bool lit_at(const blinker* b, float t) {
    const float cycle = b->phase_end_times[static_cast<size_t>(b->phase_count - 1)];
    t = std::fmod(t, cycle);
    for (int32_t i = 0; i < b->phase_count; ++i)
      if (t <= b->phase_end_times[static_cast<size_t>(i)]) return b->phase_lit[static_cast<size_t>(i)] > 0;
    return b->phase_lit[0] > 0;
  }
  // One frame: the clock steps, every light updates, then all are drawn.
  std::vector<uint32_t> frame_after_step(const std::vector<blinker*>& lights) {
    g_world.frame_time = step;
    g_world.now_ms += 100;
    for (blinker* b : lights) b->update();
    return picture([&] {
      for (blinker* b : lights) b->render();
    });
  }
};

TEST_F(blinker_display, the_marks_blink_as_their_definitions_say) {
  struct mark {
    const char* definition;
    float x;
    int colour_shift;  // the channel that must lead: 16 red, 8 green, -1 white
  };
  const mark marks[] = {{"common\\lateral_red.def", -6, 16},
                        {"common\\lateral_green.def", -2, 8},
                        {"common\\cardinal_e.def", 2, -1},
                        {"common\\cardinal_w.def", 6, -1}};
  std::vector<blinker*> lights;
  for (const mark& m : marks) lights.push_back(light(m.definition, {300 + m.x, 20, 320}));
  // Level with the lights, which float at the sea's level (0) in this
  // world, and 20 m south of them.
  for (blinker* b : lights) b->update();
  const float light_height = lights[0]->light_sprite->world_position().y;
  for (blinker* b : lights) b->phase = 0, b->phase_time = 0;
  camera.place({300, light_height, 300}, 0);

  // 16 s: a whole cycle of the cardinals (15 s) and four of the laterals.
  constexpr int frames = 160;
  std::vector<std::vector<bool>> seen(lights.size());
  for (int k = 1; k <= frames; ++k) {
    const std::vector<uint32_t> p = frame_after_step(lights);
    for (size_t i = 0; i < lights.size(); ++i) {
      const uint32_t c = pixel_at_light(p, lights[i]);
      const bool on = brightness(c) > 100;
      seen[i].push_back(on);
      if (on && marks[i].colour_shift >= 0) {
        const int lead = static_cast<int>(c >> marks[i].colour_shift & 0xFF);
        EXPECT_GT(lead, brightness(c & ~(0xFFu << marks[i].colour_shift)) + 80)
            << marks[i].definition << " shows its colour";
      }
    }
  }
  for (size_t i = 0; i < lights.size(); ++i) {
    int mismatches = 0, changes_seen = 0, changes_expected = 0;
    for (int k = 1; k <= frames; ++k) {
      const float t = step * static_cast<float>(k);
      const bool on = seen[i][static_cast<size_t>(k - 1)];
      const bool near = on == lit_at(lights[i], t) || on == lit_at(lights[i], step * static_cast<float>(k - 1)) ||
                        on == lit_at(lights[i], step * static_cast<float>(k + 1));
      if (!near) ++mismatches;
      if (k > 1) {
        changes_seen += on != seen[i][static_cast<size_t>(k - 2)];
        changes_expected += lit_at(lights[i], t) != lit_at(lights[i], step * static_cast<float>(k - 1));
      }
    }
    EXPECT_EQ(mismatches, 0) << marks[i].definition;
    // A change at the window's end may fall one frame outside it.
    EXPECT_LE(std::abs(changes_seen - changes_expected), 1) << marks[i].definition;
    EXPECT_GT(changes_expected, 3) << marks[i].definition;
  }
}

TEST_F(blinker_display, the_lighthouse_shows_the_colour_of_the_cameras_sector) {
  blinker* b = light("common\\lighthouse.def", {300, 20, 320});
  g_world.frame_time = 0;
  b->update();
  const vec3 at = b->light_sprite->world_position();
  // Sectors from the definition: green from 2.8 rad, white from 3.3, red
  // from 3.8 round to 2.8 (through the two wrap entries).
  struct seen_from {
    float bearing;
    int r, g, b;  // 1: the channel is bright, 0: dark
  };
  const seen_from views[] = {{3.0f, 0, 1, 0}, {3.5f, 1, 1, 1}, {5.0f, 1, 0, 0}, {1.0f, 1, 0, 0}, {6.2f, 1, 0, 0}};
  for (const seen_from& v : views) {
    camera.place({at.x + 20 * std::sin(v.bearing), at.y, at.z + 20 * std::cos(v.bearing)}, v.bearing + 3.1415927f);
    b->phase = 0;
    b->phase_time = 0;
    const std::vector<uint32_t> p = picture([&] { b->render(); });
    const uint32_t c = pixel_at_light(p, b);
    EXPECT_EQ((c >> 16 & 0xFF) > 128, v.r == 1) << v.bearing << std::hex << " " << c;
    EXPECT_EQ((c >> 8 & 0xFF) > 128, v.g == 1) << v.bearing << std::hex << " " << c;
    EXPECT_EQ((c & 0xFF) > 128, v.b == 1) << v.bearing << std::hex << " " << c;
  }
}

TEST_F(blinker_display, by_day_no_light_shows_in_any_phase) {
  g_world.night = 0;
  blinker* b = light("common\\cardinal_n.def", {300, 20, 320});
  b->update();
  const float h = b->light_sprite->world_position().y;
  b->phase = 0, b->phase_time = 0;
  camera.place({300, h, 300}, 0);
  int lit = 0;
  for (int k = 0; k < 20; ++k) lit += lit_pixels(frame_after_step({b}), 20);
  EXPECT_EQ(lit, 0);
  // The same light at night does show.
  g_world.night = 1;
  for (int k = 0; k < 20; ++k) lit += lit_pixels(frame_after_step({b}), 20);
  EXPECT_GT(lit, 0);
}

}  // namespace
