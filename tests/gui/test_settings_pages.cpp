// The Graphic and Land settings pages: every check box against its live
// flag, the clicks with side effects, the slider mappings, the loading grid
// and its reload, the tooltips, and a page shown again by its tab.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_gui.h"
#include "support_settings_pages.h"
#include "terrain/array.h"
#include "vehicle/vehicle.h"

namespace {

// One tooltip as the page asked for it to be drawn. The text is copied, so it does not depend on
// the caller's buffer.
struct drawn_tooltip {
  float x1, y1, x2, y2;
  std::string text;
};
std::vector<drawn_tooltip> tooltips;
void record_tooltip(float x1, float y1, float x2, float y2, const char* text) {
  tooltips.push_back({x1, y1, x2, y2, text});
}

// What the loading-distance release did, in order.
std::vector<std::string> reload_log;
// Writes down the splash and status as they are at the moment of the call. The splash is closed
// again by the time the test can look, so its state during the reload can only be caught here.
void record_reload(bool clear) {
  reload_log.push_back(std::string("reload ") + (clear ? "cleared" : "kept") + " splash " +
                       (g_overlay.gdi_splash_open ? "open" : "closed") + " status " + g_world.progress_text);
}

// Puts back what the pages change in the scene's own objects.
void reset_scene_settings() {
  // The scene is one global object shared by the tests, so these values are set before and after
  // each test. The defaults matter: four anchors checks and the first loading distance label start
  // from 10 and 2000.
  terrain& t = g_scene.terrain;
  t.use_waves = t.use_refmap = t.use_refrac = t.use_objects_in_ref = 1;
  t.array_is_dry = 0;
  t.lod_distance_factor = 4.8f;
  g_scene.heading_only = false;
  g_scene.num_anchors = 10;
  g_scene.size_anchor = 2000.0f;
  g_scene.vehicle_count = 0;
  // Tests put the addresses of local vehicles in this table, so it is emptied before another test
  // can follow them.
  g_scene.vehicles.fill(nullptr);
}

// Opens the pages on a reset program state, with the tooltip drawer and the object loader replaced
// by recorders. The widget tree, the current page and helpers such as open, click, slide and label
// are inherited from settings_pages_driver.
class settings_page_test : public ::testing::Test, public settings_pages_driver {
 protected:
  void SetUp() override {
    g_app.reset();
    g_world = scene_proxie{};
    reset_scene_settings();
    tooltips.clear();
    reload_log.clear();
    g_tooltip_drawer = record_tooltip;
    // The whole service table is saved by value, then only the loader is replaced; the other
    // services stay as they were.
    kept_services = g_scene_services;
    g_scene_services.load_objects_in_range = record_reload;
  }
  void TearDown() override {
    root.clear();
    // The array a test hangs here is a local of its body and is already gone, so the scene must
    // let go of the pointer.
    g_scene.terrain.arrays[0] = nullptr;
    g_scene.terrain.array_count = 0;
    g_scene_services = kept_services;
    g_tooltip_drawer = kept_drawer;
    reset_scene_settings();
    g_world = scene_proxie{};
    g_app.reset();
    g_overlay.gui_command = 0;
  }
  scene_services kept_services{};
  // Filled in when the fixture is constructed, which is before SetUp puts the recorder in place,
  // so it holds the earlier drawer.
  tooltip_drawer kept_drawer = g_tooltip_drawer;
};

// Ties a check box to the setting behind it. The flag is given as a function, so its address is
// fetched when the test runs.
struct box_case {
  page_handler handler;
  const char* text;
  uint8_t* (*flag)();
};

// Several settings have a box on both pages, and "Show Plants" and "Show Vegetation" are two names
// for the same flag. "Long Replays" has no row because it stands for a number and has its own
// test.
const box_case flag_boxes[] = {
    {graphic_settings_page, "Show Shadows", [] { return &g_app.use_shadow; }},
    {graphic_settings_page, "Show Arrays", [] { return &g_app.use_arrays; }},
    {graphic_settings_page, "Show Plants", [] { return &g_app.use_plants; }},
    {graphic_settings_page, "Show Waves", [] { return &g_scene.terrain.use_waves; }},
    {graphic_settings_page, "Dense Textures", [] { return &g_app.use_dense; }},
    {graphic_settings_page, "Show Controls", [] { return &g_app.see_controls; }},
    {graphic_settings_page, "Show Tooltips", [] { return &g_app.see_tips; }},
    {graphic_settings_page, "Show Labels", [] { return &g_app.see_labels; }},
    {graphic_settings_page, "Show Waypoints", [] { return &g_app.see_waypoints; }},
    {graphic_settings_page, "Show Console", [] { return &g_app.use_console; }},
    {graphic_settings_page, "Boost Frame Rate", [] { return &g_scene.terrain.use_objects_in_ref; }},
    {graphic_settings_page, "Simple Mesh", [] { return &g_app.use_simple_mesh; }},
    {graphic_settings_page, "Hide Water", [] { return &g_app.hide_water; }},
    {graphic_settings_page, "Check Limits", [] { return &g_app.check_limits; }},
    {graphic_settings_page, "Check Collision", [] { return &g_app.check_collision; }},
    {graphic_settings_page, "Pass Under Bridges", [] { return &g_app.pass_under_bridge; }},
    {graphic_settings_page, "Full Color PNG", [] { return &g_app.full_color; }},
    {graphic_settings_page, "See Panel Outside", [] { return &g_app.see_panel_outside; }},
    {graphic_settings_page, "Controls Autozero", [] { return &g_app.controls_autozero; }},
    {graphic_settings_page, "Camera Upright", [] { return &g_app.camera_upright; }},
    {graphic_settings_page, "Loop Waypoints", [] { return &g_app.loop_waypoints; }},
    {graphic_settings_page, "Render Double Sided", [] { return &g_app.use_double_sided; }},
    {graphic_settings_page, "Resume Realtime", [] { return &g_app.resume_realtime; }},
    {graphic_settings_page, "AutoSave Situation", [] { return &g_app.auto_save; }},
    {graphic_settings_page, "Collision Horn", [] { return &g_app.collision_horn; }},
    {graphic_settings_page, "Legacy Map Color", [] { return &g_app.old_map_color; }},
    {graphic_settings_page, "Controls Delay", [] { return &g_app.controls_delay; }},
    {land_settings_page, "Dense Textures", [] { return &g_app.use_dense; }},
    {land_settings_page, "Show Shadows", [] { return &g_app.use_shadow; }},
    {land_settings_page, "Show Vegetation", [] { return &g_app.use_plants; }},
    {land_settings_page, "Show Arrays", [] { return &g_app.use_arrays; }},
    {land_settings_page, "Force 3D Arrays", [] { return &g_app.use_3d_arrays; }},
    {land_settings_page, "Arrays Are Dry", [] { return &g_scene.terrain.array_is_dry; }},
    {land_settings_page, "Scan Scenery", [] { return &g_app.use_scenery_scan; }},
    {land_settings_page, "Always In View", [] { return &g_app.always_in_view; }},
    {land_settings_page, "Use Tile Objects", [] { return &g_app.use_tile_objects; }},
    {land_settings_page, "Wave Reduction", [] { return &g_app.wave_reduction; }},
};

TEST_F(settings_page_test, every_box_shows_its_flag_and_a_click_stores_the_other_state) {
  for (const box_case& c : flag_boxes)
    for (uint8_t was : {0, 1}) {
      SCOPED_TRACE(std::string(c.text) + (was ? " on" : " off"));
      *c.flag() = was;
      // The flag is written before the page opens, because the box takes its state when the page
      // is shown.
      open(c.handler);
      EXPECT_EQ(box(c.text)->checked, was);
      click(c.text);
      EXPECT_EQ(*c.flag(), was ? 0 : 1);
      EXPECT_EQ(box(c.text)->checked, was ? 0 : 1);
      // Closing the page makes the next open read the flag again.
      root.close_page(c.handler);
    }
  int graphic = 0, land = 0;
  open(graphic_settings_page);
  for (int32_t i = 0; i < page->rect_count; ++i) graphic += page->rect_at(i)->kind == rk_check_box;
  open(land_settings_page);
  for (int32_t i = 0; i < page->rect_count; ++i) land += page->rect_at(i)->kind == rk_check_box;
  // The table has 27 graphic rows, and "Long Replays" makes 28. A box added to either page without
  // a test changes these counts.
  EXPECT_EQ(graphic, 28);
  EXPECT_EQ(land, 10);
}

TEST_F(settings_page_test, show_waves_sets_reflection_and_refraction_both_ways) {
  terrain& t = g_scene.terrain;
  t.use_refmap = 1;
  // The two flags start out different on purpose. Flipping each one separately would leave
  // refraction on after the first click; all three must follow the box.
  t.use_refrac = 0;
  open(graphic_settings_page);
  click("Show Waves");
  EXPECT_EQ(t.use_waves + t.use_refmap + t.use_refrac, 0);
  click("Show Waves");
  EXPECT_EQ(t.use_waves + t.use_refmap + t.use_refrac, 3);
}

// The replay time is a number behind a check box. 250 is still unchecked and 251 is checked; a
// click then writes 1000 or 200, so 251 becomes 200.
TEST_F(settings_page_test, long_replays_is_checked_above_250_and_rewritten_only_by_its_own_box) {
  const struct {
    int32_t replay_time;
    uint8_t checked;
    int32_t after_click;
  } cases[] = {{250, 0, 1000}, {251, 1, 200}, {500, 1, 200}, {200, 0, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replay_time);
    g_app.replay_time = c.replay_time;
    open(graphic_settings_page);
    EXPECT_EQ(box("Long Replays")->checked, c.checked);
    // Other boxes and empty parts of the page keep a value from the file.
    click("Show Labels");
    driver.press_at(root, *page, 0.4f, 0.8f);
    driver.release(root);
    // A value such as 251 has no exact match in the box, so storing the box's state on an
    // unrelated click would lose it.
    EXPECT_EQ(g_app.replay_time, c.replay_time);
    click("Long Replays");
    EXPECT_EQ(g_app.replay_time, c.after_click);
    root.close_page(graphic_settings_page);
  }
}

// A new scatter shows by scattered_radius becoming equal to radius. "Force 3D Arrays" and "Arrays
// Are Dry" concern arrays as well, but must not cause one.
TEST_F(settings_page_test, arrays_rescatter_on_their_boxes_only) {
  array a;
  a.count = 1;
  a.radius = 7.0f;
  g_scene.terrain.arrays[0] = &a;
  g_scene.terrain.array_count = 1;
  const struct {
    page_handler handler;
    const char* text;
    bool scatters;
  } cases[] = {{graphic_settings_page, "Show Arrays", true},  {graphic_settings_page, "Show Plants", true},
               {graphic_settings_page, "Show Shadows", false}, {land_settings_page, "Show Vegetation", true},
               {land_settings_page, "Show Arrays", true},      {land_settings_page, "Force 3D Arrays", false},
               {land_settings_page, "Arrays Are Dry", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    open(c.handler);
    // Set to something other than the radius of 7 before each click, so an earlier scatter cannot
    // count for this one.
    a.scattered_radius = 1.0f;
    click(c.text);
    EXPECT_EQ(a.scattered_radius == a.radius, c.scatters);
    root.close_page(c.handler);
  }
}

// The setting is held twice, in the program state and in the scene, and one click has to keep the
// two equal.
TEST_F(settings_page_test, camera_upright_sets_the_scene_camera_too) {
  g_app.camera_upright = 0;
  open(graphic_settings_page);
  click("Camera Upright");
  EXPECT_EQ(g_app.camera_upright, 1);
  EXPECT_TRUE(g_scene.heading_only);
  click("Camera Upright");
  EXPECT_EQ(g_app.camera_upright, 0);
  EXPECT_FALSE(g_scene.heading_only);
}

TEST_F(settings_page_test, controls_delay_is_the_root_of_each_present_vehicles_size) {
  // The root of 4 is 2. The root of 0.5 would be about 0.71, but 1 is expected, so a small vehicle
  // does not get a shorter delay than that.
  vehicle big, small;
  big.model_size = 4.0f;
  small.model_size = 0.5f;
  g_scene.vehicles[0] = &big;
  g_scene.vehicles[1] = &small;
  g_scene.vehicle_count = 2;
  g_app.controls_delay = 0;
  open(graphic_settings_page);
  click("Controls Delay");
  EXPECT_FLOAT_EQ(big.controls_delay, 2.0f);
  EXPECT_FLOAT_EQ(small.controls_delay, 1.0f);
  click("Controls Delay");
  // Switching the setting off must set the delay of each vehicle back to zero, not just clear the
  // flag.
  EXPECT_EQ(big.controls_delay, 0.0f);
  EXPECT_EQ(small.controls_delay, 0.0f);
}

TEST_F(settings_page_test, legacy_map_color_switches_the_chart_shader) {
  // Made-up addresses that are only compared. They must never be dereferenced, which is why the
  // shader pointers are cleared at the end.
  gfx_pixel_shader* normal = reinterpret_cast<gfx_pixel_shader*>(0x10);
  gfx_pixel_shader* legacy = reinterpret_cast<gfx_pixel_shader*>(0x20);
  g_world.map_colour_shader = normal;
  g_world.map_legacy_shader = legacy;
  g_world.map_picture_shader = normal;
  open(graphic_settings_page);
  click("Legacy Map Color");
  EXPECT_EQ(g_world.map_picture_shader, legacy);
  click("Legacy Map Color");
  EXPECT_EQ(g_world.map_picture_shader, normal);
  g_world.map_colour_shader = g_world.map_legacy_shader = g_world.map_picture_shader = nullptr;
}

// Damping and viscosity are the slider value divided by 500: 100 gives 0.20 and 255 gives 0.51.
// CPU sleep spreads 0 to 50 over the slider's 255 steps, so a sleep of 10 sits at 10 * 255 / 50 =
// 51.
TEST_F(settings_page_test, graphic_sliders_map_damping_viscosity_and_sleep) {
  g_world.damping = 0.2f;
  g_app.sleep_time = 10;
  open(graphic_settings_page);
  EXPECT_EQ(label(0), "Damping 0.20");
  EXPECT_EQ(label(2), "CPU Sleep 10");
  EXPECT_FLOAT_EQ(page->child_slot(slider_slots, 0)->slider_value(), 100.0f);
  EXPECT_FLOAT_EQ(page->child_slot(slider_slots, 2)->slider_value(), 51.0f);
  const struct {
    int32_t slot;
    float s;
    const char* text;
  } cases[] = {{0, 255, "Damping 0.51"}, {1, 100, "Viscosity 0.20"}, {2, 255, "CPU Sleep 50"}, {2, 30, "CPU Sleep 5"}};
  for (const auto& c : cases) {
    slide(c.slot, c.s);
    EXPECT_EQ(label(c.slot), c.text);
  }
  EXPECT_FLOAT_EQ(g_world.damping, 0.51f);
  EXPECT_FLOAT_EQ(g_world.viscosity, 0.2f);
  // The sleep slider is moved twice in the table, and the last move is the one that counts.
  EXPECT_EQ(g_app.sleep_time, 5);
}

TEST_F(settings_page_test, loading_distance_on_release_sets_the_grid_and_reloads_only_with_objects_loaded) {
  // The slider value, then the grid and label expected after release. The distance is half of
  // anchors times size: 4 * 1400 / 2 = 2800 and 16 * 3000 / 2 = 24000.
  const struct {
    float s;
    int32_t anchors;
    float size;
    const char* text;
  } cases[] = {{30, 4, 1400, "Loading Distance 2800"},
               {255, 16, 3000, "Loading Distance 24000"},
               {0, 4, 400, "Loading Distance 800"},
               {100, 10, 2000, "Loading Distance 10000"}};
  open(land_settings_page);
  EXPECT_EQ(label(4), "Loading Distance 10000");
  for (const auto& c : cases)
    for (uint8_t loaded : {0, 1}) {
      SCOPED_TRACE(c.s);
      g_app.objects_in_range = loaded;
      reload_log.clear();
      slide(4, c.s);
      // While dragged, the label shows 100 times the slider value. At 30 it reads 3000, and drops
      // to 2800 on release when the grid is chosen.
      EXPECT_EQ(label(4), "Loading Distance " + std::to_string(static_cast<int>(100 * c.s)));
      // The release. The grid and the reload depend on this event and not on the dragging.
      page->handler(page, event_child_changed);
      EXPECT_EQ(g_scene.num_anchors, c.anchors);
      EXPECT_FLOAT_EQ(g_scene.size_anchor, c.size);
      EXPECT_EQ(label(4), c.text);
      if (loaded) {
        ASSERT_EQ(reload_log.size(), 1u);
        // The loader must be told to clear, and must run while the splash is open and the status
        // text is already set.
        EXPECT_EQ(reload_log[0], "reload cleared splash open status Loading Objects");
        // The splash has to be closed again once the loader returns.
        EXPECT_FALSE(g_overlay.gdi_splash_open);
      } else {
        EXPECT_TRUE(reload_log.empty());
      }
    }
}

TEST_F(settings_page_test, land_sliders_map_their_settings) {
  // The land detail slider runs at 50 steps to a unit, so 4.8 sits at 240 and, below, 100 gives
  // 2.0.
  g_scene.terrain.lod_distance_factor = 4.8f;
  open(land_settings_page);
  EXPECT_FLOAT_EQ(page->child_slot(slider_slots, 0)->slider_value(), 240.0f);
  // Shadow altitude is twice the slider value, dense altitude equals it, and visibility is 100
  // times it. Object altitude is 20 times it but not under 500: 25 gives exactly 500 and 26 gives
  // 520. Array complexity is a share of 255, so 51 gives 0.2.
  const struct {
    int32_t slot;
    float s;
    float* value;
    float expected;
    const char* text;
  } cases[] = {
      {1, 100, &g_world.shadow_alt, 200, "Shadow Altitude 200"},
      {2, 77, &g_world.dense_alt, 77, "Dense Altitude 77"},
      {3, 0, &g_world.max_objects_alt, 500, "Max Object Altitude 500"},
      {3, 25, &g_world.max_objects_alt, 500, "Max Object Altitude 500"},
      {3, 26, &g_world.max_objects_alt, 520, "Max Object Altitude 520"},
      {5, 255, &g_world.max_objects_dist, 25500, "Object Visibility 25500"},
      {6, 51, &g_world.array_complexity, 0.2f, "Array Complexity 20 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    slide(c.slot, c.s);
    EXPECT_FLOAT_EQ(*c.value, c.expected);
    EXPECT_EQ(label(c.slot), c.text);
  }
  // The land detail factor: the label shows the count drawn before the
  // rebuild.
  slide(0, 100);
  EXPECT_FLOAT_EQ(g_scene.terrain.lod_distance_factor, 2.0f);
  EXPECT_EQ(label(0), "Land Polygons " + std::to_string(g_scene.terrain.triangle_count()));
}

TEST_F(settings_page_test, array_complexity_rescatters_on_release) {
  array a;
  a.count = 1;
  a.radius = 7.0f;
  a.scattered_radius = 1.0f;
  g_scene.terrain.arrays[0] = &a;
  g_scene.terrain.array_count = 1;
  open(land_settings_page);
  slide(6, 255);
  // Dragging changes the setting alone; scattering the arrays again waits for the release.
  EXPECT_EQ(a.scattered_radius, 1.0f) << "not while dragged";
  page->handler(page, event_child_changed);
  EXPECT_EQ(a.scattered_radius, 7.0f);
  EXPECT_FLOAT_EQ(g_world.array_complexity, 1.0f);
}

// Converting a float outside the range of int, or a NaN, is undefined in C++, so the labels have
// to limit the value before they print it.
TEST_F(settings_page_test, labels_clamp_values_out_of_range_and_show_nan_as_0) {
  g_world.shadow_alt = std::nanf("");
  g_world.max_objects_dist = 1e12f;
  g_world.dense_alt = -1e12f;
  open(land_settings_page);
  EXPECT_EQ(label(1), "Shadow Altitude 0");
  // 2147483520 is the largest float below 2 to the power of 31. The lower limit, -2147483648, is
  // itself a float and appears unchanged.
  EXPECT_EQ(label(5), "Object Visibility 2147483520");
  EXPECT_EQ(label(2), "Dense Altitude -2147483648");
  // The slider needs the same care as the label: a NaN must place it at 0.
  EXPECT_EQ(page->child_slot(slider_slots, 1)->slider_value(), 0.0f);
}

TEST_F(settings_page_test, tooltips_sit_under_the_hovered_element) {
  // The width allowed for each character differs: 0.021 on the graphic page and 0.02 on the land
  // page.
  const struct {
    page_handler handler;
    int32_t kind;
    const char* text;
    const char* tooltip;
    float char_width;
  } cases[] = {
      {graphic_settings_page, rk_check_box, "Show Shadows", "Render land and vehicles with shadows", 0.021f},
      {graphic_settings_page, rk_check_box, "Boost Frame Rate", "Limit texture maps update rate and boost frame ratest",
       0.021f},
      {graphic_settings_page, rk_label, "CPU Sleep 0", "Allow the CPU to spleep between frames and reduce CPU load",
       0.021f},
      {land_settings_page, rk_check_box, "Scan Scenery",
       "When scenery exists inside larger scenery load the inner scenery", 0.02f},
  };
  // The third case finds its label by the text "CPU Sleep 0", so the sleep time has to be 0 before
  // the page is opened.
  g_app.sleep_time = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    open(c.handler);
    gui_rect* r = gui_driver::find(*page, c.kind, c.text);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->hover_active);
    tooltips.clear();
    // hovered holds the index plus one, so rect 0 is stored as 1.
    page->hovered = page->index_of(r) + 1;
    page->handler(page, event_draw);
    ASSERT_EQ(tooltips.size(), 1u);
    const drawn_tooltip& t = tooltips[0];
    EXPECT_EQ(t.text, c.tooltip);
    const float n = static_cast<float>(std::string(c.tooltip).size());
    EXPECT_FLOAT_EQ(t.x2, r->x2 - 0.1f);
    // The right edge is fixed and the box grows to the left. The first text has 37 characters, so
    // its left edge is 37 * 0.021 = 0.777 further left.
    EXPECT_NEAR(t.x1, r->x2 - 0.1f - c.char_width * n, 1e-5f);
    EXPECT_FLOAT_EQ(t.y1, r->y1 - 0.07f);
    EXPECT_FLOAT_EQ(t.y2, r->y1 + 0.01f);
    root.close_page(c.handler);
  }
  // A rect without a tooltip draws none.
  open(graphic_settings_page);
  tooltips.clear();
  // The heading is hovered in the same way as the elements above, so the empty list comes from its
  // having no tooltip.
  page->hovered = page->index_of(gui_driver::find(*page, rk_heading, "Visuals")) + 1;
  page->handler(page, event_draw);
  EXPECT_TRUE(tooltips.empty());
}

TEST_F(settings_page_test, a_change_on_a_sister_page_survives_a_click_after_the_tab_back) {
  g_app.use_shadow = 1;
  open(graphic_settings_page);
  // Kept so that the check after the second tab can show that the same window came back. Its boxes
  // were filled before the change, so they have to be read again.
  gui_window* graphic = page;
  tab("Land");
  EXPECT_FALSE(graphic->open) << "hidden, not closed";
  ASSERT_EQ(page->handler, land_settings_page);
  click("Show Shadows");
  EXPECT_EQ(g_app.use_shadow, 0);
  g_world.damping = 0.3f;  // a change by other means meanwhile
  tab("Graphics");
  ASSERT_EQ(page, graphic);
  EXPECT_EQ(box("Show Shadows")->checked, 0) << "shown again with the live value";
  EXPECT_EQ(label(0), "Damping 0.30");
  click("Show Labels");
  driver.press_at(root, *page, 0.4f, 0.8f);
  driver.release(root);
  // The clicks after the tab back must store only their own setting. Writing back all the boxes as
  // first filled would turn the shadows on again.
  EXPECT_EQ(g_app.use_shadow, 0);
  // A key changing a flag while the page is shown is kept by other clicks.
  g_app.see_tips = 0;
  click("Show Labels");
  EXPECT_EQ(g_app.see_tips, 0);
}

// Where the adapter leaves shadows out (a software rasteriser), both pages
// show the box as it is drawn, empty and greyed, and a click leaves the
// user's choice as it was for a machine that draws them.
TEST_F(settings_page_test, show_shadows_is_greyed_and_keeps_the_choice_where_the_adapter_leaves_shadows_out) {
  // Both pages are tried with and without shadow support, with the user's choice always starting
  // as on.
  for (page_handler handler : {graphic_settings_page, land_settings_page})
    for (uint8_t can : {0, 1}) {
      SCOPED_TRACE(std::string(handler == land_settings_page ? "land" : "graphic") + (can ? ", drawn" : ", left out"));
      g_app.can_shadows = can;
      g_app.use_shadow = 1;
      open(handler);
      gui_rect* shadows = box("Show Shadows");
      ASSERT_NE(shadows, nullptr);
      // The choice is on in both passes, so the box must follow what the adapter can do.
      EXPECT_EQ(shadows->checked, can);
      EXPECT_EQ(shadows->pressable, can);
      // "Dense Textures" serves as the ordinary colour; only the box that is left out may differ
      // from it.
      EXPECT_EQ(shadows->text_colour != box("Dense Textures")->text_colour, !can) << "greyed";
      click("Show Shadows");
      EXPECT_EQ(g_app.use_shadow, can ? 0 : 1);
      // Discards the page, so the next pass builds a new one and carries no colour or pressable
      // state over.
      root.clear();
    }
  g_app.can_shadows = 1;
}

// Choosing the tab of the current page must end with the same window open, not with it hidden.
TEST_F(settings_page_test, the_tab_of_the_page_shown_hides_it_and_shows_it_again) {
  open(land_settings_page);
  gui_window* land = page;
  tab("Land");
  EXPECT_EQ(page, land);
  EXPECT_TRUE(land->open);
  EXPECT_EQ(gui_driver::find(*land, rk_tab, "Water")->y1, -1.3f);
}

TEST_F(settings_page_test, show_waypoints_shows_and_hides_the_markers_at_once) {
  // A local frame takes the place of the scene's markers for the length of the test.
  frame markers;
  frame* buoy = new frame;
  // The buoy is allocated with new for this reason; deleting it here as well would free it twice.
  buoy->owned = true;  // the markers' frame deletes it
  buoy->type = frame_type_blinker;
  markers.add_child(buoy);
  frame* kept = g_scene.transps;
  g_scene.transps = &markers;
  // Tells the page that there is one shared waypoint to go with the single marker.
  g_world.shared_waypoint_count = 1;
  g_app.see_waypoints = 1;
  open(graphic_settings_page);
  click("Show Waypoints");
  EXPECT_EQ(g_app.see_waypoints, 0);
  // The marker changes during the click itself; no frame is drawn or updated in between.
  EXPECT_FALSE(buoy->active);
  click("Show Waypoints");
  EXPECT_EQ(g_app.see_waypoints, 1);
  EXPECT_TRUE(buoy->active) << "over water, below the sea level";
  // The scene's own pointer comes back before markers goes out of scope, or the scene would keep
  // the address of a dead local.
  g_scene.transps = kept;
}

}  // namespace
