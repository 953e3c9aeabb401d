// The fleet at speed: "Sample Bay Fleet" (the eight sample vehicles, 23 in
// all, under way, ashore and aloft) at 1280 x 720 on the GL device, the
// frames driven as the program drives them (update, then the frame render,
// each frame waited for at its end).
//
// Each figure comes from a fresh process started in a temporary folder of
// links to the data tree (build/run) with a settings file of its own, once
// on every core and once on two (cores 0 and 1); each prints the number of
// cores with its figures. The reference measured in the same run is a bare
// frame (clear and present, waited for), and, with --against=PATH, the same
// runs of another build of this benchmark, alternated with this one.
//
// Per run it prints:
//   - the frames per second of the whole scene, draws and state changes a
//     frame, and the share of vehicle drawing (measured in separate frames
//     that wait for the GL work around each vehicle draw);
//   - the vehicles' dynamics a frame within those frames, and alone (the
//     vehicles' updates only, at a fixed 30 Hz clock, this thread held on one
//     core), each split into its steps: the step functions the vehicle
//     update calls through its neighbour table are wrapped here with clocks,
//     the rest of the update (state, motion cues, crash checks) is what the
//     whole update took beyond them; the whole also in processor time of
//     this thread, which leaves out the waits for a core of a busy machine
//     (the figure the target is held against);
//   - the peak resident memory;
//   - on every core only: resident memory and the texture- and mesh-cache
//     counts at the start, after the first minute, each minute after it and
//     at the end of a run that removes a vehicle and adds another of the
//     same folder at its place every 10 s, handing memory back as the
//     program's loop does, with the heap in use, the device's buffers and
//     textures, the GL programs linked for its shader states, what the
//     vehicles' recordings and the buffers' system copies hold, the frames
//     a second of each minute and its longest hand-back; and where the
//     resident memory lies at each of those points (by kind of mapping,
//     from /proc/self/smaps, beside what the allocator holds of it in all
//     its arenas), with the mappings that grew most in the minute before;
//   - after that run, the start screen the cruise's end leads to (some
//     seconds of it, the heap handed back as the idle program does) beside
//     the start screen of a fresh start measured in the same run: resident
//     memory, and what the graphics layer holds there.
//
// Options: --frames=N (timed frames, default 200), --minutes=M (the
// add-and-remove run, default 10; 0 leaves it out), --quick (a few frames
// and a 6 s add-and-remove run every second, for a test of the benchmark
// itself), --alone=N (frames of the dynamics alone, default 600; a large
// number for a profile of them), --rounds=N, --against=PATH, --no-two-cores,
// --no-hand-back (the add-and-remove run without the program's hand-backs).
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "gui/main_pages.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_work_counts.h"
#include "scene/scene_render.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_runs.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
constexpr int default_frames = 200;
constexpr int warm_up_frames = 20;
constexpr int profiled_frames = 30;
constexpr int default_alone_frames = 600;
int alone_frames = default_alone_frames;
constexpr int default_minutes = 10;
constexpr double swap_seconds = 10.0;
// The fixed clock of the dynamics alone, ms a frame (30 Hz).
constexpr uint32_t alone_step_ms = 33;
constexpr int fleet_size = 23;
constexpr double target_fps_8_cores = 20.0;
constexpr double target_dynamics_ms = 2.0;
constexpr double target_resident_mb = 460.0;
// Growth over the add-and-remove run after its first minute, MB.
constexpr double target_growth_mb = 30.0;
constexpr const char* child_switch = "--one-run=";
// --no-hand-back: the add-and-remove run without the hand-backs of the
// program's loop, for the frames a second they cost.
bool hand_back = true;
constexpr const char* situation_file = "situations\\Sample Bay Fleet.txt";

int texture_cache_count() {
  int n = 0;
  for (gfx_texture* t : g_app.cache.textures)
    if (t) ++n;
  return n;
}

int mesh_cache_count() {
  int n = 0;
  for (int32_t i = 0; i < g_scene.mesh_cache_count; ++i)
    if (g_scene.mesh_cache[static_cast<size_t>(i)]) ++n;
  return n;
}

// ------------------------------------------------------------------ step clocks

enum step : int {
  step_elements,   // element-list models: element forces and the rigid-body integration
  step_built_in,   // built-in models with their integration
  step_autopilot,  // waypoint step, script, the type's controller
  step_rest,       // state, motion cues, crash checks: the update beyond its steps
  step_recorder,
  step_sounds,
  step_effects,     // effects and bow wave
  step_animation,   // level of detail, part animation, water effects, crew
  step_sails_etc,   // sails, weapons, panel
  step_count
};
const char* const step_names[step_count] = {"element forces and integration",
                                            "built-in models",
                                            "autopilots",
                                            "state, motion cues, crash checks",
                                            "recorder",
                                            "sounds",
                                            "effects",
                                            "part animation and detail",
                                            "sails, weapons, panel"};

struct step_clock {
  double ms[step_count] = {};
  double whole_ms = 0;
  double whole_processor_ms = 0;
  void clear() { *this = step_clock{}; }
};
step_clock clocks;
vehicle_neighbours real_steps;
scene_services real_services;

struct timed {
  step s;
  wall_clock::time_point t0 = wall_clock::now();
  explicit timed(step which) : s(which) {}
  ~timed() { clocks.ms[s] += ms_since(t0); }
  timed(const timed&) = delete;
  timed& operator=(const timed&) = delete;
};

