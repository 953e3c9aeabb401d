// Device meshes on the null device: loading from the typed .x model, the
// reordering (subsets, cache order, compaction), adjacency, cloning, normals,
// tangents and subset draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math.h"
#include "support_gfx.h"

namespace {

using gfx_mesh_test = null_device_test;

// A grid of n x n squares in the plane y = 0, each square split in two,
// subsets alternating by row when `subsets` is 2.
x_mesh grid(int n, uint32_t subsets) {
  x_mesh m;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      m.positions.push_back({static_cast<float>(x), 0, static_cast<float>(z)});
      m.texcoords.push_back({static_cast<float>(x) / n, static_cast<float>(z) / n});
    }
  for (uint32_t s = 0; s < subsets; ++s) {
    x_material mat;
    mat.diffuse = {1, 1, 1, 1};
    m.materials.push_back(mat);
  }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      auto a = static_cast<uint32_t>(z * (n + 1) + x);
      uint32_t b = a + 1, c = a + static_cast<uint32_t>(n) + 1, d = c + 1;
      x_mesh_add_face(m, {a, c, d});
      x_mesh_add_face(m, {a, d, b});
      m.face_materials.push_back(static_cast<uint32_t>(z) % subsets);
      m.face_materials.push_back(static_cast<uint32_t>(z) % subsets);
    }
  x_mesh_triangulate(m);
  return m;
}

std::vector<vec3> positions_of(gfx_mesh* m) {
  void* p = nullptr;
  EXPECT_EQ(m->lock_vertex_buffer(LOCK_READONLY, &p), S_OK);
  std::vector<vec3> out;
  for (uint32_t v = 0; v < m->get_num_vertices(); ++v) {
    vec3 q;
    std::memcpy(&q, static_cast<uint8_t*>(p) + v * m->get_num_bytes_per_vertex(), sizeof q);
    out.push_back(q);
  }
  m->unlock_vertex_buffer();
  return out;
}

// Each triangle as its three corner positions, rotated to start at its
// smallest corner, so the set compares geometry whatever the numbering.
std::multiset<std::array<float, 9>> triangles_of(gfx_mesh* m) {
  std::vector<vec3> p = positions_of(m);
  std::vector<uint32_t> idx = m->read_indices();
  std::multiset<std::array<float, 9>> out;
  for (size_t f = 0; f < idx.size(); f += 3) {
    std::array<vec3, 3> t = {p[idx[f]], p[idx[f + 1]], p[idx[f + 2]]};
    auto less = [](vec3 a, vec3 b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); };
    size_t first = std::min_element(t.begin(), t.end(), less) - t.begin();
    std::array<float, 9> key;
    for (int k = 0; k < 3; ++k) {
      vec3 c = t[(first + k) % 3];
      key[k * 3] = c.x, key[k * 3 + 1] = c.y, key[k * 3 + 2] = c.z;
    }
    out.insert(key);
  }
  return out;
}

// Misses of a FIFO cache of `size` entries over the index list.
int cache_misses(const std::vector<uint32_t>& idx, size_t size) {
  std::vector<uint32_t> cache;
  int misses = 0;
  for (uint32_t v : idx) {
    if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
    ++misses;
    cache.push_back(v);
    if (cache.size() > size) cache.erase(cache.begin());
  }
  return misses;
}

TEST_F(gfx_mesh_test, a_model_loads_with_the_layout_its_file_has) {
  x_mesh m = grid(2, 2);
  gfx_mesh* g = nullptr;
  std::vector<uint32_t> adjacency;
  std::vector<gfx_x_material> materials;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, &adjacency, &materials, &g), S_OK);
  EXPECT_EQ(g->get_fvf(), static_cast<uint32_t>(FVF_XYZ | FVF_TEX1));
  EXPECT_EQ(g->get_num_faces(), 8u);
  EXPECT_EQ(g->get_num_vertices(), 9u);
  EXPECT_EQ(g->index_size(), 2u);
  EXPECT_EQ(materials.size(), 2u);
  EXPECT_EQ(adjacency.size(), 24u);
  g->release();
}

