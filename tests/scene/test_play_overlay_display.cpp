// The play overlay's pixels on the GL device at 1280 x 720 (Xvfb): a
// vehicle's "%s - %d" label in yellow beside it, the status buttons at the
// top right with their dark text, and nothing else. The overlay spans x -2
// to 2 and y -1.5 to 1.5: one unit is 320 pixels across and 240 up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Renders the overlay through a real GL device into a window and judges the pixels read back.
// SetUp builds the window, the device, the fonts and one boat at a known overlay point. A test
// sets its flags and calls draw, which clears to black, draws the overlay and copies the back
// buffer into the pixels member. The checks turn overlay rectangles into pixel boxes and count the
// pixels in them that pass a colour test. Thresholds replace exact colours because blending and
// smoothed letters give shades in between.
constexpr uint32_t view_width = 1280, view_height = 720;
constexpr float W = 2.0f, H = 1.5f;

lresult plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

struct pixel_rgb {
  int r, g, b;
};

// Pixel bounds of an overlay rectangle, x1 < x2 and y1 < y2 in overlay units.
struct pixel_box {
  int x1, y1, x2, y2;
};
// Overlay x 1 becomes 320 + 640 = 960.
int px(float x) { return static_cast<int>(std::floor(320.0f * x + 640.0f)); }
// Pixel rows run downward, so y is subtracted: 0.375 becomes 360 - 90 = 270.
int py(float y) { return static_cast<int>(std::floor(360.0f - 240.0f * y)); }
// The upper edge y2 gives the smaller pixel row, which is why the two y values change places.
pixel_box pixels_of(float x1, float y1, float x2, float y2) { return {px(x1), py(y2), px(x2), py(y1)}; }

bool yellow(pixel_rgb c) { return c.r > 180 && c.g > 180 && c.b < 110; }
bool dark(pixel_rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }
bool black(pixel_rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }

