// One wave step: the spectrum at the step's time, the inverse transforms of
// heights and horizontal displacement, then normals, foam and the height
// table the queries read.
#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "ocean_sky/sea.h"

namespace {

constexpr int32_t half = sea_size / 2;
// The displacement is scaled to 2.5 cells at choppiness 1.
constexpr double chop_cells = 2.5;
// Foam grows on the lee of crests once the sheltered wind passes 5 m/s.
constexpr float foam_wind = 5.0f;
constexpr float foam_gain = 0.02f;
constexpr float foam_min = -0.5f;
constexpr float foam_max = 1.0f;

// The unit direction of each wave vector of the half spectrum, (c - N/2,
// j - N/2) / length; c never reaches N/2, so the length is never 0.
struct chop_directions {
  float x[half][sea_size];
  float z[half][sea_size];
  chop_directions() {
    for (int32_t c = 0; c < half; ++c) {
      for (int32_t j = 0; j < sea_size; ++j) {
        const float fx = static_cast<float>(c - half);
        const float fz = static_cast<float>(j - half);
        const float len = std::sqrt(fx * fx + fz * fz);
        x[c][j] = fx / len;
        z[c][j] = fz / len;
      }
    }
  }
};

const chop_directions& directions() {
  static const chop_directions d;
  return d;
}

void transform(fftw_plan_s* plan, double* field) {
  fftw_execute_dft_c2r(plan, reinterpret_cast<fftw_complex*>(field), field);
}

// The complex column N/2 of the half spectrum is never set; the transform
// may leave anything in it.
void clear_last_column(double* field) {
  for (int32_t j = 0; j < sea_size; ++j) {
    field[j * sea_row_stride + sea_size] = 0.0;
    field[j * sea_row_stride + sea_size + 1] = 0.0;
  }
}

}  // namespace

void sea::take_built_spectrum() {
  std::lock_guard<std::mutex> lock(worker_mutex);
  if (!spectrum_built) return;
  stepping_spectrum = 1 - stepping_spectrum;
  spectrum_built = false;
}

void sea::run_step(const sea_step_inputs& in) {
  if (!fft_plan || !height_field || !shift_x_field || !shift_z_field) return;
  take_built_spectrum();
  const sea_spectrum& s = spectra[stepping_spectrum];
  const double factor = in.wave_factor;

  float cosines[sea_size];
  float sines[sea_size];
  for (int32_t c = 0; c < half; ++c) {
    // Wave vectors mirrored across the row axis share their frequency: the
    // sine and cosine of the one serve the other.
    const float* omega = s.omega[c];
    for (int32_t j = 0; j < sea_size; ++j) {
      const int32_t mirror = sea_size - j;
      if (j > half && omega[j] == omega[mirror]) {
        cosines[j] = cosines[mirror];
        sines[j] = sines[mirror];
      } else {
        const float wt = omega[j] * in.time;
        cosines[j] = std::cos(wt);
        sines[j] = std::sin(wt);
      }
    }
    for (int32_t j = 0; j < sea_size; ++j) {
      const double cs = cosines[j];
      const double sn = sines[j];
      const sea_complex a = s.h0[c][j];
      const sea_complex b = s.h0[sea_size - c][sea_size - j];
      // a e^(i wt) + conj(b) e^(-i wt)
      sea_complex& k = hkt[c][j];
      k.re = a.re * cs - a.im * sn + b.re * cs - b.im * sn;
      k.im = a.re * sn + a.im * cs - b.re * sn - b.im * cs;
      double* e = height_field + j * sea_row_stride + 2 * c;
      e[0] = factor * k.re;
      e[1] = factor * k.im;
    }
  }
  clear_last_column(height_field);
  transform(fft_plan, height_field);
  // The spectrum's index c stands for frequency c - N/2: the shift by half
  // the band is a sign change on every other point.
  for (int32_t z = 0; z < sea_size; ++z) {
    double* row = height_field + z * sea_row_stride;
    for (int32_t x = 1 - (z & 1); x < sea_size; x += 2) row[x] = -row[x];
  }

  if (in.choppiness <= 0.0f) {
    std::fill(shift_x_field, shift_x_field + sea_size * sea_row_stride, 0.0);
    std::fill(shift_z_field, shift_z_field + sea_size * sea_row_stride, 0.0);
  } else {
    const chop_directions& d = directions();
    for (int32_t c = 0; c < half; ++c) {
      for (int32_t j = 0; j < sea_size; ++j) {
        const sea_complex k = hkt[c][j];
        const double dx = d.x[c][j];
        const double dz = d.z[c][j];
        double* ex = shift_x_field + j * sea_row_stride + 2 * c;
        double* ez = shift_z_field + j * sea_row_stride + 2 * c;
        ex[0] = k.im * dx;
        ex[1] = -k.re * dx;
        ez[0] = k.im * dz;
        ez[1] = -k.re * dz;
      }
    }
    clear_last_column(shift_x_field);
    clear_last_column(shift_z_field);
    transform(fft_plan, shift_x_field);
    transform(fft_plan, shift_z_field);
    // Here the shift's sign change falls on the even points.
    const double scale = chop_cells * in.choppiness / s.wave_cell;
    for (int32_t z = 0; z < sea_size; ++z) {
      double* rx = shift_x_field + z * sea_row_stride;
      double* rz = shift_z_field + z * sea_row_stride;
      for (int32_t x = 0; x < sea_size; ++x) {
        const double k = ((x + z) & 1) ? scale : -scale;
        rx[x] *= k;
        rz[x] *= k;
      }
    }
  }
  finish_step(in, s);
}

