// The graphics device without a display: the null device, recording of draw
// calls, state defaults, reference counts, locks and the test hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_hand_back.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_system.h"

namespace {

// Checks the device through its public calls and reads the results back from recorded draws,
// locked memory, getters and return codes. The draw tests turn recording on, set a vertex format,
// draw, and then inspect recorded_draws, where expanded() gives the vertices in the order the draw
// uses them. Object lifetime runs through the whole file: bindings and child objects keep things
// alive, so tests unbind and release what they made, and TearDown expects the device's count to
// reach 0. The test hooks are global state, which is why they are reset both before and after a
// test.
struct null_device : ::testing::Test {
  gfx_device* device = nullptr;
  void SetUp() override {
    gfx_reset_test_hooks();
    ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->release(), 0u);
    }
    gfx_reset_test_hooks();
  }
};

// Twelve bytes of position and four of colour, the layout FVF_XYZ | FVF_DIFFUSE describes. The
// refusal test passes the resulting stride as a plain 16.
struct colour_vertex {
  float x, y, z;
  uint32_t colour;
};

}  // namespace

// Decodes each format code and compares the byte offsets and stride with a hand-made table. An
// offset of -1 means the vertex has no such element.
TEST(gfx_fvf, layouts_the_system_uses) {
  struct row {
    uint32_t fvf;
    uint32_t stride;
    int32_t normal, diffuse;
    uint32_t tex_count;
  };
  // Texture sets take two floats unless a size flag says otherwise. Here position and normal fill
  // 24 bytes, set 0 takes 8, and sets 1 and 2 take 12 each: 24 + 8 + 12 + 12 = 56. Set 2 therefore
  // starts at 24 + 8 + 12 = 44, the offset checked after the loop.
  const uint32_t mesh56 = FVF_XYZ | FVF_NORMAL | FVF_TEX3 | fvf_texcoord_size3(1) | fvf_texcoord_size3(2);
  const row rows[] = {
      {FVF_XYZ | FVF_DIFFUSE, 16, -1, 12, 0},
      {FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, 24, -1, 12, 1},
      {FVF_XYZ | FVF_NORMAL | FVF_TEX1, 32, 12, -1, 1},
      {FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2, 44, 12, 24, 2},
      {mesh56, 56, 12, -1, 3},
      {FVF_XYZ | FVF_TEX1, 20, -1, -1, 1},
      {FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, 28, -1, 16, 1},
      {FVF_XYZ | FVF_TEX1 | fvf_texcoord_size1(0), 16, -1, -1, 1},
  };
  for (const row& r : rows) {
    fvf_layout l = fvf_decode(r.fvf);
    // Adds the format code to any failure message, as the checks alone would not tell which row
    // failed.
    SCOPED_TRACE(r.fvf);
    EXPECT_TRUE(l.valid);
    EXPECT_EQ(l.stride, r.stride);
    EXPECT_EQ(l.normal, r.normal);
    EXPECT_EQ(l.diffuse, r.diffuse);
    EXPECT_EQ(l.tex_count, r.tex_count);
  }
  EXPECT_EQ(fvf_decode(mesh56).tex_offset[2], 44);
  EXPECT_FALSE(fvf_decode(FVF_DIFFUSE).valid);  // no position
  EXPECT_FALSE(fvf_decode(FVF_XYZ | 0x900).valid);  // nine texture sets
}

