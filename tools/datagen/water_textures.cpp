// The pictures of the sea: caustics, ripples and ship wakes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/random.h"
#include "tools/datagen/global_textures.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// ---- Caustics -------------------------------------------------------------
//
// Sunlight refracted by a rippled surface onto a flat floor: light that
// enters at each point of a fine grid is bent by the local slope and lands
// displaced; where neighbouring rays cross it bunches into the bright
// network. The surface is a sum of waves whose wave numbers are whole
// cycles per tile and whose periods are whole fractions of the 32-frame
// loop, so the pattern wraps in space and in time.

// Photons per tile side: two per texel each way.
constexpr int photon_grid = 2 * static_cast<int>(caustic_size);
constexpr int caustic_wave_count = 10;
// Phase steps of one frame: the loop is photon_grid phase steps long.
constexpr int phase_steps_per_frame = photon_grid / caustic_frame_count;
static_assert(photon_grid % caustic_frame_count == 0, "the caustic loop needs whole phase steps per frame");

struct caustic_wave {
  int kx = 0, ky = 0;  // cycles per tile
  int speed = 0;       // cycles per loop
  int phase = 0;       // in phase steps
  float push = 0.0f;   // texels of displacement per unit slope term
};

std::array<caustic_wave, caustic_wave_count> caustic_waves() {
  random_seed(4711);
  std::array<caustic_wave, caustic_wave_count> waves{};
  double sum_squares = 0.0;
  for (caustic_wave& w : waves) {
    do {
      const float angle = math_two_pi * random_unit();
      const float cycles = 2.0f + 4.5f * random_unit();
      w.kx = static_cast<int>(std::lround(cycles * std::cos(angle)));
      w.ky = static_cast<int>(std::lround(cycles * std::sin(angle)));
    } while (w.kx == 0 && w.ky == 0);
    const float k = std::hypot(static_cast<float>(w.kx), static_cast<float>(w.ky));
    // Deep-water waves: the period shortens with the root of the wave number.
    w.speed = std::max(1, static_cast<int>(std::lround(0.6f * std::sqrt(k))));
    w.phase = random_next() % photon_grid;
    // Amplitude falling with the wave number, so no one short wave rules.
    w.push = (0.6f + 0.4f * random_unit()) / std::pow(k, 1.5f);
    // The floor's focusing is the rate of change of the displacement:
    // push x k^2 per wave, times 2 pi / caustic_size per texel.
    const double curvature = static_cast<double>(w.push) * k * k;
    sum_squares += curvature * curvature / 2.0;
  }
  // Scale so the root-mean-square focusing is a little below one: enough
  // for rays to cross into sharp lines in places, not everywhere.
  constexpr double focusing = 0.75;
  const double texels_per_tile = static_cast<double>(caustic_size);
  const double scale = focusing / (std::sqrt(sum_squares) * math_two_pi / texels_per_tile);
  for (caustic_wave& w : waves) w.push = static_cast<float>(w.push * scale);
  return waves;
}

