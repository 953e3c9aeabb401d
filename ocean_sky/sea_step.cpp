// One wave step: the spectrum at the step's time, the inverse transforms of
// heights and horizontal displacement, then normals, foam and the height
// table the queries read.
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "ocean_sky/sea.h"

// The step's loops are also built for the wider vector unit, taken where
// the processor has it. Without fused multiply-add the two builds round
// every operation alike, so both give the same fields bit for bit.
// Clang wants the clones declared so at a member's first declaration; its
// builds (the fuzzers) keep the base one. So do the thread-checking builds:
// the loader picks a clone before main, before the checker's runtime can
// take the call.
#if defined(__clang__) || defined(__SANITIZE_THREAD__)
#define vector_clones
#else
#define vector_clones __attribute__((target_clones("avx2", "default")))
#endif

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
// j - N/2) / length, in the step's layout [j][c]; c never reaches N/2, so
// the length is never 0.
struct chop_directions {
  float x[sea_size][half];
  float z[sea_size][half];
  chop_directions() {
    for (int32_t j = 0; j < sea_size; ++j) {
      for (int32_t c = 0; c < half; ++c) {
        const float fx = static_cast<float>(c - half);
        const float fz = static_cast<float>(j - half);
        const float len = std::sqrt(fx * fx + fz * fz);
        x[j][c] = fx / len;
        z[j][c] = fz / len;
      }
    }
  }
};

const chop_directions& directions() {
  static const chop_directions d;
  return d;
}


// Two lanes of doubles and of 64-bit integers, the width of the base
// vector unit, and four, the width of the wider one.
typedef double lanes_d __attribute__((vector_size(16)));
typedef int64_t lanes_i __attribute__((vector_size(16)));
typedef double lanes4_d __attribute__((vector_size(32)));
typedef int64_t lanes4_i __attribute__((vector_size(32)));
typedef float lanes8_f __attribute__((vector_size(32)));
typedef float lanes4_f __attribute__((vector_size(16)));

// Angles whose quadrant count q stays below 2^20, so that q times the
// leading part of pi/2 (33 bits) is exact; beyond it the library's reduction
// takes over.
constexpr double sincos_limit = 1.0e6;
constexpr double two_over_pi = 0.63661977236758134308;
// pi/2 in two parts: 33 leading bits and the rest.
constexpr double half_pi_head = 1.57079632673412561417e+00;
constexpr double half_pi_tail = 6.07710050650619224932e-11;
// 1.5 x 2^52: added and taken away again it rounds to a whole number, and
// the sum's low bits hold that number.
constexpr double round_magic = 6755399441055744.0;

// Sine and cosine of two angles. Reduced to r in [-pi/4, pi/4], the
// series to r^9 and r^10 err by less than 3e-9 relative, well under the
// half unit of a float they are rounded to.
template <typename lanes_d, typename lanes_i>
inline __attribute__((always_inline)) void sincos_lanes(const lanes_d& x, lanes_d* sine, lanes_d* cosine) {
  const lanes_d t = x * two_over_pi + round_magic;
  const lanes_d q = t - round_magic;
  const lanes_d r = (x - q * half_pi_head) - q * half_pi_tail;
  const lanes_d z = r * r;
  const lanes_d ps =
      r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880))));
  const lanes_d pc =
      1.0 - 0.5 * z + z * z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800))));
  // Quadrant q: odd ones swap sine and cosine, the sine's sign turns on
  // q = 2 and 3, the cosine's on q = 1 and 2.
  const lanes_i qi = __builtin_bit_cast(lanes_i, t);
  const lanes_i swap = -(qi & 1);
  const lanes_i sine_sign = (qi & 2) << 62;
  const lanes_i cosine_sign = ((qi + 1) & 2) << 62;
  const lanes_i si = __builtin_bit_cast(lanes_i, ps);
  const lanes_i ci = __builtin_bit_cast(lanes_i, pc);
  const lanes_i s = ((si & ~swap) | (ci & swap)) ^ sine_sign;
  const lanes_i c = ((ci & ~swap) | (si & swap)) ^ cosine_sign;
  *sine = __builtin_bit_cast(lanes_d, s);
  *cosine = __builtin_bit_cast(lanes_d, c);
}