void c_interpolate_remote(vehicle& v) { timed t(step_rest); real_steps.interpolate_remote(v); }
void c_play_replay(vehicle& v) { timed t(step_rest); real_steps.play_replay(v); }
void c_update_effects(vehicle& v) { timed t(step_effects); real_steps.update_effects(v); }
void c_trim_sails(vehicle& v, bool a) { timed t(step_sails_etc); real_steps.trim_sails(v, a); }
void c_level_of_detail(vehicle& v) { timed t(step_animation); real_steps.update_level_of_detail(v); }
void c_live_sounds(vehicle& v) { timed t(step_sounds); real_steps.update_live_sounds(v); }
void c_playback_sounds(vehicle& v) { timed t(step_sounds); real_steps.update_playback_sounds(v); }
void c_weapons(vehicle& v) { timed t(step_sails_etc); real_steps.update_weapons(v); }
void c_record_track(vehicle& v) { timed t(step_recorder); real_steps.record_track(v); }
void c_bow_wave(vehicle& v) { timed t(step_effects); real_steps.update_bow_wave(v); }
void c_panel(panel& p) { timed t(step_sails_etc); real_steps.panel_update(p); }
void c_autopilot_step(vehicle& v) { timed t(step_autopilot); real_steps.autopilot_step(v); }
void c_script_step(vehicle& v) { timed t(step_autopilot); real_steps.script_step(v); }
void c_controller(vehicle& v) { timed t(step_autopilot); real_steps.autopilot_controller(v); }
void c_built_in(vehicle& v) { timed t(step_built_in); real_steps.built_in_model(v); }
void c_elements(vehicle& v) { timed t(step_elements); real_steps.model_elements(v); }

void c_vehicle_update(vehicle* v) {
  const double p0 = thread_processor_ms();
  const wall_clock::time_point t0 = wall_clock::now();
  real_services.vehicle_update(v);
  clocks.whole_ms += ms_since(t0);
  clocks.whole_processor_ms += thread_processor_ms() - p0;
}

void install_step_clocks() {
  real_steps = g_vehicle_neighbours;
  vehicle_neighbours n = real_steps;
  n.interpolate_remote = c_interpolate_remote;
  n.play_replay = c_play_replay;
  n.update_effects = c_update_effects;
  n.trim_sails = c_trim_sails;
  n.update_level_of_detail = c_level_of_detail;
  n.update_live_sounds = c_live_sounds;
  n.update_playback_sounds = c_playback_sounds;
  n.update_weapons = c_weapons;
  n.record_track = c_record_track;
  n.update_bow_wave = c_bow_wave;
  n.panel_update = c_panel;
  n.autopilot_step = c_autopilot_step;
  n.script_step = c_script_step;
  n.autopilot_controller = c_controller;
  n.built_in_model = c_built_in;
  n.model_elements = c_elements;
  g_vehicle_neighbours = n;
  real_services = g_scene_services;
  g_scene_services.vehicle_update = c_vehicle_update;
}

// The rest of the update is the whole beyond the clocked steps.
step_clock finished(step_clock c) {
  double steps = 0;
  for (int s = 0; s < step_count; ++s)
    if (s != step_rest) steps += c.ms[s];
  c.ms[step_rest] += std::max(0.0, c.whole_ms - steps - c.ms[step_rest]);
  return c;
}

void print_steps(const char* key, const step_clock& raw, double frames) {
  const step_clock c = finished(raw);
  std::printf("%s\twhole\t%.4f\n", key, c.whole_ms / frames);
  std::printf("%s\tprocessor\t%.4f\n", key, c.whole_processor_ms / frames);
  for (int s = 0; s < step_count; ++s) std::printf("%s\t%s\t%.4f\n", key, step_names[s], c.ms[s] / frames);
}

// ------------------------------------------------------------------ frames

struct work {
  double ms = 0;
  uint64_t draws = 0, state_changes = 0;
  // Vertices handed to the vertex stage.
  uint64_t vertices = 0;
};

work counters_now() {
  const gfx_device::work_counters& c = g_app.device->counters_;
  return {0, c.draws, c.state_changes, gfx_vertices_drawn(g_app.device)};
}

void add_difference(work& into, const work& from, const work& to, double ms) {
  into.ms += ms;
  into.draws += to.draws - from.draws;
  into.state_changes += to.state_changes - from.state_changes;
  into.vertices += to.vertices - from.vertices;
}

work vehicle_drawing;
// Vehicle steps in the waited frames: each closes with a wait of its own.
int vehicle_steps = 0;
world_draw_steps real_draw;

void waited_vehicle(vehicle* v, vehicle_draw what, bool shadows) {
  finish();
  const work w0 = counters_now();
  const wall_clock::time_point t0 = wall_clock::now();
  real_draw.vehicle(v, what, shadows);
  finish();
  add_difference(vehicle_drawing, w0, counters_now(), ms_since(t0));
  ++vehicle_steps;
}

// The sea's draws in the frame (not in the off-screen passes, which run in
// the update), counted without a wait.
work sea_drawing;
bool in_render = false;
void counted_water() {
  const work w0 = counters_now();
  real_draw.water();
  if (in_render) add_difference(sea_drawing, w0, counters_now(), 0);
}

void frame() {
  g_scene.update();
  g_scene.render_scene();
  finish();
}

// The add-and-remove run: every `swap` s a vehicle other than the own goes
// and one of its folder takes its place, heading and height.
struct churn_point {
  double seconds = 0, resident_mb = 0;
  int textures = 0, meshes = 0, vehicles = 0;
  // Where resident memory goes: the allocator's blocks in use (ours and
  // the GL driver's), the device's buffers and textures, and the programs
  // linked for its shader states (each some MB of the driver's code).
  double heap_mb = 0, heap_held_mb = 0;
  int64_t device_buffers = 0, device_textures = 0, programs = 0;
  // What the vehicles' track, trail and state recordings hold, MB: pages
  // of the fixed recording arrays become resident as they are written.
  double recorded_mb = 0;
  // The system copies of vertex and index buffers, MB: a buffer locked
  // again after its copy was given up keeps the copy it read back.
  double buffer_copies_mb = 0;
  // Frames a second since the point before, and the longest hand-back of
  // the program's loop in that time, ms.
  double fps = 0, hand_back_ms = 0;
};

