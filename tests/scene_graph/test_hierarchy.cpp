// Mesh hierarchies: Frames to child meshes with their transforms and names,
// top-level meshes, finding parts, setting parts on the ground and picks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "scene_graph/hierarchy.h"
#include "support_models.h"
#include "support_scene_graph.h"

namespace {

struct hierarchy_test : model_test {
  hierarchy* h = nullptr;
  void SetUp() override {
    model_test::SetUp();
    ASSERT_EQ(new_hierarchy(&h), S_OK);
  }
  void TearDown() override {
    delete_hierarchy(h);
    model_test::TearDown();
  }
};

x_mesh part(const char* name, float size, const char* texture = "") {
  x_mesh m;
  m.name = name;
  m.materials = {plain_material(0.5f, 0.5f, 0.5f, 1, texture)};
  add_box(m, {-size, 0, -size}, {size, size, size}, 0);
  return m;
}

// A boat: hull (named by its Frame), a named rudder Mesh in a Frame called
// "stern", and a second rudder; the cabin holds a mast.
x_scene boat_scene() {
  x_scene s;
  uint32_t hull = x_add_frame(s, "Hull", x_none, mat4_translation(0, 1, 0));
  x_add_mesh(s, part("", 2, "planks.png"), hull);
  uint32_t stern = x_add_frame(s, "stern", x_none, mat4_translation(-0.5f, 0, -4));
  x_add_mesh(s, part("Rudder", 0.2f), stern);
  uint32_t stern2 = x_add_frame(s, "stern2", x_none, mat4_translation(0.5f, 0, -4));
  x_add_mesh(s, part("rudder2", 0.2f), stern2);
  uint32_t cabin = x_add_frame(s, "cabin", x_none, mat4_translation(0, 2, 1));
  x_add_mesh(s, part("", 1), cabin);
  uint32_t mast = x_add_frame(s, "mast", cabin, mat4_translation(0, 1, 0));
  x_add_mesh(s, part("", 0.1f), mast);
  return s;
}

TEST_F(hierarchy_test, frames_become_child_meshes_with_their_transforms_and_names) {
  write_texture("models\\planks.png", 0xFF806040u);
  write_model("models\\Boat.x", boat_scene());
  ASSERT_TRUE(h->load("models\\Boat.x"));
  EXPECT_STREQ(h->name, "models\\boat.x");
  EXPECT_STREQ(h->model_folder, "models");
  EXPECT_EQ(h->material_count, 0u);  // no top-level mesh
  ASSERT_EQ(h->child_count, 4);
  const char* names[4] = {"hull", "rudder", "rudder2", "cabin"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(h->children[i]->name, names[i]);
    EXPECT_EQ(h->children[i]->type, frame_type_mesh);
    EXPECT_EQ(h->children[i]->pick_owner, h);
  }
  auto* hull = static_cast<mesh*>(h->children[0]);
  EXPECT_FLOAT_EQ(hull->local.m[3][1], 1);
  EXPECT_NE(hull->textures[0], nullptr);  // looked up in the model's folder
  auto* cabin = static_cast<mesh*>(h->children[3]);
  ASSERT_EQ(cabin->child_count, 1);
  EXPECT_STREQ(cabin->children[0]->name, "mast");
  EXPECT_FLOAT_EQ(cabin->children[0]->local.m[3][1], 1);
  // The parts reach the hierarchy's radius: the rudders 4 m aft.
  EXPECT_GT(h->radius, 4);
}

TEST_F(hierarchy_test, top_level_meshes_fill_the_hierarchy_itself) {
  x_scene s;
  x_add_mesh(s, part("first", 1), x_none);
  x_add_mesh(s, part("Anchor", 3), x_none);
  uint32_t f = x_add_frame(s, "chain", x_none, mat4_identity());
  x_add_mesh(s, part("", 0.5f), f);
  write_model("models\\anchor.x", s);
  ASSERT_TRUE(h->load("models\\anchor.x"));
  // The later top-level mesh replaces the earlier one and names the whole.
  EXPECT_STREQ(h->name, "anchor");
  EXPECT_EQ(h->material_count, 1u);
  EXPECT_FLOAT_EQ(h->local_box_max.x, 3);
  EXPECT_EQ(h->child_count, 1);
}

TEST_F(hierarchy_test, find_mesh_matches_file_parts_and_honours_the_exclusion) {
  write_model("models\\boat.x", boat_scene());
  ASSERT_TRUE(h->load("models\\boat.x"));
  // A part whose folder part would match must not count.
  h->children[0]->set_name("rudder\\hull");
  const struct {
    const char* name;
    const char* excluded;
    const char* found;
  } cases[] = {
      {"RUDDER", "rudder2", "rudder"}, {"rudder2", nullptr, "rudder2"},   {"rudder", nullptr, "rudder"},
      {"mast", nullptr, "mast"},       {"hull", nullptr, "rudder\\hull"}, {"keel", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    char name[32], excluded[32];
    std::strcpy(name, c.name);
    if (c.excluded) std::strcpy(excluded, c.excluded);
    mesh* found = h->find_mesh(name, c.excluded ? excluded : nullptr);
    if (!c.found) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_STREQ(found->name, c.found);
    }
  }
}

TEST_F(hierarchy_test, find_mesh_skips_a_child_whose_first_match_is_no_mesh) {
  frame* plain = nullptr;
  ASSERT_TRUE(create_frame(h, &plain, "flag"));
  mesh* second = nullptr;
  ASSERT_EQ(create_mesh(h, &second), S_OK);
  second->set_name("flagpole");
  char name[] = "flag";
  EXPECT_EQ(h->find_mesh(name, nullptr), second);
}

TEST_F(hierarchy_test, parts_are_set_on_the_ground_in_the_hierarchy_axes) {
  write_model("models\\boat.x", boat_scene());
  g_world.default_ground_height = 10;
  const struct {
    bool flag;
    float vertical_scale;
  } cases[] = {{true, 1}, {true, 2}, {false, 1}};
  for (const auto& c : cases) {
    hierarchy* boat = nullptr;
    ASSERT_EQ(new_hierarchy(&boat), S_OK);
    ASSERT_TRUE(boat->load("models\\boat.x"));
    boat->scale_by(1, c.vertical_scale, 1);
    boat->set_position(0, 3, 0);
    boat->ground_flag = c.flag;
    std::vector<float> before;
    for (int i = 0; i < boat->child_count; ++i) before.push_back(boat->children[i]->world_y());
    boat->drop_children_to_ground();
    boat->update_world();
    for (int i = 0; i < boat->child_count; ++i)
      EXPECT_NEAR(boat->children[i]->world_y(), c.flag ? 10 : before[i], 1e-4f) << c.vertical_scale << " " << i;
    delete_hierarchy(boat);
  }
}

TEST_F(hierarchy_test, a_ray_that_hits_a_part_reports_the_hierarchy) {
  write_model("models\\boat.x", boat_scene());
  ASSERT_TRUE(h->load("models\\boat.x"));
  h->set_position(0, 0, 50);
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(h->intersect_ray({0, 0, 1}, {0, 2, 0}, &out, &distance));
  EXPECT_EQ(out, h);
  EXPECT_NEAR(distance, -(50 - 2), 1e-3f);  // the hull's stern face
}

// Three frames by hand: the first with a transform of 12 values, the second
// with a mesh whose face uses a vertex it does not have, the third sound.
constexpr const char* damaged_parts_file = R"(xof 0303txt 0032
Frame Deck {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0;; }
  Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }
}
Frame Winch {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;; }
  Mesh Drum { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,7;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }
}
Frame Mast {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }
  Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }
}
)";

