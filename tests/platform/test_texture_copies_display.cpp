// Managed textures give their system copy up once drawn and read it back
// from GL when locked again: the texels a lock shows afterwards are the
// ones written before, byte for byte, and what is drawn stays the same.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/gfx_loader.h"
#include "platform/gfx/gl_backend.h"
#include "support_gfx.h"

namespace {

// Laid out as FVF_XYZRHW | FVF_TEX1 describes it: a transformed position with its rhw, then one
// pair of texture coordinates. draw() passes sizeof(tex_vertex) as the stride, so a field added or
// moved here has to match the set_fvf call.
struct tex_vertex {
  float x, y, z, rhw;
  float u, v;
};

// Opens a 32 x 32 device of its own for each test. The keep switch is a global, so it is cleared
// at both ends: a test that leaves early through an ASSERT cannot pass its setting on.
struct texture_copies_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    g_gfx_keep_texture_copies = false;
    if (!gfx_open_test_device(32, 32, &ctx)) GTEST_SKIP() << "no display";
  }
  // Runs after a skip in SetUp too, when there may be no device to ask. The count of 1 is the
  // fixture's own hold and has to be read before the device is closed.
  void TearDown() override {
    g_gfx_keep_texture_copies = false;
    if (ctx.device) {
      EXPECT_EQ(ctx.device->ref_count(), 1u) << "objects of this test still hold the device";
    }
    gfx_close_test_device(&ctx);
  }
  gfx_device* dev() { return ctx.device; }

  // Draws the texture over the whole target (point sampled, level 0) and
  // reads the target back.
  std::vector<uint32_t> draw(gfx_base_texture* t) {
    gfx_device* d = dev();
    // Opaque black first, so that a pixel the quad misses shows as 0xFF000000.
    d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
    d->set_render_state(RS_LIGHTING, 0);
    d->set_render_state(RS_ZENABLE, 0);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
    d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_POINT);
    d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
    d->set_fvf(FVF_XYZRHW | FVF_TEX1);
    d->set_texture(0, t);
    // Pixel centres lie at whole coordinates here, so the quad runs from -0.5 to 31.5 on a 32 wide
    // target and pixel x samples u = (x + 0.5) / 32. Without the half pixel shift the samples
    // would move off the middle of their pixels.
    const float w = static_cast<float>(ctx.width) - 0.5f, h = static_cast<float>(ctx.height) - 0.5f;
    const tex_vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {w, -0.5f, 0.5f, 1, 1, 0},
                                {-0.5f, h, 0.5f, 1, 0, 1}, {w, h, 0.5f, 1, 1, 1}};
    d->begin_scene();
    d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(tex_vertex));
    d->end_scene();
    // Unit 0 is left empty, so a texture the test releases next is not still set there. Other
    // units are not touched: a test that sets unit 1 before calling draw() has it bound during the
    // draw and must clear it itself.
    d->set_texture(0, nullptr);
    return gfx_read_target(d);
  }
};

// Bytes of every face and level, as a lock shows them.
std::vector<uint8_t> texels(gfx_base_texture* t) {
  // A failed lock gives an empty vector, and two empty vectors compare equal, so a caller has to
  // make sure that one side holds something.
  std::vector<uint8_t> all;
  for (uint32_t face = 0; face < t->faces_; ++face)
    for (uint32_t level = 0; level < t->levels_; ++level) {
      if (t->type_ == RTYPE_VOLUMETEXTURE) {
        gfx_locked_box box;
        if (t->lock_volume(level, &box, nullptr, LOCK_READONLY) != S_OK) return {};
        const image_level& l = t->cpu_.levels[level];
        const uint8_t* p = static_cast<const uint8_t*>(box.bits);
        all.insert(all.end(), p, p + l.size);
      } else {
        gfx_locked_rect r;
        if (t->lock_level(face, level, &r, nullptr, LOCK_READONLY) != S_OK) return {};
        // Sizes are looked up by level alone, since the faces of a cube share them. The level is
        // taken as one run of l.size bytes, not row by row, so the result has the layout of the
        // stored level.
        const image_level& l = t->cpu_.levels[level];
        const uint8_t* p = static_cast<const uint8_t*>(r.bits);
        all.insert(all.end(), p, p + l.size);
      }
      t->unlock_level(face, level);
    }
  return all;
}

