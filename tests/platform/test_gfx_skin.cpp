// Vertex blending on the device side: blend layouts, the skin of a model
// file, the blended mesh with its bone combinations, the software blend,
// and the palette a recorded draw keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/gfx/gfx_skin.h"
#include "platform/math/math.h"
#include "support_gfx.h"

namespace {

using gfx_skin_test = null_device_test;

// A strip of quads along x, one vertex pair at each whole x from 0 to n;
// the pair at x = i moves with bone i only.
x_mesh strip(uint32_t n, uint32_t materials = 1) {
  x_mesh m;
  // Pair i lands at indices 2i (y = 0) and 2i + 1 (y = 1); the faces and the bone weights below
  // count on that numbering.
  for (uint32_t i = 0; i <= n; ++i) {
    m.positions.push_back({float(i), 0, 0});
    m.positions.push_back({float(i), 1, 0});
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t a = 2 * i;
    // The corners go round the quad's edge rather than in strip order: quad 0 is 0, 1, 3, 2. Each
    // quad spans pairs i and i + 1, so its faces need exactly two bones.
    x_mesh_add_face(m, {a, a + 1, a + 3, a + 2});
    // Materials alternate along the strip: four quads with two materials get 0, 1, 0, 1.
    m.face_materials.push_back(i % materials);
  }
  for (uint32_t k = 0; k < materials; ++k) {
    x_material mat;
    mat.diffuse = {1, 1, 1, 1};
    m.materials.push_back(mat);
  }
  // One bone more than there are quads, since n quads have n + 1 vertex pairs. Every vertex has a
  // single full weight, which is why the blended mesh reports one influence per vertex.
  for (uint32_t i = 0; i <= n; ++i) {
    x_skin_weights w;
    w.bone_name = "bone" + std::to_string(i);
    w.offset = mat4_identity();
    w.vertices = {2 * i, 2 * i + 1};
    w.weights = {1, 1};
    m.skin_weights.push_back(w);
  }
  x_mesh_triangulate(m);
  return m;
}

// Holds one reference to the mesh and one to the skin and gives them back when the test leaves its
// scope, also after a failed assertion. Either may still be null if loading stopped early.
struct skinned {
  gfx_mesh* mesh = nullptr;
  gfx_skin_info* skin = nullptr;
  ~skinned() {
    if (mesh) mesh->release();
    if (skin) skin->release();
  }
};

// Fills out step by step, so whatever was made before a failing step is still released by its
// owner. It returns void because the ASSERT macros leave the function with a plain return.
void load(gfx_device* device, const x_mesh& m, skinned& out) {
  ASSERT_EQ(gfx_load_mesh_from_x_mesh(m, MESH_MANAGED, device, nullptr, nullptr, &out.mesh), S_OK);
  x_vertex_mesh form;
  x_make_vertex_mesh(m, form);
  // The skin must number its vertices as the device mesh does, not as the file does; source_vertex
  // gives the file vertex behind each mesh vertex.
  ASSERT_EQ(gfx_create_skin_info_from_x(m, form.source_vertex, &out.skin), S_OK);
}

}  // namespace

TEST(gfx_blend_layout, betas_weights_and_index_bytes) {
  const struct {
    uint32_t fvf;
    // In the last case the position takes 12 bytes, four betas 16, the normal 12 and one texture
    // coordinate pair 8, 48 in all. The index bytes take the place of the fourth beta, so three
    // weights remain and the indices start at 12 + 3 * 4 = 24.
    uint32_t stride, betas, weights;
    // Byte offset of the bone indices in the vertex, or -1 when the format has none.
    int32_t indices;
  } cases[] = {
      {FVF_XYZB1, 16, 1, 1, -1},
      {FVF_XYZB3 | FVF_NORMAL, 36, 3, 3, -1},
      {FVF_XYZB5, 32, 5, 5, -1},
      {FVF_XYZB1 | FVF_LASTBETA_UBYTE4, 16, 1, 0, 12},
      {FVF_XYZB4 | FVF_LASTBETA_UBYTE4 | FVF_NORMAL | FVF_TEX1, 48, 4, 3, 24},
  };
  for (const auto& c : cases) {
    fvf_layout l = fvf_decode(c.fvf);
    EXPECT_TRUE(l.valid) << std::hex << c.fvf;
    EXPECT_EQ(l.stride, c.stride) << std::hex << c.fvf;
    EXPECT_EQ(l.blend_weights, c.betas) << std::hex << c.fvf;
    EXPECT_EQ(l.weight_count, c.weights) << std::hex << c.fvf;
    EXPECT_EQ(l.blend_indices, c.indices) << std::hex << c.fvf;
  }
  // Taking the blending out leaves a plain position and must keep the normal and texture bits.
  EXPECT_EQ(gfx_unblended_fvf(gfx_blend_position_fvf | FVF_NORMAL | FVF_TEX1), FVF_XYZ | FVF_NORMAL | FVF_TEX1);
}

