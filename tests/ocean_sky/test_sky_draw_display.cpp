// The sky drawn on a real window (Xvfb) with the generated pictures: the
// dome's horizon and zenith, the sun's glare, the clouds by cover, the stars
// at night, rain streaks, the moon's phase and the globe from high up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "ocean_sky/globe.h"
#include "ocean_sky/cloud_puff_fog.h"
#include "ocean_sky/sky.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "support_sky.h"
#include "tools/datagen/earth_textures.h"
#include "tools/datagen/global_textures.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sky_maps.h"
#include "tools/datagen/sky_textures.h"

namespace {

// Both sides of the window in pixels. It is square to match the aspect of 1 in the projections,
// and at and the pixel loops rely on it.
constexpr int sky_view_size = 256;

// The shift binds tighter than the mask, so this takes one byte: 16 for red, 8 for green, 0 for
// blue.
int channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
// The plain sum of the three channels, from 0 to 765; the brightness thresholds in the tests are
// on this scale.
int brightness(uint32_t c) { return channel(c, 16) + channel(c, 8) + channel(c, 0); }

// Opens a real window and device and fills a test folder with generated pictures. A test aims with
// look or look_along, then calls begin_frame, its draws and end_frame, which returns the pixels.
// Without a display or a GL device the test is skipped.
struct sky_display : ::testing::Test {
  void SetUp() override {
    reset_sky_world();
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    gfx_reset_test_hooks();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "sky_display");
    register_class(cls);
    g_app.main_window =
        create_window(0, "sky_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, sky_view_size, sky_view_size, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    g_app.window_width = g_app.window_height = sky_view_size;
    ASSERT_TRUE(g_app.create_device());
    if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
    // Stays null when setup stops before this point, which tells TearDown that there is no device
    // to release.
    d = g_app.device;
    // The folder is made before the pictures, because they are written by relative paths.
    folder = std::make_unique<sky_test_folder>();
    ASSERT_TRUE(fs_create_directories("graphics"));
    ASSERT_TRUE(write_sky_maps("."));
    ASSERT_TRUE(write_sky_textures("."));
    ASSERT_TRUE(write_picture("graphics/sun.dds", make_sun(), image_file_format::dds));
    g_world.load_shaders();
    // The world gets pointers to the fixture's matrices, so look and the tests change the view by
    // assigning to the members.
    g_world.view_globals.world = &camera;
    g_world.view_globals.view = &view;
    g_world.view_globals.projection = &projection;
    g_world.view_globals.projection_near = &near_projection;
    g_world.view_globals.rotation = &rotation;
    g_world.view_globals.rotation_y = &heading;
    projection = mat4_perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f);
    near_projection = mat4_perspective_fov_lh(1.0f, 1.0f, 0.1f, 1000.0f);
    // On the zero meridian with zone 0, the local clock is universal time and close to solar time,
    // so 12 h puts the sun near its highest.
    g_world.camera_north = 40.0f;
    g_world.camera_east = 0.0f;
    g_world.time_zone = 0;
    g_world.fog_air = 20000.0f;
    g_world.fog_alt = 0.0f;
    g_world.cloud_base = 1000.0f;
    look(0.0f, 0.0f, 10.0f);
  }
  // Runs after a skipped or failed SetUp too, so the device and the window are each tested for
  // null first.
  void TearDown() override {
    // The effects hold the device; the application's reset drops its
    // pointer without a release.
    if (d) {
      g_scene.sky.release();
      g_scene.globe.release();
      g_world.release_resources();
      g_world.release_effects();
      g_app.release_device();
    }
    reset_sky_world();
    folder.reset();
    // The window goes after the device that draws into it, and its class after the window, since a
    // class in use cannot be unregistered.
    if (g_app.main_window) destroy_window(g_app.main_window);
    unregister_class("sky_display");
  }

  // The camera at a height (m) looking toward a heading (from north through
  // east) and a pitch (up positive), radians.
  void look(float heading_angle, float pitch, float height) {
    // A positive pitch in the rotation turns the view downward, so the sign is changed to make up
    // positive.
    camera = mat4_rotation_yaw_pitch_roll(heading_angle, -pitch, 0.0f);
    // Copied before the height is set below, so that it holds the turning alone without a
    // translation.
    rotation = camera;
    heading = mat4_rotation_y(heading_angle);
    camera.m[3][1] = height;
    g_world.camera_altitude = height;
    // Needs the finished camera, height included.
    mat4_inverse(view, camera);
  }
  // Looks along a direction in the world.
  void look_along(vec3 direction, float height) {
    // atan2 of east over north gives the heading, so {1, 0, 0} gives a quarter turn, east. The
    // direction may have any length, as only ratios count.
    const float h = std::atan2(direction.x, direction.z);
    const float p = std::atan2(direction.y, std::hypot(direction.x, direction.z));
    look(h, p, height);
  }

