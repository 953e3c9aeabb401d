// The land's draws by their recorded draw calls on a null device: what each
// walks, the technique and parameters each sets, and the device states put
// back after each.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "scene/scene.h"
#include "scene/scene_render.h"
#include "support_patches.h"
#include "terrain/terrain_patch_view.h"

namespace {

// Adds the effects, fog and patch grids that the draws need to the land, camera and null device of
// patch_test.
class terrain_draw_test : public patch_test {
 protected:
  void SetUp() override {
    patch_test::SetUp();
    g_world.load_effects();
    ASSERT_NE(g_world.terrain_effect, nullptr);
    ASSERT_NE(g_world.water_effect, nullptr);
    g_app.fog_distance = 8000.0f;
    g_app.fog_colour = 0xFF8090A0u;
    g_app.set_default_states(true);
    // The grids are made after the effects are loaded and the default states set; fill_all then
    // gives them their heights, so a test calls it before it draws.
    land->create_patch_grids();
  }
  // The globals outlive a test, so all that the tests here change through the world, the app and
  // the two draw switches goes back to fixed values before the base class takes down its own part.
  void TearDown() override {
    g_land_patches_unculled = false;
    g_shore_deep_patches_drawn = g_floor_fogged_patches_drawn = false;
    g_world.release_effects();
    g_world.shadows_on = g_world.shadows_near = g_world.caustics_on = 0;
    g_world.camera_above_water = 1;
    g_world.dense_texture = nullptr;
    g_world.origin_offset = {};
    g_world.underwater_brightness = 1.0f;
    g_world.sea_r = 0;
    g_world.sea_g = 64;
    g_world.sea_b = 96;
    g_world.fog_sea = 50.0f;
    g_world.fog_alt = 1000.0f;
    g_world.camera_altitude = 0.0f;
    g_world.water_level = 0.0f;
    g_world.wind_x = 0.0f;
    g_world.wind_z = 5.0f;
    g_app.fog_distance = 10000.0f;
    g_app.fog_colour = 0xFFFFFFFFu;
    patch_test::TearDown();
  }

  // Every patch and tile refilled at one height (no scenery loaded).
  void fill_all(float height) {
    g_world.default_ground_height = height;
    land->update_patches();
  }

  // Land patches at full resolution (step 1) after the last update.
  size_t full_resolution() const {
    size_t n = 0;
    // A step of 1 means that no vertex is skipped; steps of 2 and up are the coarser patches
    // further away. The count is taken afresh because it depends on the last update.
    for (int k = 0; k < 256; ++k) n += land->land_patches[static_cast<size_t>(k)].step < 2 ? 1 : 0;
    return n;
  }

  // Clears the old recording first, so the result holds only the draws made by the given function.
  // The list is returned by value and stays valid when the next recording starts.
  std::vector<gfx_recorded_draw> record(const std::function<void()>& draw) {
    device->clear_recording();
    device->set_recording(true);
    draw();
    device->set_recording(false);
    return device->recorded_draws();
  }

  // Returns a pointer to the effect's own stored values, so it shows what the last set-up wrote.
  // An unknown name gives null, and most callers read through the result at once: a misspelt name
  // crashes the test rather than failing it.
  static const float* parameter(gfx_effect* e, const char* name) {
    for (const gfx_param& p : e->params_.params)
      if (std::strcmp(p.name, name) == 0) return p.value.data();
    return nullptr;
  }

  // The textures are kept in a list beside the parameters, with the same index for both, which is
  // why this search counts where the one above walks the parameters directly.
  static const gfx_base_texture* texture_parameter(gfx_effect* e, const char* name) {
    for (size_t i = 0; i < e->params_.params.size(); ++i)
      if (std::strcmp(e->params_.params[i].name, name) == 0) return e->textures_[i];
    return nullptr;
  }

