// The mesh effect's constants for plain, shadowed and under-water meshes,
// read back from the effect on a null device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "support_scene.h"

namespace {

// Runs the scene's mesh constant setters on a null device and reads the results out of the mesh
// effect's own parameter store, so no drawing is needed. Each test writes its inputs into the
// global world, calls a setter, then looks up values by name and the technique in force. Because
// the world outlives a test, set-up and teardown reset the setting owners, and each test puts the
// origin offset back itself.
class mesh_constants_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_setting_owners();
    session = std::make_unique<null_device_session>(320, 240);
    g_world.load_effects();
    ASSERT_NE(g_world.mesh_effect, nullptr);
    // The world keeps only a pointer to this fixture's matrix, whose fourth row is the camera's
    // position.
    g_world.view_globals.world = &camera;
    camera.m[3][0] = 10.0f;
    camera.m[3][1] = 20.0f;
    camera.m[3][2] = 30.0f;
  }
  void TearDown() override {
    // The pointer set in SetUp must go before the fixture and its camera are destroyed.
    g_world.view_globals = neutral_view_pointers();
    session.reset();
    reset_setting_owners();
  }

  // Gives null for a name the effect lacks; the tests dereference the result unchecked, so names
  // must match exactly.
  static const float* parameter(const char* name) {
    for (const gfx_param& p : g_world.mesh_effect->params_.params)
      if (std::strcmp(p.name, name) == 0) return p.value.data();
    return nullptr;
  }
  static std::string technique() {
    const gfx_effect* e = g_world.mesh_effect;
    return e->techniques_[e->technique_].name;
  }

  std::unique_ptr<null_device_session> session;
  mat4 camera = mat4_identity();
};

TEST_F(mesh_constants_test, plain_constants_carry_light_camera_and_air_fog_and_choose_no_technique) {
  // Chosen beforehand so that a technique change by the plain setter would show.
  g_world.mesh_effect->set_technique("MeshCasutic");
  g_world.fog_color = {51, 102, 255};
  g_world.fog_air = 7000.0f;
  g_world.fog_max = 90000.0f;
  g_world.fog_alt = 1200.0f;
  g_world.origin_offset = {0.0f, 1000.0f, 0.0f};
  g_world.sun_light_record.direction = {0.0f, -1.0f, 0.0f};
  g_world.sun_light_record.diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
  g_scene.set_plain_mesh_constants();
  // Channels are scaled from bytes: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(parameter("FogColor")[0], 0.2f);
  EXPECT_FLOAT_EQ(parameter("FogColor")[2], 1.0f);
  EXPECT_FLOAT_EQ(parameter("FogColor")[3], 1.0f);
  EXPECT_FLOAT_EQ(*parameter("fog_air"), 7000.0f);
  EXPECT_FLOAT_EQ(*parameter("fog_max"), 90000.0f);
  // 1200 m less the origin's 1000 m.
  EXPECT_FLOAT_EQ(*parameter("fog_alt"), 200.0f) << "the layer's top relative to the origin";
  EXPECT_FLOAT_EQ(parameter("g_ViewPosition")[1], 20.0f);
  EXPECT_FLOAT_EQ(parameter("g_ViewPosition")[3], 0.0f);
  EXPECT_FLOAT_EQ(parameter("g_LightDir")[1], -1.0f);
  EXPECT_FLOAT_EQ(parameter("g_LightDiffuse")[2], 0.75f);
  EXPECT_EQ(technique(), "MeshCasutic") << "the plain set leaves the technique alone";
  g_scene.set_mesh_shader_constants();
  EXPECT_EQ(technique(), "MeshUseShadow");
  g_world.origin_offset = {};
}

TEST_F(mesh_constants_test, caustic_constants_take_the_water_fog_from_the_last_underwater_brightness) {
  g_world.sea_r = 51;
  g_world.sea_g = 102;
  g_world.sea_b = 204;
  g_world.fog_sea = 40.0f;
  g_world.water_level = 5.0f;
  g_world.origin_offset = {0.0f, 1000.0f, 0.0f};
  g_world.caustic_frame = 33;
  g_world.camera_height_above_sea = -20.0f;
  // 2 x 40 m of visibility: 20 m down the light is three quarters.
  g_scene.set_fog_and_light(false);
  ASSERT_FLOAT_EQ(g_world.underwater_brightness, 0.75f);
  // Must follow set_fog_and_light, which stores the brightness that scales the fog colour here.
  g_scene.set_caustic_mesh_constants();
  // 51 / 255 x 0.75 = 0.15; blue is 204 / 255 x 0.75 = 0.6.
  EXPECT_FLOAT_EQ(parameter("FogColor")[0], 0.15f);
  EXPECT_FLOAT_EQ(parameter("FogColor")[2], 0.6f);
  EXPECT_FLOAT_EQ(parameter("FogColor")[3], 1.0f);
  EXPECT_FLOAT_EQ(*parameter("fog_air"), 40.0f);
  // Water level relative to the origin: 5 - 1000.
  EXPECT_FLOAT_EQ(*parameter("water_alt"), -995.0f);
  EXPECT_FLOAT_EQ(parameter("g_ViewPosition")[2], 30.0f);
  EXPECT_EQ(technique(), "MeshCasutic");
  // At the surface the light is the light colour's green, the caustics
  // whole; 50 m down they are gone.
  g_world.light_color = {1.0f, 0.8f, 1.0f};
  g_world.camera_height_above_sea = 0.0f;
  g_scene.set_fog_and_light(false);
  EXPECT_FLOAT_EQ(g_world.underwater_brightness, 0.8f);
  EXPECT_FLOAT_EQ(g_world.caustics_material.ambient.r, 1.0f);
  g_world.camera_height_above_sea = -60.0f;
  g_scene.set_fog_and_light(false);
  EXPECT_FLOAT_EQ(g_world.caustics_material.diffuse.a, 0.0f);
  g_world.origin_offset = {};
}

}  // namespace
