// The default scene at speed: Sample Bay from the free camera the program
// starts with (sea, sky with clouds, land, objects, arrays, the sample boat
// and the water's off-screen passes) at 1280 x 720 on the GL device, the
// frames driven as the program drives them (update, then the frame render,
// each frame waited for at its end).
//
// Each figure comes from a fresh process (the peak resident memory and the
// time to the first world frame would otherwise carry over), started in a
// temporary folder that links to every entry of the data tree (build/run)
// but holds its own settings file, so that nothing the settings change is
// written into the data tree:
//   default  the settings file absent: every setting as its owner starts it;
//   highest  every quality setting at its highest: shadows (on a software
//            rasteriser too), reflection and refraction, waves, the widest
//            tiled sea, [array_complexity] 1, plants, dense textures, the
//            cloud layer.
// Both run on every core and on two (cores 0 and 1), and print the number
// of cores with their figures. The reference measured in the same run is a
// bare frame (clear and present, waited for), and, with --against=PATH,
// the same runs of another build of this benchmark, alternated with this
// one run for run: the processor time a frame and the frame rate of each
// build side by side with their ratios, and first the default scene's frame
// of each read back on a pinned clock, with the share of pixels that differ
// and the mean difference (--no-pictures leaves them out, --pictures-only
// gives them alone; into --picture-folder).
//
// Per frame it prints the frames per second, the time of each part of the
// frame (measured in separate frames that wait for the GL work at every
// boundary, so the parts add up to more than a frame of the timed run),
// draws, state changes, vertices handed to the vertex stage and samples
// written (a samples-passed query; with the default four-sample
// anti-aliasing a covered pixel counts up to four) and processor time of
// each part, the object roots' own share (frames with them drawn less
// frames without, since the object part opens between every other step
// and each opening waits for the GL work), how often each off-screen
// pass ran and what one run of it costs (on the wall and in processor
// time, all threads), whole frames with the software rasteriser's scenes
// paced against frames without (platform/gfx/gl_internal.h), the peak
// resident memory and the time from the process's entry to the end of its
// first world frame.
//
// Options: --frames=N (timed frames, default 200), --profiled=N (frames
// waited for at each boundary, default 30), --rounds=N (default 1),
// --against=PATH, --only=default|highest, --no-two-cores.
//
// Each quality setting on its own: --setting=NAME (repeatable),
// --software-defaults (what a software rasteriser leaves out by default,
// each had through its environment setting) or --settings (all), each run against default runs alternated with it, and
// the default scene's frame with and without it saved as pictures in
// --picture-folder=DIR (default ./quality) with the share of pixels that
// differ; --no-pictures or --pictures-only leave out one half. --quick
// leaves out of each run the isolated off-screen passes, the sea-culling
// and pacing comparisons and warms up for fewer frames.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_work_counts.h"
#include "platform/image/image.h"
#include "platform/random.h"
#include "platform/win/win.h"
#include "ocean_sky/sea_tile_view.h"
#include "scene/render_passes.h"
#include "scene/scene_render.h"
#include "scene_graph/frame.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
constexpr int default_frames = 200;
constexpr int warm_up_frames = 20;
constexpr int default_profiled_frames = 30;
constexpr int isolated_runs = 5;
// Frames of each path in the comparison of the faster paths with the old.
constexpr int ab_pairs = 9;
// Metered frames of each kind in the object roots' share.
constexpr int roots_pairs = 6;
constexpr double target_fps_8_cores = 27.0;
constexpr double target_resident_mb = 460.0;
constexpr double target_first_frame_ms = 2000.0;
constexpr const char* child_switch = "--one-run=";

wall_clock::time_point entry_time;
// Set by --quick: a child leaves out the comparison of the faster sea path
// and the isolated off-screen passes and warms up for fewer frames, for the
// many runs of the quality settings on a busy machine.
bool quick_run = false;
constexpr int quick_warm_up_frames = 5;

// ------------------------------------------------------------------ child

// What the device counted, as a snapshot.
struct work {
  double ms = 0;
  uint64_t draws = 0, state_changes = 0, program_switches = 0, uniform_uploads = 0, upload_bytes = 0;
  // Vertices handed to the vertex stage, and samples written (counted only
  // where the frame waits at each boundary).
  uint64_t vertices = 0, pixels = 0;
  // Processor time of all threads, ms (parts only): steadier than `ms` on
  // a loaded machine. And the main thread's alone, where the rasteriser
  // runs the vertex stage and bins the triangles.
  double processor = 0, main_processor = 0;
};

work snapshot() {
  const gfx_device::work_counters& c = g_app.device->counters_;
  return {0,
          c.draws,
          c.state_changes,
          c.program_switches,
          c.uniform_uploads,
          c.buffer_upload_bytes,
          gfx_vertices_drawn(g_app.device),
          0};
}

void add_difference(work& into, const work& from, const work& to, double ms) {
  into.ms += ms;
  into.draws += to.draws - from.draws;
  into.state_changes += to.state_changes - from.state_changes;
  into.program_switches += to.program_switches - from.program_switches;
  into.uniform_uploads += to.uniform_uploads - from.uniform_uploads;
  into.upload_bytes += to.upload_bytes - from.upload_bytes;
  into.vertices += to.vertices - from.vertices;
}

// The parts of a frame. Time between the frame render's steps is the
// object roots' (objects, roads, anchors, the transparent and effect roots
// that hold the arrays); during the update, whose off-screen passes call
// the same steps, it stays the update's.
enum part : int {
  part_update,  // the frame's update: simulation, sea step hand-over, and the off-screen passes when due
  part_setup,   // fog, light, default states, clear
  part_sky,     // dome, sun, moon, stars, globe
  part_clouds,  // cloud layer, puffs, precipitation
  part_terrain,
  part_sea,
  part_objects,  // objects and arrays
  part_vehicles,
  part_gui,
  part_present,
  part_count
};
const char* const part_names[part_count] = {"update and off-screen passes",
                                            "set-up and clear",
                                            "sky",
                                            "clouds and precipitation",
                                            "terrain",
                                            "sea",
                                            "objects and arrays",
                                            "vehicles",
                                            "gui",
                                            "present"};

struct part_meter {
  work parts[part_count];
  int current = part_setup;
  wall_clock::time_point since;
  double since_processor = 0, since_main = 0;
  work counted;
  bool on = false;
  // Where a step hands back to when it ends: the object roots in the frame
  // render, the update while it runs.
  int home = part_objects;
  // Times each part was opened: every opening ends in a wait for the GL
  // work, which a part opened often pays even with nothing in it.
  uint64_t openings[part_count] = {};

  void start(int p) {
    finish();
    current = p;
    ++openings[p];
    since = wall_clock::now();
    since_processor = processor_ms();
    since_main = thread_processor_ms();
    counted = snapshot();
    on = true;
    gfx_begin_pixel_count(g_app.device);
  }
  // Closes the running part and opens `p`.
  void to(int p) {
    if (!on) return;
    finish();
    const work now = snapshot();
    add_difference(parts[current], counted, now, ms_since(since));
    parts[current].pixels += gfx_end_pixel_count(g_app.device);
    const double processor_now = processor_ms();
    parts[current].processor += processor_now - since_processor;
    since_processor = processor_now;
    const double main_now = thread_processor_ms();
    parts[current].main_processor += main_now - since_main;
    since_main = main_now;
    current = p;
    ++openings[p];
    gfx_begin_pixel_count(g_app.device);
    since = wall_clock::now();
    counted = now;
  }
  void stop() {
    to(current);
    gfx_end_pixel_count(g_app.device);
    on = false;
  }
};
part_meter meter;
world_draw_steps real_steps;

// Each step of the frame render opens its part and hands back to the object
// roots when it ends. The off-screen passes of the update draw through the
// same steps: their work stays the update's, not the frame parts'.
// A vehicle step leaves its part open when it ends, so that the vehicle
// steps that follow one another (the loops over the vehicles) go on in it
// without a wait each: the vehicles row is then their own cost. Whatever
// comes next closes it: another step, or the object roots' draws, found by
// the draw count when the next step begins; their counts then go to the
// roots, while the unwaited stretch's time stays the vehicles'.
struct {
  bool on = false;
  work at;  // the counts when the last vehicle step ended
} vehicles_open;

