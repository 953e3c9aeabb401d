// The performance chart on a hand-made boat with its folder in a fixture
// folder: the flat default and what Save writes, the efficiency at a
// throttle, picking and dragging points, short and bad files, and a save
// that cannot replace the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// A relative path: fopen and chmod below use it as it stands, so it only resolves while the
// fixture's folder is the current one.
constexpr const char* profile_path = "vehicles/Panel Boat/profile.csv";

class performance_chart_page_test : public vehicle_panel_test {
 protected:
  // The selected point and the status text are globals. Both are cleared so that a selection or
  // message found by a test comes from its own actions.
  void SetUp() override {
    vehicle_panel_test::SetUp();
    folder.make_folder("vehicles/Panel Boat");
    chart_selected_point = 0;
    g_world.status_text[0] = 0;
  }
  gui_rect* area() { return page->rect_slot(6, 1); }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_white, text); }
  // A press (or a drag) of the pointer at chart units (x, y).
  void pointer_event(float x, float y, int event) {
    // Offsets count from the rect's first corner, so x1 + offset_x gives back x in chart units.
    // The rect must also be set as the pressed one before the page gets the event.
    gui_rect* r = area();
    r->offset_x = x - r->x1;
    r->offset_y = y - r->y1;
    page->set_pressed_rect(r);
    performance_chart_page(page, event);
  }
  // Opened in binary so that the \r\n endings stay in the strings and can be compared. A missing
  // file gives an empty list, the same as an empty file.
  std::vector<std::string> lines(const char* relative) {
    std::vector<std::string> out;
    FILE* f = std::fopen(relative, "rb");
    if (!f) return out;
    char line[512];
    while (std::fgets(line, sizeof line, f)) out.emplace_back(line);
    std::fclose(f);
    return out;
  }
  // A profile file with a header and the rows given.
  void write_profile(const std::vector<std::string>& rows) {
    std::string text = "Throttle, Efficiency\r\n";
    for (const std::string& r : rows) text += r + "\r\n";
    folder.write(profile_path, text);
  }

  work_folder folder;
};

TEST_F(performance_chart_page_test, a_vehicle_without_profile_is_flat_and_save_writes_22_lines_the_vehicle_reads) {
  open(performance_chart_page);
  for (int32_t i = 0; i < chart_point_count; ++i) EXPECT_FLOAT_EQ(chart_efficiency[i], 1.0f) << i;
  EXPECT_FALSE(boat->main_element->has_thrust_profile);
  click(button("Save Profile"));
  const std::vector<std::string> saved = lines(profile_path);
  ASSERT_EQ(saved.size(), 22u);
  EXPECT_EQ(saved[0], "Throttle, Efficiency\r\n");
  EXPECT_EQ(saved[1], "-1.00, 1.00\r\n");
  EXPECT_EQ(saved[11], "0.00, 1.00\r\n");
  EXPECT_EQ(saved[21], "1.00, 1.00\r\n");
  EXPECT_TRUE(boat->main_element->has_thrust_profile) << "read back at once";
  click(button("Delete Profile"));
  EXPECT_FALSE(folder.exists(profile_path));
  EXPECT_FALSE(boat->main_element->has_thrust_profile);
}

// An input of 0 to 1 spans the whole chart, whose own throttle axis runs from -1 to 1, so the
// place among the points is input x 20. With efficiencies of 0.05 x i the result equals the input:
// 0.75 falls on point 15, which gives 0.75.
TEST_F(performance_chart_page_test, the_throttle_mark_takes_the_efficiency_between_its_two_points) {
  open(performance_chart_page);
  for (int32_t i = 0; i < chart_point_count; ++i) chart_efficiency[i] = 0.05f * static_cast<float>(i);
  struct throttle_case {
    float input, efficiency;
  };
  for (const throttle_case c : {throttle_case{0.75f, 0.75f}, throttle_case{0.775f, 0.775f}, throttle_case{1.0f, 1.0f},
                                throttle_case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.input);
    EXPECT_NEAR(chart_efficiency_at(c.input), c.efficiency, 1e-5f);
  }
  // Uneven neighbours show the blending: 0.775 x 20 = 15.5, half way from 0.2 to 0.6, gives 0.4,
  // while 0.75 lands exactly on point 15 and takes nothing from point 16.
  chart_efficiency[15] = 0.2f;
  chart_efficiency[16] = 0.6f;
  EXPECT_NEAR(chart_efficiency_at(0.775f), 0.4f, 1e-5f) << "the mean of points 15 and 16";
  EXPECT_NEAR(chart_efficiency_at(0.75f), 0.2f, 1e-5f);
  boat->throttle = 0.775f;
  performance_chart_page(page, event_draw);  // with the mark and the vehicle's texts
}

