#include "platform/image/image.h"
#include "platform/image/image_internal.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace {

uint32_t texel(const image& img, uint32_t face, uint32_t level, uint32_t x, uint32_t y, uint32_t z = 0) {
  const image_level& l = img.levels[level];
  const uint8_t* p = img.data(face, level) + z * l.slice_pitch + y * l.row_pitch + x * 4;
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void set_texel(image& img, uint32_t face, uint32_t level, uint32_t x, uint32_t y, uint32_t z, uint32_t v) {
  const image_level& l = img.levels[level];
  std::memcpy(img.data(face, level) + z * l.slice_pitch + y * l.row_pitch + x * 4, &v, 4);
}

// A different texel value at every position, face and level.
image patterned(image_resource_type type, pixel_format format, uint32_t w, uint32_t h, uint32_t d, uint32_t mips) {
  image img;
  EXPECT_EQ(image_create(img, type, format, w, h, d, mips), S_OK);
  for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return img;
}

class image_files : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/korrin_image_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir = dir_template;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const char* name) const { return dir + "/" + name; }
  std::string dir;
};

// --- DDS ---------------------------------------------------------------------

struct dds_case {
  const char* name;
  image_resource_type type;
  pixel_format format;
  uint32_t width, height, depth, mips;
};

class dds_round_trip : public image_files, public ::testing::WithParamInterface<dds_case> {};

TEST_P(dds_round_trip, keeps_every_face_level_and_slice) {
  const dds_case& c = GetParam();
  const image original = patterned(c.type, c.format, c.width, c.height, c.depth, c.mips);
  const std::string file = path("round.dds");
  ASSERT_EQ(image_write_file(file.c_str(), original, image_file_format::dds), S_OK);
  image back;
  image_info info;
  ASSERT_EQ(image_read_file(file.c_str(), back, &info), S_OK);
  EXPECT_EQ(back.format, c.format);
  EXPECT_EQ(back.type, c.type);
  EXPECT_EQ(back.faces, original.faces);
  EXPECT_EQ(back.mip_levels, original.mip_levels);
  EXPECT_EQ(back.depth, original.depth);
  EXPECT_EQ(back.bytes, original.bytes);
  EXPECT_EQ(info.resource_type, c.type);
  EXPECT_EQ(info.mip_levels, original.mip_levels);
  EXPECT_EQ(info.file_format, image_file_format::dds);

  image_info header_only;
  ASSERT_EQ(image_info_from_file(file.c_str(), header_only), S_OK);
  EXPECT_EQ(header_only.width, c.width);
  EXPECT_EQ(header_only.format, c.format);
}