  // Sets the default states anew, so that nothing a former frame left behind reaches this one, and
  // clears to black. end_frame must follow to close the scene.
  void begin_frame() {
    g_app.set_default_states(true);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->begin_scene();
  }
  // Copies the back buffer into system memory and returns it row by row from the top. If a step
  // fails the result is empty, which is why tests assert that it is not.
  std::vector<uint32_t> end_frame() {
    d->end_scene();
    std::vector<uint32_t> pixels;
    gfx_surface* back = nullptr;
    gfx_surface* copy = nullptr;
    if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return pixels;
    if (d->create_offscreen_plain_surface(sky_view_size, sky_view_size, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(back, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        // Sized once the lock has succeeded, so that a failure leaves the vector empty instead of
        // full of zeros.
        pixels.resize(static_cast<size_t>(sky_view_size) * sky_view_size);
        // Rows are found by the pitch, which may be larger than 4 bytes times the width.
        for (int y = 0; y < sky_view_size; ++y)
          for (int x = 0; x < sky_view_size; ++x)
            std::memcpy(&pixels[static_cast<size_t>(y) * sky_view_size + x],
                        static_cast<uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
        copy->unlock_rect();
      }
    }
    if (copy) copy->release();
    back->release();
    // The top byte of this format carries no colour and may hold anything; without the mask, equal
    // pixels could compare as different.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  static uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * sky_view_size + x]; }

  std::vector<uint32_t> draw_sky() {
    begin_frame();
    g_scene.sky.render(0);
    return end_frame();
  }

  gfx_device* d = nullptr;
  std::unique_ptr<sky_test_folder> folder;
  mat4 camera = mat4_identity(), view = mat4_identity(), projection = mat4_identity();
  mat4 near_projection = mat4_identity(), rotation = mat4_identity(), heading = mat4_identity();
};

// The third row of the sun matrix runs from the sun toward the viewer, so it is negated. It holds
// good once update_lighting or the test has set the matrix.
vec3 toward_sun() {
  const mat4& m = g_scene.sky.sun_matrix;
  return {-m.m[2][0], -m.m[2][1], -m.m[2][2]};
}

}  // namespace

TEST_F(sky_display, the_dome_shows_fog_at_the_horizon_and_the_sky_colour_high_up) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 12.0f;
  s.update_lighting();
  // Looking away from the sun along the horizon.
  const vec3 sun = toward_sun();
  ASSERT_GT(sun.y, 0.3f) << "noon";
  // The opposite heading with no height keeps the sun's glare out of the picture and the horizon
  // in its middle.
  look_along({-sun.x, 0.0f, -sun.z}, 10.0f);
  const auto horizon = draw_sky();
  ASSERT_FALSE(horizon.empty());
  // Packed like a pixel, red in the high byte, so that channel can read both.
  const uint32_t fog = static_cast<uint32_t>(g_world.fog_color[0]) << 16 |
                       static_cast<uint32_t>(g_world.fog_color[1]) << 8 | static_cast<uint32_t>(g_world.fog_color[2]);
  int matching = 0;
  // Samples 16 columns, from 8 to 248, in the row just below the middle. At least 14 must lie
  // within 2 of the fog colour in each channel.
  for (int x = 8; x < sky_view_size; x += 16) {
    const uint32_t p = at(horizon, x, sky_view_size / 2 + 1);
    if (std::abs(channel(p, 16) - channel(fog, 16)) <= 2 && std::abs(channel(p, 8) - channel(fog, 8)) <= 2 &&
        std::abs(channel(p, 0) - channel(fog, 0)) <= 2)
      ++matching;
  }
  EXPECT_GE(matching, 14) << std::hex << at(horizon, sky_view_size / 2, sky_view_size / 2 + 1) << " fog " << fog;

  // Straight up in the morning, the sun low and out of the picture.
  g_world.time_of_day = 6.5f;
  s.update_lighting();
  // A height below 0.5 keeps the sun under 30 degrees, more than 60 from the zenith, while the
  // corners of the picture reach only about 38 degrees from it.
  ASSERT_LT(toward_sun().y, 0.5f);
  look(0.0f, 1.5707f, 10.0f);
  const auto zenith = draw_sky();
  const uint32_t top = at(zenith, sky_view_size / 2, sky_view_size / 2);
  // The sky colour runs from 0 to 1, unlike the fog colour above, and is scaled by 255 for the
  // comparison.
  const float sky[3] = {g_world.sky_color[0], g_world.sky_color[1], g_world.sky_color[2]};
  const int shifts[3] = {16, 8, 0};
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(channel(top, shifts[c]), 255.0f * sky[c], 40.0f) << std::hex << top << " channel " << c;
  EXPECT_GT(channel(top, 0), channel(top, 16) + 60) << "blue overhead";
}

TEST_F(sky_display, the_sun_glare_is_brightest_toward_the_sun) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 9.0f;
  s.update_lighting();
  // With the camera turned to the sun, the glare must be centred on pixel 128, 128.
  look_along(toward_sun(), 10.0f);
  const auto p = draw_sky();
  ASSERT_FALSE(p.empty());
  // The middle of the brightest pixels lies toward the sun.
  int brightest = 0;
  for (uint32_t c : p) brightest = std::max(brightest, brightness(c));
  // Many pixels can share the top brightness, so the positions of all within 3 of it are averaged
  // instead of taking a single one.
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < sky_view_size; ++y)
    for (int x = 0; x < sky_view_size; ++x)
      if (brightness(at(p, x, y)) >= brightest - 3) {
        sx += x;
        sy += y;
        ++n;
      }
  ASSERT_GT(n, 0);
  // Six pixels are about 1.5 degrees near the middle of a view 1 rad high.
  EXPECT_NEAR(sx / n, sky_view_size / 2, 6);
  EXPECT_NEAR(sy / n, sky_view_size / 2, 6);
  EXPECT_GT(brightest, brightness(at(p, 4, 4)) + 60) << "the glare stands out of the sky";
}