  static std::string technique_of(gfx_effect* e) {
    return e->techniques_[e->technique_].name;
  }
};

// Draws of outer tiles (17 x 17 vertices a patch width apart) among the
// recorded ones.
int tile_draws(const std::vector<gfx_recorded_draw>& draws) {
  // The vertex count alone is not enough, because a patch of 16 x 16 quads has 17 x 17 vertices as
  // well. The second vertex decides: it lies 960 m from the first in a tile, but only 960 / 16 =
  // 60 m in such a patch.
  int n = 0;
  for (const gfx_recorded_draw& d : draws)
    n += d.num_vertices == 17u * 17u && d.vertex(1).position.x == 960.0f ? 1 : 0;
  return n;
}

// The inner grid has 16 x 16 = 256 patches. Around it lie 24 outer tiles, 5 x 5 without the centre
// one, whose place the patches take. A draw that walks both therefore makes 256 + 24 = 280 calls.
TEST_F(terrain_draw_test, each_draw_walks_its_share_of_the_grids_and_never_the_centre_tile) {
  // Every patch, whatever the view, for the floor and the shores, however
  // deep and far.
  g_land_patches_unculled = true;
  g_shore_deep_patches_drawn = g_floor_fogged_patches_drawn = true;
  fill_all(10.0f);  // all land
  // Taken after fill_all, since the update sets the steps. The two checks make sure that the count
  // is neither none nor all; otherwise the full resolution cases below could not be told from the
  // others.
  const size_t near = full_resolution();
  ASSERT_GT(near, 0u);
  ASSERT_LT(near, 256u) << "patch steps follow the distance";
  struct walk_case {
    const char* name;
    std::function<void()> draw;
    size_t draws;
    int tiles;
  };
  // The last case expects nothing: the detail draw belongs to ground under water, and at 10 m
  // there is none.
  const walk_case land_cases[] = {
      {"shaded", [&] { land->render_shaded(); }, 280, 24},
      {"textured with outer tiles", [&] { land->render_textured_all(true); }, 280, 24},
      {"textured", [&] { land->render_textured_all(false); }, 256, 0},
      {"plain all", [&] { land->render_textured(true); }, 280, 24},
      {"plain full resolution", [&] { land->render_textured(false); }, near, 0},
      {"detail", [&] { land->render_detail(false); }, 0, 0},
  };
  for (const walk_case& c : land_cases) {
    const auto draws = record(c.draw);
    EXPECT_EQ(draws.size(), c.draws) << c.name;
    EXPECT_EQ(tile_draws(draws), c.tiles) << c.name;
  }

  fill_all(-50.0f);  // all under water
  // The same counts with the ground at -50 m. Here the shaded land is the one that draws nothing,
  // the counterpart of the detail case above.
  const walk_case floor_cases[] = {
      {"bottom", [&] { land->render_bottom(); }, 256, 0},
      {"bottom map", [&] { land->render_bottom_map(); }, 280, 24},
      {"shores", [&] { land->render_shores(); }, 256, 0},
      {"detail all", [&] { land->render_detail(true); }, 280, 24},
      {"detail", [&] { land->render_detail(false); }, near, 0},
      {"flat", [&] { land->render_flat(); }, 280, 24},
      {"shaded", [&] { land->render_shaded(); }, 0, 0},
  };
  for (const walk_case& c : floor_cases) {
    const auto draws = record(c.draw);
    EXPECT_EQ(draws.size(), c.draws) << c.name;
    EXPECT_EQ(tile_draws(draws), c.tiles) << c.name;
  }
}

// The floor and the shores leave out the patches behind a camera that
// looks along the grid from its middle, and draw the same ones.
TEST_F(terrain_draw_test, floor_and_shores_leave_out_the_patches_behind_the_camera) {
  // However deep and far (their own tests).
  g_shore_deep_patches_drawn = g_floor_fogged_patches_drawn = true;
  fill_all(-50.0f);
  // The camera stands over the middle of the grid and looks along +z, so the patches with negative
  // z lie behind it.
  const mat4 view = mat4_look_at_lh({0, 5, 0}, {0, 5, 100}, {0, 1, 0});
  const mat4 projection = mat4_perspective_fov_lh(0.8f, 16.0f / 9.0f, 0.5f, 100000.0f);
  device->set_transform(TS_VIEW, &view);
  device->set_transform(TS_PROJECTION, &projection);
  // Row 4 of a draw's world matrix holds the patch's corner; x and z are enough to tell the
  // patches apart. The lists are compared in order, so floor and shores must also walk the grid in
  // the same sequence.
  auto places = [](const std::vector<gfx_recorded_draw>& draws) {
    std::vector<std::pair<float, float>> out;
    for (const gfx_recorded_draw& d : draws) out.push_back({d.world.m[3][0], d.world.m[3][2]});
    return out;
  };
  const auto bottom = record([&] { land->render_bottom(); });
  const auto shores = record([&] { land->render_shores(); });
  EXPECT_GT(bottom.size(), 0u);
  // Half of the 256 patches is 128; one more row of 16 is allowed for patches that straddle the
  // camera's plane, which makes the limit 144.
  EXPECT_LT(bottom.size(), 256u / 2 + 16u) << "about the half behind the camera left out";
  EXPECT_EQ(places(bottom), places(shores));
  // Every patch drawn reaches the camera's plane, within the quad of margin
  // the test keeps for rounding.
  const terrain_patch& p = land->land_patches[0];
  // z is the near edge of the patch, so its far edge, widened by one quad, must not lie behind the
  // camera at z = 0.
  for (const auto& [x, z] : places(bottom)) EXPECT_GE(z + (p.quads + 1) * p.quad_size, 0.0f) << x;
}

// The shore map leaves out the patches wholly below its foam band (1.5 m
// under the wave troughs) while the camera stands above that band; the
// floor leaves out, seen from above the water, the patches wholly beyond
// 3.6 times the water's visibility.
TEST_F(terrain_draw_test, shores_below_the_foam_band_and_floor_beyond_the_waters_fog_are_left_out) {
  g_land_patches_unculled = true;  // whatever the view
  g_world.water_level = 0.0f;
  land->wave_height = 1.0f;
  // Water level 0, less the wave height of 1 m, less the 1.5 m of foam below the troughs.
  const float band_floor = -2.5f;
  struct shore_case {
    float ground, camera;
    size_t draws;
  };
  // The second and third cases fix the boundary: ground exactly at -2.5 m is left out, ground 1 cm
  // higher is drawn. The last puts the camera at -3.5 m, below the band, where the depth of the
  // ground no longer matters.
  const shore_case shore_cases[] = {
      {-50.0f, 5.0f, 0},                 // deep, seen from above
      {band_floor, 5.0f, 0},             // the band's foot adds no foam
      {band_floor + 0.01f, 5.0f, 256},   // within the band
      {-50.0f, band_floor - 1.0f, 256},  // seen from below the band
  };
  for (const shore_case& c : shore_cases) {
    fill_all(c.ground);
    g_world.camera_altitude = c.camera;
    EXPECT_EQ(record([&] { land->render_shores(); }).size(), c.draws) << c.ground << " " << c.camera;
  }

  fill_all(-50.0f);
  g_world.camera_altitude = 5.0f;
  g_world.fog_sea = 50.0f;
  // The camera is moved off the middle of the grid, by different amounts in x and z, so that a
  // mix-up of the axes or of a sign would change which patches are near.
  camera.m[3][0] = 100.0f;
  camera.m[3][2] = -310.0f;
  const auto near = record([&] { land->render_bottom(); });
  ASSERT_GT(near.size(), 0u);
  EXPECT_LT(near.size(), 20u);
  // The patches drawn are those whose ground, a quad wider on each side
  // for rounding, reaches within 180 m of the camera.
  const terrain_patch& p = land->land_patches[0];
  const float span = static_cast<float>(p.quads) * p.quad_size, q = p.quad_size;
  // Horizontal distance from the camera at (100, -310) to the patch's square, widened by a quad on
  // each side. On each axis one of the two differences is positive when the camera lies outside
  // the square; both are negative when it lies within, and then the 0 wins.
  auto reach = [&](float x0, float z0) {
    const float dx = std::max({x0 - q - 100.0f, 0.0f, 100.0f - (x0 + span + q)});
    const float dz = std::max({z0 - q + 310.0f, 0.0f, -310.0f - (z0 + span + q)});
    return std::sqrt(dx * dx + dz * dz);
  };
  size_t within = 0;
  // Counts the patches in reach independently of the draw, over the whole grid. 180 m is 3.6 times
  // the visibility of 50 m.
  for (int32_t k = 0; k < land->patches_per_side * land->patches_per_side; ++k) {
    const terrain_patch& t = land->land_patches[static_cast<size_t>(k)];
    within += reach(land->grid_offset.x + t.x, land->grid_offset.z + t.z) <= 180.0f ? 1 : 0;
  }
  for (const gfx_recorded_draw& d : near) EXPECT_LE(reach(d.world.m[3][0], d.world.m[3][2]), 180.0f);
  // Every patch drawn is in reach, and as many are drawn as are in reach, so no near patch is
  // missing as long as none is drawn twice.
  EXPECT_EQ(near.size(), within);
  // Under water, or with the far floor asked for, every patch.
  g_world.camera_above_water = 0;
  EXPECT_EQ(record([&] { land->render_bottom(); }).size(), 256u);
  g_world.camera_above_water = 1;
  g_floor_fogged_patches_drawn = true;
  EXPECT_EQ(record([&] { land->render_bottom(); }).size(), 256u);
}

// Checks the world matrix of single draws. The grid is 16 patches of 960 m wide, so its first
// corner lies 8 x 960 = 7680 m before the grid offset on both axes.
TEST_F(terrain_draw_test, patches_are_placed_at_the_grid_offset_below_the_origin_height) {
  fill_all(10.0f);
  land->grid_offset = {100.0f, 0.0f, -200.0f};
  g_world.origin_offset = {0.0f, 1000.0f, 0.0f};
  g_world.water_level = 3.0f;
  // Every patch, whatever the device's view.
  g_land_patches_unculled = true;
  const auto land_draws = record([&] { land->render_textured_all(false); });
  ASSERT_EQ(land_draws.size(), 256u);
  EXPECT_FLOAT_EQ(land_draws[0].world.m[3][0], 100.0f - 7680.0f);
  EXPECT_FLOAT_EQ(land_draws[0].world.m[3][1], -1000.0f);
  // Draw 17 is the second patch of the second row, one patch width further along z: -200 - 7680 +
  // 960 = -6920.
  EXPECT_FLOAT_EQ(land_draws[17].world.m[3][2], -200.0f - 7680.0f + 960.0f);
  EXPECT_EQ(land_draws[0].fvf, 0x10212u);
  EXPECT_EQ(land_draws[0].stride, 44u);
  const auto quads = static_cast<uint32_t>(land->land_patches[0].quads);
  // Two triangles to a quad; the vertices are one more than the quads on each side, as
  // neighbouring quads share theirs.
  EXPECT_EQ(land_draws[0].primitive_count, quads * quads * 2u);
  EXPECT_EQ(land_draws[0].num_vertices, (quads + 1) * (quads + 1));

  fill_all(-50.0f);
  const auto flat = record([&] { land->render_flat(); });
  ASSERT_FALSE(flat.empty());
  // The y scale of 0.001 all but flattens the relief, and the lift puts it at sea level relative
  // to the origin: 3 - 1000 = -997.
  EXPECT_FLOAT_EQ(flat[0].world.m[3][1], 3.0f - 1000.0f) << "pressed onto the sea surface";
  EXPECT_FLOAT_EQ(flat[0].world.m[1][1], 0.001f);
  EXPECT_FLOAT_EQ(flat[0].material.diffuse.b, 0.88f);
  EXPECT_FLOAT_EQ(land->material.diffuse.b, 1.0f) << "the terrain's material is white again";
}

TEST_F(terrain_draw_test, the_shaded_technique_follows_the_shadow_flags) {
  fill_all(10.0f);
  struct flag_case {
    uint8_t shadows_on, below_shadow_altitude;
    const char* technique;
  };
  // Only both flags together give shadows; each one alone, like neither, must fall back to the
  // simple technique.
  const flag_case cases[] = {{1, 1, "ShadedScene"}, {1, 0, "SimpleScene"}, {0, 1, "SimpleScene"}, {0, 0, "SimpleScene"}};
  gfx_effect* e = g_world.terrain_effect;
  for (const flag_case& c : cases) {
    g_world.shadows_on = c.shadows_on;
    g_world.shadows_near = c.below_shadow_altitude;
    land->render_shaded();
    EXPECT_EQ(technique_of(e), c.technique) << int(c.shadows_on) << int(c.below_shadow_altitude);
  }
  g_world.fog_alt = 1000.0f;
  g_world.origin_offset = {0.0f, 200.0f, 0.0f};
  land->dense_scale = 0.25f;
  land->render_shaded();
  // The effect gets heights relative to the shifted origin: 1000 - 200 = 800.
  EXPECT_FLOAT_EQ(*parameter(e, "fog_alt"), 800.0f);
  EXPECT_FLOAT_EQ(*parameter(e, "dense_scale"), 0.25f);
  // The red of 225 is the world's fog colour. The app's own, set in SetUp, has a red of 0x80 =
  // 128, so the check would notice if the wrong one were passed.
  EXPECT_FLOAT_EQ(parameter(e, "FogColor")[0], 225.0f / 255.0f);
}

TEST_F(terrain_draw_test, floor_and_shore_set_ups_take_the_water_values) {
  fill_all(-50.0f);
  gfx_effect* e = g_world.terrain_effect;
  g_world.underwater_brightness = 0.5f;
  g_world.sea_r = 0;
  g_world.sea_g = 102;
  g_world.sea_b = 204;
  g_world.fog_sea = 40.0f;
  g_world.water_level = 2.0f;
  g_world.origin_offset = {0.0f, 500.0f, 0.0f};
  land->render_bottom();
  EXPECT_EQ(technique_of(e), "BottomScene");
  // The sea colour is dimmed by the underwater brightness and scaled to 0..1: 102 x 0.5 / 255 =
  // 0.2 for green and 204 x 0.5 / 255 = 0.4 for blue.
  EXPECT_FLOAT_EQ(parameter(e, "FogColor")[1], 0.2f);
  EXPECT_FLOAT_EQ(parameter(e, "FogColor")[2], 0.4f);
  EXPECT_FLOAT_EQ(*parameter(e, "fog_air"), 40.0f);
  // Water level less origin height, 2 - 500 = -498. The shore set-up further down takes off the
  // wave height of 1.5 m as well and so arrives at -499.5.
  EXPECT_FLOAT_EQ(*parameter(e, "water_alt"), -498.0f);
  land->render_bottom_map();
  EXPECT_EQ(technique_of(e), "BottomSceneMap");
  land->wave_height = 1.5f;
  g_world.wind_x = 3.0f;
  g_world.wind_z = -4.0f;
  // This must follow render_bottom: the last check of the test relies on the fog value which that
  // draw left in the effect.
  land->render_shores();
  EXPECT_EQ(technique_of(e), "ShoresScene");
  EXPECT_FLOAT_EQ(*parameter(e, "water_alt"), -499.5f);
  EXPECT_FLOAT_EQ(parameter(e, "g_WindDir")[0], 3.0f);
  EXPECT_FLOAT_EQ(parameter(e, "g_WindDir")[2], -4.0f);
  EXPECT_FLOAT_EQ(*parameter(e, "fog_air"), 40.0f) << "the shore set-up keeps the last fog";
}

TEST_F(terrain_draw_test, water_tiles_cover_everything_above_water_and_the_near_patches_below) {
  fill_all(-50.0f);
  g_world.water_level = 3.0f;
  g_world.origin_offset = {0.0f, 1000.0f, 0.0f};
  gfx_effect* e = g_world.water_effect;
  // The effect's pass is opened and closed here around the call, so only the walk over the tiles
  // is looked at and not the choice of a technique.
  auto tiles = [&] {
    uint32_t passes = 0;
    e->begin(&passes, 0);
    e->begin_pass(0);
    land->render_water_tiles();
    e->end_pass();
    e->end();
  };
  g_world.camera_above_water = 1;
  const auto above = record(tiles);
  EXPECT_EQ(above.size(), 280u);
  EXPECT_EQ(tile_draws(above), 24);
  EXPECT_FLOAT_EQ(parameter(e, "g_mWorld")[13], -997.0f) << "row 4, column 2: raised to the sea level";
  // Seen from below, only the patches at full resolution get water, and no outer tile does.
  g_world.camera_above_water = 0;
  const auto below = record(tiles);
  EXPECT_EQ(below.size(), full_resolution());
  EXPECT_EQ(tile_draws(below), 0);
  fill_all(10.0f);
  EXPECT_TRUE(record(tiles).empty()) << "dry land has no water on it";
}

TEST_F(terrain_draw_test, the_water_technique_follows_the_frame_flags_and_the_map_settings) {
  gfx_effect* e = g_world.water_effect;
  g_world.camera_above_water = 1;
  g_world.light_color = {0.8f, 0.8f, 0.8f};
  g_world.sea_r = 40;
  g_world.sea_g = 100;
  g_world.sea_b = 240;
  g_world.water_level = 3.0f;
  struct flag_case {
    uint8_t waves_on, reflection_maps_on, use_refmap, use_refrac;
    const char* technique;
  };
  // waves_on decides between the plain names and those with Flat in front. With reflection_maps_on
  // at 0 the two map flags have no say and the result is a shaded scene; with it at 1 they choose
  // between reflection, refraction or both.
  const flag_case cases[] = {
      {1, 1, 1, 1, "RefRefScene"},      {1, 1, 1, 0, "ReflectScene"},         {1, 1, 0, 1, "RefractScene"},
      {1, 0, 1, 1, "ShadedScene"},      {1, 0, 0, 1, "ShadedScene"},          {0, 1, 1, 1, "FlatRefRefScene"},
      {0, 1, 1, 0, "FlatReflectScene"}, {0, 1, 0, 1, "FlatRefractScene"},     {0, 0, 1, 1, "FlatShadedScene"},
      {0, 0, 1, 0, "FlatShadedScene"},
  };
  for (const flag_case& c : cases) {
    g_world.waves_on = c.waves_on;
    g_world.reflection_maps_on = c.reflection_maps_on;
    land->use_refmap = c.use_refmap;
    land->use_refrac = c.use_refrac;
    land->set_water_technique();
    const std::string where = std::string(c.technique) + " " + std::to_string(c.use_refmap) + std::to_string(c.use_refrac);
    EXPECT_EQ(technique_of(e), c.technique) << where;
    const float* shallow = parameter(e, "ShallowColor");
    if (c.waves_on) {
      // (min(1.5 r, 255), min(1.5 g, 255), b, 255) x L / 255.
      EXPECT_FLOAT_EQ(shallow[0], 60.0f * 0.8f / 255.0f) << where;
      EXPECT_FLOAT_EQ(shallow[1], 150.0f * 0.8f / 255.0f) << where;
      EXPECT_FLOAT_EQ(shallow[2], 240.0f * 0.8f / 255.0f) << where;
    } else {
      // Flat water's own shallow colour, with the sea level it lies at.
      EXPECT_FLOAT_EQ(shallow[0], 0.08f) << where;
      EXPECT_FLOAT_EQ(shallow[1], 0.4f) << where;
      EXPECT_FLOAT_EQ(shallow[2], 0.4f) << where;
      EXPECT_FLOAT_EQ(shallow[3], 1.0f) << where;
      EXPECT_FLOAT_EQ(*parameter(e, "tide_alt"), 3.0f) << where;
    }
  }
  // The light colour is put back here because this fixture's TearDown leaves it alone.
  g_world.light_color = {1.0f, 1.0f, 1.0f};
}

TEST_F(terrain_draw_test, plain_water_goes_without_the_maps_and_puts_them_back) {
  fill_all(-50.0f);
  gfx_effect* e = g_world.water_effect;
  gfx_texture* shore = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &shore), S_OK);
  g_world.shore_map = shore;
  g_world.waves_on = 0;
  g_world.reflection_maps_on = 1;
  // The ordinary set-up runs first so that the foam map really is bound in the effect; otherwise
  // the null expected after the plain draw would prove nothing.
  land->set_water_technique();
  EXPECT_EQ(texture_parameter(e, "g_FoamMap"), shore) << "the frame's water takes the shore foam";
  EXPECT_EQ(technique_of(e), "FlatRefRefScene");

  struct side_case {
    uint8_t above;
    int32_t cull;
    size_t draws;
  };
  // From above, all patches and tiles are drawn with the normal culling. From below, only the full
  // resolution patches are, with the culling mirrored, as the surface is then seen from its other
  // side.
  const side_case sides[] = {{1, g_app.cull_normal, 280}, {0, g_app.cull_mirrored, full_resolution()}};
  for (const side_case& c : sides) {
    g_world.camera_above_water = c.above;
    // Both flags are set to 1 again before each draw. The plain draw has to work as if they were 0
    // and still leave them at 1, together with the shore map, for the frame's real water.
    g_world.waves_on = 1;
    g_world.reflection_maps_on = 1;
    const auto draws = record([&] { land->render_water_plain(false); });
    EXPECT_EQ(technique_of(e), "FlatShadedScene") << int(c.above);
    EXPECT_EQ(texture_parameter(e, "g_FoamMap"), nullptr) << int(c.above);
    ASSERT_EQ(draws.size(), c.draws) << int(c.above);
    EXPECT_EQ(draws[0].render_states[RS_CULLMODE], static_cast<uint32_t>(c.cull)) << int(c.above);
    EXPECT_EQ(g_world.shore_map, shore) << int(c.above);
    EXPECT_EQ(g_world.waves_on, 1) << int(c.above);
    EXPECT_EQ(g_world.reflection_maps_on, 1) << int(c.above);
    // The culling on the device is back to normal even after the mirrored draw from below.
    uint32_t cull = 0;
    device->get_render_state(RS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<uint32_t>(g_app.cull_normal)) << int(c.above);
  }
  // The texture is taken out of the effect and the world before the test gives up its own
  // reference, so neither still names it afterwards.
  e->set_texture("g_FoamMap", nullptr);
  g_world.shore_map = nullptr;
  shore->release();
}

