// Ground queries at random points of the sample island: ground_altitude (the
// contact points of every vehicle ask it each frame; at least 10 million a
// second on one core) and ground_altitude_and_normal beside it, against the
// plain bilinear lookup of a float grid of the same size as the reference
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "terrain/terrain.h"
#include "tools/datagen/sample_bay_shape.h"

namespace {

constexpr int side = sample_bay::grid_lines;
constexpr size_t point_count = 4096;

// The sample's shape on its grid of about 22 m cells, heights in whole
// metres as the elevation files hold them.
terrain& sample_land() {
  static terrain land;
  if (land.has_grid()) return land;
  const size_t count = static_cast<size_t>(side) * side;
  land.rows = land.cols = side;
  land.cell_size = static_cast<float>(sample_bay::tile_degrees * sample_bay::metres_per_degree / side);
  land.elevations.reset(new int16_t[count]);
  land.texture_map.reset(new uint8_t[count]());
  land.levelled_map.reset(new uint8_t[count]());
  const double half = 0.5 * side * land.cell_size;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      land.elevations[static_cast<size_t>(i * side + j)] = static_cast<int16_t>(
          std::lround(sample_bay::height_at_metres(j * land.cell_size - half, i * land.cell_size - half)));
  return land;
}

// World points over the whole grid and a little beyond it.
std::vector<std::pair<float, float>> random_points(float extent) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> along(-0.02f * extent, 1.02f * extent);
  std::vector<std::pair<float, float>> p(point_count);
  for (auto& q : p) q = {along(rng), along(rng)};
  return p;
}

void bm_ground_altitude(benchmark::State& state) {
  const terrain& land = sample_land();
  const auto points = random_points(side * land.cell_size);
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ & (point_count - 1)];
    benchmark::DoNotOptimize(land.ground_altitude(p.first, p.second));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_ground_altitude);

void bm_ground_altitude_and_normal(benchmark::State& state) {
  const terrain& land = sample_land();
  const auto points = random_points(side * land.cell_size);
  size_t i = 0;
  vec3 n;
  for (auto _ : state) {
    const auto& p = points[i++ & (point_count - 1)];
    benchmark::DoNotOptimize(land.ground_altitude_and_normal(p.first, p.second, &n));
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_ground_altitude_and_normal);

// The reference: bilinear interpolation in a float grid, clamped at its edges.
void bm_plain_bilinear(benchmark::State& state) {
  const terrain& land = sample_land();
  std::vector<float> grid(static_cast<size_t>(side) * side);
  for (size_t k = 0; k < grid.size(); ++k) grid[k] = land.elevations[k];
  const auto points = random_points(side * land.cell_size);
  const float inverse_cell = 1.0f / land.cell_size;
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ & (point_count - 1)];
    const float fx = std::fmin(std::fmax(p.first * inverse_cell, 0.0f), side - 1.001f);
    const float fz = std::fmin(std::fmax(p.second * inverse_cell, 0.0f), side - 1.001f);
    const int j = static_cast<int>(fx), r = static_cast<int>(fz);
    const float u = fx - j, v = fz - r;
    const float* c = &grid[static_cast<size_t>(r * side + j)];
    const float h = (c[0] * (1 - u) + c[1] * u) * (1 - v) + (c[side] * (1 - u) + c[side + 1] * u) * v;
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_plain_bilinear);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, ground queries against the plain bilinear lookup:\n");
  summary.print_ratio("ground_altitude", "bm_ground_altitude", "bm_plain_bilinear",
                      "target: at most 100 ns (10 million a second on one core)");
  summary.print_ratio("ground_altitude_and_normal", "bm_ground_altitude_and_normal", "bm_plain_bilinear");
  return 0;
}