// Fills every level with a pattern; DXT blocks get end points whose order
// keeps the block's mode (colour0 above colour1), so any driver keeps them.
void fill(gfx_base_texture* t, uint32_t seed) {
  // An ASSERT that fails in here returns from this function only; the calling test goes on.
  for (uint32_t face = 0; face < t->faces_; ++face)
    for (uint32_t level = 0; level < t->levels_; ++level) {
      uint8_t* p = nullptr;
      gfx_locked_rect r;
      gfx_locked_box box;
      if (t->type_ == RTYPE_VOLUMETEXTURE) {
        ASSERT_EQ(t->lock_volume(level, &box, nullptr, 0), S_OK);
        p = static_cast<uint8_t*>(box.bits);
      } else {
        ASSERT_EQ(t->lock_level(face, level, &r, nullptr, 0), S_OK);
        p = static_cast<uint8_t*>(r.bits);
      }
      const image_level& l = t->cpu_.levels[level];
      // Each face and level starts the sequence elsewhere: face 1 adds 977, level 1 adds 131.
      // Texels read back into the wrong face or level therefore show up in the comparison. The
      // unsigned product may wrap.
      uint32_t x = seed * 2654435761u + face * 977u + level * 131u + 1u;
      for (size_t i = 0; i < l.size; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        p[i] = static_cast<uint8_t>(x >> 24);
      }
      if (t->format_ == FMT_R32F || t->format_ == FMT_A32B32G32R32F) {
        // Finite floats only: a NaN's payload need not survive.
        float* f = reinterpret_cast<float*>(p);
        // Replaces the byte pattern with values from -3.0 (i % 97 = 0) to 21.0 (i % 97 = 96) in
        // steps of a quarter, which a float holds exactly.
        for (size_t i = 0; i < l.size / 4; ++i) f[i] = static_cast<float>(i % 97) * 0.25f - 3.0f;
      }
      if (pixel_format_is_dxt(t->format_)) {
        // A DXT1 block is 8 bytes of colour; a DXT5 block has 8 bytes of alpha before them, so its
        // colour part starts at 16 - 8 = 8.
        const size_t block = t->format_ == FMT_DXT1 ? 8 : 16, colour = block - 8;
        for (size_t b = 0; b + block <= l.size; b += block) {
          // Stored low byte first, so 00 F8 is 0xF800 and 1F 00 is 0x001F: colour0 is the larger.
          // The alpha and index bytes keep the pattern.
          p[b + colour + 0] = 0x00, p[b + colour + 1] = 0xF8;  // colour0 red
          p[b + colour + 2] = 0x1F, p[b + colour + 3] = 0x00;  // colour1 blue
        }
      }
      t->unlock_level(face, level);
    }
}

// One colour over the whole of a 4 x 4 texture's level 0.
void paint(gfx_texture* t, uint32_t colour) {
  gfx_locked_rect r;
  ASSERT_EQ(t->lock_rect(0, &r, nullptr, 0), S_OK);
  // Rows are stepped by the pitch the lock reports, which need not be 4 * 4 bytes.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
  t->unlock_rect(0);
}

// One texture to make and what is expected of it. `released` holds for a GL with S3TC; the test
// lowers it for DXT rows elsewhere.
struct copy_case {
  const char* name;
  uint32_t type;
  pixel_format format;
  uint32_t levels;
  bool released;  // given up after the draw
};

}  // namespace