// No scenery is loaded, so the land has no detail texture of its own and the world's dense picture
// has to step in on stage 0.
TEST_F(terrain_draw_test, detail_falls_back_to_the_dense_picture_and_tiles_it) {
  fill_all(-50.0f);
  gfx_texture* dense = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &dense), S_OK);
  g_world.dense_texture = dense;
  land->cell_size = 30.0f;
  const auto draws = record([&] { land->render_detail(false); });
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].textures[0], dense);
  EXPECT_EQ(draws[0].stage_states[0][TSS_TEXTURETRANSFORMFLAGS], TTFF_COUNT3);
  // With cells of 30 m the picture is repeated 300 times across one unit of texture coordinate.
  // The transform works on three coordinates, and the third must pass through with a scale of 1.
  EXPECT_FLOAT_EQ(draws[0].texture_transforms[0].m[0][0], 300.0f);
  EXPECT_FLOAT_EQ(draws[0].texture_transforms[0].m[2][2], 1.0f);
  g_world.dense_texture = nullptr;
  device->set_texture(0, nullptr);
  dense->release();
}

// Both fog distances are 0, which would make a density of 2.3 / distance infinite. With the
// divisor held at 1 it comes to 2.3 / 1 = 2.3.
TEST_F(terrain_draw_test, caustics_fog_holds_its_divisor_at_a_metre) {
  fill_all(-50.0f);
  g_world.caustics_on = 1;
  g_world.fog_sea = 0.0f;
  g_app.fog_distance = 0.0f;
  const auto draws = record([&] { land->render_detail(false); });
  // The caustics go over the same full resolution patches a second time, so the last recorded draw
  // is one of theirs.
  ASSERT_EQ(draws.size(), 2 * full_resolution()) << "the detail, then the caustics";
  const gfx_recorded_draw& c = draws.back();
  EXPECT_EQ(c.render_states[RS_FOGDENSITY], gfx_float_bits(2.3f));
  // The pass adds its light to what is on the screen, so its fog has to be black: black adds
  // nothing, and the caustics fade out with distance instead of tinting the floor.
  EXPECT_EQ(c.render_states[RS_FOGCOLOR] & 0xFFFFFFu, 0u);
  EXPECT_EQ(c.render_states[RS_SRCBLEND], BLEND_SRCCOLOR);
  EXPECT_EQ(c.render_states[RS_DESTBLEND], BLEND_ONE);
  EXPECT_EQ(c.stage_states[0][TSS_TEXCOORDINDEX], TSS_TCI_CAMERASPACEPOSITION);
  uint32_t density = 0;
  // Read after the draw: the density left on the device belongs to the app's fog distance, which
  // is 0 too and must be held in the same way.
  device->get_render_state(RS_FOGDENSITY, &density);
  EXPECT_EQ(density, gfx_float_bits(2.3f));
}

