/*
 * Two forms of gradient noise share one scheme: find the lattice cell around a point, dot each
 * corner's gradient with the offset from that corner, and blend the results with faded weights.
 * The flat form stores a gradient per lattice point and wraps its indices; the solid form hashes
 * lattice coordinates through a shuffled table. The make functions draw from the shared random
 * generator, so their call order decides the result, while sampling only reads the finished
 * tables.
 */
#include "tools/datagen/procedural_noise.h"

#include <cmath>
#include <utility>

#include "platform/math/math.h"
#include "platform/random.h"

namespace {

// The quintic fade: continuous slope and curvature across lattice lines.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The % operator keeps the sign of i, so -1 with n = 8 gives -1 and is moved to 7. n must be
// positive.
int wrap(int i, int n) {
  int r = i % n;
  return r < 0 ? r + n : r;
}

// The twelve edge directions of a cube: gradients of equal length that
// avoid the axis-aligned streaks of random ones.
constexpr float edge_gradients[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                         {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};

float corner(const space_noise& n, int x, int y, int z, float dx, float dy, float dz) {
  // Masked coordinates and table entries are each at most 255, so an index reaches at most 510 and
  // fits the doubled table. The masks also take the callers' ix + 1 = 256 back to 0.
  int h = n.permutation[static_cast<size_t>(n.permutation[static_cast<size_t>(n.permutation[x & 255] + (y & 255))] +
                                            (z & 255))] %
          12;
  const float* g = edge_gradients[h];
  return g[0] * dx + g[1] * dy + g[2] * dz;
}

}  // namespace

float random_unit() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

tiling_noise make_tiling_noise(int cells) {
  tiling_noise n;
  // At least one cell keeps wrap from dividing by zero when the noise is sampled.
  n.cells = cells < 1 ? 1 : cells;
  const size_t count = static_cast<size_t>(n.cells) * static_cast<size_t>(n.cells);
  n.gradient_x.resize(count);
  n.gradient_y.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const float angle = math_two_pi * random_unit();
    n.gradient_x[i] = std::cos(angle);
    n.gradient_y[i] = std::sin(angle);
  }
  return n;
}

float tiling_noise_at(const tiling_noise& n, float u, float v) {
  const float x = u * static_cast<float>(n.cells), y = v * static_cast<float>(n.cells);
  const float fx = std::floor(x), fy = std::floor(y);
  // With 4 cells and u = -0.1, x is -0.4 and fx is -1, so x0 wraps to 3 and x1 to 0. dx must come
  // from the unwrapped fx, giving 0.6.
  const int x0 = wrap(static_cast<int>(fx), n.cells), y0 = wrap(static_cast<int>(fy), n.cells);
  const int x1 = wrap(x0 + 1, n.cells), y1 = wrap(y0 + 1, n.cells);
  const float dx = x - fx, dy = y - fy;
  auto dot = [&](int gx, int gy, float ox, float oy) {
    const size_t i = static_cast<size_t>(gy) * static_cast<size_t>(n.cells) + static_cast<size_t>(gx);
    return n.gradient_x[i] * ox + n.gradient_y[i] * oy;
  };
  const float sx = fade(dx), sy = fade(dy);
  const float top = lerp(dot(x0, y0, dx, dy), dot(x1, y0, dx - 1.0f, dy), sx);
  const float bottom = lerp(dot(x0, y1, dx, dy - 1.0f), dot(x1, y1, dx - 1.0f, dy - 1.0f), sx);
  return lerp(top, bottom, sy);
}

tiling_fractal make_tiling_fractal(int first_cells, int octave_count, float gain) {
  tiling_fractal f;
  f.gain = gain;
  // Whole cell counts let every octave tile, and so their sum: 6 cells and 4 octaves give 6, 12,
  // 24 and 48.
  for (int i = 0, cells = first_cells; i < octave_count; ++i, cells *= 2) f.octaves.push_back(make_tiling_noise(cells));
  return f;
}

float tiling_fractal_at(const tiling_fractal& f, float u, float v) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f;
  for (const tiling_noise& n : f.octaves) {
    sum += weight * tiling_noise_at(n, u, v);
    total += weight;
    weight *= f.gain;
  }
  // A single octave rarely passes 0.7; scale so the sum spans about -1 .. 1.
  return total > 0.0f ? 1.4f * sum / total : 0.0f;
}

space_noise make_space_noise() {
  space_noise n;
  for (int i = 0; i < 256; ++i) n.permutation[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // A Fisher-Yates shuffle: swapping within 0..i keeps each value exactly once.
  for (int i = 255; i > 0; --i) {
    const int j = random_next() % (i + 1);
    std::swap(n.permutation[static_cast<size_t>(i)], n.permutation[static_cast<size_t>(j)]);
  }
  // The copy must follow the shuffle, so that corner can index past 255 without another mask.
  for (size_t i = 0; i < 256; ++i) n.permutation[i + 256] = n.permutation[i];
  return n;
}

float space_noise_at(const space_noise& n, float x, float y, float z) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Masking a negative cell continues the period: -1 becomes 255.
  const int ix = static_cast<int>(fx) & 255, iy = static_cast<int>(fy) & 255, iz = static_cast<int>(fz) & 255;
  const float dx = x - fx, dy = y - fy, dz = z - fz;
  const float sx = fade(dx), sy = fade(dy), sz = fade(dz);
  const float c000 = corner(n, ix, iy, iz, dx, dy, dz);
  const float c100 = corner(n, ix + 1, iy, iz, dx - 1, dy, dz);
  const float c010 = corner(n, ix, iy + 1, iz, dx, dy - 1, dz);
  const float c110 = corner(n, ix + 1, iy + 1, iz, dx - 1, dy - 1, dz);
  const float c001 = corner(n, ix, iy, iz + 1, dx, dy, dz - 1);
  const float c101 = corner(n, ix + 1, iy, iz + 1, dx - 1, dy, dz - 1);
  const float c011 = corner(n, ix, iy + 1, iz + 1, dx, dy - 1, dz - 1);
  const float c111 = corner(n, ix + 1, iy + 1, iz + 1, dx - 1, dy - 1, dz - 1);
  const float near_z = lerp(lerp(c000, c100, sx), lerp(c010, c110, sx), sy);
  const float far_z = lerp(lerp(c001, c101, sx), lerp(c011, c111, sx), sy);
  return lerp(near_z, far_z, sz);
}

float space_fractal_at(const space_noise& n, float x, float y, float z, int octave_count, float gain) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f, scale = 1.0f;
  for (int i = 0; i < octave_count; ++i) {
    // Each octave is shifted so that the lattice points of the octaves do
    // not line up (they would all be zero at the origin).
    const float shift = 17.31f * static_cast<float>(i);
    // The first octave has no shift; the second samples the origin at (17.31, -17.31, 8.655).
    sum += weight * space_noise_at(n, x * scale + shift, y * scale - shift, z * scale + 0.5f * shift);
    total += weight;
    weight *= gain;
    scale *= 2.0f;
  }
  // Dividing by the summed weights keeps the range independent of octave count and gain; with no
  // octaves the result is 0.
  return total > 0.0f ? sum / total : 0.0f;
}
