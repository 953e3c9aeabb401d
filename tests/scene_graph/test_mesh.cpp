// Loading static meshes: the file forms, bad files, the scrambled form,
// materials and subsets, boxes, the model vertex layout, textures through
// the cache and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "scene_graph/mesh.h"
#include "support_models.h"

namespace {

// Writes models on the spot, loads them and checks what the mesh then holds: vertices, indices,
// subsets, materials, boxes and cached textures. Most tests build a scene in memory, write it to a
// file, load that file and read the geometry back through the helpers that lock the device mesh.
// The fixture's own mesh starts empty and is deleted before the base fixture is torn down; a test
// deletes the other stand-alone meshes it makes. The log and the texture cache in g_app are shared
// between meshes, so the expected counts hold only if each mesh gives back what it took.
struct mesh_test : model_test {
  mesh* m = nullptr;
  void SetUp() override {
    model_test::SetUp();
    ASSERT_EQ(new_mesh(&m), S_OK);
  }
  void TearDown() override {
    delete_mesh(m);
    model_test::TearDown();
  }
};

// Two subsets: a red floor and a half-transparent blue box standing on it,
// sharing no vertices; the floor is textured. No normals: the loader makes
// them.
x_scene two_material_scene() {
  x_mesh m;
  m.name = "yard";
  m.materials = {plain_material(1, 0, 0, 1, "Floor.png"), plain_material(0, 0, 1, 0.5f)};
  // The box comes first but uses material 1, so the faces stand in the opposite order to the
  // materials and the loader has to sort them. It has 6 x 4 = 24 vertices and the floor 4, which
  // makes the 28 that the bad-file test looks for.
  add_box(m, {-1, 0, -1}, {1, 2, 1}, 1, false);
  add_level_quad(m, -5, -5, 5, 5, 0, true, 0);
  return single_mesh_scene(m);
}

std::vector<uint8_t> vertex_bytes(gfx_mesh* g) {
  void* p = nullptr;
  EXPECT_EQ(g->lock_vertex_buffer(LOCK_READONLY, &p), S_OK);
  // The bytes are copied while the buffer is locked, since the pointer must not be used after the
  // unlock.
  std::vector<uint8_t> out(static_cast<uint8_t*>(p),
                           static_cast<uint8_t*>(p) + g->get_num_vertices() * g->get_num_bytes_per_vertex());
  g->unlock_vertex_buffer();
  return out;
}

// Only for meshes in the model_vertex layout: with another vertex size the bytes would be cut in
// the wrong places.
std::vector<model_vertex> vertices_of(gfx_mesh* g) {
  std::vector<uint8_t> bytes = vertex_bytes(g);
  std::vector<model_vertex> out(bytes.size() / sizeof(model_vertex));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(model_vertex));
  return out;
}

std::vector<gfx_attribute_range> table_of(gfx_mesh* g) {
  uint32_t n = 0;
  // The first call has no buffer and only asks for the number of ranges; the second fills a vector
  // of that size.
  g->get_attribute_table(nullptr, &n);
  std::vector<gfx_attribute_range> out(n);
  g->get_attribute_table(out.data(), &n);
  return out;
}

TEST_F(mesh_test, every_file_form_gives_the_same_mesh) {
  const x_scene scene = two_material_scene();
  const struct {
    const char* path;
    x_write_format format;
  } forms[] = {{"models\\text.x", x_write_format::text},
               {"models\\binary.x", x_write_format::binary},
               {"models\\ztext.x", x_write_format::compressed_text},
               {"models\\zbinary.x", x_write_format::compressed_binary}};
  std::vector<uint8_t> first_vertices;
  std::vector<uint32_t> first_indices;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.path);
    write_model(form.path, scene, form.format);
    mesh* loaded = nullptr;
    ASSERT_EQ(new_mesh(&loaded), S_OK);
    ASSERT_TRUE(loaded->load(form.path));
    EXPECT_EQ(loaded->material_count, 2u);
    EXPECT_EQ(loaded->d3dx_mesh->get_fvf(), model_fvf);
    std::vector<uint8_t> v = vertex_bytes(loaded->d3dx_mesh);
    std::vector<uint32_t> i = loaded->d3dx_mesh->read_indices();
    // Empty vectors mark the first pass, so the text form becomes the reference for the other
    // three.
    if (first_vertices.empty()) {
      first_vertices = v;
      first_indices = i;
    } else {
      // The comparison is byte for byte, so numbers written as text must come back without any
      // rounding difference.
      EXPECT_EQ(v, first_vertices);
      EXPECT_EQ(i, first_indices);
    }
    delete_mesh(loaded);
  }
}

