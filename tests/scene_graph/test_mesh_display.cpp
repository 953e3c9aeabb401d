// A lit, textured mesh drawn on the GL device (Xvfb): a green crate lit by a
// sun and a lamp through the fixed-function pipeline and through the mesh
// effect, its pixels read back.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "support_display.h"
#include "support_models.h"

namespace {

constexpr uint32_t view_size = 256;
// Opaque, with a blue of 0x40 = 64 and no red or green; the corner check looks at that blue alone.
constexpr uint32_t background = 0xFF000040u;

// Shifts of 16, 8 and 0 give red, green and blue. The result is signed, so a difference of two
// channels can go below zero without wrapping.
int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

struct mesh_display : display_test {
  gfx_effect* effect = nullptr;
  frame* root = nullptr;
  mesh* crate = nullptr;
  light* sun = nullptr;
  light* lamp = nullptr;

  void SetUp() override {
    open_display("mesh_display", "mesh", view_size, CREATE_HARDWARE_VERTEXPROCESSING);
    // A skip or a fatal failure inside a helper leaves only that helper, so it has to be looked
    // for here before the device is used.
    if (IsSkipped() || HasFatalFailure()) return;
    reset_light_table();
    g_app.max_active_lights = 8;

    // The models folder and the paths below are relative, so the scratch folder must be entered
    // before anything is written.
    ASSERT_TRUE(enter_scratch_folder("/tmp/korrin_mesh_display_XXXXXX", &old_dir, &dir));
    std::filesystem::create_directory("models");
    // Green is 0xE0 = 224 against 48 for red and blue, so with the white material a lit texel can
    // clear the margin of 60.
    write_texture("models\\crate.png", 0xFF30E030u);
    x_mesh box;
    box.materials = {plain_material(1, 1, 1, 1, "crate.png")};
    add_box(box, {-1, -1, -1}, {1, 1, 1}, 0);
    write_model("models\\crate.x", single_mesh_scene(box));

    ASSERT_TRUE(create_frame(nullptr, &root, "root"));
    ASSERT_EQ(create_light(root, &sun), S_OK);
    sun->d3d_light.type = LIGHT_DIRECTIONAL;
    sun->set_orientation({0, 0, 1}, {0, 1, 0});  // shining along the view
    ASSERT_EQ(create_light(root, &lamp), S_OK);
    lamp->set_color(1, 1, 1);
    lamp->set_range(20);
    lamp->set_position(0, 0, -2.5f);  // just in front of the crate's face
    ASSERT_EQ(create_mesh(root, &crate), S_OK);
    ASSERT_TRUE(crate->load("models\\crate.x"));
    ASSERT_NE(crate->textures[0], nullptr);
    crate->set_position(0, 0, 0);
    ASSERT_EQ(gfx_create_effect_from_resource_name(device, "mesh_effect", &effect), S_OK);
  }

  void TearDown() override {
    // The scene goes while the device is still open, and the global effect pointer is cleared
    // before the fixture's reference is released.
    delete_frame(root);
    g_world.mesh_effect = nullptr;
    if (effect) effect->release();
    close_display();
    reset_light_table();
  }

  // One frame of the crate seen face-on from 5 m; the pixels read back.
  std::vector<uint32_t> draw(bool sun_on, bool lamp_on, int32_t shadow_mode) {
    g_app.set_default_states(true);
    device->set_render_state(RS_FOGENABLE, 0);
    // 0x20 is 32 of 255, about 0.125, the same ambient that the effect gets below; both paths
    // start from equal darkness.
    device->set_render_state(RS_AMBIENT, 0xFF202020u);
    mat4 view = mat4_look_at_lh({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    mat4 projection = mat4_perspective_fov_lh(0.8f, 1, 0.5f, 100);
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
    sun->active = sun_on;
    lamp->active = lamp_on;
    sun->set_enabled(true);
    ++g_world.view_count;
    g_app.shadow_mode = shadow_mode;
    // Mode 3 is drawn with no global effect, hence through the fixed-function pipeline; the other
    // modes use the fixture's effect.
    g_world.mesh_effect = shadow_mode == 3 ? nullptr : effect;
    if (effect) {
      effect->set_technique("MeshUseShadow");
      // The effect takes its light from these parameters, so switching the sun off also needs a
      // black diffuse here. The lamp has no share in them.
      vec4 diffuse{sun_on ? 0.8f : 0, sun_on ? 0.8f : 0, sun_on ? 0.8f : 0, 1};
      vec4 ambient{0.125f, 0.125f, 0.125f, 1};
      vec3 direction{0, 0, 1};
      effect->set_vector("g_LightDiffuse", &diffuse);
      effect->set_vector("g_LightAmbient", &ambient);
      effect->set_value("g_LightDir", &direction, sizeof direction);
    }
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, background, 1.0f, 0);
    device->begin_scene();
    root->render();
    device->end_scene();
    return read_back_buffer(device, view_size);
  }
};

TEST_F(mesh_display, a_textured_crate_is_lit_by_the_sun_and_the_lamp) {
  const struct {
    const char* name;
    int32_t shadow_mode;
    bool sun, lamp;
  } cases[] = {{"fixed function", 3, true, false}, {"mesh effect", 2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> lit = draw(c.sun, c.lamp, c.shadow_mode);
    std::vector<uint32_t> dark = draw(false, false, c.shadow_mode);
    ASSERT_EQ(lit.size(), static_cast<size_t>(view_size) * view_size);
    // Row 128, column 128: 128 x 256 + 128 = 32896, a pixel on the crate's face.
    const uint32_t centre = lit[(view_size / 2) * view_size + view_size / 2];
    const uint32_t corner = lit[2 * view_size + 2];
    // The crate's face is green (its texture) and the light brightens it.
    EXPECT_GT(channel(centre, 8), channel(centre, 16) + 60) << std::hex << centre;
    EXPECT_GT(channel(centre, 8), channel(centre, 0) + 60) << std::hex << centre;
    // The dark frame has the same texture and ambient, so a gain of more than 60 can only come
    // from the light.
    EXPECT_GT(channel(centre, 8), channel(dark[(view_size / 2) * view_size + view_size / 2], 8) + 60);
    // At the face, 4 m away, the view reaches 4 x tan(0.4) = 1.69 m from its middle. The crate
    // ends at 1 m, about 76 of 128 pixels out, so pixel (2, 2) shows the cleared background.
    EXPECT_LE(std::abs(channel(corner, 0) - channel(background, 0)), 2) << std::hex << corner;
  }
}

TEST_F(mesh_display, the_lamp_lights_the_face_it_stands_before) {
  // The two frames differ in the lamp alone, and mode 3 keeps the effect out of it.
  std::vector<uint32_t> without = draw(false, false, 3);
  std::vector<uint32_t> with = draw(false, true, 3);
  ASSERT_FALSE(with.empty());
  const size_t centre = (view_size / 2) * view_size + view_size / 2;
  EXPECT_GT(channel(with[centre], 8), channel(without[centre], 8) + 40)
      << std::hex << with[centre] << " " << without[centre];
}

}  // namespace
