// The sky pass of one frame at 1280 x 720 on the GL device: dome, sun,
// stars, moon, clouds and rain, for a clear sky, cover 0.5 with rain and
// cover 1 with rain (one draw per puff in sight), and the dome and the
// clouds each alone, beside a bare frame that only clears and waits for
// the picture. Prints the median frame times side by side and the draw
// calls of each case; then each part of the cover-0.5-with-rain frame alone
// (dome, sun layers, stars and moon, puffs, cloud layer, rain), the puffs
// cut to their pictures' outlines beside the whole squares they replace,
// and the pixels each part rasterises in screens of 1280 x 720 (the cost
// on the software renderer is pixel fill, not draws). Target: cover 0.5
// with rain within 9 ms. Run under
// xvfb-run where there is no display; the generated sky pictures are
// written into a private folder first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ocean_sky/cloud_puff_fog.h"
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

// Steps the clock, rain and clouds by one frame and opens the scene on a
// cleared target with the benchmark's camera.
void begin_sky_frame() {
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
}

void sky_frame(uint32_t parts = all_parts) {
  begin_sky_frame();
  gfx_device* d = g_app.device;
  sky& s = g_scene.sky;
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

// The sky's own pieces one at a time, with the states sky::render sets
// around them: the dome, the five sun layers, the stars and the moon.
enum sky_pieces : uint32_t { piece_dome = 1, piece_sun = 2, piece_stars_moon = 4 };

void draw_sky_pieces(uint32_t pieces) {
  gfx_device* d = g_app.device;
  sky& s = g_scene.sky;
  mat4 centred = view;
  centred.m[3][0] = centred.m[3][1] = centred.m[3][2] = 0.0f;
  d->set_transform(TS_VIEW, &centred);
  d->set_transform(TS_PROJECTION, &near_projection);
  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  if (pieces & piece_dome) s.draw_dome();
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  if (pieces & piece_sun) s.draw_sun();
  d->set_render_state(RS_LIGHTING, 1);
  if (pieces & piece_stars_moon) {
    s.stars.render();
    s.draw_moon();
  }
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
}

// One part of the cover-0.5-with-rain frame alone.
enum class frame_part { dome, sun, stars_moon, puffs, layer, rain };

void part_frame(frame_part part) {
  begin_sky_frame();
  gfx_device* d = g_app.device;
  sky& s = g_scene.sky;
  switch (part) {
    case frame_part::dome:
      draw_sky_pieces(piece_dome);
      break;
    case frame_part::sun:
      draw_sky_pieces(piece_sun);
      break;
    case frame_part::stars_moon:
      draw_sky_pieces(piece_stars_moon);
      break;
    case frame_part::puffs: {
      const uint8_t shown = g_app.show_cloud_layer;
      g_app.show_cloud_layer = 0;
      s.clouds.render();
      g_app.show_cloud_layer = shown;
      break;
    }
    case frame_part::layer:
      s.clouds.layer.render();
      break;
    case frame_part::rain:
      s.rain.render();
      break;
  }
  d->end_scene();
  finish_frame();
}

void run_part(benchmark::State& state, frame_part part) {
  set_weather(0.5f, 1.0f);
  for (auto _ : state) part_frame(part);
}

void bm_part_dome(benchmark::State& state) { run_part(state, frame_part::dome); }
void bm_part_sun(benchmark::State& state) { run_part(state, frame_part::sun); }
void bm_part_stars_moon(benchmark::State& state) { run_part(state, frame_part::stars_moon); }
void bm_part_puffs(benchmark::State& state) { run_part(state, frame_part::puffs); }
// The puffs as whole squares fogged per pixel, the path their outlines
// and fog at the vertices replace.
void old_puffs(bool on) {
  g_cloud_puffs_untrimmed = on;
  g_cloud_puffs_pixel_fog = on;
}
void bm_part_puffs_whole(benchmark::State& state) {
  old_puffs(true);
  run_part(state, frame_part::puffs);
  old_puffs(false);
}
void bm_half_cover_rain_whole(benchmark::State& state) {
  old_puffs(true);
  run_sky(state, 0.5f, 1.0f);
  old_puffs(false);
}
void bm_part_layer(benchmark::State& state) { run_part(state, frame_part::layer); }
void bm_part_rain(benchmark::State& state) { run_part(state, frame_part::rain); }

// Pixels a draw rasterises: each triangle clipped to the view volume and
// measured on the screen (before blending, alpha test or depth test throw
// any away). What the software renderer shades is about this, rounded up
// to its blocks.
double polygon_pixels(std::vector<vec4> poly) {
  // The clip volume's planes as (a, b, c, d) dotted with (x, y, z, w);
  // depth runs 0 to w.
  const vec4 planes[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
  for (const vec4& p : planes) {
    std::vector<vec4> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const vec4& a = poly[i];
      const vec4& b = poly[(i + 1) % n];
      const float da = p.x * a.x + p.y * a.y + p.z * a.z + p.w * a.w;
      const float db = p.x * b.x + p.y * b.y + p.z * b.z + p.w * b.w;
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const float t = da / (da - db);
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)});
      }
    }
    poly.swap(out);
    if (poly.size() < 3) return 0;
  }
  double area = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const vec4& a = poly[i];
    const vec4& b = poly[(i + 1) % poly.size()];
    const double ax = (a.x / a.w + 1) * 0.5 * view_width, ay = (1 - a.y / a.w) * 0.5 * view_height;
    const double bx = (b.x / b.w + 1) * 0.5 * view_width, by = (1 - b.y / b.w) * 0.5 * view_height;
    area += ax * by - bx * ay;
  }
  return 0.5 * std::abs(area);
}

