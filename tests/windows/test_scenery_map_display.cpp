// The scenery selection map's pixels on the GL device at 1280 x 720 (Xvfb
// and llvmpipe): a scenery's map picture shows inside its extents through
// the map shader's colours, and nothing of it outside them; the place
// layers kept in a texture show what drawing them directly shows, after
// the zoom or the lists change too.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../gui/support_gui.h"
#include "platform/image/image.h"
#include "support_page_display.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

void map_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  w->reset(-1.3f, -1.3f, 1.3f, 1.3f, wk_panel);
  w->open_page(scenery_map_page);
}

struct scenery_map_display : page_display_test {
  void SetUp() override {
    open("scenery_map_display");
    if (IsSkipped() || HasFatalFailure()) return;
    g_world.load_shaders();
    saved_count = g_world.scenery_count;
  }
  void TearDown() override {
    g_world.scenery_count = saved_count;
    g_situation = situation();
    // The shaders SetUp loaded hold the window's device, which closes below.
    g_world.release_resources();
    page_display_test::TearDown();
  }
  // A scenery "Pic" over 4..6 east and 52..54 north whose picture is
  // written by `texel` (blue, green, red of a 64 x 64 picture).
  template <typename texel_fn>
  void write_scenery(texel_fn&& texel) {
    image picture;
    ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_X8R8G8B8, 64, 64, 1, 1), S_OK);
    for (size_t i = 0; i + 3 < picture.bytes.size(); i += 4) {
      const auto [b, g, r] = texel((i / 4) % 64, (i / 4) / 64);
      picture.bytes[i] = b;
      picture.bytes[i + 1] = g;
      picture.bytes[i + 2] = r;
      picture.bytes[i + 3] = 255;
    }
    folder.make_folder("scenery/Pic");
    ASSERT_EQ(image_write_file("scenery/Pic/map.jpg", picture, image_file_format::jpg, 95), S_OK);
    std::snprintf(g_world.scenery_names[0].data(), index_name_size, "%s", "Pic");
    g_world.left_map_x[0] = 4;
    g_world.lower_map_y[0] = 52;
    g_world.right_map_x[0] = 6;
    g_world.upper_map_y[0] = 54;
    g_world.scenery_order[0] = 0;
    g_world.scenery_count = 1;
  }
  // A frame of the place layers alone over the root's units, through the
  // cache given or (null) directly.
  std::vector<uint32_t> place_layers(const scenery_map_view& v, const scenery_map_lists& l, map_layer_cache* cache) {
    begin_gui_pass(device);
    device->set_transform(TS_WORLD, &g_world.identity_matrix);
    g_overlay.fit_text_scale();
    begin_map_draw(v);
    draw_place_layers(cache, v, g_situation, l, -1);
    end_map_draw(v);
    device->end_scene();
    std::vector<uint32_t> frame;
    EXPECT_TRUE(read_back_frame(device, view_width, view_height, &frame));
    return frame;
  }
  static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
    return n;
  }
  work_folder folder;
  int32_t saved_count = 0;
};

TEST_F(scenery_map_display, the_pictures_water_shows_in_the_shaders_blue_inside_the_extents) {
  ASSERT_NE(g_world.map_picture_shader, nullptr);
  // Blue 128 lies in the band the shader turns into its water blend; the
  // unshaded texel would read (200, 50, 128).
  write_scenery([](size_t, size_t) { return std::array<uint8_t, 3>{128, 50, 200}; });
  if (HasFatalFailure()) return;
  g_situation = situation();
  g_situation.map_zoom = 100;
  g_situation.camera_east = 5;
  g_situation.camera_north = 53;

  gui root;
  root.kind = wk_panel;
  root.open_page(map_host);
  gui_window* host = root.find_page(map_host);
  ASSERT_NE(host, nullptr);
  gui_window* page = host->find_last_child_by_kind(wk_panel);
  ASSERT_NE(page, nullptr);
  page->handler(page, event_reshown);
  ASSERT_EQ(g_situation.scenery_index, 1);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  // The map rect fills -0.85 .. 0.85 by -1 .. 1 of the host; 100 x 2 units
  // cover 360 degrees up, 0.85 x that across: the scenery spans about
  // +-0.47 across and +-0.56 up round the centre.
  const float ox = page->world.m[3][0], oy = page->world.m[3][1];
  for (const auto& p : {std::pair{0.2f, 0.3f}, std::pair{-0.3f, -0.4f}}) {
    const rgb inside = at(ox, oy, p.first, p.second);
    EXPECT_NEAR(inside.r, 82, 14) << p.first << ", " << p.second;
    EXPECT_NEAR(inside.g, 195, 14);
    EXPECT_GT(inside.b, 235);
  }
  for (const auto& p : {std::pair{0.7f, 0.0f}, std::pair{0.0f, 0.8f}}) {
    const rgb outside = at(ox, oy, p.first, p.second);
    EXPECT_FALSE(std::abs(outside.r - 82) < 20 && std::abs(outside.g - 195) < 20) << p.first << ", " << p.second;
  }
  page->handler(page, event_close);
  root.clear();
}

