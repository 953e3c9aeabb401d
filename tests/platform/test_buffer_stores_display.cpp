// A GL device gives a vertex or index buffer its driver store at the
// buffer's first draw, not when it is made: a buffer never drawn holds no
// store, and what is drawn is the same as with the store made at creation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_hand_back.h"
#include "platform/gfx/gfx_live_counts.h"
#include "support_gfx.h"
#include "support_two_quads.h"

namespace {

constexpr uint32_t vertex_bytes = two_quads_vertex_bytes;
constexpr uint32_t index_bytes = two_quads_index_bytes;

struct buffer_stores_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    g_gfx_buffer_store_at_creation = false;
    if (!gfx_open_test_device(32, 32, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    g_gfx_buffer_store_at_creation = false;
    if (ctx.device) {
      EXPECT_EQ(ctx.device->ref_count(), 1u) << "objects of this test still hold the device";
    }
    gfx_close_test_device(&ctx);
  }
  gfx_device* dev() { return ctx.device; }

  // Vertices `first` to `last` of the two quads (right half `right`)
  // written through one lock of just those vertices.
  static void write_vertices(gfx_vertex_buffer* vb, uint32_t first, uint32_t last, uint32_t right) {
    const std::array<quad_vertex, 8> v = two_quads_vertices(right);
    void* p = nullptr;
    const uint32_t count = last - first + 1;
    ASSERT_EQ(vb->lock(first * sizeof(quad_vertex), count * sizeof(quad_vertex), &p, 0), S_OK);
    std::memcpy(p, &v[first], count * sizeof(quad_vertex));
    vb->unlock();
  }
  gfx_index_buffer* make_indices() { return make_two_quads_indices(dev(), 0, POOL_MANAGED); }
  std::vector<uint32_t> draw(gfx_vertex_buffer* vb, gfx_index_buffer* ib) {
    return draw_two_quads(dev(), vb, ib);
  }
};

TEST_F(buffer_stores_display, a_buffer_gets_its_store_at_its_first_draw_and_gives_it_back_when_released) {
  const int64_t before = gfx_live().buffer_store_bytes;
  gfx_vertex_buffer* vb = nullptr;
  ASSERT_EQ(dev()->create_vertex_buffer(vertex_bytes, 0, quad_fvf, POOL_MANAGED, &vb), S_OK);
  write_vertices(vb, 0, 7, 0xFF00FF00u);
  gfx_index_buffer* ib = make_indices();
  ASSERT_TRUE(ib);
  gfx_vertex_buffer* never_drawn = nullptr;
  ASSERT_EQ(dev()->create_vertex_buffer(65536, 0, quad_fvf, POOL_MANAGED, &never_drawn), S_OK);
  EXPECT_EQ(gfx_live().buffer_store_bytes, before) << "made and written, not drawn: no store";

  const std::vector<uint32_t> pixels = draw(vb, ib);
  EXPECT_EQ(pixels[5 * 32 + 5], 0xFFFF0000u);
  EXPECT_EQ(pixels[5 * 32 + 25], 0xFF00FF00u);
  EXPECT_EQ(gfx_live().buffer_store_bytes, before + vertex_bytes + index_bytes);
  EXPECT_EQ(draw(vb, ib), pixels);
  EXPECT_EQ(gfx_live().buffer_store_bytes, before + vertex_bytes + index_bytes) << "a second draw adds none";

  g_gfx_buffer_store_at_creation = true;
  gfx_vertex_buffer* at_creation = nullptr;
  ASSERT_EQ(dev()->create_vertex_buffer(4096, 0, quad_fvf, POOL_MANAGED, &at_creation), S_OK);
  EXPECT_EQ(gfx_live().buffer_store_bytes, before + vertex_bytes + index_bytes + 4096) << "the old path";
  at_creation->release();
  never_drawn->release();
  vb->release();
  ib->release();
  EXPECT_EQ(gfx_live().buffer_store_bytes, before);
}

// Written whole, in pieces, or rewritten in part after the first draw: the
// pictures with the store made at the first draw and at creation agree.
TEST_F(buffer_stores_display, buffers_written_any_way_draw_as_with_the_store_made_at_creation) {
  enum class writes { whole, two_pieces, right_half_only, rewritten_after_draw };
  struct write_case {
    const char* name;
    writes how;
  } const cases[] = {{"whole", writes::whole},
                     {"two pieces", writes::two_pieces},
                     {"right half only", writes::right_half_only},
                     {"rewritten after a draw", writes::rewritten_after_draw}};
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[2];
    for (int at_creation = 0; at_creation < 2; ++at_creation) {
      g_gfx_buffer_store_at_creation = at_creation == 1;
      gfx_vertex_buffer* vb = nullptr;
      ASSERT_EQ(dev()->create_vertex_buffer(vertex_bytes, 0, quad_fvf, POOL_MANAGED, &vb), S_OK);
      gfx_index_buffer* ib = make_indices();
      ASSERT_TRUE(ib);
      switch (c.how) {
        case writes::whole:
          write_vertices(vb, 0, 7, 0xFF00FF00u);
          break;
        case writes::two_pieces:
          write_vertices(vb, 4, 7, 0xFF0000FFu);
          write_vertices(vb, 0, 3, 0xFF0000FFu);
          break;
        case writes::right_half_only:
          write_vertices(vb, 4, 7, 0xFFFFFF00u);
          break;
        case writes::rewritten_after_draw:
          write_vertices(vb, 0, 7, 0xFF00FF00u);
          draw(vb, ib);
          write_vertices(vb, 4, 7, 0xFF20A0E0u);
          break;
      }
      pictures[at_creation] = draw(vb, ib);
      vb->release();
      ib->release();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0][5 * 32 + 25], 0xFF000000u) << "the right quad is drawn";
  }
  g_gfx_buffer_store_at_creation = false;
}