double draw_pixels(const gfx_recorded_draw& r) {
  const std::vector<gfx_decoded_vertex> v = r.expanded();
  const mat4 m = mat4_multiply(mat4_multiply(r.world, r.view), r.projection);
  auto clip = [&](size_t i) {
    const vec4& p = v[i].position;
    return vec4_transform({p.x, p.y, p.z, 1.0f}, m);
  };
  double pixels = 0;
  if (r.primitive_type == PT_TRIANGLELIST) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) pixels += polygon_pixels({clip(i), clip(i + 1), clip(i + 2)});
  } else if (r.primitive_type == PT_TRIANGLESTRIP) {
    for (size_t i = 0; i + 2 < v.size(); ++i) pixels += polygon_pixels({clip(i), clip(i + 1), clip(i + 2)});
  }
  return pixels;
}

// The pixels each part of the frame rasterises at a cover and rain, in
// screens of 1280 x 720, told apart by the texture each part draws with.
void print_pixels(float cover, float rain, bool whole_puffs = false) {
  set_weather(cover, rain);
  g_cloud_puffs_untrimmed = whole_puffs;
  gfx_device* d = g_app.device;
  d->set_recording(true);
  d->clear_recording();
  sky_frame();
  const sky& s = g_scene.sky;
  const char* names[7] = {"dome", "sun layers", "stars", "moon", "puffs", "cloud layer", "rain"};
  double pixels[7] = {};
  uint32_t draws[7] = {};
  for (const gfx_recorded_draw& r : d->recorded_draws()) {
    const gfx_base_texture* t = r.textures[0];
    int part = 4;
    if (r.vertex_shader)
      part = 0;
    else if (t == s.sun_texture)
      part = 1;
    else if (t == s.stars.texture)
      part = 2;
    else if (t == s.moon_texture)
      part = 3;
    else if (t == s.clouds.layer.texture)
      part = 5;
    else if (t == s.rain.texture)
      part = 6;
    pixels[part] += draw_pixels(r);
    ++draws[part];
  }
  d->set_recording(false);
  d->clear_recording();
  g_cloud_puffs_untrimmed = false;
  const double screen = static_cast<double>(view_width) * view_height;
  double total = 0;
  std::printf("pixels rasterised at cover %.1f, rain %.1f%s (screens of %d x %d):\n", cover, rain,
              whole_puffs ? ", puffs as whole squares" : "", view_width, view_height);
  for (int i = 0; i < 7; ++i) {
    total += pixels[i];
    std::printf("  %-12s %8.2f  in %u draws\n", names[i], pixels[i] / screen, draws[i]);
  }
  std::printf("  %-12s %8.2f\n", "all", total / screen);
}

// The share of each puff picture's square its outline keeps, at level 0
// and at the last level reach.
void print_outlines() {
  const clouds& c = g_scene.sky.clouds;
  std::printf("puff outlines, share of the square (level 0 / 1 / 2 / 3):");
  for (const puff_outline_set& set : c.puff_outlines) {
    std::printf(" ");
    for (int l = 0; l < std::min(4, set.level_count); ++l) {
      const puff_outline& o = set.outline[static_cast<size_t>(l)];
      double area = 0;
      for (int k = 0; k < o.corner_count; ++k) {
        const int n = (k + 1) % o.corner_count;
        area += o.u[static_cast<size_t>(k)] * o.v[static_cast<size_t>(n)] - o.u[static_cast<size_t>(n)] * o.v[static_cast<size_t>(k)];
      }
      std::printf("%s%.2f", l ? "/" : "", 0.5 * std::abs(area));
    }
  }
  std::printf("\n");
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
  benchmark::RegisterBenchmark("part_dome", bm_part_dome)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_sun", bm_part_sun)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_stars_moon", bm_part_stars_moon)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_puffs", bm_part_puffs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_layer", bm_part_layer)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_rain", bm_part_rain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("part_puffs_whole", bm_part_puffs_whole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sky_cover_half_rain_whole", bm_half_cover_rain_whole)->Unit(benchmark::kMillisecond);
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
  std::printf("each part of cover 0.5 with rain alone (its frame clears and waits as the bare frame does):\n");
  summary.print_ratio("dome", "part_dome", "bare_frame");
  summary.print_ratio("sun layers", "part_sun", "bare_frame");
  summary.print_ratio("stars and moon", "part_stars_moon", "bare_frame");
  summary.print_ratio("puffs", "part_puffs", "bare_frame");
  summary.print_ratio("cloud layer", "part_layer", "bare_frame");
  summary.print_ratio("rain", "part_rain", "bare_frame");
  std::printf("puffs cut to their pictures' outlines and fogged at their vertices against whole squares fogged per pixel (the old path):\n");
  summary.print_ratio("puffs, outlines / squares", "part_puffs", "part_puffs_whole");
  summary.print_ratio("cover 0.5 with rain, same", "sky_cover_half_rain", "sky_cover_half_rain_whole");
  print_pixels(0.5f, 1.0f, true);
  print_pixels(0.5f, 1.0f);
  print_pixels(1.0f, 1.0f);
  print_outlines();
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