TEST_F(terrain_draw_test, depth_pass_sets_the_sonar_constants_and_clears_its_programs) {
  fill_all(-50.0f);
  // Run before the programs are made: without them the depth draw has to return without a single
  // call.
  EXPECT_TRUE(record([&] { land->render_depth(); }).empty()) << "no programs, no pass";
  ASSERT_EQ(device->create_vertex_shader_from_resource(376, &g_world.sonar_vertex_shader), S_OK);
  ASSERT_EQ(device->create_pixel_shader_from_resource(375, &g_world.sonar_pixel_shader), S_OK);
  g_world.origin_offset = {0.0f, 300.0f, 0.0f};
  const auto draws = record([&] { land->render_depth(); });
  EXPECT_EQ(draws.size(), 280u);
  EXPECT_EQ(draws[0].vertex_shader, g_world.sonar_vertex_shader);
  // Register 4 holds the height row of the patch's transform: a scale of 1 and an offset in which
  // the two 300 m cancel.
  float c4[4];
  device->get_vertex_shader_constant_f(4, c4, 1);
  EXPECT_FLOAT_EQ(c4[1], 1.0f);
  EXPECT_FLOAT_EQ(c4[3], 0.0f) << "the patch's lift by -300 m and the origin's 300 m cancel";
  gfx_vertex_shader* vs = nullptr;
  gfx_pixel_shader* ps = nullptr;
  // The draw must unbind both programs itself. Only after that is checked are they released and
  // the world's pointers cleared, so no later test finds them set.
  device->get_vertex_shader(&vs);
  device->get_pixel_shader(&ps);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  g_world.sonar_vertex_shader->release();
  g_world.sonar_pixel_shader->release();
  g_world.sonar_vertex_shader = nullptr;
  g_world.sonar_pixel_shader = nullptr;
}