churn_point churn_now(double seconds) {
  churn_point p{seconds, status_mb("VmRSS:"), texture_cache_count(), mesh_cache_count(),
                g_scene.present_vehicle_count()};
  // In use, and held from the system (in use, free in the arenas, mapped).
  const struct mallinfo2 m = mallinfo2();
  p.heap_mb = static_cast<double>(m.uordblks) / (1024.0 * 1024.0);
  p.heap_held_mb = static_cast<double>(m.arena + m.hblkhd) / (1024.0 * 1024.0);
  p.device_buffers = gfx_live().vertex_buffers + gfx_live().index_buffers;
  p.device_textures = gfx_live().textures;
  p.programs = gfx_live().programs;
  size_t recorded = 0;
  for (const vehicle* v : g_scene.vehicles)
    if (v)
      recorded += static_cast<size_t>(v->track_count) * sizeof(vec3) +
                  static_cast<size_t>(v->trail_point_count) * sizeof(vec3) +
                  static_cast<size_t>(v->record_count) * sizeof(vehicle_state_record);
  p.recorded_mb = static_cast<double>(recorded) / (1024.0 * 1024.0);
  p.buffer_copies_mb = static_cast<double>(gfx_live().buffer_copy_bytes) / (1024.0 * 1024.0);
  return p;
}

// Where the resident memory lies, read from /proc/self/smaps: the sum of
// each kind of mapping, and each mapping's own, keyed by its start, for the
// growers between two points. The allocator's arenas of the threads are
// the anonymous mappings that start on a 64 MB boundary.
enum memory_kind : int {
  memory_heap,        // the main arena's [heap]
  memory_arenas,      // the other threads' arenas
  memory_anon_large,  // other anonymous mappings of 1 MB and more (blocks the allocator maps, stacks)
  memory_anon_small,
  memory_shared,      // shared memory: memfd, SysV, /dev/shm
  memory_driver,      // the graphics driver's libraries and device files
  memory_files,       // every other file: the program, libraries, data
  memory_other,       // stack, vdso and the like
  memory_kind_count
};
const char* const memory_kind_names[memory_kind_count] = {"heap",   "arenas", "anon>=1M", "anon<1M",
                                                          "shared", "driver", "files",    "other"};

struct mapping_rss {
  double mb = 0, size_mb = 0;
  memory_kind kind = memory_other;
  std::string name;
};

struct memory_map {
  double kind_mb[memory_kind_count] = {};
  std::map<unsigned long long, mapping_rss> mappings;
  // The allocator's own account of all its arenas (malloc_info): held from
  // the system, and free within that.
  double malloc_held_mb = 0, malloc_free_mb = 0;
  int arenas = 0;
};

memory_kind kind_of(const std::string& name, unsigned long long start, double size_mb) {
  constexpr unsigned long long arena_alignment = 64ull << 20;
  if (name == "[heap]") return memory_heap;
  if (name.empty()) {
    if (start % arena_alignment == 0) return memory_arenas;
    return size_mb >= 1.0 ? memory_anon_large : memory_anon_small;
  }
  if (name.rfind("/memfd:", 0) == 0 || name.rfind("/SYSV", 0) == 0 || name.rfind("/dev/shm", 0) == 0)
    return memory_shared;
  if (name[0] == '[') return memory_other;
  for (const char* driver : {"/dev/dri", "gallium", "LLVM", "libGL", "libEGL", "mesa", "dri/"})
    if (name.find(driver) != std::string::npos) return memory_driver;
  return memory_files;
}

double attribute_bytes(const std::string& xml, size_t from, const char* tag) {
  const size_t at = xml.find(tag, from);
  if (at == std::string::npos) return 0;
  const size_t size = xml.find("size=\"", at);
  return size == std::string::npos ? 0 : std::atof(xml.c_str() + size + 6);
}

memory_map memory_map_now() {
  memory_map m;
  if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
    char line[512];
    mapping_rss* current = nullptr;
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long from = 0, to = 0;
      int name_at = 0;
      if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &name_at) == 2 && name_at > 0) {
        std::string name = line + name_at;
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        mapping_rss& r = m.mappings[from];
        r.size_mb = static_cast<double>(to - from) / (1024.0 * 1024.0);
        r.name = name;
        r.kind = kind_of(name, from, r.size_mb);
        current = &r;
      } else if (current && std::strncmp(line, "Rss:", 4) == 0) {
        current->mb = std::atof(line + 4) / 1024.0;
        m.kind_mb[current->kind] += current->mb;
      }
    }
    std::fclose(f);
  }
  char* text = nullptr;
  size_t length = 0;
  if (FILE* f = open_memstream(&text, &length)) {
    malloc_info(0, f);
    std::fclose(f);
    const std::string xml(text, length);
    std::free(text);
    for (size_t at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1)) ++m.arenas;
    // The totals follow the last arena.
    const size_t totals = xml.rfind("</heap>");
    if (totals != std::string::npos) {
      constexpr double mb = 1024.0 * 1024.0;
      m.malloc_held_mb = attribute_bytes(xml, totals, "<system type=\"current\"") / mb;
      m.malloc_free_mb = (attribute_bytes(xml, totals, "<total type=\"fast\"") +
                          attribute_bytes(xml, totals, "<total type=\"rest\"")) /
                         mb;
    }
  }
  return m;
}

