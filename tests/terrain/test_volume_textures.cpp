/*
 * Checks the volume textures built from the rules, where each rule fills the slice of its own
 * index. The fixture publishes a null device through g_app.device and saves a picture to load; the
 * cases then read scenery.txt, load the volumes and look at single texels. Reading has to come
 * before loading, because the rules name the pictures. A separate table checks how many slices are
 * needed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "terrain/terrain_textures.h"
#include "support_terrain.h"

namespace {

// The rule textures on a null device (it keeps texels in memory).
class volume_textures_test : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
    g_app.device = device;
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Vol");
    // A grey picture with one opaque black texel in its corner.
    image grey;
    ASSERT_EQ(image_create(grey, image_resource_type::texture, FMT_A8R8G8B8, 64, 64, 1, 1), S_OK);
    for (size_t k = 0; k < grey.bytes.size(); k += 4) {
      const uint8_t texel[4] = {0x60, 0x60, 0x60, 0xFF};
      std::memcpy(&grey.bytes[k], texel, 4);
    }
    // Clearing three bytes leaves the fourth, alpha, at 0xFF, so the corner texel is black but
    // opaque.
    std::memset(grey.bytes.data(), 0, 3);
    write_file("scenery/Vol/keep", "");
    ASSERT_EQ(image_write_file("scenery\\Vol\\grey.png", grey, image_file_format::png), S_OK);
  }
  void TearDown() override {
    // The textures belong to the device, so they go first. The terrain member is destroyed only
    // after TearDown, which would be too late.
    land.release_textures();
    g_app.device = nullptr;
    if (device) device->release();
    terrain_test::TearDown();
  }
  uint32_t texel(int entry, uint32_t slice, uint32_t x, uint32_t y) {
    gfx_locked_box box;
    // An ASSERT cannot be used in a function that returns a value, so callers check that the
    // texture exists before calling.
    EXPECT_EQ(land.textures[static_cast<size_t>(entry)]->lock_box(0, &box, nullptr, 0), S_OK);
    uint32_t t = 0;
    std::memcpy(&t,
                static_cast<uint8_t*>(box.bits) + slice * static_cast<uint32_t>(box.slice_pitch) +
                    y * static_cast<uint32_t>(box.row_pitch) + 4 * x,
                4);
    land.textures[static_cast<size_t>(entry)]->unlock_box(0);
    return t;
  }
  gfx_device* device = nullptr;
  terrain land;
};

TEST_F(volume_textures_test, land_volumes_hold_every_rule_at_five_sizes) {
  write_file("scenery/Vol/scenery.txt", "2 4096\n0 1 0 1 1 grey.png\n0 1 0 1 1 missing.png\n0\n");
  g_app.max_texture_size = 2048;
  ASSERT_TRUE(land.read_scenery_txt());
  EXPECT_EQ(land.max_texture_width, 2048);
  ASSERT_TRUE(land.load_land_textures());
  const uint32_t edges[5] = {1024, 512, 256, 128, 64};
  for (int k = 0; k < 5; ++k) {
    ASSERT_NE(land.textures[static_cast<size_t>(k)], nullptr) << k;
    gfx_volume_desc desc;
    ASSERT_EQ(land.textures[static_cast<size_t>(k)]->get_level_desc(0, &desc), S_OK);
    EXPECT_EQ(desc.width, edges[k]);
    EXPECT_EQ(desc.depth, 16u);
  }
  EXPECT_EQ(texel(0, 0, 500, 500), 0xFF606060u);
  // The picture is enlarged from 64 to 1024, 16 times, so the corner still falls in its black
  // texel.
  EXPECT_EQ(texel(0, 0, 0, 0), 0x00000000u) << "opaque black becomes transparent";
  EXPECT_EQ(texel(2, 1, 10, 10), 0xFFFFFFFFu) << "a missing texture is opaque white";
  // One line, although the rule is placed in volumes of five sizes.
  EXPECT_EQ(log_count("Failed to load Vol\\missing.png"), 1);
  ASSERT_NE(land.textures[6], nullptr);
  EXPECT_EQ(texel(6, 0, 500, 500), 0xFF8080FFu) << "the normal of flat grey points up";

  ASSERT_TRUE(land.load_dense_textures());
  gfx_volume_desc dense;
  ASSERT_EQ(land.textures[5]->get_level_desc(0, &dense), S_OK);
  EXPECT_EQ(dense.width, 256u);
  EXPECT_EQ(log_count("Failed to load Vol\\dense_grey.png"), 1);
  // Each of the two rules looks for its own dense picture and then for dense.jpg, hence two lines.
  EXPECT_EQ(log_count("Failed to load Vol\\dense.jpg"), 2) << "no fallback either";
  EXPECT_EQ(texel(5, 0, 3, 3), 0xFFFFFFFFu);
  EXPECT_NE(land.textures[7], nullptr);
}

// The volumes are as deep as the rules and the texture map reach, with one
// unused slice after them (what a vertex outside the grid, at slice
// coordinate 0, wraps into), and never deeper than 16.
TEST(volume_slices, cover_the_rules_and_the_map_with_one_unused_slice) {
  struct slices_case {
    int32_t rules;
    int highest_map_value;  // -1: no texture map
    bool every_slice;
    int32_t slices;
  } const cases[] = {
      {0, -1, false, 1},  {2, -1, false, 3},  {6, 3, false, 7},   {6, 9, false, 11}, {15, 0, false, 16},
      {16, 2, false, 16}, {6, 15, false, 16}, {6, 200, false, 16}, {6, 3, true, 16},
  };
  for (const slices_case& c : cases) {
    terrain land;
    land.texture_count = c.rules;
    if (c.highest_map_value >= 0) {
      land.cols = 4;
      land.rows = 3;
      land.texture_map.reset(new uint8_t[12]());
      // Cell 7 is in the last column, where values above 15 can occur, so that column counts too.
      land.texture_map[7] = static_cast<uint8_t>(c.highest_map_value);
    }
    g_terrain_volumes_every_slice = c.every_slice;
    EXPECT_EQ(land.slices_in_use(), c.slices) << c.rules << " rules, map up to " << c.highest_map_value;
    // The flag is global and would otherwise carry over into the next case and other tests.
    g_terrain_volumes_every_slice = false;
  }
}

}  // namespace
