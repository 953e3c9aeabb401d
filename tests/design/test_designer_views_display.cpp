/*
 * Judges the drawn edit grid by its pixels on a GL device. A test draws through picture(), which
 * refills the vertices, clears, draws and reads the square back; pixel_of_cell() then projects a
 * matrix cell with the transforms left in g_designer, so it has to follow that draw with no other
 * camera in between. The checks compare colour channels instead of exact values, which leaves room
 * for shading. The last test draws nothing and counts live textures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "platform/win/win.h"
#include "support_scenery_designer.h"

namespace {

constexpr uint32_t view_side = 256;
constexpr const char* window_class_name = "designer_views_display";

// The edit grid drawn on a GL device in a 256 x 256 window: a 40 x 40
// matrix of 30 m cells, sea at -20 m in the south half and land at 60 m in
// the north half, seen from the south looking down.
class designer_views_display_test : public scenery_designer_test {
 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    std::string why;
    // When the window cannot be opened the test is skipped, not failed. TearDown still runs then,
    // so the releases there have to cope with nothing created.
    if (!open_designer_window(window_class_name, view_side, why)) GTEST_SKIP() << why;
    g_designer.grid_cols = g_designer.grid_rows = 40;
    ASSERT_TRUE(create_grid_buffers());
    std::vector<int16_t> h(40 * 40, -20);
    std::fill(h.begin() + 20 * 40, h.end(), int16_t{60});
    hold_matrix(40, 40, h);
  }
  // The volume and the buffers belong to the device, so they are released before the window is
  // closed.
  void TearDown() override {
    release_volume_texture();
    release_grid();
    close_designer_window(window_class_name);
    scenery_designer_test::TearDown();
  }

  static constexpr float pitch = -0.6f, altitude = 12.0f;

  // Draws and reads the picture back, top row first, as 0xRRGGBB.
  template <typename draw_call>
  std::vector<uint32_t> picture(draw_call draw) {
    gfx_device* device = g_app.device;
    // Forced, so the vertices follow the matrix however recent the last refill was. The pitch is
    // the same constant the draws use, as window and camera have to agree.
    update_grid(20, 2, 1, pitch, 0, true);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    draw();
    device->end_scene();
    return read_back_square(view_side);
  }

  // The pixel where matrix cell (row, col) is drawn, by the grid's own
  // transforms.
  uint32_t pixel_of_cell(const std::vector<uint32_t>& p, int32_t row, int32_t col) const {
    const designer_state& d = g_designer;
    // Vertex 0 stands for the first whole matrix cell in the window, hence the rounding up, and a
    // step of 1 is assumed. The window starts at row 2 + 20 * cos 0.6 - 20 = -1.49, rounded up to
    // -1, so matrix row 16 gives z = 17.
    const float x = static_cast<float>(col) - std::ceil(d.grid_col);
    const float z = static_cast<float>(row) - std::ceil(d.grid_row);
    const int16_t h = d.heights[static_cast<size_t>(row) * 40 + static_cast<size_t>(col)];
    const vec3 clip = vec3_transform_coord({x, d.vertical_scale * h, z}, d.world * d.view * d.projection);
    const auto px = static_cast<int32_t>((clip.x + 1) * 0.5f * view_side);
    const auto py = static_cast<int32_t>((1 - clip.y) * 0.5f * view_side);
    // At clip.x = 1 the column is 256, one past the last, so the picture must not be read there.
    if (px < 0 || py < 0 || px >= static_cast<int32_t>(view_side) || py >= static_cast<int32_t>(view_side))
      return 0xDEADu;
    return p[static_cast<size_t>(py) * view_side + static_cast<size_t>(px)];
  }

  // Writes a flat 16 x 16 picture of one colour as a rule texture.
  void write_rule_texture(const char* name, uint32_t argb) {
    image img;
    ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 16, 16, 1, 1), S_OK);
    // Writes 256 consecutive pixels, which needs rows of 64 bytes with no gap between them.
    for (size_t k = 0; k < 256; ++k) std::memcpy(img.data(0, 0) + 4 * k, &argb, 4);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(image_write_memory(img, image_file_format::png, bytes), S_OK);
    write_file(std::string("scenery/Design/") + name, bytes);
  }
};

uint32_t red(uint32_t c) { return c >> 16 & 0xFF; }
uint32_t green(uint32_t c) { return c >> 8 & 0xFF; }
uint32_t blue(uint32_t c) { return c & 0xFF; }

TEST_F(designer_views_display_test, the_shaded_grid_shows_land_and_sea_colours) {
  const std::vector<uint32_t> p = picture([] { draw_grid_shaded(pitch, 0, altitude); });
  for (int32_t row : {12, 16}) {
    const uint32_t sea = pixel_of_cell(p, row, 20);
    // No grey passes this: at 100 in all channels the bound is 240.
    EXPECT_GT(blue(sea), 2 * red(sea) + 40) << "sea at row " << row << ": " << std::hex << sea;
  }
  for (int32_t row : {24, 30}) {
    const uint32_t land = pixel_of_cell(p, row, 20);
    EXPECT_GT(green(land), 60u) << "land at row " << row << ": " << std::hex << land;
    EXPECT_LT(blue(land), 20u) << "land at row " << row << ": " << std::hex << land;
  }
}

TEST_F(designer_views_display_test, the_textured_grid_shows_each_layer_where_its_index_lies) {
  write_rule_texture("sand.png", 0xFFF0C020u);
  write_rule_texture("moss.png", 0xFF20A040u);
  write_rule_texture("rock.png", 0xFF4040F0u);
  scenery_rules& r = g_designer.rules;
  r.texture_count = 3;
  std::snprintf(r.texture_names[0].data(), rule_name_size, "%s", "sand.png");
  std::snprintf(r.texture_names[1].data(), rule_name_size, "%s", "moss.png");
  std::snprintf(r.texture_names[2].data(), rule_name_size, "%s", "rock.png");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Design");
  // Western half sand, eastern half moss, a block of rock in the north.
  g_designer.texture_map.reset(new uint8_t[40 * 40]);
  // Rock is tested first, so in rows 26 to 33 it covers both halves. The index is the position of
  // the name in the rules.
  for (int32_t i = 0; i < 40; ++i)
    for (int32_t j = 0; j < 40; ++j)
      g_designer.texture_map[static_cast<size_t>(i * 40 + j)] = i >= 26 && i < 34 ? 2 : j < 20 ? 0 : 1;
  ASSERT_TRUE(create_volume_texture());
  ASSERT_TRUE(open_texture_effect());
  const std::vector<uint32_t> p = picture([] { draw_grid_textured(pitch, 0, altitude); });
  // These cells lie well inside their areas: sand and moss six columns from the seam at 20, rock
  // four rows in from its edge at 26.
  const uint32_t sand = pixel_of_cell(p, 16, 14), moss = pixel_of_cell(p, 16, 26), rock = pixel_of_cell(p, 30, 20);
  EXPECT_GT(red(sand), green(sand)) << std::hex << sand;
  EXPECT_GT(green(sand), blue(sand) + 60) << std::hex << sand;
  EXPECT_GT(green(moss), red(moss) + 60) << std::hex << moss;
  EXPECT_GT(green(moss), blue(moss)) << std::hex << moss;
  EXPECT_GT(blue(rock), red(rock) + 80) << std::hex << rock;
  EXPECT_GT(blue(rock), green(rock) + 80) << std::hex << rock;
}

TEST_F(designer_views_display_test, reopening_the_volume_keeps_no_old_textures) {
  write_rule_texture("sand.png", 0xFFF0C020u);
  g_designer.rules.texture_count = 2;
  std::snprintf(g_designer.rules.texture_names[0].data(), rule_name_size, "%s", "sand.png");
  std::snprintf(g_designer.rules.texture_names[1].data(), rule_name_size, "%s", "gone.png");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Design");
  // The second file was never written: its failed load is logged, yet the creation succeeds. The
  // log is checked before the second creation, which could log it again.
  ASSERT_TRUE(create_volume_texture());
  EXPECT_EQ(log_count("Failed to load Design\\gone.png"), 1);
  ASSERT_NE(g_designer.texture_slots[0], nullptr);
  const int64_t textures = gfx_live().textures;
  ASSERT_TRUE(create_volume_texture());
  EXPECT_EQ(gfx_live().textures, textures) << "the slots and the volume are released before they are made again";
}

}  // namespace
