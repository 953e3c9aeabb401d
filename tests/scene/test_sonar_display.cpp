// The sonar picture over the harbour basin, drawn and read back: the water
// column's texels carry the echo ramp's colour for their depth, land above
// the source stays the clear grey, and the own launch is not in its own
// picture; another vessel shows on the forward fan at its bearing and range,
// and where it is not, nothing but the floor is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/globals.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

struct sonar_display : world_window_test {
  sonar_display() : world_window_test("sonar_display", true) {}
};

// The echo ramp's green over red at depth fraction f.
float ramp_ratio(float f) {
  const float j = f * 1023.0f;
  return (255.0f - j / 2) / (255.0f - j / 4);
}

float ratio_of(uint32_t texel) {
  const float red = static_cast<float>((texel >> 16) & 0xFF), green = static_cast<float>((texel >> 8) & 0xFF);
  return red > 0 ? green / red : -1;
}

TEST_F(sonar_display, the_2d_picture_over_the_basin) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  ASSERT_TRUE(g_gui.toggle_page(sonar_window_proc));
  for (int i = 0; i < 2; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  naval_sonar& sonar = g_sonars[1];
  ASSERT_EQ(sonar.instance_index, 1);
  const vec3 p = own_source_position();
  const float heading = own_source_heading();
  constexpr float depth = 50, range = 100;
  sonar.render_picture(p.x, p.y, p.z, range, depth, -heading, 1);
  gfx_texture* target = g_world.pass_textures[picture_sonar_1];
  ASSERT_NE(target, nullptr);
  const uint32_t size = target->level_width(0);
  const std::vector<uint32_t> texels = target_texels(target);
  ASSERT_EQ(texels.size(), static_cast<size_t>(size) * size);
  mat4 to_world;
  ASSERT_TRUE(mat4_inverse(to_world, g_world.sonar_view));
  int water = 0, water_right = 0, land = 0, land_grey = 0;
  constexpr int step = 16;
  for (uint32_t row = step / 2; row < size; row += step) {
    for (uint32_t column = step / 2; column < size; column += step) {
      const float vx = (static_cast<float>(column) + 0.5f) / (size / 2.0f) - 1;
      const float vy = 1 - (static_cast<float>(row) + 0.5f) / (size / 2.0f);
      const vec3 at = vec3_transform_coord({vx * range, vy * range, 0}, to_world);
      float ground = 0;
      g_world.ground_altitude(at.x, at.z, &ground);
      const float f = (p.y - ground) / depth;
      const uint32_t texel = texels[static_cast<size_t>(row) * size + column] & 0xFFFFFFu;
      if (f > 0.1f && f < 0.9f) {
        ++water;
        if (std::fabs(ratio_of(texel) - ramp_ratio(f)) < 0.05f) ++water_right;
      } else if (f < -0.1f) {
        ++land;
        if (texel == 0x808080u) ++land_grey;
      }
    }
  }
  ASSERT_GT(water, 20) << "the basin lies under the launch";
  EXPECT_GT(water_right, water * 8 / 10) << "the bottom coloured by its depth";
  if (land > 0) {
    EXPECT_GT(land_grey, land * 8 / 10) << "land above the source is not drawn";
  }
  // Straight below the source: the basin's floor, not the launch's own hull.
  float ground = 0;
  g_world.ground_altitude(p.x, p.z, &ground);
  const uint32_t centre = texels[static_cast<size_t>(size / 2) * size + size / 2] & 0xFFFFFFu;
  EXPECT_NEAR(ratio_of(centre), ramp_ratio((p.y - ground) / depth), 0.05f);
  g_gui.toggle_page(sonar_window_proc);
}

// The forward fan as the page draws it: window units per unit of the
// picture's 2u - 1 and 1 - 2v, from the recorded fan triangles (the centre
// carries the picture's middle).
struct drawn_fan {
  float cx = 0, cy = 0, rx = 0, ry = 0;
  bool found = false;
};

drawn_fan fan_of(const std::vector<gfx_recorded_draw>& draws, const gfx_texture* picture) {
  drawn_fan f;
  for (const gfx_recorded_draw& d : draws) {
    if (d.textures[0] != picture || d.primitive_type != PT_TRIANGLELIST) continue;
    const std::vector<gfx_decoded_vertex> v = d.expanded();
    if (v.size() < 3) continue;
    // Arc points with the smallest and largest u, and the smallest v.
    auto by = [&](int axis, bool largest) {
      return *std::max_element(v.begin(), v.end(), [&](const gfx_decoded_vertex& a, const gfx_decoded_vertex& b) {
        const float ka = axis ? a.tex[0].y : a.tex[0].x, kb = axis ? b.tex[0].y : b.tex[0].x;
        return largest ? ka < kb : ka > kb;
      });
    };
    const gfx_decoded_vertex left = by(0, false), right = by(0, true), top = by(1, false);
    for (const gfx_decoded_vertex& p : v)
      if (p.tex[0].x == 0.5f && p.tex[0].y == 0.5f) {
        f.cx = p.position.x;
        f.cy = p.position.y;
      }
    // Window units per unit of 2u - 1 and of 1 - 2v.
    f.rx = (right.position.x - left.position.x) / (2 * (right.tex[0].x - left.tex[0].x));
    f.ry = (top.position.y - f.cy) / (1 - 2 * top.tex[0].y);
    f.found = f.rx > 0 && f.ry > 0;
  }
  return f;
}