// Rows `where` (seconds, MB of each kind, the allocator's held and free
// MB, its arenas) and `grew` (seconds, the mappings whose resident part
// grew most since `before`: start, size MB, kind, MB more, name).
void print_memory_map(double seconds, const memory_map& now, const memory_map* before) {
  std::printf("where\t%.1f", seconds);
  for (double mb : now.kind_mb) std::printf("\t%.1f", mb);
  std::printf("\t%.1f\t%.1f\t%d\n", now.malloc_held_mb, now.malloc_free_mb, now.arenas);
  if (!before) return;
  std::vector<std::pair<double, unsigned long long>> growth;
  for (const auto& [start, r] : now.mappings) {
    const auto was = before->mappings.find(start);
    growth.emplace_back(r.mb - (was == before->mappings.end() ? 0.0 : was->second.mb), start);
  }
  std::sort(growth.begin(), growth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  constexpr size_t shown = 4;
  for (size_t i = 0; i < std::min(shown, growth.size()) && growth[i].first >= 1.0; ++i) {
    const mapping_rss& r = now.mappings.at(growth[i].second);
    std::printf("grew\t%.1f\t%llx\t%.1f\t%s\t%.1f\t%s\n", seconds, growth[i].second, r.size_mb,
                memory_kind_names[r.kind], growth[i].first, r.name.empty() ? "-" : r.name.c_str());
  }
}

bool swap_one(int round) {
  const int n = g_scene.present_vehicle_count();
  if (n < 2) return false;
  int index = 1 + round % (n - 1);
  if (g_scene.vehicles[static_cast<size_t>(index)] == g_scene.own_vehicle) index = 0;
  vehicle* old = g_scene.vehicles[static_cast<size_t>(index)];
  if (!old || !old->frame) return false;
  char folder[vehicle_name_size];
  std::snprintf(folder, sizeof folder, "%s", old->vehicle_name);
  const vec3 at = old->frame->world_position();
  const float heading = old->heading;
  const bool airborne = !old->on_ground && !old->in_water;
  g_scene.remove_vehicle(index);
  if (!g_scene.add_vehicle(folder)) return false;
  vehicle* v = g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
  v->frame->set_position(at.x, at.y, at.z);
  v->frame->update_world();
  v->place(heading, 0, 0, airborne);
  return true;
}

// ------------------------------------------------------------------ start screen

// The start screen as the program shows it (app/win_main.cpp): ten frames a
// second while the user is busy, then, once it is idle, the allocator's
// free memory handed back.
constexpr int start_screen_frames = 50;
constexpr uint32_t start_screen_frame_ms = 100;

// Shows the start screen, then prints what the process holds there as a
// row `start_screen` `which`: resident MB, the heap in use MB, the
// device's buffers, their system copies and their driver stores (MB), its
// textures, the GL programs and the stream buffers' bytes (MB).
void measure_start_screen(const char* which) {
  for (int i = 0; i < start_screen_frames; ++i) {
    frame();
    sleep_ms(start_screen_frame_ms);
  }
  malloc_trim(0);
  const struct mallinfo2 m = mallinfo2();
  const gfx_live_counts& live = gfx_live();
  constexpr double mb = 1024.0 * 1024.0;
  std::printf("start_screen\t%s\t%.1f\t%.1f\t%lld\t%.1f\t%.1f\t%lld\t%lld\t%.1f\n", which, status_mb("VmRSS:"),
              static_cast<double>(m.uordblks) / mb, static_cast<long long>(live.vertex_buffers + live.index_buffers),
              static_cast<double>(live.buffer_copy_bytes) / mb, static_cast<double>(live.buffer_store_bytes) / mb,
              static_cast<long long>(live.textures), static_cast<long long>(live.programs),
              static_cast<double>(live.stream_bytes) / mb);
}

// A fresh start at the start screen, the reference for the start screen
// after the fleet's cruise.
int fresh_start_screen(const std::string& data_tree) {
  enter_run("bench_fleet", data_tree, "", view_width, view_height);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_fleet: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  make_read_back_corner();
  g_gui.set_page(start_screen);
  measure_start_screen("fresh");
  leave_run(0);
}

int one_run(const std::string& data_tree, int frames, double minutes, double swap) {
  // Every setting as its owner starts it.
  enter_run("bench_fleet", data_tree, "", view_width, view_height);
  // A situation follows at once, as when the program starts without its
  // start screen.
  g_scene.situation_follows_start = true;
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_fleet: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  if (!g_scene.load_situation(situation_file) || g_scene.present_vehicle_count() != fleet_size) {
    std::fprintf(stderr, "bench_fleet: \"%s\" gave %d vehicles, not %d\n", situation_file,
                 g_scene.present_vehicle_count(), fleet_size);
    leave_run(5);
  }
  make_read_back_corner();
  install_step_clocks();

  for (int i = 0; i < warm_up_frames; ++i) frame();

  // The timed frames, as the program runs them.
  clocks.clear();
  const work before = counters_now();
  const wall_clock::time_point timed_start = wall_clock::now();
  const double timed_processor_start = processor_ms();
  const double main_thread_start = thread_processor_ms();
  for (int i = 0; i < frames; ++i) frame();
  const double timed_ms = ms_since(timed_start);
  const double timed_processor_ms = processor_ms() - timed_processor_start;
  const double main_thread_ms = thread_processor_ms() - main_thread_start;
  work all;
  add_difference(all, before, counters_now(), timed_ms);
  const step_clock in_scene = clocks;

  // Vehicle drawing's share: the same frames waited for around each
  // vehicle draw.
  static world_draw_steps waited = real_world_draw_steps();
  real_draw = waited;
  waited.vehicle = waited_vehicle;
  waited.water = counted_water;
  g_scene.draw_steps = &waited;
  vehicle_drawing = work{};
  sea_drawing = work{};
  vehicle_steps = 0;
  work profiled;
  for (int i = 0; i < profiled_frames; ++i) {
    finish();
    const work w0 = counters_now();
    const wall_clock::time_point t0 = wall_clock::now();
    g_scene.update();
    in_render = true;
    g_scene.render_scene();
    in_render = false;
    finish();
    add_difference(profiled, w0, counters_now(), ms_since(t0));
  }
  // The sea of the same frames as it was drawn before the ring went by
  // blocks and the land's cover came in, for the comparison.
  const work sea_now = sea_drawing;
  sea_drawing = work{};
  g_sea_ring_whole = g_sea_land_unculled = true;
  for (int i = 0; i < 2; ++i) {
    g_scene.update();
    in_render = true;
    g_scene.render_scene();
    in_render = false;
    finish();
  }
  g_sea_ring_whole = g_sea_land_unculled = false;
  const work sea_before = sea_drawing;
  sea_drawing = sea_now;
  g_scene.draw_steps = nullptr;

  const double bare_ms = bare_frame_ms();

  // The dynamics alone, this thread on the first core it may use.
  cpu_set_t kept, one;
  sched_getaffinity(0, sizeof kept, &kept);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &kept)) {
      CPU_SET(c, &one);
      break;
    }
  sched_setaffinity(0, sizeof one, &one);
  uint32_t tick = get_tick_count();
  clocks.clear();
  for (int i = 0; i < alone_frames; ++i) {
    tick += alone_step_ms;
    g_world.advance_frame_timer(tick);
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t k = 0; k < n; ++k) {
      vehicle* v = g_scene.vehicles[static_cast<size_t>(k)];
      if (!v) continue;
      g_world.current_vehicle_index = k;
      g_scene_services.vehicle_update(v);
      g_world.current_vehicle_index = -1;
    }
  }
  const step_clock alone = clocks;
  sched_setaffinity(0, sizeof kept, &kept);
  // Back on the program's own clock.
  g_world.update_frame_timer();

  std::printf("cores\t%d\n", cores_available());
  std::printf("fps\t%.2f\n", 1000.0 * frames / timed_ms);
  std::printf("frame_ms\t%.3f\n", timed_ms / frames);
  std::printf("frame_processor_ms\t%.3f\n", timed_processor_ms / frames);
  std::printf("main_thread_ms\t%.3f\n", main_thread_ms / frames);
  std::printf("draws\t%.1f\n", static_cast<double>(all.draws) / frames);
  std::printf("state_changes\t%.1f\n", static_cast<double>(all.state_changes) / frames);
  std::printf("profiled_ms\t%.3f\n", profiled.ms / profiled_frames);
  std::printf("vehicle_draw_ms\t%.3f\n", vehicle_drawing.ms / profiled_frames);
  std::printf("vehicle_draws\t%.1f\n", static_cast<double>(vehicle_drawing.draws) / profiled_frames);
  std::printf("vehicle_state_changes\t%.1f\n", static_cast<double>(vehicle_drawing.state_changes) / profiled_frames);
  std::printf("vehicle_steps\t%.2f\n", static_cast<double>(vehicle_steps) / profiled_frames);
  std::printf("sea_draws\t%.1f\n", static_cast<double>(sea_drawing.draws) / profiled_frames);
  std::printf("sea_vertices\t%.0f\n", static_cast<double>(sea_drawing.vertices) / profiled_frames);
  std::printf("sea_vertices_whole_ring_no_cover\t%.0f\n", static_cast<double>(sea_before.vertices) / 2);
  std::printf("frame_vertices\t%.0f\n", static_cast<double>(all.vertices) / frames);
  {
    // What a wait costs with nothing drawn before it: the fixed part of
    // every waited step's figure.
    std::vector<double> waits;
    for (int i = 0; i < 30; ++i) {
      const wall_clock::time_point t0 = wall_clock::now();
      finish();
      waits.push_back(ms_since(t0));
    }
    std::printf("empty_wait_ms\t%.3f\n", median_of(waits));
  }
  std::printf("bare_ms\t%.3f\n", bare_ms);
  print_steps("scene", in_scene, frames);
  print_steps("alone", alone, alone_frames);
  std::printf("peak_mb\t%.0f\n", status_mb("VmHWM:"));

  if (minutes > 0) {
    const double total_s = 60.0 * minutes;
    const double first_s = std::min(60.0, 0.5 * total_s);
    std::vector<churn_point> points{churn_now(0)};
    memory_map map_before = memory_map_now();
    print_memory_map(0, map_before, nullptr);
    const wall_clock::time_point start = wall_clock::now();
    double next_swap = swap;
    int swaps = 0, failed = 0;
    double next_point = first_s;
    // The program's loop hands memory back once a minute while cruising.
    uint32_t handed_back = get_tick_count();
    int frames_since = 0;
    double point_s = 0, longest_hand_back_ms = 0;
    // With the program's hand-backs, each minute's point is taken just
    // after that minute's hand-back, so that every point stands at the same
    // place in the heap's minute-long saw tooth (freed blocks made resident
    // again, then handed back); the last hand-back may come a few frames
    // after the run's end. Without them, or in a run too short for two
    // hand-backs, on the minute.
    constexpr double late_s = 5.0;
    const bool after_hand_backs = hand_back && total_s >= 120.0;
    bool just_handed_back = false;
    while (true) {
      const double s = ms_since(start) / 1000.0;
      if (s >= total_s + (after_hand_backs ? late_s : 0.0)) break;
      const bool point_due = after_hand_backs ? just_handed_back && s >= next_point - late_s : s >= next_point;
      if (point_due && next_point >= total_s) break;
      if (point_due) {
        points.push_back(churn_now(s));
        points.back().fps = frames_since / (s - point_s);
        points.back().hand_back_ms = longest_hand_back_ms;
        frames_since = 0;
        point_s = s;
        longest_hand_back_ms = 0;
        const memory_map map_now = memory_map_now();
        print_memory_map(s, map_now, &map_before);
        map_before = map_now;
        next_point += 60.0;
      }
      if (s >= next_swap) {
        if (!swap_one(swaps)) ++failed;
        ++swaps;
        next_swap += swap;
      }
      frame();
      ++frames_since;
      const wall_clock::time_point t0 = wall_clock::now();
      just_handed_back = hand_back && hand_back_heap_while_cruising(&handed_back);
      longest_hand_back_ms = std::max(longest_hand_back_ms, ms_since(t0));
    }
    points.push_back(churn_now(ms_since(start) / 1000.0));
    points.back().fps = frames_since / std::max(1e-3, points.back().seconds - point_s);
    points.back().hand_back_ms = longest_hand_back_ms;
    print_memory_map(points.back().seconds, memory_map_now(), &map_before);
    for (const churn_point& p : points)
      std::printf("churn\t%.1f\t%.1f\t%d\t%d\t%d\t%.1f\t%lld\t%lld\t%lld\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\n",
                  p.seconds, p.resident_mb, p.textures, p.meshes, p.vehicles, p.heap_mb,
                  static_cast<long long>(p.device_buffers), static_cast<long long>(p.device_textures),
                  static_cast<long long>(p.programs), p.heap_held_mb, p.recorded_mb, p.buffer_copies_mb, p.fps,
                  p.hand_back_ms);
    std::printf("swaps\t%d\n", swaps);
    std::printf("failed_swaps\t%d\n", failed);
    std::printf("peak_after_churn_mb\t%.0f\n", status_mb("VmHWM:"));
    // Back at the start screen, as the user ends the cruise.
    g_world.end_cruise();
    measure_start_screen("after the cruise");
  }
  leave_run(0);
  return 0;
}

