// A dock line on the GL device (Xvfb): the generated rope picture drawn
// along the line, hanging by its sag below the chord when slack and along
// the chord when tight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t view_size = 256;
constexpr float pi = 3.14159265358979f;

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

struct rope_display_test : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::string previous, root;
  view_pointers saved_view = g_world.view_globals;
  std::vector<uint32_t> pixels;
  // The camera 20 m in front of the line's middle, 3 m below its ends.
  const vec3 eye{0, -3, -20};
  mat4 view = mat4_look_at_lh(eye, {0, -3, 0}, {0, 1, 0});
  mat4 projection = mat4_perspective_fov_lh(0.8f, 1.0f, 0.5f, 200.0f);
  mat4 camera_world = mat4_translation(eye.x, eye.y, eye.z);

  void SetUp() override {
    previous = fs_working_folder();
    std::string pattern = (std::filesystem::temp_directory_path() / "korrin_rope_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    ASSERT_TRUE(fs_set_working_folder(root));
    ASSERT_TRUE(write_sample_fleet_parts(root));
    ASSERT_TRUE(write_rope_texture(root));
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_window_proc;
    std::strcpy(cls.class_name, "vehicle_rope");
    register_class(cls);
    window = create_window(0, "vehicle_rope", "rope", WS_POPUP | WS_VISIBLE, 0, 0, view_size, view_size, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(view_size, view_size, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    system->release();
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.device = device;
    g_world.view_globals.world = &camera_world;
  }
  void TearDown() override {
    g_world.view_globals = saved_view;
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
    fs_set_working_folder(previous);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void draw(vehicle& v) {
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
    device->set_render_state(RS_LIGHTING, 0);
    device->set_render_state(RS_ZENABLE, ZB_FALSE);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    v.render_cables();
    device->end_scene();
    pixels.clear();
    gfx_surface* rt = nullptr;
    ASSERT_EQ(device->get_back_buffer(0, 0, 0, &rt), S_OK);
    image raw, img;
    if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
      pixels.resize(static_cast<size_t>(view_size) * view_size);
      for (uint32_t y = 0; y < view_size; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * view_size], img.data(0, 0) + y * img.levels[0].row_pitch,
                    view_size * 4);
    }
    rt->release();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(view_size) * view_size);
  }
  // Rope-coloured pixels (hemp: red over green over blue) within 4 pixels
  // of the point's image.
  int rope_near(vec3 p) const {
    const vec4 c = vec3_transform(p, view * projection);
    const int cx = static_cast<int>((0.5f + 0.5f * c.x / c.w) * view_size);
    const int cy = static_cast<int>((0.5f - 0.5f * c.y / c.w) * view_size);
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) {
        if (x < 0 || y < 0 || x >= static_cast<int>(view_size) || y >= static_cast<int>(view_size)) continue;
        const uint32_t q = pixels[static_cast<size_t>(y) * view_size + static_cast<size_t>(x)];
        const int r = (q >> 16) & 0xFF, g = (q >> 8) & 0xFF, b = q & 0xFF;
        n += r > 40 && r >= g && g > b;
      }
    return n;
  }
};

}  // namespace

TEST_F(rope_display_test, a_slack_dock_line_hangs_below_its_chord_and_a_tight_one_runs_along_it) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto v = std::make_unique<vehicle>();
  v->model_size = 400;  // a rope 2 x 0.01 x 20 = 0.4 m thick
  v->main_element = new rigid_body;
  v->main_element->kind = element_body;
  gfx_texture* rope_picture = nullptr;
  ASSERT_TRUE(g_app.load_texture("graphics\\rope.dds", &rope_picture, 0, true));
  ASSERT_NE(rope_picture, nullptr);
  v->rope_texture = rope_picture;
  rigid_body* line = v->main_element->add_element(element_cable, "dock_line");
  ASSERT_NE(line, nullptr);
  rigid_body quay;
  quay.position = {5, 0, 0};
  line->position = {-5, 0, 0};
  line->attached_body = &quay;
  line->rest_length = 10;
  v->dock_lines[0] = line;

  struct sag_case {
    float current;  // m; the sag is the root of 10 squared less its square
    float sag;
  } cases[] = {{8, 6}, {12, 0}};
  for (const sag_case& c : cases) {
    line->line_length = c.current;
    draw(*v);
    for (float t : {0.3f, 0.5f, 0.7f}) {
      const vec3 on_rope{-5 + 10 * t, -c.sag * std::sin(pi * t), 0};
      EXPECT_GT(rope_near(on_rope), 8) << "rope at t = " << t << ", " << c.current << " m";
    }
    if (c.sag > 0) EXPECT_EQ(rope_near({0, 0, 0}), 0) << "nothing along the chord of a slack line";
    else EXPECT_EQ(rope_near({0, -6, 0}), 0) << "nothing hangs below a tight line";
  }
  v->dock_lines[0] = nullptr;
}
