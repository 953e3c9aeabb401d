/*
 * Runs the program's world in a real window for tests and reads back what it draws. A test's
 * working folder is filled from the data tree, a window is opened, the scene is started in it and
 * a few frames are run; closing goes the other way, scene first and folder last. world_window_test
 * does this for each test, while shared_world_test keeps one world in static members for as long
 * as the tests ask for the same one. Both work on the program's globals (g_app, g_scene, g_world),
 * so there can be one world at a time. The rest compares pictures, finds pixels and vehicles, and
 * saves globals to put them back.
 */
#include "support_world_frame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/nav_units.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "scene/scene_services.h"
#include "vehicle/vehicle.h"

namespace stdfs = std::filesystem;

namespace {

// Frames the world runs before a picture is taken.
constexpr int settle_frames = 6;

}  // namespace

// Goes by the running program's own path and not the working directory: /b/build/tests/t gives
// /b/build/run. If the link can't be read the path is empty and the result is a relative "run",
// which open_world_window reports when it holds no scenery.
std::string world_data_tree() {
  std::error_code e;
  const stdfs::path self = stdfs::read_symlink("/proc/self/exe", e);
  return (self.parent_path().parent_path() / "run").string();
}

// Two kinds of error are kept apart: `e` holds those of the walk itself, which end it, and
// `copied` those of a single entry, which count only if the entry is still there.
bool copy_data_tree_folder(const std::string& from, const std::string& to, std::error_code& e) {
  e.clear();
  // create_directories also returns false when the folder is already there, so only a set error is
  // a failure.
  if (!stdfs::create_directories(to, e) && e) return false;
  const stdfs::path source(from), target(to);
  for (stdfs::recursive_directory_iterator it(source, e), end; !e && it != end; it.increment(e)) {
    std::error_code copied;
    // The entry's path below the source is put below the target: from/a/b.txt goes to
    // `to`/a/b.txt.
    const stdfs::path there = target / it->path().lexically_relative(source);
    if (it->is_directory(copied))
      stdfs::create_directories(there, copied);
    else if (!copied)
      stdfs::copy_file(it->path(), there, copied);
    // An entry that has gone since it was listed is passed over; one that still exists truly
    // failed. That includes a file already present at the target, since copy_file without options
    // does not overwrite.
    std::error_code gone;
    if (copied && stdfs::exists(it->path(), gone)) {
      e = copied;
      return false;
    }
  }
  return !e;
}

// Only the matrix's x and y parts matter, with points as row vectors, so row 3 is the shift. A
// point the matrix takes to (0, 0) is pixel (640, 360) and one it takes to (1, 1) is (960, 120): y
// turns over because pixel rows count downwards.
uint32_t window_pixel(const std::vector<uint32_t>& pixels, const gui_window& window, float x, float y) {
  const mat4& w = window.world;
  const float ox = x * w.m[0][0] + y * w.m[1][0] + w.m[3][0];
  const float oy = x * w.m[0][1] + y * w.m[1][1] + w.m[3][1];
  const int px = static_cast<int>(0.5f * world_view_width + 320.0f * ox);
  const int py = static_cast<int>(0.5f * world_view_height - 240.0f * oy);
  // A real pixel is masked to 24 bits below, so 0xFFFFFFFF can't be mistaken for white. The same
  // value comes back when the picture is too small, as the empty one of a failed read is.
  if (px < 0 || py < 0 || px >= world_view_width || py >= world_view_height) return 0xFFFFFFFFu;
  if (pixels.size() < static_cast<size_t>(world_view_width) * world_view_height) return 0xFFFFFFFFu;
  return pixels[static_cast<size_t>(py) * world_view_width + static_cast<size_t>(px)] & 0xFFFFFFu;
}

std::vector<uint32_t> back_buffer_pixels() {
  std::vector<uint32_t> pixels;
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  gfx_surface* target = nullptr;
  gfx_surface* copy = nullptr;
  // The back buffer is first copied into a render target of a known size and format, and that into
  // system memory, where it can be locked. The chain stops at the first call that fails, and the
  // caller gets an empty vector.
  if (d->get_back_buffer(0, 0, 0, &back) == S_OK &&
      d->create_render_target(world_view_width, world_view_height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false,
                              &target) == S_OK &&
      d->create_offscreen_plain_surface(world_view_width, world_view_height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) ==
          S_OK &&
      d->stretch_rect(back, nullptr, target, nullptr, TEXF_NONE) == S_OK &&
      d->get_render_target_data(target, copy) == S_OK) {
    gfx_locked_rect locked;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      pixels.resize(static_cast<size_t>(world_view_width) * world_view_height);
      // Copied by rows because a locked row may be longer than its 1280 * 4 = 5120 bytes of
      // pixels; the pitch gives the true step.
      for (int y = 0; y < world_view_height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * world_view_width],
                    static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                    world_view_width * 4);
      copy->unlock_rect();
    }
  }
  // Surfaces the chain did not reach are still null and are skipped, so this one loop serves
  // success and each failure.
  for (gfx_surface* s : {back, target, copy})
    if (s) s->release();
  return pixels;
}

