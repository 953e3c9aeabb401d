// The search for a clear place for an added vehicle, on a loaded land grid
// as the running program has it (a join runs it on the main thread): a
// narrow basin where the room shrinks, land that falls away from the marked
// point so that each place out is safer than the last (every place looked
// at whole), and open sea. Each stands beside the bound the search keeps:
// the ground looked at 9 times at each of its 7,391 places. Target: every
// case at most the bound, and the bound well under a frame (16 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "bench_support.h"
#include "scene/vehicle_place_search.h"
#include "tests/support_land_grid.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float mark_east = 5.05f, mark_north = 43.05f;

enum class land_kind { narrow_basin, falling_land, open_sea };

// A grid 8.1 km square round the marked point, 30 m cells.
void load_land(land_kind kind) {
  load_land_grid(270, 30.0f, mark_east, mark_north, [kind](float x, float y) {
    const float r = std::hypot(x, y);
    if (kind == land_kind::narrow_basin) return r < 75 ? -8.0f : 2.0f;
    if (kind == land_kind::falling_land) return 60 - r / 100;
    return -20.0f;
  });
}

// A sloop marked in the middle, a launch 20 m south of it.
void bm_search(benchmark::State& state, land_kind kind, place_room expected) {
  load_land(kind);
  const float launch_east = mark_east, launch_north = mark_north - 20 / metres_per_degree, launch_size = 10;
  const vehicle_places others{&launch_east, &launch_north, 1, &launch_size};
  for (auto _ : state) {
    float east = 0, north = 0;
    const place_room room = clear_vehicle_point(others, mark_east, mark_north, vehicle_boat, 8,
                                                loaded_ground_over_water, &east, &north);
    if (room != expected) state.SkipWithError("the search found another room than the case is for");
    benchmark::DoNotOptimize(east);
    benchmark::DoNotOptimize(north);
  }
}
BENCHMARK_CAPTURE(bm_search, narrow_basin, land_kind::narrow_basin, place_room::shrunk);
BENCHMARK_CAPTURE(bm_search, falling_land, land_kind::falling_land, place_room::unfit);
BENCHMARK_CAPTURE(bm_search, open_sea, land_kind::open_sea, place_room::full);

// The bound: the ground at every point of every place, the rings walked as
// the search walks them.
void bm_every_probe(benchmark::State& state) {
  load_land(land_kind::falling_land);
  const float across = metres_per_degree * std::cos(mark_north * 0.017453292f);
  for (auto _ : state) {
    float sum = 0;
    for (float r = 25; r <= 3000; r += 25) {
      const int32_t places = std::clamp(static_cast<int32_t>(std::ceil(6.2831853f * r / 25)), 8, 64);
      for (int32_t i = 0; i < places; ++i) {
        const float a = 3.1415927f + 6.2831853f * static_cast<float>(i) / static_cast<float>(places);
        const float e = mark_east + r * std::sin(a) / across, n = mark_north + r * std::cos(a) / metres_per_degree;
        for (int32_t k = 0; k < 9; ++k) {
          const float b = 0.78539816f * static_cast<float>(k), d = k == 0 ? 0.0f : 5.0f;
          sum += loaded_ground_over_water(e + d * std::sin(b) / across, n + d * std::cos(b) / metres_per_degree);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(bm_every_probe);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, each search against the bound (at most 1):\n");
  summary.print_ratio("narrow basin, room shrunk", "bm_search/narrow_basin", "bm_every_probe");
  summary.print_ratio("falling land, no place fits", "bm_search/falling_land", "bm_every_probe");
  summary.print_ratio("open sea, full room", "bm_search/open_sea", "bm_every_probe");
  std::printf("the bound: %s a search\n", bench_summary::duration(summary.median("bm_every_probe")).c_str());
  return 0;
}
