/*
 * Drives the design editor's drag tools from start to finish: an object is created by name, a tool
 * code is put into g_world.design_mode, a mouse movement goes to edit_selection_by_drag, and the
 * changed field and the status text are checked. One large table covers the tools on each kind of
 * object with their limits; the smaller tests cover distances, ground and sea, and codes without a
 * tool. The drag works on the selection in the global g_world, which creating an object sets, so
 * make has to come before drag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "app/globals.h"
#include "effects/smoke.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "support_design.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

// Objects made by the creation table at the look point of a level camera
// 10 m over the sea (objects 100 m away and more count as 100 m).
class tools_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    // Dry land 5 m up: arrays keep their elements.
    g_world.default_ground_height = 5;
    place_camera({0, 10, -100}, 0, -0.5f);
    g_scene.ground_below = g_world.default_ground_height;
    g_world.design_mode = design_pick_bit;
  }
  // The distance is set by hand because the size of a drag step depends on it; 100 m is the
  // distance pixel_width assumes. Returns null if nothing was created.
  frame* make(const char* name) {
    g_world.create_design_object(name);
    frame* f = g_world.current_design_object;
    if (f) f->camera_distance = 100;
    return f;
  }
  // The current mouse position comes first and the start of the drag second. A negative dy is a
  // drag upwards.
  void drag(int32_t code, int32_t dx, int32_t dy) {
    g_world.design_mode = code;
    g_world.edit_selection_by_drag(400 + dx, 300 + dy, 400, 300);
  }
  // One pixel of drag at 100 m, m.
  float pixel_width() const { return 2 * 100.0f / (view_width * projection.m[0][0]); }
};

TEST_F(tools_test, each_tool_on_each_kind) {
  struct tool_case {
    const char* what;
    const char* name;
    int32_t code;
    int32_t dx, dy;
    // Each check casts the frame to the class its name creates, so the name and the cast in a row
    // have to agree.
    std::function<void(frame*)> check;
    const char* status;  // null: the position text
  };
  // Colours change by one per pixel and stop at 0 and 255: a green of 255 dragged by -100 gives
  // 155. Path turns take 0.01 rad per pixel, so -50 adds 0.5 rad to a quarter turn, 90 + 28.6 =
  // 118.6 degrees; the track takes half that step. Floors at least_element_size read "0.0" or
  // "0.010000" depending on the decimals shown.
  const tool_case cases[] = {
      {"smoke red", "[Smoke]", 17, 300, 0, [](frame* f) { EXPECT_EQ(static_cast<smoke*>(f)->colour_r, 255); },
       "Red = 255"},
      {"smoke blue", "[Smoke]", 20, -300, 0, [](frame* f) { EXPECT_EQ(static_cast<smoke*>(f)->colour_b, 0); },
       "Blue = 0"},
      {"smoke size", "[Smoke]", 23, 100, 0, [](frame* f) { EXPECT_NEAR(static_cast<smoke*>(f)->start_size, 2, 1e-5f); },
       "Size = 2.0"},
      {"light range floor", "[Light]", 23, -100, 0,
       [](frame* f) { EXPECT_EQ(static_cast<light*>(f)->d3d_light.range, 10.0f); }, "Range = 10.0"},
      {"light range ceiling", "[Light]", 23, 2000, 0,
       [](frame* f) { EXPECT_EQ(static_cast<light*>(f)->d3d_light.range, 10000.0f); }, "Range = 10000.0"},
      {"path length floor", "[PathRed]", 17, -1000, 0,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->row_length, 1.0f); }, "Length = 1.0"},
      {"path interval floor", "[PathRed]", 20, -1000, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<array*>(f)->row_spacing, 0.1f, 1e-6f); }, "Interval = 0.1"},
      {"path width", "[PathRed]", 18, 20, 0, [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->width, 3.0f); },
       "Width = 3.0"},
      {"path turn", "[PathRed]", 10, -50, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<array*>(f)->row_heading, 0.5f * math_pi + 0.5f, 1e-5f); },
       "Angle = 118.6"},
      {"array nodes down to none", "common\\reed_array.x", 10, -100, 0,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->count, 0); }, "Nodes = 0"},
      {"array nodes by Scale Z", "common\\reed_array.x", 20, 16, 0,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->count, 80); }, "Nodes = 80"},
      {"array width floor", "common\\reed_array.x", 17, -1000, 0,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->width, least_element_size); }, "Width = 0.0"},
      {"array height", "common\\reed_array.x", 18, 0, -20,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->height, 12.0f); }, "Height = 12.0"},
      {"array radius floor", "common\\reed_array.x", 23, -1000, 0,
       [](frame* f) { EXPECT_EQ(static_cast<array*>(f)->radius, least_element_size); }, "Size = 0.010000"},
      {"light array green", "[LightArray]", 18, -100, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<array*>(f)->material.diffuse.g, 155.0f / 255, 1e-5f); },
       "Green = 155"},
      {"light decal colour", "[DecalRed]", 17, -55, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<decal*>(f)->material.diffuse.r, 200.0f / 255, 1e-5f); },
       "Red = 200"},
      {"plain decal height", "common\\sign_decal.x", 18, 0, 30,
       [](frame* f) { EXPECT_EQ(static_cast<decal*>(f)->height, 7.0f); }, "Height = 7.0"},
      {"plain decal size", "common\\sign_decal.x", 23, 10, 0,
       [](frame* f) { EXPECT_EQ(static_cast<decal*>(f)->width, 11.0f); }, "Size = 11.000000"},
      {"track width", "common\\dirt_track.x", 17, 50, 0,
       [](frame* f) { EXPECT_EQ(static_cast<visual*>(f)->shape[1], 15.0f); }, "Width = 15.0"},
      {"track length floor", "common\\dirt_track.x", 18, 0, 500,
       [](frame* f) { EXPECT_EQ(static_cast<visual*>(f)->shape[2], least_element_size); }, "Length = 0.0"},
      {"track curve", "common\\dirt_track.x", 20, -20, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<visual*>(f)->shape[3], 0.1f, 1e-6f); }, "Curve Angle = 5.7"},
      {"track height by Move Y", "common\\dirt_track.x", 2, 0, -100,
       [](frame* f) { EXPECT_NEAR(static_cast<visual*>(f)->shape[4], 1.5f, 1e-5f); }, "Height = 1.5"},
      {"track heading", "common\\dirt_track.x", 10, 100, 0,
       [](frame* f) { EXPECT_NEAR(static_cast<visual*>(f)->shape[0], 0.5f * math_pi - 0.5f, 1e-5f); },
       "Angle = 61.4"},
      {"patch Scale Y does nothing", "common\\sand_patch.jpg", 18, 0, 50,
       [](frame* f) { EXPECT_EQ(f->local.m[1][1], 1.0f); }, "before"},
      {"mesh turn", "common\\hut.x", 10, -157, 0, [](frame*) {}, "Angle = 90.0"},
      {"mesh Scale X", "common\\hut.x", 17, 100, 0, [](frame* f) { EXPECT_NEAR(f->local.m[0][0], 2, 1e-5f); },
       "Sx = 2.000000"},
      {"mesh Scale Y", "common\\hut.x", 18, 0, -100, [](frame* f) { EXPECT_NEAR(f->local.m[1][1], 2, 1e-5f); },
       "Sy = 2.000000"},
  };
  for (const tool_case& c : cases) {
    frame* f = make(c.name);
    ASSERT_NE(f, nullptr) << c.what;
    // A tool that does nothing leaves this text standing, which is what the patch row expects.
    g_world.set_status_text("before");
    drag(c.code, c.dx, c.dy);
    c.check(f);
    EXPECT_STREQ(g_world.status_text, c.status) << c.what;
  }
}

TEST_F(tools_test, the_move_tools_go_one_pixel_width_per_pixel) {
  struct move_case {
    int32_t code;
    int32_t dx, dy;
    vec3 moved;
  };
  const float w = pixel_width();
  // The upward step has no projection factor, unlike the sideways one in pixel_width.
  const float rise = 2 * 100.0f / view_height;
  const move_case cases[] = {
      {1, 10, 0, {10 * w, 0, 0}},
      {4, 10, 0, {0, 0, 0}},  // along the camera's right: no z
      {5, 10, 0, {10 * w, 0, 0}},
      {2, 0, -10, {0, 10 * rise, 0}},  // dragging up raises it
  };
  for (const move_case& c : cases) {
    frame* f = make("common\\hut.x");
    const vec3 before = f->world_position();
    drag(c.code, c.dx, c.dy);
    const vec3 d = f->world_position() - before;
    EXPECT_NEAR(d.x, c.moved.x, 1e-3f) << c.code;
    EXPECT_NEAR(d.y, c.moved.y, 1e-3f) << c.code;
    EXPECT_NEAR(d.z, c.moved.z, 1e-3f) << c.code;
    // The expected text is built from where the object ended up, so it also shows that the status
    // is written after the move and not before.
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, f->world_x(), f->world_z());
    char expected[128];
    std::snprintf(expected, sizeof expected, "%8.6fE   %8.6fN   %4.2fM", east, north, f->world_y());
    EXPECT_STREQ(g_world.status_text, expected) << c.code;
  }
}

// On a road, code 2 lifts the object itself, while on a track the same code changes shape[4], as
// the table above shows.
TEST_F(tools_test, a_road_moves_up_and_down_with_move_y) {
  frame* f = make("common\\gravel_road.x");
  ASSERT_NE(f, nullptr);
  const float y = f->world_y();
  drag(2, 0, -10);
  EXPECT_NEAR(f->world_y() - y, 10 * 2 * 100.0f / view_height, 1e-3f);
}

TEST_F(tools_test, the_ground_move_keeps_objects_on_the_ground_and_floaters_on_the_sea) {
  // The ground lies 100 m below the sea at 0, so the two possible resting heights cannot be
  // confused: -100 with objects_above_water off, 0 with it on.
  g_world.default_ground_height = -100;
  g_world.objects_above_water = false;
  frame* hut = make("common\\hut.x");
  drag(7, 10, 0);
  EXPECT_NEAR(hut->world_y(), -100.0f, 1e-3f);
  g_world.objects_above_water = true;
  drag(7, 10, 0);
  EXPECT_NEAR(hut->world_y(), 0.0f, 1e-3f);
  frame* buoy = make("common\\buoy_float.x");
  buoy->set_position(buoy->local_x(), 3, buoy->local_z());
  // set_position changes the local position; the world one has to follow before the drag. The buoy
  // then keeps its 3 m, although the hut was set to 0 under the same flag.
  buoy->update_world();
  drag(7, 10, 0);
  EXPECT_NEAR(buoy->world_y(), 3.0f, 1e-3f);
}

TEST_F(tools_test, near_and_far_selections_move_by_their_mean_distance_at_least_100_m) {
  struct distance_case {
    float near, far;
    float scale;  // of one pixel at 100 m
  };
  // The mean of 10 and 30 is 20, which is raised to 100 and gives scale 1. The mean of 400 and 600
  // is 500, five times the step at 100 m.
  const distance_case cases[] = {{10, 30, 1}, {400, 600, 5}};
  for (const distance_case& c : cases) {
    frame* a = make("common\\hut.x");
    // Creating b selects it, so clearing first and adding a afterwards leaves exactly these two
    // selected. Both must then move equally far, whatever their own distances.
    g_world.clear_selection();
    frame* b = make("common\\hut.x");
    g_world.add_to_selection(a);
    a->camera_distance = c.near;
    b->camera_distance = c.far;
    const float ax = a->world_x(), bx = b->world_x();
    drag(1, 10, 0);
    EXPECT_NEAR(a->world_x() - ax, 10 * c.scale * pixel_width(), 1e-3f);
    EXPECT_NEAR(b->world_x() - bx, 10 * c.scale * pixel_width(), 1e-3f);
  }
}

TEST_F(tools_test, codes_outside_the_ten_change_nothing) {
  frame* f = make("common\\hut.x");
  const mat4 before = f->local;
  // The drag goes along both axes, so a tool answering to either one would be noticed.
  for (int32_t code : {3, 6, 8, 9, 11, 12, 13, 14, 15, 16, 19, 21, 22}) {
    g_world.set_status_text("kept");
    drag(code, 25, 25);
    EXPECT_STREQ(g_world.status_text, "kept") << code;
  }
  // Compares the bytes, so even the smallest change to the matrix after the whole run of codes
  // fails.
  EXPECT_EQ(std::memcmp(&before, &f->local, sizeof before), 0);
}

}  // namespace