TEST_F(sky_display, the_dome_hides_whatever_lay_under_it_and_leaves_blending_on) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 10.0f;
  s.update_lighting();
  // Pitched up 0.3 rad in a view 1 rad high, the picture reaches about 0.2 rad below the horizon,
  // which the dome must cover too.
  look(0.4f, 0.3f, 10.0f);
  // Repeats begin_frame with a background of the caller's choice. The blending state is read
  // before the scene ends, right after the sky has been drawn.
  auto frame = [&](uint32_t background) {
    g_app.set_default_states(true);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, background, 1.0f, 0);
    d->begin_scene();
    s.render(0);
    uint32_t blending = 0;
    d->get_render_state(RS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, 1u);
    return end_frame();
  };
  // The two frames differ in nothing but the background, so any pixel that the dome leaves open or
  // partly transparent differs between them.
  const auto on_black = frame(0xFF000000u);
  const auto on_pink = frame(0xFFFF40C0u);
  ASSERT_EQ(on_black.size(), on_pink.size());
  ASSERT_FALSE(on_black.empty());
  int differing = 0;
  for (size_t i = 0; i < on_black.size(); ++i)
    if ((on_black[i] & 0xFFFFFFu) != (on_pink[i] & 0xFFFFFFu)) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_F(sky_display, the_cloud_pixels_change_with_the_cover) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 12.0f;
  s.update_lighting();
  look(0.0f, 0.6f, 10.0f);
  // The clock stays at this value for the three frames, so the cover is the one thing that
  // changes.
  g_world.now_ms = 1000;
  auto frame = [&](float cover) {
    // The cover is set before update, and the clouds are drawn after the sky so that they blend
    // over it.
    s.clouds.set_cover(cover);
    s.clouds.update();
    begin_frame();
    s.render(0);
    s.clouds.render();
    return end_frame();
  };
  const auto clear = frame(0.0f);
  EXPECT_EQ(s.clouds.puffs_drawn, 0);
  const auto some = frame(0.3f);
  EXPECT_GT(s.clouds.puffs_drawn, 0);
  const auto full = frame(1.0f);
  EXPECT_EQ(s.clouds.layer.texture_number, 8);
  auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(brightness(a[i]) - brightness(b[i])) > 12) ++n;
    return n;
  };
  // At least one pixel in fifty, 1310 of 65536, must change by more than 12 in brightness at each
  // step.
  EXPECT_GT(differing(clear, some), sky_view_size * sky_view_size / 50);
  EXPECT_GT(differing(some, full), sky_view_size * sky_view_size / 50);
}