TEST_F(texture_copies_display, a_drawn_managed_texture_gives_its_copy_up_and_locks_show_the_same_texels) {
  const copy_case cases[] = {
      {"A8R8G8B8 with mips", RTYPE_TEXTURE, FMT_A8R8G8B8, 3, true},
      {"X8R8G8B8", RTYPE_TEXTURE, FMT_X8R8G8B8, 1, true},
      {"R5G6B5", RTYPE_TEXTURE, FMT_R5G6B5, 2, true},
      {"A4R4G4B4", RTYPE_TEXTURE, FMT_A4R4G4B4, 1, true},
      {"A1R5G5B5", RTYPE_TEXTURE, FMT_A1R5G5B5, 1, true},
      {"L8", RTYPE_TEXTURE, FMT_L8, 1, true},
      {"A8", RTYPE_TEXTURE, FMT_A8, 1, true},
      {"A8L8", RTYPE_TEXTURE, FMT_A8L8, 1, true},
      {"R8G8B8", RTYPE_TEXTURE, FMT_R8G8B8, 1, true},
      {"R32F", RTYPE_TEXTURE, FMT_R32F, 1, true},
      {"A32B32G32R32F", RTYPE_TEXTURE, FMT_A32B32G32R32F, 1, true},
      {"DXT1", RTYPE_TEXTURE, FMT_DXT1, 2, true},
      {"DXT5", RTYPE_TEXTURE, FMT_DXT5, 1, true},
      {"V8U8 keeps its copy", RTYPE_TEXTURE, FMT_V8U8, 1, false},
      {"cube A8R8G8B8", RTYPE_CUBETEXTURE, FMT_A8R8G8B8, 2, true},
      {"volume A8R8G8B8", RTYPE_VOLUMETEXTURE, FMT_A8R8G8B8, 1, true},
  };
  const bool s3tc = gl_has_s3tc(dev()->backend_);
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each create call wants a pointer to its own texture type, and a pointer to a derived pointer
    // does not convert to one to the base, hence the typed locals in the branches.
    gfx_base_texture* t = nullptr;
    hresult r = E_FAIL;
    if (c.type == RTYPE_CUBETEXTURE) {
      gfx_cube_texture* cube = nullptr;
      r = dev()->create_cube_texture(16, c.levels, 0, c.format, POOL_MANAGED, &cube);
      t = cube;
    } else if (c.type == RTYPE_VOLUMETEXTURE) {
      gfx_volume_texture* volume = nullptr;
      r = dev()->create_volume_texture(8, 8, 4, c.levels, 0, c.format, POOL_MANAGED, &volume);
      t = volume;
    } else {
      gfx_texture* plain = nullptr;
      r = dev()->create_texture(16, 16, c.levels, 0, c.format, POOL_MANAGED, &plain);
      t = plain;
    }
    ASSERT_EQ(r, S_OK);
    fill(t, static_cast<uint32_t>(c.format));
    // Read before the first draw, so this reference owes nothing to a trip through GL. The check
    // for an empty result keeps the later comparison from passing on two failed locks.
    const std::vector<uint8_t> written = texels(t);
    ASSERT_FALSE(written.empty());
    // Without S3TC a DXT1 row is expected to keep its copy although the table says true; the other
    // formats go by the table alone.
    const bool released = c.released && (!pixel_format_is_dxt(c.format) || s3tc);
    const std::vector<uint32_t> before = draw(t);
    EXPECT_EQ(t->cpu_released_, released);
    if (released) {
      EXPECT_TRUE(t->cpu_.bytes.empty()) << "the copy's memory went back";
    }

    EXPECT_EQ(texels(t), written) << "read back from GL byte for byte";
    EXPECT_FALSE(t->cpu_released_);
    // Locked again: the copy stays from now on, and the picture is the same.
    EXPECT_EQ(draw(t), before);
    EXPECT_FALSE(t->cpu_released_);
    EXPECT_FALSE(t->cpu_.bytes.empty());
    t->release();
  }
}

TEST_F(texture_copies_display, a_texture_rewritten_after_its_copy_went_draws_the_new_texels) {
  gfx_texture* t = nullptr;
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
  paint(t, 0xFF20C040u);
  // Row 5, column 5 of the 32 wide target. A 4 x 4 texture covers it with 8 x 8 pixels per texel,
  // so this pixel shows texel (0, 0).
  EXPECT_EQ(draw(t)[5 * 32 + 5], 0xFF20C040u);
  // The rewrite below only means something if the copy has really gone, so the test stops here
  // otherwise.
  ASSERT_TRUE(t->cpu_released_);
  paint(t, 0xFFC02040u);
  EXPECT_EQ(draw(t)[5 * 32 + 5], 0xFFC02040u);
  t->release();
}

TEST_F(texture_copies_display, the_test_switch_and_textures_outside_the_managed_pool_keep_their_copy) {
  struct keep_case {
    const char* name;
    bool keep_switch;
    uint32_t usage, pool;
  };
  // The first row differs from a texture that gives its copy up only by the switch. The other two
  // leave the switch off, so there the pool and usage alone must keep the copy.
  const keep_case cases[] = {
      {"switch on", true, 0, POOL_MANAGED},
      {"system memory", false, 0, POOL_SYSTEMMEM},
      {"dynamic", false, USAGE_DYNAMIC, POOL_DEFAULT},
  };
  for (const keep_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_gfx_keep_texture_copies = c.keep_switch;
    gfx_texture* t = nullptr;
    ASSERT_EQ(dev()->create_texture(8, 8, 1, c.usage, FMT_A8R8G8B8, c.pool, &t), S_OK);
    fill(t, 7);
    // The picture is not needed; the draw is what would make a managed texture give its copy up.
    draw(t);
    EXPECT_FALSE(t->cpu_released_);
    EXPECT_FALSE(t->cpu_.bytes.empty());
    t->release();
  }
  g_gfx_keep_texture_copies = false;
}