// The target's own level is a render target already, so it goes to system memory without the step
// between that back_buffer_pixels needs. A null target or a failed call gives an empty vector.
std::vector<float> float_target_texels(gfx_texture* target) {
  std::vector<float> texels;
  gfx_device* d = g_app.device;
  gfx_surface* level = nullptr;
  gfx_surface* copy = nullptr;
  gfx_surface_desc desc{};
  if (target && target->get_level_desc(0, &desc) == S_OK && target->get_surface_level(0, &level) == S_OK) {
    // Any format but FMT_R32F is read as four 32-bit floats a texel, so the target must be one or
    // the other: 64 x 64 texels give 4096 or 16384 floats.
    const uint32_t channels = desc.format == FMT_R32F ? 1 : 4;
    const uint32_t w = target->level_width(0), h = target->level_height(0);
    if (d->create_offscreen_plain_surface(w, h, desc.format, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(level, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        texels.resize(static_cast<size_t>(w) * h * channels);
        for (uint32_t y = 0; y < h; ++y)
          std::memcpy(&texels[static_cast<size_t>(y) * w * channels],
                      static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                      static_cast<size_t>(w) * channels * sizeof(float));
        copy->unlock_rect();
      }
    }
  }
  for (gfx_surface* s : {level, copy})
    if (s) s->release();
  return texels;
}

// Takes the same path as float_target_texels with four bytes a texel, whatever the format says, so
// it is only for 32-bit targets.
std::vector<uint32_t> target_texels(gfx_texture* target) {
  std::vector<uint32_t> texels;
  gfx_device* d = g_app.device;
  gfx_surface* level = nullptr;
  gfx_surface* copy = nullptr;
  gfx_surface_desc desc{};
  if (target && target->get_level_desc(0, &desc) == S_OK && target->get_surface_level(0, &level) == S_OK) {
    const uint32_t w = target->level_width(0), h = target->level_height(0);
    if (d->create_offscreen_plain_surface(w, h, desc.format, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(level, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        texels.resize(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
          std::memcpy(&texels[static_cast<size_t>(y) * w],
                      static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, w * 4);
        copy->unlock_rect();
      }
    }
  }
  for (gfx_surface* s : {level, copy})
    if (s) s->release();
  return texels;
}

// Pictures that are empty or differ in size share nothing, so a failed read can't pass as a match.
// Alpha is not compared. 0x102030 and 0x112030 are alike; 0x122030 is 2 off in red and is not.
double share_alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  size_t alike = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    bool close = true;
    for (int shift : {0, 8, 16}) {
      const int x = static_cast<int>(a[i] >> shift & 0xFF), y = static_cast<int>(b[i] >> shift & 0xFF);
      if (std::abs(x - y) > 1) close = false;
    }
    if (close) ++alike;
  }
  return static_cast<double>(alike) / static_cast<double>(a.size());
}

// Empty pictures or ones of different size give 255, the largest mean there can be. A single pixel
// that is 3 off in red alone gives 3 / 3 = 1.
double mean_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return 255.0;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16})
      sum += static_cast<uint64_t>(std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)));
  return static_cast<double>(sum) / (3.0 * static_cast<double>(a.size()));
}

