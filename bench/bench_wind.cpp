// The wind field: scene_proxie::wind_at runs for every element of every
// rigid body at every sub-step. Buffets on (slope lift, four gust table
// reads and a bilinear blend) stand beside buffets off (mean wind and slope
// lift only) in the same run; the gusts may add at most half.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"

namespace {

constexpr size_t body_count = 64;
constexpr size_t elements_per_body = 64;
constexpr size_t point_count = body_count * elements_per_body;

// The elements of 64 bodies spread over a few kilometres of a harbour scene,
// each body's elements within 30 m of its centre, taken body by body as the
// rigid bodies ask for them.
std::vector<vec3> element_positions() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-3000, 3000), near(-30, 30), height(-5, 60);
  std::vector<vec3> out;
  out.reserve(point_count);
  for (size_t b = 0; b < body_count; ++b) {
    const float cx = across(rng), cz = across(rng);
    for (size_t e = 0; e < elements_per_body; ++e) out.push_back({cx + near(rng), height(rng), cz + near(rng)});
  }
  return out;
}

void run(benchmark::State& state, bool buffets) {
  const std::vector<vec3> points = element_positions();
  g_world.set_wind(8, 1.2f);
  g_world.buffet_origin_x = 37.5f;
  g_world.buffet_origin_z = -12.25f;
  g_app.use_buffet = buffets ? 1 : 0;
  size_t i = 0;
  for (auto _ : state) {
    const vec3& p = points[i];
    benchmark::DoNotOptimize(g_world.wind_at(p.x, p.y, p.z));
    i = (i + 1) % point_count;
  }
  state.SetItemsProcessed(state.iterations());
}

void bm_wind_buffets_on(benchmark::State& state) { run(state, true); }
BENCHMARK(bm_wind_buffets_on);

void bm_wind_buffets_off(benchmark::State& state) { run(state, false); }
BENCHMARK(bm_wind_buffets_off);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time per call, buffets on against off:\n");
  summary.print_ratio("wind_at, buffets on", "bm_wind_buffets_on", "bm_wind_buffets_off", "target: ratio at most 1.50");
  return 0;
}
