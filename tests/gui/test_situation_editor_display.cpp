// Situation editor pixels on the GL device (Xvfb and llvmpipe) at 1280 x
// 720: the situation list, the notes box and the map child each draw where
// the page's layout puts them, and the map tools and the speak button show
// their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_gui_display.h"

namespace {

// The framebuffer size in pixels, which px() and py() scale root units to and which every pixel
// loop indexes by row: pixel (x, y) is at y * 1280 + x. Both are unsigned, so they are cast to int
// where std::min meets a signed coordinate.
constexpr uint32_t width = 1280, height = 720;

class situation_editor_display : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed open returns with folder still empty, and TearDown takes that as the sign that
    // there is no working folder to restore and no tree to remove.
    if (!display.open_for_test("situation_editor_display", width, height)) return;
    device = display.device;
    previous = fs_working_folder();
    // mkdtemp writes the unique suffix over the six X's in place, so the pattern has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/korrin_editor_display_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(fs_set_working_folder(folder));
    std::filesystem::create_directories(folder + "/situations");
    situation s;
    default_situation(s);
    std::snprintf(s.vehicle_name[0].data(), situation_name_size, "%s", "Launch");
    s.vehicle_east[0] = 5.0f;
    s.vehicle_north[0] = 43.0f;
    s.vehicle_count = 1;
    s.own_index = 0;
    s.camera_east = 5.0f;
    s.camera_north = 43.0f;
    // The file has to be on disk and its name in the record before set_page, because the page
    // builds its list from the folder and picks the row that the record names.
    ASSERT_TRUE(write_situation(s, "situations\\Harbour Departure.txt", "Morning in the bay.\nCast off."));
    g_situation = situation{};
    std::snprintf(g_situation.situation_name, situation_name_size, "%s", "Harbour Departure");
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    g_gui.set_page(situation_editor_page);
    for (int i = 0; i < 3; ++i) g_gui.handler(&g_gui, event_frame);
  }
  // The interface closes before the device it draws on. The globals are put back because they
  // outlive the fixture and the next test would inherit them.
  void TearDown() override {
    g_gui.close();
    g_gui.clear();
    g_gui.handler = nullptr;
    g_gui.kind = wk_dialog;
    g_situation = situation{};
    display.close();
    unregister_class("situation_editor_display");
    // The process leaves the folder before it is removed, and the error_code overload keeps a
    // failed removal from throwing out of TearDown.
    if (!folder.empty()) {
      fs_set_working_folder(previous);
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
  // Overwrites pixels on each call, so a test that compares two frames copies the first before
  // drawing again. A failed assertion here ends only this helper, not the test that called it.
  void draw() {
    ASSERT_TRUE(draw_gui_and_read_back(device, width, height, &pixels));
  }
  // Root x runs from -base_text_scale_x to +base_text_scale_x, so -scale gives column 0, 0 gives
  // 640 and +scale gives 1280, one past the last column. Floor keeps points left of the screen
  // negative instead of rounding them to 0.
  int px(float x) const { return static_cast<int>(std::floor((x / g_overlay.base_text_scale_x + 1.0f) * width / 2)); }
  // Root y grows upward and rows grow downward, hence the subtraction: 0.85 of the scale lands
  // near row 54 and 0.2 near row 288.
  int py(float y) const {
    return static_cast<int>(std::floor((1.0f - y / g_overlay.base_text_scale_y) * height / 2));
  }
  // Pixels inside x1..x2, y1..y2 (root units) that differ from another frame.
  int changed(float x1, float y1, float x2, float y2, const std::vector<uint32_t>& other) const {
    int n = 0;
    // The upper edge y2 gives the smaller row, so the loop runs from py(y2) to py(y1). Clamping
    // keeps a box that hangs over the screen edge from indexing outside the frame.
    for (int y = std::max(py(y2), 0); y < std::min(py(y1), static_cast<int>(height)); ++y)
      for (int x = std::max(px(x1), 0); x < std::min(px(x2), static_cast<int>(width)); ++x) {
        const size_t i = static_cast<size_t>(y) * width + static_cast<size_t>(x);
        n += pixels[i] != other[i];
      }
    return n;
  }

  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  std::string previous, folder;
};

TEST_F(situation_editor_display, list_notes_and_map_draw_where_the_layout_puts_them) {
  const float W = g_overlay.base_text_scale_x, H = g_overlay.base_text_scale_y;
  const float B = 0.85f * H - 0.9f * W;
  gui_window* list = g_gui.child_slot(0, 0);
  gui_window* map = g_gui.child_slot(0, 3);
  gui_rect* notes = g_gui.rect_slot(0, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(notes, nullptr);
  // Shows that the page has loaded the fixture's file, so the pixel counts below measure filled
  // controls.
  ASSERT_STREQ(list->selected_item_text(), "Harbour Departure");
  draw();
  const std::vector<uint32_t> whole = pixels;
  // Hiding just these three and drawing again gives a frame that differs from the first by what
  // they draw, so a count inside a box can be credited to its control.
  list->open = 0;
  map->open = 0;
  notes->visible = 0;
  draw();
  const std::vector<uint32_t> without = pixels;
  pixels = whole;
  // About 160 by 234 pixels, so more than some 3,700 of them have to change. The notes box follows
  // the same tenth rule, while the map has a flat minimum of 200.
  const int list_area = (px(-0.7f * W) - px(-0.95f * W)) * (py(0.2f * H) - py(0.85f * H));
  EXPECT_GT(changed(-0.95f * W, 0.2f * H, -0.7f * W, 0.85f * H, without), list_area / 10) << "situation list";
  const int notes_area = (px(-0.18f * W) - px(-0.68f * W)) * (py(0.2f * H) - py(0.85f * H));
  EXPECT_GT(changed(-0.68f * W, 0.2f * H, -0.18f * W, 0.85f * H, without), notes_area / 10) << "notes box";
  EXPECT_GT(changed(0.22f * W, B, 0.95f * W, 0.85f * H, without), 200) << "map child";
}

// Luminance of a read-back pixel, 0 to 255.
int luminance(uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
            b = static_cast<int>(pixel & 0xFF);
  // The weights add up to 1000, so white stays 255 and pure green gives 587 * 255 / 1000 = 149.
  return (299 * r + 587 * g + 114 * b) / 1000;
}

TEST_F(situation_editor_display, notes_and_summary_text_stands_out_from_its_box) {
  const float W = g_overlay.base_text_scale_x, H = g_overlay.base_text_scale_y;
  gui_rect* notes = g_gui.rect_slot(0, 0);
  gui_rect* summary = g_gui.rect_slot(0, 1);
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(summary, nullptr);
  ASSERT_GT(std::strlen(summary->get_text()), 0u);
  notes->set_text("Morning in the bay. Cast off and follow the tug out past the lighthouse.");
  draw();
  const std::vector<uint32_t> written = pixels;
  // Emptying both texts leaves the boxes drawn, so the second frame holds the shade behind each
  // letter.
  notes->set_text("");
  summary->set_text("");
  draw();
  const std::vector<uint32_t> blank = pixels;
  const struct {
    const char* box;
    float x1, y1, x2, y2;
  } boxes[] = {{"notes", -0.68f * W, 0.2f * H, -0.18f * W, 0.85f * H},
               {"summary", -0.16f * W, 0.2f * H, 0.2f * W, 0.85f * H}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    // The pixels the text changed: their shade with the text against the
    // box's own shade behind them.
    long text_sum = 0, box_sum = 0, n = 0;
    for (int y = std::max(py(b.y2), 0); y < std::min(py(b.y1), static_cast<int>(height)); ++y)
      for (int x = std::max(px(b.x1), 0); x < std::min(px(b.x2), static_cast<int>(width)); ++x) {
        const size_t i = static_cast<size_t>(y) * width + static_cast<size_t>(x);
        if (written[i] == blank[i]) continue;
        text_sum += luminance(written[i]);
        box_sum += luminance(blank[i]);
        ++n;
      }
    // Also guards the divisions below, which would divide by zero if no pixel had changed.
    ASSERT_GT(n, 50) << "the text draws in its box";
    // The absolute difference accepts dark text on a light box and the reverse: averages of 30 on
    // 200 pass with 170, while 150 on 200 fail with 50.
    EXPECT_GT(std::labs(box_sum / n - text_sum / n), 100) << "text " << text_sum / n << " on a box of " << box_sum / n;
  }
}

// The seven map tools and the speak button carry no words: each shows its
// picture, which the pixels of its face hold and lose without it.
TEST_F(situation_editor_display, the_map_tools_and_the_speak_button_show_their_pictures) {
  const struct {
    const char* tooltip;
    int32_t command;
  } buttons[] = {{"Zoom In", 9},          {"Zoom Out", 10},         {"Add Waypoint", 13}, {"Delete Waypoint", 14},
                 {"Set Next Waypoint", 15}, {"Move Selected", 11}, {"Move To Point", 16}, {"Speak", 6}};
  draw();
  const std::vector<uint32_t> pictured = pixels;
  std::vector<gfx_texture*> icons;
  for (const auto& b : buttons) {
    gui_rect* r = g_gui.rect_slot(1, b.command);
    ASSERT_NE(r, nullptr) << b.tooltip;
    // The pointer is kept so that the icon can be put back after the bare frame; a null one is
    // reported in the second loop.
    icons.push_back(r->icon);
    r->icon = nullptr;
  }
  draw();
  const std::vector<uint32_t> bare = pixels;
  pixels = pictured;
  for (size_t i = 0; i < std::size(buttons); ++i) {
    gui_rect* r = g_gui.rect_slot(1, buttons[i].command);
    r->icon = icons[i];
    EXPECT_NE(icons[i], nullptr) << buttons[i].tooltip;
    float x1, y1, x2, y2;
    r->shown_corners(x1, y1, x2, y2);
    // y1 is the lower edge and so the larger row, which makes this order give a positive height.
    const int face = (px(x2) - px(x1)) * (py(y1) - py(y2));
    EXPECT_GT(changed(x1, y1, x2, y2, bare), face / 10) << buttons[i].tooltip << ": a picture on its face";
  }
}

}  // namespace