TEST_F(hierarchy_test, a_bad_transform_or_mesh_costs_only_its_own_part) {
  const std::string text = damaged_parts_file;
  ASSERT_TRUE(fs_write_file_atomic("models\\damaged.x", text.data(), text.size()));
  ASSERT_TRUE(h->load("models\\damaged.x"));
  ASSERT_EQ(h->child_count, 3);
  auto* deck = static_cast<mesh*>(h->children[0]);
  auto* winch = static_cast<mesh*>(h->children[1]);
  auto* mast = static_cast<mesh*>(h->children[2]);
  // The short transform is ignored; the deck keeps its geometry.
  EXPECT_STREQ(deck->name, "deck");
  expect_matrix_near(deck->local, mat4_identity());
  EXPECT_TRUE(deck->loaded());
  // The broken mesh still names its part, which keeps its transform and
  // has no geometry.
  EXPECT_STREQ(winch->name, "drum");
  EXPECT_FLOAT_EQ(winch->local.m[3][1], 3);
  EXPECT_FALSE(winch->loaded());
  EXPECT_STREQ(mast->name, "mast");
  EXPECT_FLOAT_EQ(mast->local.m[3][1], 5);
  EXPECT_TRUE(mast->loaded());
  // Each fault is in the log.
  EXPECT_NE(log_text().find("holds 12 values; ignored"), std::string::npos) << log_text();
  EXPECT_NE(log_text().find("face 0 uses vertex 7 of 3"), std::string::npos) << log_text();
}

TEST_F(hierarchy_test, a_missing_file_leaves_the_hierarchy_empty) {
  EXPECT_FALSE(h->load("models\\none.x"));
  EXPECT_EQ(h->child_count, 0);
  EXPECT_EQ(log_text(), "");
}

}  // namespace
