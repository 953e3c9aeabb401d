// The Video and Graphics page on a hooked display-mode list: its rows, the
// desktop's row, Accept and Cancel, the colour scheme and the tabs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx_system.h"
#include "support_gui.h"

namespace {

// A renderer name that leaves the Anti Aliasing box available; the test of that box sets an
// llvmpipe name against it.
constexpr const char* hardware_renderer = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)";

// Opens the page in a gui root of its own over a hooked mode list. modes(), schemes() and click()
// go through page, so open() has to come first, and again after root.clear(). The fixture does not
// touch g_overlay.gui_command, so a test that leaves a command there sets it back to 0.
class video_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_reset_test_hooks();
    gfx_hooks().display_mode = gfx_display_mode{1920, 1080, 60, FMT_X8R8G8B8};
    gfx_hooks().fake_display_modes = true;
    gfx_hooks().renderer = hardware_renderer;
    // Six reported modes make three rows: the 24 and 32 bit entries of one size and rate fall
    // together, and the 16 bit 800 x 600 is left out.
    gfx_hooks().display_modes = {{1280, 720, 60, 32}, {1280, 720, 60, 24}, {800, 600, 60, 16},
                                 {1920, 1080, 60, 32}, {1920, 1080, 75, 32}, {1920, 1080, 60, 24}};
    g_app.direct3d = gfx_create_system(0);
    g_app.windowed = 1;
    g_app.use_vertical_sync = 0;
    g_app.use_anti_aliasing = 0;
    g_app.hide_mouse = 0;
    g_app.use_external_camera = g_app.use_external_map = g_app.use_external_radar = g_app.use_external_horiz = 0;
    // Neither the desktop's mode nor one of the hooked list, so a test can tell whether Accept
    // wrote a mode or left this one.
    g_app.display_mode = gfx_display_mode{1024, 768, 50, FMT_X8R8G8B8};
    g_world = scene_proxie{};
    root.kind = wk_menu_bar;
  }
  void TearDown() override {
    root.clear();
    g_app.direct3d->release();
    g_app.direct3d = nullptr;
    gfx_reset_test_hooks();
    g_app.color_scheme = 0;
  }
  gui_window* open() {
    root.open_page(video_page);
    page = root.find_page(video_page);
    return page;
  }
  gui_window* modes() { return page->child_slot(0, 0); }
  gui_window* schemes() { return page->child_slot(0, 1); }
  std::vector<std::string> rows(gui_window* list) {
    std::vector<std::string> out;
    // The list holds its rows among its rects, so the kind is checked and other rects are passed
    // over.
    for (int32_t i = 0; i < list->rect_count; ++i)
      if (list->rect_at(i)->kind == rk_row) out.push_back(list->rect_at(i)->get_text());
    return out;
  }
  void click(const char* text) {
    gui_window* owner = nullptr;
    // The text is looked for among the buttons, then the boxes, then the tabs. A failed ASSERT
    // returns from this helper only; the calling test goes on.
    gui_rect* r = gui_driver::find(*page, rk_picture_button_white, text, &owner);
    if (!r) r = gui_driver::find(*page, rk_check_box, text, &owner);
    if (!r) r = gui_driver::find(*page, rk_tab, text, &owner);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *owner, *r);
  }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};

TEST_F(video_page_test, the_mode_list_has_one_row_per_size_and_rate_of_24_and_32_bits) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(rows(modes()),
            (std::vector<std::string>{"1280 x 720 x 60 hz", "1920 x 1080 x 60 hz", "1920 x 1080 x 75 hz"}));
  // The desktop's row is selected.
  EXPECT_EQ(modes()->selected_list_index(), 1);
  EXPECT_EQ(schemes()->list_item_count(), 8);
  EXPECT_EQ(schemes()->selected_list_index(), 0);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Video and Graphics"), nullptr);
}

TEST_F(video_page_test, the_list_stops_at_128_modes_and_an_empty_one_leaves_the_mode_on_accept) {
  std::vector<gfx_reported_mode> many;
  // The widths run from 640 to 2232 in steps of 8, so no two modes fall together and only the
  // limit can bring 200 down to 128.
  for (uint32_t i = 0; i < 200; ++i) many.push_back({640 + 8 * i, 480, 60, 32});
  gfx_hooks().display_modes = many;
  open();
  EXPECT_EQ(modes()->list_item_count(), 128);
  // Drops the first page, so that the next open() builds its list from the emptied hook.
  root.clear();

  gfx_hooks().display_modes.clear();
  open();
  EXPECT_EQ(modes()->list_item_count(), 0);
  EXPECT_EQ(modes()->selected_list_index(), -1);
  click("Accept");
  EXPECT_EQ(g_app.display_mode.width, 1024u);
  EXPECT_EQ(g_app.display_mode.refresh_rate, 50u);
  EXPECT_EQ(g_overlay.gui_command, 0) << "nothing differs from the opening";
}