void transform(fftw_plan_s* plan, double* field) {
  fftw_execute_dft_c2r(plan, reinterpret_cast<fftw_complex*>(field), field);
}


}  // namespace

void sea_spectrum_prepare(sea_spectrum& s) {
  for (int32_t j = 0; j < sea_size; ++j) {
    for (int32_t c = 0; c < half; ++c) {
      const sea_complex a = s.h0[c][j];
      const sea_complex b = s.h0[sea_size - c][sea_size - j];
      s.plus_re[j][c] = a.re + b.re;
      s.plus_im[j][c] = a.im + b.im;
      s.minus_re[j][c] = a.re - b.re;
      s.minus_im[j][c] = a.im - b.im;
    }
  }
}

void sea::take_built_spectrum() {
  std::lock_guard<std::mutex> lock(worker_mutex);
  if (!spectrum_built) return;
  stepping_spectrum = 1 - stepping_spectrum;
  spectrum_built = false;
}


vector_clones void sea_phase_sincos(const float* omega, float time, int32_t count, float* sines, float* cosines) {
  lanes4_i outside4 = {0, 0, 0, 0};
  int32_t j = 0;
  for (; j + 3 < count; j += 4) {
    // The phase itself is single precision.
    const lanes4_d x = {static_cast<double>(omega[j] * time), static_cast<double>(omega[j + 1] * time),
                        static_cast<double>(omega[j + 2] * time), static_cast<double>(omega[j + 3] * time)};
    const lanes4_d magnitude = __builtin_bit_cast(lanes4_d, __builtin_bit_cast(lanes4_i, x) & INT64_MAX);
    // Not below the limit: too large, or not a number.
    outside4 |= ~(magnitude < sincos_limit);
    lanes4_d sn, cs;
    sincos_lanes<lanes4_d, lanes4_i>(x, &sn, &cs);
    for (int32_t k = 0; k < 4; ++k) {
      sines[j + k] = static_cast<float>(sn[k]);
      cosines[j + k] = static_cast<float>(cs[k]);
    }
  }
  lanes_i outside = {outside4[0] | outside4[2], outside4[1] | outside4[3]};
  for (; j + 1 < count; j += 2) {
    const lanes_d x = {static_cast<double>(omega[j] * time), static_cast<double>(omega[j + 1] * time)};
    const lanes_d magnitude = __builtin_bit_cast(lanes_d, __builtin_bit_cast(lanes_i, x) & INT64_MAX);
    outside |= ~(magnitude < sincos_limit);
    lanes_d sn, cs;
    sincos_lanes<lanes_d, lanes_i>(x, &sn, &cs);
    sines[j] = static_cast<float>(sn[0]);
    sines[j + 1] = static_cast<float>(sn[1]);
    cosines[j] = static_cast<float>(cs[0]);
    cosines[j + 1] = static_cast<float>(cs[1]);
  }
  if (j < count) {
    const double a = static_cast<double>(omega[j] * time);
    const lanes_d x = {a, a};
    if (!(std::fabs(a) < sincos_limit)) outside[0] = -1;
    lanes_d sn, cs;
    sincos_lanes<lanes_d, lanes_i>(x, &sn, &cs);
    sines[j] = static_cast<float>(sn[0]);
    cosines[j] = static_cast<float>(cs[0]);
  }
  if ((outside[0] | outside[1]) == 0) return;
  for (j = 0; j < count; ++j) {
    const float wt = omega[j] * time;
    sines[j] = std::sin(wt);
    cosines[j] = std::cos(wt);
  }
}