TEST_F(null_device, starts_with_direct3d_defaults) {
  struct row {
    uint32_t state, value;
  };
  // States are held as 32-bit integers, so a float state such as RS_FOGEND is compared by its bit
  // pattern.
  const row rows[] = {
      {RS_ZENABLE, ZB_TRUE},         {RS_ZWRITEENABLE, 1},        {RS_CULLMODE, CULL_CCW},
      {RS_ZFUNC, CMP_LESSEQUAL},     {RS_LIGHTING, 1},            {RS_ALPHAFUNC, CMP_ALWAYS},
      {RS_SRCBLEND, BLEND_ONE},      {RS_DESTBLEND, BLEND_ZERO},  {RS_FOGEND, gfx_float_bits(1.0f)},
      {RS_TEXTUREFACTOR, 0xFFFFFFFF}, {RS_COLORWRITEENABLE, 0xF}, {RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1},
  };
  for (const row& r : rows) {
    uint32_t v = 0;
    ASSERT_EQ(device->get_render_state(r.state, &v), S_OK);
    EXPECT_EQ(v, r.value) << "render state " << r.state;
  }
  uint32_t op = 0;
  device->get_texture_stage_state(0, TSS_COLOROP, &op);
  EXPECT_EQ(op, TOP_MODULATE);
  device->get_texture_stage_state(1, TSS_COLOROP, &op);
  EXPECT_EQ(op, TOP_DISABLE);
  // A stage's default coordinate set is its own number, so stage 3 is asked about rather than
  // stage 0, where a plain zero would pass too.
  device->get_texture_stage_state(3, TSS_TEXCOORDINDEX, &op);
  EXPECT_EQ(op, 3u);
  gfx_viewport vp;
  device->get_viewport(&vp);
  EXPECT_EQ(vp.width, 320u);
  EXPECT_EQ(vp.height, 240u);
  EXPECT_TRUE(device->is_null());
}