TEST_F(sonar_display, a_vessel_shows_on_the_fan_at_its_bearing_and_range_and_nothing_where_it_is_not) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  vehicle* own = g_scene.own_vehicle;
  ASSERT_NE(own, nullptr);
  vehicle* other = nullptr;
  for (vehicle* v : g_scene.vehicles)
    if (v && v != own && v->model_frame && !other) other = v;
  ASSERT_NE(other, nullptr) << "the harbour has another vessel";
  ASSERT_TRUE(g_gui.toggle_page(sonar_window_proc));
  gui_window* page = g_gui.find_page(sonar_window_proc);
  ASSERT_NE(page, nullptr);
  naval_sonar& sonar = g_sonars[1];
  sonar.mode = 0;
  g_scene.update();
  g_scene.render_scene();

  const vec3 p = own_source_position();
  const float heading = own_source_heading();
  constexpr float depth = 20, range = 100, distance = 40;
  // Ahead and starboard from the launch's own frame (left-handed: +x is
  // starboard, +z ahead), flattened.
  auto flat = [](vec3 a) {
    const float n = std::hypot(a.x, a.z);
    return vec3{a.x / n, 0, a.z / n};
  };
  const vec3 ahead = flat({own->frame->world.m[2][0], 0, own->frame->world.m[2][2]});
  const vec3 starboard = flat({own->frame->world.m[0][0], 0, own->frame->world.m[0][2]});
  // The first bearing whose spot lies over water deeper than the hull.
  float bearing = 1000;
  vec3 spot{};
  for (float b : {30.0f, -30.0f, 60.0f, -60.0f, 0.0f}) {
    const float a = b / 57.29578f;
    const vec3 at = p + (ahead * std::cos(a) + starboard * std::sin(a)) * distance;
    float ground = 0;
    g_world.ground_altitude(at.x, at.z, &ground);
    if (ground < p.y - 5) {
      bearing = b;
      spot = at;
      break;
    }
  }
  ASSERT_LT(bearing, 999) << "water round the launch";
  const vec3 kept = other->frame->world_position();

  // The picture the page would order, with the vessel where the scene
  // finds it: far off, then at the spot.
  gfx_texture* picture = g_world.pass_textures[picture_sonar_1];
  auto picture_with_vessel_at = [&](vec3 at) {
    other->frame->set_position(at.x, kept.y, at.z);
    g_scene.render_scene();
    sonar.render_picture(p.x, p.y, p.z, range, depth, -heading, 0);
    return target_texels(picture);
  };
  const std::vector<uint32_t> empty = picture_with_vessel_at(p + ahead * 3000.0f);
  EXPECT_GT(other->model_frame->camera_distance, range);
  const std::vector<uint32_t> with = picture_with_vessel_at(spot);
  EXPECT_LT(other->model_frame->camera_distance, range) << "the camera is near the launch";
  other->frame->set_position(kept.x, kept.y, kept.z);
  ASSERT_NE(picture, nullptr);
  const uint32_t size = picture->level_width(0);
  ASSERT_EQ(with.size(), static_cast<size_t>(size) * size);

  // The texels the vessel changed; nothing but the floor there without it.
  mat4 to_world;
  ASSERT_TRUE(mat4_inverse(to_world, g_world.sonar_view));
  double su = 0, sv = 0;
  int changed = 0, floor_without = 0;
  for (uint32_t row = 0; row < size; ++row)
    for (uint32_t column = 0; column < size; ++column) {
      const size_t i = static_cast<size_t>(row) * size + column;
      if ((with[i] & 0xFFFFFFu) == (empty[i] & 0xFFFFFFu)) continue;
      ++changed;
      su += (column + 0.5) / size;
      sv += (row + 0.5) / size;
      const float vx = (static_cast<float>(column) + 0.5f) / (size / 2.0f) - 1;
      const float vy = 1 - (static_cast<float>(row) + 0.5f) / (size / 2.0f);
      const vec3 at = vec3_transform_coord({vx * range, vy * range, 0}, to_world);
      float ground = 0;
      g_world.ground_altitude(at.x, at.z, &ground);
      floor_without += std::fabs(ratio_of(empty[i] & 0xFFFFFFu) - ramp_ratio((p.y - ground) / depth)) < 0.05f;
    }
  // The sloop's submerged hull: some 10 m² at 0.2 m a texel, 250 texels.
  ASSERT_GT(changed, 100) << "the vessel is drawn";
  EXPECT_GT(floor_without, changed * 9 / 10) << "without it the floor shows there";

  // Onto the fan as the page draws it: its right is the picture's right and
  // its top the picture's top, so the vessel's bearing is clockwise from the
  // top, its range a share of the fan's radius.
  gfx_device* device = g_app.device;
  device->clear_recording();
  device->set_recording(true);
  sonar_window_main(sonar, page, event_draw);
  device->set_recording(false);
  const drawn_fan fan = fan_of(device->recorded_draws(), picture);
  device->clear_recording();
  ASSERT_TRUE(fan.found) << "the forward fan shows the picture, not mirrored";
  const float dx = static_cast<float>(2 * su / changed - 1), dy = static_cast<float>(1 - 2 * sv / changed);
  EXPECT_NEAR(std::atan2(dx, dy) * 57.29578f, bearing, 4.0f);
  EXPECT_NEAR(std::hypot(dx, dy), distance / range, 0.05f);
  g_gui.toggle_page(sonar_window_proc);
}

}  // namespace