TEST_F(scenery_map_display, kept_place_layers_show_the_direct_pixels_and_follow_the_zoom_and_the_lists) {
  // Blocks of water and land, so that a copy a pixel out of place shows.
  write_scenery([](size_t x, size_t y) {
    const bool land = ((x / 4) + (y / 4)) % 2 == 0;
    return std::array<uint8_t, 3>{static_cast<uint8_t>(land ? 40 : 128), static_cast<uint8_t>(land ? 160 : 50),
                                  static_cast<uint8_t>(land ? 90 : 200)};
  });
  if (HasFatalFailure()) return;
  std::string titles, beacons;
  for (int i = 0; i < 40; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   Title %d\n", 4.9 + 0.005 * i, 52.95 + 0.0025 * i, i);
    titles += line;
    std::snprintf(line, sizeof line, "%f\t%f\t%d\t%08x\n", 4.92 + 0.004 * i, 53.04 - 0.002 * i, i % 4, 0xC000FF00u + i);
    beacons += line;
  }
  folder.write("scenery/Pic/titles.txt", titles);
  folder.write("scenery/Pic/beacons.txt", beacons);
  g_situation = situation();
  auto lists = std::make_unique<scenery_map_lists>();
  ASSERT_TRUE(choose_map_scenery(*lists, g_situation, 1));
  ASSERT_NE(lists->picture, nullptr);
  ASSERT_EQ(lists->title_count, 40);
  ASSERT_EQ(lists->beacon_count, 40);
  // 3 x 2 root units round the middle of the scenery: the picture covers
  // the whole rect.
  scenery_map_view v;
  fit_map_view(v, -1.5f, -1.0f, 1.5f, 1.0f, 1000);
  v.centre_east = 5;
  v.centre_north = 53;
  map_layer_cache cache;

  // The first frame of the fixture samples the picture as no text left it.
  place_layers(v, *lists, nullptr);
  const std::vector<uint32_t> direct = place_layers(v, *lists, nullptr);
  EXPECT_EQ(differing(place_layers(v, *lists, &cache), direct), 0) << "drawn into the cache and copied";
  ASSERT_NE(cache.texture, nullptr) << "an opaque picture under the whole rect is kept";
  device->clear_recording();
  device->set_recording(true);
  const std::vector<uint32_t> again = place_layers(v, *lists, &cache);
  device->set_recording(false);
  EXPECT_EQ(differing(again, direct), 0);
  EXPECT_EQ(device->recorded_draws().size(), 2u) << "the copy and the rect's outline only";

  struct change {
    const char* what;
    void (*apply)(scenery_map_view&, scenery_map_lists&);
  };
  const change changes[] = {
      {"zoomed in", [](scenery_map_view& view, scenery_map_lists&) { rescale_map_view(view, 1500); }},
      {"panned", [](scenery_map_view& view, scenery_map_lists&) { view.centre_east += 0.01f; }},
      {"a beacon fewer", [](scenery_map_view&, scenery_map_lists& l) { --l.beacon_count; }},
      {"a title renamed", [](scenery_map_view&, scenery_map_lists& l) { l.title_names[20][0] = 'X'; }},
  };
  std::vector<uint32_t> before = direct;
  for (const change& c : changes) {
    c.apply(v, *lists);
    const std::vector<uint32_t> now = place_layers(v, *lists, nullptr);
    EXPECT_GT(differing(now, before), 0) << c.what << " shows";
    EXPECT_EQ(differing(place_layers(v, *lists, &cache), now), 0) << c.what;
    before = now;
  }
  release_layer_cache(cache);
  EXPECT_EQ(cache.texture, nullptr);
  release_map_picture(&lists->picture);
}

}  // namespace