// ------------------------------------------------------------------ parent

figures run_child(const std::string& program, int frames, double minutes, double swap, bool two_cores) {
  std::vector<std::string> arguments{std::string(child_switch) + "fleet", "--frames=" + std::to_string(frames),
                                     "--minutes=" + std::to_string(minutes), "--swap=" + std::to_string(swap)};
  if (!hand_back) arguments.push_back("--no-hand-back");
  return ::run_child(program, arguments, two_cores);
}

// "462 458 470": figures in whole MB, in run order.
std::string whole_mb_list(const std::vector<double>& mb) {
  std::string list;
  for (double m : mb) list += (list.empty() ? "" : " ") + std::to_string(static_cast<long>(m + 0.5));
  return list;
}

double step_value(const figures& f, const std::string& key, const std::string& name) {
  for (const auto& r : f.rows)
    if (r.size() == 3 && r[0] == key && r[1] == name) return std::atof(r[2].c_str());
  return 0;
}

void print_steps_table(const figures& f, const figures* other) {
  std::printf("  %-34s %10s %7s %10s %7s", "dynamics step (23 vehicles)", "in scene", "share", "alone", "share");
  if (other) std::printf(" %12s", "alone, ref.");
  std::printf("\n");
  const double scene = step_value(f, "scene", "whole"), alone = step_value(f, "alone", "whole");
  for (int s = 0; s < step_count; ++s) {
    const double a = step_value(f, "scene", step_names[s]), b = step_value(f, "alone", step_names[s]);
    std::printf("  %-34s %8.3f ms %6.1f%% %8.3f ms %6.1f%%", step_names[s], a, scene > 0 ? 100 * a / scene : 0, b,
                alone > 0 ? 100 * b / alone : 0);
    if (other) std::printf(" %9.3f ms", step_value(*other, "alone", step_names[s]));
    std::printf("\n");
  }
  std::printf("  %-34s %8.3f ms %7s %8.3f ms %7s", "all 23 a frame", scene, "", alone, "");
  if (other) std::printf(" %9.3f ms", step_value(*other, "alone", "whole"));
  std::printf("\n");
  std::printf("  %-34s %8.3f ms %7s %8.3f ms %7s", "  of it on the processor", step_value(f, "scene", "processor"), "",
              step_value(f, "alone", "processor"), "");
  if (other) std::printf(" %9.3f ms", step_value(*other, "alone", "processor"));
  std::printf("\n  (steps by the wall clock; the processor time of this thread excludes waits for a core)\n");
}