namespace {

// Set by use_fixed_frame_clock and read by advance_fixed_frame_clock, which is installed as a
// plain function without arguments and so has to find them here.
uint32_t fixed_clock_step_ms = 0;
uint32_t fixed_clock_tick = 0;
// ms the fixed clock starts past the real one: beyond every moment the real
// frames before it set for later that the world heeds (the next refresh of
// the passes that draw the height maps, a vehicle's next splash: seconds at
// most), so that each falls due at its first frame whatever their pace.
constexpr uint32_t fixed_clock_lead_ms = 10000;

void advance_fixed_frame_clock() {
  fixed_clock_tick += fixed_clock_step_ms;
  g_world.advance_frame_timer(fixed_clock_tick);
}

// A 1280 x 720 popup named `name` over `folder`, a working folder of links
// to the data tree (the scenery copied with `copy_scenery`). The situations
// are always copied: ending a cruise saves the last position among them,
// which would otherwise land in the tree the program starts from and in
// the way of every other test program running beside this one.
void open_world_window(const std::string& folder, const char* name, bool copy_scenery) {
  // The assertions below leave only this function, so a caller that goes on afterwards has to ask
  // whether a fatal failure happened, as use_world does.
  const std::string tree = world_data_tree();
  ASSERT_TRUE(stdfs::exists(stdfs::path(tree) / "scenery")) << "no data tree at " << tree;
  std::error_code e;
  for (const stdfs::directory_entry& entry : stdfs::directory_iterator(tree, e)) {
    const stdfs::path entry_name = entry.path().filename();
    // A link to it would bring the tree's settings into the test's folder.
    if (entry_name == "qorn.ini") continue;
    if ((copy_scenery && entry_name == "scenery") || entry_name == "situations")
      copy_data_tree_folder(entry.path().string(), (stdfs::path(folder) / entry_name).string(), e);
    else
      stdfs::create_symlink(entry.path(), stdfs::path(folder) / entry_name, e);
    ASSERT_FALSE(e) << entry.path();
  }
  reset_setting_owners();
  gfx_reset_test_hooks();
  window_class cls;
  cls.proc = def_window_proc;
  // The name has to fit class_name: a shortened one would differ from the full name that
  // create_window and unregister_class are given.
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", name);
  register_class(cls);
  g_app.main_window =
      create_window(0, name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, world_view_width, world_view_height, nullptr);
  ASSERT_NE(g_app.main_window, nullptr);
}

// Also works on a world that was only partly opened, as after a failed assertion: the scene is
// shut down only if there is a device, the window destroyed only if there is one. Scene and
// effects go before the window they draw in.
void close_world_window(const char* name) {
  if (g_app.device) g_scene.shut_down();
  g_world.release_effects();
  g_world.sun_light = nullptr;
  if (g_app.main_window) destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  unregister_class(name);
  reset_setting_owners();
}

}  // namespace

void use_fixed_frame_clock(uint32_t step_ms, float wave_clock_s) {
  fixed_clock_step_ms = step_ms;
  // With the real clock at 3000 ms and a step of 20, the tick is set to 13000 and the first fixed
  // frame comes at 13020.
  fixed_clock_tick = static_cast<uint32_t>(g_world.now_ms) + fixed_clock_lead_ms;
  g_scene_services.update_frame_timer = advance_fixed_frame_clock;
  // The first fixed frame comes one step after this tick, and the time of
  // day moves on from it.
  g_world.last_ms = g_world.day_clock_ms = static_cast<int32_t>(fixed_clock_tick);
  // The same step in two units: 20 ms here, 0.02 s on the next line.
  g_world.frame_ms = static_cast<float>(step_ms);
  g_world.real_frame_time = static_cast<float>(step_ms) / 1000.0f;
  terrain& waves = g_scene.terrain;
  waves.steps_awaited = true;
  // Waits for a step still under way before the wave clock is changed, so that it can't finish
  // later with waves of the old time.
  waves.await_step();
  waves.sea_time = wave_clock_s;
  waves.ready_waves(waves.use_waves != 0);
}

// The initialisers read the switches before the body clears them. Make the object after
// start_world, which sets can_shadows to 1 and would turn the shadows on again.
drawn_passes_left_out::drawn_passes_left_out()
    : refmap_(g_scene.terrain.use_refmap), refrac_(g_scene.terrain.use_refrac), can_shadows_(g_app.can_shadows),
      caustics_(g_app.use_caustics) {
  g_scene.terrain.use_refmap = g_scene.terrain.use_refrac = 0;
  g_app.can_shadows = g_app.use_caustics = 0;
}

// Puts back the values found, not ones, so a pass that was off before stays off. Nested objects
// have to end in reverse order.
drawn_passes_left_out::~drawn_passes_left_out() {
  g_scene.terrain.use_refmap = refmap_;
  g_scene.terrain.use_refrac = refrac_;
  g_app.can_shadows = can_shadows_;
  g_app.use_caustics = caustics_;
}

// Angles and their targets are kept together; putting back one without the other would leave a
// camera turned one way and aimed another.
scene_camera_kept::scene_camera_kept()
    : heading_(g_scene.heading),
      pitch_(g_scene.pitch),
      target_heading_(g_scene.target_heading),
      target_pitch_(g_scene.target_pitch),
      chase_distance_(g_scene.chase_distance),
      upright_(g_app.camera_upright),
      heading_only_(g_scene.heading_only),
      situation_place_(g_situation.camera_pos),
      situation_upright_(g_situation.camera_upright) {}

scene_camera_kept::~scene_camera_kept() {
  g_scene.heading = heading_;
  g_scene.pitch = pitch_;
  g_scene.target_heading = target_heading_;
  g_scene.target_pitch = target_pitch_;
  g_scene.chase_distance = chase_distance_;
  g_app.camera_upright = upright_;
  g_scene.heading_only = heading_only_;
  g_situation.camera_pos = situation_place_;
  g_situation.camera_upright = situation_upright_;
}