vector_clones void sea::run_step(const sea_step_inputs& in) {
  if (!fft_plan || !height_field || !shift_x_field || !shift_z_field) return;
  take_built_spectrum();
  const sea_spectrum& s = spectra[stepping_spectrum];
  const double factor = in.wave_factor;
  const bool choppy = in.choppiness > 0.0f;
  const chop_directions& d = directions();
  // 2.5 cells at choppiness 1; the displacement is the negative of the
  // transform of i times the direction times the term.
  const double shift_scale = choppy ? -(chop_cells * in.choppiness / s.wave_cell) : 0.0;

  // Each row j of the three transform inputs is filled whole, columns c
  // running fastest as the rows lie in memory, from the sums and
  // differences of the two amplitudes each term needs:
  //   a e^(i wt) + conj(b) e^(-i wt) = (P.re cos - P.im sin, M.re sin + M.im cos)
  // with P = a + b and M = a - b.
  // The frequencies are even in both c - N/2 and j - N/2 and symmetric
  // between them: the build squares the same float of either sign and adds
  // the two squares, so omega[c][j], omega[j][c] and omega[N - j][c] are the
  // same number. Row j of omega thus gives the phases of row j of the step,
  // c running fastest, and rows j and N - j share them.
  // Within rows 0 to N/2 the phases are symmetric too: row j takes its
  // columns c <= j, and the others, c > j, from row c's column j.
  float sines[half + 1][half];
  float cosines[half + 1][half];
  for (int32_t j = 0; j <= half; ++j)
    sea_phase_sincos(s.omega[j], in.time, std::min(j + 1, half), sines[j], cosines[j]);
  for (int32_t j = 0; j < half; ++j) {
    for (int32_t c = j + 1; c < half; ++c) {
      sines[j][c] = sines[c][j];
      cosines[j][c] = cosines[c][j];
    }
  }
  // hkt runs down the columns: its terms wait for four rows, so that each
  // column gets one whole 64-byte run at a time.
  constexpr int32_t hkt_rows = 4;
  double re_rows[hkt_rows][half], im_rows[hkt_rows][half];
  for (int32_t j = 0; j < sea_size; ++j) {
    const int32_t phase_row = j <= half ? j : sea_size - j;
    const float* sn = sines[phase_row];
    const float* cs = cosines[phase_row];
    const double* p_re = s.plus_re[j];
    const double* p_im = s.plus_im[j];
    const double* m_re = s.minus_re[j];
    const double* m_im = s.minus_im[j];
    const int32_t out_row = (half - j) & (sea_size - 1);
    double* re = re_rows[j % hkt_rows];
    double* im = im_rows[j % hkt_rows];
    for (int32_t c = 0; c < half; ++c) {
      const double cosine = cs[c];
      const double sine = sn[c];
      re[c] = p_re[c] * cosine - p_im[c] * sine;
      im[c] = m_re[c] * sine + m_im[c] * cosine;
    }
    // The term of wave vector (c - N/2, j - N/2) goes in conjugated at
    // (N/2 - c, N/2 - j), modulo N: the place the transform's other half
    // mirrors to the wave vector itself. At (c, j), the wave numbers off by
    // N/2 both ways, the result came out with the sign of every point of
    // odd x + z turned. Column 0, wave number 0 along x, is never set.
    double* h_out = height_field + out_row * sea_row_stride;
    h_out[0] = h_out[1] = 0.0;
    for (int32_t o = 1; o <= half; ++o) {
      h_out[2 * o] = factor * re[half - o];
      h_out[2 * o + 1] = -factor * im[half - o];
    }
    if (choppy) {
      double* x_out = shift_x_field + out_row * sea_row_stride;
      double* z_out = shift_z_field + out_row * sea_row_stride;
      const float* dx = d.x[j];
      const float* dz = d.z[j];
      // The scale goes in before the transform: one factor on every term.
      double sx[half], sz[half];
      for (int32_t c = 0; c < half; ++c) {
        sx[c] = shift_scale * dx[c];
        sz[c] = shift_scale * dz[c];
      }
      x_out[0] = x_out[1] = 0.0;
      z_out[0] = z_out[1] = 0.0;
      for (int32_t o = 1; o <= half; ++o) {
        const int32_t c = half - o;
        x_out[2 * o] = im[c] * sx[c];
        x_out[2 * o + 1] = re[c] * sx[c];
        z_out[2 * o] = im[c] * sz[c];
        z_out[2 * o + 1] = re[c] * sz[c];
      }
    }
    if (j % hkt_rows == hkt_rows - 1) {
      const int32_t j0 = j - (hkt_rows - 1);
      for (int32_t c = 0; c < half; ++c)
        for (int32_t k = 0; k < hkt_rows; ++k) hkt[c][j0 + k] = {re_rows[k][c], im_rows[k][c]};
    }
  }
  transform(fft_plan, height_field);

  if (!choppy) {
    std::fill(shift_x_field, shift_x_field + sea_size * sea_row_stride, 0.0);
    std::fill(shift_z_field, shift_z_field + sea_size * sea_row_stride, 0.0);
  } else {
    transform(fft_plan, shift_x_field);
    transform(fft_plan, shift_z_field);
  }
  finish_step(in, s);
}