TEST_F(gfx_mesh_test, meshes_of_a_file_join_under_their_frame_transforms) {
  x_scene s;
  uint32_t f = x_add_frame(s, "moved", x_none, mat4_translation(100, 0, 0));
  x_mesh a = grid(1, 1);
  x_mesh b = grid(1, 1);
  b.materials.clear();
  b.face_materials.clear();
  x_add_mesh(s, a, x_none);
  x_add_mesh(s, b, f);
  gfx_mesh* g = nullptr;
  std::vector<gfx_x_material> materials;
  ASSERT_EQ(gfx_load_mesh_from_x_scene(s, MESH_SYSTEMMEM, device, nullptr, &materials, &g), S_OK);
  // The second mesh had no material list: it takes a white one of its own.
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_FLOAT_EQ(materials[1].material.diffuse.a, 1);
  std::vector<vec3> p = positions_of(g);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_FLOAT_EQ(p[4].x, 100);
  uint32_t* attributes = nullptr;
  ASSERT_EQ(g->lock_attribute_buffer(LOCK_READONLY, &attributes), S_OK);
  EXPECT_EQ(attributes[0], 0u);
  EXPECT_EQ(attributes[2], 1u);
  g->unlock_attribute_buffer();
  g->release();
}

TEST_F(gfx_mesh_test, optimising_keeps_every_triangle_and_sorts_subsets_apart) {
  x_mesh m = grid(12, 2);
  gfx_mesh* g = nullptr;
  std::vector<uint32_t> adjacency;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, &adjacency, nullptr, &g), S_OK);
  auto before = triangles_of(g);
  int misses_before = cache_misses(g->read_indices(), 16);
  std::vector<uint32_t> moved_adjacency, face_remap, vertex_remap;
  ASSERT_EQ(g->optimize_inplace(MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE | MESHOPT_COMPACT, &adjacency, &moved_adjacency,
                                &face_remap, &vertex_remap),
            S_OK);
  EXPECT_EQ(triangles_of(g), before);
  // Rows of subset 0 and subset 1 share their boundary vertices: those are
  // copied, one copy per subset.
  EXPECT_GT(g->get_num_vertices(), 13u * 13u);
  uint32_t n = 0;
  g->get_attribute_table(nullptr, &n);
  ASSERT_EQ(n, 2u);
  std::vector<gfx_attribute_range> table(n);
  g->get_attribute_table(table.data(), &n);
  EXPECT_EQ(table[0].face_start, 0u);
  EXPECT_EQ(table[0].face_count + table[1].face_count, g->get_num_faces());
  EXPECT_EQ(table[0].vertex_start + table[0].vertex_count, table[1].vertex_start);
  std::vector<uint32_t> idx = g->read_indices();
  for (const gfx_attribute_range& r : table)
    for (uint32_t i = r.face_start * 3; i < (r.face_start + r.face_count) * 3; ++i)
      ASSERT_TRUE(idx[i] >= r.vertex_start && idx[i] < r.vertex_start + r.vertex_count);
  // The cache order needs no more vertex loads than the file's row order.
  EXPECT_LE(cache_misses(idx, 16), misses_before);
  // Neighbours keep pointing at the same faces under their new numbers.
  for (uint32_t f = 0; f < g->get_num_faces(); ++f)
    for (int k = 0; k < 3; ++k) {
      uint32_t old_neighbour = adjacency[face_remap[f] * 3 + k];
      uint32_t new_neighbour = moved_adjacency[f * 3 + k];
      if (old_neighbour == mesh_no_face)
        EXPECT_EQ(new_neighbour, mesh_no_face);
      else
        EXPECT_EQ(face_remap[new_neighbour], old_neighbour);
    }
  g->release();
}

TEST_F(gfx_mesh_test, compaction_drops_unused_vertices) {
  x_mesh m = grid(2, 1);
  m.positions.push_back({50, 50, 50});  // used by no face
  m.texcoords.push_back({});
  gfx_mesh* g = nullptr;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, nullptr, nullptr, &g), S_OK);
  EXPECT_EQ(g->get_num_vertices(), 10u);
  ASSERT_EQ(g->optimize_inplace(MESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(g->get_num_vertices(), 10u);
  ASSERT_EQ(g->optimize_inplace(MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(g->get_num_vertices(), 9u);
  g->release();
}

TEST_F(gfx_mesh_test, adjacency_joins_faces_across_shared_edges_and_equal_positions) {
  // Two triangles of a square with separate vertices at the shared corners.
  x_mesh m;
  m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {1, 0, 0}};
  x_mesh_add_face(m, {0, 1, 2});
  x_mesh_add_face(m, {3, 4, 5});
  x_mesh_triangulate(m);
  gfx_mesh* g = nullptr;
  std::vector<uint32_t> adjacency;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, &adjacency, nullptr, &g), S_OK);
  // Edge 2 -> 0 of the first face is edge 3 -> 4 of the second.
  EXPECT_EQ(adjacency, (std::vector<uint32_t>{mesh_no_face, mesh_no_face, 1, 0, mesh_no_face, mesh_no_face}));
  g->release();
}