// Caustics are switched on so that the detail cases run their second pass as well, with its own
// blending, fog and texture transform.
TEST_F(terrain_draw_test, every_draw_puts_the_device_states_back) {
  g_world.caustics_on = 1;
  struct state_case {
    const char* name;
    float height;
    std::function<void()> draw;
  };
  // Each case names the ground height at which its draw has something to do: 10 m for the land,
  // -50 m for the sea floor and the water.
  const state_case cases[] = {
      {"shaded", 10, [&] { land->render_shaded(); }},
      {"textured all", 10, [&] { land->render_textured_all(true); }},
      {"plain", 10, [&] { land->render_textured(true); }},
      {"bottom", -50, [&] { land->render_bottom(); }},
      {"bottom map", -50, [&] { land->render_bottom_map(); }},
      {"shores", -50, [&] { land->render_shores(); }},
      {"detail", -50, [&] { land->render_detail(false); }},
      {"detail all", -50, [&] { land->render_detail(true); }},
      {"caustics", -50, [&] { land->render_caustics(); }},
      {"flat", -50, [&] { land->render_flat(); }},
      {"depth", -50, [&] { land->render_depth(); }},
      {"water", -50, [&] { land->render_water(); }},
      {"plain water", -50, [&] { land->render_water_plain(false); }},
  };
  for (const state_case& c : cases) {
    fill_all(c.height);
    g_app.set_default_states(true);
    // A copy, taken after the defaults are set. The state after the draw can be a reference, since
    // nothing changes it before the comparisons.
    const gfx_state before = device->state();
    const auto draws = record(c.draw);
    const gfx_state& after = device->state();
    EXPECT_EQ(before.render, after.render) << c.name;
    EXPECT_EQ(before.stage[0], after.stage[0]) << c.name;
    EXPECT_EQ(before.sampler[0], after.sampler[0]) << c.name;
    EXPECT_EQ(before.sampler[1], after.sampler[1]) << c.name;
    EXPECT_EQ(std::memcmp(&before.texture_transform[0], &after.texture_transform[0], sizeof(mat4)), 0) << c.name;
    EXPECT_EQ(after.vertex_shader, nullptr) << c.name;
    EXPECT_EQ(after.pixel_shader, nullptr) << c.name;
  }
}

}  // namespace

