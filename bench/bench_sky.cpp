// The sky pass of one frame at 1280 x 720 on the GL device: dome, sun,
// stars, moon, clouds and rain, for a clear sky, cover 0.5 with rain and
// cover 1 with rain (one draw per puff in sight), and the dome and the
// clouds each alone, beside a bare frame that only clears and waits for
// the picture. Prints the median frame times side by side and the draw
// calls of each case. Target: cover 0.5 with rain within 9 ms. Run under
// xvfb-run where there is no display; the generated sky pictures are
// written into a private folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "tools/datagen/procedural_noise.cpp"
#include "tools/datagen/sky_maps.cpp"
#include "tools/datagen/sky_textures.cpp"

namespace {

constexpr int view_width = 1280, view_height = 720;

gfx_surface* read_corner = nullptr;
gfx_surface* read_copy = nullptr;
mat4 eye = mat4_identity(), view = mat4_identity(), projection = mat4_identity();
mat4 near_projection = mat4_identity(), rotation = mat4_identity(), heading = mat4_identity();

void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, read_corner, nullptr, TEXF_NONE);
  d->get_render_target_data(read_corner, read_copy);
  back->release();
}

void set_weather(float cover, float rain) {
  sky& s = g_scene.sky;
  s.clouds.set_cover(cover);
  s.rain.set_intensity(rain);
}

// Which parts of the pass a frame draws: the whole pass, or one part alone
// to show where the time goes.
enum sky_parts : uint32_t { part_dome = 1, part_clouds = 2, part_rain = 4, all_parts = 7 };

void sky_frame(uint32_t parts = all_parts) {
  gfx_device* d = g_app.device;
  sky& s = g_scene.sky;
  g_world.now_ms += 40;
  s.rain.update();
  s.clouds.update();
  g_app.set_default_states(true);
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d->begin_scene();
  if (parts & part_dome) s.render(0);
  if (parts & part_clouds) s.clouds.render();
  if (parts & part_rain) s.rain.render();
  d->end_scene();
  finish_frame();
}

void run_sky(benchmark::State& state, float cover, float rain, uint32_t parts = all_parts) {
  set_weather(cover, rain);
  for (auto _ : state) sky_frame(parts);
}

// Dome, sun, stars and moon alone; the clouds (puffs and layer) alone at
// cover 0.5.
void bm_dome_only(benchmark::State& state) { run_sky(state, 0.0f, 0.0f, part_dome); }
void bm_clouds_only(benchmark::State& state) { run_sky(state, 0.5f, 0.0f, part_clouds); }

void bm_clear_sky(benchmark::State& state) { run_sky(state, 0.0f, 0.0f); }
void bm_half_cover_rain(benchmark::State& state) { run_sky(state, 0.5f, 1.0f); }
void bm_full_cover_rain(benchmark::State& state) { run_sky(state, 1.0f, 1.0f); }

void bm_bare_frame(benchmark::State& state) {
  gfx_device* d = g_app.device;
  for (auto _ : state) {
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->begin_scene();
    d->end_scene();
    finish_frame();
  }
}

uint32_t draw_calls(float cover, float rain) {
  set_weather(cover, rain);
  g_app.device->set_recording(true);
  g_app.device->clear_recording();
  sky_frame();
  const uint32_t n = g_app.device->recorded_draw_count();
  g_app.device->set_recording(false);
  g_app.device->clear_recording();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_sky: no display; run it under xvfb-run\n");
    return 0;
  }
  const std::string previous = fs_working_folder();
  const std::string folder = fs_temp_folder() + "korrin_bench_sky";
  fs_remove_tree(folder);
  fs_create_directories(folder);
  fs_set_working_folder(folder);
  if (!fs_create_directories("graphics") || !write_sky_maps(".") || !write_sky_textures(".")) return 1;

  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_sky");
  register_class(cls);
  g_app.main_window =
      create_window(0, "bench_sky", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height, nullptr);
  g_app.window_width = view_width;
  g_app.window_height = view_height;
  if (!g_app.main_window || !g_app.create_device() || g_app.device->is_null()) {
    std::printf("bench_sky: no OpenGL 3.3 device\n");
    return 0;
  }
  g_world.load_shaders();
  g_world.view_globals.world = &eye;
  g_world.view_globals.view = &view;
  g_world.view_globals.projection = &projection;
  g_world.view_globals.projection_near = &near_projection;
  g_world.view_globals.rotation = &rotation;
  g_world.view_globals.rotation_y = &heading;
  const float aspect = static_cast<float>(view_width) / static_cast<float>(view_height);
  projection = mat4_perspective_fov_lh(1.0f, aspect, 1.0f, 150000.0f);
  near_projection = mat4_perspective_fov_lh(1.0f, aspect, 0.1f, 1000.0f);
  // Standing 10 m up at noon, looking a little above the horizon at the
  // clouds, 1000 m up.
  eye = mat4_rotation_yaw_pitch_roll(0.3f, -0.25f, 0.0f);
  rotation = eye;
  heading = mat4_rotation_y(0.3f);
  eye.m[3][1] = 10.0f;
  mat4_inverse(view, eye);
  g_world.camera_altitude = 10.0f;
  g_world.time_of_day = 12.0f;
  g_world.fog_air = 20000.0f;
  g_world.fog_alt = 0.0f;
  g_world.cloud_base = 1000.0f;
  g_world.camera_north = 40.0f;
  g_world.frame_time = 0.04f;
  sky& s = g_scene.sky;
  s.load();
  s.update_lighting();
  g_world.fog_distance = g_app.fog_distance = 20000.0f;

  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &read_corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &read_copy);
  const uint32_t calls[3] = {draw_calls(0.0f, 0.0f), draw_calls(0.5f, 1.0f), draw_calls(1.0f, 1.0f)};

  benchmark::RegisterBenchmark("sky_clear", bm_clear_sky)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sky_cover_half_rain", bm_half_cover_rain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sky_cover_full_rain", bm_full_cover_rain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sky_dome_only", bm_dome_only)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sky_clouds_only_half", bm_clouds_only)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_frame", bm_bare_frame)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame time on the wall (one draw per puff in sight):\n", view_width, view_height);
  summary.print_ratio("clear sky", "sky_clear", "bare_frame");
  summary.print_ratio("cover 0.5 with rain", "sky_cover_half_rain", "bare_frame", "target: within 9 ms");
  summary.print_ratio("cover 1 with rain", "sky_cover_full_rain", "bare_frame");
  std::printf("parts alone:\n");
  summary.print_ratio("dome, sun, stars, moon", "sky_dome_only", "bare_frame");
  summary.print_ratio("clouds at cover 0.5", "sky_clouds_only_half", "bare_frame");
  std::printf("draw calls: clear %u, cover 0.5 with rain %u, cover 1 with rain %u\n", calls[0], calls[1], calls[2]);

  read_corner->release();
  read_copy->release();
  s.release();
  g_world.release_resources();
  g_app.release_device();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  fs_set_working_folder(previous);
  fs_remove_tree(folder);
  return 0;
}