TEST_F(sky_display, stars_show_at_night_and_not_by_day) {
  sky& s = g_scene.sky;
  s.load();
  look(0.0f, 1.2f, 10.0f);
  // A field of 0.3 rad instead of 1 enlarges what is drawn with the near projection about 3.6
  // times, so that single stars stand out.
  near_projection = mat4_perspective_fov_lh(0.3f, 1.0f, 0.1f, 1000.0f);
  auto bright_points = [&](float hour) {
    g_world.time_of_day = hour;
    s.update_lighting();
    const auto p = draw_sky();
    // Points well above the sky's colour around them.
    int n = 0;
    // The outermost rows and columns are left out, because each pixel is compared with two
    // diagonal neighbours.
    for (int y = 1; y + 1 < sky_view_size; ++y)
      for (int x = 1; x + 1 < sky_view_size; ++x) {
        const int b = brightness(at(p, x, y));
        // A pixel must exceed both opposite neighbours by 60, so a smooth slope or the edge of a
        // bright area is not counted as a star.
        if (b > brightness(at(p, x - 1, y - 1)) + 60 && b > brightness(at(p, x + 1, y + 1)) + 60) ++n;
      }
    return n;
  };
  EXPECT_GT(bright_points(0.0f), 3) << "night";
  EXPECT_EQ(bright_points(12.0f), 0) << "day";
}

TEST_F(sky_display, rain_streaks_show_against_the_sky) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 12.0f;
  s.update_lighting();
  look(0.0f, 0.1f, 10.0f);
  // Taken before the rain is set, with the same camera and light, so the later difference comes
  // from the rain.
  const auto dry = draw_sky();
  s.rain.set_intensity(0.5f);
  g_world.frame_time = 0.05f;
  // Three updates of 0.05 s let the rain run for 0.15 s before it is drawn.
  for (int i = 0; i < 3; ++i) s.rain.update();
  begin_frame();
  s.render(0);
  s.rain.render();
  const auto wet = end_frame();
  int changed = 0;
  for (size_t i = 0; i < dry.size(); ++i)
    if (std::abs(brightness(dry[i]) - brightness(wet[i])) > 15) ++changed;
  EXPECT_GT(changed, 50);
}

TEST_F(sky_display, the_moon_is_lit_on_the_sun_side_and_dark_at_new_moon) {
  sky& s = g_scene.sky;
  s.load();
  g_app.near_world = 0;  // no dome: the disc alone on black
  // The moon due north on the horizon, the camera looking at it.
  s.moon_matrix = mat4_rotation_yaw_pitch_roll(math_pi, 0.0f, 0.0f);
  look(0.0f, 0.0f, 10.0f);
  // A field of 0.08 rad, about 4.6 degrees, makes the disc large enough to sample 30 pixels either
  // side of its middle.
  projection = mat4_perspective_fov_lh(0.08f, 1.0f, 1.0f, 150000.0f);
  near_projection = mat4_perspective_fov_lh(0.08f, 1.0f, 0.1f, 1000.0f);
  s.moon_material.diffuse = s.moon_material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  // The sun due east: the moon's east half is lit.
  s.sun_matrix = mat4_rotation_yaw_pitch_roll(math_pi * 1.5f, 0.0f, 0.0f);
  s.sun_matrix.m[3][1] = -1000.0f;  // the sun layers out of the way
  // The fog top lies below the camera at 10 m, so that no fog dims the disc.
  g_world.fog_alt = -100.0f;
  const auto half = draw_sky();
  ASSERT_FALSE(half.empty());
  // Facing north, east is on the right, so the lit side is at the larger x.
  const int east = brightness(at(half, sky_view_size / 2 + 30, sky_view_size / 2));
  const int west = brightness(at(half, sky_view_size / 2 - 30, sky_view_size / 2));
  EXPECT_GT(east, west + 60) << east << " " << west;

  // New moon: the sun behind it; no ambient part left at phase 0.
  s.sun_matrix = s.moon_matrix;
  s.sun_matrix.m[3][1] = -1000.0f;
  s.moon_material.diffuse = s.moon_material.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  const auto dark = draw_sky();
  EXPECT_LT(brightness(at(dark, sky_view_size / 2, sky_view_size / 2)), 30);
}