// GoogleTest calls TearDown after a skip here too, so TearDown has to cope with a window that was
// never opened.
void world_window_test::SetUp() {
  set_headless(false);
  if (!win_init()) GTEST_SKIP() << "no display";
  open_world_window(folder.path(), name_, copy_scenery_);
}

void world_window_test::TearDown() {
  // The real services go back before the scene shuts down, so the fixed clock's function does not
  // stay installed for the next test.
  g_scene_services = real_scene_services();
  g_scene.terrain.steps_awaited = false;
  close_world_window(name_);
}

void run_world_frames(int n) {
  for (int i = 0; i < n; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
}

bool world_window_test::start_world(const char* situation, uint32_t fixed_step_ms) {
  // On false, whatever start_up made is left for the caller's close_world_window.
  if (!g_scene.start_up() || g_app.device->is_null()) return false;
  // The world's tests draw every pass a GPU draws, shadows among them, on
  // the software rasteriser too.
  g_app.can_shadows = 1;
  if (situation) g_scene.load_situation(situation);
  // Fixed after the load and before the settling frames, so these count as simulated time: 6
  // frames of 20 ms are 120 ms.
  if (fixed_step_ms) use_fixed_frame_clock(fixed_step_ms);
  run_world_frames(settle_frames);
  return true;
}

// The suite's world: its folder, its window's name and the situation it
// was started with ("" for none).
std::unique_ptr<temp_work_folder> shared_world_test::folder_;
// Holds the caller's pointer, not a copy, so the name must outlive the world, as a string literal
// does.
const char* shared_world_test::name_ = nullptr;
std::string shared_world_test::situation_;

bool shared_world_test::use_world(const char* name, const char* situation, bool copy_scenery) {
  const std::string wanted = situation ? situation : "";
  // The name is compared by its text, and a null situation counts the same as "". copy_scenery is
  // not compared: a kept world stays with the choice it was opened with.
  if (folder_ && name_ && std::strcmp(name_, name) == 0 && situation_ == wanted) return g_app.device != nullptr;
  end_world();
  set_headless(false);
  if (!win_init()) return false;
  folder_ = std::make_unique<temp_work_folder>();
  name_ = name;
  situation_ = wanted;
  open_world_window(folder_->path(), name, copy_scenery);
  if (::testing::Test::HasFatalFailure()) return false;
  // No fixed step is passed, so a shared world runs on the real clock unless a test fixes it.
  if (!world_window_test::start_world(situation)) {
    end_world();
    return false;
  }
  return true;
}

// The folder stands for the world being up, so a second call does nothing. It is removed after the
// close, because ending the scene may still save a last position in it.
void shared_world_test::end_world() {
  if (!folder_) return;
  close_world_window(name_);
  folder_.reset();
  name_ = nullptr;
  situation_.clear();
}

// Compares whole names, case included, and gives the first match; empty slots are passed over.
vehicle* scene_vehicle_named(const char* name) {
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && std::strcmp(v->vehicle_name, name) == 0) return v;
  }
  return nullptr;
}

float metres_from(const vehicle& v, float east, float north) {
  constexpr float metres_per_degree = 111120.0f;
  float e = 0, n = 0;
  g_world.world_to_geo(&e, &n, v.frame->world_x(), v.frame->world_z());
  const float de = (e - east) * metres_per_degree * std::cos(n / degrees_per_radian);
  return std::hypot(de, (n - north) * metres_per_degree);
}

// The pick transform leads from root units to the window's own, so its inverse leads back. Root
// units run from -1 to 1 with y upwards: in a 1280 x 720 viewport (0.5, 0.5) is pixel (960, 180).
// On false, x and y are left untouched.
bool rect_middle_pixel(const gui_window& owner, const gui_rect& r, int* x, int* y) {
  mat4 to_root;
  if (!mat4_inverse(to_root, owner.pick_inverse)) return false;
  const float mx = (r.x1 + r.x2) / 2, my = (r.y1 + r.y2) / 2;
  const float rx = mx * to_root.m[0][0] + my * to_root.m[1][0] + to_root.m[3][0];
  const float ry = mx * to_root.m[0][1] + my * to_root.m[1][1] + to_root.m[3][1];
  gfx_viewport v;
  g_app.device->get_viewport(&v);
  *x = static_cast<int>(static_cast<float>(v.width) * (1 + rx) / 2);
  *y = static_cast<int>(static_cast<float>(v.height) * (1 - ry) / 2);
  return true;
}