// Makes two draws with state changes between them, then checks that each record carries its own
// states and vertices.
TEST_F(null_device, records_a_short_sequence_with_its_vertex_table) {
  device->set_recording(true);
  const colour_vertex line[2] = {{0, 0, 0, 0xFFFF0000}, {1, 2, 0, 0xFF00FF00}};
  const colour_vertex quad[4] = {
      {-1, -1, 0, 0x80FFFFFF}, {1, -1, 0, 0x80FFFFFF}, {1, 1, 0, 0x80FFFFFF}, {-1, 1, 0, 0x80FFFFFF}};
  const uint16_t quad_indices[6] = {0, 1, 2, 2, 3, 0};

  ASSERT_EQ(device->begin_scene(), S_OK);
  device->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  ASSERT_EQ(device->draw_primitive_up(PT_LINELIST, 1, line, sizeof(colour_vertex)), S_OK);
  device->set_render_state(RS_CULLMODE, CULL_NONE);
  device->set_render_state(RS_ALPHABLENDENABLE, 1);
  ASSERT_EQ(device->draw_indexed_primitive_up(PT_TRIANGLELIST, 0, 4, 2, quad_indices, FMT_INDEX16, quad,
                                              sizeof(colour_vertex)),
            S_OK);
  ASSERT_EQ(device->end_scene(), S_OK);

  const auto& draws = device->recorded_draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].kind, gfx_draw_kind::primitive_up);
  EXPECT_EQ(draws[0].primitive_type, PT_LINELIST);
  EXPECT_EQ(draws[0].fvf, FVF_XYZ | FVF_DIFFUSE);
  // The cull mode was changed after this draw. Finding CULL_CCW here shows that a record keeps the
  // states as they were when the draw was made, not the device's present ones.
  EXPECT_EQ(draws[0].render_states[RS_CULLMODE], CULL_CCW);
  auto v = draws[0].expanded();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_FLOAT_EQ(v[1].position.x, 1);
  EXPECT_FLOAT_EQ(v[1].position.y, 2);
  EXPECT_EQ(v[0].diffuse, 0xFFFF0000u);
  EXPECT_EQ(v[1].diffuse, 0xFF00FF00u);

  EXPECT_EQ(draws[1].kind, gfx_draw_kind::indexed_up);
  EXPECT_EQ(draws[1].render_states[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(draws[1].render_states[RS_ALPHABLENDENABLE], 1u);
  auto tri = draws[1].expanded();
  ASSERT_EQ(tri.size(), 6u);
  // expanded() follows the indices 0, 1, 2, 2, 3, 0, so the four corners come out as six vertices:
  // x of corner 0 is -1, of 1 and 2 is 1, of 3 is -1, and the last entry is corner 0 again.
  const float expected_x[6] = {-1, 1, 1, 1, -1, -1};
  const float expected_y[6] = {-1, -1, 1, 1, 1, -1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(tri[i].position.x, expected_x[i]) << i;
    EXPECT_FLOAT_EQ(tri[i].position.y, expected_y[i]) << i;
    EXPECT_EQ(tri[i].diffuse, 0x80FFFFFFu);
  }
}

// Fills a buffer whose x equals the vertex number, so that the x of a recorded vertex tells which
// one the draw really read.
TEST_F(null_device, records_buffer_draws_from_their_first_vertex) {
  gfx_vertex_buffer* vb = nullptr;
  gfx_index_buffer* ib = nullptr;
  ASSERT_EQ(device->create_vertex_buffer(8 * 32, 0, FVF_XYZ | FVF_NORMAL | FVF_TEX1, POOL_MANAGED, &vb), S_OK);
  ASSERT_EQ(device->create_index_buffer(6 * 4, 0, FMT_INDEX32, POOL_MANAGED, &ib), S_OK);
  float* v = nullptr;
  ASSERT_EQ(vb->lock(0, 0, reinterpret_cast<void**>(&v), 0), S_OK);
  // Eight floats make one 32-byte vertex: position in p[0] to p[2], normal in p[3] to p[5],
  // texture coordinates in p[6] and p[7]. This must agree with the format and the stride given to
  // the device below.
  for (int i = 0; i < 8; ++i) {
    float* p = v + i * 8;
    p[0] = static_cast<float>(i);
    p[1] = 10.0f + i;
    p[2] = 0;
    p[3] = 0;
    p[4] = 1;
    p[5] = 0;
    p[6] = 0.5f * i;
    p[7] = 0.25f;
  }
  ASSERT_EQ(vb->unlock(), S_OK);
  uint32_t* idx = nullptr;
  ASSERT_EQ(ib->lock(0, 0, reinterpret_cast<void**>(&idx), 0), S_OK);
  const uint32_t tri[6] = {1, 2, 3, 3, 2, 4};
  std::memcpy(idx, tri, sizeof tri);
  ib->unlock();

  device->set_recording(true);
  device->set_fvf(FVF_XYZ | FVF_NORMAL | FVF_TEX1);
  device->set_stream_source(0, vb, 0, 32);
  device->set_indices(ib);
  // Starts at vertex 4. Two strip triangles need 2 + 2 = 4 vertices, so this reads 4 to 7, the
  // last one in the buffer.
  ASSERT_EQ(device->draw_primitive(PT_TRIANGLESTRIP, 4, 2), S_OK);
  // Base vertex 2: index 1 reads vertex 3.
  ASSERT_EQ(device->draw_indexed_primitive(PT_TRIANGLELIST, 2, 1, 4, 0, 2), S_OK);
  const auto& draws = device->recorded_draws();
  ASSERT_EQ(draws.size(), 2u);
  auto strip = draws[0].expanded();
  // A strip stays a strip when expanded: four vertices, not the six a triangle list would need.
  // Entry 3 is vertex 7, whose u is 0.5 * 7 = 3.5.
  ASSERT_EQ(strip.size(), 4u);
  EXPECT_FLOAT_EQ(strip[0].position.x, 4);
  EXPECT_FLOAT_EQ(strip[3].tex[0].x, 3.5f);
  EXPECT_FLOAT_EQ(strip[3].normal.y, 1);
  auto list = draws[1].expanded();
  ASSERT_EQ(list.size(), 6u);
  // The indices 1, 2, 3, 3, 2, 4 with the base vertex 2 added to each.
  const float expected[6] = {3, 4, 5, 5, 4, 6};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(list[i].position.x, expected[i]) << i;

  // Out of the buffer: refused, nothing recorded.
  EXPECT_EQ(device->draw_primitive(PT_TRIANGLELIST, 6, 1), D3DERR_INVALIDCALL);
  // The refused triangle would have needed vertices 6, 7 and 8, while the buffer ends at 7. The
  // two earlier records must remain untouched.
  EXPECT_EQ(device->recorded_draws().size(), 2u);
  // Unbinds both buffers first, so the device no longer refers to them when the test gives up its
  // references.
  device->set_stream_source(0, nullptr, 0, 0);
  device->set_indices(nullptr);
  vb->release();
  ib->release();
}

// Starts from a valid format with recording on and spoils one thing per draw call, so each refusal
// can be traced to that argument. The later calls try setters with an index or range just past its
// end.
TEST_F(null_device, refuses_draws_that_cannot_be_made) {
  const colour_vertex v[3] = {};
  const uint16_t idx[3] = {0, 1, 2};
  device->set_recording(true);
  device->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 0, v, 16), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->draw_primitive_up(7, 1, v, 16), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 1, nullptr, 16), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 1, v, 0), D3DERR_INVALIDCALL);
  // The arrays are valid, but a colour format is given where an index format belongs.
  EXPECT_EQ(device->draw_indexed_primitive_up(PT_TRIANGLELIST, 0, 3, 1, idx, FMT_A8R8G8B8, v, 16),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->draw_primitive(PT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream
  // Takes the vertex layout away, so the next draw fails although its own arguments would make a
  // good triangle.
  device->set_fvf(0);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 1, v, 16), D3DERR_INVALIDCALL);
  EXPECT_TRUE(device->recorded_draws().empty());
  EXPECT_EQ(device->set_fvf(FVF_DIFFUSE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->set_render_state(render_state_count, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->set_texture_stage_state(max_texture_stages, TSS_COLOROP, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->set_sampler_state(0, sampler_state_count, 1), D3DERR_INVALIDCALL);
  float c[4] = {};
  // Two registers from 255 would reach 256, past the last one. The array c holds four floats,
  // enough for one register, so the range has to be refused before the data is read.
  EXPECT_EQ(device->set_vertex_shader_constant_f(255, c, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->set_clip_plane(max_clip_planes, c), D3DERR_INVALIDCALL);
}

// Fills the limit with lights 0 to max_active_lights - 1, tries one more, then frees a place and
// uses it for a light with a much higher number.
TEST_F(null_device, keeps_at_most_eight_lights_enabled) {
  gfx_light l;
  l.type = LIGHT_POINT;
  for (uint32_t i = 0; i < max_active_lights; ++i) {
    ASSERT_EQ(device->set_light(i, &l), S_OK);
    ASSERT_EQ(device->light_enable(i, true), S_OK);
  }
  EXPECT_EQ(device->light_enable(max_active_lights, true), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->light_enable(max_stored_lights, true), D3DERR_INVALIDCALL);
  // Enabling a light never set gives Direct3D's default light.
  device->light_enable(0, false);
  // Succeeds because light 0 was just switched off. The number 20 shows that the limit counts
  // enabled lights and does not bound their indices.
  ASSERT_EQ(device->light_enable(20, true), S_OK);
  gfx_light got;
  ASSERT_EQ(device->get_light(20, &got), S_OK);
  EXPECT_EQ(got.type, LIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(got.direction.z, 1);
  EXPECT_FLOAT_EQ(got.diffuse.r, 1);
}

// Clears the whole target in one colour and then a smaller viewport in another, and reads single
// texels on both sides of the border.
TEST_F(null_device, clear_fills_the_target_inside_the_viewport) {
  gfx_surface* rt = nullptr;
  gfx_surface* copy = nullptr;
  ASSERT_EQ(device->create_render_target(8, 8, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &rt), S_OK);
  ASSERT_EQ(device->create_offscreen_plain_surface(8, 8, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy), S_OK);
  ASSERT_EQ(device->set_render_target(0, rt), S_OK);
  ASSERT_EQ(device->clear(0, nullptr, CLEAR_TARGET, 0xFF102030, 1, 0), S_OK);
  // Four texels wide and high from (2, 2), so it covers 2 to 5 on each axis. Texel (5, 5) is the
  // last inside and (6, 5) the first outside, which keeps the first colour.
  gfx_viewport vp{2, 2, 4, 4, 0, 1};
  ASSERT_EQ(device->set_viewport(&vp), S_OK);
  ASSERT_EQ(device->clear(0, nullptr, CLEAR_TARGET, 0x80FFFFFF, 1, 0), S_OK);
  ASSERT_EQ(device->get_render_target_data(rt, copy), S_OK);
  gfx_locked_rect lr;
  ASSERT_EQ(copy->lock_rect(&lr, nullptr, LOCK_READONLY), S_OK);
  // Steps rows by the pitch the lock returned rather than by the width, since a row may be longer
  // than its texels. The memcpy avoids reading a uint32_t through a byte pointer.
  auto texel = [&](int x, int y) {
    uint32_t t;
    std::memcpy(&t, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
    return t;
  };
  EXPECT_EQ(texel(0, 0), 0xFF102030u);
  EXPECT_EQ(texel(2, 2), 0x80FFFFFFu);
  EXPECT_EQ(texel(5, 5), 0x80FFFFFFu);
  EXPECT_EQ(texel(6, 5), 0xFF102030u);
  copy->unlock_rect();
  // Reaches 4 + 8 = 12 on a target 8 texels wide, so it must be refused.
  gfx_viewport too_big{4, 4, 8, 8, 0, 1};
  EXPECT_EQ(device->set_viewport(&too_big), D3DERR_INVALIDCALL);
  gfx_surface* back = nullptr;
  // Puts the back buffer in place of rt before rt is released, so the device does not go on using
  // it. get_back_buffer hands out a reference of its own, which is why back is released too.
  device->get_back_buffer(0, 0, 0, &back);
  device->set_render_target(0, back);
  back->release();
  rt->release();
  copy->release();
}

// Follows the counts that release returns: first for a texture held by a binding, then for a mip
// level that keeps its texture and the device alive.
TEST_F(null_device, bound_objects_live_until_unbound_and_the_device_until_its_objects_go) {
  gfx_texture* tex = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  ASSERT_EQ(device->set_texture(0, tex), S_OK);
  EXPECT_EQ(tex->release(), 0u);  // the caller's last reference
  gfx_base_texture* bound = nullptr;
  ASSERT_EQ(device->get_texture(0, &bound), S_OK);
  EXPECT_EQ(bound, tex);  // still alive through the binding
  // get_texture gave the caller a new reference, and this returns it. The count is 0 again, yet
  // the binding keeps the texture until the next line clears it.
  EXPECT_EQ(bound->release(), 0u);
  device->set_texture(0, nullptr);

  gfx_texture* kept = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 0, 0, FMT_R5G6B5, POOL_MANAGED, &kept), S_OK);
  // Asking for 0 levels makes the full chain: 4x4, 2x2 and 1x1. Level 2 is therefore the single
  // texel checked below.
  EXPECT_EQ(kept->get_level_count(), 3u);
  gfx_surface* level = nullptr;
  ASSERT_EQ(kept->get_surface_level(2, &level), S_OK);
  EXPECT_EQ(level->width(), 1u);
  EXPECT_EQ(kept->release(), 1u);  // the level's reference counts on the texture
  // Releasing the device while the level is held: the device lives on.
  EXPECT_GT(device->release(), 0u);
  // Reaches the device through the surface, which shows it still works after its creator let go.
  // The reference obtained here must be returned, or the level's release would not be the last.
  gfx_device* owner = nullptr;
  ASSERT_EQ(level->get_device(&owner), S_OK);
  owner->release();
  EXPECT_EQ(level->release(), 0u);  // last object: texture and device go
  // The device is gone by now, so TearDown must not release it again.
  device = nullptr;
}

// Checks the address and pitch that a lock returns for a plain texture, a block-compressed one, a
// cube face and a volume, as byte distances from the start of the level.
TEST_F(null_device, locks_levels_faces_and_boxes) {
  gfx_texture* tex = nullptr;
  ASSERT_EQ(device->create_texture(16, 8, 2, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  gfx_locked_rect lr;
  win_rect r{4, 2, 8, 4};
  // Level 1 of a 16x8 texture is 8x4, and 8 texels of 4 bytes give the pitch of 32.
  ASSERT_EQ(tex->lock_rect(1, &lr, nullptr, 0), S_OK);
  EXPECT_EQ(lr.pitch, 32);
  EXPECT_EQ(tex->lock_rect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  tex->unlock_rect(1);
  ASSERT_EQ(tex->lock_rect(0, &lr, &r, 0), S_OK);
  // The rectangle starts at column 4, row 2. Level 0 has a pitch of 16 * 4 = 64, so the offset is
  // 2 * 64 + 4 * 4 = 144 bytes.
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits) - tex->cpu_.data(0, 0), 2 * 64 + 4 * 4);
  tex->unlock_rect(0);
  win_rect outside{0, 0, 17, 1};
  EXPECT_EQ(tex->lock_rect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->lock_rect(2, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  tex->release();

  gfx_texture* dxt = nullptr;
  ASSERT_EQ(device->create_texture(16, 16, 1, 0, FMT_DXT5, POOL_MANAGED, &dxt), S_OK);
  win_rect block{4, 8, 8, 12};
  ASSERT_EQ(dxt->lock_rect(0, &lr, &block, 0), S_OK);
  EXPECT_EQ(lr.pitch, 64);  // one row of four 16-byte blocks
  // Rows are counted in blocks of 4x4 texels: y = 8 is block row 2 and x = 4 is block 1, giving 2
  // * 64 + 16 = 144.
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits) - dxt->cpu_.data(0, 0), 2 * 64 + 16);
  dxt->unlock_rect(0);
  dxt->release();

  gfx_cube_texture* cube = nullptr;
  ASSERT_EQ(device->create_cube_texture(8, 1, 0, FMT_X8R8G8B8, POOL_MANAGED, &cube), S_OK);
  ASSERT_EQ(cube->lock_rect(CUBEMAP_FACE_NEGATIVE_Z, 0, &lr, nullptr, 0), S_OK);
  // The negative z face is the last of the six, stored as face 5.
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits), cube->cpu_.data(5, 0));
  cube->unlock_rect(CUBEMAP_FACE_NEGATIVE_Z, 0);
  cube->release();

  gfx_volume_texture* vol = nullptr;
  ASSERT_EQ(device->create_volume_texture(8, 4, 4, 1, 0, FMT_L8, POOL_MANAGED, &vol), S_OK);
  gfx_locked_box lb;
  // The fields run left, top, right, bottom, front, back. With one byte per texel, a row is 8
  // bytes and a slice 4 * 8 = 32, so the box begins at 2 * 32 + 1 * 8 + 1 = 73.
  gfx_box box{1, 1, 3, 3, 2, 3};
  ASSERT_EQ(vol->lock_box(0, &lb, &box, 0), S_OK);
  EXPECT_EQ(lb.row_pitch, 8);
  EXPECT_EQ(lb.slice_pitch, 32);
  EXPECT_EQ(static_cast<uint8_t*>(lb.bits) - vol->cpu_.data(0, 0), 2 * 32 + 1 * 8 + 1);
  vol->unlock_box(0);
  vol->release();
}

// Holds a default-pool texture across a reset, sees the device stay unusable, then releases it and
// resets with the same parameters.
TEST_F(null_device, reset_is_refused_while_default_pool_objects_are_held) {
  gfx_texture* target = nullptr;
  ASSERT_EQ(device->create_texture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
  gfx_present_parameters p;
  p.back_buffer_width = 100;
  p.back_buffer_height = 50;
  p.enable_auto_depth_stencil = true;
  p.auto_depth_stencil_format = FMT_D16;
  EXPECT_EQ(device->reset(&p), D3DERR_INVALIDCALL);
  // The refused reset leaves its mark: the device now reports that it needs a reset, and present
  // fails until one succeeds.
  EXPECT_EQ(device->test_cooperative_level(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  target->release();
  ASSERT_EQ(device->reset(&p), S_OK);
  EXPECT_EQ(device->test_cooperative_level(), S_OK);
  gfx_viewport vp;
  device->get_viewport(&vp);
  EXPECT_EQ(vp.width, 100u);
  EXPECT_EQ(vp.height, 50u);
  // A texture in the managed pool does not hold a reset back.
  gfx_texture* managed = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &managed), S_OK);
  EXPECT_EQ(device->reset(&p), S_OK);
  managed->release();
  // Render targets need the default pool.
  EXPECT_EQ(device->create_texture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &managed),
            D3DERR_INVALIDCALL);
}

// Goes through the hooks one by one: failing creation, a null device behind the normal creation
// call, faked capabilities, refused formats and failing resets. It has no fixture, so it resets
// the hooks itself at both ends.
TEST(gfx_hooks_test, make_creation_and_reset_fail_and_fake_capabilities) {
  gfx_reset_test_hooks();
  gfx_hooks().fail_create_system = true;
  EXPECT_EQ(gfx_create_system(32), nullptr);
  gfx_reset_test_hooks();

  gfx_system* system = gfx_create_system(32);
  ASSERT_NE(system, nullptr);
  gfx_hooks().force_null_device = true;
  // A count of failures to come: the first create_device uses it up and returns
  // create_device_result, and the second succeeds.
  gfx_hooks().create_device_failures = 1;
  gfx_hooks().create_device_result = D3DERR_NOTAVAILABLE;
  gfx_present_parameters p;
  p.back_buffer_width = 64;
  p.back_buffer_height = 64;
  gfx_device* device = nullptr;
  // Any non-null value will do as a window handle, because force_null_device keeps the device from
  // needing a real window.
  hwnd fake_window = reinterpret_cast<hwnd>(static_cast<uintptr_t>(16));
  EXPECT_EQ(system->create_device(0, DEVTYPE_HAL, fake_window, CREATE_MIXED_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(system->create_device(0, DEVTYPE_HAL, fake_window, CREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), S_OK);
  // The failed attempt is not counted, so two calls leave a count of one.
  EXPECT_EQ(gfx_hooks().devices_created, 1u);

  gfx_hooks().fake_caps = true;
  gfx_hooks().caps.max_volume_extent = 2048;
  // The faked limit is enforced as well as reported: a 512 texture is refused below because 512
  // exceeds 256.
  gfx_hooks().caps.max_texture_width = 256;
  gfx_caps caps;
  device->get_device_caps(&caps);
  EXPECT_EQ(caps.max_volume_extent, 2048u);
  gfx_texture* big = nullptr;
  EXPECT_EQ(device->create_texture(512, 512, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &big), D3DERR_INVALIDCALL);

  gfx_hooks().refused_formats[0] = FMT_V8U8;
  EXPECT_EQ(system->check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_V8U8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(system->check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_A8R8G8B8), S_OK);
  EXPECT_EQ(system->check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24X4S4),
            D3DERR_NOTAVAILABLE);
  gfx_hooks().refuse_multisample = true;
  EXPECT_EQ(system->check_device_multisample_type(0, DEVTYPE_HAL, FMT_A8R8G8B8, false, MULTISAMPLE_4_SAMPLES,
                                                  nullptr),
            D3DERR_NOTAVAILABLE);

  gfx_hooks().reset_failures = 1;
  gfx_hooks().reset_result = D3DERR_DEVICELOST;
  EXPECT_EQ(device->reset(&p), D3DERR_DEVICELOST);
  EXPECT_EQ(device->reset(&p), S_OK);
  // Unlike the reset failures, this is a level that stays until changed, and present returns it
  // too.
  gfx_hooks().cooperative_level = D3DERR_DEVICELOST;
  EXPECT_EQ(device->test_cooperative_level(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  device->release();
  EXPECT_EQ(system->release(), 0u);
  gfx_reset_test_hooks();
}

#include "platform/gfx/gfx.h"

// Loads effects and programs on the null device and draws through a pass, checking that parameter
// types are enforced and that the pass's program and states reach the record.
TEST_F(null_device, effects_and_programs_bind_and_record_without_gl) {
  gfx_effect* fx = nullptr;
  EXPECT_EQ(gfx_create_effect_from_resource_name(device, "no_such_effect", &fx), D3DERR_NOTFOUND);
  EXPECT_EQ(fx, nullptr);
  ASSERT_EQ(gfx_create_effect_from_resource_name(device, "gfx_selftest", &fx), S_OK);
  ASSERT_EQ(fx->set_technique("Blended"), S_OK);
  EXPECT_EQ(fx->set_float("g_MeshTexture", 1.0f), D3DERR_INVALIDCALL);  // a texture, not a number
  EXPECT_EQ(fx->set_float("no_such_parameter", 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(fx->set_texture("g_alpha", nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(fx->set_float("g_alpha", 0.25f), S_OK);
  float alpha = 0;
  fx->get_float(fx->get_parameter_by_name(gfx_handle{}, "g_alpha"), &alpha);
  EXPECT_FLOAT_EQ(alpha, 0.25f);
  device->set_recording(true);
  device->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  const colour_vertex tri[3] = {};
  uint32_t passes = 0;
  ASSERT_EQ(fx->begin(&passes, 0), S_OK);
  // An effect that has begun cannot begin again until end is called.
  EXPECT_EQ(fx->begin(&passes, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(fx->begin_pass(0), S_OK);
  ASSERT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 1, tri, sizeof(colour_vertex)), S_OK);
  fx->end_pass();
  fx->end();
  ASSERT_EQ(device->recorded_draws().size(), 1u);
  const gfx_recorded_draw& d = device->recorded_draws()[0];
  ASSERT_NE(d.vertex_shader, nullptr);
  EXPECT_STREQ(static_cast<const gfx_shader*>(d.vertex_shader)->entry_, "plain_vs");
  EXPECT_EQ(d.render_states[RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(d.render_states[RS_SRCBLEND], BLEND_SRCALPHA);
  // Starts at 1 so that a getter which wrote nothing could not pass for the restored 0.
  uint32_t blend = 1;
  device->get_render_state(RS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);  // restored by end
  fx->release();
  EXPECT_EQ(gfx_create_effect_from_text(device, "parameter colour x\n", 19, &fx), D3DXERR_INVALIDDATA);

  gfx_vertex_shader* vs = nullptr;
  ASSERT_EQ(device->create_vertex_shader_from_resource(9901, &vs), S_OK);
  EXPECT_EQ(vs->resource_id(), 9901);
  vs->release();
}

// A texture its owner released while the device and an effect still bind
// it lives on in the bindings until the hand-back lets them go; a texture
// its owner holds stays bound.
TEST_F(null_device, the_hand_back_lets_go_of_what_only_bindings_keep) {
  constexpr char text[] = "parameter texture g_Picture 2d\ntechnique Plain\n";
  gfx_effect* fx = nullptr;
  ASSERT_EQ(gfx_create_effect_from_text(device, text, sizeof text - 1, &fx), S_OK);
  gfx_texture* released = nullptr;
  gfx_texture* held = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &released), S_OK);
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &held), S_OK);
  // Taken as a baseline, so the later checks compare differences and do not depend on other live
  // textures.
  const int64_t both = gfx_live().textures;
  device->set_texture(1, released);
  device->set_texture(2, held);
  ASSERT_EQ(fx->set_texture("g_Picture", released), S_OK);
  // From here the texture is kept by stage 1 and by the effect's parameter; both must let go
  // before it can be freed.
  released->release();
  EXPECT_EQ(gfx_live().textures, both) << "the bindings keep it";

  gfx_hand_back_memory(device);
  EXPECT_EQ(gfx_live().textures, both - 1);
  EXPECT_EQ(fx->textures_[0], nullptr);
  gfx_base_texture* bound = nullptr;
  ASSERT_EQ(device->get_texture(1, &bound), S_OK);
  EXPECT_EQ(bound, nullptr);
  ASSERT_EQ(device->get_texture(2, &bound), S_OK);
  EXPECT_EQ(bound, held);
  // Returns the reference get_texture added. The test for null keeps a failed check above from
  // turning into a crash.
  if (bound) bound->release();
  device->set_texture(2, nullptr);
  held->release();
  fx->release();
}

// Sends a cube image to a texture and back, with a mark in each face and level to show whether any
// were lost or swapped.
TEST_F(null_device, textures_from_images_keep_every_face_and_level) {
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::cube_texture, FMT_A8R8G8B8, 4, 4, 1, 0), S_OK);
  // The mark f * 16 + l is unique, because the three levels of a 4x4 face keep l below 16. Face 5,
  // level 2 gets 82 and face 3, level 1 gets 49.
  for (uint32_t f = 0; f < 6; ++f)
    for (uint32_t l = 0; l < img.mip_levels; ++l) img.data(f, l)[0] = static_cast<uint8_t>(f * 16 + l);
  gfx_base_texture* t = nullptr;
  ASSERT_EQ(gfx_create_texture_from_image(device, img, 0, POOL_MANAGED, &t), S_OK);
  EXPECT_EQ(t->get_type(), RTYPE_CUBETEXTURE);
  EXPECT_EQ(t->get_level_count(), 3u);
  image back;
  ASSERT_EQ(gfx_texture_to_image(t, back), S_OK);
  EXPECT_EQ(back.data(5, 2)[0], 5 * 16 + 2);
  EXPECT_EQ(back.data(3, 1)[0], 3 * 16 + 1);
  t->release();
}
