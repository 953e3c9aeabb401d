// The extended loader's short paths against the long ones they stand for:
// whole-number box halving against the float resampler, and levels moved
// into the chain against the decode, convert, copy and build of each step.
#include "platform/image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every byte a different value, from a fixed seed.
void scramble(image& img, uint32_t seed) {
  for (uint8_t& b : img.bytes) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on every run and every
    // machine.
    seed = seed * 1103515245u + 12345u;
    // The byte comes from bits 16 to 23, because the low bits of such a generator repeat quickly;
    // the lowest one merely alternates.
    b = static_cast<uint8_t>(seed >> 16);
  }
}

// Restores the float path's switch whatever the test's outcome.
struct through_floats {
  // The destructor writes false rather than the value it found, so these must not be nested: the
  // inner one's end would switch the outer one's scope back to the fast path.
  explicit through_floats(bool on) { g_image_mips_through_floats = on; }
  ~through_floats() { g_image_mips_through_floats = false; }
};

struct mip_case {
  const char* name;
  image_resource_type type;
  uint32_t width, height, depth;
};

TEST(image_mips, whole_number_halving_gives_the_float_resamplers_bytes) {
  const mip_case cases[] = {
      {"square", image_resource_type::texture, 64, 64, 1},
      {"wide", image_resource_type::texture, 128, 16, 1},
      {"one column", image_resource_type::texture, 1, 32, 1},
      {"odd sides", image_resource_type::texture, 13, 7, 1},
      {"volume", image_resource_type::volume_texture, 16, 8, 4},
      {"cube", image_resource_type::cube_texture, 16, 16, 1},
  };
  for (const mip_case& c : cases) {
    SCOPED_TRACE(c.name);
    image fast;
    ASSERT_EQ(image_create(fast, c.type, FMT_A8R8G8B8, c.width, c.height, c.depth, 0), S_OK);
    scramble(fast, c.width * 31 + c.height);
    // The copy has to be taken before any mips are made, so that both paths start from the same
    // top level.
    image slow = fast;
    ASSERT_EQ(image_generate_mips(fast, D3DX_FILTER_BOX), S_OK);
    {
      // The inner block ends the switch here, so that the next case's first call takes the fast
      // path again.
      through_floats on(true);
      ASSERT_EQ(image_generate_mips(slow, D3DX_FILTER_BOX), S_OK);
    }
    ASSERT_EQ(fast.bytes.size(), slow.bytes.size());
    EXPECT_TRUE(fast.bytes == slow.bytes);
    // And both built the chain: one texel of the second level by hand.
    const uint8_t* top = fast.data(0, 0);
    const uint8_t* second = fast.data(0, 1);
    // Only with even sides and one slice is the first texel a plain mean of a 2 by 2 block. A
    // volume also averages two slices, and one column or odd sides weigh the texels differently.
    if (c.width % 2 == 0 && c.height % 2 == 0 && c.depth == 1) {
      const uint32_t row = fast.levels[0].row_pitch;
      const uint32_t sum = top[0] + top[4] + top[row] + top[row + 4];
      // Adding 2 before the division rounds to nearest with halves going up: 10, 10, 11 and 11 add
      // up to 42, and 44 / 4 gives 11.
      EXPECT_EQ(second[0], (sum + 2) / 4);
    }
  }
}

// The loader as it worked step by step: decode, convert to A8R8G8B8, key,
// scale, copy the kept levels into a new chain, build the rest through the
// float resampler, convert to the format asked for.
hresult load_step_by_step(const std::vector<uint8_t>& file, const image_load_options& o, image& out) {
  image src;
  image_info info;
  hresult r = image_read_memory(file.data(), file.size(), src, &info);
  if (failed(r)) return r;
  uint32_t width = o.width == D3DX_DEFAULT_NONPOW2 ? src.width : o.width;
  uint32_t height = o.height == D3DX_DEFAULT_NONPOW2 ? src.height : o.height;
  // D3DX_DEFAULT rounds up to a power of two: 20 becomes 32, 48 becomes 64, and 32 stays. Until
  // this loop runs, width holds the D3DX_DEFAULT marker itself.
  if (o.width == D3DX_DEFAULT)
    for (width = 1; width < src.width;) width *= 2;
  if (o.height == D3DX_DEFAULT)
    for (height = 1; height < src.height;) height *= 2;
  const uint32_t full = image_full_mip_count(width, height);
  const uint32_t levels = o.mip_levels == D3DX_DEFAULT || o.mip_levels > full ? full : o.mip_levels;
  const pixel_format format = o.format == FMT_UNKNOWN ? info.format : o.format;
  image work;
  r = image_convert(src, FMT_A8R8G8B8, work);
  if (failed(r)) return r;
  // Keying goes before scaling because a filter blends neighbouring texels, and a blended texel no
  // longer equals the key.
  image_apply_colour_key(work, o.colour_key);
  uint32_t kept = std::min(work.mip_levels, levels);
  if (width != src.width || height != src.height) {
    image scaled;
    r = image_resize(work, width, height, 1, o.filter, scaled);
    if (failed(r)) return r;
    work = std::move(scaled);
    // A resize leaves only the top level usable, so the file's smaller levels are dropped and the
    // rest is built anew.
    kept = 1;
  }
  image chain;
  r = image_create(chain, work.type, FMT_A8R8G8B8, width, height, 1, levels);
  if (failed(r)) return r;
  // Level l has the same size in both images, since format and top size agree by now, so each
  // level can be copied whole.
  for (uint32_t l = 0; l < kept; ++l) std::memcpy(chain.data(0, l), work.data(0, l), chain.levels[l].size);
  if (kept < levels) {
    through_floats on(true);
    // Building starts from the last level copied. A 32 by 16 file with 3 of its 6 levels keeps 0
    // to 2 and makes 3 to 5 from level 2.
    r = image_generate_mips(chain, o.mip_filter, kept - 1);
    if (failed(r)) return r;
  }
  return image_convert(chain, format, out);
}