vector_clones void sea::finish_step(const sea_step_inputs& in, const sea_spectrum& s) {
  const auto now = std::chrono::steady_clock::now();
  const float elapsed = finished_once ? std::chrono::duration<float>(now - last_finish).count() : 0.0f;
  last_finish = now;
  finished_once = true;

  const int32_t back = 1 - (published_heights.load(std::memory_order_relaxed) & 1);
  sea_height_table& table = wave_heights[back];
  table.wave_cell = s.wave_cell;
  auto at = [](int32_t x, int32_t z) { return z * sea_row_stride + x; };
  const float cells = static_cast<float>(2.0 * s.wave_cell);
  const float sin_beta = std::sin(in.wind_direction);
  const float cos_beta = std::cos(in.wind_direction);
  const float wind_foam = foam_gain * (in.wind_speed * in.wave_factor - foam_wind);

  // The foam reads each point's neighbours at x - 1 and z - 1 as a pass in
  // the order x outer, z inner would find them: this step's normals,
  // except across the wrap, where they still hold the previous step's.
  float previous_last_row[sea_size];  // z of (x, 127)
  for (int32_t x = 0; x < sea_size; ++x) previous_last_row[x] = wave_normals[at(x, sea_size - 1)].z;

  // The largest and smallest height, kept per lane of eight x, read from
  // the single-precision copy: rounding to float keeps the order, so the
  // extremes are those of the doubles rounded.
  lanes8_f highest = {};
  lanes8_f lowest = {};
  // The rows' z components, this row's and the one south of it, taking
  // turns.
  float nz_rows[2][sea_size];
  for (int32_t z = 0; z < sea_size; ++z) {
    const int32_t zm = (z + sea_size - 1) % sea_size;
    const int32_t zp = (z + 1) % sea_size;
    const double* h = height_field + at(0, z);
    const double* h_south = height_field + at(0, zm);
    const double* h_north = height_field + at(0, zp);
    const double* dx = shift_x_field + at(0, z);
    const double* dz_south = shift_z_field + at(0, zm);
    const double* dz_north = shift_z_field + at(0, zp);
    vec3* n = wave_normals + at(0, z);
    const float previous_west = n[sea_size - 1].x;
    // The slopes' rises and runs first into plain arrays, loops the
    // compiler turns into vector instructions, then the normals.
    // The x components follow their west neighbour of the wrap, so that
    // the foam reads the neighbours at x - 1 in place.
    float rise_x[sea_size], run_x[sea_size], ny[sea_size], west[sea_size + 1];
    west[0] = previous_west;
    float* nx = west + 1;
    float* nz = nz_rows[z & 1];
    rise_x[0] = static_cast<float>(h[sea_size - 1] - h[1]);
    run_x[0] = cells - static_cast<float>(dx[sea_size - 1] - dx[1]);
    for (int32_t x = 1; x < sea_size - 1; ++x) {
      rise_x[x] = static_cast<float>(h[x - 1] - h[x + 1]);
      run_x[x] = cells - static_cast<float>(dx[x - 1] - dx[x + 1]);
    }
    rise_x[sea_size - 1] = static_cast<float>(h[sea_size - 2] - h[0]);
    run_x[sea_size - 1] = cells - static_cast<float>(dx[sea_size - 2] - dx[0]);
    // The normal of slopes rise_x / run_x and rise_z / run_z is
    // (rise_x / run_x, 1, rise_z / run_z) made unit, or the same times
    // run_x run_z: one root and one division a point in place of three
    // divisions and a root. The factor takes the sign of run_x run_z, so
    // that the normal still points up where a run has turned over.
    for (int32_t x = 0; x < sea_size; ++x) {
      const float rise_z = static_cast<float>(h_south[x] - h_north[x]);
      const float run_z = cells - static_cast<float>(dz_south[x] - dz_north[x]);
      const float across = rise_x[x] * run_z;
      const float up = run_x[x] * run_z;
      const float along = rise_z * run_x[x];
      const float length = std::sqrt(across * across + up * up + along * along);
      const float unit = (up < 0.0f ? -1.0f : 1.0f) / length;
      nx[x] = across * unit;
      ny[x] = up * unit;
      nz[x] = along * unit;
    }
    for (int32_t x = 0; x < sea_size; ++x) n[x] = {nx[x], ny[x], nz[x]};

    const float* __restrict south = z == 0 ? previous_last_row : nz_rows[(z - 1) & 1];
    float* __restrict f = foam + at(0, z);
    float* __restrict heights = table.heights[z];
    // The height copy, the crests max(H, 0), the extremes and the foam,
    // eight points at a time in one pass: a branch on the sign of a wave
    // height is a guess lost every other time.
    const lanes8_f level = {};
    for (int32_t x = 0; x < sea_size; x += 8) {
      lanes4_d low_half, high_half;
      __builtin_memcpy(&low_half, h + x, sizeof low_half);
      __builtin_memcpy(&high_half, h + x + 4, sizeof high_half);
      const lanes4_f low_f = __builtin_convertvector(low_half, lanes4_f);
      const lanes4_f high_f = __builtin_convertvector(high_half, lanes4_f);
      const lanes8_f v = __builtin_shufflevector(low_f, high_f, 0, 1, 2, 3, 4, 5, 6, 7);
      __builtin_memcpy(heights + x, &v, sizeof v);
      highest = highest < v ? v : highest;
      lowest = v < lowest ? v : lowest;
      const lanes8_f crest = v < level ? level : v;
      lanes8_f w, e, s_, n_, old;
      __builtin_memcpy(&w, west + x, sizeof w);
      __builtin_memcpy(&e, nx + x, sizeof e);
      __builtin_memcpy(&s_, south + x, sizeof s_);
      __builtin_memcpy(&n_, nz + x, sizeof n_);
      __builtin_memcpy(&old, f + x, sizeof old);
      const lanes8_f a = (w - e) * sin_beta;
      const lanes8_f c = (s_ - n_) * cos_beta;
      const lanes8_f next = old - crest * (a + c - wind_foam) - elapsed;
      const lanes8_f above = next < foam_min ? foam_min : next;
      const lanes8_f clamped = foam_max < above ? foam_max : above;
      __builtin_memcpy(f + x, &clamped, sizeof clamped);
    }
  }
  float top = highest[0];
  float bottom = lowest[0];
  for (int32_t k = 1; k < 8; ++k) {
    top = top < highest[k] ? highest[k] : top;
    bottom = lowest[k] < bottom ? lowest[k] : bottom;
  }
  wave_amplitude.store(static_cast<float>((static_cast<double>(top) - bottom) * 0.5), std::memory_order_relaxed);
  published_heights.store(back, std::memory_order_release);
  step_count.fetch_add(1, std::memory_order_relaxed);
}
