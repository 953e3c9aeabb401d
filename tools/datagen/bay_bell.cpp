// A bell's partials are not harmonic: a hum an octave below the strike note,
// the prime, a minor-third tierce, a fifth and the nominal an octave above,
// and a few uppers, the higher ones dying sooner. Each partial is a close
// pair a fraction of a hertz apart, which gives a bell its slow beat. The
// strikes are mixed into a ring of the loop's length, so the tails of the
// last strikes ring on past the loop's start and the loop has no seam.
#include "tools/datagen/bay_bell.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_sounds.h"

namespace {

constexpr float two_pi = 6.28318530718f;
constexpr float rate = static_cast<float>(sample_sound_rate);
// The strike note, Hz: a small bell buoy's.
constexpr float strike_hz = 440.0f;
// Seed of the strikes' timing and strength, so every run writes the same
// file.
constexpr uint32_t bell_seed = 2026;

struct partial {
  float ratio;    // of the strike note
  float gain;
  float decay_s;  // to 1/e
};
constexpr partial partials[] = {
    {0.5f, 0.35f, 3.0f}, {1.0f, 0.5f, 2.2f},  {1.19f, 0.45f, 1.6f}, {1.5f, 0.25f, 1.2f},
    {2.0f, 0.6f, 1.0f},  {2.51f, 0.2f, 0.5f}, {2.66f, 0.15f, 0.4f}, {3.01f, 0.12f, 0.3f},
};
// A strike rings for the whole loop, its last `tail_fade_s` faded out so
// that it ends at rest where the ring meets its own start; the clapper's
// click lasts `click_s`.
constexpr float tail_fade_s = 1.5f;
constexpr float click_s = 0.004f;

}  // namespace

std::vector<float> bay_bell_strikes() {
  // A rocking buoy strikes in pairs and singles: 0.5 to 2.1 s apart.
  random_seed(bell_seed);
  std::vector<float> at;
  for (float t = 0.2f; t < bay_bell_loop_s - 0.4f; t += 1.3f + 0.8f * random_signed_unit()) at.push_back(t);
  return at;
}

std::vector<float> synthesize_bay_bell() {
  const size_t n = static_cast<size_t>(bay_bell_loop_s * rate);
  std::vector<float> ring(n, 0.0f);
  const std::vector<float> strikes = bay_bell_strikes();
  random_seed(bell_seed + 1);
  for (float start : strikes) {
    const float strength = 0.75f + 0.25f * random_signed_unit();
    const size_t at = static_cast<size_t>(start * rate);
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate;
      float v = 0;
      for (const partial& p : partials) {
        const float hz = strike_hz * p.ratio;
        // The pair beats at 0.3 Hz times the ratio.
        const float pair = std::sin(two_pi * hz * t) + std::sin(two_pi * (hz + 0.3f * p.ratio) * t);
        v += 0.5f * p.gain * std::exp(-t / p.decay_s) * pair;
      }
      // The clapper's knock: a short burst of noise on the strike.
      if (t < click_s) v += 0.3f * (1 - t / click_s) * random_signed_unit();
      // The first millisecond rises from rest.
      v *= std::min(1.0f, t / 0.001f);
      const float left = bay_bell_loop_s - t;
      if (left < tail_fade_s) v *= 0.5f - 0.5f * std::cos(3.14159265f * left / tail_fade_s);
      ring[(at + i) % n] += strength * v;
    }
  }
  float top = 0;
  for (float v : ring) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : ring) v *= 0.8f / top;
  return ring;
}

bool write_bay_bell(const std::string& run) {
  return write_output_file(run + "/common/bell.wav", wav_of(synthesize_bay_bell()));
}