TEST_F(texture_copies_display, a_rewritten_texture_found_bound_to_unit_0_while_another_unit_is_active_gets_the_upload) {
  // Copies kept: this is about where the upload lands.
  g_gfx_keep_texture_copies = true;
  gfx_texture* first = nullptr;
  gfx_texture* second = nullptr;
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &first), S_OK);
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &second), S_OK);
  paint(first, 0xFF102030u);
  paint(second, 0xFF405060u);
  // A draw with both bound leaves unit 1 the active one and `first` on unit 0.
  dev()->set_texture(1, second);
  draw(first);
  dev()->set_texture(1, nullptr);
  // The new texels go to GL at the next draw. Sent to the texture of the active unit 1 instead,
  // they would leave `first` showing 0xFF102030 and turn `second` into 0xFFE0A000, which the two
  // checks tell apart.
  paint(first, 0xFFE0A000u);
  EXPECT_EQ(draw(first)[5 * 32 + 5], 0xFFE0A000u);
  EXPECT_EQ(draw(second)[5 * 32 + 5], 0xFF405060u) << "the other texture kept its texels";
  first->release();
  second->release();
  g_gfx_keep_texture_copies = false;
}

TEST_F(texture_copies_display, a_texture_uploaded_for_another_unit_leaves_unit_0_its_own_texture) {
  gfx_texture* first = nullptr;
  gfx_texture* second = nullptr;
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &first), S_OK);
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &second), S_OK);
  paint(first, 0xFF102030u);
  // This draw uploads `first`, so that in the next one only `second` has texels waiting.
  ASSERT_EQ(draw(first)[5 * 32 + 5], 0xFF102030u);
  // `second` has texels still to go to GL when the draw finds it on unit 1,
  // after unit 0 was bound: unit 0 still samples `first`.
  paint(second, 0xFF405060u);
  dev()->set_texture(1, second);
  // If the upload of `second` took over unit 0, this pixel would read 0xFF405060.
  EXPECT_EQ(draw(first)[5 * 32 + 5], 0xFF102030u);
  dev()->set_texture(1, nullptr);
  EXPECT_EQ(draw(second)[5 * 32 + 5], 0xFF405060u) << "the other texture got its texels";
  first->release();
  second->release();
}

namespace {

TEST_F(texture_copies_display, a_texture_made_from_an_image_gives_its_copy_up_before_any_draw) {
  struct image_case {
    const char* name;
    image_resource_type type;
    pixel_format format;
    uint32_t width, height, depth, levels;
  };
  const image_case cases[] = {
      {"2D with mips", image_resource_type::texture, FMT_A8R8G8B8, 16, 8, 1, 3},
      {"cube", image_resource_type::cube_texture, FMT_X8R8G8B8, 8, 8, 1, 1},
      {"volume", image_resource_type::volume_texture, FMT_A8R8G8B8, 4, 4, 4, 1},
  };
  for (const image_case& c : cases) {
    SCOPED_TRACE(c.name);
    image img;
    ASSERT_EQ(image_create(img, c.type, c.format, c.width, c.height, c.depth, c.levels), S_OK);
    // 37 is odd, so the bytes run through all 256 values before they repeat; the start is 11, 48,
    // 85.
    for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    gfx_base_texture* t = nullptr;
    ASSERT_EQ(gfx_create_texture_from_image(dev(), img, 0, POOL_MANAGED, &t), S_OK);
    // Both checks come before texels(), whose lock brings the copy back.
    EXPECT_TRUE(t->cpu_released_);
    EXPECT_TRUE(t->cpu_.bytes.empty());
    // Holds only while an image stores its bytes in the order texels() collects them, face by face
    // and level by level within a face.
    EXPECT_EQ(texels(t), img.bytes);
    t->release();
  }
}

TEST_F(texture_copies_display, a_texture_made_from_an_image_draws_as_with_its_copy_kept) {
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 1), S_OK);
  for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = static_cast<uint8_t>(i * 13 + 200);
  std::vector<uint32_t> pictures[2];
  for (int keep = 0; keep < 2; ++keep) {
    // Set before the texture is made, because the copy goes at creation and not at the draw. Pass
    // 0 lets it go, pass 1 keeps it.
    g_gfx_keep_texture_copies = keep == 1;
    gfx_base_texture* t = nullptr;
    ASSERT_EQ(gfx_create_texture_from_image(dev(), img, 0, POOL_MANAGED, &t), S_OK);
    EXPECT_EQ(t->cpu_released_, keep == 0);
    pictures[keep] = draw(t);
    t->release();
  }
  g_gfx_keep_texture_copies = false;
  EXPECT_EQ(pictures[0], pictures[1]);
}

}  // namespace