void print_churn(const figures& f) {
  bool any = false;
  for (const auto& r : f.rows) {
    if (r[0] != "churn" || r.size() < 6) continue;
    if (!any)
      std::printf("  %-26s %10s %16s %12s %9s %11s %9s %9s %9s %11s %11s %11s %6s %10s\n", "add-and-remove run at",
                  "resident", "texture cache", "mesh cache", "vehicles", "heap used", "buffers", "textures",
                  "programs", "heap held", "recorded", "copies", "fps", "hand-back");
    any = true;
    std::printf("  %22.0f s %7.1f MB %16s %12s %9s", std::atof(r[1].c_str()), std::atof(r[2].c_str()), r[3].c_str(),
                r[4].c_str(), r[5].c_str());
    if (r.size() >= 11)
      std::printf(" %8.1f MB %9s %9s %9s %8.1f MB", std::atof(r[6].c_str()), r[7].c_str(), r[8].c_str(),
                  r[9].c_str(), std::atof(r[10].c_str()));
    if (r.size() >= 12) std::printf(" %8.1f MB", std::atof(r[11].c_str()));
    // The start has no minute before it.
    if (r.size() >= 15 && std::atof(r[1].c_str()) > 0)
      std::printf(" %8.1f MB %6.1f %7.1f ms", std::atof(r[12].c_str()), std::atof(r[13].c_str()),
                  std::atof(r[14].c_str()));
    else if (r.size() >= 15)
      std::printf(" %8.1f MB", std::atof(r[12].c_str()));
    std::printf("\n");
  }
  if (any && f.value.count("swaps"))
    std::printf("  %.0f vehicles removed and added (%.0f could not be added)\n", f.value.at("swaps"),
                f.value.at("failed_swaps"));
}

