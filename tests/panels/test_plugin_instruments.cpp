// Plug-in instruments on a panel, with test libraries built beside the
// tests: which exports are called and when, the pointer on the picture,
// which names and files load, two plug-ins redrawing side by side, what a
// plug-in draws in the texture, and the drawing context refusing what a
// library should not pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "panels/plugin_instrument.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "support_panels.h"

namespace {

using calls = std::vector<std::string>;

// Holds the panel as a member, so one test can fill and clear it several times. Filling it builds
// the pages, which load the libraries; clearing it unloads them.
struct plugin_panel : panel_tree_test {
  gfx_device* device = nullptr;
  panel p;
  float heading = 1.5f;

  void SetUp() override {
    // The base class goes first, because the tests write their libraries into the file tree it
    // sets up.
    panel_tree_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
    // The pages make their textures on the program's device, so it must be in place before any
    // instrument is added.
    g_app.device = device;
    g_world.now_ms = 1000;
  }
  void TearDown() override {
    // The order matters: the panel's pages hold textures made on the device and libraries loaded
    // from the tree, so the panel is cleared before the device is released and before the tree is
    // taken down. Left to its destructor, the panel would outlive both.
    p.clear();
    g_app.device = nullptr;
    if (device) device->release();
    panel_tree_test::TearDown();
  }
  // Instruments of these names (no models), their pages built at once; the
  // heading bound again after a clear.
  void add(std::initializer_list<std::string> names) {
    // Clearing a panel unbinds its slots, so the heading is bound anew each time; otherwise a
    // second round would report 0.00 and not 1.50.
    p.gauge_sources[gs_heading] = &heading;
    for (const std::string& name : names) {
      auto* i = new instrument;
      std::snprintf(i->name, sizeof i->name, "%s", name.c_str());
      // The type makes the rebuild open the plug-in page; the name then tells that page which
      // library to load.
      i->type = plugin_instrument_type;
      p.instruments[static_cast<size_t>(p.instrument_count++)] = i;
    }
    p.rebuild_pages();
  }
  gui_window* page(int k = 0) { return p.pages[static_cast<size_t>(k)]; }
  plugin_instrument* plugin(int k = 0) {
    // The page keeps the address of its plug-in as an integer in slot 0, so it is cast back
    // through uintptr_t.
    return reinterpret_cast<plugin_instrument*>(static_cast<uintptr_t>(page(k)->page_slot(0)));
  }
  // One per-frame event to every page at the frame clock `now`.
  void frame(int32_t now) {
    g_world.now_ms = now;
    // Events go straight to the page handler and bypass the panel's own update with its 30 ms
    // pace, so any pacing seen in these tests is the plug-in's.
    for (int k = 0; k < p.page_count; ++k) plugin_instrument_page(page(k), event_frame);
  }
};

TEST_F(plugin_panel, each_kind_of_library_gets_the_calls_its_exports_allow_and_delete_comes_before_the_unload) {
  // Four frames give two redraws: 1000 is the first, 1020 is too early, 1031 is 31 ms on, and 1040
  // is only 9 ms after that. A library that exports both updates gets only update_ex, and one
  // without delete_instrument is simply unloaded.
  const struct {
    const char* fixture;
    bool created;
    calls expected;
  } cases[] = {
      {"update_only", false, {"x_dll: update 640x480", "x_dll: update 640x480", "x_dll: unload"}},
      {"both_updates",
       true,
       {"x_dll: create 1.50", "x_dll: update_ex 1.50 640x480", "x_dll: update_ex 1.50 640x480", "x_dll: unload"}},
      {"all_exports",
       true,
       {"x_dll: create 1.50", "x_dll: update_ex 1.50 640x480", "x_dll: update_ex 1.50 640x480", "x_dll: delete",
        "x_dll: unload"}},
      {"no_exports", false, {"x_dll: unload"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Each turn puts a different library under the same name, so the previous one has to be
    // unloaded by then, which the clear at the end of the turn does.
    install_test_plugin("x_dll", c.fixture);
    add({"x_dll"});
    ASSERT_EQ(p.page_count, 1);
    ASSERT_NE(plugin(), nullptr);
    EXPECT_NE(plugin()->module, nullptr) << "a library without create_instrument stays loaded";
    EXPECT_EQ(plugin()->create_instrument != nullptr, c.created);
    EXPECT_EQ(plugin()->panel, &p);
    // Redrawn on the first frame, not 20 ms later, again once 30 ms passed.
    for (int32_t now : {1000, 1020, 1031, 1040}) frame(now);
    // Delete and unload happen here, so the calls are collected only afterwards.
    p.clear();
    EXPECT_EQ(take_test_plugin_calls(), c.expected);
    // A library without any of the exports is accepted silently; it is not a failure to load.
    EXPECT_STREQ(g_app.log_text, "");
  }
}

TEST_F(plugin_panel, pointer_offsets_on_the_picture_reach_the_library_and_presses_elsewhere_do_not) {
  install_test_plugin("x_dll", "all_exports");
  add({"x_dll"});
  gui_window* w = page();
  gui_rect* marker = w->rect_slot(0, 0);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->kind, rk_marker);
  EXPECT_EQ(marker->text_colour[3], 0) << "the marker draws nothing over the picture";
  EXPECT_EQ(marker->frame_colour[3], 0);
  // Takes away what building the page recorded, so the comparisons below start from an empty list.
  take_test_plugin_calls();

  // Pressed elsewhere (no rect, or another one): nothing reaches it.
  gui_rect other;
  // Null stands for a press that met no rect, and other for a rect that is not the marker. The
  // page must compare with its own marker and not merely test that something was pressed.
  for (const gui_rect* pressed : {static_cast<const gui_rect*>(nullptr), static_cast<const gui_rect*>(&other)}) {
    w->set_pressed_rect(pressed);
    for (int e : {event_press, event_drag, event_click}) plugin_instrument_page(w, e);
  }
  EXPECT_EQ(take_test_plugin_calls(), calls{});

  // Offsets are fractions of the picture, passed on unchanged: both extremes are allowed, and the
  // uneven pair 0.25 and 0.75 would show x and y exchanged.
  const struct {
    float x, y;
    const char* pick;
    const char* move;
  } corners[] = {{0, 0, "x_dll: pick 0.00 0.00", "x_dll: move 0.00 0.00"},
                 {1, 1, "x_dll: pick 1.00 1.00", "x_dll: move 1.00 1.00"},
                 {0.25f, 0.75f, "x_dll: pick 0.25 0.75", "x_dll: move 0.25 0.75"}};
  for (const auto& c : corners) {
    w->set_pressed_rect(marker);
    marker->offset_x = c.x;
    marker->offset_y = c.y;
    // A press arrives as pick, a drag as move and a click as unpick, in the order a real gesture
    // sends them.
    plugin_instrument_page(w, event_press);
    plugin_instrument_page(w, event_drag);
    plugin_instrument_page(w, event_click);
    EXPECT_EQ(take_test_plugin_calls(), (calls{c.pick, c.move, "x_dll: unpick"}));
  }
}

TEST_F(plugin_panel, only_a_plain_name_that_fits_loads_and_only_from_its_own_folder) {
  // 36 letters and "dll" make 39 characters, the longest name that loads. One more must be refused
  // and not cut, since the cut name would match this library.
  const std::string name39 = std::string(36, 'n') + "dll";
  const std::string name40 = name39 + "x";
  ASSERT_EQ(name39.size(), 39u);
  // The library a name cut to its first 39 characters would find.
  install_test_plugin(name39, "all_exports");
  install_test_plugin("x_dll", "all_exports");
  // Planted: a link in the folder to a library outside it.
  install_test_plugin("../elsewhere_dll", "all_exports");
  ASSERT_TRUE(fs_create_directories("instruments/planted_dll"));
  // The link's target is absolute, so the link resolves to a real, loadable library. It is refused
  // for where it leads, not because it is broken.
  std::filesystem::create_symlink(std::filesystem::absolute("instruments/../elsewhere_dll/instrument64.so"),
                                  "instruments/planted_dll/instrument64.so");
  // Not a library at all.
  write("instruments/text_dll/instrument64.so", "not a library");
  // A folder without a library is no error: nothing loads and nothing is logged, unlike a file
  // that is there but cannot be loaded.
  ASSERT_TRUE(fs_create_directories("instruments/empty_dll"));

  const struct {
    std::string name;
    bool loads;
    const char* logged;  // null: nothing
  } cases[] = {
      {name39, true, nullptr},
      {name40, false, "Failed to load instruments\\nnn"},
      {"..\\x_dll", false, "Failed to load instruments\\..\\x_dll"},
      {"a/x_dll", false, "Failed to load instruments\\a/x_dll"},
      {"planted_dll", false, "Failed to load instruments\\planted_dll"},
      {"text_dll", false, "Failed to load instruments\\text_dll"},
      {"empty_dll", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.log_text[0] = 0;
    add({c.name});
    // A refused library still leaves a plug-in object behind the page, so later events find
    // something to work on and must check for the library themselves.
    ASSERT_NE(plugin(), nullptr);
    EXPECT_EQ(plugin()->module != nullptr, c.loads);
    EXPECT_NE(plugin()->texture, nullptr) << "the picture is there, loaded or not";
    if (c.logged)
      EXPECT_TRUE(log_has(c.logged)) << g_app.log_text;
    else
      EXPECT_STREQ(g_app.log_text, "");
    // What did not load is never called: not by a redraw, not by the mouse.
    frame(g_world.now_ms + 100);
    page()->set_pressed_rect(page()->rect_slot(0, 0));
    for (int e : {event_press, event_drag, event_click}) plugin_instrument_page(page(), e);
    // Cleared before the calls are collected, so that even an unload would count against a library
    // that should not have loaded.
    p.clear();
    const calls recorded = take_test_plugin_calls();
    EXPECT_EQ(!recorded.empty(), c.loads);
  }
}

TEST_F(plugin_panel, two_plugins_on_one_panel_each_redraw_every_30_ms) {
  install_test_plugin("a_dll", "all_exports");
  install_test_plugin("b_dll", "all_exports");
  add({"a_dll", "b_dll"});
  ASSERT_EQ(p.page_count, 2);
  take_test_plugin_calls();
  // Both plug-ins get the same two frame times. If they shared one redraw time, the first one's
  // drawing at 1000 would hold back the second.
  for (int32_t now : {1000, 1031}) frame(now);
  EXPECT_EQ(take_test_plugin_calls(),
            (calls{"a_dll: update_ex 1.50 640x480", "b_dll: update_ex 1.50 640x480", "a_dll: update_ex 1.50 640x480",
                   "b_dll: update_ex 1.50 640x480"}));
}

TEST_F(plugin_panel, the_vehicle_copy_of_the_instrument_folder_is_preferred) {
  // The general copy lacks delete_instrument and the vehicle's copy has it, so that export shows
  // which of the two was loaded.
  install_test_plugin("x_dll", "both_updates");
  ASSERT_TRUE(fs_create_directories("vehicles/boat"));
  // Libraries are installed relative to the working folder, so it is moved into the vehicle's
  // folder for one install and moved back before the panel looks for anything.
  ASSERT_TRUE(fs_set_working_folder("vehicles/boat"));
  install_test_plugin("x_dll", "all_exports");
  ASSERT_TRUE(fs_set_working_folder(tree.folder));
  std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "%s", "vehicles\\boat");
  add({"x_dll"});
  // Reset before the first assertion that could end the test, so a failure here cannot leave the
  // vehicle's folder set for later tests.
  g_world.current_vehicle_folder[0] = 0;
  ASSERT_NE(plugin(), nullptr);
  EXPECT_NE(plugin()->delete_instrument, nullptr) << "the vehicle's copy exports delete_instrument";
}

TEST_F(plugin_panel, what_the_library_draws_reads_back_from_the_r5g6b5_texture) {
  install_test_plugin("x_dll", "all_exports");
  add({"x_dll"});
  // The first frame redraws at once, so the texture holds the library's picture when it is locked
  // below.
  frame(1000);
  gfx_texture* t = plugin()->texture;
  ASSERT_NE(t, nullptr);
  gfx_surface_desc desc{};
  ASSERT_EQ(t->get_level_desc(0, &desc), S_OK);
  EXPECT_EQ(desc.format, FMT_R5G6B5);
  EXPECT_EQ(desc.width, 640u);
  EXPECT_EQ(desc.height, 480u);
  gfx_locked_rect r{};
  ASSERT_EQ(t->lock_rect(0, &r, nullptr, LOCK_READONLY), S_OK);
  auto texel = [&r](int x, int y) {
    uint16_t v = 0;
    // A texel takes two bytes, and rows are r.pitch bytes apart, which may be more than 640 x 2.
    // Copying the bytes avoids reading through a pointer of another type.
    std::memcpy(&v, static_cast<const uint8_t*>(r.bits) + y * r.pitch + x * 2, 2);
    return v;
  };
  // With 5, 6 and 5 bits, 0xF800 is full red, 0x07E0 full green and 0x001F full blue. (319, 239)
  // and (320, 240) touch at the picture's centre, so a drawing shifted or scaled by a single pixel
  // would change one of them.
  const struct {
    int x, y;
    uint16_t expected;
  } texels[] = {{10, 10, 0xF800}, {319, 239, 0xF800}, {320, 240, 0x07E0}, {639, 479, 0x07E0},
                {630, 10, 0x001F}, {500, 100, 0x0000}, {100, 400, 0x0000}};
  for (const auto& e : texels) EXPECT_EQ(texel(e.x, e.y), e.expected) << e.x << "," << e.y;
  t->unlock_rect(0);
}

// The slots a library is told of are the panel's own, one for one.
TEST(plugin_interface, every_named_slot_of_the_library_header_is_the_panels_slot_of_that_name) {
  // The rows must stand in slot order, because the loop below expects row k to be slot k. A slot
  // added to the panel needs its row at the same place here.
  const struct {
    int32_t panel_slot, library_slot;
  } slots[] = {
      {gs_autopilot_on, instrument_slot_autopilot_on},
      {gs_cockpit_light, instrument_slot_cockpit_light},
      {gs_engine_on, instrument_slot_engine_on},
      {gs_stall_warning, instrument_slot_stall_warning},
      {gs_parking_brake, instrument_slot_parking_brake},
      {gs_gear_down, instrument_slot_gear_down},
      {gs_hook_down, instrument_slot_hook_down},
      {gs_flaps_step, instrument_slot_flaps_step},
      {gs_spoilers_step, instrument_slot_spoilers_step},
      {gs_engine_rpm, instrument_slot_engine_rpm},
      {gs_engine1_rpm, instrument_slot_engine1_rpm},
      {gs_engine2_rpm, instrument_slot_engine2_rpm},
      {gs_fuel_fraction, instrument_slot_fuel_fraction},
      {gs_angle_of_attack, instrument_slot_angle_of_attack},
      {gs_heading, instrument_slot_heading},
      {gs_pitch, instrument_slot_pitch},
      {gs_sideslip_angle, instrument_slot_sideslip_angle},
      {gs_bank, instrument_slot_bank},
      {gs_speed, instrument_slot_speed},
      {gs_altitude, instrument_slot_altitude},
      {gs_vertical_speed, instrument_slot_vertical_speed},
      {gs_turn_rate, instrument_slot_turn_rate},
      {gs_load_factor, instrument_slot_load_factor},
      {gs_depth, instrument_slot_depth},
      {gs_waypoint_number, instrument_slot_waypoint_number},
      {gs_waypoint_bearing, instrument_slot_waypoint_bearing},
      {gs_waypoint_distance, instrument_slot_waypoint_distance},
      {gs_camera_east, instrument_slot_camera_east},
      {gs_camera_north, instrument_slot_camera_north},
      {gs_scenery_name, instrument_slot_scenery_name},
      {gs_vehicle_name, instrument_slot_vehicle_name},
      {gs_flaps_position, instrument_slot_flaps_position},
      {gs_wheel_brakes, instrument_slot_wheel_brakes},
      {gs_spoilers_position, instrument_slot_spoilers_position},
      {gs_trim, instrument_slot_trim},
      {gs_gear_position, instrument_slot_gear_position},
      {gs_rotor_speed, instrument_slot_rotor_speed},
      {gs_rotor_torque, instrument_slot_rotor_torque},
      {gs_control_roll, instrument_slot_control_roll},
      {gs_control_pitch, instrument_slot_control_pitch},
      {gs_control_yaw, instrument_slot_control_yaw},
      {gs_throttle, instrument_slot_throttle},
      {gs_throttle1, instrument_slot_throttle1},
      {gs_throttle2, instrument_slot_throttle2},
      {gs_prop_pitch, instrument_slot_prop_pitch},
      {gs_mixture, instrument_slot_mixture},
      {gs_reverse, instrument_slot_reverse},
      {gs_ballast_fill, instrument_slot_ballast_fill},
      {gs_ballast_flow, instrument_slot_ballast_flow},
      {gs_temperature, instrument_slot_temperature},
      {gs_volume, instrument_slot_volume},
      {gs_thruster1, instrument_slot_thruster1},
      {gs_thruster2, instrument_slot_thruster2},
      {gs_auto_sail_on, instrument_slot_auto_sail_on},
      {gs_apparent_wind_angle, instrument_slot_apparent_wind_angle},
      {gs_apparent_wind_speed, instrument_slot_apparent_wind_speed},
      {gs_jib_sheet_angle, instrument_slot_jib_sheet_angle},
      {gs_main_sheet_angle, instrument_slot_main_sheet_angle},
      {gs_main_sail_force, instrument_slot_main_sail_force},
      {gs_jib_sail_force, instrument_slot_jib_sail_force},
      {gs_main_sail_setting, instrument_slot_main_sail_setting},
      {gs_jib_sail_setting, instrument_slot_jib_sail_setting},
      {gs_docked, instrument_slot_docked},
      {gs_horn_until, instrument_slot_horn_until},
      {gs_cabin_lights, instrument_slot_cabin_lights},
      {gs_nav_lights, instrument_slot_nav_lights},
      {gs_anchor_lights, instrument_slot_anchor_lights},
      {gs_azipod1_angle, instrument_slot_azipod1_angle},
      {gs_azipod2_angle, instrument_slot_azipod2_angle},
      {gs_autopilot_speed, instrument_slot_autopilot_speed},
      {gs_autopilot_heading, instrument_slot_autopilot_heading},
      {gs_autopilot_vertical_speed, instrument_slot_autopilot_vertical_speed},
      {gs_animation_state, instrument_slot_animation_state},
      {gs_display_buttons, instrument_slot_display_buttons},
      {gs_rudder_position, instrument_slot_rudder_position},
  };
  // Ties the table to the number of named slots, so a slot added without a row fails here.
  // Together with the order check it leaves no slot out and none listed twice.
  ASSERT_EQ(std::size(slots), static_cast<size_t>(panel_named_source_count));
  for (size_t k = 0; k < std::size(slots); ++k) {
    EXPECT_EQ(slots[k].panel_slot, static_cast<int32_t>(k));
    EXPECT_EQ(slots[k].library_slot, slots[k].panel_slot);
  }
}

// The context a library draws through, over a canvas of our own.
TEST(plugin_drawing_context, it_draws_what_it_is_asked_and_refuses_what_a_library_should_not_pass) {
  canvas c;
  // The canvas needs its size before the context is made, since width, height, pitch and the pixel
  // address are filled in from it.
  ASSERT_TRUE(c.create(64, 48));
  plugin_drawing drawing;
  drawing.target = &c;
  instrument_dc dc = make_instrument_dc(drawing);
  EXPECT_EQ(dc.size, sizeof dc);
  EXPECT_EQ(dc.width, 64);
  EXPECT_EQ(dc.height, 48);
  EXPECT_EQ(dc.pitch, c.pitch());
  EXPECT_EQ(dc.pixels, c.pixels());

  const instrument_point three[] = {{0, 0}, {10, 0}, {0, 10}};
  const instrument_rect box = {0, 0, 8, 8};
  const instrument_xform singular = {0, 0, 0, 0, 0, 0};
  // The calls run while the table is being built, from top to bottom on one context, so each row
  // sees the state left by those above it. The last two are valid and must still work after all
  // the refusals.
  const struct {
    const char* call;
    int32_t answer, expected;
  } refused[] = {
      {"pen style 9", dc.select_pen(&dc, 9, 1, 0), 0},
      {"pen width -1", dc.select_pen(&dc, instrument_pen_solid, -1, 0), 0},
      {"brush style 3", dc.select_brush(&dc, 3, 0), 0},
      {"background mode 0", dc.set_bk_mode(&dc, 0), 0},
      {"graphics mode 7", dc.set_graphics_mode(&dc, 7), 0},
      {"polygon of no points", dc.polygon(&dc, nullptr, 3), 0},
      {"polygon of -1 points", dc.polygon(&dc, three, -1), 0},
      {"polyline of too many points", dc.polyline(&dc, three, 1 << 30), 0},
      {"fill of no rect", dc.fill_rect(&dc, nullptr, 0), 0},
      {"text of nothing", dc.text_out(&dc, 0, 0, nullptr, 3), 0},
      {"extent into nothing", dc.text_extent(&dc, "a", 1, nullptr), 0},
      {"singular transform", dc.set_graphics_mode(&dc, instrument_mode_advanced) && dc.set_world_transform(&dc, &singular), 0},
      {"polygon", dc.polygon(&dc, three, 3), 1},
      {"fill", dc.fill_rect(&dc, &box, instrument_rgb(0, 0, 255)), 1},
  };
  for (const auto& r : refused) EXPECT_EQ(r.answer, r.expected) << r.call;
  // The fill came last and covers 0 to 8 both ways, so (3, 3) is blue over the earlier polygon. It
  // also shows that the refused transform did not move or flatten later drawing.
  EXPECT_EQ(c.get_pixel(3, 3), rgb(0, 0, 255));

  // A negative length measures to the terminator; both spellings agree.
  instrument_size whole{}, counted{};
  ASSERT_EQ(dc.select_font(&dc, -16, instrument_weight_bold, 0, nullptr), 1);
  ASSERT_EQ(dc.text_extent(&dc, "N 12", -1, &whole), 1);
  ASSERT_EQ(dc.text_extent(&dc, "N 12", 4, &counted), 1);
  EXPECT_GT(whole.cx, 0);
  EXPECT_EQ(whole.cx, counted.cx);
  EXPECT_EQ(whole.cy, counted.cy);
  // The same font again comes from the kept ones.
  ASSERT_EQ(dc.select_font(&dc, -16, instrument_weight_bold, 0, ""), 1);
  // A null face name and an empty one count as the same request, so the second selection finds the
  // first font and no further place is used.
  EXPECT_EQ(drawing.next_font, 1);

  // Without a canvas every call is refused.
  drawing.target = nullptr;
  EXPECT_EQ(dc.line_to(&dc, 5, 5), 0);
  EXPECT_EQ(dc.select_font(&dc, -16, 400, 0, nullptr), 0);
  // This call answers with a colour, and 0 is black, so a refusal needs the separate value
  // CLR_INVALID.
  EXPECT_EQ(dc.set_text_color(&dc, 0), CLR_INVALID);
}

}  // namespace
