// Cameras: the floating origin, the four modes, ground clearance, look
// easing, key and wheel input, projections and the published view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "scene_graph/pov_camera.h"
#include "support_scene_graph.h"

namespace {

// Each test gets a fresh world, a camera bound to the published view and an empty object tree. The
// camera is a member of the fixture while the objects are created frames under world_root, so a
// test that links the two must unlink them before TearDown.
class camera_test : public ::testing::Test {
 protected:
  camera cam;
  frame* world_root = nullptr;
  void SetUp() override {
    reset_scene_graph_world();
    cam.bind_view_globals();
    // Flat ground at absolute height 0.
    g_world.default_ground_height = 0;
    create_frame(nullptr, &world_root, "objects");
    g_scene.objects = world_root;
  }
  void TearDown() override {
    // Cleared first, so the scene does not point at a deleted tree.
    g_scene.objects = nullptr;
    delete_frame(world_root);
    // Key states outlast a test, so a held modifier would change wheel input in the next one.
    set_key_state(VK_SHIFT, false);
    set_key_state(VK_CONTROL, false);
  }
  frame* object_at(frame* parent, vec3 p) {
    frame* f = nullptr;
    create_frame(parent, &f, "object");
    f->set_position(p.x, p.y, p.z);
    return f;
  }
  // World positions are relative to the floating origin; adding the offset gives a value that a
  // shift must not change.
  vec3 absolute(const frame* f) const { return f->world_position() + g_world.origin_offset; }
};

// A camera position, and the origin shift that one update should produce from it.
struct shift_case {
  vec3 position;
  vec3 shift;
};

// Whole thousands are cut off toward zero on each axis: -2500 shifts by -2000 and leaves -500,
// while 999.9 shifts by nothing.
TEST_F(camera_test, the_origin_moves_by_whole_cells_toward_zero) {
  const shift_case cases[] = {
      {{999.9f, 10, 0}, {0, 0, 0}},
      {{1000.0f, 10, 0}, {1000, 0, 0}},
      {{-2500.0f, 10, 0}, {-2000, 0, 0}},
      {{0, 1000.5f, 0}, {0, 1000, 0}},
      {{300, 10, 5100}, {0, 0, 5000}},
  };
  for (const shift_case& c : cases) {
    // The offset builds up over updates, so it is cleared to make it equal the shift of this one
    // case.
    g_world.origin_offset = {};
    cam.set_position(c.position.x, c.position.y, c.position.z);
    cam.update(0, 0);
    EXPECT_EQ(g_world.origin_shift.x, c.shift.x);
    EXPECT_EQ(g_world.origin_shift.y, c.shift.y);
    EXPECT_EQ(g_world.origin_shift.z, c.shift.z);
    EXPECT_EQ(g_world.origin_offset.x, c.shift.x);
    EXPECT_EQ(g_world.origin_offset.y, c.shift.y);
    EXPECT_EQ(g_world.origin_offset.z, c.shift.z);
    bool moved = c.shift.x != 0 || c.shift.y != 0 || c.shift.z != 0;
    EXPECT_EQ(g_world.no_origin_shift, moved ? 0 : 1);
  }
}

// The camera starts at (1500, 3, -3199), so the origin moves by (1000, 0, -3000). A parent and a
// child are checked on both branches, because a shift applied twice down the tree would show in
// the child.
TEST_F(camera_test, a_shift_keeps_every_absolute_position) {
  // The camera rides on a boat's eye frame, far out in the world.
  frame* boat = object_at(world_root, {1500, 0, -3200});
  frame* eye_frame = object_at(boat, {0, 3, 1});
  eye_frame->add_child(&cam);
  frame* buoy = object_at(world_root, {1400, 0, -3000});
  frame* light = object_at(buoy, {0, 2, 0});
  cam.update(0, 0);

  EXPECT_EQ(g_world.origin_offset.x, 1000.0f);
  EXPECT_EQ(g_world.origin_offset.z, -3000.0f);
  vec3 after[4] = {absolute(boat), absolute(&cam), absolute(buoy), absolute(light)};
  const vec3 expected[4] = {{1500, 0, -3200}, {1500, 3, -3199}, {1400, 0, -3000}, {1400, 2, -3000}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(after[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(after[i].y, expected[i].y, 1e-3f) << i;
    EXPECT_NEAR(after[i].z, expected[i].z, 1e-3f) << i;
  }
  // The camera is now within one cell of the origin.
  EXPECT_LT(std::fabs(cam.world_x()), 1000.0f);
  EXPECT_LT(std::fabs(cam.world_z()), 1000.0f);

  // The next update does not move the origin again and says so.
  cam.update(0, 0);
  EXPECT_EQ(g_world.no_origin_shift, 1);
  EXPECT_EQ(g_world.origin_offset.x, 1000.0f);
  // The tree must not still hold the fixture's own camera when TearDown deletes it.
  eye_frame->remove_child(&cam);
}

// Over ground at 0 the camera is held at 1.5 even while moving down. Over a sea bed at -50 it may
// stay at -10, since that is still 40 above the bed.
TEST_F(camera_test, ground_clearance_lifts_a_free_camera_but_not_out_of_the_sea) {
  cam.set_position(0, 1.0f, 0);
  cam.key_action(13);  // down
  cam.update(0, 0);
  EXPECT_NEAR(cam.world_y(), 1.5f, 1e-5f);
  EXPECT_NEAR(g_world.camera_height, 1.5f, 1e-5f);

  // Over deep water the camera may dive below the surface.
  g_world.default_ground_height = -50;
  g_world.water_level = 0;
  // Drops what is left of the downward key step, which would otherwise change the depth.
  cam.motion = {};
  cam.set_position(0, -10, 0);
  cam.update(0, 0);
  EXPECT_NEAR(cam.world_y(), -10.0f, 1e-5f);
  EXPECT_NEAR(g_world.camera_height, 40.0f, 1e-4f);
  EXPECT_NEAR(g_world.camera_height_above_sea, -10.0f, 1e-5f);
  EXPECT_EQ(g_world.camera_above_water, 0);
}

// Height is measured from the higher of ground and sea, here 30 - 2 = 28, while altitude stays at
// 30.
TEST_F(camera_test, heights_and_altitude_use_the_floating_origin) {
  g_world.origin_offset = {0, 0, 0};
  g_world.water_level = 2;
  cam.set_position(0, 30, 0);
  cam.update(0, 0);
  EXPECT_NEAR(g_world.camera_altitude, 30.0f, 1e-5f);
  EXPECT_NEAR(g_world.camera_height, 28.0f, 1e-5f);  // the sea lies above the ground
  EXPECT_NEAR(g_world.detail_range, 0.5f * g_world.dense_alt / cam.fov, 1e-4f);
}

TEST_F(camera_test, look_angles_ease_and_take_the_short_way_across_pi) {
  cam.set_position(0, 10, 0);
  cam.update(0.4f, 0);
  // One update covers a quarter of the gap: 0.4 * 0.25 = 0.1.
  EXPECT_NEAR(cam.look_pitch, 0.1f, 1e-6f);
  cam.look_heading = 3.1f;
  // From 3.1 to -3.1 the short way crosses pi and is only about 0.083 long. A quarter of it gives
  // about 3.121, still below pi, so no wrap happens yet.
  cam.update(0, -3.1f);
  EXPECT_GT(cam.look_heading, 3.1f);  // on past pi, not back across zero
  EXPECT_LE(cam.look_heading, math_pi);
  // A remainder this small snaps to exactly zero, hence the exact comparison below.
  cam.look_heading = 0.0005f;
  cam.update(0, 0);
  EXPECT_EQ(cam.look_heading, 0.0f);
  // The free camera looks where the angles say.
  cam.look_heading = 0;
  cam.look_pitch = 0;
  cam.update(0, 1.0f);
  // The frame heading has the opposite sign to look_heading, which has eased to 0.25.
  EXPECT_NEAR(frame_heading(&cam), -0.25f, 1e-5f);
  EXPECT_NEAR(cam.heading, -0.25f, 1e-5f);
}

// The key adds 0.1 s * 20 = 2 to the motion. An update keeps nine tenths of it, so the camera
// moves 1.8 and then 1.62.
TEST_F(camera_test, a_key_step_moves_a_free_camera_and_decays) {
  cam.set_position(0, 10, 0);
  cam.key_action(6);
  EXPECT_NEAR(cam.motion[2], 0.1f * 20.0f, 1e-6f);
  cam.update(0, 0);
  EXPECT_NEAR(cam.world_z(), 1.8f, 1e-5f);
  cam.update(0, 0);
  EXPECT_NEAR(cam.world_z(), 1.8f + 1.62f, 1e-4f);
}

// An attached camera is slow and a free one fast. With a target the expected speeds fit a fifth of
// the chase distance, held between 2 and 20: 5 gives 2, 50 gives 10 and 500 gives 20.
TEST_F(camera_test, key_speed_by_mode) {
  frame* target = object_at(world_root, {0, 0, 50});
  struct mode_case {
    bool attached, with_target;
    float chase_distance, speed;
  } cases[] = {
      {false, false, 10, 20}, {true, false, 10, 0.2f}, {false, true, 5, 2}, {false, true, 50, 10}, {false, true, 500, 20},
  };
  frame* eye_frame = object_at(world_root, {0, 0, 0});
  for (const mode_case& c : cases) {
    // The parent is set directly, without add_child, so eye_frame does not list the camera among
    // its children.
    cam.parent = c.attached ? eye_frame : nullptr;
    cam.target = c.with_target ? target : nullptr;
    cam.chase_distance = c.chase_distance;
    // Key steps add up, so each case starts from zero.
    cam.motion = {};
    cam.key_action(10);
    EXPECT_NEAR(cam.motion[0], 0.1f * c.speed, 1e-6f);
  }
  // In chase mode the forward keys 8 and 9 move the target instead.
  cam.parent = nullptr;
  cam.motion = {};
  cam.key_action(8);
  EXPECT_EQ(cam.motion[2], 0.0f);
  EXPECT_GT(cam.motion[3], 0.0f);
  // When the camera only looks at its target, the forward keys act on the camera's own motion
  // again.
  cam.look_at_target = true;
  cam.key_action(9);
  EXPECT_LT(cam.motion[2], 0.0f);
  cam.target = nullptr;
}

// The limit is the set distance of 5 plus the near plane of 1. With the boat at z = 100 the camera
// therefore stops at 94, however often the key is pressed.
TEST_F(camera_test, chase_stops_at_the_minimum_distance_plus_the_near_plane) {
  frame* boat = object_at(world_root, {0, 20, 100});
  cam.target = boat;
  cam.chase_distance = 5;
  cam.near_plane = 1;
  for (int i = 0; i < 5; ++i) {
    cam.key_action(6);
    cam.update(0, 0);
  }
  EXPECT_NEAR(cam.chase_distance, 6.0f, 1e-6f);
  EXPECT_NEAR(cam.world_z(), 94.0f, 1e-3f);
  EXPECT_NEAR(cam.world_x(), 0.0f, 1e-3f);
  // The target is a plain pointer into the tree, so it is cleared before TearDown deletes the
  // boat.
  cam.target = nullptr;
}

TEST_F(camera_test, chase_follows_the_targets_heading_gradually) {
  frame* boat = object_at(world_root, {0, 20, 100});
  boat->set_rotation(1.0f, 0, 0);
  cam.target = boat;
  cam.heading_only = true;
  g_world.real_frame_time = 0.1f;
  cam.update(0, 0);
  // One step of 0.1 s closes a fifth of the gap from 0 to 1; the hundred steps after it leave a
  // negligible rest.
  EXPECT_NEAR(cam.target_heading, 0.2f, 1e-5f);
  for (int i = 0; i < 100; ++i) cam.update(0, 0);
  EXPECT_NEAR(cam.target_heading, 1.0f, 1e-3f);
  vec3 behind = boat->world_position() - cam.world_position();
  // The direction from camera to boat equals the boat's heading, which puts the camera straight
  // behind it.
  EXPECT_NEAR(std::atan2(behind.x, behind.z), 1.0f, 1e-3f);
  cam.target = nullptr;
}

// The boat lies equally far along x and z, so the heading is a quarter of pi, and look_heading
// reports it with the opposite sign. Turning must not move the camera.
TEST_F(camera_test, look_at_mode_turns_to_the_target_and_reports_the_angles) {
  frame* boat = object_at(world_root, {30, 10, 30});
  cam.set_position(0, 10, 0);
  cam.target = boat;
  cam.look_at_target = true;
  cam.update(0, 0);
  EXPECT_NEAR(frame_heading(&cam), math_pi / 4, 1e-5f);
  EXPECT_NEAR(cam.look_heading, -math_pi / 4, 1e-5f);
  EXPECT_NEAR(cam.world_x(), 0.0f, 1e-5f);

  // Zoom narrows the view as the target gets farther than the chase distance.
  cam.zoom_with_distance = true;
  cam.chase_distance = 10;
  // With a step of a full second the zoom reaches its goal in one update.
  g_world.real_frame_time = 1.0f;
  cam.update(0, 0);
  // The target is sqrt(30 * 30 + 30 * 30), about 42.4, away. The ratio 10 / 42.4 to the power 0.8
  // gives a field of view of about 0.315.
  float q = std::pow(10.0f / std::sqrt(1800.0f), 0.8f);
  EXPECT_NEAR(cam.fov, q, 1e-5f);
  cam.target = nullptr;
}

// The camera first takes over the boat's heading and pitch, the pitch with its sign reversed. With
// heading_only the heading of 0.5 stays and pitch and roll go to zero.
TEST_F(camera_test, attached_camera_looks_from_its_eye_and_can_hold_level) {
  frame* boat = object_at(world_root, {0, 0, 0});
  boat->set_rotation(0.5f, 0.3f, 0.2f);
  frame* eye_frame = object_at(boat, {0, 2, 0});
  cam.parent = eye_frame;
  cam.look_heading = 0;
  cam.update(0, 0);
  EXPECT_NEAR(frame_heading(&cam), 0.5f, 1e-4f);
  EXPECT_NEAR(frame_pitch(&cam), -0.3f, 1e-4f);

  cam.heading_only = true;
  cam.update(0, 0);
  EXPECT_NEAR(frame_heading(&cam), 0.5f, 1e-4f);
  EXPECT_NEAR(frame_pitch(&cam), 0.0f, 1e-4f);
  EXPECT_NEAR(frame_roll(&cam), 0.0f, 1e-4f);
  // The eye frame keeps its place while held level.
  EXPECT_NEAR(cam.world_y(), boat->local_to_world_y(0, 2, 0), 1e-4f);
  cam.parent = nullptr;
  cam.heading_only = false;
}

// The expected values fit a hundredth of the height, held between 0.25 and 5: 20 gives 0.2 and is
// raised to 0.25, 1000 gives 10 and is cut to 5.
TEST_F(camera_test, the_near_plane_follows_the_height) {
  struct near_case {
    float height, near;
  } cases[] = {{20, 0.25f}, {100, 1.0f}, {1000, 5.0f}, {0, 0.25f}, {-5, 0.25f}};
  for (const near_case& c : cases) {
    g_world.camera_height = c.height;
    cam.set_view_transforms(true);
    EXPECT_NEAR(cam.near_plane, c.near, 1e-6f) << c.height;
    // The offset projection's near plane lies beyond the near plane, even
    // at or below the surface.
    float offset_near = -cam.projection_offset.m[3][2] / cam.projection_offset.m[2][2];
    EXPECT_GT(offset_near, cam.near_plane) << c.height;
    EXPECT_FALSE(std::isinf(offset_near)) << c.height;
  }
}

TEST_F(camera_test, view_transforms_set_the_device_and_count_the_views) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(200, 100, &device), S_OK);
  g_app.device = device;
  cam.set_position(3, 10, 4);
  cam.update(0, 0.2f);
  // The count runs on across calls, so the test compares with the value before.
  int32_t views = g_world.view_count;
  // Sets the height from which set_view_transforms derives the near plane.
  g_world.camera_height = 10;

  cam.set_view_transforms(true);
  EXPECT_EQ(g_world.view_count, views + 1);
  EXPECT_FLOAT_EQ(cam.aspect, 2.0f);
  mat4 view, projection;
  device->get_transform(TS_VIEW, &view);
  device->get_transform(TS_PROJECTION, &projection);
  expect_matrix_near(view, cam.inverse_world);
  expect_matrix_near(projection, mat4_perspective_fov_lh(cam.fov, 2.0f, cam.near_plane, g_world.far_distance));

  // Mirrored about the water plane at absolute 5 m, the origin 2 m up.
  g_world.water_level = 5;
  g_world.origin_offset = {0, 2, 0};
  cam.set_view_transforms(false);
  device->get_transform(TS_VIEW, &view);
  // Water at 5 with the origin at 2 lies at y = 3 in shifted coordinates, hence the plane constant
  // -3. The reflection comes first in the product, so points are mirrored before the view applies.
  expect_matrix_near(view, mat4_reflect(plane{0, 1, 0, -3}) * cam.inverse_world);
  // A point under the water plane is seen where its mirror image is.
  vec3 under = vec3_transform_coord({3, 1, 20}, view);
  vec3 mirror = vec3_transform_coord({3, 5, 20}, cam.inverse_world);
  EXPECT_NEAR(under.x, mirror.x, 1e-4f);
  EXPECT_NEAR(under.y, mirror.y, 1e-4f);
  EXPECT_NEAR(under.z, mirror.z, 1e-4f);

  // The global pointer is cleared before the device is released, so later code cannot reach it
  // there.
  g_app.device = nullptr;
  device->release();
}

// Zoom stays between a tenth of the default field of view and the default itself. Other messages,
// and the wheel while the GUI owns it, leave it alone.
TEST_F(camera_test, wheel_zooms_within_the_default_field_of_view) {
  cam.set_wide_fov(false);
  EXPECT_FLOAT_EQ(cam.fov, 0.785f);
  EXPECT_FLOAT_EQ(cam.default_fov, 0.785f);
  EXPECT_STREQ(g_world.status_text, "Normal FOV");
  // The wheel delta is the signed high word. Going through uint16_t keeps the sign bits of -120
  // from filling the bits above it.
  const wparam notch_out = static_cast<wparam>(static_cast<uint16_t>(-120)) << 16;
  const wparam notch_in = static_cast<wparam>(120) << 16;
  cam.on_mouse_wheel(WM_MOUSEWHEEL, notch_out);
  EXPECT_FLOAT_EQ(cam.fov, 0.785f);
  // More notches than needed, to show that zooming in stops at 0.785 / 10.
  for (int i = 0; i < 40; ++i) cam.on_mouse_wheel(WM_MOUSEWHEEL, notch_in);
  EXPECT_FLOAT_EQ(cam.fov, 0.0785f);
  cam.on_mouse_wheel(WM_KEYDOWN, notch_out);
  EXPECT_FLOAT_EQ(cam.fov, 0.0785f);
  g_app.gui_has_wheel = 1;
  cam.on_mouse_wheel(WM_MOUSEWHEEL, notch_out);
  EXPECT_FLOAT_EQ(cam.fov, 0.0785f);
  g_app.gui_has_wheel = 0;

  cam.set_wide_fov(true);
  EXPECT_FLOAT_EQ(cam.fov, 1.0f);
  EXPECT_STREQ(g_world.status_text, "Wide FOV");
}

// The notch of 120 scales an ordinary key step of 0.1 * 20: shift takes 0.2 of it, giving 48, and
// control 0.05, giving 12. The field of view stays as it was.
TEST_F(camera_test, wheel_with_shift_or_control_moves_the_camera) {
  const wparam notch = static_cast<wparam>(120) << 16;
  set_key_state(VK_SHIFT, true);
  cam.on_mouse_wheel(WM_MOUSEWHEEL, notch);
  EXPECT_NEAR(cam.motion[2], 0.2f * 0.1f * 20.0f * 120.0f, 1e-3f);
  set_key_state(VK_SHIFT, false);
  set_key_state(VK_CONTROL, true);
  cam.motion = {};
  cam.on_mouse_wheel(WM_MOUSEWHEEL, notch);
  EXPECT_NEAR(cam.motion[2], 0.05f * 0.1f * 20.0f * 120.0f, 1e-3f);
  EXPECT_FLOAT_EQ(cam.fov, 1.0f);
}

// Creating a camera publishes its view at once. Destroying it must leave neutral values rather
// than null or dangling pointers.
TEST_F(camera_test, a_destroyed_camera_leaves_no_view_pointing_into_it) {
  {
    camera other;
    EXPECT_EQ(g_world.view_globals.fov, &other.fov);
    EXPECT_EQ(g_world.view_globals.world, &other.world);
    EXPECT_EQ(g_world.view_globals.view, &other.inverse_world);
  }
  EXPECT_NE(g_world.view_globals.fov, nullptr);
  EXPECT_FLOAT_EQ(*g_world.view_globals.fov, 1.0f);
  EXPECT_FLOAT_EQ(g_world.view_globals.view->m[0][0], 1.0f);
  // The earlier camera does not get the view back by itself; it has to bind again.
  cam.bind_view_globals();
  EXPECT_EQ(g_world.view_globals.fov, &cam.fov);
}

// The viewpoint closes a fifth of the heading gap in the first step, as the chase camera does, and
// keeps its distance of 20 while it swings round.
TEST_F(camera_test, viewpoint_circles_its_target_and_follows_its_heading) {
  frame* boat = object_at(world_root, {10, 0, 10});
  boat->set_rotation(1.0f, 0, 0);
  pov_camera pov;
  EXPECT_EQ(pov.type, frame_type_camera);
  EXPECT_STREQ(pov.name, "pov_camera");
  pov.target = boat;
  pov.distance = 20;
  g_world.real_frame_time = 0.1f;
  pov.update(0, 0);
  EXPECT_NEAR(pov.target_heading, 0.2f, 1e-5f);
  for (int i = 0; i < 200; ++i) pov.update(0, 0);
  EXPECT_NEAR(pov.target_heading, 1.0f, 1e-3f);
  EXPECT_NEAR(vec3_length(boat->world_position() - pov.world_position()), 20.0f, 1e-3f);
  EXPECT_FALSE(pov.inverse_stale);

  pov.bind_view_globals();
  EXPECT_EQ(g_world.view_globals.world, &pov.world);
  // Kept at 0 to show that the near plane here comes from the viewpoint's own height: 200 gives 2.
  g_world.camera_height = 0;
  pov.set_position(0, 200, 0);
  pov.update_matrices();
  EXPECT_NEAR(pov.near_plane, 2.0f, 1e-5f);
  pov.set_position(0, -3, 0);  // under the sea surface
  pov.update_matrices();
  EXPECT_NEAR(pov.near_plane, 0.25f, 1e-6f);
  float offset_near = -pov.projection_offset.m[3][2] / pov.projection_offset.m[2][2];
  EXPECT_GT(offset_near, pov.near_plane);
  EXPECT_FALSE(std::isinf(offset_near));
}

// The boat is turned, pitched and rolled, but the viewpoint keeps only the heading of 0.4.
TEST_F(camera_test, an_upright_viewpoint_on_an_eye_frame_stays_level) {
  frame* boat = object_at(world_root, {0, 0, 0});
  boat->set_rotation(0.4f, 0.3f, -0.2f);
  frame* eye_frame = object_at(boat, {0, 3, 0});
  pov_camera pov;
  eye_frame->add_child(&pov);
  pov.update(0, 0);
  EXPECT_NEAR(frame_heading(&pov), 0.4f, 1e-4f);
  EXPECT_NEAR(frame_pitch(&pov), 0.0f, 1e-4f);
  EXPECT_NEAR(frame_roll(&pov), 0.0f, 1e-4f);
  // pov is a local object, so it leaves the tree before it goes out of scope.
  eye_frame->remove_child(&pov);
}

}  // namespace
