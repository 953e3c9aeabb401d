// The scenery editors' grid refill: a forced update_grid of the 400 x 400
// grid over a 4000 x 4000 matrix (heights, colours, texture indices and
// normals of 160,000 vertices written into the vertex buffer), beside a
// reference in the same run that writes the same vertices' positions, a
// fixed normal and a fixed colour into the same buffer. The refill comes
// every 200 ms while the user moves; the ratio should stay within 4.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "bench_support.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "platform/gfx/gfx_device.h"

namespace {

constexpr int32_t matrix_side = 4000;

// Rolling hills and bays over the whole matrix, on a null device's buffer.
void hold_world() {
  static gfx_device* device = nullptr;
  if (g_designer.vertices) return;
  if (!device && gfx_create_null_device(640, 480, &device) != S_OK) return;
  g_app.device = device;
  create_grid_buffers();
  designer_state& d = g_designer;
  d.rows = d.cols = matrix_side;
  d.south = 0;
  d.north = 1;
  d.heights.reset(new int16_t[static_cast<size_t>(matrix_side) * matrix_side]);
  for (int32_t i = 0; i < matrix_side; ++i)
    for (int32_t j = 0; j < matrix_side; ++j)
      d.heights[static_cast<size_t>(i) * matrix_side + static_cast<size_t>(j)] =
          static_cast<int16_t>(300.0 * std::sin(i * 0.01) * std::cos(j * 0.013));
  find_height_range();
  build_colour_tables();
}

void bm_update_grid(benchmark::State& state) {
  hold_world();
  float target = 1000;
  for (auto _ : state) {
    update_grid(target, target, 2, -0.5f, 0.3f, true);
    target += 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_update_grid);

void bm_reference_fill(benchmark::State& state) {
  hold_world();
  const designer_state& d = g_designer;
  for (auto _ : state) {
    void* bits = nullptr;
    if (d.vertices->lock(0, 0, &bits, 0) != S_OK) break;
    auto* v = static_cast<grid_vertex*>(bits);
    for (int32_t i = 0; i < d.grid_rows; ++i) {
      const int16_t* row = d.heights.get() + static_cast<size_t>(2 * i + 500) * matrix_side + 500;
      for (int32_t j = 0; j < d.grid_cols; ++j, ++v) {
        v->y = d.vertical_scale * static_cast<float>(row[2 * j]);
        v->nx = 0;
        v->ny = 1;
        v->nz = 0;
        v->colour = 0xFF808080u;
      }
    }
    d.vertices->unlock();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_reference_fill);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.5, .warm_up_seconds = 0.3})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, edit grid refill against the plain fill (target: ratio at most 4):\n");
  summary.print_ratio("update_grid, 160,000 vertices", "bm_update_grid", "bm_reference_fill");
  return 0;
}
