// Vertex and index buffers that are not dynamic give their system copy up
// once a draw has uploaded them, and read it back from GL when locked again:
// what a lock shows afterwards is what was written before, byte for byte,
// and what is drawn stays the same.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_mesh.h"
#include "support_gfx.h"
#include "support_two_quads.h"

namespace {

// Gives each test its own 32 x 32 device, with the hooks reset and the keep switch off before any
// buffer exists. Buffers made through it are released by the test itself.
struct buffer_copies_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    g_gfx_keep_buffer_copies = false;
    // A skip in SetUp leaves out the test body but not TearDown, which then finds a null device.
    if (!gfx_open_test_device(32, 32, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    // Put back here as well, because a failed ASSERT leaves a test early and the global would
    // carry over into the next one.
    g_gfx_keep_buffer_copies = false;
    if (ctx.device) {
      // The one reference left is the context's own; a buffer or mesh the test forgot to release
      // shows up as a higher count.
      EXPECT_EQ(ctx.device->ref_count(), 1u) << "objects of this test still hold the device";
      ctx.device->set_recording(false);
    }
    gfx_close_test_device(&ctx);
  }
  gfx_device* dev() { return ctx.device; }

  // The two quads' vertices (left half red, right half the given colour),
  // written through a lock of the whole buffer.
  gfx_vertex_buffer* make_vertices(uint32_t usage, uint32_t pool, uint32_t right_colour) {
    gfx_vertex_buffer* vb = nullptr;
    EXPECT_EQ(dev()->create_vertex_buffer(two_quads_vertex_bytes, usage, quad_fvf, pool, &vb), S_OK);
    if (!vb) return nullptr;
    const std::array<quad_vertex, 8> v = two_quads_vertices(right_colour);
    void* p = nullptr;
    EXPECT_EQ(vb->lock(0, 0, &p, 0), S_OK);
    if (p) std::memcpy(p, v.data(), sizeof v);
    vb->unlock();
    return vb;
  }
  gfx_index_buffer* make_indices(uint32_t usage, uint32_t pool) {
    return make_two_quads_indices(dev(), usage, pool);
  }
  std::vector<uint32_t> draw(gfx_vertex_buffer* vb, gfx_index_buffer* ib) {
    return draw_two_quads(dev(), vb, ib);
  }
};

// Every byte of the buffer as a read-only lock shows it.
std::vector<uint8_t> bytes_of(gfx_buffer* b) {
  void* p = nullptr;
  // A refused lock gives an empty vector, which then fails the comparison with the expected bytes.
  if (b->lock(0, 0, &p, LOCK_READONLY) != S_OK) return {};
  const uint8_t* q = static_cast<const uint8_t*>(p);
  // Copied out while the lock is held, since the pointer is only good until unlock.
  std::vector<uint8_t> out(q, q + b->size());
  b->unlock();
  return out;
}

// A buffer of `size` bytes filled with a pattern that differs at every byte
// position, so that a shifted or partial read-back shows.
std::vector<uint8_t> pattern(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly: multiplier and
    // increment are both odd, so the lowest bit merely alternates.
    out[i] = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

TEST_F(buffer_copies_display, drawn_buffers_give_their_copy_up_and_a_lock_reads_every_byte_back) {
  gfx_vertex_buffer* vb = make_vertices(0, POOL_MANAGED, 0xFF00FF00u);
  gfx_index_buffer* ib = make_indices(0, POOL_MANAGED);
  ASSERT_TRUE(vb && ib);
  // Taken straight from data_ before the draw, which is expected to empty it; a lock would mark
  // the buffer as one that keeps its copy.
  const std::vector<uint8_t> vertex_bytes(vb->data_), index_bytes(ib->data_);
  const std::vector<uint32_t> before = draw(vb, ib);
  // Pixels are indexed as row * 32 + column: row 5, column 5 lies in the left quad and column 25
  // in the right one.
  EXPECT_EQ(before[5 * 32 + 5], 0xFFFF0000u);
  EXPECT_EQ(before[5 * 32 + 25], 0xFF00FF00u);
  EXPECT_TRUE(vb->cpu_released_);
  EXPECT_TRUE(ib->cpu_released_);
  EXPECT_TRUE(vb->data_.empty()) << "the system copy is given up";
  EXPECT_TRUE(ib->data_.empty());
  gfx_buffer_desc desc;
  ASSERT_EQ(vb->get_desc(&desc), S_OK);
  // The size has to be held apart from data_, which is empty by now: 8 vertices of 20 bytes are
  // still 160.
  EXPECT_EQ(desc.size, 8 * sizeof(quad_vertex)) << "the size stays what was asked for";

  EXPECT_EQ(bytes_of(vb), vertex_bytes);
  EXPECT_EQ(bytes_of(ib), index_bytes);
  EXPECT_TRUE(vb->cpu_kept_) << "a buffer locked again keeps its copy from then on";
  // Draws once more after the locks: the picture must match, and this time the draw must not
  // release the copy, as cpu_kept_ is set.
  EXPECT_EQ(draw(vb, ib), before);
  EXPECT_FALSE(vb->cpu_released_);
  vb->release();
  ib->release();
}

TEST_F(buffer_copies_display, a_partial_rewrite_after_the_copy_went_keeps_the_bytes_around_it) {
  gfx_vertex_buffer* vb = make_vertices(0, POOL_MANAGED, 0xFF00FF00u);
  gfx_index_buffer* ib = make_indices(0, POOL_MANAGED);
  ASSERT_TRUE(vb && ib);
  const std::vector<uint8_t> original(vb->data_);
  draw(vb, ib);
  ASSERT_TRUE(vb->cpu_released_);
  // The right quad's colour, vertices 4..7, locked without read-only.
  const uint32_t offset = 4 * sizeof(quad_vertex);
  void* p = nullptr;
  // Locks bytes 80 to 159 of 160. The first 80 must be read back too, or the next upload would
  // lose the left quad.
  ASSERT_EQ(vb->lock(offset, 4 * sizeof(quad_vertex), &p, 0), S_OK);
  for (int i = 0; i < 4; ++i) static_cast<quad_vertex*>(p)[i].colour = 0xFF0000FFu;
  vb->unlock();
  const std::vector<uint32_t> after = draw(vb, ib);
  EXPECT_EQ(after[5 * 32 + 5], 0xFFFF0000u) << "the untouched quad";
  EXPECT_EQ(after[5 * 32 + 25], 0xFF0000FFu) << "the rewritten quad";
  const std::vector<uint8_t> now = bytes_of(vb);
  ASSERT_EQ(now.size(), original.size());
  // Only the 80 bytes before the locked range are compared; the rewritten colours differ on
  // purpose.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + offset, now.begin()));
  vb->release();
  ib->release();
}

TEST_F(buffer_copies_display, odd_sizes_and_both_index_widths_come_back_byte_for_byte) {
  struct size_case {
    uint32_t bytes;
    bool index32;
  };
  // The sizes lie on both sides of one triangle: 4 bytes hold two 16-bit indices or one 32-bit
  // index, while 6 and 12 bytes hold exactly three. The two large ones test long read-backs.
  const size_case cases[] = {{4, false}, {6, false}, {70000, false}, {4, true}, {12, true}, {131072, true}};
  gfx_vertex_buffer* vb = make_vertices(0, POOL_MANAGED, 0xFF00FF00u);
  ASSERT_TRUE(vb);
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << (c.index32 ? " bytes, 32-bit" : " bytes, 16-bit"));
    gfx_index_buffer* ib = nullptr;
    ASSERT_EQ(dev()->create_index_buffer(c.bytes, 0, c.index32 ? FMT_INDEX32 : FMT_INDEX16, POOL_DEFAULT, &ib),
              S_OK);
    std::vector<uint8_t> bytes = pattern(c.bytes, c.bytes);
    // The first triangle must index the 8 vertices; the rest is pattern.
    if (c.index32) {
      const uint32_t first[3] = {0, 1, 2};
      // The min keeps the copy inside a buffer shorter than three indices: the 4-byte case takes
      // only index 0.
      std::memcpy(bytes.data(), first, std::min<size_t>(sizeof first, bytes.size()));
    } else {
      const uint16_t first[3] = {0, 1, 2};
      std::memcpy(bytes.data(), first, std::min<size_t>(sizeof first, bytes.size()));
    }
    void* p = nullptr;
    ASSERT_EQ(ib->lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, bytes.data(), bytes.size());
    ib->unlock();
    dev()->set_fvf(quad_fvf);
    dev()->set_stream_source(0, vb, 0, sizeof(quad_vertex));
    dev()->set_indices(ib);
    dev()->begin_scene();
    const uint32_t per = c.index32 ? 4 : 2;
    // Some draw is needed, since drawing is what uploads the buffer and gives its copy up. A
    // triangle takes 6 or 12 bytes; the 4-byte buffers draw 2 or 1 points instead.
    if (c.bytes >= 3 * per) dev()->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 8, 0, 1);
    else dev()->draw_indexed_primitive(PT_POINTLIST, 0, 0, 8, 0, c.bytes / per);
    dev()->end_scene();
    dev()->set_stream_source(0, nullptr, 0, 0);
    dev()->set_indices(nullptr);
    EXPECT_TRUE(ib->cpu_released_);
    // Compares the whole buffer, including the pattern behind the few indices that were drawn.
    EXPECT_EQ(bytes_of(ib), bytes);
    ib->release();
  }
  vb->release();
}

