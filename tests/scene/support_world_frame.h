#pragma once
// The world on a real window under Xvfb, for the display tests that compare
// the frames of two paths: a 1280 x 720 popup over a working folder of
// links to the data tree the build generates (build/run), with a settings
// file of the folder's own (absent: every setting at its default), and the
// pictures and targets read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/math/math.h"
#include "support_scene.h"

struct gfx_texture;
struct vehicle;
struct gui_window;
struct gui_rect;

constexpr int world_view_width = 1280, world_view_height = 720;

// The default data tree the build generates beside the test programs.
std::string world_data_tree();
// Copies a folder of that data tree, `from`, to `to`, the folders below it
// too. Test programs running beside this one load sceneries through links
// to the tree, and a load replaces its place lists there through temporary
// files: one that goes between the listing and its copy is passed over.
// False (and `e` set) when anything else could not be copied.
bool copy_data_tree_folder(const std::string& from, const std::string& to, std::error_code& e);
// The back buffer, row by row from its top.
std::vector<uint32_t> back_buffer_pixels();
// The pixel (RGB, no alpha) of a frame from back_buffer_pixels under a
// point of a GUI window (window units, through the window's world matrix
// onto the overlay's 320 pixels across and 240 up from the centre);
// 0xFFFFFFFF off the screen.
struct gui_window;
uint32_t window_pixel(const std::vector<uint32_t>& pixels, const gui_window& window, float x, float y);
// The texels of a float render target, row by row from its top: one float
// a texel for the one-channel targets, four for the others.
std::vector<float> float_target_texels(gfx_texture* target);
// The texels of a 32-bit render target (A8R8G8B8 or X8R8G8B8), row by row
// from its top, as stored (alpha included).
std::vector<uint32_t> target_texels(gfx_texture* target);
// The share of pixels whose channels all lie within 1/255 of the other's.
double share_alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
// The mean difference of the red, green and blue channels, in levels of 255
// (a large figure when the pictures differ in size).
double mean_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// The scene's vehicle of that name, or none.
vehicle* scene_vehicle_named(const char* name);
// Metres across the water between a vehicle and a point of the globe
// (degrees east and north): world positions move with the floating origin.
float metres_from(const vehicle& v, float east, float north);

// The viewport's pixel at the middle of a rect of the window: the rect's
// middle through the inverse of the window's pick transform, in root units,
// then in pixels. False when the transform has no inverse.
bool rect_middle_pixel(const gui_window& owner, const gui_rect& r, int* x, int* y);

// `n` frames of the world, each an update and a render as the main loop
// runs them.
void run_world_frames(int n);

// For a test that looks at the bodies and not at a picture: while it
// lives, the passes the world's update draws into render targets (the
// water's reflection and refraction, the shadows, the caustics) are left
// out, as a user may switch them off. On the software rasteriser they are
// nine tenths of a frame's processor time, and the bodies step the same
// without them. What it found is put back as it ends.
class drawn_passes_left_out {
 public:
  drawn_passes_left_out();
  ~drawn_passes_left_out();
  drawn_passes_left_out(const drawn_passes_left_out&) = delete;
  drawn_passes_left_out& operator=(const drawn_passes_left_out&) = delete;

 private:
  uint8_t refmap_, refrac_, can_shadows_, caustics_;
};

// The scene camera as a test found it, put back as it ends: its angles,
// its chase distance, whether it stands upright aboard, and the place
// aboard and the upright flag the situation record keeps for the next
// load. A situation that gives none of them keeps them, so a later test of
// the same program would otherwise start from this one's camera (the
// angles of its last vehicle, an on-board view held upright where this
// one's last situation put it).
struct scene_camera_kept {
  scene_camera_kept();
  ~scene_camera_kept();
  scene_camera_kept(const scene_camera_kept&) = delete;
  scene_camera_kept& operator=(const scene_camera_kept&) = delete;

 private:
  float heading_, pitch_, target_heading_, target_pitch_, chase_distance_;
  uint8_t upright_;
  bool heading_only_;
  vec3 situation_place_;
  int32_t situation_upright_;
};

// Drives the frame clock in whole steps of `step_ms` from its present tick
// in place of the system's tick count, so that a run's simulated time is
// known and what happens in it follows from that time alone: the smoothed
// frame step starts at `step_ms`, not at what the real frames before left
// it at; the wave clock starts at `wave_clock_s` with the waves of that
// moment; and each frame waits for the wave step it hands the sea's
// worker, so that the next frame meets those waves however busy the
// machine is. Until the scene's neighbour table is put back
// (real_scene_services()) and the sea's steps_awaited cleared;
// world_window_test's TearDown does both.
void use_fixed_frame_clock(uint32_t step_ms, float wave_clock_s = 0);

class world_window_test : public ::testing::Test {
 protected:
  // `name` names the window and its class. With `copy_scenery` the scenery
  // folder is copied in place of a link, since loading a situation's scenery
  // writes its place lists into it.
  world_window_test(const char* name, bool copy_scenery) : name_(name), copy_scenery_(copy_scenery) {}
  void SetUp() override;
  void TearDown() override;

  temp_work_folder folder;

 public:
  // Starts the scene, loads `situation` when given, and lets the world run
  // a few frames (the sea has stepped, the water maps and shadows have been
  // drawn); false without a GL device. With `fixed_step_ms` the frame clock
  // is fixed (use_fixed_frame_clock) from the load on, so that what the
  // world has become by the test's first frame follows from simulated time
  // alone too (the sheltering of the waves, the moored vehicles).
  static bool start_world(const char* situation = nullptr, uint32_t fixed_step_ms = 0);

 private:
  const char* name_;
  bool copy_scenery_;
};

// The world of a suite whose tests run together (run_together.h): started
// on the first test's demand and kept for the next ones, which only draw
// and put back what they change. A test that wants another situation than
// the kept world's ends it and starts its own, so the suite orders its
// tests by situation.
class shared_world_test : public ::testing::Test {
 protected:
  // The world started as world_window_test::start_world(`situation`) does,
  // on a window named `name` over a folder like world_window_test's (the
  // scenery copied with `copy_scenery`), unless it is already up; false
  // without a display or a GL device.
  static bool use_world(const char* name, const char* situation = nullptr, bool copy_scenery = false);
  static void TearDownTestSuite() { end_world(); }

 private:
  static void end_world();

  static std::unique_ptr<temp_work_folder> folder_;
  static const char* name_;
  static std::string situation_;
};