void move_counts(work& from, work& into, const work& a, const work& b) {
  work d;
  add_difference(d, a, b, 0);
  from.draws -= d.draws;
  from.state_changes -= d.state_changes;
  from.program_switches -= d.program_switches;
  from.uniform_uploads -= d.uniform_uploads;
  from.upload_bytes -= d.upload_bytes;
  from.vertices -= d.vertices;
  add_difference(into, a, b, 0);
}

// Closes an open vehicles part; true when nothing was drawn since its last
// step, so that another vehicle step may go on in it.
bool close_open_vehicles(bool another_vehicle_step) {
  if (!vehicles_open.on) return false;
  vehicles_open.on = false;
  const work now = snapshot();
  if (now.draws == vehicles_open.at.draws) {
    if (!another_vehicle_step) meter.to(meter.home);
    return true;
  }
  meter.to(meter.home);
  move_counts(meter.parts[part_vehicles], meter.parts[meter.home], vehicles_open.at, now);
  return false;
}

void in_part(int p) {
  if (meter.current == part_update) return;
  if (close_open_vehicles(p == part_vehicles) && p == part_vehicles) return;
  meter.to(p);
}
void after_part() {
  if (meter.current != part_update) meter.to(meter.home);
}

void m_sky(bool plain) { in_part(part_sky); real_steps.sky(plain); after_part(); }
void m_sky_shaded() { in_part(part_sky); real_steps.sky_shaded(); after_part(); }
void m_lightning() { in_part(part_clouds); real_steps.lightning(); after_part(); }
void m_clouds() { in_part(part_clouds); real_steps.clouds(); after_part(); }
void m_precipitation(emitter e) { in_part(part_clouds); real_steps.precipitation(e); after_part(); }
void m_globe_atmosphere() { in_part(part_sky); real_steps.globe_atmosphere(); after_part(); }
void m_globe() { in_part(part_sky); real_steps.globe(); after_part(); }
void m_terrain_shaded() { in_part(part_terrain); real_steps.terrain_shaded(); after_part(); }
void m_terrain_textured(bool outer) { in_part(part_terrain); real_steps.terrain_textured(outer); after_part(); }
void m_water() { in_part(part_sea); real_steps.water(); after_part(); }
void m_sea_bottom() { in_part(part_sea); real_steps.sea_bottom(); after_part(); }
void m_sea_surface() { in_part(part_sea); real_steps.sea_surface(); after_part(); }
// Vehicle steps in the waited frames.
int vehicle_steps = 0;
void m_vehicle(vehicle* v, vehicle_draw what, bool shadows) {
  if (meter.current == part_update) {
    real_steps.vehicle(v, what, shadows);
    return;
  }
  ++vehicle_steps;
  in_part(part_vehicles);
  real_steps.vehicle(v, what, shadows);
  vehicles_open.on = true;
  vehicles_open.at = snapshot();
}
void m_gui() { in_part(part_gui); real_steps.gui(); meter.to(part_present); }

world_draw_steps metered_steps() {
  real_steps = real_world_draw_steps();
  world_draw_steps s = real_steps;
  s.sky = m_sky;
  s.sky_shaded = m_sky_shaded;
  s.lightning = m_lightning;
  s.clouds = m_clouds;
  s.precipitation = m_precipitation;
  s.globe_atmosphere = m_globe_atmosphere;
  s.globe = m_globe;
  s.terrain_shaded = m_terrain_shaded;
  s.terrain_textured = m_terrain_textured;
  s.water = m_water;
  s.sea_bottom = m_sea_bottom;
  s.sea_surface = m_sea_surface;
  s.vehicle = m_vehicle;
  s.gui = m_gui;
  return s;
}

// ------------------------------------------------------------------ quality settings

// Each setting a user can trade for speed or picture, changed on its own
// from the defaults: through this run's settings file, or, for the values
// the settings file does not hold (the water and land pages' detail
// sliders), set once the situation has loaded. The other value of a flag is
// its opposite; of a slider, the page's end away from the default.
struct quality_setting {
  const char* name;
  const char* default_value;
  const char* other_value;
  const char* file;
  void (*after_load)();
};
const quality_setting quality_settings[] = {
    {"use_refmap", "1", "0", "0\t[use_refmap]\n", nullptr},
    {"use_refrac", "1", "0", "0\t[use_refrac]\n", nullptr},
    {"use_waves", "1", "0", "0\t[use_waves]\n", nullptr},
    {"use_tiles", "1", "0", "0\t[use_tiles]\n", nullptr},
    // Displacement is offered only with the tiled sea off.
    {"use_displacement", "0 (tiles 1)", "1 (tiles 0)", "0\t[use_tiles]\n1\t[use_displacement]\n", nullptr},
    {"use_objects_in_ref", "1", "0", "0\t[use_objects_in_ref]\n", nullptr},
    {"use_anti_aliasing", "1", "0", "0\t[use_anti_aliasing]\n", nullptr},
    {"use_caustics", "1", "0", "0\t[use_caustics]\n", nullptr},
    {"use_arrays", "1", "0", "0\t[use_arrays]\n", nullptr},
    {"use_plants", "1", "0", "0\t[use_plants]\n", nullptr},
    {"use_shadow", "1", "0", "0\t[use_shadow]\n", nullptr},
    {"use_dense", "1", "0", "0\t[use_dense]\n", nullptr},
    {"show_cloud_layer", "1", "0", "0\t[show_cloud_layer]\n", nullptr},
    {"use_tile_objects", "1", "0", "0\t[use_tile_objects]\n", nullptr},
    {"use_3d_arrays", "0", "1", "1\t[use_3d_arrays]\n", nullptr},
    {"always_in_view", "0", "1", "1\t[always_in_view]\n", nullptr},
    {"use_simple_mesh", "0", "1", "1\t[use_simple_mesh]\n", nullptr},
    {"full_color", "0", "1", "1\t[full_color]\n", nullptr},
    {"array_complexity", "0.5", "1", "1\t[array_complexity]\n", nullptr},
    {"max_objects_dist", "7000", "25500", "25500\t[max_objects_dist]\n", nullptr},
    // The land page's widest loading distance: 16 cells of 3000 m a side.
    {"loading_distance", "10 x 2000 m", "16 x 3000 m", "16\t[num_anchors]\n3000\t[size_anchor]\n", nullptr},
    {"shadow_alt", "500", "0", "0\t[shadow_alt]\n", nullptr},
    {"dense_alt", "100", "255", "255\t[dense_alt]\n", nullptr},
    // The water page's highest "Wave Polygons": the widest tiled sea.
    {"sea_detail", "15000", "16500", "", [] {
       g_scene.terrain.detail = 16500.0f;
       g_scene.terrain.reset_mesh();
     }},
    // Two thirds of the default "Wave Polygons": the tiled sea reaches ten
    // patches out, the ring beyond.
    {"sea_detail_low", "15000", "10000", "", [] {
       g_scene.terrain.detail = 10000.0f;
       g_scene.terrain.reset_mesh();
     }},
    // What a software rasteriser leaves out by default, had all the same
    // through its environment setting (software_variable).
    {"software_shadows", "left out", "drawn", "", nullptr},
    {"software_anti_aliasing", "left out", "four samples", "1\t[use_anti_aliasing]\n", nullptr},
    // The land page's highest "Land Polygons" (0.02 a slider step).
    {"land_detail", "4.8", "5.1", "", [] {
       g_scene.terrain.lod_distance_factor = 5.1f;
       g_scene.terrain.update_patches();
     }},
};
constexpr const char* quality_prefix = "setting:";

const quality_setting* quality_setting_of(const std::string& config) {
  if (config.rfind(quality_prefix, 0) != 0) return nullptr;
  const std::string name = config.substr(std::strlen(quality_prefix));
  for (const quality_setting& q : quality_settings)
    if (name == q.name) return &q;
  return nullptr;
}

// The environment setting that has a software rasteriser's lighter default
// all the same, for the configurations that stand for one.
const char* software_variable(const std::string& config) {
  if (config == std::string(quality_prefix) + "software_shadows") return "KORRIN_SOFTWARE_SHADOWS";
  if (config == std::string(quality_prefix) + "software_anti_aliasing") return "KORRIN_SOFTWARE_MSAA";
  return nullptr;
}

// Values set after the situation has loaded, for the configurations that
// have them.
void apply_after_load(const std::string& config) {
  if (const quality_setting* q = quality_setting_of(config))
    if (q->after_load) q->after_load();
}

