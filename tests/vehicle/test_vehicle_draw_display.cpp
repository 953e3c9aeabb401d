// A dock line on the GL device (Xvfb): the generated rope picture drawn
// along the line, hanging by its sag below the chord when slack and along
// the chord when tight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "support_display.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t view_size = 256;
constexpr float pi = 3.14159265358979f;

struct rope_display_test : vehicle_display_test {
  std::vector<uint32_t> pixels;
  // The camera 20 m in front of the line's middle, 3 m below its ends.
  const vec3 eye{0, -3, -20};
  mat4 view = mat4_look_at_lh(eye, {0, -3, 0}, {0, 1, 0});
  mat4 projection = mat4_perspective_fov_lh(0.8f, 1.0f, 0.5f, 200.0f);
  mat4 camera_world = mat4_translation(eye.x, eye.y, eye.z);

  rope_display_test() : vehicle_display_test("rope", view_size) {}
  bool write_files() override { return write_sample_fleet_parts(root) && write_rope_texture(root); }
  void SetUp() override {
    vehicle_display_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_world.view_globals.world = &camera_world;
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
    pixels = read_back();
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
  // Without frames the vehicle is not released as a loaded one.
  v->clear_elements();
}
