/*
 * Draws a test's frames in a real window and reads the pixels back, so that pictures can be
 * compared by colour. SetUp builds the base fixture first, then puts a device made for the window
 * in place of the null one, and skips the test without a display or GL device. TearDown hands the
 * null device back before the base fixture's own tear-down. The free functions at the end compare,
 * count or save the pictures.
 */
#include "support_frames_display.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/globals.h"
#include "platform/image/image.h"
#include "platform/win/win.h"
#include "terrain/array.h"

namespace {
constexpr const char* window_class_name = "frames_display";
}

void frames_display_test::SetUp() {
  array_frames_test::SetUp();
  // A failure or skip in the base SetUp returns only from that function, so it has to be checked
  // before going on.
  if (HasFatalFailure() || IsSkipped()) return;
  set_headless(false);
  // The test framework runs TearDown after a skip too, which is why TearDown checks the screen and
  // the window for null.
  if (!win_init()) GTEST_SKIP() << "no display";
  gfx_reset_test_hooks();
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, window_class_name);
  register_class(cls);
  g_app.main_window = create_window(0, window_class_name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_side,
                                    view_side, nullptr);
  ASSERT_NE(g_app.main_window, nullptr);
  // The null device of the base fixture stays aside until its tear-down.
  g_app.device = nullptr;
  ASSERT_TRUE(g_app.create_device());
  if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  screen = g_app.device;
  g_app.set_default_states(true);
  g_app.ambient_colour = 0xFFFFFFFFu;
  g_world.fog_air = g_world.fog_max = 1e9f;
  g_world.fog_alt = 1e6f;
  use_camera();
}

void frames_display_test::TearDown() {
  // Taken by reference, so that delete_array gets the address of the stored pointer.
  for (frame*& f : made) delete_array(&f);
  made.clear();
  g_scene.terrain.remove_arrays();
  // Unbinds the shaders before they are released below.
  if (screen) {
    screen->set_vertex_shader(nullptr);
    screen->set_pixel_shader(nullptr);
  }
  // These pointers outlive the test in g_world; left set, they would lead the next test to shaders
  // already released.
  for (gfx_vertex_shader** s : {&g_world.array_under_water_vertex_shader, &g_world.array_shadow_vertex_shader})
    if (*s) (*s)->release(), *s = nullptr;
  for (gfx_pixel_shader** s : {&g_world.array_under_water_pixel_shader, &g_world.array_shadow_pixel_shader})
    if (*s) (*s)->release(), *s = nullptr;
  // Textures of the cache go with the device that made them.
  g_app.release_cached_textures();
  if (screen) g_app.release_device();
  screen = nullptr;
  if (g_app.main_window) destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  unregister_class(window_class_name);
  g_app.ambient_colour = 0;
  g_world.fog_air = 10000.0f;
  g_world.fog_max = 150000.0f;
  g_app.device = device;
  array_frames_test::TearDown();
}

// Placing the camera changes only the fixture's matrices; picture calls this before each draw to
// pass them to the device.
void frames_display_test::use_camera() {
  if (!screen) return;
  screen->set_transform(TS_VIEW, &camera.view);
  screen->set_transform(TS_PROJECTION, &camera.projection);
}

// The result has view_side squared entries even without a screen or when the read-back fails; it
// is then all black.
std::vector<uint32_t> frames_display_test::picture(const std::function<void()>& draw) {
  std::vector<uint32_t> out(static_cast<size_t>(view_side) * view_side, 0);
  if (!screen) return out;
  use_camera();
  screen->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  screen->begin_scene();
  draw();
  screen->end_scene();
  gfx_surface* back = nullptr;
  gfx_surface* copy = nullptr;
  if (screen->get_back_buffer(0, 0, 0, &back) != S_OK) return out;
  if (screen->create_offscreen_plain_surface(view_side, view_side, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
      screen->get_render_target_data(back, copy) == S_OK) {
    gfx_locked_rect locked;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      // Copied row by row, because a locked row may be longer than its 4 * view_side bytes of
      // pixels.
      for (uint32_t y = 0; y < view_side; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * view_side], static_cast<uint8_t*>(locked.bits) + y * locked.pitch,
                    4 * view_side);
      copy->unlock_rect();
    }
  }
  if (copy) copy->release();
  back->release();
  // Drops the unused top byte, so 0xFF102030 becomes 0x102030 and only colour is compared.
  for (uint32_t& c : out) c &= 0xFFFFFFu;
  return out;
}

void frames_display_test::write_texture(const std::string& relative, uint32_t w, uint32_t h,
                                        const std::function<uint32_t(uint32_t, uint32_t)>& texel) {
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, w, h, 1, 1), S_OK);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = texel(x, y);
      // Rows are stepped by the image's own pitch, four bytes a texel.
      std::memcpy(img.data(0, 0) + y * img.levels[0].row_pitch + 4 * x, &c, 4);
    }
  const std::string path = root + "/" + relative;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_EQ(image_write_file(path.c_str(), img, image_file_format::dds, 90), S_OK) << path;
}

// Sums the differences of the three colour channels, from 0 to 765, and ignores the top byte:
// 0x102030 and 0x0F2234 give 1 + 2 + 4 = 7.
int colour_distance(uint32_t a, uint32_t b) {
  auto ch = [](uint32_t c, int s) { return static_cast<int>(c >> s & 0xFF); };
  return std::abs(ch(a, 16) - ch(b, 16)) + std::abs(ch(a, 8) - ch(b, 8)) + std::abs(ch(a, 0) - ch(b, 0));
}

// Pictures of unequal size give -1, which no count can be. A distance equal to the tolerance still
// passes as the same.
int differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (colour_distance(a[i], b[i]) > tolerance) ++n;
  return n;
}

// The brightest channel decides: 0x000040 is lit for a least of 63 but not of 64.
int lit_pixels(const std::vector<uint32_t>& p, int least) {
  int n = 0;
  for (uint32_t c : p)
    if (static_cast<int>(std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF})) > least) ++n;
  return n;
}

// Does nothing unless the environment variable names a folder. The picture must hold side * side
// entries; a failed write is ignored and leaves the test's result alone.
void keep_picture(const std::string& name, const std::vector<uint32_t>& p, uint32_t side) {
  const char* folder = std::getenv("KORRIN_KEEP_PICTURES");
  if (!folder || !folder[0]) return;
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, side, side, 1, 1) != S_OK) return;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      // Pictures come with a zero top byte, which would make the saved image fully transparent.
      const uint32_t c = p[static_cast<size_t>(y) * side + x] | 0xFF000000u;
      std::memcpy(img.data(0, 0) + y * img.levels[0].row_pitch + 4 * x, &c, 4);
    }
  image_write_file((std::string(folder) + "/" + name + ".png").c_str(), img, image_file_format::png, 90);
}
