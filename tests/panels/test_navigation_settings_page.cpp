// The radio tuning box on the default panel: rows and frequencies as the
// table gives them, the receivers refusing what they cannot take, the DME
// read-outs, the search, the reset and a row of a table that changed under
// the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "support_gauges.h"
#include "windows/sim_pages.h"

namespace {

struct navigation_settings : ::testing::Test {
  gui_window page;

  void SetUp() override {
    const struct {
      int32_t kind;
      const char* name;
      float frequency;
    } table[] = {{1, "SBY", 375.0f}, {2, "WHL", 113.9f}, {3, "ISBH", 109.5f}, {1, "HELI", 9.5f}, {0, "OLD", 1.0f}};
    int32_t i = 0;
    for (const auto& t : table) {
      navaid& n = g_world.navaids[static_cast<size_t>(i++)];
      n = navaid{};
      n.kind = t.kind;
      std::snprintf(n.name, sizeof n.name, "%s", t.name);
      n.values[1] = t.frequency;
    }
    g_world.navaid_count = i;
    g_scene.own_vehicle = nullptr;
    g_app.panel_shown = 1;
    // An ADF and an ILS receiver, which is also NAV 1; no NAV 2.
    for (const auto& [name, type] : {std::pair{"adf", 23}, std::pair{"ils", 26}})
      add_code_gauge(g_scene.panel, name, type, 1);
    g_scene.panel.rebuild_pages();
    page.handler = navigation_settings_page;
    navigation_settings_page(&page, event_build);
  }
  void TearDown() override {
    page.clear();
    g_scene.panel.clear();
    g_app.panel_shown = 0;
    g_world.navaid_count = 0;
  }
  gui_rect* button(const char* text, int nth = 0) {
    for (int32_t i = 0; i < page.rect_count; ++i)
      if (gui_rect* r = page.rect_at(i); r && r->kind == rk_picture_button_white && std::strcmp(r->get_text(), text) == 0)
        if (nth-- == 0) return r;
    return nullptr;
  }
  // The field right of a label, or the DME fields by their place.
  const char* field_text(const char* label) {
    for (int32_t i = 0; i < page.rect_count; ++i) {
      const gui_rect* l = page.rect_at(i);
      if (!l || l->kind != rk_label || std::strcmp(l->get_text(), label) != 0) continue;
      for (int32_t j = 0; j < page.rect_count; ++j)
        if (const gui_rect* f = page.rect_at(j); f && f->kind == rk_drop_field && f->y1 == l->y1 && f->x1 < -0.3f)
          return f->get_text();
    }
    return "";
  }
  const char* dme2_text() {
    for (int32_t j = 0; j < page.rect_count; ++j)
      if (const gui_rect* f = page.rect_at(j); f && f->kind == rk_drop_field && f->x1 > -0.2f) return f->get_text();
    return "";
  }
  gui_window* list() { return page.child_slot(0, 1); }
  void press(gui_rect* r) {
    ASSERT_NE(r, nullptr);
    page.set_pressed_rect(r);
    navigation_settings_page(&page, event_click);
  }
  void select_and_press(int32_t row, const char* text, int nth) {
    list()->select_list_item(row);
    press(button(text, nth));
  }
};

TEST_F(navigation_settings, one_row_per_navaid_in_table_order) {
  ASSERT_NE(list(), nullptr);
  ASSERT_EQ(list()->list_item_count(), 5);
  const char* rows[] = {"ADF  SBY  375.00", "VOR  WHL  113.90", "ILS  ISBH  109.50", "ADF  HELI  009.50",
                        "---  OLD  001.00"};
  for (int32_t i = 0; i < 5; ++i) {
    list()->select_list_item(i);
    EXPECT_STREQ(list()->selected_item_text(), rows[i]) << i;
  }
  EXPECT_STREQ(field_text("ADF"), "000.00");
  EXPECT_STREQ(field_text("NAV 1"), "000.00");
  EXPECT_STREQ(field_text("DME 1/2"), "0.0 nm");
}

TEST_F(navigation_settings, the_receivers_take_only_their_kind) {
  struct tune_case {
    const char* name;
    int32_t row;
    int nth;  // which "<< Select": 0 ADF, 1 NAV 1, 2 NAV 2
    const char* field;
    const char* shown;
  };
  const tune_case cases[] = {
      {"a VOR on the ADF is refused", 1, 0, "ADF", "000.00"},
      {"an NDB on the ADF", 3, 0, "ADF", "  9.50"},
      {"an ILS on NAV 1 with an ILS receiver", 2, 1, "NAV 1", "109.50"},
      {"a navaid of no kind is refused", 4, 1, "NAV 1", "109.50"},
      {"no NAV 2 receiver", 1, 2, "NAV 2", "000.00"},
  };
  for (const tune_case& c : cases) {
    SCOPED_TRACE(c.name);
    select_and_press(c.row, "<< Select", c.nth);
    EXPECT_STREQ(field_text(c.field), c.shown);
  }
  // A rebuild reads the tuning back from the panel.
  navigation_settings_page(&page, event_build);
  EXPECT_STREQ(field_text("ADF"), "  9.50");
  EXPECT_STREQ(field_text("NAV 1"), "109.50");
}

TEST_F(navigation_settings, dme_shows_the_distance_of_nav1_in_miles) {
  select_and_press(1, "<< Select", 1);
  ASSERT_STREQ(field_text("NAV 1"), "113.90");
  for (int32_t k = 0; k < g_scene.panel.instrument_count; ++k)
    if (instrument* i = g_scene.panel.instruments[static_cast<size_t>(k)]) i->beacon_distance = 5556;
  navigation_settings_page(&page, event_draw);
  EXPECT_STREQ(field_text("DME 1/2"), "3.0 nm");
  EXPECT_STREQ(dme2_text(), "0.0 nm");
}

TEST_F(navigation_settings, the_search_upper_cases_and_selects_the_first_match) {
  struct search_case {
    const char* typed;
    const char* field;
    int32_t row;
  };
  const search_case cases[] = {{"hel", "HEL", 3}, {"113", "113", 1}, {"sb", "SB", 0}, {"zzz", "ZZZ", -1}};
  gui_rect* search = nullptr;
  for (int32_t i = 0; i < page.rect_count; ++i)
    if (gui_rect* r = page.rect_at(i); r && r->kind == rk_edit) search = r;
  ASSERT_NE(search, nullptr);
  EXPECT_STREQ(search->get_text(), "Type here to search");
  for (const search_case& s : cases) {
    search->set_text(s.typed);
    navigation_settings_page(&page, event_enter);
    EXPECT_STREQ(search->get_text(), s.field);
    EXPECT_EQ(list()->selected_list_index(), s.row) << s.typed;
  }
}

TEST_F(navigation_settings, reset_clears_tuning_and_knobs) {
  select_and_press(0, "<< Select", 0);
  select_and_press(1, "<< Select", 1);
  for (int32_t k = 0; k < g_scene.panel.instrument_count; ++k)
    if (instrument* i = g_scene.panel.instruments[static_cast<size_t>(k)]) i->knob = 1.5f;
  press(button("Reset"));
  EXPECT_STREQ(field_text("ADF"), "000.00");
  EXPECT_STREQ(field_text("NAV 1"), "000.00");
  int32_t station = 0;
  EXPECT_FALSE(g_world.get_nav_station(&station, 1));
  for (int32_t k = 0; k < g_scene.panel.instrument_count; ++k)
    if (const instrument* i = g_scene.panel.instruments[static_cast<size_t>(k)]) {
      EXPECT_EQ(i->knob, 0.0f);
    }
}

TEST_F(navigation_settings, a_row_of_a_table_that_changed_is_refused) {
  // Another scenery's table of three: row 3 names nothing now, and row 0
  // another navaid than the list shows.
  g_world.navaid_count = 3;
  std::snprintf(g_world.navaids[0].name, sizeof g_world.navaids[0].name, "%s", "GUL");
  select_and_press(3, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "000.00");
  select_and_press(0, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "000.00");
  // The rebuilt page lists the new table and tunes from it.
  navigation_settings_page(&page, event_build);
  EXPECT_EQ(list()->list_item_count(), 3);
  select_and_press(0, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "375.00");
}

TEST_F(navigation_settings, a_row_naming_another_beacon_of_a_table_as_long_is_refused) {
  // A new scenery with as many navaids: row 0 (SBY 375 on the list) is now
  // another scenery's beacon; row 3 still names HELI.
  navaid& other = g_world.navaids[0];
  std::snprintf(other.name, sizeof other.name, "%s", "GUL");
  other.values[1] = 280.0f;
  select_and_press(0, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "000.00");
  select_and_press(3, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "  9.50");
  // The rebuilt page lists the new beacon and tunes it.
  navigation_settings_page(&page, event_build);
  select_and_press(0, "<< Select", 0);
  EXPECT_STREQ(field_text("ADF"), "280.00");
}

}  // namespace