TEST_F(buffer_copies_display, the_test_switch_dynamic_and_system_memory_buffers_keep_their_copy) {
  struct keep_case {
    const char* name;
    bool keep_switch;
    uint32_t usage, pool;
  };
  // Each row has one reason of its own to keep the copy, so a failure names the rule that broke.
  const keep_case cases[] = {
      {"switch on", true, 0, POOL_MANAGED},
      {"dynamic", false, USAGE_DYNAMIC | USAGE_WRITEONLY, POOL_DEFAULT},
      {"system memory", false, 0, POOL_SYSTEMMEM},
  };
  for (const keep_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the buffers are made and drawn, so it holds for their whole life.
    g_gfx_keep_buffer_copies = c.keep_switch;
    gfx_vertex_buffer* vb = make_vertices(c.usage, c.pool, 0xFF00FF00u);
    gfx_index_buffer* ib = make_indices(c.usage, c.pool);
    ASSERT_TRUE(vb && ib);
    const std::vector<uint32_t> pixels = draw(vb, ib);
    EXPECT_EQ(pixels[5 * 32 + 25], 0xFF00FF00u);
    EXPECT_FALSE(vb->cpu_released_);
    EXPECT_FALSE(ib->cpu_released_);
    EXPECT_EQ(vb->data_.size(), vb->size());
    vb->release();
    ib->release();
  }
  g_gfx_keep_buffer_copies = false;
}