// Photon density, 1 on average, over caustic_size squared texels.
std::vector<float> caustic_density(int frame) {
  static const std::array<caustic_wave, caustic_wave_count> waves = caustic_waves();
  static const std::vector<float> sines = [] {
    std::vector<float> s(photon_grid);
    for (int i = 0; i < photon_grid; ++i) s[static_cast<size_t>(i)] = std::sin(math_two_pi * i / photon_grid);
    return s;
  }();
  const int n = static_cast<int>(caustic_size);
  std::vector<float> density(static_cast<size_t>(n) * n, 0.0f);
  const float weight = static_cast<float>(n * n) / static_cast<float>(photon_grid * photon_grid);
  const float texels_per_photon = static_cast<float>(n) / photon_grid;
  const int time_shift = ((frame % caustic_frame_count) + caustic_frame_count) % caustic_frame_count;
  auto wrap = [n](int i) { return ((i % n) + n) % n; };
  for (int py = 0; py < photon_grid; ++py) {
    for (int px = 0; px < photon_grid; ++px) {
      float dx = 0.0f, dy = 0.0f;
      for (const caustic_wave& w : waves) {
        int index = (w.kx * px + w.ky * py + w.phase - w.speed * time_shift * phase_steps_per_frame) % photon_grid;
        if (index < 0) index += photon_grid;
        // The slope of cos(phase) is -sin(phase) times the wave vector.
        const float s = -w.push * sines[static_cast<size_t>(index)];
        dx += s * static_cast<float>(w.kx);
        dy += s * static_cast<float>(w.ky);
      }
      // Land and spread the photon over the four nearest texels.
      const float x = static_cast<float>(px) * texels_per_photon + dx;
      const float y = static_cast<float>(py) * texels_per_photon + dy;
      const float fx = std::floor(x), fy = std::floor(y);
      const float tx = x - fx, ty = y - fy;
      const int x0 = wrap(static_cast<int>(fx)), y0 = wrap(static_cast<int>(fy));
      const int x1 = wrap(x0 + 1), y1 = wrap(y0 + 1);
      density[static_cast<size_t>(y0 * n + x0)] += weight * (1 - tx) * (1 - ty);
      density[static_cast<size_t>(y0 * n + x1)] += weight * tx * (1 - ty);
      density[static_cast<size_t>(y1 * n + x0)] += weight * (1 - tx) * ty;
      density[static_cast<size_t>(y1 * n + x1)] += weight * tx * ty;
    }
  }
  // A 1-2-1 blur each way, wrapping, smooths the photon noise.
  std::vector<float> blurred(density.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      blurred[static_cast<size_t>(y * n + x)] = 0.25f * density[static_cast<size_t>(y * n + wrap(x - 1))] +
                                                0.5f * density[static_cast<size_t>(y * n + x)] +
                                                0.25f * density[static_cast<size_t>(y * n + wrap(x + 1))];
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      density[static_cast<size_t>(y * n + x)] = 0.25f * blurred[static_cast<size_t>(wrap(y - 1) * n + x)] +
                                                0.5f * blurred[static_cast<size_t>(y * n + x)] +
                                                0.25f * blurred[static_cast<size_t>(wrap(y + 1) * n + x)];
  return density;
}

// ---- Ship wake --------------------------------------------------------------
//
// Far behind a hull the stationary waves are those whose crests move at the
// hull's speed: a wave at angle theta to the track has wave number
// k0 / cos^2 theta. At a point X behind and Y beside the bow, two such
// waves add up (stationary phase): the transverse wave and the divergent
// wave, with u = tan theta the roots of 2 r u^2 - u + r = 0, r = |Y| / X.
// They exist inside the wedge r <= 1 / sqrt 8 (19.47 degrees) and merge
// into the cusp wave on its edge.

constexpr float wedge_slope = 0.35355339f;  // 1 / sqrt 8

float wake_height(float along, float beside, bool fast_hull) {
  if (along <= 0.0f) return 0.0f;
  const float k0 = math_two_pi / bow_wave_transverse_texels;
  const float side = std::fabs(beside);
  const float r = side / along;
  // Energy spreads over a growing arc: amplitude falls with the root of the
  // distance; the first few texels rise from the bow.
  float amplitude = smooth_step(0.0f, 12.0f, along) / std::sqrt(1.0f + along / 60.0f);
  // A fast hull's wake narrows and its transverse waves fade.
  const float transverse_weight = fast_hull ? 0.2f : 1.0f;
  const float divergent_weight = fast_hull ? 1.0f : 0.6f;
  if (fast_hull && r > 0.2f) amplitude *= std::exp(-((r - 0.2f) / 0.05f) * ((r - 0.2f) / 0.05f));

  // Outside the wedge the two waves stay merged as they are on its edge
  // and fade within a few wave lengths.
  float outside = 1.0f;
  if (r > wedge_slope) {
    const float beyond = (r - wedge_slope) * along / (6.0f + 0.02f * along);
    outside = std::exp(-beyond * beyond);
  }
  const float s = std::sqrt(std::max(0.0f, 1.0f - 8.0f * r * r));
  // The two roots, the transverse one written without the cancellation of
  // (1 - s) / 4r; they meet at 1 / sqrt 2 on the edge of the wedge.
  const float u_transverse = r > wedge_slope ? 0.70710678f : 2.0f * r / (1.0f + s);
  // The two waves pile up on the edge of the wedge (the cusp).
  const float cusp = std::min(fast_hull ? 1.2f : 2.0f, 1.0f / std::sqrt(std::sqrt(std::max(s, 1e-4f))));
  const float transverse_phase = k0 * std::sqrt(1.0f + u_transverse * u_transverse) * (along - side * u_transverse);
  float height = transverse_weight * std::cos(transverse_phase + 0.25f * math_pi);
  if (r > 1e-4f) {
    const float u_divergent = r > wedge_slope ? 0.70710678f : (1.0f + s) / (4.0f * r);
    // Near the track the divergent waves grow too short for the texel
    // grid: fade them out before they alias.
    const float k = k0 * (1.0f + u_divergent * u_divergent);
    const float resolved = std::clamp((math_two_pi / 7.0f - k) / (math_two_pi / 7.0f - math_two_pi / 14.0f), 0.0f, 1.0f);
    const float divergent_phase = k0 * std::sqrt(1.0f + u_divergent * u_divergent) * (along - side * u_divergent);
    height += divergent_weight * resolved * std::cos(divergent_phase - 0.25f * math_pi);
  }
  return amplitude * cusp * outside * height;
}

}  // namespace

image make_caustic_frame(int frame) {
  const std::vector<float> density = caustic_density(frame);
  image img = make_argb_picture(caustic_size, caustic_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < caustic_size; ++y) {
    for (uint32_t x = 0; x < caustic_size; ++x) {
      // The floor below average light stays dark; the bunched light rises
      // to white with a touch of the water's blue.
      const float d = density[static_cast<size_t>(y) * caustic_size + x];
      const float v = std::pow(std::clamp((d - 0.75f) / 1.6f, 0.0f, 1.0f), 0.8f);
      put_texel(img, x, y, argb_of(0.82f * v, 0.94f * v, v));
    }
  }
  return img;
}