INSTANTIATE_TEST_SUITE_P(
    formats, dds_round_trip,
    ::testing::Values(dds_case{"argb_mips", image_resource_type::texture, FMT_A8R8G8B8, 16, 8, 1, 0},
                      dds_case{"xrgb", image_resource_type::texture, FMT_X8R8G8B8, 5, 3, 1, 1},
                      dds_case{"rgb24", image_resource_type::texture, FMT_R8G8B8, 7, 5, 1, 2},
                      dds_case{"r5g6b5", image_resource_type::texture, FMT_R5G6B5, 8, 8, 1, 0},
                      dds_case{"a1r5g5b5", image_resource_type::texture, FMT_A1R5G5B5, 4, 4, 1, 1},
                      dds_case{"a4r4g4b4", image_resource_type::texture, FMT_A4R4G4B4, 4, 4, 1, 1},
                      dds_case{"a8b8g8r8", image_resource_type::texture, FMT_A8B8G8R8, 4, 2, 1, 1},
                      dds_case{"l8", image_resource_type::texture, FMT_L8, 3, 3, 1, 1},
                      dds_case{"a8l8", image_resource_type::texture, FMT_A8L8, 3, 3, 1, 1},
                      dds_case{"a8", image_resource_type::texture, FMT_A8, 3, 3, 1, 1},
                      dds_case{"v8u8", image_resource_type::texture, FMT_V8U8, 4, 4, 1, 1},
                      dds_case{"r32f", image_resource_type::texture, FMT_R32F, 4, 4, 1, 1},
                      dds_case{"rgba32f", image_resource_type::texture, FMT_A32B32G32R32F, 2, 2, 1, 1},
                      dds_case{"dxt5_mips", image_resource_type::texture, FMT_DXT5, 8, 8, 1, 0},
                      dds_case{"cube_mips", image_resource_type::cube_texture, FMT_A8R8G8B8, 8, 8, 1, 0},
                      dds_case{"volume_mips", image_resource_type::volume_texture, FMT_X8R8G8B8, 8, 4, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<uint8_t> dds_bytes(const image& img) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(image_write_memory(img, image_file_format::dds, bytes), S_OK);
  return bytes;
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) { std::memcpy(&bytes[offset], &v, 4); }

TEST(image_dds, damaged_files_fail_cleanly) {
  const std::vector<uint8_t> good = dds_bytes(patterned(image_resource_type::texture, FMT_A8R8G8B8, 8, 8, 1, 0));
  // File offsets: 4 header size, 12 height, 16 width, 28 level count,
  // 80 pixel-format flags, 84 four-character code.
  struct damage {
    const char* what;
    size_t cut_to;  // 0 = keep the length
    std::vector<std::pair<size_t, uint32_t>> writes;
  };
  const damage cases[] = {
      {"header cut short", 100, {}},
      {"last texels missing", good.size() - 1, {}},
      {"width far beyond the data", 0, {{16, 4096}}},
      {"height near 2^32", 0, {{12, 0xFFFFFFF0u}}},
      {"zero width", 0, {{16, 0}}},
      {"more levels than a full chain", 0, {{28, 9}}},
      {"header size field wrong", 0, {{4, 200}}},
      {"unknown four-character code", 0, {{80, 0x4}, {84, make_fourcc('D', 'X', '1', '0')}}},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = good;
    if (d.cut_to) bytes.resize(d.cut_to);
    for (const auto& [offset, value] : d.writes) put32(bytes, offset, value);
    image img;
    image_info info;
    EXPECT_TRUE(failed(image_read_memory(bytes.data(), bytes.size(), img, &info)));
    EXPECT_TRUE(img.empty());
    EXPECT_TRUE(failed(image_info_from_memory(bytes.data(), bytes.size(), info)));
  }
}

TEST(image_dds, cube_without_all_faces_is_refused) {
  std::vector<uint8_t> bytes = dds_bytes(patterned(image_resource_type::cube_texture, FMT_A8R8G8B8, 4, 4, 1, 1));
  put32(bytes, 112, 0x200 | 0x400);  // cube map with only +X
  image img;
  EXPECT_TRUE(failed(image_read_memory(bytes.data(), bytes.size(), img)));
}

// --- DXT ---------------------------------------------------------------------

std::vector<uint8_t> block(std::initializer_list<int> bytes) {
  std::vector<uint8_t> b;
  for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// Red 0xF800 and blue 0x001F as end points; in four-colour mode the two
// middle entries are 2/3 red + 1/3 blue and the reverse.
TEST(image_dxt, dxt1_four_colour_mode) {
  // colour0 = red > colour1 = blue; indices 0,1,2,3 along the first row, rest 0.
  const auto b = block({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00});
  uint32_t out[16];
  ASSERT_TRUE(dxt_decode_block(FMT_DXT1, b.data(), out));
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[1], 0xFF0000FFu);
  EXPECT_EQ(out[2], 0xFFAA0055u);
  EXPECT_EQ(out[3], 0xFF5500AAu);
  EXPECT_EQ(out[15], 0xFFFF0000u);
}

TEST(image_dxt, dxt1_three_colour_mode_has_transparent_black) {
  // colour0 = blue <= colour1 = red: entry 2 is the average, entry 3 transparent.
  const auto b = block({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00});
  uint32_t out[16];
  ASSERT_TRUE(dxt_decode_block(FMT_DXT1, b.data(), out));
  EXPECT_EQ(out[0], 0xFF0000FFu);
  EXPECT_EQ(out[1], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0xFF800080u);
  EXPECT_EQ(out[3], 0x00000000u);
}

TEST(image_dxt, dxt3_explicit_alpha_with_four_colours) {
  // Alpha nibbles 0x0, 0xF, 0x8, 0x1 on the first row; colour block in what
  // would be DXT1's three-colour order, which DXT3 still reads as four colours.
  const auto b = block({0xF0, 0x18, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00});
  uint32_t out[16];
  ASSERT_TRUE(dxt_decode_block(FMT_DXT3, b.data(), out));
  EXPECT_EQ(out[0], 0x000000FFu);
  EXPECT_EQ(out[1], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0x885500AAu);
  EXPECT_EQ(out[3], 0x11AA0055u);
  EXPECT_EQ(out[4], 0x000000FFu);
}

TEST(image_dxt, dxt5_interpolated_alpha_both_modes) {
  struct alpha_case {
    uint8_t a0, a1;
    uint32_t expected[8];  // alpha of index 0..7
  };
  const alpha_case cases[] = {
      {210, 0, {210, 0, 180, 150, 120, 90, 60, 30}},    // eight values
      {0, 250, {0, 250, 50, 100, 150, 200, 0, 255}},    // six values plus 0 and 255
  };
  for (const alpha_case& c : cases) {
    SCOPED_TRACE(c.a0);
    // Texels 0..7 take alpha indices 0..7 (3 bits each, little-endian).
    uint64_t bits = 0;
    for (uint64_t i = 0; i < 8; ++i) bits |= i << (3 * i);
    std::vector<uint8_t> b = {c.a0, c.a1};
    for (int i = 0; i < 6; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    const auto colour = block({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});  // white
    b.insert(b.end(), colour.begin(), colour.end());
    uint32_t out[16];
    ASSERT_TRUE(dxt_decode_block(FMT_DXT5, b.data(), out));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], (c.expected[i] << 24) | 0xFFFFFFu) << "index " << i;
  }
}

TEST(image_dxt, encoded_blocks_decode_to_their_texels) {
  uint32_t two_colours[16], with_holes[16], out[16];
  for (int i = 0; i < 16; ++i) {
    two_colours[i] = i < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    with_holes[i] = i % 3 == 0 ? 0x00000000u : 0xFF00FF00u;
  }
  uint8_t b[16];
  for (pixel_format f : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
    ASSERT_TRUE(dxt_encode_block(f, two_colours, b));
    ASSERT_TRUE(dxt_decode_block(f, b, out));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], two_colours[i]) << f << " texel " << i;
  }
  ASSERT_TRUE(dxt_encode_block(FMT_DXT1, with_holes, b));
  ASSERT_TRUE(dxt_decode_block(FMT_DXT1, b, out));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], with_holes[i]) << "texel " << i;
}

// --- Conversion ------------------------------------------------------------

TEST(image_convert, known_texels_to_and_from_argb) {
  struct conversion {
    pixel_format format;
    std::vector<uint8_t> stored;  // one texel as kept in memory
    uint32_t argb;
  };
  const conversion cases[] = {
      {FMT_A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344u},
      {FMT_X8R8G8B8, {0x44, 0x33, 0x22, 0xFF}, 0xFF223344u},
      {FMT_A8B8G8R8, {0x22, 0x33, 0x44, 0x11}, 0x11223344u},
      {FMT_R8G8B8, {0x44, 0x33, 0x22}, 0xFF223344u},
      {FMT_R5G6B5, {0x1F, 0xF8}, 0xFFFF00FFu},       // magenta
      {FMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00u},       // green
      {FMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000u},     // red, alpha bit clear
      {FMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},     // blue, alpha bit set
      {FMT_A4R4G4B4, {0xF0, 0x5A}, 0x55AAFF00u},
      {FMT_L8, {0x80}, 0xFF808080u},
      {FMT_A8L8, {0x40, 0xC0}, 0xC0404040u},
      {FMT_A8, {0x7F}, 0x7F000000u},
      {FMT_V8U8, {0x10, 0xF0}, 0xFF9070FFu},         // u = +16, v = -16
      {FMT_R32F, {0x00, 0x00, 0x80, 0x3F}, 0xFFFFFFFFu},
      {FMT_A32B32G32R32F, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}, 0x00FF00FFu},
  };
  for (const conversion& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " texel " << std::hex << c.argb);
    uint32_t argb = 0;
    ASSERT_TRUE(pixels_to_argb(c.format, c.stored.data(), 1, &argb));
    EXPECT_EQ(argb, c.argb);
    std::vector<uint8_t> back(c.stored.size(), 0xCD);
    ASSERT_TRUE(pixels_from_argb(c.format, &argb, 1, back.data()));
    EXPECT_EQ(back, c.stored);
  }
}