TEST_F(sky_display, from_20_km_the_globe_shows_its_ring_and_land_and_sea) {
  ASSERT_TRUE(write_earth_textures("."));
  // The same generated heights tell the test where sea and land are, so no place has to be written
  // down here.
  const std::vector<float> heights = make_earth_heights();
  // A place at sea and one on land, both in mid latitudes.
  float sea_east = 0, land_east = 0;
  bool found_sea = false, found_land = false;
  // Walks along 20 north in steps of 2 degrees and keeps the first place of each kind whose 13 by
  // 13 samples, up to 3 degrees away, all agree. A coast near the spot could otherwise colour the
  // pixel under test.
  for (float e = -179.0f; e < 179.0f && !(found_sea && found_land); e += 2.0f) {
    bool all_sea = true, all_land = true;
    for (float de = -3.0f; de <= 3.0f; de += 0.5f)
      for (float dn = -3.0f; dn <= 3.0f; dn += 0.5f) {
        const bool sea = earth_is_sea(heights, e + de, 20.0f + dn);
        all_sea = all_sea && sea;
        all_land = all_land && !sea;
      }
    if (all_sea && !found_sea) {
      sea_east = e;
      found_sea = true;
    }
    if (all_land && !found_land) {
      land_east = e;
      found_land = true;
    }
  }
  ASSERT_TRUE(found_sea && found_land);
  sky& s = g_scene.sky;
  globe& g = g_scene.globe;
  s.load();
  g.init_device_objects();
  g_app.near_world = 0;
  // Morning: the sun's glint on the sea lies away from straight down.
  g_world.time_of_day = 8.5f;
  g_world.camera_north = 20.0f;
  g_world.far_distance = 600000.0f;
  // On the real Earth the horizon seen from 20 km up is about 505 km away, inside the far plane of
  // 600 km.
  projection = mat4_perspective_fov_lh(1.0f, 1.0f, 100.0f, 600000.0f);
  auto frame = [&](float east, float pitch) {
    g_world.camera_east = east;
    // One hour for each 15 degrees keeps 8.5 h a morning at either place: 100 west gives -6.67,
    // rounded to zone -7.
    g_world.time_zone = static_cast<int32_t>(std::lround(east / 15.0f));
    s.update_lighting();
    look(0.0f, pitch, 20000.0f);
    // The globe rebuilds at most once a second, so the clock moves on 2 s to let it follow the new
    // place.
    g_world.now_ms += 2000;
    g.update();
    begin_frame();
    // The atmosphere is drawn first and the globe last, so that the ground covers what lies behind
    // it.
    g.render_atmosphere();
    s.render(0);
    g.render_globe();
    return end_frame();
  };
  // Looking along the horizon: the ring's pale blue band.
  const auto horizon = frame(sea_east, -0.05f);
  ASSERT_FALSE(horizon.empty());
  // Counts pixels down the middle column that are bright in blue and have no more red than blue.
  int pale = 0;
  for (int y = 0; y < sky_view_size; ++y) {
    const uint32_t p = at(horizon, sky_view_size / 2, y);
    if (channel(p, 0) > 120 && channel(p, 0) >= channel(p, 16)) ++pale;
  }
  EXPECT_GT(pale, 2) << "the atmosphere ring at the horizon";
  // Straight down: the sea bluer than the land.
  const auto sea = frame(sea_east, -1.5f);
  const auto land = frame(land_east, -1.5f);
  const uint32_t below_sea = at(sea, sky_view_size / 2, sky_view_size / 2);
  const uint32_t below_land = at(land, sky_view_size / 2, sky_view_size / 2);
  // Blue less red compares the tint, so a place that is merely brighter overall does not pass as
  // bluer.
  const int sea_blue = channel(below_sea, 0) - channel(below_sea, 16);
  const int land_blue = channel(below_land, 0) - channel(below_land, 16);
  EXPECT_GT(sea_blue, land_blue + 20) << std::hex << below_sea << " " << below_land;
  EXPECT_GT(channel(below_land, 8), channel(below_land, 0)) << "green land " << std::hex << below_land;
}