// The two quads as a list of triangles from user memory, padded with
// vertices of no area to `count` (a multiple of 3).
std::vector<quad_vertex> user_quads(size_t count) {
  const std::array<quad_vertex, 8> v = two_quads_vertices(0xFF20A0E0u);
  std::vector<quad_vertex> list(count, quad_vertex{0, 0, 0.5f, 1, 0});
  for (size_t i = 0; i < two_quads_indices.size(); ++i) list[i] = v[two_quads_indices[i]];
  return list;
}

std::vector<uint32_t> draw_user(gfx_device* d, const std::vector<quad_vertex>& list) {
  d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  d->set_fvf(quad_fvf);
  d->begin_scene();
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(list.size() / 3), list.data(), sizeof(quad_vertex));
  d->end_scene();
  return gfx_read_target(d);
}

// What the world's drawing left with the device goes when it is handed
// back: the programs linked, a stream grown by a large draw from user
// memory and the store of a buffer that keeps its system copy; the same
// draws after it draw the same pictures.
TEST_F(buffer_stores_display, memory_handed_back_leaves_the_pictures_as_they_were) {
  const gfx_live_counts before = gfx_live();
  gfx_vertex_buffer* vb = nullptr;
  ASSERT_EQ(dev()->create_vertex_buffer(vertex_bytes, 0, quad_fvf, POOL_MANAGED, &vb), S_OK);
  write_vertices(vb, 0, 7, 0xFF00FF00u);
  gfx_index_buffer* ib = make_indices();
  ASSERT_TRUE(ib);
  draw(vb, ib);
  // Locked again after its draw, the vertex buffer keeps its system copy
  // beside its store; the index buffer gave its copy up.
  write_vertices(vb, 4, 7, 0xFF20A0E0u);
  const std::vector<uint32_t> quads = draw(vb, ib);
  // Some 12 MB of vertices, more than the vertex stream starts with.
  const std::vector<quad_vertex> large = user_quads(600000);
  const std::vector<uint32_t> from_user = draw_user(dev(), large);
  EXPECT_EQ(from_user, quads);
  const gfx_live_counts drawn = gfx_live();
  ASSERT_GT(drawn.programs, before.programs);
  ASSERT_GT(drawn.stream_bytes, before.stream_bytes);
  ASSERT_EQ(drawn.buffer_store_bytes, before.buffer_store_bytes + vertex_bytes + index_bytes);
  ASSERT_EQ(drawn.buffer_copy_bytes, before.buffer_copy_bytes + vertex_bytes);

  gfx_hand_back_memory(dev());
  const gfx_live_counts handed_back = gfx_live();
  EXPECT_EQ(handed_back.programs, before.programs);
  EXPECT_EQ(handed_back.stream_bytes, before.stream_bytes);
  EXPECT_EQ(handed_back.buffer_store_bytes, before.buffer_store_bytes + index_bytes) << "one copy of each buffer";
  EXPECT_EQ(handed_back.buffer_copy_bytes, before.buffer_copy_bytes + vertex_bytes);

  EXPECT_EQ(draw(vb, ib), quads);
  EXPECT_EQ(gfx_live().buffer_store_bytes, drawn.buffer_store_bytes) << "the draw made the store again";
  EXPECT_EQ(draw_user(dev(), large), from_user);
  EXPECT_GT(gfx_live().programs, before.programs) << "the draws linked their programs again";
  vb->release();
  ib->release();
}

}  // namespace