struct play_overlay_display : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  mat4 view = mat4_identity(), projection = mat4_identity(), camera = mat4_identity();
  view_pointers kept{};
  vehicle boat;

  // A missing display or GL device skips the test instead of failing it. TearDown still runs after
  // a skip, so it checks the device, the window and the boat's frame before releasing them.
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_proc;
    std::strcpy(cls.class_name, "play_overlay_display");
    register_class(cls);
    window = create_window(0, "play_overlay_display", "overlay", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                           view_height, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(view_width, view_height, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    system->release();
    // A null device would draw no pixels to read, so it counts as no device.
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.reset();
    g_world = scene_proxie{};
    g_scene.bind_view_globals();
    g_app.device = device;
    g_overlay.base_text_scale_x = W;
    g_overlay.base_text_scale_y = H;
    g_overlay.transparency = 255;
    g_overlay.create_fonts();
    // Brings the overlay's -2 to 2 and -1.5 to 1.5 into the -1 to 1 the device expects, as the
    // projection used in draw is the identity.
    g_world.view_2d_matrix = mat4_scaling(1 / W, 1 / H, 1);
    kept = g_world.view_globals;
    g_world.view_globals.view = &view;
    g_world.view_globals.projection = &projection;
    g_world.view_globals.world = &camera;

    std::strcpy(boat.vehicle_name, "Launch");
    ASSERT_TRUE(create_frame(nullptr, &boat.frame, "mass_frame"));
    // With the identity view and projection the boat at (10, 5, 20) stands
    // at (2 x 10 / 20, 1.5 x 5 / 20) = (1, 0.375) on the overlay.
    boat.frame->set_position(10, 5, 20);
    boat.frame->update_world();
    boat.frame->camera_distance = 926;  // half a nautical mile
    // An engine that is present but not running brings up the "Engine OFF" button.
    boat.has_engine = 1;
    boat.engine_on = 0;
    g_scene.vehicles[0] = &boat;
    g_scene.vehicle_count = 1;
    g_scene.own_vehicle = &boat;
  }
  void TearDown() override {
    g_scene.own_vehicle = nullptr;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    if (boat.frame) delete_frame(boat.frame);
    g_world.view_globals = kept;
    // Textures are released before the device, and the pointers cleared because the global font
    // sets outlive this test.
    for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
      for (texture_font* f : *set)
        if (f && f->texture) {
          f->texture->release();
          f->texture = nullptr;
        }
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
    g_world = scene_proxie{};
    g_app.reset();
  }

  // The overlay drawn over black with the GUI pass's 2D states, read back.
  void draw() {
    // Black is the reference for the checks: a pixel that is not black afterwards was drawn by the
    // overlay.
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    device->set_render_state(RS_CULLMODE, CULL_NONE);
    // Without a depth test the drawing order decides, so text drawn after its button stays on top.
    device->set_render_state(RS_ZENABLE, ZB_FALSE);
    device->set_render_state(RS_LIGHTING, 0);
    device->set_render_state(RS_FOGENABLE, 0);
    device->set_render_state(RS_ALPHABLENDENABLE, 1);
    device->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    device->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
    device->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
    device->set_texture(0, nullptr);
    const mat4 identity = mat4_identity();
    device->set_transform(TS_VIEW, &g_world.view_2d_matrix);
    device->set_transform(TS_PROJECTION, &identity);
    device->set_transform(TS_WORLD, &identity);
    g_overlay.fit_text_scale();
    g_world.draw_play_overlay();
    device->end_scene();
    read_back();
  }
  // Empties the pixels first. A failed assertion leaves only this function, so the vector's size
  // tells whether the copy was made.
  void read_back() {
    pixels.clear();
    gfx_surface* back = nullptr;
    gfx_surface* copy = nullptr;
    ASSERT_EQ(device->get_back_buffer(0, 0, 0, &back), S_OK);
    // The back buffer is copied to a surface in system memory, which can be locked and read.
    ASSERT_EQ(device->create_offscreen_plain_surface(view_width, view_height, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy),
              S_OK);
    ASSERT_EQ(device->get_render_target_data(back, copy), S_OK);
    gfx_locked_rect locked;
    ASSERT_EQ(copy->lock_rect(&locked, nullptr, 0), S_OK);
    pixels.resize(static_cast<size_t>(view_width) * view_height);
    // Copied row by row because the surface's pitch may be larger than the 1280 x 4 = 5120 bytes
    // of a row.
    for (uint32_t y = 0; y < view_height; ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * view_width], static_cast<uint8_t*>(locked.bits) + y * locked.pitch,
                  view_width * 4);
    copy->unlock_rect();
    copy->release();
    back->release();
  }
  // Red, green and blue sit in bits 16, 8 and 0; the unused top byte is dropped. The coordinates
  // must lie inside the view.
  pixel_rgb at(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * view_width + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
  template <typename F>
  int count(pixel_box b, F test) const {
    // The box is cut to the view so that at is never asked for a pixel outside it. Its right and
    // lower edges are exclusive, and each test result adds 0 or 1.
    int n = 0;
    for (int y = std::max(b.y1, 0); y < std::min(b.y2, static_cast<int>(view_height)); ++y)
      for (int x = std::max(b.x1, 0); x < std::min(b.x2, static_cast<int>(view_width)); ++x) n += test(at(x, y));
    return n;
  }
  // Pixels that are not black outside the given boxes.
  int lit_outside(std::initializer_list<pixel_box> boxes) const {
    // With no boxes, the whole frame is counted.
    int n = 0;
    for (int y = 0; y < static_cast<int>(view_height); ++y)
      for (int x = 0; x < static_cast<int>(view_width); ++x) {
        bool inside = false;
        for (const pixel_box& b : boxes) inside = inside || (x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2);
        if (!inside && !black(at(x, y))) ++n;
      }
    return n;
  }
};

}  // namespace