// Where the resident memory lay at each point of the add-and-remove run
// (rows of print_memory_map), and the mappings that grew most before it.
void print_memory_maps(const figures& f) {
  bool any = false;
  for (const auto& r : f.rows) {
    if (r[0] == "where" && r.size() == 5 + memory_kind_count) {
      if (!any) {
        std::printf("  %-9s", "resident");
        for (const char* name : memory_kind_names) std::printf(" %9s", name);
        std::printf(" %10s %9s %7s\n", "malloc held", "its free", "arenas");
      }
      any = true;
      std::printf("  %7.0f s", std::atof(r[1].c_str()));
      for (int k = 0; k < memory_kind_count; ++k) std::printf(" %9.1f", std::atof(r[2 + k].c_str()));
      std::printf(" %8.1f MB %6.1f MB %7s\n", std::atof(r[2 + memory_kind_count].c_str()),
                  std::atof(r[3 + memory_kind_count].c_str()), r[4 + memory_kind_count].c_str());
    } else if (r[0] == "grew" && r.size() == 7) {
      std::printf("  %9s grew by %.1f MB: %s at %s, %s MB, %s\n", "", std::atof(r[5].c_str()), r[4].c_str(),
                  r[2].c_str(), r[3].c_str(), r[6].c_str());
    }
  }
}