image make_water_bumps() {
  random_seed(1299);
  const int n = static_cast<int>(bumps_size);
  // Ripples: waves of whole cycles per tile in every direction, amplitude
  // falling with the wave number, over a little tiling noise.
  struct ripple {
    int kx, ky;
    float amplitude, phase;
  };
  std::vector<ripple> ripples;
  while (ripples.size() < 40) {
    const float angle = math_two_pi * random_unit();
    const float cycles = 3.0f + 21.0f * random_unit() * random_unit();
    const int kx = static_cast<int>(std::lround(cycles * std::cos(angle)));
    const int ky = static_cast<int>(std::lround(cycles * std::sin(angle)));
    if (kx == 0 && ky == 0) continue;
    const float k = std::hypot(static_cast<float>(kx), static_cast<float>(ky));
    ripples.push_back({kx, ky, (0.5f + random_unit()) / std::pow(k, 1.3f), math_two_pi * random_unit()});
  }
  const tiling_fractal roughness = make_tiling_fractal(8, 4, 0.5f);
  std::vector<float> height(static_cast<size_t>(n) * n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
      float h = 0.0f;
      for (const ripple& r : ripples) h += r.amplitude * std::cos(math_two_pi * (r.kx * u + r.ky * v) + r.phase);
      h += 0.01f * tiling_fractal_at(roughness, u, v);
      height[static_cast<size_t>(y * n + x)] = h;
    }
  }
  // Slopes by central differences across the wrap; scaled so the typical
  // tilt is about 20 degrees.
  auto at = [&](int x, int y) { return height[static_cast<size_t>(((y + n) % n) * n + (x + n) % n)]; };
  double sum = 0.0;
  std::vector<float> sx(height.size()), sy(height.size());
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      sx[i] = 0.5f * (at(x + 1, y) - at(x - 1, y));
      sy[i] = 0.5f * (at(x, y + 1) - at(x, y - 1));
      sum += static_cast<double>(sx[i]) * sx[i] + static_cast<double>(sy[i]) * sy[i];
    }
  }
  const float scale = 0.36f / static_cast<float>(std::sqrt(sum / static_cast<double>(height.size())) + 1e-12);
  image img = make_argb_picture(bumps_size, bumps_size);
  if (img.empty()) return img;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      const float nx = -scale * sx[i], ny = -scale * sy[i];
      const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                argb_of(0.5f + 0.5f * nx / length, 0.5f + 0.5f * ny / length, 0.5f + 0.5f / length));
    }
  }
  return img;
}

std::vector<uint8_t> make_bow_wave(bool fast_hull) {
  const int n = static_cast<int>(bow_wave_size);
  std::vector<float> height(static_cast<size_t>(n) * n);
  for (int row = 0; row < n; ++row) {
    // The picture fades to level water on its edges, where the sea stops
    // reading it, so the surface has no step there.
    const float row_edge = std::min(row, n - 1 - row);
    const float row_fade = smooth_step(4.0f, 52.0f, row_edge);
    for (int column = 0; column < n; ++column) {
      const float column_fade = smooth_step(4.0f, 68.0f, static_cast<float>(n - 1 - column));
      const float h = row_fade * column_fade *
                      wake_height(static_cast<float>(column - static_cast<int>(bow_wave_bow_column)),
                                  static_cast<float>(row - static_cast<int>(bow_wave_centre_row)), fast_hull);
      height[static_cast<size_t>(row * n + column)] = h;
    }
  }
  // Scaled on the wake's strong crests, not on the few texels at the bow
  // where every wave meets: one texel in 500 of the wave reaches 100 of the
  // 127 steps, the rest of the bow is cut there. The sea turns crests of 50
  // and more fully into foam, so the foam stays near the hull and on the
  // cusps.
  std::vector<float> magnitudes;
  magnitudes.reserve(height.size());
  for (float h : height)
    if (h != 0.0f) magnitudes.push_back(std::fabs(h));
  const size_t strong = magnitudes.size() - magnitudes.size() / 500;
  float reference = 0.0f;
  if (!magnitudes.empty() && strong < magnitudes.size()) {
    std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<ptrdiff_t>(strong), magnitudes.end());
    reference = magnitudes[strong];
  }
  const float scale = reference > 0.0f ? 100.0f / reference : 0.0f;
  std::vector<uint8_t> bytes(height.size());
  for (size_t i = 0; i < height.size(); ++i)
    bytes[i] =
        static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(bow_wave_level + scale * height[i])), 0, 255));
  return bytes;
}

std::vector<uint8_t> encode_grey_png(const uint8_t* texels, uint32_t width, uint32_t height) {
  std::vector<uint8_t> out;
  image img;
  if (image_create(img, image_resource_type::texture, FMT_L8, width, height, 1, 1) != S_OK) return out;
  std::copy(texels, texels + static_cast<size_t>(width) * height, img.bytes.begin());
  if (image_write_memory(img, image_file_format::png, out) != S_OK) out.clear();
  return out;
}