TEST_F(buffer_copies_display, drawing_with_and_without_copies_gives_the_same_picture) {
  std::vector<uint32_t> pictures[2];
  // The first pass lets the copies go and the second keeps them; everything else is equal, so a
  // difference in the pictures comes from the switch.
  for (int keep = 0; keep < 2; ++keep) {
    g_gfx_keep_buffer_copies = keep == 1;
    gfx_vertex_buffer* vb = make_vertices(0, POOL_MANAGED, 0xFF2080C0u);
    gfx_index_buffer* ib = make_indices(0, POOL_MANAGED);
    ASSERT_TRUE(vb && ib);
    draw(vb, ib);
    // Drawn a second time: with the copy given up, from GL alone.
    pictures[keep] = draw(vb, ib);
    vb->release();
    ib->release();
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(buffer_copies_display, a_recorded_draw_and_a_mesh_helper_read_a_given_up_copy_back) {
  gfx_mesh* mesh = nullptr;
  constexpr uint32_t mesh_fvf = FVF_XYZ | FVF_DIFFUSE;
  ASSERT_EQ(gfx_create_mesh_fvf(4, 8, MESH_MANAGED, mesh_fvf, dev(), &mesh), S_OK);
  // Widened to 32 bits, the form in which read_indices and the recording return indices.
  const std::vector<uint32_t> quad_indices(two_quads_indices.begin(), two_quads_indices.end());
  void* p = nullptr;
  ASSERT_EQ(mesh->lock_index_buffer(0, &p), S_OK);
  std::memcpy(p, two_quads_indices.data(), two_quads_index_bytes);
  mesh->unlock_index_buffer();
  ASSERT_EQ(mesh->lock_vertex_buffer(0, &p), S_OK);
  // A vertex is 16 bytes here, three floats and a colour. The positions are arbitrary, as this
  // draw is there to make the buffers give up their copies and its pixels are not read.
  const std::vector<uint8_t> corners = pattern(8 * 16, 3);
  std::memcpy(p, corners.data(), corners.size());
  mesh->unlock_vertex_buffer();
  dev()->set_fvf(mesh_fvf);
  dev()->set_stream_source(0, mesh->vertices_, 0, 16);
  dev()->set_indices(mesh->indices_);
  dev()->begin_scene();
  dev()->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 8, 0, 4);
  dev()->end_scene();
  dev()->set_stream_source(0, nullptr, 0, 0);
  dev()->set_indices(nullptr);
  ASSERT_TRUE(mesh->vertices_->cpu_released_);
  ASSERT_TRUE(mesh->indices_->cpu_released_);

  const std::vector<uint32_t> read = mesh->read_indices();
  EXPECT_EQ(read, quad_indices);

  // A second mesh's buffers, given up, then drawn while recording.
  gfx_vertex_buffer* vb = make_vertices(0, POOL_MANAGED, 0xFF00FF00u);
  gfx_index_buffer* ib = make_indices(0, POOL_MANAGED);
  ASSERT_TRUE(vb && ib);
  const std::vector<uint8_t> recorded_bytes(vb->data_);
  draw(vb, ib);
  ASSERT_TRUE(vb->cpu_released_);
  // Recording starts only after the copies are gone, so the recorded bytes must have been read
  // back.
  dev()->set_recording(true);
  draw(vb, ib);
  dev()->set_recording(false);
  ASSERT_FALSE(dev()->recorded_draws().empty());
  const gfx_recorded_draw& r = dev()->recorded_draws().back();
  EXPECT_EQ(r.vertices, recorded_bytes);
  EXPECT_EQ(r.indices, quad_indices);
  // Cleared after the comparisons, because r refers to an entry of the recording.
  dev()->clear_recording();
  vb->release();
  ib->release();
  mesh->release();
}

}  // namespace
