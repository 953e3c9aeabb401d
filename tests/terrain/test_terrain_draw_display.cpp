// The land drawn on a real window (Xvfb) and read back: the rule's colour,
// fog by distance, caustics moving on the sea floor, and the land's own
// programs compiling.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/log.h"
#include "platform/math/math.h"
#include "terrain/terrain.h"

namespace {

// A small picture is enough, as only its centre pixel, (80, 60), is ever read.
constexpr int view_width = 160, view_height = 120;

// Global because the log sink is a plain function that cannot carry a fixture. Only lines that
// mention compiling or linking are kept, and the tests turn each of them into a failure.
std::vector<std::string> gl_messages;
void collect(const char* line) {
  if (std::strstr(line, "compile") || std::strstr(line, "link")) gl_messages.emplace_back(line);
}

// One texel colour in every slice of an edge^3 volume (slice 0 its own).
gfx_volume_texture* filled_volume(gfx_device* d, uint32_t slice0, uint32_t others) {
  constexpr uint32_t edge = 16;
  gfx_volume_texture* v = nullptr;
  if (d->create_volume_texture(edge, edge, edge, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &v) != S_OK) return nullptr;
  gfx_locked_box box;
  if (v->lock_box(0, &box, nullptr, 0) == S_OK) {
    for (uint32_t s = 0; s < edge; ++s)
      for (uint32_t y = 0; y < edge; ++y) {
        // The pitches are in bytes and may be larger than the 16 texels of a row, so each row's
        // address is worked out from them rather than by running on from the last.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(box.bits) + s * static_cast<uint32_t>(box.slice_pitch) +
                                                y * static_cast<uint32_t>(box.row_pitch));
        for (uint32_t x = 0; x < edge; ++x) row[x] = s == 0 ? slice0 : others;
      }
    v->unlock_box(0);
  }
  return v;
}