TEST_F(gfx_mesh_test, cloning_to_the_model_layout_keeps_positions_and_makes_tangent_frames) {
  x_mesh m = grid(3, 1);
  gfx_mesh* g = nullptr;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, nullptr, nullptr, &g), S_OK);
  gfx_mesh* model = nullptr;
  ASSERT_EQ(g->clone_mesh_fvf(MESH_MANAGED, model_fvf, device, &model), S_OK);
  EXPECT_EQ(model->get_num_bytes_per_vertex(), 56u);
  std::vector<vec3> cloned = positions_of(model), original = positions_of(g);
  ASSERT_EQ(cloned.size(), original.size());
  EXPECT_EQ(std::memcmp(cloned.data(), original.data(), cloned.size() * sizeof(vec3)), 0);
  ASSERT_EQ(gfx_compute_normals(model, nullptr), S_OK);
  ASSERT_EQ(gfx_compute_tangent(model, 0, model_tangent_set, model_binormal_set, true, nullptr), S_OK);
  void* p = nullptr;
  ASSERT_EQ(model->lock_vertex_buffer(LOCK_READONLY, &p), S_OK);
  const auto* v = static_cast<const model_vertex*>(p);
  for (uint32_t i = 0; i < model->get_num_vertices(); ++i) {
    // The grid lies in y = 0 and its faces face up; u grows along x, v along z.
    EXPECT_NEAR(v[i].normal.y, 1, 1e-5f);
    EXPECT_NEAR(v[i].tangent.x, 1, 1e-5f);
    EXPECT_NEAR(v[i].binormal.z, 1, 1e-5f);
  }
  model->unlock_vertex_buffer();
  model->release();
  g->release();
}

TEST_F(gfx_mesh_test, a_subset_draws_its_range_in_one_call) {
  x_mesh m = grid(4, 2);
  gfx_mesh* g = nullptr;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, nullptr, nullptr, &g), S_OK);
  device->set_recording(true);
  // Before the sort: one draw per run of the subset's faces (rows 1 and 3).
  ASSERT_EQ(g->draw_subset(1), S_OK);
  EXPECT_EQ(device->recorded_draws().size(), 2u);
  device->clear_recording();
  ASSERT_EQ(g->optimize_inplace(MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(g->draw_subset(1), S_OK);
  ASSERT_EQ(device->recorded_draws().size(), 1u);
  const gfx_recorded_draw& d = device->recorded_draws()[0];
  EXPECT_EQ(d.primitive_count, 16u);
  for (const gfx_decoded_vertex& v : d.expanded()) {
    int row = static_cast<int>(std::floor(std::min(v.position.z, 3.999f)));
    EXPECT_TRUE(row == 1 || row == 3 || v.position.z == 2 || v.position.z == 4) << v.position.z;
  }
  EXPECT_EQ(g->draw_subset(7), S_OK);  // no such subset: nothing drawn
  EXPECT_EQ(device->recorded_draws().size(), 1u);
  g->release();
}

TEST_F(gfx_mesh_test, large_models_get_32_bit_indices) {
  x_mesh m = grid(260, 1);  // 261 x 261 vertices
  gfx_mesh* g = nullptr;
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_SYSTEMMEM, device, nullptr, nullptr, &g), S_OK);
  EXPECT_EQ(g->index_size(), 4u);
  // The last corner of the last square, past what 16 bits hold.
  EXPECT_EQ(g->read_indices().back(), 261u * 261u - 262u);
  g->release();
}

TEST_F(gfx_mesh_test, a_file_without_faces_or_with_bad_data_fails) {
  x_scene empty;
  gfx_mesh* g = nullptr;
  EXPECT_EQ(gfx_load_mesh_from_x_scene(empty, MESH_SYSTEMMEM, device, nullptr, nullptr, &g),
            D3DXERR_LOADEDMESHASNODATA);
  EXPECT_EQ(g, nullptr);
  const char bad[] = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;; }";
  EXPECT_EQ(gfx_load_mesh_from_x_memory(bad, sizeof bad - 1, "bad.x", MESH_SYSTEMMEM, device, nullptr, nullptr, &g),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(g, nullptr);
}

}  // namespace
