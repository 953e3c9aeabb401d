// The loader's drawn images: the side view scanned into the hull outline
// and saved as "profile.dds", the deck seen from above saved as "deck.dds",
// and a folder the images cannot be saved into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "platform/win/win.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "support_vehicle.h"

namespace {

constexpr int window_size = 256;

lresult load_plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

x_scene box_scene(vec3 lo, vec3 hi) {
  x_scene s;
  const uint32_t f = x_add_frame(s, "hull", x_none, mat4_identity());
  x_mesh m;
  for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  const uint32_t sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  m.face_start.push_back(0);
  for (const auto& side : sides) {
    for (uint32_t c : side) m.corner_vertices.push_back(c);
    m.face_start.push_back(static_cast<uint32_t>(m.corner_vertices.size()));
  }
  x_material mat;
  mat.diffuse = {0.8f, 0.8f, 0.8f, 1};
  mat.emissive = {0.8f, 0.8f, 0.8f, 1};
  m.materials.push_back(mat);
  m.face_materials.assign(6, 0);
  x_add_mesh(s, m, f);
  return s;
}

struct vehicle_load_display : vehicle_test {
  hwnd window = nullptr;
  gfx_device* real = nullptr;
  // The running program draws with four samples when the adapter can.
  uint32_t multisample = MULTISAMPLE_NONE;

  void SetUp() override {
    vehicle_test::SetUp();
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = load_plain_proc;
    std::strcpy(cls.class_name, "vehicle_load_display");
    register_class(cls);
    window = create_window(0, "vehicle_load_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, window_size,
                           window_size, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(window_size, window_size, window);
    p.multisample_type = multisample;
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, 0, &p, &real);
    system->release();
    if (r != S_OK || !real || real->is_null()) GTEST_SKIP() << "no GL device";
    g_app.device = real;
    g_app.present_parameters = p;
    g_app.set_default_states(true);
    g_app.hide_water = 0;
    g_app.controls_delay = 0;
  }
  void TearDown() override {
    g_app.release_cached_textures();
    g_app.device = device;
    if (real) real->release();
    if (window) destroy_window(window);
    unregister_class("vehicle_load_display");
    vehicle_test::TearDown();
  }
  void boat(const std::string& folder, const std::string& extra = "") {
    write("vehicles/" + folder + "/vehicle.cfg", "boat [type]\n0 [wing_span]\n" + extra);
    ASSERT_TRUE(x_write_scene_file((root + "/vehicles/" + folder + "/boat.x").c_str(),
                                   box_scene({-1, -1, -4}, {1, 1, 6}), x_write_format::text));
  }
};

// Xvfb draws with a software rasteriser, which offers multisampling only
// when the user asks for it.
struct vehicle_load_display_fsaa : vehicle_load_display {
  std::string variable_before;
  bool had_variable = false;
  void SetUp() override {
    if (const char* v = std::getenv("KORRIN_SOFTWARE_MSAA")) variable_before = v, had_variable = true;
    setenv("KORRIN_SOFTWARE_MSAA", "1", 1);
    multisample = MULTISAMPLE_4_SAMPLES;
    vehicle_load_display::SetUp();
  }
  void TearDown() override {
    vehicle_load_display::TearDown();
    if (had_variable)
      setenv("KORRIN_SOFTWARE_MSAA", variable_before.c_str(), 1);
    else
      unsetenv("KORRIN_SOFTWARE_MSAA");
  }
};

}  // namespace

TEST_F(vehicle_load_display, the_drawn_side_view_fills_the_outline_to_the_bow_and_is_saved) {
  boat("side");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("side", 0));
  EXPECT_TRUE(std::filesystem::exists(root + "/vehicles/side/profile.dds"));
  // A side view not yet drawn is no file that failed: the first showing
  // draws and writes it without a failure in the log.
  EXPECT_FALSE(log_has("Failed to load vehicles\\side\\profile.dds")) << g_app.log_text;
  // A box: at mid height the hull reaches the box's forward face, within a
  // texel of the 10 m length.
  const float z0 = v->model_frame->box_min.z, z1 = v->model_frame->box_max.z;
  EXPECT_NEAR(v->hull_outline[128], z1, (z1 - z0) / 255 * 2);
  EXPECT_GT(v->hull_outline[128], z0);
  // The second load reads the saved image and finds the same outline.
  auto w = std::make_unique<vehicle>();
  ASSERT_TRUE(w->load("side", 1));
  EXPECT_FLOAT_EQ(w->hull_outline[128], v->hull_outline[128]);
}

TEST_F(vehicle_load_display, a_folder_the_images_cannot_be_saved_into_uses_the_drawn_ones_this_run) {
  boat("locked", "1 [hide_water]\n");
  // A folder in the images' place: neither can be written.
  std::filesystem::create_directories(root + "/vehicles/locked/profile.dds");
  std::filesystem::create_directories(root + "/vehicles/locked/deck.dds");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("locked", 0));
  EXPECT_TRUE(log_has("Failed to save vehicles\\locked\\profile.dds"));
  EXPECT_TRUE(log_has("Failed to save vehicles\\locked\\deck.dds"));
  EXPECT_NE(v->deck_texture, nullptr);
  EXPECT_GT(v->hull_outline[128], 0);
  v->release();
  EXPECT_EQ(v->deck_texture, nullptr);
}

// The program's own device is multisampled; the side view is drawn into a
// plain 256 x 256 target all the same and read back into the outline.
TEST_F(vehicle_load_display_fsaa, the_side_view_is_drawn_and_read_back_on_a_multisampled_device) {
  boat("fsaa");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("fsaa", 0));
  EXPECT_TRUE(std::filesystem::exists(root + "/vehicles/fsaa/profile.dds"));
  const float z0 = v->model_frame->box_min.z, z1 = v->model_frame->box_max.z;
  EXPECT_NEAR(v->hull_outline[128], z1, (z1 - z0) / 255 * 2);
  // The saved picture holds the drawn hull.
  image saved;
  ASSERT_EQ(image_read_file((root + "/vehicles/fsaa/profile.dds").c_str(), saved), S_OK);
  image texels;
  ASSERT_EQ(image_convert(saved, FMT_A8R8G8B8, texels), S_OK);
  auto texel = [&](uint32_t x, uint32_t y) {
    return reinterpret_cast<const uint32_t*>(texels.data(0, 0) + y * texels.levels[0].row_pitch)[x];
  };
  EXPECT_NE(texel(128, 128), 0u);
}
