// The sea's random tables, spectrum build and surface-height query.
#include "ocean_sky/sea.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/random.h"

std::atomic<sea*> g_sea{nullptr};

namespace {

constexpr float two_pi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr float gravity = 9.81f;
constexpr float random_range = static_cast<float>(random_max);
// The logarithm of a uniform draw of 0 would be infinite.
constexpr float min_gauss_draw = 0.000001f;
// A sea state of wave_height gives waves of sqrt(wave_height / 0.06) m
// amplitude, and the grid spacing grows with them: 20 cells a metre of
// amplitude across the patch.
constexpr float height_per_amplitude_sq = 0.06f;
constexpr float cells_per_amplitude = 20.0f;
constexpr float min_wave_cell = 0.5f;
constexpr float phillips_scale = 0.00001f;
// Waves against the favoured direction keep this share of the energy.
constexpr float against_wind_share = 0.07f;
// Each of the two random parts of an amplitude carries half the power.
constexpr float half_power = 0.7071068f;

float uniform_draw() { return static_cast<float>(random_next()) / random_range; }

float gauss_draw() {
  float u1 = uniform_draw();
  const float u2 = uniform_draw();
  if (u1 < min_gauss_draw) u1 = min_gauss_draw;
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(two_pi * u2);
}

// Minus one to one; the generator's "1 - 2 r / max" with the sign turned.
float signed_draw() { return (uniform_draw() - 0.5f) * 2.0f; }

}  // namespace

sea::sea() {
  random_seed(1);
  for (int32_t i = 0; i < sea_size; ++i) {
    for (int32_t j = 0; j < sea_size; ++j) {
      gauss_a[i][j] = gauss_draw();
      gauss_b[i][j] = gauss_draw();
      uniform_a[i][j] = signed_draw();
      uniform_b[i][j] = signed_draw();
    }
  }
  // The sun shafts' places follow on the same sequence, x then z each.
  for (int32_t i = 0; i < sea_shaft_count; ++i) {
    shaft_x[i] = shaft_half_box * random_signed_unit();
    shaft_z[i] = shaft_half_box * random_signed_unit();
  }
  for (sea_spectrum& s : spectra) {
    std::fill(&s.omega[0][0], &s.omega[0][0] + sea_spectrum_size * sea_spectrum_size, 0.0f);
    std::fill(&s.h0[0][0], &s.h0[0][0] + sea_spectrum_size * sea_spectrum_size, sea_complex{});
    sea_spectrum_prepare(s);
  }
  std::fill(&hkt[0][0], &hkt[0][0] + sea_spectrum_size * sea_spectrum_size, sea_complex{});
  std::fill(std::begin(wave_normals), std::end(wave_normals), vec3{});
  std::fill(std::begin(foam), std::end(foam), 0.0f);
  for (sea_height_table& t : wave_heights) std::fill(&t.heights[0][0], &t.heights[0][0] + sea_size * sea_size, 0.0f);
}

sea::~sea() { release(); }

float sea::random_table_value(int32_t k) const {
  constexpr int32_t table = sea_size * sea_size;
  const float* const tables[4] = {&gauss_a[0][0], &gauss_b[0][0], &uniform_a[0][0], &uniform_b[0][0]};
  const int32_t t = std::clamp(k / table, 0, 3);
  return tables[t][std::clamp(k - t * table, 0, table - 1)];
}

float sea::phillips(float kx, float kz) const {
  if (kx == 0.0f && kz == 0.0f) return 0.0f;
  const float lw = 10.0f * base_wave_cell;
  const float k2 = kx * kx + kz * kz;
  const float beta = g_world.wind_direction;
  const float d = kx * std::sin(beta - pi) + kz * std::cos(beta - pi);
  float p = phillips_constant * d * d * std::exp(-1.0f / (k2 * lw * lw)) / (k2 * k2 * k2);
  if (d < 0.0f) p *= against_wind_share;
  // The shortest waves die out.
  const float short_length = lw / 1000.0f;
  return p * std::exp(-k2 * short_length * short_length);
}

