/*
 * Drives the main menu bar through its layout, the page behind each entry, opening by pointer,
 * walking by F10 and the arrow keys, and the help manual. The fixture builds the bar on a root
 * window with a recording function in place of the system's shell, so choosing Manual starts no
 * program. Many tests call a menu's click handler directly to check what an entry does; the
 * pointer and keyboard tests go through the root, to check how a menu opens, keeps the input and
 * closes. Results are read from the root's child pages and from globals such as g_overlay, g_app
 * and g_world, so the tests set or restore the ones they depend on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "navigation/navigation.h"
#include "platform/fs/fs.h"
#include "situations/situation_pages.h"
#include "support_gui.h"
#include "windows/conning.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"

namespace {

// A dialog standing in front when an entry is chosen.
void front_dialog(gui_window* w, int event) {
  // Reacts to the build alone, so any change to this dialog during a test comes from the menu code
  // and not from the dialog itself.
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  }
}

// What fake_shell was asked to open, in order. It outlives a single test, so SetUp empties it.
std::vector<std::string> shell_targets;
bool shell_answer = true;
// Records the target before answering, so a refused request is still counted; shell_answer decides
// whether the caller sees success.
bool fake_shell(const char* target) {
  shell_targets.emplace_back(target);
  return shell_answer;
}

class menu_bar_test : public ::testing::Test {
 protected:
  // The bar is built last, with at_start_screen already 0, so building it counts as a rebuild
  // inside the cruise and leaves the status line alone.
  void SetUp() override {
    g_world = scene_proxie{};
    g_scene.own_vehicle = nullptr;
    g_app.at_start_screen = 0;
    g_app.panel_shown = 0;
    shell_targets.clear();
    shell_answer = true;
    set_shell_open_hook(fake_shell);
    root.set_page(main_menu_bar);
  }
  // The hook is global and would otherwise stay in force for tests outside this fixture.
  void TearDown() override { set_shell_open_hook(nullptr); }

  // The bar adds its menus before any page is opened, so child n is the menu under title n and
  // pages follow from index 7 on.
  gui_window* menu(int32_t index) { return root.child_at(index); }

  gui_rect* entry(gui_window* m, const char* name) {
    for (int32_t i = 0; i < m->rect_count; ++i)
      if (m->rect_at(i)->kind == rk_menu_entry && std::strcmp(m->rect_at(i)->get_text(), name) == 0)
        return m->rect_at(i);
    return nullptr;
  }

  // Chooses an entry as a release over it does.
  void choose(int32_t menu_index, const char* name) {
    // Setting the pressed rect and sending the click skips the pointer, so this works on a menu
    // that is closed. It shows what an entry does, not whether a user can reach it.
    gui_window* m = menu(menu_index);
    gui_rect* e = entry(m, name);
    ASSERT_NE(e, nullptr) << name;
    m->set_pressed_rect(e);
    m->handler(m, event_click);
  }

  // Takes a point in the window's own units. The refresh comes first so that the conversion to
  // root units uses the layout as drawn.
  void hover(gui_window& w, float x, float y) {
    driver.refresh(root);
    float rx, ry;
    gui_driver::to_root(w, x, y, rx, ry);
    root.hover(rx, ry);
  }

  void key(uint32_t message, int32_t code) { root.on_key_message(nullptr, message, static_cast<wparam>(code), 0); }

  gui_driver driver;
  gui root;
};

TEST_F(menu_bar_test, the_bar_holds_seven_menus_with_their_entries_in_order) {
  // Half the width and half the height of the GUI's area, whose origin is at the centre; the top
  // edge is at y = 1.5.
  const float w = 2.0f, h = 1.5f;
  EXPECT_EQ(root.kind, wk_menu_bar);
  EXPECT_EQ(root.open, 1);
  const gui_rect* bg = root.rect_at(0);
  EXPECT_EQ(bg->kind, rk_menu_background);
  EXPECT_FLOAT_EQ(bg->x1, -w);
  EXPECT_FLOAT_EQ(bg->y1, h - 0.4f);
  EXPECT_FLOAT_EQ(bg->x2, w);
  EXPECT_FLOAT_EQ(bg->y2, h);
  struct menu_case {
    const char* title;
    page_handler handler;
    std::vector<const char*> entries;
  };
  const menu_case menus[] = {
      {"Situation", menu_situation, {"Load", "Save", "Exit"}},
      {"Change", menu_change, {"Vehicle", "Weather", "Position", "Views", "Animals", "Water", "Land", "Scripts", "Replay"}},
      {"Tools",
       menu_tools,
       {"Map", "GPS", "Radar", "Sonar", "Camera", "Panels", "Parts", "Sails", "Docking", "Lights", "Telescope", "Weapons",
        "Conning"}},
      {"Design", menu_design, {"Terrain", "Vegetation", "Elevations", "Textures", "Objects", "Vehicle", "Scenery", "Titles"}},
      {"Network", menu_network, {"Connect", "Chat", "Ping", "NMEA", "Router"}},
      {"Options", menu_options, {"Video", "Sound", "Joystick", "Keyboard", "Graphics"}},
      {"Help", menu_help, {"Keys", "Manual", "About"}},
  };
  ASSERT_EQ(root.child_count, 7);
  // The bar's rects are the background, the spare strip and then the seven titles, which makes
  // nine. Title n is therefore rect 2 + n, an offset the hover tests use as well.
  ASSERT_EQ(root.rect_count, 9);
  for (int32_t n = 0; n < 7; ++n) {
    SCOPED_TRACE(menus[n].title);
    const gui_rect* title = root.rect_at(2 + n);
    EXPECT_EQ(title->kind, rk_menu_entry);
    EXPECT_STREQ(title->get_text(), menus[n].title);
    EXPECT_EQ(title->visible, 0);
    // Titles are 0.3 wide and start at the left edge: Tools, with n = 2, runs from -1.4 to -1.1.
    const float x1 = static_cast<float>(n) * 0.3f - w;
    EXPECT_NEAR(title->x1, x1, 1e-5f);
    EXPECT_NEAR(title->x2, x1 + 0.3f, 1e-5f);
    EXPECT_NEAR(title->y1, h - 0.1f, 1e-5f);
    gui_window* m = menu(n);
    EXPECT_EQ(m->kind, wk_menu);
    EXPECT_EQ(m->handler, menus[n].handler);
    const auto& names = menus[n].entries;
    const int32_t count = static_cast<int32_t>(names.size());
    // The two extra rects are the background in front of the entries and the bevelled frame after
    // them, so entry e, counted from 1, is also rect e.
    ASSERT_EQ(m->rect_count, count + 2);
    EXPECT_EQ(m->rect_at(0)->kind, rk_menu_background);
    EXPECT_NEAR(m->rect_at(0)->x1, x1, 1e-5f);
    for (int32_t e = 1; e <= count; ++e) {
      const gui_rect* r = m->rect_at(e);
      EXPECT_EQ(r->kind, rk_menu_entry);
      EXPECT_STREQ(r->get_text(), names[static_cast<size_t>(e - 1)]);
      // Entries hang below the title in steps of 0.1: the first spans 1.3 to 1.4, directly under
      // the title's lower edge at 1.4. Help has three entries, so its frame ends at 1.1.
      EXPECT_NEAR(r->y1, h - 0.1f - 0.1f * static_cast<float>(e), 1e-5f);
      EXPECT_NEAR(r->y2, h - 0.1f * static_cast<float>(e), 1e-5f);
    }
    const gui_rect* frame = m->last_rect();
    EXPECT_EQ(frame->kind, rk_plain);
    EXPECT_EQ(frame->bevelled, 1);
    EXPECT_NEAR(frame->y1, h - 0.1f - 0.1f * static_cast<float>(count), 1e-5f);
  }
  // The spare strip starts right of the last title.
  EXPECT_NEAR(root.rect_at(1)->x1, 7 * 0.3f - w, 1e-5f);
}

// A dialog accepts neither call. The bar accepts menus but not entries, which belong to the menus
// under it. A refused call must leave the counts unchanged.
TEST_F(menu_bar_test, add_menu_and_add_menu_entry_act_only_on_their_kinds) {
  gui_window plain;
  plain.set_frame(-1, -1, 1, 1, wk_dialog);
  const int32_t rects = plain.rect_count;
  plain.add_menu("Menu", menu_help);
  plain.add_menu_entry("Entry");
  EXPECT_EQ(plain.rect_count, rects);
  EXPECT_EQ(plain.child_count, 0);
  const int32_t bar_rects = root.rect_count;
  root.add_menu_entry("Entry");
  EXPECT_EQ(root.rect_count, bar_rects);
}

TEST_F(menu_bar_test, building_the_bar_ends_the_start_screen_and_gives_the_hint) {
  // Puts another page in the root first, so that the bar is built anew with the start screen flag
  // set, as on entering the cruise.
  root.set_page(front_dialog);
  g_app.at_start_screen = 1;
  g_world.set_status_text("");
  root.set_page(main_menu_bar);
  EXPECT_EQ(g_app.at_start_screen, 0);
  EXPECT_STREQ(g_world.status_text, menu_hint_text);
  const std::string hint = menu_hint_text;
  EXPECT_NE(hint.find("top edge"), std::string::npos);
  EXPECT_NE(hint.find("F10"), std::string::npos);
  // A rebuild inside the cruise leaves the status line alone.
  g_world.set_status_text("Auto Save");
  root.set_page(main_menu_bar);
  EXPECT_STREQ(g_world.status_text, "Auto Save");
}

// One row per entry that opens a page, used by both the direct test and the pointer test. The map
// handler appears twice with different flags: Position closes the front dialogs, while Map opens
// beside them.
struct entry_case {
  int32_t menu;
  const char* entry;
  page_handler page;
  bool closes_first;
};

// The entries that open a page, and whether they close the front dialogs
// first.
constexpr entry_case page_entries[] = {
    {0, "Load", load_situation_page, true},        {0, "Save", save_situation_page, true},
    {0, "Exit", quit_page, true},                  {1, "Vehicle", select_vehicles_page, true},
    {1, "Weather", weather_time_page, true},       {1, "Position", map_window_proc, true},
    {1, "Views", vehicle_views_page, true},           {1, "Animals", animals_page, true},
    {1, "Water", water_settings_page, true},       {1, "Land", land_settings_page, true},
    {1, "Scripts", script_manager_page, true},     {1, "Replay", instant_replay_page, true},
    {2, "Map", map_window_proc, false},            {2, "GPS", gps_window_proc, false},
    {2, "Radar", radar_window_proc, false},        {2, "Sonar", sonar_window_proc, false},
    {2, "Camera", external_camera_page, false},      {2, "Panels", panel_selection_page, false},
    {2, "Parts", vehicle_parts_page, false},       {2, "Sails", sails_page, false},
    {2, "Docking", dock_anchor_page, false},       {2, "Lights", lights_page, false},
    {2, "Telescope", telescope_page, false},           {2, "Weapons", weapons_page, false},
    {2, "Conning", conning_window_proc, false},    {3, "Terrain", texture_design_page, false},
    {3, "Vegetation", vegetation_design_page, false}, {3, "Objects", object_design_page, false},
    {3, "Vehicle", new_vehicle_page, false},       {3, "Titles", scenery_map_editor_page, false},
    {4, "Connect", netplay_page, false},
    {4, "Chat", chat_input_page, false},           {4, "NMEA", nmea_page, false},
    {4, "Router", router_page, false},
    {5, "Video", video_page, true},                {5, "Sound", sound_page, true},
    {5, "Joystick", joystick_page, true},          {5, "Keyboard", keyboard_page, true},
    {5, "Graphics", graphic_settings_page, true},  {6, "Keys", keys_page, false},
    {6, "About", about_page, false},
};

TEST_F(menu_bar_test, each_entry_opens_its_page_closing_the_front_dialogs_where_it_should) {
  for (const entry_case& c : page_entries) {
    SCOPED_TRACE(c.entry);
    // The bar is built afresh for each row, so a page opened by an earlier row can't satisfy the
    // check for this one.
    root.set_page(main_menu_bar);
    root.open_page(front_dialog);
    g_overlay.gui_command = 0;
    g_app.paused = 0;
    choose(c.menu, c.entry);
    gui_window* page = root.find_page(c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->open, 1);
    // Comparing two truth values checks both directions: the dialog must be gone where the table
    // says so and must still be there where it doesn't.
    EXPECT_EQ(root.find_page(front_dialog) == nullptr, c.closes_first);
    // These entries only show their page (the design pages free the camera
    // of an own vehicle, none here): no command, no edit mode, the cruise
    // goes on.
    EXPECT_EQ(g_overlay.gui_command, 0);
    EXPECT_EQ(g_gui_context.edit_mode, 0);
    EXPECT_EQ(g_app.at_start_screen, 0);
    root.close_page(quit_page);
  }
}

TEST_F(menu_bar_test, the_network_pages_show_their_own_captions) {
  const struct {
    page_handler page;
    const char* caption;
  } pages[] = {{netplay_page, "Start a netplay session"}, {nmea_page, "NMEA data output"}, {router_page, "Router Settings"}};
  for (const auto& p : pages) {
    root.open_page(p.page);
    EXPECT_NE(gui_driver::find(*root.find_page(p.page), rk_caption, p.caption), nullptr) << p.caption;
  }
}

TEST_F(menu_bar_test, design_scenery_leaves_the_cruise_asking_for_the_scenery_design_root_page) {
  // Scenery has no row in page_entries because it opens no page here. It leaves a command and the
  // start screen flag behind, and the number of children stays the same.
  const int32_t children = root.child_count;
  choose(3, "Scenery");
  EXPECT_EQ(g_overlay.gui_command, 12);
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(root.child_count, children);
  // SetUp resets at_start_screen but not gui_command, so the command would still be set when the
  // next test starts.
  g_overlay.gui_command = 0;
  g_app.at_start_screen = 0;
}

TEST_F(menu_bar_test, ping_opens_nothing) {
  const int32_t children = root.child_count;
  choose(4, "Ping");
  EXPECT_EQ(root.child_count, children);
}

TEST_F(menu_bar_test, ping_without_a_session_says_there_is_none) {
  // The message depends on the global session state, which the fixture doesn't reset, so the test
  // first makes sure that there is no session.
  ASSERT_FALSE(g_netplay.connected);
  choose(4, "Ping");
  EXPECT_STREQ(g_world.status_text, "Ping: there is no network session (Network > Connect)");
}

TEST_F(menu_bar_test, design_terrain_and_vegetation_replace_each_other_and_toggle) {
  choose(3, "Vegetation");
  ASSERT_NE(root.find_page(vegetation_design_page), nullptr);
  choose(3, "Terrain");
  EXPECT_EQ(root.find_page(vegetation_design_page), nullptr);
  ASSERT_NE(root.find_page(texture_design_page), nullptr);
  EXPECT_EQ(root.find_page(texture_design_page)->open, 1);
  // Choosing the page that is already shown hides it: it stays a child of the root with open at 0,
  // so find_page still returns it. Choosing the other design page, by contrast, removes the first.
  choose(3, "Terrain");
  EXPECT_EQ(root.find_page(texture_design_page)->open, 0);
  EXPECT_EQ(g_app.panel_shown, 0);
}

TEST_F(menu_bar_test, sound_closes_a_front_video_page_but_tools_open_beside) {
  choose(5, "Video");
  choose(5, "Sound");
  EXPECT_EQ(root.find_page(video_page), nullptr);
  // Entries under Options close the front pages, but those under Tools don't, so Sound, GPS and
  // Radar all remain at the end.
  choose(2, "GPS");
  choose(2, "Radar");
  EXPECT_NE(root.find_page(sound_page), nullptr);
  EXPECT_NE(root.find_page(gps_window_proc), nullptr);
  EXPECT_NE(root.find_page(radar_window_proc), nullptr);
}

TEST_F(menu_bar_test, other_events_and_rects_outside_the_entries_do_nothing) {
  gui_window* m = menu(6);
  const int32_t children = root.child_count;
  // pressed is a rect's index plus one, with 0 for none. So 1 is the background and rect_count the
  // frame, neither of them an entry, and the remaining values name no rect at all.
  for (int32_t pressed : {0, 1, m->rect_count, m->rect_count + 1, 99, -3}) {
    m->pressed = pressed;
    m->handler(m, event_click);
  }
  // Now a real entry is pressed, so the event alone must keep the page from opening.
  m->set_pressed_rect(entry(m, "Keys"));
  for (int event : {event_build, event_press, event_enter, event_reshown, event_close, event_answered}) m->handler(m, event);
  EXPECT_EQ(root.child_count, children);
  // The bar's own handler ignores every event but the build.
  main_menu_bar(&root, event_click);
  EXPECT_EQ(root.child_count, children);
}

TEST_F(menu_bar_test, menus_open_on_hover_and_entries_act_on_release) {
  gui_window* help = menu(6);
  gui_rect* title = root.rect_at(2 + 6);
  hover(root, (title->x1 + title->x2) * 0.5f, (title->y1 + title->y2) * 0.5f);
  EXPECT_EQ(title->visible, 1);
  gui_rect* about = entry(help, "About");
  EXPECT_EQ(about->visible, 1);
  // Pressing a title does nothing by itself.
  driver.click(root, root, *title);
  EXPECT_EQ(root.find_page(about_page), nullptr);
  // The menu has to be open again before the entry can be pressed, so the pointer returns to the
  // title after the click.
  hover(root, (title->x1 + title->x2) * 0.5f, (title->y1 + title->y2) * 0.5f);
  // The press alone must not open the page; the check between press and release pins the action to
  // the release.
  ASSERT_TRUE(driver.press(root, *help, *about));
  EXPECT_EQ(root.find_page(about_page), nullptr);
  driver.release(root);
  EXPECT_NE(root.find_page(about_page), nullptr);
  // The menu collapses after the click.
  EXPECT_EQ(about->visible, 0);
}

namespace {

// A page over the whole screen, opened after the bar as the map, radar and
// sonar windows are; it counts the presses it gets.
int screen_page_presses = 0;
// Covers the same area as the bar's own extent, so every title and entry lies over it and a click
// that misses the menu would be counted here.
void screen_page(gui_window* w, int event) {
  if (event == event_build) {
    w->set_frame(-2.0f, -1.5f, 2.0f, 1.5f, wk_dialog);
    w->open = 1;
  }
  if (event == event_press) ++screen_page_presses;
}

}  // namespace

// Every entry of every menu, opened over a page that covers the screen: the
// pointer on the title opens the menu, the pointer on the entry keeps it
// open, and a click on the entry is the menu's, not the page's.
TEST_F(menu_bar_test, every_menu_opened_over_a_later_page_takes_the_pointer_and_the_click) {
  for (const entry_case& c : page_entries) {
    SCOPED_TRACE(c.entry);
    root.set_page(main_menu_bar);
    root.open_page(screen_page);
    // The page must be the last child, opened after the menus; otherwise the test wouldn't show
    // that a menu wins over something in front of it.
    ASSERT_EQ(root.last_child()->handler, screen_page);
    screen_page_presses = 0;
    g_overlay.gui_command = 0;
    gui_window* m = menu(c.menu);
    gui_rect* title = root.rect_at(2 + c.menu);
    hover(root, (title->x1 + title->x2) * 0.5f, (title->y1 + title->y2) * 0.5f);
    gui_rect* e = entry(m, c.entry);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->visible, 1) << "the menu opens over the page";
    // Moving from the title to the entry crosses onto the part covered by the page, where the menu
    // could lose the pointer and collapse.
    hover(*m, (e->x1 + e->x2) * 0.5f, (e->y1 + e->y2) * 0.5f);
    ASSERT_EQ(e->visible, 1) << "the menu stays open with the pointer on the entry";
    // hovered_child is the child's index plus one, the same scheme as pressed.
    EXPECT_EQ(root.hovered_child, root.index_of_child(m) + 1);
    ASSERT_TRUE(driver.press(root, *m, *e));
    // Checked before the release, because the press is the moment at which the page could take the
    // click.
    EXPECT_EQ(screen_page_presses, 0);
    driver.release(root);
    gui_window* page = root.find_page(c.page);
    ASSERT_NE(page, nullptr) << "the entry acted";
    EXPECT_EQ(page->open, 1);
    EXPECT_EQ(e->visible, 0) << "the menu closed after the click";
    root.close_page(quit_page);
  }
}

// ---------------------------------------------------------------- keyboard walk

bool any_checked(const gui_window* m) {
  for (int32_t i = 0; i < m->rect_count; ++i)
    if (m->rect_at(i)->checked) return true;
  return false;
}

TEST_F(menu_bar_test, f10_walks_the_menus_while_the_gui_holds_the_keyboard) {
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  // Windows reports F10 as a system key, so it arrives as WM_SYSKEYDOWN, while the arrows, Return
  // and Escape come as WM_KEYDOWN.
  key(WM_SYSKEYDOWN, VK_F10);
  EXPECT_TRUE(g_gui_context.holds_keyboard());
  EXPECT_EQ(entry(menu(0), "Load")->visible, 1);
  EXPECT_EQ(entry(menu(0), "Load")->checked, 1);
  EXPECT_EQ(root.rect_at(2)->visible, 1);
  key(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(entry(menu(0), "Load")->visible, 0);
  EXPECT_FALSE(any_checked(menu(0)));
  EXPECT_EQ(entry(menu(1), "Vehicle")->checked, 1);
  // The walk stands on Change, menu 1. The first Left goes to Situation and the second wraps round
  // to Help, menu 6.
  key(WM_KEYDOWN, VK_LEFT);
  key(WM_KEYDOWN, VK_LEFT);
  // Round to the last menu.
  EXPECT_EQ(entry(menu(6), "Keys")->checked, 1);
  // The entries wrap too: Up from Keys, the first, lands on About, the last, and Down returns to
  // Keys.
  key(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(entry(menu(6), "About")->checked, 1);
  key(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(entry(menu(6), "Keys")->checked, 1);
  // Two steps down, from Keys over Manual to About, so that Return below opens the About page.
  key(WM_KEYDOWN, VK_DOWN);
  key(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(entry(menu(6), "About")->checked, 1);
  EXPECT_FALSE(entry(menu(6), "Keys")->checked);
  // Characters of the keys go nowhere.
  key(WM_CHAR, 'a');
  // Return acts on the checked entry and ends the walk: the keyboard is released, the check is
  // cleared and the menu is hidden.
  key(WM_KEYDOWN, VK_RETURN);
  EXPECT_NE(root.find_page(about_page), nullptr);
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  EXPECT_FALSE(any_checked(menu(6)));
  EXPECT_EQ(entry(menu(6), "About")->visible, 0);
}

TEST_F(menu_bar_test, escape_or_f10_close_the_walk_without_asking_to_quit) {
  for (int32_t closing : {VK_ESCAPE, VK_F10}) {
    key(WM_SYSKEYDOWN, VK_F10);
    key(WM_KEYDOWN, VK_DOWN);
    key(closing == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, closing);
    EXPECT_FALSE(g_gui_context.holds_keyboard()) << closing;
    // The walk must use up the key that closes it. An Escape passed on would open the quit page,
    // as the last part of this test shows it does once no walk is running.
    EXPECT_EQ(root.find_page(quit_page), nullptr) << closing;
    EXPECT_FALSE(any_checked(menu(0)));
    EXPECT_EQ(entry(menu(0), "Load")->visible, 0);
  }
  // Once closed, Escape is Escape again.
  key(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_NE(root.find_page(quit_page), nullptr);
  root.close_page(quit_page);
}

TEST_F(menu_bar_test, f10_is_not_taken_without_the_menu_bar) {
  EXPECT_TRUE(menu_bar_takes_f10(&root));
  root.set_page(front_dialog);
  EXPECT_FALSE(menu_bar_takes_f10(&root));
  // Called directly to see its answer: false means that the key was not taken and is left for
  // others.
  EXPECT_FALSE(menu_walk_key(&root, WM_SYSKEYDOWN, VK_F10));
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  // A walk whose bar was rebuilt away lets go.
  root.set_page(main_menu_bar);
  key(WM_SYSKEYDOWN, VK_F10);
  // Rebuilding replaces the menus the walk was standing on, so the walk must end instead of
  // holding the keyboard for menus that are gone.
  root.set_page(main_menu_bar);
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  EXPECT_FALSE(menu_walk_key(&root, WM_KEYDOWN, VK_LEFT));
}

// ---------------------------------------------------------------- manual

class manual_test : public menu_bar_test {
 protected:
  // The process id in the folder name keeps test runs going on at the same time out of each
  // other's files. The log is emptied because a test below searches it for the manual's path.
  void SetUp() override {
    menu_bar_test::SetUp();
    old_folder = fs_working_folder();
    folder = fs_temp_folder() + "korrin_manual_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    fs_set_working_folder(folder);
    g_app.log_text[0] = 0;
  }
  void TearDown() override {
    // The old working folder comes back before the temporary one is deleted, so the process is
    // never left working in a folder that no longer exists.
    fs_set_working_folder(old_folder);
    std::filesystem::remove_all(folder);
    menu_bar_test::TearDown();
  }
  std::string old_folder, folder;
};

TEST_F(manual_test, the_manual_opens_by_its_absolute_path) {
  std::filesystem::create_directories(folder + "/help");
  // An empty file is enough: the test's shell function doesn't read it, so what counts is that the
  // path exists.
  std::fclose(std::fopen((folder + "/help/index.htm").c_str(), "w"));
  choose(6, "Manual");
  ASSERT_EQ(shell_targets.size(), 1u);
  EXPECT_EQ(shell_targets[0][0], '/');
  // Both sides are made canonical, so a temporary folder reached through a symbolic link still
  // compares equal.
  EXPECT_EQ(std::filesystem::canonical(shell_targets[0]), std::filesystem::canonical(folder + "/help/index.htm"));
}

TEST_F(manual_test, a_missing_manual_is_logged_and_not_handed_to_the_shell) {
  choose(6, "Manual");
  EXPECT_TRUE(shell_targets.empty());
  // The log keeps the backslash spelling of the path, while the status line shows it with a
  // forward slash.
  EXPECT_NE(std::strstr(g_app.log_text, "help\\index.htm"), nullptr);
  EXPECT_STREQ(g_world.status_text, "The manual help/index.htm is missing") << "the path as this system spells it";
  EXPECT_FALSE(open_manual());
}

TEST_F(manual_test, a_manual_no_program_opens_is_told_in_the_status_line) {
  std::filesystem::create_directories(folder + "/help");
  std::fclose(std::fopen((folder + "/help/index.htm").c_str(), "w"));
  shell_answer = false;
  choose(6, "Manual");
  // The file exists, so it is handed to the shell once. The refusal comes from shell_answer, which
  // gives a different message from the one for a missing file.
  EXPECT_EQ(shell_targets.size(), 1u);
  EXPECT_STREQ(g_world.status_text, "No program could open the manual help/index.htm");
}

}  // namespace
