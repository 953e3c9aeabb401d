// A ship's horn is a few harmonics of a low note with a slow swell and a
// breathy edge; the surf is low-passed noise swelling with each breaker.
#include "tools/datagen/start_sounds.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_sounds.h"

namespace {

constexpr float two_pi = 6.28318530718f;
constexpr float rate = static_cast<float>(sample_sound_rate);

struct noise {
  uint32_t state;
  explicit noise(uint32_t seed) : state(seed ? seed : 1) {}
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

void normalise(std::vector<float>& w, float peak) {
  float top = 0;
  for (float v : w) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : w) v *= peak / top;
}

// One blast: `hz` with six harmonics, rising over 0.15 s and dying over
// 0.4 s at its end, a slight vibrato of the reed.
void blast(std::vector<float>& into, float start_s, float length_s, float hz, noise& n) {
  const size_t at = static_cast<size_t>(start_s * rate);
  const size_t count = static_cast<size_t>(length_s * rate);
  if (into.size() < at + count) into.resize(at + count, 0.0f);
  float phase = 0, breath = 0;
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / rate;
    const float attack = std::min(t / 0.15f, 1.0f);
    const float release = std::min((length_s - t) / 0.4f, 1.0f);
    float v = 0;
    for (int k = 1; k <= 6; ++k) v += std::sin(phase * static_cast<float>(k)) / static_cast<float>(k);
    breath += 0.05f * (n.next() - breath);
    into[at + i] += attack * std::max(release, 0.0f) * (v + 0.6f * breath);
    phase += two_pi * hz * (1.0f + 0.004f * std::sin(two_pi * 5.0f * t)) / rate;
    if (phase > two_pi * 1000) phase -= two_pi * 1000;
  }
}

}  // namespace

std::vector<float> synthesize_start_horn(int which) {
  std::vector<float> w;
  noise n(which == 0 ? 0x2F6Bu : 0x3A91u);
  if (which == 0) {
    // A big ship: one long blast on a low A.
    blast(w, 0.0f, 2.6f, 110.0f, n);
  } else {
    // A smaller one answering: two short blasts a fifth higher.
    blast(w, 0.0f, 0.9f, 165.0f, n);
    blast(w, 1.2f, 0.9f, 165.0f, n);
  }
  w.resize(w.size() + static_cast<size_t>(0.1f * rate), 0.0f);
  normalise(w, 0.8f);
  return w;
}

std::vector<float> compose_ocean_waves() {
  // 24 s that loop: four breakers of 6 s, each a swell of low noise with a
  // hiss as it breaks; the noise's own seam is hidden by the quiet between.
  const float length_s = 24.0f;
  const size_t count = static_cast<size_t>(length_s * rate);
  std::vector<float> w(count);
  noise n(0x0CEA);
  float low = 0, high_in = 0, high = 0;
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / rate;
    const float cycle = std::fmod(t, 6.0f) / 6.0f;
    const float swell = 0.5f - 0.5f * std::cos(two_pi * cycle);
    const float hiss = std::pow(std::max(0.0f, std::sin(two_pi * (cycle - 0.35f))), 3.0f);
    const float white = n.next();
    low += 0.02f * (white - low);
    high_in += 0.3f * (white - high_in);
    high = high_in - low;
    w[i] = swell * 4.0f * low + hiss * 0.35f * high + 0.15f * low;
  }
  normalise(w, 0.6f);
  return w;
}

bool write_start_sounds(const std::string& run) {
  return write_output_file(run + "/sounds/horn2.wav", wav_of(synthesize_start_horn(0))) &&
         write_output_file(run + "/sounds/horn3.wav", wav_of(synthesize_start_horn(1))) &&
         write_output_file(run + "/music/ocean_waves.mp3", wav_of(compose_ocean_waves()));
}
