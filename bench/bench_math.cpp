// Math layer throughput: matrix products and inverses as frames update their
// world matrices, and whole vertex arrays through transform_coord.
#include "platform/math/math.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr size_t point_count = 10000;

std::vector<mat4> random_transforms(size_t count) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::vector<mat4> out(count);
  for (mat4& m : out)
    m = mat4_multiply(
        mat4_multiply(mat4_scaling(1.5f + unit(rng), 1.5f + unit(rng), 1.5f + unit(rng)),
                      mat4_rotation_yaw_pitch_roll(3 * unit(rng), 3 * unit(rng), 3 * unit(rng))),
        mat4_translation(100 * unit(rng), 100 * unit(rng), 100 * unit(rng)));
  return out;
}

void bm_mat4_multiply(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    mat4 r = mat4_multiply(ms[i & 63], ms[(i + 1) & 63]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_mat4_multiply);

void bm_mat4_inverse(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    mat4 r;
    bool ok = mat4_inverse(r, ms[i & 63]);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_mat4_inverse);

void bm_vec3_transform_coord_array(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-100, 100);
  std::vector<vec3> in(point_count), out(point_count);
  for (vec3& p : in) p = {unit(rng), unit(rng), unit(rng)};
  mat4 m = mat4_multiply(random_transforms(1)[0], mat4_perspective_fov_lh(1.0f, 1.5f, 1, 1000));
  for (auto _ : state) {
    vec3_transform_coord_array(out.data(), sizeof(vec3), in.data(), sizeof(vec3), m, point_count);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(point_count));
}
BENCHMARK(bm_vec3_transform_coord_array);

}  // namespace

BENCHMARK_MAIN();
