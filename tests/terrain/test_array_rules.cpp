// The arrays of scenery.txt's array rules: made from the rules, standing
// only on the rules' textures, changed and removed by index, and gone
// before the scene's roots that hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "scene/scene.h"
#include "support_array_frames.h"
#include "terrain/array.h"

namespace {

// Works on the terrain inside the global scene, so each test has to leave that scene unloaded for
// the next.
class array_rules_test : public array_frames_test {
 protected:
  void SetUp() override {
    array_frames_test::SetUp();
    // Makes the scene roots that the rule arrays are attached to, so it comes before a test's
    // create_arrays.
    g_scene.create_object_arrays(true);
    // Texture 0 on the western half, texture 1 on the eastern one.
    paint([](int32_t column, int32_t) { return static_cast<uint8_t>(column < 32 ? 0 : 1); });
  }
  void TearDown() override {
    // Unloads the scene, and the arrays with it, before the base fixture is taken down.
    g_scene.unload_scenery(true);
    array_frames_test::TearDown();
  }
  // Fills one rule slot without making its array; that takes create_arrays or create_array. Bit n
  // of `bits` allows texture n, so 1 means texture 0 only.
  void rule(int32_t i, float w, float h, float size, float elements, uint32_t bits, const char* model) {
    terrain& t = g_scene.terrain;
    t.array_rules[static_cast<size_t>(i)] = {w, h, size, elements};
    t.array_texture_bits[static_cast<size_t>(i)] = bits;
    std::snprintf(t.array_names[static_cast<size_t>(i)].data(), rule_name_size, "%s", model);
    // The count reaches to the highest index set, so rules may be filled in any order.
    t.array_count = std::max(t.array_count, i + 1);
  }
  // The texture rule of grid corner (column, row).
  static uint8_t texture_at(int32_t column, int32_t row) {
    const terrain& t = g_scene.terrain;
    return t.texture_map[static_cast<size_t>(row * t.cols + column)];
  }
};

TEST_F(array_rules_test, the_example_rule_makes_800_small_plants_on_its_texture_only) {
  rule(0, 0.5f, 0.4f, 300, 800, 1, "common\\grass.dds");
  g_scene.terrain.create_arrays();
  array* a = g_scene.terrain.arrays[0];
  ASSERT_TRUE(a);
  EXPECT_EQ(a->count, 800);
  EXPECT_FLOAT_EQ(a->width, 0.5f);
  EXPECT_FLOAT_EQ(a->height, 0.4f);
  EXPECT_FLOAT_EQ(a->radius, 300.0f);
  EXPECT_TRUE(a->follows_camera);
  EXPECT_TRUE(a->sways);
  EXPECT_FLOAT_EQ(a->coverage_check_distance, grid_cell);
  EXPECT_EQ(a->parent, g_scene.effects);
  // Follow the camera once (low enough to see 0.4 m plants), then look
  // where every element stands.
  g_world.camera_height = 1.0f;
  a->update();
  const vec3 centre = a->world_position();
  int32_t standing = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const vec3 p = a->positions[static_cast<size_t>(i)];
    EXPECT_LE(std::fabs(p.x), 300.0f + 1e-3f);
    EXPECT_LE(std::fabs(p.z), 300.0f + 1e-3f);
    // Hidden elements found no allowed ground; they keep their slot and are left out of the check.
    if (p.y < hidden_element_height) continue;
    ++standing;
    const vec3 w = centre + p;
    // Floor and not a plain cast, which rounds toward zero: a point just west of the grid would
    // land in column 0 and pass as inside.
    const int32_t column = static_cast<int32_t>(std::floor(w.x / grid_cell));
    const int32_t row = static_cast<int32_t>(std::floor(w.z / grid_cell));
    ASSERT_TRUE(column >= 0 && column + 1 < grid_side && row >= 0 && row + 1 < grid_side) << w.x << " " << w.z;
    // An element lies between four grid corners, and one corner with the allowed texture is
    // enough. Plants may therefore reach up to a cell past the texture's edge.
    const bool on_rule = texture_at(column, row) == 0 || texture_at(column + 1, row) == 0 ||
                         texture_at(column, row + 1) == 0 || texture_at(column + 1, row + 1) == 0;
    EXPECT_TRUE(on_rule) << "element " << i << " at " << w.x << ", " << w.z;
  }
  EXPECT_GT(standing, 100);
  EXPECT_LT(standing, a->count) << "the eastern half and off the grid stay bare";
}

