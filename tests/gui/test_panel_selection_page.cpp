// The Panel Selection page over a fixture panels folder: the rows, the file
// a row loads, a failed load, and the corner and scale at two screen sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx_device.h"
#include "support_gui.h"

namespace {

// Holds a widget tree, a driver for clicks and the page under test. The panel switch, panel file
// name and status text are globals that outlive a test, so they are blanked both before and after
// each one.
class panel_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.panel_shown = 0;
    g_scene.current_panel_file[0] = 0;
    g_world.status_text[0] = 0;
    root.kind = wk_menu_bar;
  }
  void TearDown() override {
    root.clear();
    g_app.panel_shown = 0;
    g_scene.current_panel_file[0] = 0;
    g_world.status_text[0] = 0;
  }
  // Leaves page null when the page was not made. The pointer belongs to root, so after
  // root.clear() it must not be used until the next open().
  gui_window* open() {
    root.open_page(panel_selection_page);
    page = root.find_page(panel_selection_page);
    return page;
  }
  gui_window* list() { return page->child_slot(0, 0); }
  std::vector<std::string> rows() { return list_rows(*list()); }
  // Selects the row directly and hands the page its change event, so no mouse handling is
  // involved. The list has to be the active child before the handler runs.
  void choose(int32_t row) {
    list()->select_list_item(row);
    page->set_active_child(list());
    panel_selection_page(page, event_child_changed);
  }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};

TEST_F(panel_page_test, rows_are_the_panel_files_sorted_without_extension) {
  work_folder folder;
  for (const char* name : {"panels/Zeta.cfg", "panels/alpha.cfg", "panels/Mid.cfg", "panels/notes.txt"})
    folder.write(name, "compass panel_name\n");
  // A folder whose name ends in .cfg must not become a row.
  folder.make_folder("panels/boats.cfg");
  // "panels\<name>.cfg" of 128 characters: too long for the scene's panel
  // file name, so never offered.
  folder.write("panels/" + std::string(128 - 11, 'n') + ".cfg", "");
  // "panels\" is 7 characters and ".cfg" is 4, so 116 letters make a path of 127, the longest that
  // is still listed.
  folder.write("panels/" + std::string(127 - 11, 'k') + ".cfg", "");
  ASSERT_NE(open(), nullptr);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Panel Selection"), nullptr);
  // The order ignores case: sorting by byte value would put Mid and Zeta ahead of alpha.
  EXPECT_EQ(rows(), (std::vector<std::string>{"alpha", std::string(116, 'k'), "Mid", "Zeta"}));
  EXPECT_EQ(list()->selected_list_index(), -1);
  for (const std::string& r : rows()) EXPECT_EQ(r.find(".cfg"), std::string::npos) << r;
}

TEST_F(panel_page_test, an_empty_or_missing_folder_lists_nothing_and_the_default_panel_still_loads) {
  // The first pass has no panels folder at all, the second has an empty one.
  for (bool made : {false, true}) {
    SCOPED_TRACE(made);
    work_folder folder;
    if (made) folder.make_folder("panels");
    open();
    EXPECT_TRUE(rows().empty());
    root.clear();
  }
  work_folder folder;
  folder.write("panels/compass.cfg", "compass panel_name\n");
  open();
  gui_window* owner = nullptr;
  gui_rect* button = gui_driver::find(*page, rk_picture_button_white, "Default Panel", &owner);
  ASSERT_NE(button, nullptr);
  driver.click(root, *owner, *button);
  EXPECT_STREQ(g_scene.current_panel_file, "panels\\compass.cfg");
  EXPECT_EQ(g_app.panel_shown, 1);
}

TEST_F(panel_page_test, a_row_loads_its_file_and_shows_the_panel) {
  work_folder folder;
  // The panel's name comes from the text inside the file, so "launch" is expected although the row
  // reads "boat".
  folder.write("panels/boat.cfg", "launch panel_name\n0 panel_gama\n");
  open();
  choose(0);
  EXPECT_STREQ(g_scene.current_panel_file, "panels\\boat.cfg");
  EXPECT_STREQ(g_scene.panel.name, "launch");
  EXPECT_EQ(g_app.panel_shown, 1);
  EXPECT_NE(g_scene.panel.frame, nullptr);
  EXPECT_EQ(g_world.status_text[0], 0);
}

TEST_F(panel_page_test, a_panel_that_does_not_load_keeps_the_switch_and_says_so) {
  work_folder folder;
  folder.write("panels/gone.cfg", "x panel_name\n");
  open();
  // The row was listed while the file existed, so choosing it now reaches the load and fails
  // there.
  std::filesystem::remove(folder.path() + "/panels/gone.cfg");
  choose(0);
  EXPECT_EQ(g_app.panel_shown, 0);
  EXPECT_STREQ(g_world.status_text, "Failed to load panels/gone.cfg");
}

TEST_F(panel_page_test, the_page_keeps_its_share_of_the_height_in_the_top_right_corner) {
  struct size_case {
    uint32_t width, height;
    float half_x, half_y;
  };
  for (const size_case& c : {size_case{1280, 720, 2.0f, 1.5f}, size_case{1920, 1080, 3.0f, 2.25f}}) {
    SCOPED_TRACE(c.height);
    gfx_device* device = nullptr;
    set_headless(true);
    ASSERT_EQ(gfx_create_null_device(c.width, c.height, &device), S_OK);
    g_app.device = device;
    g_overlay.base_text_scale_x = c.half_x;
    g_overlay.base_text_scale_y = c.half_y;
    open();
    // At a height of 720 the scale is 720 / 780, about 0.923, which puts the window's origin at x
    // = 2.0 - 0.3 * 0.923, about 1.723.
    const float s = static_cast<float>(c.height) / 780.0f;
    EXPECT_NEAR(page->local.m[0][0], s, 1e-5f);
    EXPECT_NEAR(page->local.m[1][1], s, 1e-5f);
    // The window's top right corner (0.3, 0.58) lands on the screen's.
    EXPECT_NEAR(page->local.m[3][0] + 0.3f * s, c.half_x, 1e-5f);
    EXPECT_NEAR(page->local.m[3][1] + 0.58f * s, c.half_y, 1e-5f);
    root.clear();
    // The pages are dropped and the global pointer is cleared before the release, so neither
    // outlasts the device.
    g_app.device = nullptr;
    device->release();
  }
}

}  // namespace
