// Vehicle drawing alone: a situation (Harbour Departure's seven vehicles,
// or "Sample Bay Fleet"'s 23) at 1280 x 720 on the GL device, the frames
// driven as the program drives them.
//
// What the vehicles cost in a frame: whole frames (update, render, waited
// for at the end only) with the vehicles drawn and with every vehicle step
// left out (the off-screen passes' included), alternated frame by frame; the difference of the medians, on
// the wall and in processor time of all threads, is the vehicles' share.
// Waiting for the GL work around each vehicle step (as bench_world's part
// table does) adds a fixed wait for the rasteriser's threads at every step,
// which on llvmpipe costs more than most vehicle steps draw; --waited shows
// those figures too, per vehicle and step with --detail.
//
// The reference measured in the same run is the old drawing path (every
// material, transform and constant sent again as the code sets it, in the
// whole frame), alternated with the new frame for frame.
//
// Options: --situation=NAME (default "Harbour Departure"), --frames=N
// (default 60), --waited, --detail, --repeat=N (each waited vehicle step
// drawn N times, for a profile), --vehicles-only (nothing but the vehicles
// drawn in the waited frames), --only=new|old.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_state_filter.h"
#include "platform/gfx/gfx_work_counts.h"
#include "scene/scene_render.h"
#include "support_runs.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
constexpr int warm_up_frames = 10;

struct work {
  double ms = 0;
  uint64_t draws = 0, state_changes = 0, program_switches = 0, uniform_uploads = 0, vertices = 0, pixels = 0;
};

work counters_now() {
  const gfx_device::work_counters& c = g_app.device->counters_;
  return {0, c.draws, c.state_changes, c.program_switches, c.uniform_uploads, gfx_vertices_drawn(g_app.device), 0};
}

void add_difference(work& into, const work& from, const work& to, double ms) {
  into.ms += ms;
  into.draws += to.draws - from.draws;
  into.state_changes += to.state_changes - from.state_changes;
  into.program_switches += to.program_switches - from.program_switches;
  into.uniform_uploads += to.uniform_uploads - from.uniform_uploads;
  into.vertices += to.vertices - from.vertices;
  into.pixels += to.pixels - from.pixels;
}

work drawing;
// Waits with nothing drawn before them, one after each waited step: what
// the waits alone cost.
work empty_waits;
int repeat = 1;
bool detail = false;
// Per vehicle and step, for --detail.
std::map<std::pair<std::string, int>, work> by_step;
world_draw_steps real_draw;

void waited_vehicle(vehicle* v, vehicle_draw what, bool shadows) {
  finish();
  const work w0 = counters_now();
  gfx_begin_pixel_count(g_app.device);
  const wall_clock::time_point t0 = wall_clock::now();
  for (int i = 0; i < repeat; ++i) real_draw.vehicle(v, what, shadows);
  finish();
  const double ms = ms_since(t0);
  const uint64_t pixels = gfx_end_pixel_count(g_app.device);
  const work w1 = counters_now();
  add_difference(drawing, w0, w1, ms);
  drawing.pixels += pixels;
  const wall_clock::time_point t1 = wall_clock::now();
  finish();
  empty_waits.ms += ms_since(t1);
  ++empty_waits.draws;
  if (detail) {
    work& into = by_step[{v->vehicle_name, static_cast<int>(what)}];
    add_difference(into, w0, w1, ms);
    into.pixels += pixels;
  }
}

bool vehicles_only = false;

void counted_vehicle(vehicle* v, vehicle_draw what, bool shadows) {
  const work w0 = counters_now();
  real_draw.vehicle(v, what, shadows);
  add_difference(drawing, w0, counters_now(), 0);
}

void no_vehicle(vehicle*, vehicle_draw, bool) {}

// Whole frames of three kinds in turn: the vehicles drawn by the new path,
// by the old, and not at all.
struct frame_kind {
  const char* name;
  bool draw, old_path;
  std::vector<double> wall, processor;
  work counts;
};

void whole_frames(int frames, frame_kind (&kinds)[3]) {
  real_draw = real_world_draw_steps();
  static world_draw_steps with = real_draw, without = real_draw;
  with.vehicle = counted_vehicle;
  without.vehicle = no_vehicle;
  for (int i = 0; i < frames; ++i)
    for (int k = 0; k < 3; ++k) {
      // A different kind leads each round, so none always follows another.
      frame_kind& f = kinds[(i + k) % 3];
      g_scene.draw_steps = f.draw ? &with : &without;
      gfx_set_state_filtering(!f.old_path);
      drawing = work{};
      const double p0 = processor_ms();
      const wall_clock::time_point t0 = wall_clock::now();
      g_scene.update();
      g_scene.render_scene();
      finish();
      f.wall.push_back(ms_since(t0));
      f.processor.push_back(processor_ms() - p0);
      add_difference(f.counts, {}, drawing, 0);
    }
  gfx_set_state_filtering(true);
  g_scene.draw_steps = nullptr;
}

// The frame with only the vehicles drawn: every other step does nothing and
// the object roots are out of the scene for the frame.
void render_vehicles_only() {
  frame** roots[] = {&g_scene.effects, &g_scene.objects, &g_scene.anchors,
                     &g_scene.transps, &g_scene.runways, &g_scene.roads};
  frame* kept[std::size(roots)];
  for (size_t i = 0; i < std::size(roots); ++i) {
    kept[i] = *roots[i];
    *roots[i] = nullptr;
  }
  g_scene.render_scene();
  for (size_t i = 0; i < std::size(roots); ++i) *roots[i] = kept[i];
}