// The start screen after the cruise beside a fresh start's (rows of
// measure_start_screen), and the difference in resident memory.
void print_start_screens(const figures& cruise, const figures& fresh) {
  std::vector<const std::vector<std::string>*> rows;
  for (const figures* f : {&fresh, &cruise})
    for (const auto& r : f->rows)
      if (r[0] == "start_screen" && r.size() >= 10) rows.push_back(&r);
  if (rows.empty()) return;
  std::printf("  %-22s %10s %11s %9s %13s %13s %9s %9s %11s\n", "start screen", "resident", "heap used", "buffers",
              "buffer copies", "buffer stores", "textures", "programs", "streams");
  for (const auto* r : rows)
    std::printf("  %-22s %7.1f MB %8.1f MB %9s %10.1f MB %10.1f MB %9s %9s %8.1f MB\n", (*r)[1].c_str(),
                std::atof((*r)[2].c_str()), std::atof((*r)[3].c_str()), (*r)[4].c_str(), std::atof((*r)[5].c_str()),
                std::atof((*r)[6].c_str()), (*r)[7].c_str(), (*r)[8].c_str(), std::atof((*r)[9].c_str()));
  if (rows.size() == 2) {
    const double more = std::atof((*rows[1])[2].c_str()) - std::atof((*rows[0])[2].c_str());
    std::printf("  the start screen after the cruise holds %.1f MB %s than a fresh start's\n", std::fabs(more),
                more >= 0 ? "more" : "less");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // The benchmark lives in build/bench, the data tree in build/run.
  const std::string data_tree = (self.parent_path().parent_path() / "run").string();
  int frames = default_frames, rounds = 1;
  double minutes = default_minutes, swap = swap_seconds;
  std::string against;
  bool two_cores = true, quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--minutes=", 10) == 0) minutes = std::max(0.0, std::atof(argv[i] + 10));
    if (std::strncmp(argv[i], "--swap=", 7) == 0) swap = std::max(0.1, std::atof(argv[i] + 7));
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--against=", 10) == 0) against = argv[i] + 10;
    if (std::strcmp(argv[i], "--no-two-cores") == 0) two_cores = false;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--no-hand-back") == 0) hand_back = false;
    if (std::strncmp(argv[i], "--alone=", 8) == 0) alone_frames = std::max(1, std::atoi(argv[i] + 8));
  }
  if (quick) {
    frames = std::min(frames, 10);
    minutes = 0.1;
    swap = 1.0;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], child_switch, std::strlen(child_switch)) == 0)
      return std::strcmp(argv[i] + std::strlen(child_switch), "start") == 0 ? fresh_start_screen(data_tree)
                                                                             : one_run(data_tree, frames, minutes, swap);
  if (!std::filesystem::exists(std::filesystem::path(data_tree) / "scenery")) {
    std::printf("bench_fleet: no data tree at %s\n", data_tree.c_str());
    return 1;
  }

  std::vector<bool> columns{false};
  if (two_cores) columns.push_back(true);
  const double load_before = load_average();
  std::map<bool, std::vector<figures>> mine, theirs;
  for (int r = 0; r < rounds; ++r) {
    for (bool two : columns) {
      // The add-and-remove run once, on every core, in the last round.
      const double m = (!two && r == rounds - 1) ? minutes : 0;
      figures f = run_child(self.string(), frames, m, swap, two);
      if (!f.ok) {
        std::printf("bench_fleet: a run gave no figures (no display, no GL device or no fleet situation?)\n");
        return 1;
      }
      mine[two].push_back(f);
      if (!against.empty()) {
        figures g = run_child(against, frames, 0, swap, two);
        if (g.ok) theirs[two].push_back(g);
      }
      std::printf("round %d %-10s %6.1f fps, dynamics alone %.3f ms (processor)%s\n", r + 1,
                  two ? "2 cores" : "all cores", f.value["fps"], step_value(f, "alone", "processor"),
                  theirs[two].size() == static_cast<size_t>(r + 1)
                      ? (" against " + std::to_string(theirs[two].back().value["fps"]).substr(0, 5) + " fps, " +
                         std::to_string(step_value(theirs[two].back(), "alone", "processor")).substr(0, 5) + " ms")
                            .c_str()
                      : "");
      std::fflush(stdout);
    }
  }
  // The start screen of a fresh start, the reference for the one the
  // add-and-remove run ends at.
  figures fresh;
  if (minutes > 0) fresh = ::run_child(self.string(), {std::string(child_switch) + "start"}, false);
  const double load_after = load_average();
  const int cores = cores_available();
  std::printf("\nbench_fleet: \"Sample Bay Fleet\", %d vehicles, %d x %d, %d timed frames a run, %d round(s); "
              "machine load %.1f before, %.1f after (1-minute average, %d cores)\n",
              fleet_size, view_width, view_height, frames, rounds, load_before, load_after, cores);
  std::printf("%-10s %6s %8s %9s %10s %9s %11s %12s %10s %9s\n", "run", "cores", "fps", "frame ms", "reference",
              "bare ms", "draws", "states", "dyn. cpu ms", "peak MB");
  for (bool two : columns) {
    std::vector<double> fps, ms, bare, draws, states, dyn, peak, ref;
    for (const figures& f : mine[two]) {
      fps.push_back(f.value.at("fps"));
      ms.push_back(f.value.at("frame_ms"));
      bare.push_back(f.value.at("bare_ms"));
      draws.push_back(f.value.at("draws"));
      states.push_back(f.value.at("state_changes"));
      dyn.push_back(step_value(f, "alone", "processor"));
      peak.push_back(f.value.at("peak_mb"));
    }
    for (const figures& f : theirs[two]) ref.push_back(f.value.at("fps"));
    char reference[32] = "-";
    if (!ref.empty()) std::snprintf(reference, sizeof reference, "%.1f fps", median_of(ref));
    std::printf("%-10s %6d %8.1f %9.2f %10s %9.2f %11.0f %12.0f %10.3f %9.0f\n", two ? "2 cores" : "all cores",
                static_cast<int>(mine[two].front().value.at("cores")), median_of(fps), median_of(ms), reference,
                median_of(bare), median_of(draws), median_of(states), median_of(dyn), median_of(peak));
  }
  for (bool two : columns) {
    std::vector<double> fps, dyn, peak;
    for (const figures& f : mine[two]) {
      fps.push_back(f.value.at("fps"));
      dyn.push_back(step_value(f, "alone", "processor"));
      peak.push_back(f.value.at("peak_mb"));
    }
    const int n = static_cast<int>(mine[two].front().value.at("cores"));
    const double target = target_fps_8_cores * std::min(n, 8) / 8.0;
    std::printf("%-10s fps %.1f (target %.1f on %d cores) %s; dynamics %.3f ms of processor on one core (target %.1f) %s; peak "
                "resident %.0f MB (target %.0f) %s\n",
                two ? "2 cores" : "all cores", median_of(fps), target, n, median_of(fps) >= target ? "met" : "MISSED",
                median_of(dyn), target_dynamics_ms, median_of(dyn) <= target_dynamics_ms ? "met" : "MISSED",
                median_of(peak), target_resident_mb, median_of(peak) <= target_resident_mb ? "met" : "MISSED");
    print_core_floor(mine[two], n, target);
  }
  for (bool two : columns) {
    std::vector<double> peak, ref_peak;
    for (const figures& f : mine[two]) peak.push_back(f.value.at("peak_mb"));
    for (const figures& f : theirs[two]) ref_peak.push_back(f.value.at("peak_mb"));
    if (!ref_peak.empty())
      std::printf("%-10s peak resident %.0f MB against %.0f MB of the reference build (medians; runs: %s against %s)\n",
                  two ? "2 cores" : "all cores", median_of(peak), median_of(ref_peak), whole_mb_list(peak).c_str(),
                  whole_mb_list(ref_peak).c_str());
  }
  for (bool two : columns) {
    const figures& f = mine[two].back();
    const figures* other = theirs[two].empty() ? nullptr : &theirs[two].back();
    std::printf("\n%s: %.1f fps (%.2f ms a frame; bare frame %.2f ms); %.0f draws and %.0f state changes a frame\n",
                two ? "2 cores" : "all cores", f.value.at("fps"), f.value.at("frame_ms"), f.value.at("bare_ms"),
                f.value.at("draws"), f.value.at("state_changes"));
    const double p = f.value.at("profiled_ms"), v = f.value.at("vehicle_draw_ms");
    std::printf("  vehicle drawing (waited for around each vehicle): %.2f ms of %.2f ms, %.1f%%; %.0f draws, %.0f "
                "state changes\n",
                v, p, p > 0 ? 100 * v / p : 0, f.value.at("vehicle_draws"), f.value.at("vehicle_state_changes"));
    if (f.value.count("vehicle_steps") && f.value.count("empty_wait_ms"))
      std::printf("  (%.1f vehicle steps a frame, each closed by a wait; a wait with nothing drawn before it costs "
                  "%.2f ms, %.1f ms of the vehicle drawing figure)\n",
                  f.value.at("vehicle_steps"), f.value.at("empty_wait_ms"),
                  f.value.at("vehicle_steps") * f.value.at("empty_wait_ms"));
    if (f.value.count("sea_vertices")) {
      // Builds of the benchmark without the sea's counts print none.
      char theirs_text[96] = "";
      if (other && other->value.count("sea_vertices"))
        std::snprintf(theirs_text, sizeof theirs_text, " (reference build: %.1f draws, %.1f kvertices)",
                      other->value.at("sea_draws"), other->value.at("sea_vertices") / 1000.0);
      std::printf("  sea in the frame: %.1f draws, %.1f kvertices to the vertex stage%s; with the whole ring and no "
                  "land cover %.1f kvertices; whole frame %.1f kvertices\n",
                  f.value.at("sea_draws"), f.value.at("sea_vertices") / 1000.0, theirs_text,
                  f.value.at("sea_vertices_whole_ring_no_cover") / 1000.0, f.value.at("frame_vertices") / 1000.0);
    }
    print_steps_table(f, other);
    print_churn(f);
    print_memory_maps(f);
    if (!two) print_start_screens(f, fresh);
    double first = -1, last = -1;
    int after_start = 0;
    for (const auto& r : f.rows)
      if (r[0] == "churn" && r.size() >= 6) {
        if (std::atof(r[1].c_str()) > 0 && first < 0) first = std::atof(r[2].c_str());
        if (std::atof(r[1].c_str()) > 0) ++after_start;
        last = std::atof(r[2].c_str());
      }
    // A growth needs a point after the first one.
    if (after_start >= 2)
      std::printf("  growth after the first minute %.1f MB (target within %.0f) %s; peak resident %.0f MB\n",
                  last - first, target_growth_mb, last - first <= target_growth_mb ? "met" : "MISSED",
                  f.value.at("peak_after_churn_mb"));
  }
  return 0;
}