TEST_F(mesh_test, bad_files_fail_with_a_log_line_and_unknown_templates_are_skipped) {
  // The text form is used because the cases damage it by editing the string. The patterns depend
  // on the writer's exact spacing; if one is no longer found, replace or insert throws
  // std::out_of_range instead of quietly testing an undamaged file.
  std::vector<uint8_t> good = x_write_scene(two_material_scene(), x_write_format::text);
  std::string text(good.begin(), good.end());
  std::string past = text;
  // The vertex count raised far beyond the values that follow it.
  past.replace(past.find(" 28;"), 4, " 900;");
  std::string bad_index = text;
  // A face corner pointing at vertex 999 of 28.
  bad_index.replace(bad_index.find("4;0,1,2,3;"), 10, "4;999,1,2,3;");
  std::string unknown = text;
  // A whole object of a type the loader does not know stands before the mesh, so the loader has to
  // step over it, braces and all, to reach the geometry.
  unknown.insert(unknown.find("Mesh yard"), "Lighthouse beacon { 12; \"lamp\"; }\n");
  const struct {
    const char* name;
    std::string file;
    bool loads;
  } cases[] = {
      {"cut in half", text.substr(0, text.size() / 2), false},
      {"count past the data", past, false},
      {"index out of range", bad_index, false},
      {"unknown template", unknown, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a line logged by an earlier failure cannot satisfy the
    // searches below.
    g_app.log_text[0] = 0;
    ASSERT_TRUE(fs_write_file_atomic("models\\case.x", c.file.data(), c.file.size()));
    mesh* loaded = nullptr;
    ASSERT_EQ(new_mesh(&loaded), S_OK);
    EXPECT_EQ(loaded->load("models\\case.x"), c.loads);
    if (c.loads) {
      EXPECT_EQ(loaded->material_count, 2u);
    } else {
      EXPECT_NE(log_text().find("x file models\\case.x:"), std::string::npos) << log_text();
      EXPECT_NE(log_text().find(" mesh line "), std::string::npos) << log_text();
      // A failed load must leave nothing half filled: no materials are counted and there is no
      // device mesh.
      EXPECT_EQ(loaded->material_count, 0u);
      EXPECT_EQ(loaded->d3dx_mesh, nullptr);
    }
    delete_mesh(loaded);
  }
}

TEST_F(mesh_test, missing_files_and_files_without_materials_fail_without_a_log_line) {
  EXPECT_FALSE(m->load("models\\nothing.x"));
  x_mesh bare;
  add_box(bare, {0, 0, 0}, {1, 1, 1}, 0);
  // add_box gives each face a material number; these are cleared because the model has no
  // materials they could refer to.
  bare.face_materials.clear();
  write_model("models\\bare.x", single_mesh_scene(bare));
  EXPECT_FALSE(m->load("models\\bare.x"));
  // Unlike the damaged files, both of these failures are silent.
  EXPECT_EQ(log_text(), "");
  EXPECT_EQ(m->d3dx_mesh, nullptr);
}

TEST_F(mesh_test, a_scrambled_model_loads_in_place_of_a_missing_one) {
  write_model("models\\plain.x", two_material_scene());
  ASSERT_TRUE(utilities::scramble_file("models\\plain.x", "models\\Hull.xx"));
  // Only Hull.xx exists, so asking for Hull.x has to fall back on it. The mesh is still named
  // after the path that was asked for, in lower case.
  ASSERT_TRUE(m->load("models\\Hull.x"));
  EXPECT_STREQ(m->name, "models\\hull.x");
  EXPECT_EQ(m->material_count, 2u);
  // Nothing plain is left behind in the temporary folder under a fixed name.
  EXPECT_FALSE(fs_exists(fs_temp_folder() + "breltemp.tmp"));
}

TEST_F(mesh_test, materials_get_ambient_from_diffuse_and_a_least_alpha) {
  x_mesh faint;
  faint.materials = {plain_material(0.2f, 0.4f, 0.6f, 0.005f)};
  add_box(faint, {0, 0, 0}, {1, 1, 1}, 0);
  write_model("models\\faint.x", single_mesh_scene(faint));
  ASSERT_TRUE(m->load("models\\faint.x"));
  const gfx_material& mat = m->materials[0];
  EXPECT_FLOAT_EQ(mat.diffuse.a, 0.01f);
  EXPECT_FLOAT_EQ(mat.ambient.r, 0.2f);
  EXPECT_FLOAT_EQ(mat.ambient.b, 0.6f);
  // The ambient colour keeps the file's 0.005 while the diffuse alpha is raised to 0.01, so the
  // copy must be taken from the value before it is raised.
  EXPECT_FLOAT_EQ(mat.ambient.a, 0.005f);
}

TEST_F(mesh_test, subsets_follow_the_materials_and_their_vertex_ranges_stay_apart) {
  write_model("models\\yard.x", two_material_scene());
  ASSERT_TRUE(m->load("models\\yard.x"));
  std::vector<gfx_attribute_range> table = table_of(m->d3dx_mesh);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].attribute_id, 0u);
  // One quad makes two triangles; the box makes 6 x 2 = 12, which start right after them at face
  // 2.
  EXPECT_EQ(table[0].face_count, 2u);  // the floor
  EXPECT_EQ(table[1].attribute_id, 1u);
  EXPECT_EQ(table[1].face_count, 12u);  // the box
  EXPECT_EQ(table[1].face_start, 2u);
  // The ranges must not overlap, which is possible because the floor and the box share no
  // vertices.
  EXPECT_LE(table[0].vertex_start + table[0].vertex_count, table[1].vertex_start);
  // Every face of a subset uses only the subset's vertices.
  std::vector<uint32_t> idx = m->d3dx_mesh->read_indices();
  // Ranges count triangles while the index list counts corners, hence the factor of three: the
  // box's faces 2 to 13 use indices 6 to 41.
  for (const gfx_attribute_range& r : table)
    for (uint32_t i = r.face_start * 3; i < (r.face_start + r.face_count) * 3; ++i) {
      EXPECT_GE(idx[i], r.vertex_start);
      EXPECT_LT(idx[i], r.vertex_start + r.vertex_count);
    }
}