// Puffs drawn as the outline of their picture's visible part, fogged at
// their vertices, give the pixels of the whole squares fogged per pixel,
// whatever mip level the sampler reads, seen from under the clouds (near
// puffs large, far ones small) and from above.
TEST_F(sky_display, puffs_cut_to_their_outlines_give_the_pixels_of_whole_squares) {
  sky& s = g_scene.sky;
  s.load();
  g_world.time_of_day = 12.0f;
  s.update_lighting();
  g_world.now_ms = 1000;
  // A camera and a cover, with the way the sampler picks mip levels: its filter, a bias added to
  // the level, and the most detailed level it may use. A least_level of 2 shuts out levels 0 and
  // 1.
  struct view_case {
    float heading, pitch, height, cover;
    uint32_t mip_filter;
    float bias;
    uint32_t least_level;
  };
  const view_case cases[] = {
      {0.0f, 0.6f, 10.0f, 0.5f, TEXF_NONE, 0.0f, 0},    {0.3f, 0.25f, 10.0f, 0.5f, TEXF_LINEAR, 0.0f, 0},
      {1.0f, 0.1f, 10.0f, 1.0f, TEXF_LINEAR, 1.0f, 0},  {2.0f, 0.4f, 10.0f, 1.0f, TEXF_POINT, 0.0f, 2},
      {0.5f, -0.4f, 2600.0f, 0.5f, TEXF_LINEAR, 0.0f, 0}, {4.0f, -0.1f, 2600.0f, 1.0f, TEXF_LINEAR, 0.5f, 0},
  };
  for (const view_case& k : cases) {
    look(k.heading, k.pitch, k.height);
    s.clouds.set_cover(k.cover);
    // Updated once for each case, outside the frames, so that both ways of drawing get the same
    // puffs.
    s.clouds.update();
    auto frame = [&](bool old_path) {
      // Both switches are globals: true draws whole squares with fog per pixel, false draws
      // outlines with fog at the vertices. They are set back to false before the lambda returns,
      // so later tests are not affected.
      g_cloud_puffs_untrimmed = old_path;
      g_cloud_puffs_pixel_fog = old_path;
      begin_frame();
      // Set after begin_frame, which sets the default states and could otherwise undo them.
      d->set_sampler_state(0, SAMP_MIPFILTER, k.mip_filter);
      // Sampler states are whole numbers, so the bias is passed as the bits of its float.
      d->set_sampler_state(0, SAMP_MIPMAPLODBIAS, gfx_float_bits(k.bias));
      d->set_sampler_state(0, SAMP_MAXMIPLEVEL, k.least_level);
      s.render(0);
      s.clouds.render();
      auto p = end_frame();
      d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
      d->set_sampler_state(0, SAMP_MIPMAPLODBIAS, 0);
      d->set_sampler_state(0, SAMP_MAXMIPLEVEL, 0);
      g_cloud_puffs_untrimmed = false;
      g_cloud_puffs_pixel_fog = false;
      return p;
    };
    const auto whole = frame(true);
    // Recording starts after the first frame, so that the draws searched below are those of the
    // outlines alone.
    d->set_recording(true);
    d->clear_recording();
    const auto cut = frame(false);
    uint32_t table_fog = 0;
    d->get_render_state(RS_FOGTABLEMODE, &table_fog);
    EXPECT_EQ(table_fog, FOG_EXP) << "per-pixel fog back after the puffs";
    size_t outlines = 0;
    const auto& pictures = s.clouds.puff_textures;
    for (const gfx_recorded_draw& r : d->recorded_draws()) {
      // A puff's draw is known by its picture on stage 0. Two triangles are a plain square, so any
      // other count means an outline.
      const bool puff = std::find(pictures.begin(), pictures.end(), r.textures[0]) != pictures.end();
      if (puff && r.primitive_count != 2) {
        ++outlines;
        EXPECT_EQ(r.render_states[RS_FOGTABLEMODE], FOG_NONE);
        EXPECT_EQ(r.render_states[RS_FOGVERTEXMODE], FOG_EXP);
      }
    }
    d->set_recording(false);
    d->clear_recording();
    ASSERT_EQ(whole.size(), cut.size());
    // Without this the comparison could pass on two skies that show no puffs at all.
    ASSERT_GT(s.clouds.puffs_drawn, 0) << k.heading;
    EXPECT_GT(outlines, 0u) << k.heading << " the puffs were drawn as outlines";
    size_t off = 0, changed = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (whole[i] != cut[i]) ++changed;
      for (int shift : {16, 8, 0})
        if (std::abs(channel(whole[i], shift) - channel(cut[i], shift)) > 1) {
          ++off;
          break;
        }
    }
    // One pixel in a thousand, 65 of 65536, may be off by more than that. The number that differ
    // at all appears in the message and is not tested.
    EXPECT_LE(off, whole.size() / 1000) << "heading " << k.heading << " height " << k.height << ", " << changed
                                        << " pixels differ at all";
  }
}