TEST(gfx_skin_info, vertex_influences_keep_the_four_heaviest_and_refuse_bad_weights) {
  gfx_skin_info skin;
  // Sets how many entries the result has; vertex 9, listed below, falls outside it.
  skin.vertex_count_ = 4;
  const float weights[6] = {0.05f, 0.3f, 0.2f, 0.25f, 0.1f, 0.1f};
  for (int b = 0; b < 6; ++b) {
    gfx_skin_bone bone;
    bone.name = "b" + std::to_string(b);
    bone.offset = mat4_identity();
    bone.vertices = {0};
    bone.weights = {weights[b]};
    skin.bones_.push_back(bone);
  }
  // Vertex 1: a negative weight, a not-a-number one and a bone named twice.
  skin.bones_[0].vertices.push_back(1);
  skin.bones_[0].weights.push_back(-1);
  skin.bones_[1].vertices.push_back(1);
  // A not-a-number weight let into the sum would spread to all the weights of the vertex when they
  // are scaled.
  skin.bones_[1].weights.push_back(NAN);
  skin.bones_[2].vertices.insert(skin.bones_[2].vertices.end(), {1, 1});
  skin.bones_[2].weights.insert(skin.bones_[2].weights.end(), {0.25f, 0.25f});
  skin.bones_[3].vertices.push_back(1);
  skin.bones_[3].weights.push_back(0.5f);
  // Vertex 2 has no weight at all; vertex 3 is out of every list, and a
  // list entry past the mesh is ignored.
  skin.bones_[4].vertices.push_back(9);
  skin.bones_[4].weights.push_back(1);

  std::vector<gfx_vertex_influences> v = skin.vertex_influences();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].count, 4u);
  const uint32_t heaviest[4] = {1, 3, 2, 4};  // equal weights of 4 and 5: the lower bone
  // The kept weights are scaled to add up to 1 again after bones 0 and 5 are dropped: bone 1 ends
  // at 0.3 / 0.85, about 0.353.
  float sum = 0.3f + 0.25f + 0.2f + 0.1f;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[0].bones[k], heaviest[k]);
    EXPECT_NEAR(v[0].weights[k], weights[heaviest[k]] / sum, 1e-6f);
  }
  // Bone 2's two entries merge into 0.25 + 0.25 = 0.5, which ties with bone 3, so the lower bone
  // comes first. Bones 0 and 1 drop out with their bad weights.
  ASSERT_EQ(v[1].count, 2u);
  EXPECT_EQ(v[1].bones[0], 2u);
  EXPECT_NEAR(v[1].weights[0], 0.5f, 1e-6f);
  EXPECT_EQ(v[1].bones[1], 3u);
  // A vertex without a usable weight follows bone 0 fully, so it still has an influence to be
  // blended with.
  for (int i : {2, 3}) {
    ASSERT_EQ(v[i].count, 1u);
    EXPECT_EQ(v[i].bones[0], 0u);
    EXPECT_FLOAT_EQ(v[i].weights[0], 1);
  }
}