// Needs a real window and GL device and is skipped without them. GoogleTest runs TearDown after a
// skipped or failed SetUp too, which is why the clean-up tests its pointers before use.
struct terrain_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    gfx_reset_test_hooks();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "terrain_display");
    register_class(cls);
    g_app.main_window =
        create_window(0, "terrain_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    gl_messages.clear();
    set_platform_log_sink(collect);
    ASSERT_TRUE(g_app.create_device());
    if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
    d = g_app.device;
    g_world.load_effects();
    ASSERT_NE(g_world.terrain_effect, nullptr);
    g_app.use_curvature = 0;
    // The world gets a pointer to the fixture's own matrix, so TearDown has to put the neutral
    // pointers back before the fixture is gone.
    g_world.view_globals.world = &camera;
    g_world.sun_light = nullptr;
    g_world.sun_light_record.direction = {0.0f, -1.0f, 0.0f};
    g_world.sun_light_record.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    g_world.sun_light_record.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    // Fog is pushed so far out that it leaves the colours alone; a test that wants fog sets its
    // own distances.
    g_world.fog_air = g_world.fog_max = 1e9f;
    g_world.fog_alt = 1e6f;
    g_world.fog_color = {255, 0, 255};
    g_world.water_level = 0.0f;
    g_world.default_ground_height = -100.0f;

    land = std::make_unique<terrain>();
    // A 64 x 64 grid of 30 m cells whose south-west corner lies at the
    // world origin: patch (7, 7) covers columns and rows 0 to 32.
    land->rows = land->cols = 64;
    // The heights are left unset here, unlike the two maps below, which start at zero. A test
    // therefore has to call set_heights before it draws.
    land->elevations.reset(new int16_t[64 * 64]);
    land->texture_map.reset(new uint8_t[64 * 64]());
    land->levelled_map.reset(new uint8_t[64 * 64]());
    land->create_patch_grids();
    // Patch 7 starts at -7680 + 7 x 960 = -960 from the grid's middle; the offset of 960 m brings
    // that to 0. Its 960 m are 32 cells of 30 m.
    land->grid_offset = {960.0f, 0.0f, 960.0f};
    // Only slice 0 has the rule's colour; the others are green, so a draw that samples the wrong
    // slice shows at once.
    land->textures[0] = filled_volume(d, rule_colour, 0xFF00FF00u);
    for (int k = 1; k < 5; ++k) land->textures[static_cast<size_t>(k)] = filled_volume(d, rule_colour, 0xFF00FF00u);
    // Mid grey detail leaves the colour as it is (detail x 2).
    land->textures[5] = filled_volume(d, 0xFF808080u, 0xFF808080u);
    land->textures[6] = filled_volume(d, 0xFF8080FFu, 0xFF8080FFu);
    land->textures[7] = filled_volume(d, 0xFF8080FFu, 0xFF8080FFu);
  }
  // Textures, grids and programs are released before the device, and the window goes after the
  // device that draws into it.
  void TearDown() override {
    set_platform_log_sink(nullptr);
    if (land) {
      land->release_textures();
      land->release_grids();
      for (gfx_vertex_shader*& s : land->vertex_shaders)
        if (s) s->release(), s = nullptr;
      for (gfx_pixel_shader*& s : land->pixel_shaders)
        if (s) s->release(), s = nullptr;
      land.reset();
    }
    for (gfx_texture*& t : caustics)
      if (t) t->release(), t = nullptr;
    for (gfx_texture** map : {&g_world.reflection_texture, &g_world.refraction_texture})
      if (*map) (*map)->release(), *map = nullptr;
    g_world.waves_on = g_world.reflection_maps_on = 0;
    g_world.light_color = {1.0f, 1.0f, 1.0f};
    g_world.fog_distance = 10000.0f;
    g_world.sea_r = 0;
    g_world.sea_g = 64;
    g_world.sea_b = 96;
    g_world.wave_textures = {};
    g_world.release_effects();
    g_world.view_globals = neutral_view_pointers();
    g_world.sun_light_record = initial_sun_light();
    g_world.fog_air = 10000.0f;
    g_world.fog_max = 150000.0f;
    g_world.fog_alt = 1000.0f;
    g_world.fog_sea = 50.0f;
    g_world.fog_color = {225, 240, 255};
    g_app.use_curvature = 1;
    if (d) {
      d->set_vertex_shader(nullptr);
      d->set_pixel_shader(nullptr);
    }
    g_app.release_device();
    if (g_app.main_window) destroy_window(g_app.main_window);
    g_app.main_window = nullptr;
    unregister_class("terrain_display");
  }

  // Makes the whole grid level and refills the patches, since the draws use the patches' vertices
  // and not the heights themselves.
  void set_heights(int16_t h) {
    for (int k = 0; k < 64 * 64; ++k) land->elevations[static_cast<size_t>(k)] = h;
    land->update_patches();
  }

  // Looking straight down on (480, 0, 480), north up the screen.
  void look_down_from(float height) {
    // The up vector is +z here, because the view runs along the y axis and (0, 1, 0) would be
    // parallel to it.
    const vec3 eye{480.0f, height, 480.0f};
    const mat4 view = mat4_look_at_lh(eye, {480.0f, 0.0f, 480.0f}, {0.0f, 0.0f, 1.0f});
    const mat4 projection =
        mat4_perspective_fov_lh(1.0f, static_cast<float>(view_width) / view_height, 1.0f, 100000.0f);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    // The position is given a second time through the camera matrix, which the world's view
    // pointer refers to. It has to agree with the device's view, or fog and highlights would be
    // worked out from another place.
    camera = mat4_identity();
    camera.m[3][0] = eye.x;
    camera.m[3][1] = eye.y;
    camera.m[3][2] = eye.z;
  }

  // The centre pixel after one draw of the land.
  template <class draw_fn>
  uint32_t centre_after(draw_fn draw) {
    // Every picture starts from the default states and a black, cleared target, so two calls in
    // one test do not affect each other.
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->begin_scene();
    draw();
    d->end_scene();
    gfx_surface* back = nullptr;
    gfx_surface* copy = nullptr;
    uint32_t c = 0;
    // If any step of the reading fails, the result is 0, plain black, which the colour checks then
    // report as a mismatch.
    if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return 0;
    if (d->create_offscreen_plain_surface(view_width, view_height, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(back, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        // Row 60 and, at 4 bytes a pixel, byte 320 within it. The unused top byte is masked off at
        // the end.
        std::memcpy(&c, static_cast<uint8_t*>(locked.bits) + (view_height / 2) * locked.pitch + 4 * (view_width / 2), 4);
        copy->unlock_rect();
      }
    }
    if (copy) copy->release();
    back->release();
    return c & 0xFFFFFF;
  }

  // Looking at (480, 0, 480) from the south, `slant` rad off the vertical.
  void look_slanted(float height, float slant) {
    // The eye moves south by height x tan(slant): from 100 m at 60 degrees that is about 173 m, so
    // z is about 307. The view is no longer vertical, and +y can serve as the up vector.
    const vec3 eye{480.0f, height, 480.0f - height * std::tan(slant)};
    const mat4 view = mat4_look_at_lh(eye, {480.0f, 0.0f, 480.0f}, {0.0f, 1.0f, 0.0f});
    const mat4 projection =
        mat4_perspective_fov_lh(1.0f, static_cast<float>(view_width) / view_height, 1.0f, 100000.0f);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    camera = mat4_identity();
    camera.m[3][0] = eye.x;
    camera.m[3][1] = eye.y;
    camera.m[3][2] = eye.z;
  }

  // Flat water (no sea mesh, no ripples) without fog, lit from the side so
  // that no sun glint lies in the picture's centre.
  void calm_flat_water() {
    ASSERT_NE(g_world.water_effect, nullptr);
    g_world.waves_on = 0;
    g_world.camera_above_water = 1;
    g_world.fog_distance = 1e9f;
    g_world.sun_light_record.direction = {0.6f, -0.8f, 0.0f};
    land->k_bump = 0.0f;
  }

  static int channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
  // Sum of the differences in red, green and blue, from 0 for equal colours to 765 for black
  // against white. A limit of 12 allows about 4 in each channel.
  static int distance(uint32_t a, uint32_t b) {
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
           std::abs(channel(a, 0) - channel(b, 0));
  }

  static constexpr uint32_t rule_colour = 0xFFC06020u;
  gfx_device* d = nullptr;
  std::unique_ptr<terrain> land;
  mat4 camera = mat4_identity();
  std::array<gfx_texture*, 2> caustics{};
};