TEST_F(video_page_test, without_sdl_video_the_fixed_table_up_to_the_desktop_is_offered) {
  gfx_hooks().fake_display_modes = false;
  // The fixed table is cut at the desktop's size, which makes the desktop's mode the last row and
  // so the selected one.
  gfx_hooks().display_mode = gfx_display_mode{1280, 1024, 60, FMT_X8R8G8B8};
  open();
  const std::vector<std::string> listed = rows(modes());
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), "640 x 480 x 60 hz");
  EXPECT_EQ(listed.back(), "1280 x 1024 x 60 hz");
  EXPECT_EQ(modes()->selected_list_index(), static_cast<int32_t>(listed.size()) - 1);
}

TEST_F(video_page_test, accept_applies_the_listed_mode_of_the_row_and_resets_only_on_a_difference) {
  struct accept_case {
    const char* name;
    int32_t row;
    bool full_screen;
    // The hooked list shrinks to one mode between the build and Accept.
    bool list_shrinks;
    gfx_display_mode mode;
    int32_t command;
  };
  const gfx_display_mode kept{1024, 768, 50, FMT_X8R8G8B8};
  // The command depends on what changed since the page opened, not on the mode stored before. Row
  // 1 is selected at opening, so accepting it turns 1024 x 768 into 1920 x 1080 and still gives
  // command 0. With row -1, or row 2 of a list now one mode long, the selection differs and gives
  // 3, but there is no mode to take and the old one stays.
  const accept_case cases[] = {
      {"the desktop row, nothing changed", 1, false, false, {1920, 1080, 60, FMT_X8R8G8B8}, 0},
      {"another row", 2, false, false, {1920, 1080, 75, FMT_X8R8G8B8}, 3},
      {"no row", -1, false, false, kept, 3},
      {"a row the list no longer has", 2, false, true, kept, 3},
      {"full screen", 1, true, false, {1920, 1080, 60, FMT_X8R8G8B8}, 3},
  };
  for (const accept_case& c : cases) {
    g_app.display_mode = kept;
    g_app.windowed = 1;
    g_overlay.gui_command = 0;
    // Set again for each case, since one case leaves a list of a single mode behind.
    gfx_hooks().display_modes = {{1280, 720, 60, 32}, {1920, 1080, 60, 32}, {1920, 1080, 75, 32}};
    open();
    modes()->select_list_item(c.row);
    if (c.full_screen) {
      // Set to 1 so that its clearing shows: after Accept in full screen the external map is off.
      g_app.use_external_map = 1;
      click("Full Screen");
      EXPECT_EQ(g_app.windowed, 0) << c.name << ": stored at the click";
      EXPECT_EQ(g_overlay.gui_command, 0) << c.name << ": applied only on Accept";
    }
    // The page has built its rows by now; the hook changes only what Accept finds when it looks
    // the row up.
    if (c.list_shrinks) gfx_hooks().display_modes = {{640, 480, 60, 32}};
    click("Accept");
    EXPECT_EQ(page->open, 0) << c.name;
    EXPECT_EQ(g_app.display_mode.width, c.mode.width) << c.name;
    EXPECT_EQ(g_app.display_mode.height, c.mode.height) << c.name;
    EXPECT_EQ(g_app.display_mode.refresh_rate, c.mode.refresh_rate) << c.name;
    EXPECT_EQ(g_overlay.gui_command, c.command) << c.name;
    if (c.full_screen) {
      EXPECT_EQ(g_app.use_external_map, 0) << c.name;
    }
    root.clear();
  }
  g_overlay.gui_command = 0;
}

TEST_F(video_page_test, a_box_is_stored_at_once_and_cancel_undoes_nothing) {
  open();
  click("Vertical Sync");
  EXPECT_EQ(g_app.use_vertical_sync, 1);
  // The box is the inverse of the stored flag: it starts out ticked for hide_mouse 0, and the
  // click that clears it stores 1.
  click("Show Mouse");
  EXPECT_EQ(g_app.hide_mouse, 1);
  click("Cancel");
  EXPECT_EQ(page->open, 0);
  EXPECT_EQ(g_app.use_vertical_sync, 1);
  EXPECT_EQ(g_overlay.gui_command, 0);
}