TEST_F(play_overlay_display, the_label_stands_beside_its_vehicle_and_the_buttons_at_the_top_right) {
  if (IsSkipped() || HasFatalFailure()) return;
  g_app.see_labels = 1;
  g_app.see_tips = 1;
  g_world.sim_rate = 1;
  draw();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(view_width) * view_height);

  // The label's two lines start 0.1 left of and below the boat's point.
  const pixel_box label = pixels_of(0.9f - 0.05f, 0.275f - 0.45f, 0.9f + 1.0f, 0.275f + 0.3f);
  EXPECT_GT(count(label, yellow), 100) << "\"Launch - 1\" and \"0.50 nm\" in yellow";

  // Buttons 0.25 by 0.07, the first ("Engine OFF") 0.03 from the right
  // edge, the name's 0.28 further left and widened by 0.01 a letter.
  const pixel_box engine = pixels_of(W - 0.28f, H - 0.10f, W - 0.03f, H - 0.03f);
  // 0.31 wide: the usual 0.25 plus 0.06 for the six letters of "Launch".
  const pixel_box name = pixels_of(W - 0.56f - 0.06f, H - 0.10f, W - 0.31f, H - 0.03f);
  for (const pixel_box& b : {engine, name}) {
    const int area = (b.x2 - b.x1) * (b.y2 - b.y1);
    // The fill 0xD0FFFF80 blended over black gives 255 x 208 / 255 = 208 for red and green and
    // about 104 for blue, well within these limits.
    const int fill = count(b, [](pixel_rgb c) { return c.r > 150 && c.g > 150 && c.b > 60 && c.b < 130; });
    EXPECT_GT(fill, area / 2) << "the pale yellow face";
    const int text = count(b, dark);
    EXPECT_GT(text, 20) << "its dark text";
    EXPECT_LT(text, area / 3) << "letters, not a dark block";
  }
  // The third button slot, left of the name, stays empty.
  EXPECT_EQ(count(pixels_of(W - 0.84f - 0.06f, H - 0.09f, W - 0.62f - 0.02f, H - 0.04f),
                  [](pixel_rgb c) { return !black(c); }),
            0);
  const pixel_box margin{-2, -2, 2, 2};
  // Two pixels more on each side, so rounding or a soft edge does not count as stray drawing.
  auto grow = [&margin](pixel_box b) { return pixel_box{b.x1 + margin.x1, b.y1 + margin.y1, b.x2 + margin.x2, b.y2 + margin.y2}; };
  EXPECT_EQ(lit_outside({grow(label), grow(engine), grow(name)}), 0) << "nothing drawn elsewhere";

  // The boat and its stopped engine are unchanged, so only the two flags can empty the frame.
  g_app.see_labels = 0;
  g_app.see_tips = 0;
  draw();
  EXPECT_EQ(lit_outside({}), 0) << "labels and tips off: a black frame";
}

TEST_F(play_overlay_display, each_player_of_a_session_has_a_box_with_the_name_readable_in_it) {
  if (IsSkipped() || HasFatalFailure()) return;
  g_app.see_tips = 1;
  g_world.sim_rate = 1;
  netplay_session& s = g_netplay;
  std::strcpy(s.players[0].name, "Harbourmaster");
  std::strcpy(s.players[1].name, "Pilot");
  s.player_count = 2;
  // Makes "Pilot" the own player, so the second box is the one expected in green.
  s.own_slot = 1;
  s.connected = true;
  draw();
  // The session is global and TearDown does not reset it, so it is put back here. The checks below
  // need only the pixels already copied.
  s.connected = false;
  s.player_count = 0;
  s.own_slot = 0;
  s.players = {};

  // Boxes 0.25 by 0.10 under the buttons, 0.12 apart; the own one green.
  const pixel_box host = pixels_of(W - 0.28f, H - 0.22f, W - 0.03f, H - 0.12f);
  const pixel_box own = pixels_of(W - 0.28f, H - 0.34f, W - 0.03f, H - 0.24f);
  auto white = [](pixel_rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  // A pixel cannot pass both this test and the green one: this needs green below 40, the other
  // above 40.
  auto blue = [](pixel_rgb c) { return c.b > 40 && c.r < 30 && c.g < 40; };
  auto green = [](pixel_rgb c) { return c.g > 40 && c.r < 30 && c.b < 30; };
  for (const pixel_box& b : {host, own}) {
    const int area = (b.x2 - b.x1) * (b.y2 - b.y1);
    const int letters = count(b, white);
    EXPECT_GT(letters, 40) << "the name in white";
    EXPECT_LT(letters, area / 3) << "letters, not a white block";
  }
  // Over half the box must show the background; the letters were held to under a third, so the two
  // limits fit together.
  EXPECT_GT(count(host, blue), (host.x2 - host.x1) * (host.y2 - host.y1) / 2) << "another player's box";
  EXPECT_GT(count(own, green), (own.x2 - own.x1) * (own.y2 - own.y1) / 2) << "the own box";
}