TEST_F(array_rules_test, fixed_anywhere_in_the_model_name_keeps_the_array_still) {
  // The word stands at the start of one name and behind a folder at the end of the other; the
  // third rule, without it, shows that swaying is the default.
  rule(0, 1, 1, 100, 10, 1, "fixed_bush.dds");
  rule(1, 1, 1, 100, 10, 1, "common\\bush_fixed.dds");
  rule(2, 1, 1, 100, 10, 1, "common\\bush.dds");
  g_scene.terrain.create_arrays();
  EXPECT_FALSE(g_scene.terrain.arrays[0]->sways);
  EXPECT_FALSE(g_scene.terrain.arrays[1]->sways);
  EXPECT_TRUE(g_scene.terrain.arrays[2]->sways);
}

TEST_F(array_rules_test, indices_out_of_range_change_nothing) {
  rule(0, 1, 1, 100, 10, 1, "common\\bush.dds");
  g_scene.terrain.create_arrays();
  array* a = g_scene.terrain.arrays[0];
  g_scene.terrain.array_rules[0].elements = 50;
  // Index 1 is the nearest miss, just past the single rule; -1, 16 and 1000 lie further out. The
  // rule was changed beforehand, so a call that wrongly reached array 0 would show as a count of
  // 50.
  for (int32_t i : {-1, 1, 16, 1000}) {
    g_scene.terrain.update_array(i);
    g_scene.terrain.reload_array_model(i);
    g_scene.terrain.create_array(i);
  }
  EXPECT_EQ(g_scene.terrain.arrays[0], a);
  EXPECT_EQ(a->count, 10);
  EXPECT_EQ(g_scene.terrain.arrays[1], nullptr);
  g_scene.terrain.update_array(0);
  EXPECT_EQ(a->count, 50) << "in range it takes the rule again";
}

TEST_F(array_rules_test, counts_above_the_bound_or_not_numbers_are_cut) {
  rule(0, 1, 1, 100, 1e9f, 1, "common\\bush.dds");
  rule(1, 1, 1, 100, NAN, 1, "common\\bush.dds");
  // Raises the adjustable maximum above the fixed limit, so that the fixed limit is what cuts the
  // 1e9 elements. NaN compares false with every bound and has to be caught separately; it gives 0.
  g_scene.terrain.max_array_elements = 1000000;
  g_scene.terrain.create_arrays();
  EXPECT_EQ(g_scene.terrain.arrays[0]->count, array_element_limit);
  EXPECT_EQ(g_scene.terrain.arrays[1]->count, 0);
}

TEST_F(array_rules_test, after_removal_scatter_returns_0_and_touches_nothing) {
  rule(0, 1, 1, 100, 10, 1, "common\\bush.dds");
  g_scene.terrain.create_arrays();
  // The result is the number of arrays scattered: 1 with the single rule, and 0 once the rules are
  // gone.
  EXPECT_EQ(g_scene.terrain.scatter_arrays(), 1);
  g_scene.terrain.remove_arrays();
  EXPECT_EQ(g_scene.terrain.array_count, 0);
  EXPECT_EQ(g_scene.terrain.arrays[0], nullptr);
  // An array still listed under the root after its removal would leave the scene holding a dead
  // child.
  EXPECT_EQ(g_scene.effects->child_count, 0) << "detached from the root";
  EXPECT_EQ(g_scene.terrain.scatter_arrays(), 0);
}

TEST_F(array_rules_test, the_scene_unloads_with_rule_arrays_under_managed_and_effects) {
  rule(0, 1, 1, 100, 10, 1, "common\\bush.dds");
  rule(1, 1, 1, 100, 10, 1, "common\\bush.dds");
  g_scene.terrain.create_arrays();
  // create_arrays attaches to the effects root, while this single call makes array 1 anew under
  // the managed root. The unload then meets one array under each.
  g_scene.terrain.create_array(1);
  ASSERT_TRUE(g_scene.terrain.arrays[1]);
  EXPECT_EQ(g_scene.terrain.arrays[1]->parent, g_scene.managed);
  // TearDown unloads once more, so unloading a scene that is already empty has to be harmless. The
  // terrain's own pointers must be cleared too, as the roots have deleted what they pointed to.
  g_scene.unload_scenery(true);
  EXPECT_EQ(g_scene.terrain.arrays[0], nullptr);
  EXPECT_EQ(g_scene.terrain.arrays[1], nullptr);
}

}  // namespace
