// The panel object: unbound gauges, the free camera's binding, the update's
// pace, the radio receivers and the page windows kept in step with the
// instrument list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_panels.h"

namespace {

// Every named slot reads nothing: false, 0 or "".
void expect_unbound(const panel& p) {
  // Slots are read by their type, so each goes through the accessor that fits: two are text, four
  // are integers and the rest are read as floats.
  for (int32_t s = 0; s < panel_named_source_count; ++s) {
    // An unbound slot is never null; it points at something that reads as zero, which lets gauges
    // read without checking first.
    ASSERT_NE(p.gauge_sources[static_cast<size_t>(s)], nullptr) << s;
    if (s == gs_scenery_name || s == gs_vehicle_name)
      EXPECT_STREQ(p.source_text(s), "") << s;
    else if (s == gs_flaps_step || s == gs_spoilers_step || s == gs_waypoint_number || s == gs_horn_until)
      EXPECT_EQ(p.source_int(s), 0) << s;
    else
      EXPECT_EQ(p.source_float(s), 0.0f) << s;  // a bool's byte reads as a zero float too
  }
  for (int32_t s = panel_named_source_count; s < panel_gauge_source_count; ++s)
    EXPECT_EQ(p.source_float(s), 0.0f) << s;
}

TEST(panel_object, a_new_panel_reads_nothing_and_has_its_placement_defaults) {
  const panel p;
  expect_unbound(p);
  EXPECT_EQ(p.frame, nullptr);
  EXPECT_EQ(p.gama, 1.0f);
  EXPECT_EQ(p.scale, 1.0f);
  EXPECT_EQ(p.cfg_scale, 1.0f);
  // Receivers are instrument indices, so "none" has to be -1; 0 is the first instrument.
  EXPECT_EQ(p.adf_receiver, -1);
  EXPECT_EQ(p.nav2_receiver, -1);
  EXPECT_EQ(p.title[0], 0);
}

TEST(panel_object, a_cleared_panel_reads_nothing_again) {
  panel p;
  const float speed = 12;
  const char name[] = "Bay";
  const uint8_t on = 1;
  // A slot holds only the address of its value, here locals of the test, so clearing must drop
  // these addresses and not just zero what they point to.
  p.gauge_sources[gs_speed] = &speed;
  p.gauge_sources[gs_scenery_name] = name;
  p.gauge_sources[gs_engine_on] = &on;
  std::snprintf(p.name, sizeof p.name, "%s", "kept");
  // Clearing unbinds the sources but leaves the panel's name alone.
  p.clear();
  expect_unbound(p);
  EXPECT_STREQ(p.name, "kept");
}

TEST(panel_object, without_an_own_vehicle_the_default_panel_reads_the_free_camera) {
  // The scene is a global, so the state the binding depends on is set here and not assumed.
  g_scene.own_vehicle = nullptr;
  g_scene.bind_panel_gauges();
  const panel& p = g_scene.panel;
  const struct {
    int32_t slot;
    const void* value;
  } bound[] = {
      {gs_speed, &g_scene.panel_values[0]},       {gs_altitude, &g_scene.panel_values[1]},
      {gs_vertical_speed, &g_scene.panel_values[2]}, {gs_heading, &g_scene.panel_values[3]},
      {gs_depth, &g_world.camera_height},         {gs_camera_east, &g_world.camera_east},
      {gs_camera_north, &g_world.camera_north},   {gs_scenery_name, g_world.scenery_name},
      {gs_apparent_wind_angle, &g_scene.panel_values[4]}, {gs_apparent_wind_speed, &g_scene.panel_values[5]},
  };
  // Supplies the address expected in every slot absent from the table, so a slot bound by mistake
  // fails as surely as one left out. Addresses are compared, which works because panels share
  // their unbound sources.
  const panel unbound;
  for (int32_t s = 0; s < panel_gauge_source_count; ++s) {
    const void* expected = unbound.gauge_sources[static_cast<size_t>(s)];
    for (const auto& b : bound)
      if (b.slot == s) expected = b.value;
    EXPECT_EQ(p.gauge_sources[static_cast<size_t>(s)], expected) << s;
  }
}

// Counts per-frame events of a page.
int frame_events_seen = 0;
void counting_page(gui_window* w, int event) {
  // The flag is set on the build event, so the window takes per-frame events from then on.
  if (event == event_build) w->frame_events = 1;
  if (event == event_frame) ++frame_events_seen;
}

// A panel whose instruments have these types (no models).
void add_typed(panel& p, std::initializer_list<int32_t> types) {
  // Slot and count change together, and the pages are rebuilt only after the list is complete,
  // because pages and receivers are worked out from it.
  for (int32_t t : types) {
    auto* i = new instrument;
    i->type = t;
    std::snprintf(i->name, sizeof i->name, "type%d", t);
    p.instruments[static_cast<size_t>(p.instrument_count++)] = i;
  }
  p.rebuild_pages();
}

TEST(panel_object, two_updates_within_30_ms_run_once) {
  panel p;
  ASSERT_TRUE(create_frame(nullptr, &p.frame, "board"));
  add_typed(p, {206});
  ASSERT_EQ(p.page_count, 1);
  p.pages[0]->set_page(counting_page);
  // Reset after the page is installed, so only events sent by the updates below are counted.
  frame_events_seen = 0;
  // A clock that went back counts by its distance too.
  const struct {
    int32_t now;
    bool runs;
    int events;
  } steps[] = {{1000, true, 1}, {1020, false, 1}, {1029, false, 1}, {1030, true, 2}, {1031, false, 2}, {500, true, 3}};
  // The distance is measured from the last update that ran, not from the last call. After 1000,
  // the calls at 1020 and 1029 are skipped and 1030 runs; 1031 is then 1 ms away. 500 is 530 ms
  // away and runs.
  for (const auto& s : steps) {
    // 7 is a marker: an update that runs overwrites it with -1, as this panel has no ADF, and a
    // skipped one leaves it.
    g_world.tuned_adf = 7;
    g_world.now_ms = s.now;
    p.update();
    EXPECT_EQ(frame_events_seen, s.events) << s.now;
    EXPECT_EQ(p.last_update == s.now, s.runs) << s.now;
    EXPECT_EQ(g_world.tuned_adf, s.runs ? -1 : 7) << s.now;
  }
  // A board outside the view updates its clock but not its pages.
  p.frame->visible = false;
  // 1500 ms after the last run, so the pace cannot be what holds the page event back.
  g_world.now_ms = 2000;
  p.update();
  EXPECT_EQ(frame_events_seen, 3);
  EXPECT_EQ(p.last_update, 2000);
}

TEST(panel_object, radios_take_their_receivers_in_file_order) {
  constexpr int32_t adf = 23, rmi = 24, vor = 25, ils = 26, adi = 28, hsi = 29;
  // Expected values are instrument indices, -1 for none. One instrument can fill two places: in
  // {ils, vor} the first is both the ILS receiver and NAV 1. In {adi, vor} the adi takes the ILS
  // place but not NAV 1, and the vor behind it becomes NAV 2.
  const struct {
    std::vector<int32_t> types;
    int32_t adf_slot, ils_slot, nav1, nav2;
  } cases[] = {
      {{adf, rmi}, 0, -1, -1, -1},
      {{rmi, adf}, 0, -1, -1, -1},
      {{vor, ils}, -1, 1, 0, 1},
      {{ils, vor}, -1, 0, 0, 1},
      {{adi, vor}, -1, 0, -1, 1},
      {{hsi, hsi, vor}, -1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    panel p;
    for (int32_t t : c.types) add_typed(p, {t});
    // The pages were already rebuilt after each addition; one more rebuild must give the same
    // receivers and not hand out further ones.
    p.rebuild_pages();
    EXPECT_EQ(p.adf_receiver, c.adf_slot) << c.types[0];
    EXPECT_EQ(p.ils_receiver, c.ils_slot) << c.types[0];
    EXPECT_EQ(p.nav1_receiver, c.nav1) << c.types[0];
    EXPECT_EQ(p.nav2_receiver, c.nav2) << c.types[0];
  }
}

// Records which page windows were closed.
std::vector<const gui_window*> closed;
void recording_page(gui_window* w, int event) {
  if (event == event_close) closed.push_back(w);
}

TEST(panel_object, removing_an_instrument_closes_every_page_and_builds_the_rest_again) {
  panel p;
  // Pages belong to instruments 0 and 2, the digital gauge is 1 and the vor is 3. Removing
  // instrument 0 moves the others down by one: the remaining page belongs to 1 and the vor is 2.
  add_typed(p, {206, 101, 206, 25});
  ASSERT_EQ(p.page_count, 2);
  EXPECT_EQ(p.digital_count, 1);
  EXPECT_EQ(p.nav1_receiver, 3);
  std::vector<const gui_window*> before;
  for (int k = 0; k < p.page_count; ++k) {
    // The handler is swapped directly, after the windows were built, so the recorder sees their
    // closing.
    p.pages[static_cast<size_t>(k)]->handler = recording_page;
    // Kept for comparing addresses only; the old windows must not be followed once the removal has
    // closed them.
    before.push_back(p.pages[static_cast<size_t>(k)]);
  }
  const instrument* second = p.instruments[1];
  closed.clear();
  p.remove_instrument(0);

  EXPECT_EQ(closed, before) << "event 7 to every old page, in order";
  ASSERT_EQ(p.instrument_count, 3);
  EXPECT_EQ(p.instruments[0], second);
  EXPECT_EQ(p.instruments[3], nullptr);
  ASSERT_EQ(p.page_count, 1);
  EXPECT_EQ(p.page_instrument[0], 1);
  // The new window was built by its page (event 0).
  EXPECT_EQ(p.pages[0]->handler, instrument_page_handler(206, false));
  EXPECT_GT(p.pages[0]->rect_count, 0);
  EXPECT_EQ(p.pages[1], nullptr);
  EXPECT_EQ(p.digital_count, 1);
  EXPECT_EQ(p.nav1_receiver, 2);

  // Indices outside the list are ignored. 3 was valid before the removal and is now one past the
  // end.
  p.remove_instrument(3);
  p.remove_instrument(-1);
  EXPECT_EQ(p.instrument_count, 3);
}

TEST(panel_object, each_page_type_opens_its_page_on_either_kind_of_panel) {
  // Runs past the last ordinary page type, 214, so that the gap up to 250 is shown to open
  // nothing.
  for (int32_t t = 201; t <= 250; ++t) {
    const bool has_page = t <= 214 || t == 250;
    EXPECT_EQ(instrument_page_handler(t, true) != nullptr, has_page) << t;
    EXPECT_EQ(instrument_page_handler(t, false) != nullptr, has_page) << t;
  }
  // Radar and autopilot differ between boats and aircraft.
  EXPECT_NE(instrument_page_handler(203, true), instrument_page_handler(203, false));
  EXPECT_NE(instrument_page_handler(205, true), instrument_page_handler(205, false));
  EXPECT_EQ(instrument_page_handler(101, false), nullptr);
}

}  // namespace