// The want_ fields are the request handed to the loader, not the expected result; that comes from
// load_step_by_step.
struct load_case {
  const char* name;
  image_file_format file_format;
  pixel_format stored;  // the picture written to the file
  uint32_t width, height, file_levels;
  uint32_t want_width, want_height, want_levels;
  pixel_format want_format;
  uint32_t colour_key;
};

TEST(image_load, moved_levels_and_halving_give_the_step_by_step_loaders_bytes) {
  const load_case cases[] = {
      {"png to 16 bits", image_file_format::png, FMT_A8R8G8B8, 64, 32, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
       FMT_R5G6B5, 0},
      {"png as stored", image_file_format::png, FMT_A8R8G8B8, 32, 32, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
       FMT_UNKNOWN, 0},
      {"png scaled up", image_file_format::png, FMT_X8R8G8B8, 20, 12, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
       FMT_A8R8G8B8, 0},
      {"png keyed, one level", image_file_format::png, FMT_A8R8G8B8, 16, 16, 1, D3DX_DEFAULT, D3DX_DEFAULT, 1,
       FMT_A1R5G5B5, 0xFF000000u},
      {"grey png", image_file_format::png, FMT_L8, 64, 64, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, FMT_UNKNOWN,
       0},
      {"jpeg", image_file_format::jpg, FMT_X8R8G8B8, 48, 48, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
       FMT_R5G6B5, 0},
      {"dds with part of a chain", image_file_format::dds, FMT_A8R8G8B8, 32, 16, 3, D3DX_DEFAULT, D3DX_DEFAULT,
       D3DX_DEFAULT, FMT_A8R8G8B8, 0},
      {"dds with its whole chain", image_file_format::dds, FMT_A8R8G8B8, 16, 16, 5, D3DX_DEFAULT, D3DX_DEFAULT,
       D3DX_DEFAULT, FMT_A8R8G8B8, 0},
      {"dds with more levels than asked", image_file_format::dds, FMT_A8R8G8B8, 16, 16, 5, D3DX_DEFAULT,
       D3DX_DEFAULT, 2, FMT_A8R8G8B8, 0},
      {"dds 16 bits to 32", image_file_format::dds, FMT_R5G6B5, 16, 8, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
       FMT_A8R8G8B8, 0},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.name);
    image picture;
    ASSERT_EQ(image_create(picture, image_resource_type::texture, c.stored, c.width, c.height, 1, c.file_levels),
              S_OK);
    // Every level gets noise, so the lower levels of a dds are not what halving the top would
    // give, and a loader that rebuilt them instead of keeping them would fail. The loop below then
    // puts the key into every fifth texel of the top level, 20 bytes apart.
    scramble(picture, c.width + 7 * c.height);
    // Some texels the key takes out.
    if (c.stored == FMT_A8R8G8B8)
      for (size_t i = 0; i + 4 <= picture.levels[0].size; i += 20) std::memcpy(&picture.bytes[i], &c.colour_key, 4);
    std::vector<uint8_t> file;
    ASSERT_EQ(image_write_memory(picture, c.file_format, file), S_OK);
    image_load_options options;
    options.width = c.want_width;
    options.height = c.want_height;
    options.mip_levels = c.want_levels;
    options.format = c.want_format;
    options.colour_key = c.colour_key;
    image loaded, reference;
    ASSERT_EQ(image_load_memory_ex(file.data(), file.size(), options, loaded), S_OK);
    // Both loaders read the same file bytes, so what jpeg loses in writing is lost to both and an
    // exact comparison still holds.
    ASSERT_EQ(load_step_by_step(file, options, reference), S_OK);
    EXPECT_EQ(loaded.format, reference.format);
    EXPECT_EQ(loaded.width, reference.width);
    EXPECT_EQ(loaded.height, reference.height);
    EXPECT_EQ(loaded.mip_levels, reference.mip_levels);
    EXPECT_EQ(loaded.face_size, reference.face_size);
    EXPECT_TRUE(loaded.bytes == reference.bytes);
  }
}

}  // namespace