TEST(gfx_skin_info, file_skins_follow_the_vertex_copies_and_refuse_bad_numbers) {
  x_mesh m = strip(1);
  // Device vertices 4 and 5 copy file vertices 3 and 0.
  std::vector<uint32_t> copies = {0, 1, 2, 3, 3, 0};
  gfx_skin_info* skin = nullptr;
  ASSERT_EQ(gfx_create_skin_info_from_x(m, copies, &skin), S_OK);
  EXPECT_EQ(skin->get_num_vertices(), 6u);
  // Each file vertex is replaced by all its copies in turn: bone 0 held 0 and 1, and vertex 0 now
  // lives at 0 and 5, giving 0, 5, 1.
  EXPECT_EQ(skin->bones_[0].vertices, (std::vector<uint32_t>{0, 5, 1}));
  EXPECT_EQ(skin->bones_[1].vertices, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(skin->get_bone_name(2), nullptr);
  EXPECT_EQ(skin->get_bone_offset_matrix(2), nullptr);
  skin->release();

  const struct {
    const char* name;
    std::vector<uint32_t> copies;
    uint32_t bones;
    uint32_t weighed_vertex;
  } refused[] = {
      {"a copy of a vertex past the file's", {0, 1, 2, 9}, 2, 0},
      {"a weight on a vertex past the file's", {0, 1, 2, 3}, 2, 17},
      {"more bones than a skin may have", {0, 1, 2, 3}, gfx_max_skin_bones + 1, 0},
  };
  for (const auto& r : refused) {
    x_mesh bad = strip(1);
    bad.skin_weights.resize(r.bones, bad.skin_weights[0]);
    // Only the second case changes anything here; the others write back the 0 that strip already
    // put there.
    bad.skin_weights[0].vertices[0] = r.weighed_vertex;
    // Cleared each time so that the check below shows a refused call hands out no skin.
    skin = nullptr;
    EXPECT_EQ(gfx_create_skin_info_from_x(bad, r.copies, &skin), D3DXERR_INVALIDDATA) << r.name;
    EXPECT_EQ(skin, nullptr) << r.name;
  }
}

TEST_F(gfx_skin_test, bone_combinations_hold_the_bones_of_their_faces) {
  const struct {
    const char* name;
    uint32_t quads, materials;
    // With two materials, quads 0 and 2 share one but use bones 0, 1 and 2, 3, and quads 1 and 3
    // use 1, 2 and 3, 4; no two quads can share a group, hence four.
    uint32_t groups;
  } cases[] = {
      {"each quad its own pair of bones", 3, 1, 3},
      {"one quad", 1, 1, 1},
      {"two materials split the groups", 4, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    skinned s;
    load(device, strip(c.quads, c.materials), s);
    gfx_blended_mesh_info info;
    gfx_mesh* blended = nullptr;
    ASSERT_EQ(gfx_convert_to_blended_mesh(s.skin, s.mesh, MESH_MANAGED, &info, &blended), S_OK);
    EXPECT_EQ(info.vertex_influences, 1u);
    EXPECT_EQ(info.face_influences, 2u);
    ASSERT_EQ(info.combinations.size(), c.groups);
    EXPECT_EQ(blended->get_fvf(), gfx_blend_position_fvf);

    void* data = nullptr;
    ASSERT_EQ(blended->lock_vertex_buffer(LOCK_READONLY, &data), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t stride = blended->get_num_bytes_per_vertex();
    std::vector<uint32_t> indices = blended->read_indices();
    uint32_t faces = 0, next_vertex = 0;
    for (const gfx_bone_combination& g : info.combinations) {
      EXPECT_EQ(g.bone_count(), 2u);
      EXPECT_EQ(g.vertex_start, next_vertex);  // ranges apart and in order
      next_vertex += g.vertex_count;
      faces += g.face_count;
      for (uint32_t f = g.face_start; f < g.face_start + g.face_count; ++f) {
        for (int k = 0; k < 3; ++k) {
          uint32_t v = indices[f * 3 + k];
          EXPECT_GE(v, g.vertex_start);
          EXPECT_LT(v, g.vertex_start + g.vertex_count);
          // The vertex's bone (its x) sits in the slot its index byte names.
          float x = 0;
          std::memcpy(&x, bytes + v * stride, 4);
          // The index bytes follow the position (12 bytes) and three float weights (12 bytes).
          uint8_t slot = bytes[v * stride + 24];
          // Must stop here on a bad slot, since the next line uses it to index the group's bone
          // list.
          ASSERT_LT(slot, g.bone_count());
          // The index byte is local to the group: bone_ids turns it back into the skin's bone
          // number, which strip made equal to x.
          EXPECT_EQ(g.bone_ids[slot], static_cast<uint32_t>(std::lround(x)));
        }
      }
    }
    EXPECT_EQ(faces, blended->get_num_faces());
    blended->unlock_vertex_buffer();
    blended->release();
  }
}

TEST(gfx_blend_software, vertices_through_weighted_slot_matrices) {
  // One vertex of three bones (0.5, 0.3 and the rest, 0.2) and a normal.
  const uint32_t fvf = gfx_blend_position_fvf | FVF_NORMAL | FVF_TEX1;
  // Laid out by hand to match the format above, 12 + 12 + 4 + 12 + 8 = 48 bytes. Only 0.5 and 0.3
  // are stored; the 0.2 of slot 1 is what they leave of 1.
  struct {
    float p[3], w[3];
    uint8_t index[4];
    float n[3], uv[2];
  } vertex = {{1, 2, 3}, {0.5f, 0.3f, 0}, {2, 0, 1, 1}, {0, 1, 0}, {0.25f, 0.75f}};
  static_assert(sizeof vertex == 48);
  const mat4 slots[3] = {mat4_translation(10, 0, 0), mat4_rotation_z(3.14159265f / 2), mat4_translation(0, 0, 100)};
  // The output vertex has no weights or indices: position in 0 to 2, normal in 3 to 5, texture
  // coordinates in 6 and 7.
  float out[8];
  gfx_blend_vertices(reinterpret_cast<const uint8_t*>(&vertex), fvf, 0, 1, slots, 3, 3, reinterpret_cast<uint8_t*>(out));
  // Slot 2 (0.5): (1, 2, 103); slot 0 (0.3): (11, 2, 3); slot 1 (0.2): (-2, 1, 3).
  EXPECT_NEAR(out[0], 0.5f * 1 + 0.3f * 11 + 0.2f * -2, 1e-5f);
  EXPECT_NEAR(out[1], 0.5f * 2 + 0.3f * 2 + 0.2f * 1, 1e-5f);
  EXPECT_NEAR(out[2], 0.5f * 103 + 0.3f * 3 + 0.2f * 3, 1e-4f);
  // The normal turns only under the rotation: (0, 1, 0) -> (-1, 0, 0).
  EXPECT_NEAR(out[3], -0.2f, 1e-5f);
  // The two translations leave the normal alone and carry 0.8 of the weight. The blended normal is
  // not brought back to unit length: (-0.2, 0.8, 0) is about 0.82 long.
  EXPECT_NEAR(out[4], 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(out[6], 0.25f);
  EXPECT_FLOAT_EQ(out[7], 0.75f);
  // An index past the slots reads the last one.
  vertex.index[0] = 9;
  // The slot count passed is now 2, so index 9 falls back to slot 1, the rotation, though the
  // array holds a third matrix. x becomes -1 + 3.3 - 0.4 = 1.9, where slot 2 would have given 3.4.
  gfx_blend_vertices(reinterpret_cast<const uint8_t*>(&vertex), fvf, 0, 1, slots, 2, 3, reinterpret_cast<uint8_t*>(out));
  EXPECT_NEAR(out[0], 0.5f * -2 + 0.3f * 11 + 0.2f * -2, 1e-5f);
}

TEST_F(gfx_skin_test, recorded_draws_keep_the_palette_while_blending) {
  device->set_recording(true);
  mat4 second = mat4_translation(0, 5, 0);
  ASSERT_EQ(device->set_transform(ts_world_matrix(1), &second), S_OK);
  mat4 read;
  ASSERT_EQ(device->get_transform(ts_world_matrix(1), &read), S_OK);
  // Translations sit in the fourth row of the matrix, so m[3][1] is the y offset.
  EXPECT_FLOAT_EQ(read.m[3][1], 5);
  // Beyond the palette: accepted and not kept.
  EXPECT_EQ(device->set_transform(ts_world_matrix(gfx_blend_palette_size), &second), S_OK);
  EXPECT_EQ(device->set_transform(ts_world_matrix(300), &second), D3DERR_INVALIDCALL);

  // Each vertex is x, y, z and one beta, 16 bytes, as FVF_XYZB1 lays it out.
  const float triangle[3][4] = {{0, 0, 0, 0.25f}, {1, 0, 0, 0.5f}, {0, 1, 0, 1}};
  device->set_fvf(FVF_XYZB1);
  device->draw_primitive_up(PT_TRIANGLELIST, 1, triangle, 16);
  // The blend state decides whether a draw records the palette, not the vertex format: both draws
  // use the same format and data, and only the second keeps matrices.
  device->set_render_state(RS_VERTEXBLEND, VBF_1WEIGHTS);
  device->draw_primitive_up(PT_TRIANGLELIST, 1, triangle, 16);
  const auto& draws = device->recorded_draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(draws[0].blend_matrices.empty());
  // The whole palette is kept, not just the matrices that were set, so a matrix's index in the
  // record is its world matrix index.
  ASSERT_EQ(draws[1].blend_matrices.size(), gfx_blend_palette_size);
  EXPECT_FLOAT_EQ(draws[1].blend_matrices[1].m[3][1], 5);
  EXPECT_FLOAT_EQ(draws[1].vertex(1).blend_weights[0], 0.5f);
  EXPECT_FLOAT_EQ(draws[1].vertex(1).position.x, 1);
}