TEST_F(mesh_test, boxes_cover_the_model_and_a_model_at_one_point_includes_the_origin) {
  write_model("models\\yard.x", two_material_scene());
  ASSERT_TRUE(m->load("models\\yard.x"));
  // The floor sets the width and depth, from -5 to 5, and the box standing on it sets the height
  // of 2.
  EXPECT_FLOAT_EQ(m->box_min.x, -5);
  EXPECT_FLOAT_EQ(m->box_max.y, 2);
  EXPECT_FLOAT_EQ(m->local_box_max.z, 5);
  // The longer corner vector: (5, 2, 5).
  EXPECT_NEAR(m->radius, std::sqrt(54.0f), 1e-5f);

  x_mesh dot;
  dot.materials = {plain_material(1, 1, 1, 1)};
  // Three equal corners make a triangle without area, which the loader must accept and not drop.
  dot.positions = {{3, 4, -2}, {3, 4, -2}, {3, 4, -2}};
  x_mesh_add_face(dot, {0, 1, 2});
  dot.face_materials = {0};
  write_model("models\\dot.x", single_mesh_scene(dot));
  mesh* point = nullptr;
  ASSERT_EQ(new_mesh(&point), S_OK);
  ASSERT_TRUE(point->load("models\\dot.x"));
  // A box around the point alone would have no size, so it is stretched to the origin: x runs from
  // 0 to 3, y from 0 to 4 and z from -2 to 0.
  EXPECT_FLOAT_EQ(point->box_min.x, 0);
  EXPECT_FLOAT_EQ(point->box_max.x, 3);
  EXPECT_FLOAT_EQ(point->box_max.y, 4);
  EXPECT_FLOAT_EQ(point->box_min.z, -2);
  EXPECT_FLOAT_EQ(point->box_max.z, 0);
  delete_mesh(point);
}

TEST_F(mesh_test, models_without_normals_get_outward_normals_and_tangent_frames) {
  x_mesh box;
  box.materials = {plain_material(1, 1, 1, 1)};
  add_box(box, {-1, -1, -1}, {1, 1, 1}, 0, false);
  // Guards the test itself: with normals in the file, the loader's own would not be tested.
  ASSERT_FALSE(box.has_normals());
  write_model("models\\smooth.x", single_mesh_scene(box));
  ASSERT_TRUE(m->load("models\\smooth.x"));
  for (const model_vertex& v : vertices_of(m->d3dx_mesh)) {
    // Each face has vertices of its own here, so each normal is its face's.
    EXPECT_NEAR(vec3_length(v.normal), 1, 1e-4f);
    // On a box of half size 1 a face's outward normal gives 1 with any point of that face, and an
    // inward one -1.
    EXPECT_GT(vec3_dot(v.normal, v.position), 0.9f);
    EXPECT_NEAR(vec3_dot(v.tangent, v.normal), 0, 1e-4f);
    EXPECT_NEAR(vec3_dot(v.binormal, v.normal), 0, 1e-4f);
    EXPECT_NEAR(vec3_length(v.tangent), 1, 1e-4f);
  }
}

