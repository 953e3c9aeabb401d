// Math layer throughput: matrix products and inverses as frames update their
// world matrices, and whole vertex arrays through transform_coord. Each
// stands beside the same arithmetic written as the plain textbook loop,
// measured in the same run, so the ratio says what the layer's own code
// gains or loses whatever the machine.
#include "platform/math/math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace {

// The summary line in main spells this count out as "10,000 points", so the two have to change
// together.
constexpr size_t point_count = 10000;

// The generator starts from the same seed on each call, so a layer case and its plain reference
// work on identical matrices. Scale factors fall between 0.5 and 2.5, never near zero, which keeps
// the matrices invertible.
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

// ---------------------------------------------------------------- references

mat4 plain_multiply(const mat4& a, const mat4& b) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      // Row i of a meets column j of b. With the row vectors used in this file, a * b therefore
      // applies a first, then b.
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

// Gauss-Jordan elimination with partial pivoting.
bool plain_inverse(mat4& out, const mat4& m) {
  // The left half starts as m and the right half as the identity. Row operations that turn the
  // left into the identity turn the right into the inverse.
  float a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m.m[i][j];
      a[i][j + 4] = i == j ? 1.0f : 0.0f;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    // Taking the largest remaining entry of the column avoids dividing by a small one, which would
    // magnify rounding errors.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // A column with nothing but zeros left means a singular matrix; out has not been written yet
    // and keeps its old contents. The test is for exact zero, so a nearly singular matrix still
    // goes through.
    if (a[pivot][c] == 0) return false;
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
    // The factor is taken before the loop because the loop overwrites a[c][c] with 1. A pivot of 2
    // gives 0.5, and a row 2, 4 becomes 1, 2.
    float scale = 1.0f / a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] *= scale;
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      // Copied first, since the subtraction at j == c sets a[r][c] to zero. With f = 3 and a pivot
      // row 1, 2, a row 3, 7 becomes 0, 1.
      float f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = a[i][j + 4];
  return true;
}

// Treats each point as a row vector with w = 1, so row 3 of the matrix adds the translation, and
// then divides by the resulting w. The point is copied before out is written, so both pointers may
// name the same array.
void plain_transform_coord_array(vec3* out, const vec3* in, const mat4& m, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    vec3 p = in[i];
    float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    out[i] = {x / w, y / w, z / w};
  }
}

// ---------------------------------------------------------------- cases

void bm_mat4_multiply(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because 64 is a power of two: at i = 63 the pair is matrices 63 and
    // 0.
    mat4 r = mat4_multiply(ms[i & 63], ms[(i + 1) & 63]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_mat4_multiply);

void bm_plain_multiply(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    mat4 r = plain_multiply(ms[i & 63], ms[(i + 1) & 63]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_plain_multiply);

void bm_mat4_inverse(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    mat4 r;
    // Both the success flag and the matrix are kept alive below, so the compiler can drop neither
    // the singularity test nor the arithmetic.
    bool ok = mat4_inverse(r, ms[i & 63]);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_mat4_inverse);

void bm_plain_inverse(benchmark::State& state) {
  std::vector<mat4> ms = random_transforms(64);
  size_t i = 0;
  for (auto _ : state) {
    mat4 r;
    bool ok = plain_inverse(r, ms[i & 63]);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(r);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_plain_inverse);

std::vector<vec3> random_points() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-100, 100);
  std::vector<vec3> in(point_count);
  for (vec3& p : in) p = {unit(rng), unit(rng), unit(rng)};
  return in;
}

// The projection makes w vary from point to point, so the division by w does real work. Reseeding
// gives both array cases the same matrix.
mat4 point_transform() { return mat4_multiply(random_transforms(1)[0], mat4_perspective_fov_lh(1.0f, 1.5f, 1, 1000)); }

void bm_vec3_transform_coord_array(benchmark::State& state) {
  std::vector<vec3> in = random_points(), out(point_count);
  mat4 m = point_transform();
  for (auto _ : state) {
    vec3_transform_coord_array(out.data(), sizeof(vec3), in.data(), sizeof(vec3), m, point_count);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the output array as read, so the stores of each pass have to
    // happen.
    benchmark::ClobberMemory();
  }
  // Counts points rather than passes, so the reported rate is points per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(point_count));
}
BENCHMARK(bm_vec3_transform_coord_array);

void bm_plain_transform_coord_array(benchmark::State& state) {
  std::vector<vec3> in = random_points(), out(point_count);
  mat4 m = point_transform();
  for (auto _ : state) {
    plain_transform_coord_array(out.data(), in.data(), m, point_count);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(point_count));
}
BENCHMARK(bm_plain_transform_coord_array);

}  // namespace

int main(int argc, char** argv) {
  // Each case is a tight loop of nanoseconds: a short repetition already
  // holds millions of iterations.
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  // The summary collects the results while the cases run, so the ratios can only be printed after
  // the run.
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, math layer against the plain loop:\n");
  // The names must match the registered function names; the layer's case comes first and the plain
  // reference second.
  summary.print_ratio("multiply", "bm_mat4_multiply", "bm_plain_multiply");
  summary.print_ratio("inverse", "bm_mat4_inverse", "bm_plain_inverse");
  summary.print_ratio("transform_coord, 10,000 points", "bm_vec3_transform_coord_array",
                      "bm_plain_transform_coord_array");
  return 0;
}