// The settings file of a configuration.
const char* settings_of(const std::string& config) {
  if (const quality_setting* q = quality_setting_of(config)) return q->file;
  if (config == "highest")
    return "1\t[use_refmap]\n1\t[use_refrac]\n1\t[use_waves]\n1\t[use_tiles]\n1\t[use_caustics]\n"
           "1\t[use_arrays]\n1\t[use_plants]\n1\t[use_shadow]\n1\t[use_dense]\n1\t[show_cloud_layer]\n"
           "1\t[array_complexity]\n";
  return "";
}

// Enters the run of a configuration: its settings file, and its software
// default's environment setting.
void enter_configured_run(const std::string& data_tree, const std::string& config) {
  if (const char* variable = software_variable(config)) setenv(variable, "1", 1);
  // The highest settings draw shadows on any renderer.
  if (config == "highest") setenv("KORRIN_SOFTWARE_SHADOWS", "1", 1);
  enter_run("bench_world", data_tree, settings_of(config), view_width, view_height);
}

// The off-screen passes, each run on its own.
struct pass_case {
  const char* name;
  void (*run)();
  gfx_texture* (*target)();
};
const pass_case pass_cases[] = {
    {"reflection", [] { g_scene.render_reflection_map(); }, [] { return g_world.reflection_texture; }},
    {"refraction", [] { g_scene.render_refraction_map(); }, [] { return g_world.refraction_texture; }},
    {"shore map", [] { g_scene.render_shore_map(); }, [] { return g_world.shore_map; }},
    {"shadow cascades (3)", [] { g_scene.update_shadow_cascades(true); }, [] { return g_world.shadow_maps[2]; }},
    {"shadow map", [] {
       g_scene.place_shadow_map_light();
       g_scene.render_shadow_map();
     },
     [] { return g_world.shadow_maps[3]; }},
    {"height maps (both, read back)", [] {
       // Far from both centres, so that both levels draw again.
       g_world.height_origin[0].x = 1.0e7f;
       g_world.height_origin[1].x = 1.0e7f;
       g_scene.render_height_maps();
     },
     [] { return static_cast<gfx_texture*>(nullptr); }},
    // The path the cascades replaced (the land drawn in colour, then
    // cleared), for the figure beside theirs; never part of a frame.
    {"cascades, land in colour (old)", [] {
       g_shadow_land_in_colour = true;
       g_scene.update_shadow_cascades(true);
       g_shadow_land_in_colour = false;
     },
     [] { return g_world.shadow_maps[2]; }},
};
constexpr int pass_count = static_cast<int>(sizeof pass_cases / sizeof pass_cases[0]);

void print_work(const char* key, const char* name, const work& w, double per) {
  std::printf("%s\t%s\t%.3f\t%.1f\t%.1f\t%.1f\t%.1f\t%.0f\t%.0f\t%.0f\n", key, name, w.ms / per, w.draws / per,
              w.state_changes / per, w.program_switches / per, w.uniform_uploads / per, w.upload_bytes / per,
              w.vertices / per, w.pixels / per);
}

// A path and the one it is set against, frame for frame in turn, each
// frame waited for: `use(other)` switches between them, `frame()` runs one.
struct alternated_frames {
  std::vector<double> wall, processor, other_wall, other_processor;
};

template <class use_fn, class frame_fn>
alternated_frames alternate(int pairs, use_fn use, frame_fn frame) {
  alternated_frames t;
  for (int i = 0; i < 2 * pairs; ++i) {
    const bool other = i % 2 == 1;
    use(other);
    finish();
    const wall_clock::time_point t0 = wall_clock::now();
    const double c0 = processor_ms();
    frame();
    finish();
    (other ? t.other_wall : t.wall).push_back(ms_since(t0));
    (other ? t.other_processor : t.processor).push_back(processor_ms() - c0);
  }
  use(false);
  return t;
}

