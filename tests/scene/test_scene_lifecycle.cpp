/*
 * Checks how the scene starts, shuts down and unloads. The first tests run the shared g_scene
 * through load_settings, start_up and shut_down over files written to a work folder; those that
 * reach the device step also open a headless window. The later tests build a scene of their own on
 * the heap, fill in its counts and pointers by hand, and look at what unload_scenery and
 * forget_picked_object leave. The globals outlive each test, so the fixture resets the setting
 * owners before and after.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "platform/gfx/gfx_system.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "support_scene.h"
#include "vehicle/vehicle.h"

namespace {

// The work folder is a member, so it exists before SetUp runs and lasts until after TearDown.
class scene_lifecycle_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_setting_owners(); }
  void TearDown() override { reset_setting_owners(); }
  // A device needs a window; without a display it is a null device.
  static void open_main_window() {
    set_headless(true);
    window_class cls;
    cls.proc = def_window_proc;
    std::snprintf(cls.class_name, sizeof cls.class_name, "%s", "scene_lifecycle");
    register_class(cls);
    // The class is registered first because the window is created by its name.
    g_app.main_window = create_window(0, "scene_lifecycle", "Marivane", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr);
  }
  static void close_main_window() {
    // The window goes before its class, as a class with a living window cannot be unregistered.
    destroy_window(g_app.main_window);
    unregister_class("scene_lifecycle");
  }
  temp_work_folder folder;
};

TEST_F(scene_lifecycle_test, shut_down_writes_the_settings_only_after_they_were_read) {
  // The file holds a single setting, so any write by shut_down would show as added lines such as
  // [kbd_actions].
  folder.write("qorn.ini", "0\t[use_shadow]\n");
  // A start-up that ended before the settings were read.
  g_scene.shut_down();
  EXPECT_EQ(folder.read("qorn.ini"), "0\t[use_shadow]\n");

  g_scene.load_settings();
  EXPECT_EQ(g_app.use_shadow, 0);
  g_scene.shut_down();
  const std::string written = folder.read("qorn.ini");
  EXPECT_NE(written.find("0\t[use_shadow]\n"), std::string::npos);
  // The file that was read had no such section, so finding it shows the settings were written out
  // anew.
  EXPECT_NE(written.find("[kbd_actions]"), std::string::npos);
}

TEST_F(scene_lifecycle_test, start_up_reads_the_settings_and_builds_both_indexes) {
  // 7 differs from the 10 a fresh scene has, so reading it back later proves the file was used.
  folder.write("qorn.ini", "7\t[num_anchors]\n");
  // Two keys are enough for the index to count this scenery, though not for its ground to load.
  folder.write("scenery/Bay/bay.hdr", "left_map_x = 1\nupper_map_y = 2\n");
  folder.write("scenery/Bay/bay.bin", "");
  folder.write("vehicles/Launch/vehicle.cfg", "boat\t[type]\n");
  open_main_window();
  gfx_reset_test_hooks();
  // The hook is set once: the first start_up has to fail on it, and the second succeeds with no
  // reset in between.
  gfx_hooks().create_device_failures = 2;
  EXPECT_FALSE(g_scene.start_up());
  // Nothing after the device step ran.
  EXPECT_EQ(g_scene.settings_loaded, 0);
  EXPECT_EQ(g_sound.device_ready, 0);
  EXPECT_EQ(g_world.white_texture, nullptr);
  EXPECT_EQ(g_world.scenery_count, 0);
  EXPECT_STREQ(g_world.progress_text, "Initializing Device");
  EXPECT_EQ(g_overlay.gdi_splash_open, 0);
  g_app.release_device();
  ASSERT_TRUE(g_scene.start_up());
  EXPECT_NE(g_app.device, nullptr);
  EXPECT_EQ(g_scene.settings_loaded, 1);
  EXPECT_EQ(g_scene.num_anchors, 7);
  EXPECT_EQ(g_world.scenery_count, 1);
  EXPECT_EQ(g_world.vehicle_index_count, 1);
  // The free camera then goes over the first indexed scenery, whose ground
  // is loaded: this header holds no grid and is refused.
  EXPECT_STREQ(g_world.progress_text, "Loading Land Elevations");
  EXPECT_NE(std::strstr(g_app.log_text, "Elevation header scenery\\Bay\\bay.hdr refused"), nullptr) << g_app.log_text;
  EXPECT_EQ(g_overlay.loading_screen_active, 0) << "the start-up screen is closed at the end";
  // The world's resources and the sky's light are in place; the common
  // meshes have their slots, empty where no model file exists.
  EXPECT_NE(g_world.white_texture, nullptr);
  EXPECT_NE(g_world.water_effect, nullptr);
  // Render targets wait for the first frame that draws into them.
  EXPECT_EQ(g_world.reflection_texture, nullptr);
  // The request itself makes the target; no frame has to be drawn first.
  g_world.request_render_passes(pass_water_maps);
  EXPECT_NE(g_world.reflection_texture, nullptr);
  ASSERT_NE(g_scene.sky.scene_light, nullptr);
  // The world points into the sky's light and holds no copy, which is why the test clears the
  // pointer at its end.
  EXPECT_EQ(g_world.sun_light, &g_scene.sky.scene_light->d3d_light);
  ASSERT_NE(g_scene.common_meshes, nullptr);
  EXPECT_FALSE(g_scene.common_meshes[2].loaded());
  g_scene.shut_down();
  EXPECT_EQ(g_app.device, nullptr);
  EXPECT_EQ(g_world.white_texture, nullptr);
  EXPECT_EQ(g_world.reflection_texture, nullptr);
  EXPECT_EQ(g_scene.common_meshes, nullptr);
  EXPECT_TRUE(folder.exists("qorn.ini"));
  g_world.release_effects();
  g_world.sun_light = nullptr;
  close_main_window();
}

TEST_F(scene_lifecycle_test, shut_down_lets_go_of_every_hold_on_the_device_before_releasing_it) {
  folder.write("vehicles/Launch/vehicle.cfg", "boat\t[type]\n");
  open_main_window();
  gfx_reset_test_hooks();
  ASSERT_TRUE(g_scene.start_up());
  // The test's own hold: after shut-down it must be the only one left, so
  // that the device ended inside release_device had the test not held it.
  gfx_device* device = g_app.device;
  device->add_ref();
  g_scene.shut_down();
  EXPECT_EQ(g_app.device, nullptr);
  EXPECT_EQ(g_world.mesh_effect, nullptr);
  EXPECT_EQ(g_world.water_effect, nullptr);
  EXPECT_EQ(g_world.terrain_effect, nullptr);
  // A reference still held by an effect or a texture would make this 2 or more. The release that
  // follows brings the count to 0, after which the pointer must not be used.
  EXPECT_EQ(device->ref_count(), 1u);
  EXPECT_EQ(device->release(), 0u);
  g_world.sun_light = nullptr;
  close_main_window();
}

TEST_F(scene_lifecycle_test, unloading_empties_the_scenery_tables_but_keeps_places) {
  auto s = std::make_unique<scene>();
  ASSERT_TRUE(s->allocate_object_tables());
  // Each count is nonzero and different, so one left standing or mixed up with another shows.
  s->mesh_count = 3;
  s->object_count = 5;
  s->indexed_object_count = 2;
  s->runway_count = 4;
  s->beacon_count = 9;
  s->location_count = 6;
  s->title_count = 7;
  s->terrain.rows = s->terrain.cols = 16;
  g_world.push_message("loaded");
  // The second pass unloads a scene that is already empty, so unloading must bear being repeated;
  // locations and titles survive even the full one.
  for (bool all : {false, true}) {
    s->unload_scenery(all);
    EXPECT_EQ(s->mesh_count, 0);
    EXPECT_EQ(s->object_count, 0);
    EXPECT_EQ(s->indexed_object_count, 0);
    EXPECT_EQ(s->runway_count, 0);
    EXPECT_EQ(s->beacon_count, 0);
    EXPECT_EQ(s->location_count, 6);
    EXPECT_EQ(s->title_count, 7);
    EXPECT_FALSE(s->has_ground());
    EXPECT_EQ(s->object_records, nullptr) << "an idle scene holds no instance table";
    EXPECT_EQ(g_world.message_count, 0);
  }
}

TEST_F(scene_lifecycle_test, unloading_keeps_or_removes_the_vehicles) {
  auto s = std::make_unique<scene>();
  for (int i = 0; i < 2; ++i) {
    // The test never deletes these vehicles: they are the scene's, and the full unload empties
    // their slots.
    s->vehicles[static_cast<size_t>(i)] = new vehicle;
    s->vehicles[static_cast<size_t>(i)]->docked = 1;
  }
  s->vehicle_count = 2;
  s->own_vehicle = s->vehicles[1];
  s->managed = new frame;
  // A frame on the stack, only borrowed by the scene: unloading may drop the pointers but not
  // delete it. Declared after the scene, it is also destroyed before it.
  frame eye_frame;
  s->target = &eye_frame;
  s->parent = &eye_frame;

  // The partial unload keeps the vehicles and the pointers to frames, yet takes docked from 1 to
  // 0.
  s->unload_scenery(false);
  EXPECT_EQ(s->vehicle_count, 2);
  EXPECT_EQ(s->own_vehicle, s->vehicles[1]);
  EXPECT_EQ(s->vehicles[0]->docked, 0);
  EXPECT_NE(s->managed, nullptr);
  EXPECT_EQ(s->target, &eye_frame);

  s->unload_scenery(true);
  EXPECT_EQ(s->vehicle_count, 0);
  EXPECT_EQ(s->own_vehicle, nullptr);
  EXPECT_EQ(s->vehicles[0], nullptr);
  EXPECT_EQ(s->managed, nullptr);
  EXPECT_EQ(s->target, nullptr);
  EXPECT_EQ(s->parent, nullptr);
}

TEST_F(scene_lifecycle_test, a_fresh_scene_and_its_instance_table) {
  auto s = std::make_unique<scene>();
  EXPECT_EQ(s->num_anchors, 10);
  EXPECT_EQ(s->size_anchor, 2000.0f);
  EXPECT_EQ(s->object_mesh_index, nullptr);
  EXPECT_EQ(s->vehicle_count, 0);
  EXPECT_EQ(s->own_vehicle, nullptr);

  ASSERT_TRUE(s->allocate_object_tables());
  // Since no frame lies at this address, the call below may compare the pointer but not read
  // through it.
  frame* shown = reinterpret_cast<frame*>(&s->terrain);  // any address stands for a frame here
  s->object_count = 3;
  for (int i = 0; i < 3; ++i) s->object_mesh_index[i] = i;
  s->object_frames[0] = shown;
  s->object_frames[2] = shown;
  // Slots 0 and 2 match, yet the result is 3, so it is not the number of matches. Matching slots
  // stay in the table with mesh index -1 and no frame; slot 1 keeps its index 1.
  EXPECT_EQ(s->forget_picked_object(shown), 3);
  EXPECT_EQ(s->object_mesh_index[0], -1);
  EXPECT_EQ(s->object_mesh_index[1], 1);
  EXPECT_EQ(s->object_mesh_index[2], -1);
  EXPECT_EQ(s->object_frames[0], nullptr);
}

}  // namespace