void sea::finish_step(const sea_step_inputs& in, const sea_spectrum& s) {
  const auto now = std::chrono::steady_clock::now();
  const float elapsed = finished_once ? std::chrono::duration<float>(now - last_finish).count() : 0.0f;
  last_finish = now;
  finished_once = true;

  const int32_t back = 1 - (published_heights.load(std::memory_order_relaxed) & 1);
  sea_height_table& table = wave_heights[back];
  table.wave_cell = s.wave_cell;
  const double* hf = height_field;
  const double* dxf = shift_x_field;
  const double* dzf = shift_z_field;
  auto at = [](int32_t x, int32_t z) { return z * sea_row_stride + x; };
  const double two_cells = 2.0 * s.wave_cell;
  const float sin_beta = std::sin(in.wind_direction);
  const float cos_beta = std::cos(in.wind_direction);
  const float wind_foam = foam_gain * (in.wind_speed * in.wave_factor - foam_wind);
  double highest = 0;
  double lowest = 0;

  // The normals are all made first, row by row as the buffers lie; the
  // foam then reads each point's neighbours at x - 1 and z - 1 as a pass
  // in the order x outer, z inner would find them: this step's, except
  // across the wrap, where they still hold the previous step's. Those are
  // kept here before the first pass replaces them.
  vec3 previous_last_column[sea_size];  // (127, z)
  vec3 previous_last_row[sea_size];     // (x, 127)
  for (int32_t i = 0; i < sea_size; ++i) {
    previous_last_column[i] = wave_normals[at(sea_size - 1, i)];
    previous_last_row[i] = wave_normals[at(i, sea_size - 1)];
  }

  const float cells = static_cast<float>(two_cells);
  for (int32_t z = 0; z < sea_size; ++z) {
    const int32_t zm = (z + sea_size - 1) % sea_size;
    const int32_t zp = (z + 1) % sea_size;
    const double* h = hf + at(0, z);
    const double* h_south = hf + at(0, zm);
    const double* h_north = hf + at(0, zp);
    const double* dx = dxf + at(0, z);
    const double* dz_south = dzf + at(0, zm);
    const double* dz_north = dzf + at(0, zp);
    // Slopes first into plain arrays, a loop the compiler turns into
    // vector instructions, then the normals.
    float sx[sea_size], sz[sea_size], inv[sea_size];
    auto slope_x = [&](int32_t xm, int32_t xp) {
      return static_cast<float>(h[xm] - h[xp]) / (cells - static_cast<float>(dx[xm] - dx[xp]));
    };
    sx[0] = slope_x(sea_size - 1, 1);
    for (int32_t x = 1; x < sea_size - 1; ++x)
      sx[x] = static_cast<float>(h[x - 1] - h[x + 1]) / (cells - static_cast<float>(dx[x - 1] - dx[x + 1]));
    sx[sea_size - 1] = slope_x(sea_size - 2, 0);
    for (int32_t x = 0; x < sea_size; ++x)
      sz[x] = static_cast<float>(h_south[x] - h_north[x]) / (cells - static_cast<float>(dz_south[x] - dz_north[x]));
    for (int32_t x = 0; x < sea_size; ++x) inv[x] = 1.0f / std::sqrt(sx[x] * sx[x] + sz[x] * sz[x] + 1.0f);
    vec3* n = wave_normals + at(0, z);
    for (int32_t x = 0; x < sea_size; ++x) n[x] = {sx[x] * inv[x], inv[x], sz[x] * inv[x]};
  }

  for (int32_t z = 0; z < sea_size; ++z) {
    const vec3* n = wave_normals + at(0, z);
    const vec3* n_south = z == 0 ? nullptr : wave_normals + at(0, z - 1);
    const double* h = hf + at(0, z);
    float* f = foam + at(0, z);
    float* heights = table.heights[z];
    for (int32_t x = 0; x < sea_size; ++x) {
      const float west = x == 0 ? previous_last_column[z].x : n[x - 1].x;
      const float south = z == 0 ? previous_last_row[x].z : n_south[x].z;
      const float a = (west - n[x].x) * sin_beta;
      const float c = (south - n[x].z) * cos_beta;
      const float crest = static_cast<float>(std::max(h[x], 0.0));
      f[x] = std::clamp(f[x] - crest * (a + c - wind_foam) - elapsed, foam_min, foam_max);
      heights[x] = static_cast<float>(h[x]);
      highest = std::max(highest, h[x]);
      lowest = std::min(lowest, h[x]);
    }
  }
  wave_amplitude.store(static_cast<float>((highest - lowest) * 0.5), std::memory_order_relaxed);
  published_heights.store(back, std::memory_order_release);
  step_count.fetch_add(1, std::memory_order_relaxed);
}