int one_run(const std::string& data_tree, const std::string& config, int frames, int profiled_frames) {
  enter_configured_run(data_tree, config);
  // The stages of the start: wall and processor time from the entry, and the
  // resident memory after each.
  struct stage {
    const char* name;
    double ms, processor, mb;
  };
  std::vector<stage> stages;
  auto stage_done = [&](const char* name) {
    stages.push_back({name, ms_since(entry_time), processor_ms(), status_mb("VmRSS:")});
  };
  stage_done("window");
  // A situation follows at once, as when the program starts without its
  // start screen.
  g_scene.situation_follows_start = true;
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_world: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  // The scene a user enters first from the start screen.
  stage_done("start-up");
  g_scene.load_situation("situations\\Harbour Departure.txt");
  stage_done("situation");
  const double started_mb = status_mb("VmRSS:"), started_peak_mb = peak_resident_mb();
  if (config == "highest") {
    // The water page's highest detail: the widest tiled sea.
    g_scene.terrain.detail = 16500.0f;
    g_scene.terrain.reset_mesh();
  }
  apply_after_load(config);
  gfx_device* d = g_app.device;
  make_read_back_corner();

  g_scene.update();
  stage_done("first update");
  g_scene.render_scene();
  finish();
  stage_done("first frame");
  const double first_frame_ms = ms_since(entry_time);
  const double first_frame_mb = status_mb("VmRSS:");

  for (int i = 0; i < (quick_run ? quick_warm_up_frames : warm_up_frames); ++i) {
    g_scene.update();
    g_scene.render_scene();
    finish();
  }

  // The timed frames, as the program runs them. A refresh of the paced
  // passes moves the terrain's next-refresh time; the shadow map its own.
  int refreshes = 0, shadow_map_runs = 0;
  int reflection_runs = 0, refraction_runs = 0, shore_runs = 0, cascade_runs = 0, height_redraws = 0;
  const work before = snapshot();
  const uint64_t chunks_before = gfx_scene_chunks(d);
  const wall_clock::time_point timed = wall_clock::now();
  const double timed_processor_start = processor_ms();
  const double main_thread_start = thread_processor_ms();
  for (int i = 0; i < frames; ++i) {
    const int32_t refresh = g_scene.terrain.next_refresh_ms, shadow = g_world.next_shadow_ms;
    const vec4 height_origins[2] = {g_world.height_origin[0], g_world.height_origin[1]};
    g_scene.update();
    // A height map drawn again takes a new origin.
    for (int k = 0; k < 2; ++k)
      if (std::memcmp(&height_origins[k], &g_world.height_origin[static_cast<size_t>(k)], sizeof(vec4)) != 0)
        ++height_redraws;
    if (g_scene.terrain.next_refresh_ms != refresh) {
      ++refreshes;
      const bool maps = g_world.reflection_maps_on;
      if (maps && g_scene.terrain.use_refmap) ++reflection_runs;
      if (maps && g_scene.terrain.use_refrac) ++refraction_runs;
      if (g_world.waves_on) ++shore_runs;
      if (g_world.shadows_on) ++cascade_runs;
    }
    if (g_world.next_shadow_ms != shadow) ++shadow_map_runs;
    g_scene.render_scene();
    finish();
  }
  const double timed_ms = ms_since(timed);
  const double timed_processor_ms = processor_ms() - timed_processor_start;
  const double main_thread_ms = thread_processor_ms() - main_thread_start;
  const uint64_t chunks = gfx_scene_chunks(d) - chunks_before;
  work all;
  add_difference(all, before, snapshot(), timed_ms);

  // Each faster path against the one it replaces, frame for frame in turn
  // with the world held still, so that the machine's load falls on both.
  const int pairs = quick_run ? 0 : ab_pairs;
  const alternated_frames sea = alternate(
      pairs, [](bool every_tile) { g_sea_tiles_unculled = every_tile; }, [] { g_scene.render_scene(); });

  // The software rasteriser's scene pacing against none: whole frames,
  // update and all, in turn.
  uint64_t paced_settles = 0;
  const alternated_frames pacing = alternate(
      pairs, [](bool unpaced) { g_gfx_scene_pacing = !unpaced; },
      [&] {
        const uint64_t settles = gfx_scene_settles(g_app.device);
        g_scene.update();
        g_scene.render_scene();
        if (g_gfx_scene_pacing) paced_settles += gfx_scene_settles(g_app.device) - settles;
      });
  auto middle = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };

  // The same frames with a wait at every boundary, for each part's share.
  static world_draw_steps steps = metered_steps();
  g_scene.draw_steps = &steps;
  for (int i = 0; i < profiled_frames; ++i) {
    meter.start(part_update);
    meter.home = part_update;
    g_scene.update();
    meter.home = part_objects;
    meter.to(part_setup);
    g_scene.render_scene();
    close_open_vehicles(false);
    meter.stop();
  }

  // The object roots' own share. Between the other steps the object part
  // opens many times a frame, and each opening waits for the GL work;
  // frames with the roots drawn and with them left out, in turn, pay the
  // same waits, and their difference is what the roots draw.
  const uint64_t object_openings = meter.openings[part_objects];
  const int profiled_vehicle_steps = vehicle_steps;
  const uint64_t vehicle_openings = meter.openings[part_vehicles];
  const part_meter profiled_meter = meter;
  work roots_drawn, roots_left_out;
  frame* const roots[] = {g_scene.anchors, g_scene.objects, g_scene.roads,
                          g_scene.runways, g_scene.transps, g_scene.effects};
  for (int i = 0; i < 2 * roots_pairs; ++i) {
    const bool left_out = i % 2 == 1;
    meter.parts[part_objects] = work{};
    meter.start(part_update);
    meter.home = part_update;
    g_scene.update();
    meter.home = part_objects;
    meter.to(part_setup);
    bool kept[std::size(roots)] = {};
    for (size_t k = 0; k < std::size(roots); ++k)
      if (roots[k]) {
        kept[k] = roots[k]->active;
        if (left_out) roots[k]->active = false;
      }
    g_scene.render_scene();
    close_open_vehicles(false);
    meter.stop();
    for (size_t k = 0; k < std::size(roots); ++k)
      if (roots[k]) roots[k]->active = kept[k];
    work& into = left_out ? roots_left_out : roots_drawn;
    const work& w = meter.parts[part_objects];
    into.ms += w.ms;
    into.processor += w.processor;
    into.draws += w.draws;
    into.vertices += w.vertices;
    into.pixels += w.pixels;
  }
  meter = profiled_meter;
  g_scene.draw_steps = nullptr;
  // What a wait costs with nothing drawn before it: the fixed part of every
  // boundary's figure.
  std::vector<double> empty_waits;
  for (int i = 0; i < 30; ++i) {
    const wall_clock::time_point t0 = wall_clock::now();
    finish();
    empty_waits.push_back(ms_since(t0));
  }

  // Each off-screen pass on its own.
  work passes[pass_count];
  double pass_processor_ms[pass_count] = {};
  for (int k = 0; k < (quick_run ? 0 : pass_count); ++k) {
    std::vector<double> times, processor_times;
    for (int i = 0; i < isolated_runs; ++i) {
      finish();
      const work w0 = snapshot();
      // The count goes in a run of its own: it waits for the GL work.
      const bool counted = i == isolated_runs - 1;
      if (counted) gfx_begin_pixel_count(d);
      const wall_clock::time_point t0 = wall_clock::now();
      const double c0 = processor_ms();
      pass_cases[k].run();
      finish(pass_cases[k].target());
      const double ms = ms_since(t0);
      if (!counted) {
        times.push_back(ms);
        processor_times.push_back(processor_ms() - c0);
      }
      work one;
      add_difference(one, w0, snapshot(), 0);
      if (counted) one.pixels = gfx_end_pixel_count(d);
      passes[k] = one;
    }
    std::sort(times.begin(), times.end());
    passes[k].ms = times[times.size() / 2];
    std::sort(processor_times.begin(), processor_times.end());
    pass_processor_ms[k] = processor_times[processor_times.size() / 2];
  }
  g_scene.set_view_transforms(true);

  const double bare_ms = bare_frame_ms();

  std::printf("cores\t%d\n", cores_available());
  std::printf("fps\t%.2f\n", 1000.0 * frames / timed_ms);
  std::printf("frame_ms\t%.3f\n", timed_ms / frames);
  std::printf("frame_processor_ms\t%.3f\n", timed_processor_ms / frames);
  std::printf("main_thread_ms\t%.3f\n", main_thread_ms / frames);
  std::printf("sea_culled_ms\t%.3f\n", middle(sea.wall));
  std::printf("sea_every_tile_ms\t%.3f\n", middle(sea.other_wall));
  std::printf("sea_culled_processor_ms\t%.3f\n", middle(sea.processor));
  std::printf("sea_every_tile_processor_ms\t%.3f\n", middle(sea.other_processor));
  std::printf("paced_ms\t%.3f\n", middle(pacing.wall));
  std::printf("unpaced_ms\t%.3f\n", middle(pacing.other_wall));
  std::printf("paced_processor_ms\t%.3f\n", middle(pacing.processor));
  std::printf("unpaced_processor_ms\t%.3f\n", middle(pacing.other_processor));
  std::printf("paced_settles\t%.2f\n",
              pacing.wall.empty() ? 0.0 : static_cast<double>(paced_settles) / pacing.wall.size());
  std::printf("bare_ms\t%.3f\n", bare_ms);
  std::printf("first_frame_ms\t%.0f\n", first_frame_ms);
  std::printf("peak_mb\t%.0f\n", peak_resident_mb());
  std::printf("started_mb\t%.0f\n", started_mb);
  for (const stage& st : stages) std::printf("stage\t%s\t%.0f\t%.0f\t%.0f\n", st.name, st.ms, st.processor, st.mb);
  std::printf("started_peak_mb\t%.0f\n", started_peak_mb);
  std::printf("first_frame_mb\t%.0f\n", first_frame_mb);
  std::printf("end_mb\t%.0f\n", status_mb("VmRSS:"));
  print_work("frame", "whole frame", all, frames);
  for (int p = 0; p < part_count; ++p) {
    print_work("part", part_names[p], meter.parts[p], profiled_frames);
    std::printf("part_processor\t%s\t%.3f\n", part_names[p], meter.parts[p].processor / profiled_frames);
    std::printf("part_main\t%s\t%.3f\n", part_names[p], meter.parts[p].main_processor / profiled_frames);
  }
  std::printf("object_openings\t%.1f\n", static_cast<double>(object_openings) / profiled_frames);
  for (int k = 0; k < 2; ++k) {
    const work& w = k == 0 ? roots_drawn : roots_left_out;
    std::printf("roots\t%s\t%.3f\t%.3f\t%.1f\t%.0f\t%.0f\n", k == 0 ? "drawn" : "left out", w.ms / roots_pairs,
                w.processor / roots_pairs, static_cast<double>(w.draws) / roots_pairs,
                static_cast<double>(w.vertices) / roots_pairs, static_cast<double>(w.pixels) / roots_pairs);
  }
  // The height case draws both maps; a frame usually redraws neither.
  const double runs[pass_count] = {double(reflection_runs), double(refraction_runs), double(shore_runs),
                                   double(cascade_runs),    double(shadow_map_runs), 0.5 * height_redraws,
                                   0.0};
  for (int k = 0; k < pass_count; ++k) {
    print_work("pass", pass_cases[k].name, passes[k], 1);
    std::printf("runs\t%s\t%.3f\n", pass_cases[k].name, runs[k] / frames);
    std::printf("processor\t%s\t%.3f\n", pass_cases[k].name, pass_processor_ms[k]);
  }
  std::printf("refreshes\t%.3f\n", static_cast<double>(refreshes) / frames);
  // Chunks of a target's draws handed to the rasteriser's threads a frame.
  std::printf("chunks\t%.2f\n", static_cast<double>(chunks) / frames);
  std::printf("vehicle_steps\t%.2f\n", static_cast<double>(profiled_vehicle_steps) / profiled_frames);
  std::printf("vehicle_openings\t%.2f\n", static_cast<double>(vehicle_openings) / profiled_frames);
  std::printf("empty_wait_ms\t%.3f\n", middle(empty_waits));
  leave_run(0);
  return 0;
}


// ------------------------------------------------------------------ picture child

// The frame of a configuration as a picture: the world started on a pinned
// clock that moves a fixed step a frame, the random numbers from a fixed
// seed and the sea stepped on this thread (a worker hands its steps over
// whenever it is done), so that two runs draw the same frame but for what
// the settings change.
constexpr int picture_frames = 40;
constexpr uint32_t picture_start_ms = 1000000;
constexpr uint32_t picture_step_ms = 40;  // 25 frames a second of world time
constexpr const char* picture_switch = "--picture-run=";

