// The texture cache and the texture loaders on a null device, with image
// files written into a private folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "support_folder.h"

namespace {

// Texels as ARGB words, row by row.
void write_image(const char* path, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                 image_file_format format = image_file_format::png, uint32_t mip_levels = 1) {
  // An ASSERT in this void helper ends the helper alone, so the calling test carries on and meets
  // a failed write later as a file that does not load.
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, width, height, 1, mip_levels), S_OK);
  // Copies into level 0 as one block, so texels must hold exactly width x height words and the
  // rows must lie without padding. Smaller levels, if asked for, are not filled here.
  std::memcpy(img.data(0, 0), texels.data(), texels.size() * 4);
  ASSERT_EQ(image_write_file(path, img, format), S_OK);
}

void write_plain(const char* path) { write_image(path, 2, 2, std::vector<uint32_t>(4, 0xFF336699u)); }

// Level 0 as 32-bit words (A8R8G8B8) or 16-bit words widened.
std::vector<uint32_t> texels_of(gfx_texture* texture) {
  // Any failure gives an empty vector, so a comparison with expected texels fails without the
  // caller having to test for null first.
  std::vector<uint32_t> out;
  gfx_surface_desc desc;
  gfx_locked_rect locked;
  if (!texture || texture->get_level_desc(0, &desc) != S_OK ||
      texture->lock_rect(0, &locked, nullptr, LOCK_READONLY) != S_OK)
    return out;
  const uint32_t bytes = pixel_format_bits(desc.format) / 8;
  for (uint32_t y = 0; y < desc.height; ++y) {
    for (uint32_t x = 0; x < desc.width; ++x) {
      uint32_t v = 0;
      // Rows are stepped by pitch, which may exceed width x bytes. A 16-bit texel fills the low
      // half of the zeroed word on a little-endian machine, so 0x8000 comes out as 0x00008000.
      // Formats wider than 32 bits would overrun v.
      std::memcpy(&v, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bytes, bytes);
      out.push_back(v);
    }
  }
  texture->unlock_rect(0);
  return out;
}

// A null texture or a failed query gives FMT_UNKNOWN, so the tests can compare formats without a
// null check of their own.
pixel_format format_of(gfx_texture* texture) {
  gfx_surface_desc desc;
  return texture && texture->get_level_desc(0, &desc) == S_OK ? desc.format : FMT_UNKNOWN;
}

// Finds the first cache entry holding this very pointer, or -1. The null test matters because free
// entries hold null: without it, a null texture would match the first free one.
int cache_index_of(gfx_texture* texture) {
  for (int i = 0; i < texture_cache_capacity; ++i)
    if (texture && g_app.cache.textures[i] == texture) return i;
  return -1;
}

// Counts entries that hold a texture. The entry left by a failed load holds none, so it is not
// counted here.
int entries_used() {
  int n = 0;
  for (gfx_texture* t : g_app.cache.textures) n += t != nullptr;
  return n;
}