TEST(image_convert, whole_image_through_a_16_bit_format) {
  image src;
  ASSERT_EQ(image_create(src, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 0), S_OK);
  set_texel(src, 0, 0, 0, 0, 0, 0xFFFF0000u);
  set_texel(src, 0, 0, 3, 3, 0, 0xFF00FF00u);
  set_texel(src, 0, 2, 0, 0, 0, 0xFF0000FFu);
  image small, back;
  ASSERT_EQ(image_convert(src, FMT_R5G6B5, small), S_OK);
  EXPECT_EQ(small.levels[0].row_pitch, 8u);
  ASSERT_EQ(image_convert(small, FMT_A8R8G8B8, back), S_OK);
  EXPECT_EQ(texel(back, 0, 0, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(texel(back, 0, 0, 3, 3), 0xFF00FF00u);
  EXPECT_EQ(texel(back, 0, 0, 1, 0), 0xFF000000u);  // alpha 0 does not survive a format without alpha
  EXPECT_EQ(texel(back, 0, 2, 0, 0), 0xFF0000FFu);
}

// --- PNG, BMP, JPEG --------------------------------------------------------

image gradient(uint32_t w, uint32_t h, bool alpha) {
  image img;
  EXPECT_EQ(image_create(img, image_resource_type::texture, alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8, w, h, 1, 1), S_OK);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t a = alpha ? (x * 40 + 15) & 0xFF : 0xFF;
      set_texel(img, 0, 0, x, y, 0, (a << 24) | ((x * 255 / (w - 1)) << 16) | ((y * 255 / (h - 1)) << 8) | 0x40);
    }
  return img;
}

struct file_case {
  const char* name;
  image_file_format file_format;
  bool alpha;
  int tolerance;  // largest difference of any channel
};

class file_round_trip : public image_files, public ::testing::WithParamInterface<file_case> {};

TEST_P(file_round_trip, texels_come_back) {
  const file_case& c = GetParam();
  const image original = gradient(24, 16, c.alpha);
  const std::string file = path("picture");
  ASSERT_EQ(image_write_file(file.c_str(), original, c.file_format, 95), S_OK);
  image back;
  image_info info;
  ASSERT_EQ(image_read_file(file.c_str(), back, &info), S_OK);
  EXPECT_EQ(info.file_format, c.file_format);
  EXPECT_EQ(info.format, c.alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
  ASSERT_EQ(back.format, FMT_A8R8G8B8);
  ASSERT_EQ(back.width, 24u);
  ASSERT_EQ(back.height, 16u);
  int worst = 0;
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 24; ++x) {
      const uint32_t a = texel(original, 0, 0, x, y) | (c.alpha ? 0 : 0xFF000000u), b = texel(back, 0, 0, x, y);
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
  EXPECT_LE(worst, c.tolerance);
  // No temporary file is left beside the written one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(formats, file_round_trip,
                         ::testing::Values(file_case{"png", image_file_format::png, false, 0},
                                           file_case{"png_alpha", image_file_format::png, true, 0},
                                           file_case{"bmp24", image_file_format::bmp, false, 0},
                                           file_case{"bmp32", image_file_format::bmp, true, 0},
                                           file_case{"tga", image_file_format::tga, true, 0},
                                           file_case{"jpeg", image_file_format::jpg, false, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(image_files, writing_replaces_an_existing_file) {
  const std::string file = path("same.png");
  ASSERT_EQ(image_write_file(file.c_str(), gradient(8, 8, false), image_file_format::png), S_OK);
  ASSERT_EQ(image_write_file(file.c_str(), gradient(4, 2, false), image_file_format::png), S_OK);
  image_info info;
  ASSERT_EQ(image_info_from_file(file.c_str(), info), S_OK);
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(image_write_file(path("missing/x.png").c_str(), gradient(4, 2, false), image_file_format::png), E_FAIL);
}

// Written and read under data-tree paths: backslashes and another letter case
// find the folder that is there.
TEST_F(image_files, data_tree_paths_find_the_existing_folder) {
  std::filesystem::create_directory(path("Graphics"));
  const std::string written = dir + "\\graphics\\Sea.png";
  ASSERT_EQ(image_write_file(written.c_str(), gradient(4, 2, false), image_file_format::png), S_OK);
  EXPECT_TRUE(std::filesystem::exists(path("Graphics/Sea.png")));
  image back;
  ASSERT_EQ(image_read_file(path("GRAPHICS/sea.PNG").c_str(), back), S_OK);
  EXPECT_EQ(back.width, 4u);
}

// An 8-bit palettised BMP written byte by byte: 3 x 2 texels, palette
// black, white, red; black must turn transparent under the colour key.
std::vector<uint8_t> palette_bmp() {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const uint32_t pixel_offset = 14 + 40 + 3 * 4;
  b.push_back('B'), b.push_back('M');
  u32(pixel_offset + 2 * 4), u32(0), u32(pixel_offset);
  u32(40), u32(3), u32(2), u16(1), u16(8), u32(0), u32(2 * 4), u32(2835), u32(2835), u32(3), u32(0);
  for (uint32_t bgr : {0x000000u, 0xFFFFFFu, 0xFF0000u}) u32(bgr);  // B, G, R, 0
  // Bottom row first: red, black, white; then the top row: black, white, black.
  for (uint8_t i : {2, 0, 1, 0}) b.push_back(i);
  for (uint8_t i : {0, 1, 0, 0}) b.push_back(i);
  return b;
}

TEST(image_load, colour_key_makes_black_transparent) {
  const std::vector<uint8_t> bmp = palette_bmp();
  image_load_options options;
  options.width = options.height = D3DX_DEFAULT_NONPOW2;
  options.mip_levels = 1;
  options.format = FMT_A8R8G8B8;
  options.colour_key = 0xFF000000u;
  image img;
  image_info info;
  ASSERT_EQ(image_load_memory_ex(bmp.data(), bmp.size(), options, img, &info), S_OK);
  EXPECT_EQ(info.file_format, image_file_format::bmp);
  ASSERT_EQ(img.width, 3u);
  const uint32_t expected[2][3] = {{0x00000000u, 0xFFFFFFFFu, 0x00000000u}, {0xFFFF0000u, 0x00000000u, 0xFFFFFFFFu}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(texel(img, 0, 0, x, y), expected[y][x]) << x << "," << y;

  // The same key into A1R5G5B5: the keyed texels lose their alpha bit.
  options.format = FMT_A1R5G5B5;
  ASSERT_EQ(image_load_memory_ex(bmp.data(), bmp.size(), options, img), S_OK);
  uint16_t top_left, top_middle;
  std::memcpy(&top_left, img.data(0, 0), 2);
  std::memcpy(&top_middle, img.data(0, 0) + 2, 2);
  EXPECT_EQ(top_left, 0x0000);
  EXPECT_EQ(top_middle, 0xFFFF);
}

TEST(image_load, sizes_and_mip_chains) {
  std::vector<uint8_t> png;
  ASSERT_EQ(image_write_memory(gradient(5, 3, false), image_file_format::png, png), S_OK);
  struct size_case {
    uint32_t width, height, mips;
    uint32_t want_width, want_height, want_mips;
  };
  const size_case cases[] = {
      {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 8, 4, 4},
      {0, 0, 0, 8, 4, 4},
      {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, 5, 3, 3},
      {32, 2, 1, 32, 2, 1},
      {16, 16, 3, 16, 16, 3},
      {4, 4, 20, 4, 4, 3},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    image_load_options options;
    options.width = c.width;
    options.height = c.height;
    options.mip_levels = c.mips;
    image img;
    ASSERT_EQ(image_load_memory_ex(png.data(), png.size(), options, img), S_OK);
    EXPECT_EQ(img.format, FMT_X8R8G8B8);
    EXPECT_EQ(img.width, c.want_width);
    EXPECT_EQ(img.height, c.want_height);
    ASSERT_EQ(img.mip_levels, c.want_mips);
    const image_level& last = img.levels.back();
    EXPECT_EQ(last.width, std::max(1u, c.want_width >> (c.want_mips - 1)));
    EXPECT_EQ(last.height, std::max(1u, c.want_height >> (c.want_mips - 1)));
  }
}

TEST(image_resize, box_filter_averages_and_mips_follow) {
  image src;
  ASSERT_EQ(image_create(src, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 0), S_OK);
  // Left half white, right half black; alpha 255 throughout.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) set_texel(src, 0, 0, x, y, 0, x < 2 ? 0xFFFFFFFFu : 0xFF000000u);
  ASSERT_EQ(image_generate_mips(src, D3DX_FILTER_BOX), S_OK);
  EXPECT_EQ(texel(src, 0, 1, 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(texel(src, 0, 1, 1, 0), 0xFF000000u);
  EXPECT_EQ(texel(src, 0, 2, 0, 0), 0xFF808080u);

  image out;
  ASSERT_EQ(image_resize(src, 3, 1, 1, D3DX_FILTER_BOX, out), S_OK);
  EXPECT_EQ(out.mip_levels, 1u);
  EXPECT_EQ(texel(out, 0, 0, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texel(out, 0, 0, 1, 0), 0xFF808080u);
  EXPECT_EQ(texel(out, 0, 0, 2, 0), 0xFF000000u);
  ASSERT_EQ(image_resize(src, 8, 8, 1, D3DX_FILTER_POINT, out), S_OK);
  EXPECT_EQ(texel(out, 0, 0, 3, 7), 0xFFFFFFFFu);
  EXPECT_EQ(texel(out, 0, 0, 4, 0), 0xFF000000u);
  EXPECT_TRUE(failed(image_resize(src, 8, 8, 1, 0, out)));
}

TEST(image_load, cube_file_loads_as_its_first_face_for_a_plain_texture) {
  image cube = patterned(image_resource_type::cube_texture, FMT_A8R8G8B8, 4, 4, 1, 0);
  const std::vector<uint8_t> bytes = dds_bytes(cube);
  image_load_options options;
  image flat, whole;
  ASSERT_EQ(image_load_memory_ex(bytes.data(), bytes.size(), options, flat), S_OK);
  EXPECT_EQ(flat.type, image_resource_type::texture);
  EXPECT_EQ(flat.faces, 1u);
  EXPECT_EQ(flat.mip_levels, 3u);
  EXPECT_TRUE(std::equal(flat.bytes.begin(), flat.bytes.end(), cube.bytes.begin()));
  options.type = image_resource_type::cube_texture;
  ASSERT_EQ(image_load_memory_ex(bytes.data(), bytes.size(), options, whole), S_OK);
  EXPECT_EQ(whole.bytes, cube.bytes);
}

TEST(image_load, dxt_file_decodes_to_argb) {
  image dxt;
  ASSERT_EQ(image_create(dxt, image_resource_type::texture, FMT_DXT1, 8, 4, 1, 1), S_OK);
  const auto red_block = block({0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
  std::memcpy(dxt.bytes.data(), red_block.data(), 8);
  const std::vector<uint8_t> bytes = dds_bytes(dxt);
  image_load_options options;
  options.format = FMT_A8R8G8B8;
  options.mip_levels = 1;
  image img;
  ASSERT_EQ(image_load_memory_ex(bytes.data(), bytes.size(), options, img), S_OK);
  EXPECT_EQ(texel(img, 0, 0, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(texel(img, 0, 0, 4, 0), 0xFF000000u);  // an all-zero block is opaque black
}

TEST(image_load, not_an_image_fails) {
  const char text[] = "just some words, no picture at all";
  image img;
  EXPECT_EQ(image_load_memory_ex(text, sizeof text, image_load_options{}, img), D3DXERR_INVALIDDATA);
  EXPECT_EQ(image_load_file_ex("/nonexistent/picture.png", image_load_options{}, img), D3DERR_NOTFOUND);
  EXPECT_TRUE(img.empty());
}

// The 104 bytes the fuzzer found: a 4 x 4 PNG whose IDAT chunk declares
// 0x7E2F9E00 bytes; the decoder reserved that much before finding the file
// short. It is refused before decoding; a PNG our writer makes still loads.
TEST(image_load, png_chunk_longer_than_the_file_is_refused) {
  std::vector<uint8_t> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x00, 0x00, 0x7e, 0x2f, 0x9e,
      0x00, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5e, 0x63, 0x64, 0x60, 0x60, 0x68, 0x60, 0x60, 0x50, 0x65, 0x80, 0x61,
      0x16, 0x06, 0x86, 0x29, 0x70, 0x0e, 0x03, 0xa3, 0x2a, 0x03, 0x33, 0x03, 0xe3, 0x3d, 0x07, 0x06, 0xc6, 0xbb,
      0x0c, 0x60, 0xcc, 0x10, 0xcb, 0x80, 0x50, 0xc1, 0x08, 0xd1, 0x06, 0x00, 0xc7, 0x72, 0x06, 0x3c, 0x8f, 0x71,
      0x4e, 0x4c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  ASSERT_EQ(png.size(), 104u);
  image img;
  image_info info;
  EXPECT_EQ(image_info_from_memory(png.data(), png.size(), info), D3DXERR_INVALIDDATA);
  EXPECT_EQ(image_load_memory_ex(png.data(), png.size(), image_load_options{}, img), D3DXERR_INVALIDDATA);
  EXPECT_TRUE(img.empty());

  // A picture our own writer made passes the same check.
  image small;
  ASSERT_EQ(image_create(small, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 1), S_OK);
  std::vector<uint8_t> good;
  ASSERT_EQ(image_write_memory(small, image_file_format::png, good), S_OK);
  EXPECT_EQ(image_load_memory_ex(good.data(), good.size(), image_load_options{}, img), S_OK);
}

// A grey picture is written as a one-channel file and read back as
// luminance, one byte a texel, when no format is asked for: height pictures
// such as the ship wakes are read row by row.
TEST(image_load, grey_file_keeps_one_byte_a_texel) {
  const uint8_t grey[2 * 2] = {0, 127, 200, 255};
  image source;
  ASSERT_EQ(image_create(source, image_resource_type::texture, FMT_L8, 2, 2, 1, 1), S_OK);
  std::copy(grey, grey + 4, source.bytes.begin());
  std::vector<uint8_t> png;
  ASSERT_EQ(image_write_memory(source, image_file_format::png, png), S_OK);
  image_info info;
  ASSERT_EQ(image_info_from_memory(png.data(), png.size(), info), S_OK);
  EXPECT_EQ(info.format, FMT_L8);
  image_load_options options;
  options.width = options.height = D3DX_DEFAULT_NONPOW2;
  options.mip_levels = 1;
  image img;
  ASSERT_EQ(image_load_memory_ex(png.data(), png.size(), options, img), S_OK);
  ASSERT_EQ(img.format, FMT_L8);
  EXPECT_EQ(std::memcmp(img.data(0, 0), grey, 2), 0);
  EXPECT_EQ(std::memcmp(img.data(0, 0) + img.levels[0].row_pitch, grey + 2, 2), 0);
}

// Raw TGA files that end before their texels do. The decoder copies such
// texels a row at a time and used to leave every row the file could not fill
// as the heap had it; the texels a file lacks now read black (transparent
// black for 32 bits, which carry alpha). The block the decoder takes is
// first filled with a pattern and given back, so anything left unwritten
// shows. The last case is the 33 bytes the fuzzer found: a 4103 x 8 grey
// picture whose texels would start past the end of the file.
TEST(image_load, tga_cut_short_reads_black_where_its_texels_are_missing) {
  struct cut_case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t width, height, bytes_per_texel;
    bool bottom_up;
    uint32_t held;      // texels the file holds, in its order, all of them `stored`
    uint32_t stored;
    uint32_t missing;   // every other texel
  };
  auto file = [](uint8_t kind, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
                 std::initializer_list<uint8_t> texel, uint32_t held) {
    std::vector<uint8_t> b(18, 0);
    b[2] = kind;
    write_le16(&b[12], width);
    write_le16(&b[14], height);
    b[16] = bits;
    b[17] = descriptor;
    for (uint32_t i = 0; i < held; ++i) b.insert(b.end(), texel);
    return b;
  };
  const cut_case cases[] = {
      {"24 bits, one texel of eight", file(2, 4, 2, 24, 0x20, {0x10, 0x20, 0x30}, 1), 4, 2, 3, false, 1,
       0xFF302010u, 0xFF000000u},
      {"grey, first row of two", file(3, 8, 2, 8, 0x20, {0x40}, 8), 8, 2, 1, false, 8, 0xFF404040u, 0xFF000000u},
      {"32 bits, bottom row first, three texels of four", file(2, 2, 2, 32, 0x08, {1, 2, 3, 0x80}, 3), 2, 2, 4,
       true, 3, 0x80030201u, 0x00000000u},
      {"fuzzer's grey header with its texels past the end",
       {0x44, 0x00, 0x02, 0x5d, 0x44, 0x44, 0x53, 0x20, 0x7c, 0x00, 0x00, 0x00, 0x07, 0x10, 0x08, 0x00, 0x08,
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       4103, 8, 1, true, 0, 0, 0xFF000000u},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t block_size = static_cast<size_t>(c.width) * c.height * c.bytes_per_texel;
    void* block = std::malloc(block_size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, block_size);
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);

    image img;
    ASSERT_EQ(image_read_memory(c.bytes.data(), c.bytes.size(), img), S_OK);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < c.width; ++x) {
        const uint32_t in_file = (c.bottom_up ? c.height - 1 - y : y) * c.width + x;
        if (texel(img, 0, 0, x, y) != (in_file < c.held ? c.stored : c.missing) && wrong++ < 3)
          ADD_FAILURE() << "texel " << x << "," << y << " is " << std::hex << texel(img, 0, 0, x, y);
      }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace

// --- size limits -------------------------------------------------------------

namespace {

std::vector<std::string> logged;
void capture_log(const char* line) { logged.push_back(line); }

struct image_limits : testing::Test {
  void SetUp() override {
    logged.clear();
    set_platform_log_sink(capture_log);
  }
  void TearDown() override { set_platform_log_sink(nullptr); }
  bool logged_refusal() const {
    return std::any_of(logged.begin(), logged.end(),
                       [](const std::string& l) { return l.find("larger than a texture may be") != std::string::npos; });
  }
};

// An 18-byte true-colour TGA header and five bytes of texels, declaring
// `width` x `height` at 24 bits; the decoder would fill the rest with black.
std::vector<uint8_t> tga_header(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2;  // uncompressed true colour
  write_le16(&b[12], width);
  write_le16(&b[14], height);
  b[16] = 24;
  b[17] = 0x20;  // top row first
  for (uint8_t v : {0x10, 0x20, 0x30, 0x40, 0x50}) b.push_back(v);
  return b;
}

// A DDS header of an A8 picture of the given size, followed by all its
// texels, so that only the size can refuse it.
std::vector<uint8_t> dds_a8(uint32_t width, uint32_t height) {
  image small;
  EXPECT_EQ(image_create(small, image_resource_type::texture, FMT_A8, 1, 1, 1, 1), S_OK);
  std::vector<uint8_t> bytes = dds_bytes(small);
  put32(bytes, 12, height);
  put32(bytes, 16, width);
  bytes.resize(4 + 124 + static_cast<size_t>(width) * height, 0x7F);
  return bytes;
}

}  // namespace

// The 23 bytes that used to decode into 1.1 GB: 6727 x 21316 texels.
TEST_F(image_limits, tga_header_declaring_a_huge_picture_is_refused_before_decoding) {
  const std::vector<uint8_t> file = tga_header(6727, 21316);
  ASSERT_EQ(file.size(), 23u);
  image_info info;
  ASSERT_EQ(image_info_from_memory(file.data(), file.size(), info), S_OK);
  EXPECT_EQ(info.width, 6727u);
  EXPECT_EQ(info.height, 21316u);
  image img;
  EXPECT_EQ(image_read_memory(file.data(), file.size(), img), D3DXERR_INVALIDDATA);
  EXPECT_TRUE(img.empty());
  EXPECT_TRUE(logged_refusal());
  EXPECT_EQ(image_load_memory_ex(file.data(), file.size(), image_load_options{}, img), D3DXERR_INVALIDDATA);
  EXPECT_TRUE(img.empty());
}

TEST_F(image_limits, sizes_around_the_limits) {
  struct size_case {
    uint32_t width, height, depth;
    bool allowed;
  };
  const size_case cases[] = {
      {16384, 1, 1, true},      {1, 16384, 1, true},         {16385, 1, 1, false},
      {1, 16385, 1, false},     {16384, 4096, 1, true},      {16384, 4097, 1, false},
      {8192, 8192, 1, true},    {8193, 8192, 1, false},      {65535, 65535, 1, false},
      {256, 256, 1024, true},   {256, 256, 1025, false},     {1, 1, 16385, false},
      {0xFFFFFFFFu, 1, 1, false},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
    logged.clear();
    EXPECT_EQ(image_size_allowed("test", c.width, c.height, c.depth), c.allowed);
    EXPECT_EQ(logged_refusal(), !c.allowed);
  }
}

// Files of each reader just inside and just past the side limit: the ones
// inside decode, the others are refused with a log line. TGA sides stop at
// 65535, so the texel limit is shown by the largest square past it.
TEST_F(image_limits, readers_keep_the_limits) {
  struct file_case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool allowed;
  };
  const file_case cases[] = {
      {"tga 16384 x 1", tga_header(16384, 1), true},
      {"tga 1 x 16384", tga_header(1, 16384), true},
      {"tga 16385 x 1", tga_header(16385, 1), false},
      {"tga 1 x 16385", tga_header(1, 16385), false},
      {"tga 8193 x 8193", tga_header(8193, 8193), false},
      {"tga 65535 x 65535", tga_header(65535, 65535), false},
      {"dds 16384 x 2", dds_a8(16384, 2), true},
      {"dds 16385 x 2", dds_a8(16385, 2), false},
      {"dds 2 x 16385", dds_a8(2, 16385), false},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    image img;
    const hresult r = image_read_memory(c.bytes.data(), c.bytes.size(), img);
    if (c.allowed) {
      EXPECT_EQ(r, S_OK);
      EXPECT_FALSE(img.empty());
      EXPECT_FALSE(logged_refusal());
    } else {
      EXPECT_EQ(r, D3DXERR_INVALIDDATA);
      EXPECT_TRUE(img.empty());
      EXPECT_TRUE(logged_refusal());
    }
  }
}

// Rounding up to powers of two never passes the limits: the rounded sides
// are halved, the largest first; sizes asked for outright stay or are refused.
TEST_F(image_limits, rounding_up_stays_within_the_limits) {
  struct size_case {
    const char* what;
    image_resource_type type;
    uint32_t file_w, file_h, file_d;
    uint32_t width, height, depth;  // asked for
    hresult result;
    uint32_t want_w, want_h, want_d;
  };
  constexpr uint32_t dflt = D3DX_DEFAULT, fixed = D3DX_DEFAULT_NONPOW2;
  constexpr auto tex = image_resource_type::texture, cube = image_resource_type::cube_texture,
                 vol = image_resource_type::volume_texture;
  const size_case cases[] = {
      {"small picture rounds as before", tex, 5, 3, 1, dflt, dflt, dflt, S_OK, 8, 4, 1},
      {"at the texel limit", tex, 16000, 4000, 1, dflt, dflt, dflt, S_OK, 16384, 4096, 1},
      {"wide past the texel limit", tex, 9000, 5000, 1, dflt, dflt, dflt, S_OK, 8192, 8192, 1},
      {"tall past the texel limit", tex, 5000, 9000, 1, dflt, dflt, dflt, S_OK, 8192, 8192, 1},
      {"long side at the side limit", tex, 16383, 4097, 1, dflt, dflt, dflt, S_OK, 8192, 8192, 1},
      {"width kept, height halved", tex, 9000, 5000, 1, fixed, dflt, dflt, S_OK, 9000, 4096, 1},
      {"cube", cube, 12000, 12000, 1, dflt, dflt, dflt, S_OK, 8192, 8192, 1},
      {"volume", vol, 400, 400, 400, dflt, dflt, dflt, S_OK, 256, 512, 512},
      {"asked for at the limit", tex, 5, 3, 1, 16384, 4096, dflt, S_OK, 16384, 4096, 1},
      {"asked for past the side", tex, 5, 3, 1, 16385, 16, dflt, D3DERR_INVALIDCALL, 0, 0, 0},
      {"asked for past the texels", tex, 5, 3, 1, 16384, 16384, dflt, D3DERR_INVALIDCALL, 0, 0, 0},
      {"asked-for height past the side", tex, 5, 3, 1, dflt, 20000, dflt, D3DERR_INVALIDCALL, 0, 0, 0},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.what);
    image file;  // planned only: the loader's size needs no texels
    ASSERT_EQ(image_plan(file, c.type, FMT_A8R8G8B8, c.file_w, c.file_h, c.file_d, 1), S_OK);
    image_load_options options;
    options.width = c.width;
    options.height = c.height;
    options.depth = c.depth;
    uint32_t w = 0, h = 0, d = 0;
    ASSERT_EQ(image_load_size(options, file, w, h, d), c.result);
    if (c.result != S_OK) continue;
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
    EXPECT_EQ(d, c.want_d);
  }
}

// Through the whole loader, sizes asked for past the limits are refused
// before anything is allocated for them.
TEST_F(image_limits, loader_refuses_sizes_asked_for_past_the_limits) {
  std::vector<uint8_t> png;
  ASSERT_EQ(image_write_memory(gradient(5, 3, false), image_file_format::png, png), S_OK);
  image_load_options options;
  options.width = 20000;
  options.height = 16;
  image img;
  EXPECT_EQ(image_load_memory_ex(png.data(), png.size(), options, img), D3DERR_INVALIDCALL);
  EXPECT_TRUE(img.empty());
  EXPECT_TRUE(logged_refusal());
  options.width = 16384;
  options.mip_levels = 1;
  ASSERT_EQ(image_load_memory_ex(png.data(), png.size(), options, img), S_OK);
  EXPECT_EQ(img.width, 16384u);
}

// --- files far shorter than their pictures -----------------------------------

namespace {

bool logged_containing(const char* text) {
  return std::any_of(logged.begin(), logged.end(),
                     [text](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A TGA header of `kind` (1 colour-mapped, 2 true colour, 10 run-length true
// colour) followed by `tail`; a colour map of 256 24-bit entries is declared
// for kind 1 and must be in `tail`.
std::vector<uint8_t> tga_file(uint8_t kind, uint16_t width, uint16_t height, uint8_t bits,
                              std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> b(18 + tail.size(), 0);
  std::copy(tail.begin(), tail.end(), b.begin() + 18);
  b[1] = kind == 1 ? 1 : 0;
  b[2] = kind;
  if (kind == 1) {
    write_le16(&b[5], 256);
    b[7] = 24;
  }
  write_le16(&b[12], width);
  write_le16(&b[14], height);
  b[16] = bits;
  b[17] = 0x20;
  return b;
}

// A BMP file and information header (and a two-entry palette below 8 bits),
// no texels.
std::vector<uint8_t> bmp_header(uint32_t width, uint32_t height, uint16_t bits) {
  std::vector<uint8_t> b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  const uint32_t palette = bits <= 8 ? 8 : 0;
  write_le32(&b[2], 54 + palette);
  write_le32(&b[10], 54 + palette);
  write_le32(&b[14], 40);
  write_le32(&b[18], width);
  write_le32(&b[22], height);
  write_le16(&b[26], 1);
  write_le16(&b[28], bits);
  b.resize(54 + palette, 0xFF);
  return b;
}

// A PNG signature, header chunk and end chunk: no image data at all.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
  const std::vector<uint8_t> rest = {depth, colour, 0, 0, 0, 0, 0, 0, 0,  // methods, interlace, CRC
                                     0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// A JPEG start, one-component baseline frame header and end: no tables, no
// scan.
std::vector<uint8_t> jpeg_frame_header(uint16_t width, uint16_t height) {
  return {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
          static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0, 0xFF, 0xD9};
}

std::vector<uint8_t> written(image_file_format format, const image& img) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(image_write_memory(img, format, bytes), S_OK);
  return bytes;
}

}  // namespace

// Headers of pictures of one to 64 million texels with little or nothing
// after them: the decoders would make up every texel the file lacks, at the
// cost of seconds and gigabytes for a few bytes. Each is refused before
// anything is decoded, by the image reader and the texture loader alike.
TEST_F(image_limits, file_far_shorter_than_its_picture_is_refused) {
  std::vector<uint8_t> runs;
  for (int i = 0; i < 3; ++i)
    for (uint8_t v : {0xFF, 1, 2, 3, 4}) runs.push_back(v);
  image dds_small;
  ASSERT_EQ(image_create(dds_small, image_resource_type::texture, FMT_A8, 1, 1, 1, 1), S_OK);
  std::vector<uint8_t> dds = dds_bytes(dds_small);
  put32(dds, 12, 8192);
  put32(dds, 16, 8192);
  struct short_case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* refusal;  // in the log line
    bool described;       // the info functions still describe it
  };
  const short_case cases[] = {
      {"raw TGA, 12288 x 4112, header only", tga_file(2, 12288, 4112, 24), "far shorter", true},
      {"run-length TGA, 4096 x 4096, three runs", tga_file(10, 4096, 4096, 32, runs), "far shorter", true},
      {"colour-mapped TGA, 2048 x 2048, its colour map only", tga_file(1, 2048, 2048, 8, std::vector<uint8_t>(768)),
       "far shorter", true},
      {"24-bit BMP, 8192 x 4096, header only", bmp_header(8192, 4096, 24), "far shorter", true},
      {"1-bit BMP, 16384 x 4096, header and palette", bmp_header(16384, 4096, 1), "far shorter", true},
      {"PNG, 8192 x 8192 RGBA, no image data", png_header(8192, 8192, 8, 6), "far shorter", true},
      {"PNG, 16384 x 4096 at one bit, no image data", png_header(16384, 4096, 1, 0), "far shorter", true},
      {"JPEG, 8192 x 8192, frame header only", jpeg_frame_header(8192, 8192), "far shorter", true},
      {"DDS, 8192 x 8192 A8, header only", dds, "file holds", false},
  };
  for (const short_case& c : cases) {
    SCOPED_TRACE(c.what);
    image_info info;
    EXPECT_EQ(image_info_from_memory(c.bytes.data(), c.bytes.size(), info), c.described ? S_OK : D3DXERR_INVALIDDATA);
    logged.clear();
    image img;
    EXPECT_EQ(image_read_memory(c.bytes.data(), c.bytes.size(), img), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(img.empty());
    EXPECT_TRUE(logged_containing(c.refusal));
    EXPECT_EQ(image_load_memory_ex(c.bytes.data(), c.bytes.size(), image_load_options{}, img), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(img.empty());
  }
}

// The same formats holding the whole of a 512 x 256 black picture, which
// every encoder shrinks the most, still load: the bound is what no file can
// beat. So does a picture of 256 x 256 texels from a header alone, too
// small to matter.
TEST_F(image_limits, whole_files_of_every_format_still_load) {
  image black;
  ASSERT_EQ(image_create(black, image_resource_type::texture, FMT_A8R8G8B8, 512, 256, 1, 1), S_OK);
  std::fill(black.bytes.begin(), black.bytes.end(), 0);
  for (size_t i = 3; i < black.bytes.size(); i += 4) black.bytes[i] = 0xFF;
  struct whole_case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t width, height;
  };
  const whole_case cases[] = {
      {"TGA as written (run-length)", written(image_file_format::tga, black), 512, 256},
      {"raw TGA", tga_file(2, 512, 256, 24, std::vector<uint8_t>(512 * 256 * 3)), 512, 256},
      {"BMP", written(image_file_format::bmp, black), 512, 256},
      {"PNG", written(image_file_format::png, black), 512, 256},
      {"JPEG", written(image_file_format::jpg, black), 512, 256},
      {"DDS", dds_bytes(black), 512, 256},
      {"raw TGA, 256 x 256, header only", tga_file(2, 256, 256, 24), 256, 256},
  };
  for (const whole_case& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    image img;
    ASSERT_EQ(image_read_memory(c.bytes.data(), c.bytes.size(), img), S_OK);
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
    // Black and opaque; JPEG may leave a unit or two in its colours.
    const uint32_t last = texel(img, 0, 0, c.width - 1, c.height - 1);
    EXPECT_EQ(last >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) EXPECT_LE((last >> shift) & 0xFF, 2u) << std::hex << last;
    EXPECT_FALSE(logged_containing("far shorter"));
  }
}

// Where the line lies for the raw formats: a file holding half the bytes of
// the whole file still loads, the texels it lacks black; one byte less and
// it is refused.
TEST_F(image_limits, raw_file_holding_half_its_bytes_loads_and_less_is_refused) {
  image grey;  // no alpha: written as a 24-bit BMP, which reads opaque
  ASSERT_EQ(image_create(grey, image_resource_type::texture, FMT_X8R8G8B8, 512, 256, 1, 1), S_OK);
  std::fill(grey.bytes.begin(), grey.bytes.end(), 0x80);
  struct raw_case {
    const char* what;
    std::vector<uint8_t> whole;
  };
  const raw_case cases[] = {
      {"raw TGA", tga_file(2, 512, 256, 24, std::vector<uint8_t>(512 * 256 * 3, 0x80))},
      {"BMP", written(image_file_format::bmp, grey)},
  };
  for (const raw_case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t half = (c.whole.size() + 1) / 2;
    image img;
    logged.clear();
    ASSERT_EQ(image_read_memory(c.whole.data(), half, img), S_OK);
    EXPECT_FALSE(logged_containing("far shorter"));
    // The top row is in the file (a BMP's rows run bottom up, the TGA's top
    // down); the other end of the picture is not.
    const bool bottom_up = c.whole[0] == 'B';
    EXPECT_EQ(texel(img, 0, 0, 7, bottom_up ? 255 : 0), 0xFF808080u);
    EXPECT_EQ(texel(img, 0, 0, 7, bottom_up ? 0 : 255), 0xFF000000u);
    EXPECT_EQ(image_read_memory(c.whole.data(), half - 1, img), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(img.empty());
    EXPECT_TRUE(logged_containing("far shorter"));
  }
}
