// A fire's puffs drawn on the GL device (Xvfb), their pixels read back: a
// new puff burns white, a puff at half its life orange.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "effects/smoke.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/win/win.h"

namespace {

// The back buffer is this many pixels square, which lets the projection use an aspect ratio of 1
// and puts the middle pixel at row 32, column 32.
constexpr uint32_t view_size = 64;

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

struct smoke_display : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  frame* root = nullptr;
  smoke* fire = nullptr;

  // A machine without a display or a GL device skips the test instead of failing it. gtest still
  // runs TearDown after a skip or a failed assertion here, which is why the members start as null.
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_window_proc;
    std::strcpy(cls.class_name, "smoke_display");
    register_class(cls);
    window = create_window(0, "smoke_display", "smoke", WS_POPUP | WS_VISIBLE, 0, 0, view_size, view_size, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(view_size, view_size, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    system->release();
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.reset();
    g_world = scene_proxie{};
    g_app.device = device;
    g_app.no_culling = 1;
    ASSERT_TRUE(create_frame(nullptr, &root, "root"));
    ASSERT_EQ(create_smoke(root, &fire), S_OK);
    fire->is_fire = true;
    fire->particle_count = 1;
    fire->start_size = 2;
    ASSERT_TRUE(fire->init(nullptr));
    root->update_world();
  }

  void TearDown() override {
    delete_frame(root);
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
    g_app.reset();
    g_world = scene_proxie{};
  }

  // One frame of the puff seen face-on from 10 m on black; the middle
  // pixel read back.
  uint32_t middle_pixel() {
    g_app.set_default_states(true);
    device->set_render_state(RS_FOGENABLE, 0);
    const mat4 view = mat4_look_at_lh({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // At 10 m a vertical view of 0.8 radians spans 2 x 10 x tan(0.4), about 8.5 m, or 0.13 m a
    // pixel. A puff of size 2 at the origin therefore covers the middle pixel with room to spare.
    const mat4 projection = mat4_perspective_fov_lh(0.8f, 1, 0.5f, 100);
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
    device->begin_scene();
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    root->render();
    device->end_scene();
    gfx_surface* rt = nullptr;
    uint32_t pixel = 0;
    if (failed(device->get_back_buffer(0, 0, 0, &rt))) return pixel;
    image raw, img;
    // Converting first fixes the byte layout, whatever format the back buffer has. The pixel then
    // lies 32 rows down and 4 x 32 = 128 bytes along. If either step fails, the pixel stays 0 and
    // the check for red 255 fails.
    if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK)
      std::memcpy(&pixel, img.data(0, 0) + (view_size / 2) * img.levels[0].row_pitch + 4 * (view_size / 2), 4);
    rt->release();
    return pixel;
  }
};

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

TEST_F(smoke_display, a_new_fire_puff_burns_white_and_reddens_as_it_ages) {
  const struct {
    float life_share;
    int red, green, blue;
  } cases[] = {{0, 255, 255, 255}, {0.5f, 255, 128, 0}};
  // The one particle is edited in place. Nothing updates the fire between the edit and the
  // drawing, so the age set below is the age drawn.
  smoke_particle& puff = fire->particles[0];
  puff.position = {};
  puff.size = 2;
  puff.spacing = 1;
  for (const auto& c : cases) {
    // The age is set as a share of the puff's own life, so the cases hold whatever that life is in
    // seconds.
    puff.age = c.life_share * fire->life_of(puff);
    const uint32_t p = middle_pixel();
    EXPECT_NEAR(channel(p, 16), c.red, 3) << c.life_share;
    EXPECT_NEAR(channel(p, 8), c.green, 3) << c.life_share;
    EXPECT_NEAR(channel(p, 0), c.blue, 3) << c.life_share;
  }
}

}  // namespace