TEST_F(mesh_test, textures_come_from_the_model_folder_through_the_cache_and_go_back) {
  // The material says Floor.png; the cache is expected to hold the path in lower case with the
  // model's folder in front.
  write_texture("models\\floor.png", 0xFF808080u);
  write_model("models\\yard.x", two_material_scene());
  ASSERT_TRUE(m->load("models\\yard.x"));
  ASSERT_NE(m->textures[0], nullptr);
  EXPECT_EQ(m->textures[1], nullptr);
  int entry = -1;
  for (int i = 0; i < texture_cache_capacity; ++i)
    if (g_app.cache.textures[i] == m->textures[0]) entry = i;
  // Stops the test here if the texture is not cached, because entry is used as an index from now
  // on.
  ASSERT_GE(entry, 0);
  EXPECT_STREQ(g_app.cache.paths[entry].data(), "models\\floor.png");

  mesh* second = nullptr;
  ASSERT_EQ(new_mesh(&second), S_OK);
  ASSERT_TRUE(second->load("models\\yard.x"));
  // The second mesh gets the same texture object, and the entry's count of 2 records both users.
  EXPECT_EQ(second->textures[0], m->textures[0]);
  EXPECT_EQ(g_app.cache.counts[entry], 2);
  delete_mesh(second);
  EXPECT_EQ(g_app.cache.counts[entry], 1);
  // A second release finds everything cleared.
  m->release();
  // The first call gave back the last use and emptied the cache entry; the second must not count
  // it down again. TearDown then deletes the mesh in this released state.
  m->release();
  EXPECT_EQ(g_app.cache.textures[entry], nullptr);
  EXPECT_EQ(m->material_count, 0u);
  EXPECT_EQ(m->d3dx_mesh, nullptr);
}

TEST_F(mesh_test, a_path_without_a_folder_finds_no_texture_beside_the_program) {
  // The texture does exist under the name the model gives, so a null pointer shows that the loader
  // did not look in the current folder.
  write_texture("floor.png", 0xFF808080u);
  write_model("yard.x", two_material_scene());
  ASSERT_TRUE(m->load("yard.x"));
  EXPECT_EQ(m->textures[0], nullptr);
}

TEST_F(mesh_test, set_effect_keeps_factors_and_loads_by_sign) {
  write_texture("models\\bumps.png", 0xFF808080u);
  // Each factor is stored without its sign and capped at 1, so -0.3 gives 0.3 while 2 and 1.5 give
  // 1. The sign only decides about loading: the texture is fetched when either factor is negative,
  // as in the first and third cases.
  const struct {
    float a, b;
    float bump, reflect;
    bool texture;
  } cases[] = {{-0.3f, 2, 0.3f, 1, true}, {0, 0.5f, 0, 0.5f, false}, {1.5f, -0.2f, 1, 0.2f, true}};
  for (const auto& c : cases) {
    mesh* e = nullptr;
    ASSERT_EQ(new_mesh(&e), S_OK);
    e->set_effect(c.a, c.b, "models\\bumps.png");
    EXPECT_TRUE(e->has_effect);
    EXPECT_FLOAT_EQ(e->bump_scale, c.bump);
    EXPECT_FLOAT_EQ(e->reflect_scale, c.reflect);
    EXPECT_EQ(e->effect_texture != nullptr, c.texture) << c.a;
    delete_mesh(e);
  }
}

TEST_F(mesh_test, self_lighting_reaches_mesh_children_and_glow_drops_shadows) {
  mesh* child = nullptr;
  // The child hangs below m, so the call on m has to pass the setting down, and everything checked
  // afterwards is read from the child.
  ASSERT_EQ(create_mesh(m, &child), S_OK);
  m->set_self_lit(false, true);
  EXPECT_TRUE(child->glow);
  EXPECT_TRUE(child->fixed_function);
  EXPECT_FALSE(child->casts_shadow);
  EXPECT_FALSE(child->receives_shadow);
}

TEST_F(mesh_test, saving_writes_a_model_that_loads_again) {
  write_model("models\\yard.x", two_material_scene());
  ASSERT_TRUE(m->load("models\\yard.x"));
  ASSERT_TRUE(m->save("models\\saved.x"));
  mesh* again = nullptr;
  ASSERT_EQ(new_mesh(&again), S_OK);
  ASSERT_TRUE(again->load("models\\saved.x"));
  EXPECT_EQ(again->material_count, 2u);
  // The saved copy is compared by materials, face count and extent, not by bytes, so vertices may
  // be stored in another order.
  EXPECT_EQ(again->d3dx_mesh->get_num_faces(), m->d3dx_mesh->get_num_faces());
  EXPECT_FLOAT_EQ(again->box_max.x, 5);
  delete_mesh(again);
}

}  // namespace