// The newline in the needle ties the match to the end of a log line, so a longer message that
// merely begins with the same words is not counted. Text before the message on its line does not
// matter.
size_t log_count(const char* line) {
  size_t n = 0;
  std::string text = g_app.log_text;
  std::string needle = std::string(line) + "\n";
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Gives each test a freshly reset g_app, a 64 x 64 null device and a private working folder, so
// relative image paths and cache entry numbers start out the same every time. g_app.device takes
// no reference of its own: the fixture holds the one from creation and gives it back in TearDown.
struct texture_cache_test : ::testing::Test {
  gfx_device* device = nullptr;
  private_working_folder folder;

  void SetUp() override {
    gfx_reset_test_hooks();
    g_app.reset();
    ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
    g_app.device = device;
    ASSERT_TRUE(folder.enter("korrin_textures"));
    std::filesystem::create_directory("models");
  }
  void TearDown() override {
    // The cache is emptied before the device reference goes, which also frees textures a test left
    // held. TearDown runs even when SetUp fails half way, hence the null test on device below.
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    g_app.reset();
    folder.leave();
  }
};

// Follows one entry's holder count from two down to zero. release_texture clears the caller's
// pointer each time and returns true only when no holder is left; the entry's path and count are
// then cleared as well.
TEST_F(texture_cache_test, holders_share_one_texture_per_path_and_type) {
  write_plain("a.png");
  gfx_texture *first = nullptr, *second = nullptr, *plain = nullptr;
  ASSERT_TRUE(g_app.load_texture("a.png", &first, 1, true));
  ASSERT_TRUE(g_app.load_texture("a.png", &second, 1, true));
  ASSERT_TRUE(g_app.load_texture("a.png", &plain, 0, true));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, plain);
  EXPECT_EQ(entries_used(), 2);
  EXPECT_EQ(g_app.cache.counts[cache_index_of(first)], 2);

  const int entry = cache_index_of(first);
  EXPECT_FALSE(g_app.release_texture(&first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(g_app.cache.textures[entry], second);
  EXPECT_TRUE(g_app.release_texture(&second));
  EXPECT_EQ(g_app.cache.textures[entry], nullptr);
  EXPECT_STREQ(g_app.cache.paths[entry].data(), "");
  EXPECT_EQ(g_app.cache.counts[entry], 0);
  EXPECT_TRUE(g_app.release_texture(&plain));
  EXPECT_EQ(entries_used(), 0);
  EXPECT_TRUE(g_app.release_texture(&plain));  // an empty slot

  // Outside the cache, and a path too long for an entry: each load is its
  // own texture and goes at its first release.
  std::string long_path = std::string(140, 'x') + ".png";
  write_plain(long_path.c_str());
  for (const std::string& path : {std::string("a.png"), long_path}) {
    SCOPED_TRACE(path.size());
    // The 144-character name is loaded with caching asked for, a.png without. Both must behave
    // alike: two separate textures, no entry used, one reference each.
    bool cached = path.size() > 100;
    gfx_texture *one = nullptr, *two = nullptr;
    ASSERT_TRUE(g_app.load_texture(path.c_str(), &one, 1, cached));
    ASSERT_TRUE(g_app.load_texture(path.c_str(), &two, 1, cached));
    EXPECT_NE(one, two);
    EXPECT_EQ(entries_used(), 0);
    EXPECT_EQ(one->ref_count(), 1u);
    EXPECT_TRUE(g_app.release_texture(&one));
    EXPECT_TRUE(g_app.release_texture(&two));
  }
}

// Each row loads a 4 x 1 image under one type and setting. A full chain is 4 x 1, 2 x 1, 1 x 1,
// which gives the 3 levels; types 2 and 3 have a single level.
TEST_F(texture_cache_test, load_types_choose_format_levels_and_alpha) {
  // (blue, green, red) = (10, 20, 30), white, (100, 100, 100), black.
  write_image("t.png", 4, 1, {0xFF1E140Au, 0xFFFFFFFFu, 0xFF646464u, 0xFF000000u});
  write_image("t.bmp", 4, 1, {0xFF1E140Au, 0xFFFFFFFFu, 0xFF646464u, 0xFF000000u}, image_file_format::bmp);
  struct row {
    const char* path;
    int32_t type;
    bool cached;
    uint8_t full_color;
    pixel_format format;
    uint32_t levels;
    std::vector<uint32_t> texels;  // empty: not compared
  };
  // Type 1 clears the alpha bit for black alone. Type 2 turns the colour white and moves
  // brightness into alpha: (10, 20, 30) gives 0x14, which is 20, and grey 100 gives 0x64. Type 3
  // keeps the colour and sets alpha to 0 for the dark texel, 0x70 for grey and 0xFF for white.
  const row rows[] = {
      {"t.png", 0, true, 0, FMT_R5G6B5, 3, {}},
      {"t.png", 0, true, 1, FMT_UNKNOWN, 3, {}},  // the file's own 32-bit format
      {"t.bmp", 0, true, 1, FMT_R5G6B5, 3, {}},
      {"t.png", 1, true, 0, FMT_A1R5G5B5, 3, {0x8000u, 0x8000u, 0x8000u, 0x0000u}},  // alpha bits
      {"t.png", 2, true, 0, FMT_A8R8G8B8, 1, {0x14FFFFFFu, 0xFFFFFFFFu, 0x64FFFFFFu, 0x00FFFFFFu}},
      {"t.png", 3, true, 0, FMT_A8R8G8B8, 1, {0x001E140Au, 0xFFFFFFFFu, 0x70646464u, 0x00000000u}},
      {"t.png", 3, false, 0, FMT_A8R8G8B8, 1, {0x001E140Au, 0xFFFFFFFFu, 0x70646464u, 0x00000000u}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " type " + std::to_string(r.type));
    g_app.full_color = r.full_color;
    gfx_texture* t = nullptr;
    ASSERT_TRUE(g_app.load_texture(r.path, &t, r.type, r.cached));
    // FMT_UNKNOWN in a row stands for any 32-bit format, since the exact one depends on the file.
    if (r.format == FMT_UNKNOWN)
      EXPECT_EQ(pixel_format_bits(format_of(t)), 32u);
    else
      EXPECT_EQ(format_of(t), r.format);
    EXPECT_EQ(t->get_level_count(), r.levels);
    if (!r.texels.empty()) {
      std::vector<uint32_t> got = texels_of(t);
      // Only the top bit, the alpha, is compared; the five-bit colour channels would bring the
      // rounding of the conversion into the test.
      if (r.format == FMT_A1R5G5B5)
        for (uint32_t& v : got) v &= 0x8000;
      EXPECT_EQ(got, r.texels);
    }
    // Needed between rows: the first two share path and type and differ only in full_color, so a
    // texture still cached from the first would be handed to the second.
    g_app.release_texture(&t);
  }

  // A ".dds" path is taken as stored: every level, no rewrite of its alpha.
  write_image("t.dds", 4, 4, std::vector<uint32_t>(16, 0x80102030u), image_file_format::dds, 0);
  // Type 2 would whiten the colour and replace the alpha of a PNG, so an unchanged 0x80102030
  // shows the rewrite was skipped. A 4 x 4 image has levels of 4, 2 and 1, hence 3.
  gfx_texture* t = nullptr;
  ASSERT_TRUE(g_app.load_texture("t.dds", &t, 2, true));
  EXPECT_EQ(format_of(t), FMT_A8R8G8B8);
  EXPECT_EQ(t->get_level_count(), 3u);
  EXPECT_EQ(texels_of(t)[5], 0x80102030u);
  g_app.release_texture(&t);
}

// A failed load leaves a mark in the cache that answers the second request without another log
// line. The log count thus shows how often the file was really tried.
TEST_F(texture_cache_test, a_missing_file_is_tried_once_until_its_entry_is_taken) {
  write_plain("a.png");
  gfx_texture* t = nullptr;
  EXPECT_FALSE(g_app.load_texture("gone.png", &t, 1, true));
  EXPECT_FALSE(g_app.load_texture("gone.png", &t, 1, true));
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(log_count("Failed to load gone.png"), 1u);
  // The failed entry counts as free: the next texture takes it, and the
  // missing file is tried again.
  gfx_texture* a = nullptr;
  ASSERT_TRUE(g_app.load_texture("a.png", &a, 0, true));
  EXPECT_EQ(cache_index_of(a), 0);
  EXPECT_FALSE(g_app.load_texture("gone.png", &t, 1, true));
  EXPECT_EQ(log_count("Failed to load gone.png"), 2u);
  // The plain uncached branch logs too.
  EXPECT_FALSE(g_app.load_texture("gone.png", &t, 0, false));
  EXPECT_EQ(log_count("Failed to load gone.png"), 3u);
  g_app.release_texture(&a);
}

TEST_F(texture_cache_test, the_texture_after_a_full_cache_is_not_shared) {
  char path[32];
  // Runs to capacity inclusive, writing one file more than the cache holds. The later literal
  // t1024.png is that extra file, so the test relies on a capacity of 1024 and its name must
  // change along with the constant.
  for (int i = 0; i <= texture_cache_capacity; ++i) {
    std::snprintf(path, sizeof path, "t%04d.png", i);
    write_image(path, 1, 1, {0xFF000000u | static_cast<uint32_t>(i)});
  }
  std::vector<gfx_texture*> held(texture_cache_capacity);
  for (int i = 0; i < texture_cache_capacity; ++i) {
    std::snprintf(path, sizeof path, "t%04d.png", i);
    ASSERT_TRUE(g_app.load_texture(path, &held[i], 0, true));
  }
  EXPECT_EQ(entries_used(), texture_cache_capacity);
  gfx_texture *extra = nullptr, *again = nullptr;
  ASSERT_TRUE(g_app.load_texture("t1024.png", &extra, 0, true));
  ASSERT_TRUE(g_app.load_texture("t1024.png", &again, 0, true));
  EXPECT_NE(extra, again);
  EXPECT_EQ(cache_index_of(extra), -1);
  EXPECT_EQ(extra->ref_count(), 1u);
  EXPECT_TRUE(g_app.release_texture(&extra));
  EXPECT_TRUE(g_app.release_texture(&again));
  // Once an entry is free the next texture takes it.
  EXPECT_TRUE(g_app.release_texture(&held[7]));
  ASSERT_TRUE(g_app.load_texture("t1024.png", &extra, 0, true));
  EXPECT_EQ(cache_index_of(extra), 7);
}

TEST_F(texture_cache_test, material_marks_choose_the_load_type_and_missing_files_try_jpg_then_dds) {
  for (const char* file : {"models/wood.png", "models/rope_a.png", "models/glass=.png", "models/leaf#.png",
                           "models/x=_y.png"})
    write_plain(file);
  write_image("models/sail_#.jpg", 2, 2, std::vector<uint32_t>(4, 0xFF808080u), image_file_format::jpg);
  write_image("models/hull.dds", 2, 2, std::vector<uint32_t>(4, 0xFF808080u), image_file_format::dds);
  // A real file outside models, so that the "..\\wood.png" row fails because the name is refused
  // and not because nothing is there.
  write_plain("wood.png");
  struct row {
    const char* name;
    int32_t type;
    const char* cached_path;  // null: nothing loaded
  };
  // The rows fix the order of the marks: "_" gives 1, "=" overrides it with 2, and "#" overrides
  // "_" with 3. The cached path names the file actually found, as hull.dds for hull.tga. A failed
  // load returns 0 even when the name carries marks, as gone_#.png does.
  const row rows[] = {
      {"wood.png", 0, "models\\wood.png"},
      {"rope_a.png", 1, "models\\rope_a.png"},
      {"glass=.png", 2, "models\\glass=.png"},
      {"leaf#.png", 3, "models\\leaf#.png"},
      {"x=_y.png", 2, "models\\x=_y.png"},          // "=" is tested after "_"
      {"Sail_#.BMP", 3, "models\\sail_#.jpg"},      // lower-cased, then the JPEG
      {"hull.tga", 0, "models\\hull.dds"},          // neither it nor a JPEG: the DDS
      {"gone_#.png", 0, nullptr},
      {"..\\wood.png", 0, nullptr},                 // names may not leave the folder
      {"\\tmp\\wood.png", 0, nullptr},
  };
  const std::string log_before = g_app.log_text;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    gfx_texture* t = reinterpret_cast<gfx_texture*>(&g_app);  // stale contents are cleared
    EXPECT_EQ(g_app.load_mesh_texture("models", r.name, &t, true), r.type);
    if (r.cached_path) {
      ASSERT_NE(t, nullptr);
      int entry = cache_index_of(t);
      ASSERT_GE(entry, 0);
      EXPECT_STREQ(g_app.cache.paths[entry].data(), r.cached_path);
      EXPECT_EQ(g_app.cache.types[entry], r.type);
      g_app.release_texture(&t);
    } else {
      EXPECT_EQ(t, nullptr);
    }
  }
  // Failed mesh textures are silent, unlike those of load_texture: the rows that load nothing must
  // leave the log as it was.
  EXPECT_EQ(g_app.log_text, log_before);
}

TEST_F(texture_cache_test, uncached_single_level_loads_keep_32_bits_only_for_dds_and_png) {
  write_plain("a.png");
  write_image("a.bmp", 4, 4, std::vector<uint32_t>(16, 0xFF336699u), image_file_format::bmp);
  struct row {
    const char* path;
    pixel_format format;
  };
  // The PNG row's format serves as a marker: the check below asks only that the result is not
  // R5G6B5.
  for (const row& r : {row{"a.png", FMT_A8R8G8B8}, row{"a.bmp", FMT_R5G6B5}}) {
    SCOPED_TRACE(r.path);
    gfx_texture* t = nullptr;
    ASSERT_TRUE(g_app.load_texture_uncached(r.path, &t));
    EXPECT_EQ(t->get_level_count(), 1u);
    if (r.format == FMT_R5G6B5) EXPECT_EQ(format_of(t), FMT_R5G6B5);
    else EXPECT_NE(format_of(t), FMT_R5G6B5);
    // These textures have no cache entry, so the caller drops its reference directly and not
    // through release_texture.
    t->release();
  }
  gfx_texture* t = nullptr;
  EXPECT_FALSE(g_app.load_texture_uncached("gone.png", &t));
  EXPECT_EQ(log_count("Failed to load gone.png"), 1u);
}

// In the two-texel row the height, the sum of the channels, goes from 0 to 300. The slope along x
// lands in green, 0xFF for the rise and 0x00 for the fall across the wrap; red stays at its middle
// 0x80 because a single row wraps onto itself. With a width of 2 the left and right neighbours are
// the same texel, so a difference taken between them would be zero and miss the step.
TEST_F(texture_cache_test, normal_maps_follow_the_height_slopes_and_wrap) {
  struct row {
    uint32_t width;
    std::vector<uint32_t> heights;  // ARGB
    std::vector<uint32_t> expect;
  };
  const row rows[] = {
      // Flat: straight up everywhere.
      {2, {0xFF505050u, 0xFF505050u, 0xFF505050u, 0xFF505050u}, {0xFF8080FFu, 0xFF8080FFu, 0xFF8080FFu, 0xFF8080FFu}},
      // A step of 300 up to the right and back down across the wrap;
      // green clamps at both ends.
      {2, {0xFF000000u, 0xFF646464u}, {0xFF80FFA5u, 0xFF8000A5u}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.heights.size());
    write_image("h.png", r.width, static_cast<uint32_t>(r.heights.size()) / r.width, r.heights);
    gfx_texture* map = nullptr;
    // Loaded uncached because h.png is rewritten for each row; a cached map could be the one from
    // the row before.
    ASSERT_TRUE(g_app.load_normal_map("h.png", &map, false, 1.0f, nullptr));
    EXPECT_EQ(format_of(map), FMT_A8R8G8B8);
    EXPECT_EQ(texels_of(map), r.expect);
    map->release();
  }

  // Cached, a normal map is found again as the plain texture of its path.
  gfx_texture *map = nullptr, *plain = nullptr;
  // The normal map is stored under type 0, so the plain load returns the map itself, not the
  // picture in the file, and raises its count to 2.
  ASSERT_TRUE(g_app.load_normal_map("h.png", &map, true, 1.0f, nullptr));
  ASSERT_TRUE(g_app.load_texture("h.png", &plain, 0, true));
  EXPECT_EQ(map, plain);
  EXPECT_EQ(g_app.cache.counts[cache_index_of(map)], 2);
  g_app.release_texture(&map);
  g_app.release_texture(&plain);
}

// Blue peaks at 40 x 3 + 10 x 3 = 150, so no channel spills into the next, and blue - 128 runs
// from -128 to 22, inside a signed byte.
TEST_F(texture_cache_test, bump_maps_take_offsets_or_slopes_of_blue) {
  // Blue = 40 x column + 10 x row, red = 128 + row, green keeps black away.
  std::vector<uint32_t> image;
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) image.push_back(0xFF000500u | (128 + y) << 16 | (40 * x + 10 * y));
  write_image("b.png", 4, 4, image);
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    gfx_texture* map = nullptr;
    ASSERT_TRUE(g_app.load_bump_map("b.png", &map, direct));
    EXPECT_EQ(format_of(map), FMT_V8U8);
    std::vector<uint32_t> got = texels_of(map);
    ASSERT_EQ(got.size(), 16u);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // V8U8 keeps u in the low byte and v in the high one; the casts to int8_t restore their
        // signs.
        int u = static_cast<int8_t>(got[y * 4 + x] & 0xFF);
        int v = static_cast<int8_t>(got[y * 4 + x] >> 8);
        // Direct maps take blue - 128 as u and red - 128 as v, which leaves the row number.
        // Otherwise each is half the difference between the two neighbours, with wrap: at x = 1,
        // (80 - 0) / 2 = 40; at x = 0, (40 - 120) / 2 = -40; at x = 3, (0 - 80) / 2 = -40. Rows
        // work the same way with steps of 10.
        int eu = direct ? 40 * x + 10 * y - 128 : (x == 0 ? -40 : x == 3 ? -40 : 40);
        int ev = direct ? y : (y == 0 ? -10 : y == 3 ? -10 : 10);
        EXPECT_EQ(u, eu) << x << "," << y;
        EXPECT_EQ(v, ev) << x << "," << y;
      }
    }
    map->release();
  }
}