TEST_F(terrain_display, land_shows_its_rules_colour_lit_from_above) {
  set_heights(10);
  look_down_from(300.0f);
  const uint32_t c = centre_after([&] { land->render_shaded(); });
  EXPECT_LE(distance(c, rule_colour & 0xFFFFFF), 12) << std::hex << c;
  // The plain fixed-function pass samples the same slice.
  const uint32_t plain = centre_after([&] {
    d->set_transform(TS_WORLD, &g_world.identity_matrix);
    g_app.fog_distance = 1e9f;
    // Fog and lighting are switched off so that the pixel is the texture's colour alone, and on
    // again for whatever follows.
    d->set_render_state(RS_FOGENABLE, 0);
    d->set_render_state(RS_LIGHTING, 0);
    land->render_textured_all(false);
    d->set_render_state(RS_LIGHTING, 1);
    d->set_render_state(RS_FOGENABLE, 1);
  });
  EXPECT_LE(distance(plain, rule_colour & 0xFFFFFF), 12) << std::hex << plain;
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

// The ground lies at 10 m, so the eye is 190 m and then 3990 m above it, well within and beyond
// the fog distance of 3000 m.
TEST_F(terrain_display, far_land_lies_deeper_in_the_fog_than_near_land) {
  set_heights(10);
  g_world.fog_air = 3000.0f;
  g_world.fog_max = 3000.0f;
  const uint32_t fog = 0xFF00FFu;
  look_down_from(200.0f);
  const uint32_t near = centre_after([&] { land->render_shaded(); });
  look_down_from(4000.0f);
  const uint32_t far = centre_after([&] { land->render_shaded(); });
  EXPECT_LT(distance(far, fog), distance(near, fog)) << std::hex << near << " " << far;
  EXPECT_LE(distance(near, rule_colour & 0xFFFFFF), 80) << std::hex << near;
}

TEST_F(terrain_display, caustics_move_on_the_sea_floor) {
  set_heights(-10);
  g_world.fog_sea = 1e6f;
  g_world.underwater_brightness = 1.0f;
  // Black and white stand for two frames of the caustics: black adds no light to the floor, white
  // the most. caustic_frame picks between them.
  g_app.create_filled_texture(&caustics[0], 4, 4, true, 0xFF000000u);
  g_app.create_filled_texture(&caustics[1], 4, 4, true, 0xFFFFFFFFu);
  ASSERT_NE(caustics[1], nullptr);
  g_world.wave_textures[0] = caustics[0];
  g_world.wave_textures[1] = caustics[1];
  look_down_from(100.0f);
  g_world.caustic_frame = 0;
  const uint32_t dark = centre_after([&] { land->render_bottom(); });
  g_world.caustic_frame = 1;
  const uint32_t bright = centre_after([&] { land->render_bottom(); });
  EXPECT_LE(distance(dark, rule_colour & 0xFFFFFF), 12) << std::hex << dark;
  // Blue is compared because the rule's colour has only 0x20 = 32 of it and so has room to rise by
  // 60; red, at 192, would be close to its limit.
  EXPECT_GT(channel(bright, 0), channel(dark, 0) + 60) << std::hex << dark << " " << bright;
  g_world.caustic_frame = 0;
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

TEST_F(terrain_display, flat_water_shows_the_set_ups_deep_and_shallow_colours) {
  calm_flat_water();
  g_world.reflection_maps_on = 0;
  g_world.fog_sea = 50.0f;  // the floor fades by exp(-depth x 2 / 50)
  g_world.light_color = {0.8f, 0.8f, 0.8f};
  g_world.sea_r = 40;
  g_world.sea_g = 100;
  g_world.sea_b = 160;
  look_down_from(300.0f);
  struct depth_case {
    int16_t ground;
    float red, green, blue;
  };
  // Deep: (0.75 r, 0.75 g, b) x L; shallow: (0.1 L, 0.5 L, 0.5 L), mixed by
  // how clearly the floor shows through.
  const float deep[3] = {0.75f * 40 * 0.8f, 0.75f * 100 * 0.8f, 160 * 0.8f};
  const float shallow[3] = {0.08f * 255, 0.4f * 255, 0.4f * 255};
  // Light 0.8 makes the deep colour (24, 60, 128); the shallow one is (20.4, 102, 102). At 100 m
  // the floor shows through by exp(-4), about 0.018, giving roughly (24, 61, 128). At 1 m it is
  // exp(-0.04), about 0.96, giving (21, 100, 103).
  auto mixed = [&](int depth, int k) {
    const float clear = std::exp(-depth * 2.0f / 50.0f);
    return deep[k] + (shallow[k] - deep[k]) * clear;
  };
  const depth_case cases[] = {{-100, mixed(100, 0), mixed(100, 1), mixed(100, 2)},
                              {-1, mixed(1, 0), mixed(1, 1), mixed(1, 2)}};
  for (const depth_case& c : cases) {
    set_heights(c.ground);
    const uint32_t p = centre_after([&] { land->render_water(); });
    EXPECT_NEAR(channel(p, 16), c.red, 4) << c.ground << " " << std::hex << p;
    EXPECT_NEAR(channel(p, 8), c.green, 4) << c.ground << " " << std::hex << p;
    EXPECT_NEAR(channel(p, 0), c.blue, 4) << c.ground << " " << std::hex << p;
  }
  g_world.fog_sea = 50.0f;
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

TEST_F(terrain_display, reflecting_water_shows_its_reflection_map) {
  calm_flat_water();
  set_heights(-100);
  // No highlight, and a Fresnel exponent of 0.5 with a factor of 1.75: at
  // 60 degrees off the vertical the surface is a whole mirror.
  land->water_brightness = 1.5f;
  // With no diffuse light the sun leaves no highlight on top of the mirrored colour.
  g_world.sun_light_record.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
  constexpr uint32_t reflected = 0xFF20C040u, refracted = 0xFF802010u;
  ASSERT_TRUE(g_app.create_filled_texture(&g_world.reflection_texture, 4, 4, true, reflected));
  ASSERT_TRUE(g_app.create_filled_texture(&g_world.refraction_texture, 4, 4, true, refracted));
  g_world.reflection_maps_on = 1;
  look_slanted(100.0f, 1.0472f);
  struct map_case {
    uint8_t use_refmap, use_refrac;
    uint32_t colour;  // the reflection map's, or the sky colour (the fog's) without it
  };
  // The refraction map's colour is expected in no case: a surface that mirrors everything lets
  // nothing through, even with that map in use. Without the reflection map the fog's magenta is
  // mirrored instead.
  const map_case cases[] = {{1, 0, reflected}, {1, 1, reflected}, {0, 1, 0xFFFF00FFu}};
  for (const map_case& c : cases) {
    land->use_refmap = c.use_refmap;
    land->use_refrac = c.use_refrac;
    const uint32_t p = centre_after([&] { land->render_water(); });
    EXPECT_LE(distance(p, c.colour & 0xFFFFFF), 12)
        << int(c.use_refmap) << int(c.use_refrac) << " " << std::hex << p;
  }
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

// Looks at the messages rather than the picture: each vertex program is also used for a draw with
// its pixel program, so that trouble in joining the two is logged as well.
TEST_F(terrain_display, the_lands_own_programs_compile) {
  land->load_shaders();
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(land->vertex_shaders[i], nullptr) << i;
    ASSERT_NE(land->pixel_shaders[i], nullptr) << i;
  }
  set_heights(10);
  look_down_from(300.0f);
  centre_after([&] {
    for (size_t i = 0; i < 3; ++i) {
      d->set_vertex_shader(land->vertex_shaders[i]);
      d->set_pixel_shader(land->pixel_shaders[i]);
      // Row 7, column 7 of the 16 x 16 grid is the patch from 0 to 960 m, whose middle (480, 480)
      // lies straight below the camera.
      land->land_patches[7 * 16 + 7].draw_land();
    }
    d->set_vertex_shader(nullptr);
    d->set_pixel_shader(nullptr);
  });
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

}  // namespace