work run_frames(int frames, bool old_path) {
  gfx_set_state_filtering(!old_path);
  drawing = work{};
  empty_waits = work{};
  for (int i = 0; i < frames; ++i) {
    g_scene.update();
    if (vehicles_only)
      render_vehicles_only();
    else
      g_scene.render_scene();
    finish();
  }
  gfx_set_state_filtering(true);
  return drawing;
}

void print(const char* name, const work& w, int frames) {
  const double n = frames;
  std::printf("%-22s %9.3f %8.1f %8.1f %9.1f %9.1f %10.1f %9.1f\n", name, w.ms / n, w.draws / n,
              w.state_changes / n, w.program_switches / n, w.uniform_uploads / n, w.vertices / n / 1000.0,
              w.pixels / n / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string data_tree = (self.parent_path().parent_path() / "run").string();
  std::string situation = "Harbour Departure", only;
  bool waited_steps = false;
  int frames = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--situation=", 12) == 0) situation = argv[i] + 12;
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--repeat=", 9) == 0) repeat = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    if (std::strcmp(argv[i], "--vehicles-only") == 0) vehicles_only = true;
    if (std::strcmp(argv[i], "--detail") == 0) detail = true;
    if (std::strcmp(argv[i], "--waited") == 0) waited_steps = true;
  }
  if (!std::filesystem::exists(std::filesystem::path(data_tree) / "scenery")) {
    std::printf("bench_vehicle_draw: no data tree at %s\n", data_tree.c_str());
    return 1;
  }
  const double load_before = load_average();
  enter_run("bench_vehicle_draw", data_tree, "", view_width, view_height);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_vehicle_draw: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  const std::string file = "situations\\" + situation + ".txt";
  if (!g_scene.load_situation(file.c_str())) {
    std::fprintf(stderr, "bench_vehicle_draw: no situation \"%s\"\n", situation.c_str());
    leave_run(5);
  }
  make_read_back_corner();
  for (int i = 0; i < warm_up_frames; ++i) {
    g_scene.update();
    g_scene.render_scene();
    finish();
  }
  std::printf("bench_vehicle_draw: \"%s\", %d vehicles, %d x %d, %d frames of each kind; machine load %.1f "
              "(1-minute average, %d cores)\n",
              situation.c_str(), g_scene.present_vehicle_count(), view_width, view_height, frames, load_before,
              cores_available());
  frame_kind kinds[3] = {{"vehicles, new path", true, false, {}, {}, {}},
                         {"vehicles, old path", true, true, {}, {}, {}},
                         {"no vehicles", false, false, {}, {}, {}}};
  whole_frames(frames, kinds);
  const double none_wall = median_of(kinds[2].wall), none_cpu = median_of(kinds[2].processor);
  std::printf("whole frames (medians)     frame ms  processor ms  vehicles ms  vehicles cpu ms    draws   states  "
              "programs  uniforms\n");
  for (const frame_kind& f : kinds) {
    const double w = median_of(f.wall), c = median_of(f.processor), n = frames;
    std::printf("%-24s %10.2f %13.2f %12.2f %16.2f %8.1f %8.1f %9.1f %9.1f\n", f.name, w, c, f.draw ? w - none_wall : 0,
                f.draw ? c - none_cpu : 0, f.counts.draws / n, f.counts.state_changes / n,
                f.counts.program_switches / n, f.counts.uniform_uploads / n);
  }
  std::printf("machine load %.1f after the whole frames\n", load_average());
  if (!waited_steps) leave_run(0);

  static world_draw_steps waited = real_world_draw_steps();
  real_draw = waited;
  waited.vehicle = waited_vehicle;
  if (vehicles_only) {
    waited.sky = [](bool) {};
    waited.sky_shaded = [] {};
    waited.lightning = [] {};
    waited.clouds = [] {};
    waited.precipitation = [](emitter) {};
    waited.globe_atmosphere = [] {};
    waited.globe = [] {};
    waited.terrain_shaded = [] {};
    waited.terrain_textured = [](bool) {};
    waited.water = [] {};
    waited.sea_bottom = [] {};
    waited.sea_surface = [] {};
    waited.gui = [] {};
  }
  g_scene.draw_steps = &waited;

  // Alternated in runs of a few frames, so that a burst of other work on the
  // machine falls on both.
  constexpr int slice = 5;
  work fresh, old, waits;
  int done = 0;
  while (done < frames) {
    const int n = std::min(slice, frames - done);
    if (only != "old") {
      const work w = run_frames(n, false);
      add_difference(fresh, {}, w, w.ms);
      waits.ms += empty_waits.ms;
      waits.draws += empty_waits.draws;
    }
    if (only != "new") {
      const work w = run_frames(n, true);
      add_difference(old, {}, w, w.ms);
    }
    done += n;
  }
  g_scene.draw_steps = nullptr;

  std::printf("\nwaited for around each vehicle step, each drawn %d time(s); machine load %.1f\n", repeat,
              load_average());
  std::printf("%-22s %9s %8s %8s %9s %9s %10s %9s\n", "path (a frame)", "ms", "draws", "states", "programs",
              "uniforms", "kvertices", "kpixels");
  if (only != "old") print("filtered (new)", fresh, frames);
  if (only != "new") print("unfiltered (reference)", old, frames);
  if (only != "old")
    std::printf("the same number of waits (%.1f a frame) with nothing drawn before them: %.3f ms a frame\n",
                static_cast<double>(waits.draws) / frames, waits.ms / frames);
  if (detail) {
    const char* steps[] = {"model", "edit overlays", "water mask", "helpers", "last pass", "basic"};
    const int both = only.empty() ? 2 : 1;
    for (const auto& [key, w] : by_step) {
      char name[96];
      std::snprintf(name, sizeof name, "%.12s %s", key.first.c_str(), steps[key.second]);
      print(name, w, frames * both);
    }
  }
  leave_run(0);
}