// Each texel carries its own position, x in red and y in green, so a misplaced cut shows in the
// values. The 4 x 2 image gives four tiles of 2 x 1, numbered column x 2 + row: tile 2 starts at x
// = 2, y = 0.
TEST_F(texture_cache_test, tiles_are_cut_column_by_column) {
  std::vector<uint32_t> image;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) image.push_back(0xFF000001u | x << 16 | y << 8);
  write_image("clouds.png", 4, 2, image);
  gfx_texture* tiles[4] = {};
  ASSERT_TRUE(g_app.load_texture_tiles("clouds.png", tiles, 2, 2));
  const std::vector<uint32_t> expect[4] = {
      {0xFF000001u, 0xFF010001u},  // column 0, row 0
      {0xFF000101u, 0xFF010101u},  // column 0, row 1
      {0xFF020001u, 0xFF030001u},  // column 1, row 0
      {0xFF020101u, 0xFF030101u},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texels_of(tiles[i]), expect[i]);
    tiles[i]->release();
  }
  // Grids without tiles or with tiles smaller than a texel cut nothing.
  gfx_texture* none[16] = {};
  EXPECT_FALSE(g_app.load_texture_tiles("clouds.png", none, 0, 2));
  // Eight parts along either side of a 4 x 2 image would be less than a texel each. The array has
  // room for every grid tried, and its pointers must stay null.
  EXPECT_FALSE(g_app.load_texture_tiles("clouds.png", none, 8, 1));
  for (gfx_texture* t : none) EXPECT_EQ(t, nullptr);
  EXPECT_FALSE(g_app.load_texture_tiles("gone.png", none, 1, 1));
  // A missing tile image is reported by the return value alone, with no log line.
  EXPECT_EQ(log_count("Failed to load gone.png"), 0u);
}

TEST_F(texture_cache_test, cached_textures_outlive_the_device_until_the_cache_is_emptied) {
  write_plain("a.png");
  gfx_texture *t = nullptr, *u = nullptr;
  ASSERT_TRUE(g_app.load_texture("a.png", &t, 0, true));
  ASSERT_TRUE(g_app.load_texture("a.png", &u, 0, true));
  t->add_ref();  // watch the texture beyond the cache
  g_app.device = nullptr;  // the device goes first; its textures keep it
  device->release();
  // Keeps TearDown from releasing the device a second time.
  device = nullptr;
  // Drops the texture despite its two holders, t and u. The last release returning 0 shows that
  // the reference added above was the only one left.
  g_app.release_cached_textures();
  EXPECT_EQ(entries_used(), 0);
  EXPECT_EQ(g_app.cache.counts[0], 0);
  EXPECT_EQ(t->release(), 0u);
}

}  // namespace