namespace {

void no_step() {}
int map_sky_draws = 0;
// The sky is the one step that counts, so a total above 0 means that a map was drawn since the
// counter was last cleared.
void counted_sky(bool) { ++map_sky_draws; }
void no_precipitation(emitter) {}
void no_terrain(bool) {}
void no_vehicle(vehicle*, vehicle_draw, bool) {}
void no_wait(uint32_t) {}
// The world drawn into the maps is left out but for the sky's call, which
// tells when the reflection map was drawn.
const world_draw_steps empty_world{counted_sky,    no_step, no_step, no_step, no_precipitation, no_step, no_step, no_step,
                                   no_terrain, no_step, no_step, no_step, no_vehicle,       no_step, no_wait};

// Walks through time by setting now_ms by hand. The first plan only asks for the maps; the render
// targets are made after that, and only then can a second plan draw into them.
TEST_F(terrain_draw_test, planned_water_maps_are_paced_while_objects_are_in_them) {
  g_scene.draw_steps = &empty_world;
  g_app.present_parameters.back_buffer_width = 64;
  g_app.present_parameters.back_buffer_height = 64;
  g_world.camera_above_water = 1;
  g_world.camera_altitude = 2.0f;
  g_world.now_ms = 0;
  g_world.frame_ms = 1.0f;
  land->plan_passes();
  ASSERT_EQ(g_world.reflection_maps_on, 1);
  EXPECT_NE(g_world.render_passes_on() & pass_water_maps, 0u) << "the maps are wanted";
  g_world.make_render_targets(pass_water_maps);
  ASSERT_NE(g_world.reflection_texture, nullptr);
  // Makes a refresh due at once, so the next plan has to draw whatever the first one scheduled.
  land->next_refresh_ms = 0;
  map_sky_draws = 0;
  land->plan_passes();
  EXPECT_GT(map_sky_draws, 0) << "the maps are drawn";
  // Three frames of 1 ms would be 3 ms; the lower limit lifts that to 30, so the next refresh is
  // due at 0 + 30.
  EXPECT_EQ(land->next_refresh_ms, 30) << "three frames of 1 ms, held at 30 ms at least";
  // Before the next refresh the maps keep what they hold.
  map_sky_draws = 0;
  // One millisecond early nothing is drawn; at exactly 30 the refresh is due.
  g_world.now_ms = 29;
  land->plan_passes();
  EXPECT_EQ(map_sky_draws, 0);
  g_world.now_ms = 30;
  land->plan_passes();
  EXPECT_GT(map_sky_draws, 0);
  // Without objects in the maps every frame draws them.
  land->use_objects_in_ref = 0;
  map_sky_draws = 0;
  // Only 1 ms after the last refresh, too early for paced maps, so a draw here shows that the
  // pacing is off.
  g_world.now_ms = 31;
  land->plan_passes();
  EXPECT_GT(map_sky_draws, 0);
  g_world.release_render_targets();
  g_world.now_ms = 0;
  g_app.clear_colour = 0xFFFFFFFFu;
  g_scene.draw_steps = nullptr;
}

}  // namespace