TEST_F(performance_chart_page_test, a_throttle_beyond_the_chart_takes_the_efficiency_at_its_nearer_end) {
  open(performance_chart_page);
  // The ramp makes the ends differ, 0 at point 0 and 1 at point 20, so the result tells which end
  // was used. NaN has no nearer end and is expected to take the lower one.
  for (int32_t i = 0; i < chart_point_count; ++i) chart_efficiency[i] = 0.05f * static_cast<float>(i);
  struct throttle_case {
    float input, efficiency;
  };
  for (const throttle_case c : {throttle_case{std::nanf(""), 0.0f}, throttle_case{INFINITY, 1.0f},
                                throttle_case{-INFINITY, 0.0f}, throttle_case{1e30f, 1.0f},
                                throttle_case{-1e30f, 0.0f}}) {
    SCOPED_TRACE(c.input);
    EXPECT_FLOAT_EQ(chart_efficiency_at(c.input), c.efficiency);
  }
  // No value is checked here; drawing the mark and texts just has to get through a throttle that
  // is not a number.
  boat->throttle = std::nanf("");
  performance_chart_page(page, event_draw);
}

TEST_F(performance_chart_page_test, a_press_near_two_points_takes_the_lower_and_a_drag_sets_its_efficiency) {
  open(performance_chart_page);
  // Points 0 and 1 stand at (-1, 1) and (-0.9, 1), so the press is equally far from both.
  // chart_selected_point counts from 1 and keeps 0 for none, so 1 means point 0.
  pointer_event(-0.95f, 1.02f, event_press);
  EXPECT_EQ(chart_selected_point, 1) << "0.05 from points 0 and 1";
  pointer_event(-0.93f, 0.4f, event_drag);
  EXPECT_FLOAT_EQ(chart_efficiency[0], 0.4f);
  EXPECT_FLOAT_EQ(chart_throttle[0], -1.0f) << "the throttle stays";
  EXPECT_FLOAT_EQ(chart_efficiency[1], 1.0f);
  // Point 15 is at x = 0.5 but its efficiency is 1, half a unit above the press. The miss clears
  // the selection, which is why the following drag changes nothing.
  pointer_event(0.5f, 0.5f, event_press);
  EXPECT_EQ(chart_selected_point, 0) << "nothing there";
  pointer_event(0.5f, 0.3f, event_drag);
  EXPECT_FLOAT_EQ(chart_efficiency[15], 1.0f);
  click(button("Reset Profile"));
  EXPECT_FLOAT_EQ(chart_efficiency[0], 1.0f);
}

// Ten rows cover points 0 to 9 of the 21. The bad row must not shift the ones after it: point 3
// keeps its default pair of -0.7 and 1, and point 9 still gets its own row.
TEST_F(performance_chart_page_test, a_short_file_changes_its_points_and_a_bad_row_keeps_its_point) {
  std::vector<std::string> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(std::to_string(-1.0 + 0.1 * i) + ", 0.5");
  rows[3] = "nan, inf";
  write_profile(rows);
  // The profile has to be on disk before this, since opening the page is what loads it.
  open(performance_chart_page);
  EXPECT_FLOAT_EQ(chart_efficiency[0], 0.5f);
  EXPECT_FLOAT_EQ(chart_efficiency[9], 0.5f);
  EXPECT_FLOAT_EQ(chart_efficiency[3], 1.0f) << "not a finite row";
  EXPECT_FLOAT_EQ(chart_throttle[3], -0.7f);
  EXPECT_FLOAT_EQ(chart_efficiency[10], 1.0f) << "past the file's rows";
  click(button("Save Profile"));
  for (const std::string& line : lines(profile_path)) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
}

TEST_F(performance_chart_page_test, a_save_that_cannot_replace_the_file_keeps_it_and_says_so) {
  write_profile({"-1.00, 0.70"});
  // Read-only mode is what makes the save fail.
  ASSERT_EQ(::chmod(profile_path, 0444), 0);
  open(performance_chart_page);
  chart_efficiency[0] = 0.2f;
  click(button("Save Profile"));
  const std::vector<std::string> kept = lines(profile_path);
  // Two lines are the header and the single row written above; a save that went through would have
  // left 22.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1], "-1.00, 0.70\r\n");
  EXPECT_NE(std::strstr(g_world.status_text, "profile"), nullptr) << g_world.status_text;
  ::chmod(profile_path, 0644);
}

TEST_F(performance_chart_page_test, without_an_own_vehicle_the_file_buttons_do_nothing) {
  // Ownership is dropped before the page opens. The points can still be set, so the 0.3 that
  // survives Load Profile shows that the button neither read a file nor went back to the flat
  // default.
  own(nullptr);
  open(performance_chart_page);
  click(button("Save Profile"));
  EXPECT_FALSE(folder.exists(profile_path));
  chart_efficiency[2] = 0.3f;
  click(button("Load Profile"));
  EXPECT_FLOAT_EQ(chart_efficiency[2], 0.3f);
}

}  // namespace