TEST_F(video_page_test, the_anti_aliasing_box_is_unavailable_on_a_software_rasteriser) {
  // The user's KORRIN_SOFTWARE_MSAA is put aside for the test.
  const char* variable = std::getenv("KORRIN_SOFTWARE_MSAA");
  // Copied before unsetenv, after which the pointer from getenv may no longer be read. Later the
  // pointer is only compared with null, to tell an unset variable from an empty one.
  const std::string before = variable ? variable : "";
  unsetenv("KORRIN_SOFTWARE_MSAA");
  struct box_case {
    const char* renderer;
    bool available;
  };
  for (const box_case& c : {box_case{"llvmpipe (LLVM 15.0.6, 256 bits)", false}, box_case{hardware_renderer, true}}) {
    SCOPED_TRACE(c.renderer);
    gfx_hooks().renderer = c.renderer;
    g_app.use_anti_aliasing = 0;
    g_overlay.gui_command = 0;
    ASSERT_NE(open(), nullptr);
    gui_rect* box = gui_driver::find(*page, rk_check_box, "Anti Aliasing");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pressable, c.available ? 1 : 0);
    // A box that is available with both renderers gives the normal text colour to compare with.
    const gui_rect* sync = gui_driver::find(*page, rk_check_box, "Vertical Sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(box->text_colour != sync->text_colour, !c.available) << "greyed";
    // The click goes to the box in both cases; when it is not pressable, neither the tick nor the
    // stored flag moves, and Accept finds nothing changed.
    click("Anti Aliasing");
    EXPECT_EQ(box->checked, c.available ? 1 : 0);
    EXPECT_EQ(g_app.use_anti_aliasing, c.available ? 1 : 0);
    click("Accept");
    EXPECT_EQ(g_overlay.gui_command, c.available ? 3 : 0) << "a reset only for a change";
    root.clear();
  }
  if (variable) setenv("KORRIN_SOFTWARE_MSAA", before.c_str(), 1);
  g_overlay.gui_command = 0;
  g_app.use_anti_aliasing = 0;
}

TEST_F(video_page_test, a_tab_hides_the_page_and_asks_for_its_own) {
  const struct {
    const char* tab;
    int32_t command;
  } cases[] = {{"Video", 5}, {"Sound", 6}, {"Joystick", 7}, {"Buttons", 8}, {"Keyboard", 9}};
  // The page's own tab behaves like the others: Video hides the page too and asks for command 5.
  // The next open() shows the page again.
  for (const auto& c : cases) {
    open();
    click(c.tab);
    EXPECT_EQ(page->open, 0) << c.tab;
    EXPECT_EQ(g_overlay.gui_command, c.command) << c.tab;
    g_overlay.gui_command = 0;
  }
}

TEST_F(video_page_test, another_scheme_rebuilds_the_page_on_either_root) {
  for (int32_t root_kind : {wk_menu_bar, wk_panel}) {
    g_app.color_scheme = 0;
    root.clear();
    root.kind = root_kind;
    // Cleared so that the handler checked after the update is the one the rebuild has set.
    root.handler = nullptr;
    open();
    // The scheme already active, and no row at all: nothing.
    for (int32_t row : {0, -1}) {
      schemes()->select_list_item(row);
      page->set_active_child(schemes());
      // The page's handler is called directly, in place of a mouse click; it takes the changed
      // list from the active child set just before.
      video_page(page, event_child_changed);
      EXPECT_EQ(g_overlay.gui_command, 0) << row;
    }
    schemes()->select_list_item(5);
    page->set_active_child(schemes());
    video_page(page, event_child_changed);
    EXPECT_EQ(g_app.color_scheme, 5);
    EXPECT_EQ(g_overlay.gui_command, 11);
    // The choice only leaves command 11 behind; the pages are rebuilt in this update, which picks
    // the main menu bar or the start screen by the kind of the root.
    root.update();
    EXPECT_EQ(root.handler, root_kind == wk_menu_bar ? main_menu_bar : start_screen) << root_kind;
    // Looked up again, because the pointer held so far belongs to the page before the rebuild.
    page = root.find_page(video_page);
    ASSERT_NE(page, nullptr) << root_kind;
    EXPECT_EQ(page->open, 1);
    EXPECT_EQ(schemes()->selected_list_index(), 5);
  }
  root.close();
  g_app.at_start_screen = 0;
}

}  // namespace
