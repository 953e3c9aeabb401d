// The sea on a real GL device (Xvfb), read back as pixels: the water takes
// the colours the technique set-up gives, a strong wind puts more foam on
// the crests than a light one, and under water the sun shafts add light
// over the clear colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "scene/world_effects.h"
#include "support_sea.h"

namespace {

constexpr uint32_t view_size = 128;

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

class sea_display : public sea_world_test {
 protected:
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_window_proc;
    std::strcpy(cls.class_name, "sea_display");
    register_class(cls);
    window = create_window(0, "sea_display", "sea", WS_POPUP | WS_VISIBLE, 0, 0, view_size, view_size, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(view_size, view_size, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    system->release();
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.device = device;
    sea_world_test::SetUp();
    g_world.water_effect =
        load_world_effect(water_effect_id, "no water effect", water_effect_parameters, g_world.water_handles);
    ASSERT_NE(g_world.water_effect, nullptr);
    g_app.create_filled_texture(&g_world.white_texture, 32, 32, true, 0xFFFFFFFFu);
    g_world.view_globals = neutral_view_pointers();
    g_world.view_globals.world = &camera;
    g_world.sun_light = nullptr;
    g_world.light_color = {1.0f, 1.0f, 1.0f};
    g_world.reflection_maps_on = 0;
    g_world.camera_above_water = 1;
    g_world.fog_distance = 10000.0f;
    t = std::make_unique<terrain>();
    t->k_bump = 0.0f;  // no ripples: the picture is the set-up's colours
    ASSERT_TRUE(t->sea::init_device_objects());
  }
  void TearDown() override {
    t.reset();
    g_world.release_effects();
    if (g_world.white_texture) g_world.white_texture->release();
    g_world.white_texture = nullptr;
    g_world.view_globals = neutral_view_pointers();
    g_world.camera_above_water = 1;
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
    unregister_class("sea_display");
    sea_world_test::TearDown();
  }
  // Looks from `eye` at `at`; the camera's world is the view's inverse.
  void look(vec3 eye, vec3 at, vec3 up = {0, 1, 0}) {
    const mat4 view = mat4_look_at_lh(eye, at, up);
    const mat4 projection = mat4_perspective_fov_lh(1.0f, 1.0f, 0.5f, 20000.0f);
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
    mat4_inverse(camera, view);
    g_world.camera_altitude = eye.y;
    g_world.camera_height_above_sea = eye.y;
  }
  template <typename draw_fn>
  std::vector<uint32_t> frame(uint32_t clear, draw_fn draw) {
    device->begin_scene();
    g_app.set_default_states(true);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, clear, 1.0f, 0);
    draw();
    device->end_scene();
    std::vector<uint32_t> pixels;
    gfx_surface* rt = nullptr;
    if (failed(device->get_back_buffer(0, 0, 0, &rt))) return pixels;
    image raw, img;
    if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
      pixels.resize(static_cast<size_t>(view_size) * view_size);
      for (uint32_t y = 0; y < view_size; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * view_size], img.data(0, 0) + y * img.levels[0].row_pitch,
                    view_size * 4);
    }
    rt->release();
    return pixels;
  }
  static int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
  // Steps the sea on the main thread (the worker idles: no step is handed
  // out) and fills the tiles.
  void steps(int count) {
    for (int i = 0; i < count; ++i) {
      t->sea_time += 0.05f;
      t->step_waves();
    }
    t->fill_tile_vertices();
  }

  hwnd window = nullptr;
  gfx_device* device = nullptr;
  mat4 camera;
  std::unique_ptr<terrain> t;
};

TEST_F(sea_display, water_seen_from_above_takes_the_deep_colour_of_the_set_up) {
  t->wave_height = 0.0f;  // a flat sea: looking straight down the body colour is the deep one
  t->init_spectrum(true);
  steps(1);
  g_world.sea_r = 40;
  g_world.sea_g = 100;
  g_world.sea_b = 160;
  g_world.light_color = {0.8f, 0.8f, 0.8f};
  look({0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  const auto pixels = frame(0xFFFF0000u, [&] { t->render_water(); });
  ASSERT_FALSE(pixels.empty());
  const uint32_t centre = pixels[(view_size / 2) * view_size + view_size / 2];
  // (0.75 r, 0.75 g, b) x L.
  EXPECT_NEAR(channel(centre, 16), 0.75 * 40 * 0.8, 4);
  EXPECT_NEAR(channel(centre, 8), 0.75 * 100 * 0.8, 4);
  EXPECT_NEAR(channel(centre, 0), 160 * 0.8, 4);
}

TEST_F(sea_display, a_strong_wind_whitens_more_crests_than_a_light_one) {
  auto white_share = [&](float wind) {
    t->wave_height = 3.0f;
    g_world.wind_speed = wind;
    t->init_spectrum(true);
    steps(40);
    look({0.0f, 60.0f, -40.0f}, {0.0f, 0.0f, 40.0f});
    const auto pixels = frame(0xFF000000u, [&] { t->render_water(); });
    int white = 0;
    for (uint32_t p : pixels)
      if (channel(p, 16) > 200 && channel(p, 8) > 200 && channel(p, 0) > 200) ++white;
    return white;
  };
  const int light = white_share(5.0f);
  const int strong = white_share(15.0f);
  EXPECT_GT(strong, light + 20) << "light " << light << ", strong " << strong;
}

TEST_F(sea_display, under_water_the_sun_shafts_add_light_over_the_clear_colour) {
  g_world.fog_sea = 20.0f;
  g_world.sun_light_record.direction = {0.0f, -1.0f, 0.0f};
  sun_shaft_previous_x = sun_shaft_previous_z = 0.0f;
  // Level, at the depth of the shafts' brightest part.
  look({0.0f, -20.0f, -15.0f}, {0.0f, -20.0f, 10.0f});
  constexpr uint32_t clear = 0xFF102030u;
  const auto pixels = frame(clear, [&] {
    // The world's ambient light, as the scene's light set-up gives it.
    device->set_render_state(RS_AMBIENT, 0xFF808080u);
    t->render_sun_shafts();
  });
  int brighter = 0, darker = 0;
  for (uint32_t p : pixels) {
    if (channel(p, 16) > 0x10 + 8 && channel(p, 8) > 0x20 + 8) ++brighter;
    if (channel(p, 16) < 0x10 - 2 || channel(p, 8) < 0x20 - 2 || channel(p, 0) < 0x30 - 2) ++darker;
  }
  EXPECT_GT(brighter, 50);
  EXPECT_EQ(darker, 0) << "the shafts only add";
}

}  // namespace
