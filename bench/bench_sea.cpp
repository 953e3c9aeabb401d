// The sea's wave step against the transforms it is built around: one whole
// step (half spectrum at the step's time, heights and both displacements
// transformed, normals, foam and the height table) beside the three bare
// 128 x 128 complex-to-real transforms on the same buffers with the same
// plan, measured in the same run. Target: the step costs at most 1.5 times
// its transforms.
#include <fftw3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "bench_support.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"

namespace {

std::unique_ptr<sea> make_sea() {
  // The sea's mesh buffers want a device; a null one keeps them in memory.
  if (!g_app.device) gfx_create_null_device(64, 64, &g_app.device);
  g_world.wind_speed = 8.0f;
  g_world.wind_direction = 0.6f;
  auto s = std::make_unique<sea>();
  s->choppiness = 0.5f;
  if (!s->init_device_objects()) return nullptr;
  return s;
}

void bm_wave_step(benchmark::State& state) {
  auto s = make_sea();
  if (!s) {
    state.SkipWithError("no transform buffers");
    return;
  }
  for (auto _ : state) {
    s->sea_time += 0.02f;
    s->step_waves();
    benchmark::DoNotOptimize(s->wave_heights[0].heights[0][0]);
    benchmark::ClobberMemory();
  }
  s->release();
}
BENCHMARK(bm_wave_step);

// The transforms run on whatever the buffers hold; values that grow out of
// range cost the vector unit nothing extra.
void bm_bare_transforms(benchmark::State& state) {
  auto s = make_sea();
  if (!s) {
    state.SkipWithError("no transform buffers");
    return;
  }
  s->step_waves();
  for (auto _ : state) {
    for (double* field : {s->height_field, s->shift_x_field, s->shift_z_field})
      fftw_execute_dft_c2r(s->fft_plan, reinterpret_cast<fftw_complex*>(field), field);
    benchmark::DoNotOptimize(s->height_field[0]);
    benchmark::ClobberMemory();
  }
  s->release();
}
BENCHMARK(bm_bare_transforms);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, one wave step against its three transforms:\n");
  summary.print_ratio("wave step, choppiness on", "bm_wave_step", "bm_bare_transforms", "target <= 1.5");
  return 0;
}
