// The wave step's fields against the step written out plainly: the half
// spectrum at the step's time filled term by term, the same transforms, the
// sign of every other point put right and the displacement scaled.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ocean_sky/sea.h"
#include "support_sea.h"

namespace {

using sea_step_test = sea_world_test;

struct reference_fields {
  double* height = nullptr;
  double* shift_x = nullptr;
  double* shift_z = nullptr;
  reference_fields() {
    for (double** f : {&height, &shift_x, &shift_z}) {
      *f = fftw_alloc_real(sea_size * sea_row_stride);
      std::fill(*f, *f + sea_size * sea_row_stride, 0.0);
    }
  }
  ~reference_fields() {
    for (double* f : {height, shift_x, shift_z}) fftw_free(f);
  }
};

// The step of a sea at its `sea_time`, from its spectrum (a clearing build makes both sets alike).
void reference_step(sea& s, reference_fields& r) {
  const sea_spectrum& sp = s.spectra[0];
  const int half = sea_size / 2;
  for (int c = 0; c < half; ++c) {
    for (int j = 0; j < sea_size; ++j) {
      const float wt = sp.omega[c][j] * s.sea_time;
      const double cs = std::cos(wt);
      const double sn = std::sin(wt);
      const sea_complex a = sp.h0[c][j];
      const sea_complex b = sp.h0[sea_size - c][sea_size - j];
      const double re = a.re * cs - a.im * sn + b.re * cs - b.im * sn;
      const double im = a.re * sn + a.im * cs - b.re * sn - b.im * cs;
      const float fx = static_cast<float>(c - half);
      const float fz = static_cast<float>(j - half);
      const float len = std::sqrt(fx * fx + fz * fz);
      const int e = j * sea_row_stride + 2 * c;
      r.height[e] = s.wave_factor * re;
      r.height[e + 1] = s.wave_factor * im;
      r.shift_x[e] = im * (fx / len);
      r.shift_x[e + 1] = -re * (fx / len);
      r.shift_z[e] = im * (fz / len);
      r.shift_z[e + 1] = -re * (fz / len);
    }
  }
  for (double* f : {r.height, r.shift_x, r.shift_z})
    fftw_execute_dft_c2r(s.fft_plan, reinterpret_cast<fftw_complex*>(f), f);
  const double scale = 2.5 * s.choppiness / s.wave_cell;
  for (int z = 0; z < sea_size; ++z)
    for (int x = 0; x < sea_size; ++x) {
      const int e = z * sea_row_stride + x;
      if ((x + z) % 2 == 1) r.height[e] = -r.height[e];
      const double shift_sign = (x + z) % 2 == 0 ? -1.0 : 1.0;
      r.shift_x[e] *= shift_sign * scale;
      r.shift_z[e] *= shift_sign * scale;
    }
}

double largest_magnitude(const double* f) {
  double m = 0;
  for (int z = 0; z < sea_size; ++z)
    for (int x = 0; x < sea_size; ++x) m = std::max(m, std::fabs(f[z * sea_row_stride + x]));
  return m;
}

TEST_F(sea_step_test, fields_match_the_step_written_out_term_by_term) {
  struct step_case {
    float time;
    float wave_factor;
    float choppiness;
  };
  const step_case cases[] = {{0.0f, 1.0f, 0.5f}, {3.7f, 0.6f, 1.0f}, {1234.5f, 1.0f, 0.25f}};
  auto s = std::make_unique<sea>();
  ASSERT_TRUE(s->init_device_objects());
  for (const step_case& c : cases) {
    s->sea_time = c.time;
    s->wave_factor = c.wave_factor;
    s->choppiness = c.choppiness;
    s->step_waves();
    reference_fields r;
    reference_step(*s, r);
    const double* got[] = {s->height_field, s->shift_x_field, s->shift_z_field};
    const double* want[] = {r.height, r.shift_x, r.shift_z};
    double low = 0, high = 0;
    for (int k = 0; k < 3; ++k) {
      const double m = largest_magnitude(want[k]);
      ASSERT_GT(m, 0.0) << k;
      // Phases in single precision agree to about 1e-7 of a term; the sum
      // of 8192 terms to a few millionths of the largest value.
      for (int z = 0; z < sea_size; ++z)
        for (int x = 0; x < sea_size; ++x) {
          const int e = z * sea_row_stride + x;
          ASSERT_NEAR(got[k][e], want[k][e], 1e-5 * m) << "field " << k << " x " << x << " z " << z << " t " << c.time;
          if (k == 0) {
            low = std::min(low, want[k][e]);
            high = std::max(high, want[k][e]);
          }
        }
    }
    EXPECT_NEAR(s->wave_amplitude.load(), 0.5 * (high - low), 1e-5 * (high - low)) << c.time;
  }
  s->release();
}

// The normals against the slopes written out plainly from the step's own
// fields: rise over run along x and along z, each a division, and the
// normal (slope x, 1, slope z) made unit. The step reaches the same vector
// through one root and one division, so they agree to a few roundings of a
// float.
TEST_F(sea_step_test, normals_match_the_slopes_of_the_fields) {
  auto s = std::make_unique<sea>();
  ASSERT_TRUE(s->init_device_objects());
  const float times[] = {0.0f, 3.7f, 1234.5f};
  const float choppiness[] = {0.5f, 1.0f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    s->sea_time = times[k];
    s->choppiness = choppiness[k];
    s->step_waves();
    const float cells = static_cast<float>(2.0 * s->wave_cell);
    const double* h = s->height_field;
    const double* dx = s->shift_x_field;
    const double* dz = s->shift_z_field;
    auto at = [](int x, int z) { return ((z + sea_size) % sea_size) * sea_row_stride + (x + sea_size) % sea_size; };
    double worst = 0;
    float lowest_up = 1.0f;
    for (int z = 0; z < sea_size; ++z)
      for (int x = 0; x < sea_size; ++x) {
        const float sx = static_cast<float>(h[at(x - 1, z)] - h[at(x + 1, z)]) /
                         (cells - static_cast<float>(dx[at(x - 1, z)] - dx[at(x + 1, z)]));
        const float sz = static_cast<float>(h[at(x, z - 1)] - h[at(x, z + 1)]) /
                         (cells - static_cast<float>(dz[at(x, z - 1)] - dz[at(x, z + 1)]));
        const float ny = 1.0f / std::sqrt(sx * sx + sz * sz + 1.0f);
        const vec3 n = s->wave_normals[z * sea_row_stride + x];
        ASSERT_GT(n.y, 0.0f) << x << " " << z;
        lowest_up = std::min(lowest_up, n.y);
        worst = std::max({worst, std::fabs(n.x - static_cast<double>(sx * ny)), std::fabs(n.y - static_cast<double>(ny)),
                          std::fabs(n.z - static_cast<double>(sz * ny))});
      }
    EXPECT_LT(worst, 1e-6) << "t " << times[k];
    EXPECT_LT(lowest_up, 0.99f) << "a sea with slopes to compare";
  }
  s->release();
}

}  // namespace