bool read_back_frame(image& out) {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  gfx_surface* target = nullptr;
  gfx_surface* copy = nullptr;
  bool done = false;
  if (d->get_back_buffer(0, 0, 0, &back) == S_OK &&
      d->create_render_target(view_width, view_height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &target) == S_OK &&
      d->create_offscreen_plain_surface(view_width, view_height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
      d->stretch_rect(back, nullptr, target, nullptr, TEXF_NONE) == S_OK &&
      d->get_render_target_data(target, copy) == S_OK &&
      image_create(out, image_resource_type::texture, FMT_A8R8G8B8, view_width, view_height, 1, 1) == S_OK) {
    gfx_locked_rect locked;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      uint8_t* to = out.data(0, 0);
      const size_t row = static_cast<size_t>(view_width) * 4;
      for (int y = 0; y < view_height; ++y) {
        std::memcpy(to + static_cast<size_t>(y) * out.levels[0].row_pitch,
                    static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, row);
        // Opaque, so that a viewer shows what the screen shows.
        for (size_t x = 3; x < row; x += 4) to[static_cast<size_t>(y) * out.levels[0].row_pitch + x] = 0xFF;
      }
      copy->unlock_rect();
      done = true;
    }
  }
  for (gfx_surface* s : {back, target, copy})
    if (s) s->release();
  return done;
}

int picture_run(const std::string& data_tree, const std::string& config, const std::string& path) {
  uint32_t clock = picture_start_ms;
  pin_tick_count(clock);
  random_seed(1);
  enter_configured_run(data_tree, config);
  // A situation follows at once, as when the program starts without its
  // start screen.
  g_scene.situation_follows_start = true;
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_world: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  if (config == "highest") {
    g_scene.terrain.detail = 16500.0f;
    g_scene.terrain.reset_mesh();
  }
  apply_after_load(config);
  g_scene.terrain.worker_allowed = false;
  for (int i = 0; i < picture_frames; ++i) {
    clock += picture_step_ms;
    pin_tick_count(clock);
    g_scene.update();
    g_scene.render_scene();
  }
  image frame;
  if (!read_back_frame(frame) || image_write_file(path.c_str(), frame, image_file_format::png) != S_OK) {
    std::fprintf(stderr, "bench_world: cannot read back or write %s\n", path.c_str());
    leave_run(5);
  }
  std::printf("picture_written\t1\n");
  leave_run(0);
  return 0;
}

// ------------------------------------------------------------------ parent

figures run_child(const std::string& program, const std::string& config, int frames, int profiled, bool two_cores) {
  return ::run_child(program,
                   {std::string(child_switch) + config, "--frames=" + std::to_string(frames),
                    "--profiled=" + std::to_string(profiled), quick_run ? "--quick" : "--full"},
                   two_cores);
}

const std::vector<std::string>* row(const figures& f, const std::string& kind, const std::string& name) {
  for (const auto& r : f.rows)
    if (r[0] == kind && r[1] == name) return &r;
  return nullptr;
}

// Cell i of a row in thousands; 0 where a build of the benchmark without
// the vertex and pixel counts wrote the row.
double kilo(const std::vector<std::string>& r, size_t i) {
  return i < r.size() ? std::atof(r[i].c_str()) / 1000.0 : 0.0;
}

// Each part's time, processor time, draws, vertices and samples of this
// build beside the other build's (last runs of each).
void print_parts_beside(const figures& mine, const figures& theirs) {
  std::printf("\n  %-32s %19s %19s %15s %21s %21s\n", "part, this build | the other", "ms", "cpu ms", "draws",
              "kvertices", "kpixels");
  for (const auto& r : mine.rows) {
    if (r[0] != "part" && r[0] != "frame") continue;
    const auto* o = row(theirs, r[0], r[1]);
    if (!o) continue;
    auto cpu = [&](const figures& f) {
      const auto* c = r[0] == "part" ? row(f, "part_processor", r[1]) : nullptr;
      return c ? std::atof((*c)[2].c_str()) : 0.0;
    };
    std::printf("  %-32s %9.2f|%9.2f %9.2f|%9.2f %7.1f|%7.1f %10.1f|%10.1f %10.1f|%10.1f\n", r[1].c_str(),
                std::atof(r[2].c_str()), std::atof((*o)[2].c_str()), cpu(mine), cpu(theirs), std::atof(r[3].c_str()),
                std::atof((*o)[3].c_str()), kilo(r, 8), kilo(*o, 8), kilo(r, 9), kilo(*o, 9));
  }
}

void print_detail(const char* title, const figures& f) {
  std::printf("\n%s: %d cores, %.1f fps (%.2f ms a frame; bare frame %.2f ms), first world frame %.0f ms, peak "
              "resident %.0f MB\n",
              title, static_cast<int>(f.value.at("cores")), f.value.at("fps"), f.value.at("frame_ms"),
              f.value.at("bare_ms"), f.value.at("first_frame_ms"), f.value.at("peak_mb"));
  if (f.value.count("frame_processor_ms"))
    std::printf("  processor time %.1f ms a frame (all threads); sea tiles out of view left out: render %.1f ms "
                "(processor %.1f ms) against every tile drawn %.1f ms (processor %.1f ms), medians of %d each, "
                "alternated\n",
                f.value.at("frame_processor_ms"), f.value.at("sea_culled_ms"), f.value.at("sea_culled_processor_ms"),
                f.value.at("sea_every_tile_ms"), f.value.at("sea_every_tile_processor_ms"), ab_pairs);
  if (f.value.count("paced_ms") && f.value.at("paced_ms") > 0)
    std::printf("  the software rasteriser's scenes paced: frame %.1f ms (processor %.1f ms, %.1f settles) against "
                "%.1f ms (processor %.1f ms) without, update and render, medians of %d each, alternated\n",
                f.value.at("paced_ms"), f.value.at("paced_processor_ms"), f.value.at("paced_settles"),
                f.value.at("unpaced_ms"), f.value.at("unpaced_processor_ms"), ab_pairs);
  std::printf("  resident memory: %.0f MB after start-up (peak %.0f), %.0f MB after the first frame, %.0f MB at the "
              "end\n",
              f.value.at("started_mb"), f.value.at("started_peak_mb"), f.value.at("first_frame_mb"),
              f.value.at("end_mb"));
  std::printf("  start stages (from the entry): %-14s %10s %14s %12s\n", "stage", "wall ms", "processor ms",
              "resident MB");
  for (const auto& r : f.rows)
    if (r[0] == "stage" && r.size() >= 5)
      std::printf("  %31s %-14s %10s %14s %12s\n", "", r[1].c_str(), r[2].c_str(), r[3].c_str(), r[4].c_str());
  std::printf("  %-32s %9s %7s %8s %8s %8s %8s %10s %9s %9s %9s %9s\n", "part (waited for at each boundary)", "ms",
              "share", "draws", "states", "programs", "uniforms", "upload kB", "kvertices", "kpixels", "cpu ms",
              "main ms");
  double total = 0;
  for (const auto& r : f.rows)
    if (r[0] == "part") total += std::atof(r[2].c_str());
  for (const auto& r : f.rows) {
    if (r[0] != "part" && r[0] != "frame") continue;
    const double ms = std::atof(r[2].c_str());
    // Builds of the benchmark without it write no processor row: "-".
    const auto* processor = r[0] == "part" ? row(f, "part_processor", r[1]) : nullptr;
    const auto* main_thread = r[0] == "part" ? row(f, "part_main", r[1]) : nullptr;
    char cpu[32] = "-", main_cpu[32] = "-";
    if (processor) std::snprintf(cpu, sizeof cpu, "%.2f", std::atof((*processor)[2].c_str()));
    if (main_thread) std::snprintf(main_cpu, sizeof main_cpu, "%.2f", std::atof((*main_thread)[2].c_str()));
    std::printf("  %-32s %9.2f %6.1f%% %8.1f %8.1f %8.1f %8.1f %10.1f %9.1f %9.1f %9s %9s\n", r[1].c_str(), ms,
                r[0] == "part" && total > 0 ? 100.0 * ms / total : 100.0, std::atof(r[3].c_str()),
                std::atof(r[4].c_str()), std::atof(r[5].c_str()), std::atof(r[6].c_str()),
                std::atof(r[7].c_str()) / 1024.0, kilo(r, 8), kilo(r, 9), cpu, main_cpu);
  }
  const auto* drawn = row(f, "roots", "drawn");
  const auto* left_out = row(f, "roots", "left out");
  if (drawn && left_out && drawn->size() >= 7 && left_out->size() >= 7) {
    auto cell = [](const std::vector<std::string>& r, size_t i) { return std::atof(r[i].c_str()); };
    std::printf("  objects and arrays opened %.1f times a frame, each a wait; the object roots alone (frames with "
                "them drawn less frames without, %d each, alternated): %.2f ms, processor %.2f ms, %.1f draws, "
                "%.1f kvertices, %.1f kpixels (drawn: %.2f ms, processor %.2f ms; left out: %.2f ms, processor "
                "%.2f ms)\n",
                f.value.count("object_openings") ? f.value.at("object_openings") : 0.0, roots_pairs,
                cell(*drawn, 2) - cell(*left_out, 2), cell(*drawn, 3) - cell(*left_out, 3),
                cell(*drawn, 4) - cell(*left_out, 4), (cell(*drawn, 5) - cell(*left_out, 5)) / 1000.0,
                (cell(*drawn, 6) - cell(*left_out, 6)) / 1000.0, cell(*drawn, 2), cell(*drawn, 3),
                cell(*left_out, 2), cell(*left_out, 3));
  }
  if (f.value.count("vehicle_steps") && f.value.count("empty_wait_ms")) {
    // Builds of the benchmark that closed every vehicle step by a wait
    // wrote no openings.
    const double waits =
        f.value.count("vehicle_openings") ? f.value.at("vehicle_openings") : f.value.at("vehicle_steps");
    std::printf("  (vehicles: %.1f steps a frame in %.1f openings, each closed by a wait; a wait with nothing drawn "
                "before it costs %.2f ms, %.1f ms of the vehicles row)\n",
                f.value.at("vehicle_steps"), waits, f.value.at("empty_wait_ms"), waits * f.value.at("empty_wait_ms"));
  }
  std::printf("  %-32s %9s %7s %8s %8s %8s %8s %10s %9s %9s %9s\n", "off-screen pass (one run)", "ms", "a frame", "draws",
              "states", "programs", "uniforms", "upload kB", "kvertices", "kpixels", "cpu ms");
  for (const auto& r : f.rows) {
    if (r[0] != "pass") continue;
    const auto* runs = row(f, "runs", r[1]);
    const double per_frame = runs ? std::atof((*runs)[2].c_str()) : 0;
    const auto* processor = row(f, "processor", r[1]);
    std::printf("  %-32s %9.2f %7.3f %8.1f %8.1f %8.1f %8.1f %10.1f %9.1f %9.1f %9.2f\n", r[1].c_str(),
                std::atof(r[2].c_str()), per_frame, std::atof(r[3].c_str()), std::atof(r[4].c_str()),
                std::atof(r[5].c_str()), std::atof(r[6].c_str()), std::atof(r[7].c_str()) / 1024.0, kilo(r, 8),
                kilo(r, 9), processor ? std::atof((*processor)[2].c_str()) : 0.0);
  }
  std::printf("  (\"a frame\": runs of the pass per timed frame; the paced passes refreshed on %.0f %% of frames)\n",
              100.0 * f.value.at("refreshes"));
}