void sea::init_spectrum(bool clear) {
  // Situations, weather and peers set the sea state: the settings page's
  // ranges hold, and a value that is not a number keeps the last one.
  if (!std::isfinite(wave_height)) wave_height = built_wave_height;
  if (!std::isfinite(k_swell)) k_swell = built_k_swell;
  wave_height = std::max(wave_height, 0.0f);
  k_swell = std::max(k_swell, 0.0f);
  built_wave_height = wave_height;
  built_k_swell = k_swell;

  {
  std::lock_guard<std::mutex> lock(worker_mutex);
  if (clear) {
    for (sea_spectrum& s : spectra) {
      std::fill(&s.omega[0][0], &s.omega[0][0] + sea_spectrum_size * sea_spectrum_size, 0.0f);
      std::fill(&s.h0[0][0], &s.h0[0][0] + sea_spectrum_size * sea_spectrum_size, sea_complex{});
      sea_spectrum_prepare(s);
    }
    std::fill(&hkt[0][0], &hkt[0][0] + sea_spectrum_size * sea_spectrum_size, sea_complex{});
    for (double* field : {height_field, shift_x_field, shift_z_field})
      if (field) std::fill(field, field + sea_size * sea_row_stride, 0.0);
    std::fill(std::begin(wave_normals), std::end(wave_normals), vec3{});
    std::fill(std::begin(foam), std::end(foam), 0.0f);
  }

  const float amplitude = std::sqrt(wave_height / height_per_amplitude_sq);
  wave_amplitude.store(amplitude, std::memory_order_relaxed);
  base_wave_cell = amplitude * cells_per_amplitude / static_cast<float>(sea_size);
  swell_factor = 1.0f + k_swell;
  wave_cell = std::max(base_wave_cell, min_wave_cell) * swell_factor;
  phillips_constant = phillips_scale / (wave_cell * std::pow(swell_factor, 1.25f));
  fft_row_stride = sea_row_stride;
  wave_patch = wave_cell * static_cast<float>(sea_size);

  // The set the stepper does not read; a second build before the next step
  // simply replaces the first.
  sea_spectrum& s = spectra[1 - stepping_spectrum];
  s.wave_cell = wave_cell;
  s.wave_patch = wave_patch;
  constexpr int32_t half = sea_size / 2;
  for (int32_t i = 0; i <= sea_size; ++i) {
    for (int32_t j = 0; j <= sea_size; ++j) {
      const float kx = static_cast<float>(i - half) * two_pi / wave_patch;
      const float kz = static_cast<float>(j - half) * two_pi / wave_patch;
      s.omega[i][j] = std::sqrt(gravity * std::sqrt(kx * kx + kz * kz));
      const float root = std::sqrt(phillips(kx, kz));
      // Rows i = N and columns j = N run on into the next row or table.
      const float g1 = random_table_value(i * sea_size + j);
      const float g2 = random_table_value(sea_size * sea_size + i * sea_size + j);
      s.h0[i][j] = {static_cast<double>(root * g1 * half_power), static_cast<double>(root * g2 * half_power)};
    }
  }
  sea_spectrum_prepare(s);
  if (clear) {
    // Nothing has stepped yet: both sets start as this one.
    spectra[stepping_spectrum] = s;
    spectrum_built = false;
  } else {
    spectrum_built = true;
  }
  }
  if (use_tiles) {
    fill_ring_vertices();
    build_tile_indices();
  }
}

void sea::surface_height(float x, float z, float* height) const {
  const float level = g_world.water_level - g_world.origin_offset.y;
  *height = level;
  if (!g_world.waves_on) return;
  const sea_height_table& t = wave_heights[published_heights.load(std::memory_order_acquire) & 1];
  // One cell further on, not zero.
  const float fx = (x - sea_origin_x) / t.wave_cell + 1.0f;
  const float fz = (z - sea_origin_z) / t.wave_cell + 1.0f;
  if (!std::isfinite(fx) || !std::isfinite(fz)) return;
  const float floor_x = std::floor(fx);
  const float floor_z = std::floor(fz);
  // Reduced to one patch while still floating point, so that no position
  // makes an index outside the table.
  auto wrap = [](float cell) {
    float r = std::fmod(cell, static_cast<float>(sea_size));
    if (r < 0.0f) r += static_cast<float>(sea_size);
    return std::clamp(static_cast<int32_t>(r), 0, sea_size - 1);
  };
  const int32_t ix = wrap(floor_x);
  const int32_t iz = wrap(floor_z);
  const int32_t ix1 = (ix + 1) % sea_size;
  const int32_t iz1 = (iz + 1) % sea_size;
  const float u = fx - floor_x;
  const float v = fz - floor_z;
  auto h = [&t](int32_t a, int32_t b) { return t.heights[b][a]; };

  float y;
  if (v < 0.01f) {
    y = h(ix, iz) + (h(ix1, iz) - h(ix, iz)) * u;
  } else if (v > 0.99f) {
    y = h(ix, iz1) + (h(ix1, iz1) - h(ix, iz1)) * u;
  } else if (v < 1.0f - u) {
    const float p = h(ix, iz) + v * (h(ix, iz1) - h(ix, iz));
    const float q = h(ix1, iz) + v * (h(ix, iz1) - h(ix1, iz));
    y = p + (q - p) * u / (1.0f - v);
  } else {
    const float p = h(ix1, iz) + v * (h(ix, iz1) - h(ix1, iz));
    const float q = h(ix1, iz) + v * (h(ix1, iz1) - h(ix1, iz));
    y = p + (q - p) * (u + v - 1.0f) / v;
  }
  *height = y + level;
}