// ------------------------------------------------------------------ quality parent

// What one quality setting changes, against the defaults run beside it.
struct picture_difference {
  bool ok = false;
  double share = 0;  // of the pixels, a channel differing by more than 1/255
  double mean = 0;   // mean difference of a channel over all pixels, in 1/255
};

// Compares two saved frames and writes where they differ (the largest
// channel difference, eight times brighter) to `diff_path`.
picture_difference compare_pictures(const std::string& a, const std::string& b, const std::string& diff_path) {
  picture_difference out;
  image x, y;
  if (image_read_file(a.c_str(), x) != S_OK || image_read_file(b.c_str(), y) != S_OK || x.format != FMT_A8R8G8B8 ||
      y.format != FMT_A8R8G8B8 || x.width != y.width || x.height != y.height)
    return out;
  image diff;
  if (image_create(diff, image_resource_type::texture, FMT_A8R8G8B8, x.width, x.height, 1, 1) != S_OK) return out;
  uint64_t differing = 0, sum = 0;
  for (uint32_t row = 0; row < x.height; ++row) {
    const uint8_t* p = x.data(0, 0) + static_cast<size_t>(row) * x.levels[0].row_pitch;
    const uint8_t* q = y.data(0, 0) + static_cast<size_t>(row) * y.levels[0].row_pitch;
    uint8_t* t = diff.data(0, 0) + static_cast<size_t>(row) * diff.levels[0].row_pitch;
    for (uint32_t col = 0; col < x.width; ++col, p += 4, q += 4, t += 4) {
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c]));
        sum += static_cast<uint64_t>(d);
        most = std::max(most, d);
      }
      if (most > 1) ++differing;
      const auto shown = static_cast<uint8_t>(std::min(255, 8 * most));
      t[0] = t[1] = t[2] = shown;
      t[3] = 0xFF;
    }
  }
  const double pixels = static_cast<double>(x.width) * x.height;
  out.share = static_cast<double>(differing) / pixels;
  out.mean = static_cast<double>(sum) / (3.0 * pixels);
  out.ok = true;
  if (!diff_path.empty()) image_write_file(diff_path.c_str(), diff, image_file_format::png);
  return out;
}

double median_value(const std::vector<figures>& runs, const char* key) {
  std::vector<double> v;
  for (const figures& f : runs)
    if (f.value.count(key)) v.push_back(f.value.at(key));
  return median_of(v);
}

// The median over runs of cell `cell` of the row (`kind`, `name`).
double median_cell(const std::vector<figures>& runs, const std::string& kind, const std::string& name, size_t cell) {
  std::vector<double> v;
  for (const figures& f : runs)
    if (const auto* r = row(f, kind, name))
      if (cell < r->size()) v.push_back(std::atof((*r)[cell].c_str()));
  return median_of(v);
}

// Sum over the frame's parts of one cell, median over runs.
double median_parts_sum(const std::vector<figures>& runs, size_t cell) {
  std::vector<double> v;
  for (const figures& f : runs) {
    double sum = 0;
    for (const auto& r : f.rows)
      if (r[0] == "part" && cell < r.size()) sum += std::atof(r[cell].c_str());
    v.push_back(sum);
  }
  return median_of(v);
}

void print_setting_comparison(const quality_setting& q, const std::vector<figures>& mine,
                              const std::vector<figures>& beside, bool timed, bool pictured,
                              const picture_difference& picture) {
  std::printf("\n%s: %s -> %s\n", q.name, q.default_value, q.other_value);
  if (mine.empty() || beside.empty()) {
    if (timed) std::printf("  no figures (a run failed)\n");
  } else {
    std::printf("  fps %.2f against %.2f; frame %.1f ms against %.1f (%+.1f %%); processor %.1f against %.1f ms a "
                "frame\n",
                median_value(mine, "fps"), median_value(beside, "fps"), median_value(mine, "frame_ms"),
                median_value(beside, "frame_ms"),
                100.0 * (median_value(mine, "frame_ms") / median_value(beside, "frame_ms") - 1.0),
                median_value(mine, "frame_processor_ms"), median_value(beside, "frame_processor_ms"));
    std::printf("  peak resident %.0f against %.0f MB; first world frame %.0f against %.0f ms\n",
                median_value(mine, "peak_mb"), median_value(beside, "peak_mb"), median_value(mine, "first_frame_ms"),
                median_value(beside, "first_frame_ms"));
    std::printf("  whole frame: draws %.0f against %.0f, kvertices %.0f against %.0f, kpixels (parts) %.0f against "
                "%.0f\n",
                median_cell(mine, "frame", "whole frame", 3), median_cell(beside, "frame", "whole frame", 3),
                median_cell(mine, "frame", "whole frame", 8) / 1000.0,
                median_cell(beside, "frame", "whole frame", 8) / 1000.0, median_parts_sum(mine, 9) / 1000.0,
                median_parts_sum(beside, 9) / 1000.0);
    // The parts, largest change of time first.
    struct change {
      std::string name;
      double ms, ms_default;
    };
    std::vector<change> changes;
    for (const char* name : part_names)
      changes.push_back({name, median_cell(mine, "part", name, 2), median_cell(beside, "part", name, 2)});
    std::sort(changes.begin(), changes.end(), [](const change& a, const change& b) {
      return std::abs(a.ms - a.ms_default) > std::abs(b.ms - b.ms_default);
    });
    std::printf("  %-32s %15s %15s %19s %17s\n", "part (this / default)", "ms", "draws", "kvertices", "kpixels");
    for (size_t i = 0; i < changes.size() && i < 4; ++i) {
      const std::string& n = changes[i].name;
      std::printf("  %-32s %7.2f %7.2f %7.0f %7.0f %9.1f %9.1f %8.0f %8.0f\n", n.c_str(), changes[i].ms,
                  changes[i].ms_default, median_cell(mine, "part", n, 3), median_cell(beside, "part", n, 3),
                  median_cell(mine, "part", n, 8) / 1000.0, median_cell(beside, "part", n, 8) / 1000.0,
                  median_cell(mine, "part", n, 9) / 1000.0, median_cell(beside, "part", n, 9) / 1000.0);
    }
    // Off-screen passes whose runs a frame or cost moved.
    for (const pass_case& pc : pass_cases) {
      const double runs = median_cell(mine, "runs", pc.name, 2), runs_default = median_cell(beside, "runs", pc.name, 2);
      const double ms = median_cell(mine, "pass", pc.name, 2), ms_default = median_cell(beside, "pass", pc.name, 2);
      if (std::abs(runs - runs_default) < 0.005 && std::abs(ms - ms_default) < 0.15 * std::max(ms_default, 1.0))
        continue;
      if (ms == 0 && ms_default == 0)
        std::printf("  pass %-27s %.3f against %.3f runs a frame\n", pc.name, runs, runs_default);
      else
        std::printf("  pass %-27s %.3f against %.3f runs a frame, one run %.2f against %.2f ms\n", pc.name, runs,
                    runs_default, ms, ms_default);
    }
  }
  if (picture.ok)
    std::printf("  picture: %.2f %% of pixels differ by more than 1/255, mean difference %.2f / 255\n",
                100.0 * picture.share, picture.mean);
  else if (pictured)
    std::printf("  picture: not compared (a picture run failed)\n");
}

figures picture_child(const std::string& program, const std::string& config, const std::string& path) {
  return ::run_child(program, {std::string(picture_switch) + config, "--picture-path=" + path}, false);
}

// Each chosen setting against the defaults: timed runs alternated with
// default runs (one before each setting's and one after the last, so that
// every setting is compared with the two runs beside it), then the pictures.
int quality_main(const std::string& program, const std::vector<const quality_setting*>& chosen, int frames,
                 int profiled, int rounds, bool timings, bool pictures, const std::string& folder) {
  std::map<std::string, std::vector<figures>> mine, beside;
  const double load_before = load_average();
  if (timings) {
    for (int r = 0; r < rounds; ++r) {
      figures previous = run_child(program, "default", frames, profiled, false);
      std::printf("round %d %-22s %6.2f fps\n", r + 1, "default", previous.value["fps"]);
      for (const quality_setting* q : chosen) {
        const figures f = run_child(program, std::string(quality_prefix) + q->name, frames, profiled, false);
        const figures next = run_child(program, "default", frames, profiled, false);
        if (f.ok) mine[q->name].push_back(f);
        if (previous.ok) beside[q->name].push_back(previous);
        if (next.ok) beside[q->name].push_back(next);
        std::printf("round %d %-22s %6.2f fps, default beside it %.2f and %.2f%s\n", r + 1, q->name,
                    f.value.count("fps") ? f.value.at("fps") : 0.0, median_value({previous}, "fps"), median_value({next}, "fps"),
                    f.ok ? "" : " (the run failed)");
        // The figures so far, so that a long run that is stopped still
        // tells what it measured.
        if (r + 1 == rounds) print_setting_comparison(*q, mine[q->name], beside[q->name], true, false, {});
        std::fflush(stdout);
        previous = next;
      }
    }
  }
  const double load_after = load_average();
  std::map<std::string, picture_difference> differences;
  picture_difference floor;
  if (pictures) {
    std::error_code e;
    std::filesystem::create_directories(folder, e);
    const std::string base = (std::filesystem::path(folder) / "default.png").string();
    const std::string again = (std::filesystem::path(folder) / "default_again.png").string();
    const bool have_base = picture_child(program, "default", base).value.count("picture_written") != 0;
    if (have_base && picture_child(program, "default", again).value.count("picture_written"))
      floor = compare_pictures(base, again, "");
    std::printf("picture %-22s two default runs differ on %.3f %% of pixels (mean %.3f / 255)\n", "default",
                100.0 * floor.share, floor.mean);
    for (const quality_setting* q : chosen) {
      const std::string path = (std::filesystem::path(folder) / (std::string(q->name) + ".png")).string();
      const std::string diff = (std::filesystem::path(folder) / (std::string(q->name) + "_difference.png")).string();
      if (have_base &&
          picture_child(program, std::string(quality_prefix) + q->name, path).value.count("picture_written"))
        differences[q->name] = compare_pictures(base, path, diff);
      const picture_difference& d = differences[q->name];
      std::printf("picture %-22s %s: %.2f %% of pixels differ by more than 1/255, mean %.2f / 255\n", q->name,
                  d.ok ? "written" : "failed", 100.0 * d.share, d.mean);
      std::fflush(stdout);
    }
  }
  std::printf("\nbench_world, each quality setting against the defaults: %d x %d, %d timed frames a run, %d "
              "round(s), %d cores; machine load %.1f before, %.1f after (1-minute average)\n",
              view_width, view_height, frames, rounds, cores_available(), load_before, load_after);
  if (pictures)
    std::printf("pictures in %s (%d frames on a pinned clock, %u ms a frame, then read back); two default runs "
                "differ on %.3f %% of pixels (mean %.3f / 255)%s\n",
                folder.c_str(), picture_frames, picture_step_ms, floor.ok ? 100.0 * floor.share : -1.0, floor.mean,
                floor.ok ? "" : " (not compared)");
  for (const quality_setting* q : chosen) {
    const auto d = differences.find(q->name);
    print_setting_comparison(*q, mine[q->name], beside[q->name], timings, pictures,
                             d == differences.end() ? picture_difference{} : d->second);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  entry_time = wall_clock::now();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // The benchmark lives in build/bench, the data tree in build/run.
  const std::string data_tree = (self.parent_path().parent_path() / "run").string();
  int frames = default_frames, rounds = 1, profiled = default_profiled_frames;
  std::string against, only;
  bool two_cores = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--profiled=", 11) == 0) profiled = std::max(1, std::atoi(argv[i] + 11));
    if (std::strncmp(argv[i], "--against=", 10) == 0) against = argv[i] + 10;
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    if (std::strcmp(argv[i], "--no-two-cores") == 0) two_cores = false;
  }
  // Each quality setting against the defaults.
  std::vector<const quality_setting*> chosen;
  bool quality_timings = true, quality_pictures = true;
  std::string picture_folder = "quality", picture_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--settings") == 0)
      for (const quality_setting& q : quality_settings) chosen.push_back(&q);
    if (std::strcmp(argv[i], "--software-defaults") == 0)
      for (const quality_setting& q : quality_settings)
        if (software_variable(std::string(quality_prefix) + q.name)) chosen.push_back(&q);
    if (std::strncmp(argv[i], "--setting=", 10) == 0) {
      const quality_setting* q = quality_setting_of(std::string(quality_prefix) + (argv[i] + 10));
      if (!q) {
        std::printf("bench_world: no quality setting %s; they are:", argv[i] + 10);
        for (const quality_setting& k : quality_settings) std::printf(" %s", k.name);
        std::printf("\n");
        return 1;
      }
      chosen.push_back(q);
    }
    if (std::strcmp(argv[i], "--no-pictures") == 0) quality_pictures = false;
    if (std::strcmp(argv[i], "--quick") == 0) quick_run = true;
    if (std::strcmp(argv[i], "--pictures-only") == 0) quality_timings = false;
    if (std::strncmp(argv[i], "--picture-folder=", 17) == 0) picture_folder = argv[i] + 17;
    if (std::strncmp(argv[i], "--picture-path=", 15) == 0) picture_path = argv[i] + 15;
  }
  // The picture runs start in the data tree: a folder named from here must
  // reach them whole.
  {
    std::error_code e;
    const std::filesystem::path whole = std::filesystem::absolute(picture_folder, e);
    if (!e) picture_folder = whole.string();
  }
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], picture_switch, std::strlen(picture_switch)) == 0)
      return picture_run(data_tree, argv[i] + std::strlen(picture_switch), picture_path);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], child_switch, std::strlen(child_switch)) == 0)
      return one_run(data_tree, argv[i] + std::strlen(child_switch), frames, profiled);
  if (!std::filesystem::exists(std::filesystem::path(data_tree) / "scenery")) {
    std::printf("bench_world: no data tree at %s\n", data_tree.c_str());
    return 1;
  }
  if (!chosen.empty())
    return quality_main(self.string(), chosen, frames, profiled, rounds, quality_timings, quality_pictures,
                        picture_folder);

  // The default scene's frame beside the other build's, each read back on
  // the pinned clock, with two runs of this build for the floor.
  if (!against.empty() && quality_pictures) {
    std::error_code e;
    std::filesystem::create_directories(picture_folder, e);
    const std::filesystem::path folder(picture_folder);
    const std::string this_one = (folder / "this_build.png").string(), again = (folder / "this_build_again.png").string(),
                      other = (folder / "other_build.png").string();
    const bool taken = picture_child(self.string(), "default", this_one).value.count("picture_written") &&
                       picture_child(self.string(), "default", again).value.count("picture_written") &&
                       picture_child(against, "default", other).value.count("picture_written");
    const picture_difference floor = taken ? compare_pictures(this_one, again, "") : picture_difference{};
    const picture_difference d =
        taken ? compare_pictures(this_one, other, (folder / "against_difference.png").string()) : picture_difference{};
    if (d.ok)
      std::printf("picture against the other build: %.2f %% of pixels differ by more than 1/255, mean difference "
                  "%.3f / 255 (two runs of this build: %.2f %%, mean %.3f / 255); pictures in %s\n",
                  100.0 * d.share, d.mean, 100.0 * floor.share, floor.mean, picture_folder.c_str());
    else
      std::printf("picture against the other build: not compared (a picture run failed)\n");
    std::fflush(stdout);
    if (!quality_timings) return 0;
  }

  struct column {
    std::string config;
    bool two;
  };
  std::vector<column> columns;
  for (const char* c : {"default", "highest"}) {
    if (!only.empty() && only != c) continue;
    columns.push_back({c, false});
    if (two_cores) columns.push_back({c, true});
  }
  const double load_before = load_average();
  std::map<std::string, std::vector<figures>> mine, theirs;
  for (int r = 0; r < rounds; ++r) {
    for (const column& c : columns) {
      const std::string key = c.config + (c.two ? " (2 cores)" : "");
      figures f = run_child(self.string(), c.config, frames, profiled, c.two);
      if (!f.ok) {
        std::printf("bench_world: a run gave no figures (no display or no GL device?)\n");
        return 1;
      }
      mine[key].push_back(f);
      if (!against.empty()) {
        figures g = run_child(against, c.config, frames, profiled, c.two);
        if (g.ok) theirs[key].push_back(g);
      }
      std::printf("round %d %-20s %6.1f fps%s\n", r + 1, key.c_str(), f.value["fps"],
                  theirs[key].size() == static_cast<size_t>(r + 1)
                      ? (" against " + std::to_string(theirs[key].back().value["fps"]).substr(0, 5) + " fps").c_str()
                      : "");
      std::fflush(stdout);
    }
  }
  const double load_after = load_average();

  const int cores = cores_available();
  std::printf("\nbench_world: %d x %d, %d timed frames a run, %d round(s); machine load %.1f before, %.1f after "
              "(1-minute average, %d cores)\n",
              view_width, view_height, frames, rounds, load_before, load_after, cores);
  std::printf("%-20s %8s %8s %9s %11s %9s %12s %10s %10s %12s %8s\n", "run", "cores", "fps", "frame ms", "reference",
              "bare ms", "first frame", "peak MB", "cpu ms", "reference", "ratio");
  for (const column& c : columns) {
    const std::string key = c.config + (c.two ? " (2 cores)" : "");
    std::vector<double> fps, ms, bare, first, peak, ref, cpu, ref_cpu;
    for (const figures& f : mine[key]) {
      fps.push_back(f.value.at("fps"));
      ms.push_back(f.value.at("frame_ms"));
      bare.push_back(f.value.at("bare_ms"));
      first.push_back(f.value.at("first_frame_ms"));
      peak.push_back(f.value.at("peak_mb"));
      if (f.value.count("frame_processor_ms")) cpu.push_back(f.value.at("frame_processor_ms"));
    }
    for (const figures& f : theirs[key]) {
      ref.push_back(f.value.at("fps"));
      if (f.value.count("frame_processor_ms")) ref_cpu.push_back(f.value.at("frame_processor_ms"));
    }
    // Processor time a frame over all threads, this build's against the
    // other's (medians of the alternated runs).
    char reference[32] = "-", reference_cpu[32] = "-", ratio[32] = "-";
    if (!ref.empty())
      std::snprintf(reference, sizeof reference, "%.1f fps", median_of(ref));
    if (!ref_cpu.empty()) std::snprintf(reference_cpu, sizeof reference_cpu, "%.1f", median_of(ref_cpu));
    if (!ref_cpu.empty() && !cpu.empty() && median_of(ref_cpu) > 0)
      std::snprintf(ratio, sizeof ratio, "%.2f", median_of(cpu) / median_of(ref_cpu));
    std::printf("%-20s %8d %8.1f %9.2f %11s %9.2f %9.0f ms %10.0f %10.1f %12s %8s\n", key.c_str(),
                static_cast<int>(mine[key].front().value.at("cores")), median_of(fps), median_of(ms), reference,
                median_of(bare), median_of(first), median_of(peak), cpu.empty() ? 0.0 : median_of(cpu), reference_cpu,
                ratio);
    if (!ref.empty() && median_of(ref) > 0)
      std::printf("%-20s frame rate %.2f times the other build's\n", "", median_of(fps) / median_of(ref));
  }
  // The start stages, medians of the runs, beside those of the other build.
  for (const column& c : columns) {
    const std::string key = c.config + (c.two ? " (2 cores)" : "");
    std::printf("%-20s start stages, medians (wall ms / processor ms):%s\n", key.c_str(),
                theirs[key].empty() ? "" : " this build | the other build");
    for (const auto& r : mine[key].front().rows) {
      if (r[0] != "stage" || r.size() < 5) continue;
      auto medians = [&](const std::vector<figures>& runs, double* wall, double* processor) {
        std::vector<double> w, p;
        for (const figures& f : runs)
          for (const auto& q : f.rows)
            if (q[0] == "stage" && q.size() >= 5 && q[1] == r[1]) {
              w.push_back(std::atof(q[2].c_str()));
              p.push_back(std::atof(q[3].c_str()));
            }
        *wall = w.empty() ? 0 : median_of(w);
        *processor = p.empty() ? 0 : median_of(p);
        return !w.empty();
      };
      double w = 0, p = 0, tw = 0, tp = 0;
      medians(mine[key], &w, &p);
      std::printf("  %-14s %7.0f / %7.0f", r[1].c_str(), w, p);
      if (medians(theirs[key], &tw, &tp)) std::printf("   |  %7.0f / %7.0f", tw, tp);
      std::printf("\n");
    }
  }
  // The target holds for the defaults and scales with the cores.
  for (const column& c : columns) {
    if (c.config != "default") continue;
    const std::string key = c.config + (c.two ? " (2 cores)" : "");
    std::vector<double> fps, first, peak;
    for (const figures& f : mine[key]) {
      fps.push_back(f.value.at("fps"));
      first.push_back(f.value.at("first_frame_ms"));
      peak.push_back(f.value.at("peak_mb"));
    }
    const int n = static_cast<int>(mine[key].front().value.at("cores"));
    const double target = target_fps_8_cores * std::min(n, 8) / 8.0;
    std::printf("%-20s fps %.1f (target %.1f on %d cores) %s; peak resident %.0f MB (target %.0f) %s; first world "
                "frame %.0f ms (target %.0f) %s\n",
                key.c_str(), median_of(fps), target, n, median_of(fps) >= target ? "met" : "MISSED", median_of(peak),
                target_resident_mb, median_of(peak) <= target_resident_mb ? "met" : "MISSED", median_of(first),
                target_first_frame_ms, median_of(first) <= target_first_frame_ms ? "met" : "MISSED");
    print_core_floor(mine[key], n, target);
  }
  for (const column& c : columns) {
    const std::string key = c.config + (c.two ? " (2 cores)" : "");
    print_detail(key.c_str(), mine[key].back());
    if (theirs[key].empty()) continue;
    print_detail((key + ", the other build").c_str(), theirs[key].back());
    print_parts_beside(mine[key].back(), theirs[key].back());
  }
  return 0;
}
