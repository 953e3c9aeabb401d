// Sound synthesis for the default data tree: filtered noise, tones with
// harmonics and envelopes. Loops are made seamless by cross-fading the sound
// a little past its end into its start; their periodic parts run a whole
// number of cycles over the loop.
#include "tools/datagen/sample_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "tools/datagen/output_files.h"

namespace {

// Synthesizes named sound effects and two short pieces of music as mono float samples in memory
// and writes them out as 16-bit WAV data. A table maps each name to a recipe, which builds its
// wave from filtered noise and summed sines, shapes it with gain curves over time and mixes the
// layers. The synthesis then fixes the length, closes loops, scales the peak and fades one-shots,
// in that order. The music goes another way: bars of MIDI notes become plucked tones mixed into
// one growing wave. Waves may go beyond -1..1 while being built, since the scaling comes last.
constexpr float two_pi = 6.28318530718f;
constexpr float rate = static_cast<float>(sample_sound_rate);
// The cross-fade of a loop, seconds: long enough to hide the seam of noise.
constexpr float loop_fade_s = 0.1f;
// One-shots fade in and out over this, seconds, so that they start and end
// at rest.
constexpr float edge_fade_s = 0.002f;
// Stays below 1.0, the level at which wav_of starts to clamp.
constexpr float peak_level = 0.8f;

using wave = std::vector<float>;

// Rounds down, so the sum of two converted times can be a frame short of the converted sum.
size_t frames(float seconds) { return static_cast<size_t>(seconds * rate); }
float time_of(size_t i) { return static_cast<float>(i) / rate; }

// A small deterministic generator per sound, so every run writes the same
// files.
struct noise_source {
  // The whole state of the generator. Each draw advances it, so adding, removing or reordering the
  // white() calls of a recipe changes the noise of the layers that follow.
  uint32_t state;
  // Hashes the name with 32-bit FNV-1a to get the seed, so renaming a sound also changes its
  // noise.
  explicit noise_source(const std::string& name) : state(2166136261u) {
    for (char c : name) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
    // Zero must be avoided: the shifts and xors in next() would turn it into zero again, and the
    // noise would be a constant -1.
    if (!state) state = 1;
  }
  // One xorshift step. The 32-bit state divided by 2^31 lies between 0 and 2, so the result lies
  // between -1 and 1.
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
  wave white(size_t n) {
    wave w(n);
    for (float& v : w) v = next();
    return w;
  }
};

// One-pole filter: each output moves the fraction `a` of the way from the last output to the new
// input. The wave comes by value and is filtered in place. The output starts from rest at 0, so
// very low cutoffs take a while to build up.
wave lowpass(wave w, float cutoff_hz) {
  const float a = 1.0f - std::exp(-two_pi * cutoff_hz / rate);
  float y = 0;
  for (float& v : w) v = y += a * (v - y);
  return w;
}

// What the low-pass leaves over: the input less its slow part. The input must stay intact for the
// subtraction, so the filtered copy doubles as the result.
wave highpass(const wave& w, float cutoff_hz) {
  wave low = lowpass(w, cutoff_hz);
  for (size_t i = 0; i < w.size(); ++i) low[i] = w[i] - low[i];
  return low;
}

// Both filters have gentle one-pole slopes, so sound outside the band is weakened rather than
// removed.
wave bandpass(const wave& w, float low_hz, float high_hz) { return lowpass(highpass(w, low_hz), high_hz); }

// Harmonics 1..count of a fundamental that may glide (Hz at time t), the
// k-th at 1/k^tilt.
wave harmonics(size_t n, const std::function<float(float)>& hz, int count, float tilt) {
  // The phase is summed step by step rather than computed as hz * t, so a changing frequency bends
  // the pitch without a jump in the wave. The sum is not scaled down: more harmonics or a smaller
  // tilt make it louder. With tilt 2 the third harmonic enters at 1/9.
  wave w(n);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float v = 0;
    for (int k = 1; k <= count; ++k) v += std::sin(phase * k) / std::pow(static_cast<float>(k), tilt);
    w[i] = v;
    // Advanced after the sample is taken, so the wave starts at phase 0, where all the sines are
    // zero.
    phase += two_pi * hz(time_of(i)) / rate;
    // Taking off 1000 whole cycles leaves sin(phase * k) as it was, since k is a whole number, and
    // keeps the float small enough for fine phase steps.
    if (phase > two_pi * 1000) phase -= two_pi * 1000;
  }
  return w;
}

// In a loop `hz` must fit a whole number of cycles into the loop's length, or the blend in
// close_loop mixes two different phases. Whole hertz do so in loops of 1 or 2 seconds.
wave tone(size_t n, float hz, int count = 1, float tilt = 1) {
  return harmonics(n, [hz](float) { return hz; }, count, tilt);
}

// Time counts from the start of `w`, so a layer shaped before it is mixed in keeps its envelope
// wherever it is placed.
void shape(wave& w, const std::function<float(float)>& gain) {
  for (size_t i = 0; i < w.size(); ++i) w[i] *= gain(time_of(i));
}

// A layer that runs past the end lengthens the target with silence first. play_bars relies on this
// to grow a piece from an empty wave; for the effects synthesize_sound cuts the length back.
void mix(wave& into, const wave& w, float gain, size_t at = 0) {
  if (into.size() < at + w.size()) into.resize(at + w.size(), 0.0f);
  for (size_t i = 0; i < w.size(); ++i) into[at + i] += gain * w[i];
}

// Falls to about 0.37 after `seconds` and to about 0.05 after three times that.
float decay(float t, float seconds) { return std::exp(-t / seconds); }

// Scales by the largest absolute sample: a wave peaking at 2.5 is multiplied by 0.32 to reach 0.8.
// A silent wave stays as it is, which avoids dividing by zero.
void normalise(wave& w, float peak = peak_level) {
  float top = 0;
  for (float v : w) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : w) v *= peak / top;
}

void fade_edges(wave& w) {
  // Capped at half the wave so that the two fades never overlap. An empty wave gives 0 and skips
  // the loop, whose index from the end would otherwise wrap around.
  const size_t f = std::min(frames(edge_fade_s), w.size() / 2);
  for (size_t i = 0; i < f; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(f);
    w[i] *= g;
    w[w.size() - 1 - i] *= g;
  }
}

// `w` holds the loop's length plus the fade; the tail is blended into the
// head so that the last sample leads into the first.
wave close_loop(const wave& w) {
  // Needs at least twice the fade in samples, since the head it blends into must lie within the
  // shortened loop. The recipes' loops last 1 or 2 seconds against a fade of 0.1.
  const size_t f = frames(loop_fade_s);
  const size_t n = w.size() - f;
  wave out(w.begin(), w.begin() + static_cast<long>(n));
  for (size_t i = 0; i < f; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(f);
    // At i = 0 this is exactly w[n], the sample that followed the loop's last one, so the jump
    // back is continuous; by the end of the fade it has passed over to the head. A tone with whole
    // cycles in the loop has equal values at both places and comes through unchanged.
    out[i] = g * w[i] + (1.0f - g) * w[n + i];
  }
  return out;
}

// Periodic gain of a loop of `length` seconds: `cycles` whole cycles.
float swell(float t, float length, int cycles, float depth) {
  // Gain is 1 at the start and 1 - depth in the middle of each cycle. Two cycles over 2 s at depth
  // 0.7 dip to 0.3 at 0.5 s and 1.5 s. Past `length` it repeats, so the tail that close_loop
  // blends in has the same gain as the head.
  return 1.0f - depth * 0.5f * (1.0f - std::cos(two_pi * cycles * t / length));
}

// An engine-like pulse: harmonics of a fundamental plus a little rumble.
wave engine_pulse(noise_source& rng, size_t n, float hz, int count, float roughness) {
  // The rumble is cut at four times the fundamental, 200 Hz for a 50 Hz engine, so it stays in the
  // range of the lower harmonics.
  wave w = tone(n, hz, count, 0.8f);
  mix(w, lowpass(rng.white(n), hz * 4), roughness);
  return w;
}

// Bursts of filtered noise at the given times, each decaying.
wave bursts(noise_source& rng, size_t n, const std::vector<float>& at, float cutoff, float length_s) {
  wave w(n, 0.0f);
  // One stretch of noise serves all the bursts, each letting it through under its own decay. Tails
  // run on to the end and add up where they overlap; a start past the end adds nothing.
  const wave noise = lowpass(rng.white(n), cutoff);
  for (float start : at)
    for (size_t i = frames(start); i < n; ++i) w[i] += noise[i] * decay(time_of(i) - start, length_s);
  return w;
}

// For a loop the frame count handed to `make` includes the extra cross-fade, while its seconds
// argument is the loop's own length. Periodic gains must use the seconds, not the frame count, to
// repeat at the seam.
struct recipe {
  bool loop;
  float seconds;
  std::function<wave(noise_source&, size_t, float)> make;  // rng, frames, seconds
};

// A starting or stopping engine: fundamental and loudness from `from` to
// `to` (fractions of the running engine's).
recipe engine_change(float hz, bool starting) {
  // `hz` and `starting` are captured by value because the function is kept in the static table
  // long after this call returns.
  return {false, 1.5f, [hz, starting](noise_source& rng, size_t n, float s) {
            auto part = [starting, s](float t) { return starting ? t / s : 1.0f - t / s; };
            // A 50 Hz engine starts from 10 Hz and climbs to 50 Hz, the fundamental of its running
            // loop; stopping runs the same way down. A change of pitch in a running loop has to be
            // made here too.
            wave w = harmonics(n, [hz, part](float t) { return hz * (0.2f + 0.8f * part(t)); }, 8, 0.8f);
            mix(w, lowpass(rng.white(n), 300), 0.3f);
            shape(w, [part](float t) { return 0.2f + 0.8f * part(t); });
            return w;
          }};
}

const std::map<std::string, recipe>& recipes() {
  // Built on the first call and never altered afterwards, so pointers into its keys stay valid.
  // The key is also the file's base name and the seed of the noise.
  static const std::map<std::string, recipe> table = {
      // ---- loops
      {"wind", {true, 2.0f, [](noise_source& r, size_t n, float s) {
                  wave w = lowpass(lowpass(r.white(n), 500), 900);
                  mix(w, bandpass(r.white(n), 900, 1400), 0.15f);
                  shape(w, [s](float t) { return swell(t, s, 1, 0.5f); });
                  return w;
                }}},
      {"wave", {true, 2.0f, [](noise_source& r, size_t n, float s) {
                  wave w = lowpass(r.white(n), 700);
                  shape(w, [s](float t) { return swell(t, s, 2, 0.7f); });
                  return w;
                }}},
      {"rain", {true, 2.0f, [](noise_source& r, size_t n, float) {
                  wave w = highpass(r.white(n), 2500);
                  shape(w, [](float) { return 0.4f; });
                  return w;
                }}},
      {"engine", {true, 1.0f, [](noise_source& r, size_t n, float) { return engine_pulse(r, n, 50, 8, 0.3f); }}},
      {"prop_engine", {true, 1.0f, [](noise_source& r, size_t n, float) { return engine_pulse(r, n, 40, 12, 0.4f); }}},
      {"car_engine", {true, 1.0f, [](noise_source& r, size_t n, float) { return engine_pulse(r, n, 30, 10, 0.6f); }}},
      {"jet_engine", {true, 1.0f, [](noise_source& r, size_t n, float) {
                        wave w = lowpass(r.white(n), 2500);
                        mix(w, tone(n, 1800), 0.08f);
                        return w;
                      }}},
      {"rocket_engine", {true, 1.0f, [](noise_source& r, size_t n, float) {
                           wave w = lowpass(r.white(n), 900);
                           mix(w, highpass(r.white(n), 4000), 0.2f);
                           return w;
                         }}},
      {"rotor", {true, 1.0f, [](noise_source& r, size_t n, float) {
                   std::vector<float> at;
                   // Six beats a second plus a seventh at 1.0 s, past the loop's end. close_loop
                   // starts from that tail, so without the seventh the beat at 0 would be faded in
                   // and lose its attack.
                   for (int k = 0; k < 7; ++k) at.push_back(k / 6.0f);
                   wave w = bursts(r, n, at, 500, 0.04f);
                   mix(w, tone(n, 40), 0.2f);
                   return w;
                 }}},
      {"flow", {true, 2.0f, [](noise_source& r, size_t n, float) { return bandpass(r.white(n), 300, 2000); }}},
      {"horn", {true, 1.0f, [](noise_source&, size_t n, float) {
                  wave w = tone(n, 220, 6, 1.0f);
                  // 277 Hz over 220 Hz is close to a major third. Both are whole hertz, so they
                  // close over the 1 s loop.
                  mix(w, tone(n, 277, 6, 1.0f), 0.8f);
                  return w;
                }}},
      {"walk", {true, 1.0f, [](noise_source& r, size_t n, float) { return bursts(r, n, {0.0f, 0.5f, 1.0f}, 600, 0.05f); }}},
      {"turf", {true, 1.0f, [](noise_source& r, size_t n, float s) {
                  wave w = lowpass(r.white(n), 300);
                  shape(w, [s](float t) { return swell(t, s, 4, 0.6f); });
                  return w;
                }}},
      {"inside", {true, 2.0f, [](noise_source& r, size_t n, float) {
                    wave w = lowpass(r.white(n), 200);
                    mix(w, tone(n, 100, 3), 0.05f);
                    return w;
                  }}},
      {"outside", {true, 2.0f, [](noise_source& r, size_t n, float) { return lowpass(r.white(n), 900); }}},
      {"thrust", {true, 1.0f, [](noise_source& r, size_t n, float) { return lowpass(r.white(n), 1500); }}},
      {"thruster", {true, 1.0f, [](noise_source& r, size_t n, float) {
                      wave w = tone(n, 180, 5);
                      mix(w, lowpass(r.white(n), 800), 0.5f);
                      return w;
                    }}},
      {"flutter", {true, 1.0f, [](noise_source& r, size_t n, float s) {
                     wave w = bandpass(r.white(n), 200, 3000);
                     // The absolute value doubles the rate: 12 cycles give 24 pulses in the loop.
                     shape(w, [s](float t) { return std::fabs(std::sin(two_pi * 12 * t / s)); });
                     return w;
                   }}},
      {"winch", {true, 1.0f, [](noise_source& r, size_t n, float) {
                   wave w = tone(n, 120, 6);
                   mix(w, tone(n, 900), 0.15f);
                   mix(w, lowpass(r.white(n), 500), 0.2f);
                   return w;
                 }}},
      // ---- one-shots
      {"thunder", {false, 2.0f, [](noise_source& r, size_t n, float) {
                     wave w = lowpass(lowpass(r.white(n), 150), 150);
                     shape(w, [](float t) { return decay(t, 0.8f) * (1.0f + 0.5f * std::sin(two_pi * 3 * t)); });
                     // A short layer of its own, so its 15 ms decay applies to the opening crack
                     // and not to the long rumble.
                     wave crack = highpass(r.white(frames(0.05f)), 1500);
                     shape(crack, [](float t) { return decay(t, 0.015f); });
                     mix(w, crack, 0.3f);
                     return w;
                   }}},
      {"click", {false, 0.05f, [](noise_source&, size_t n, float) {
                   wave w = tone(n, 2000);
                   shape(w, [](float t) { return decay(t, 0.008f); });
                   return w;
                 }}},
      {"check", {false, 0.12f, [](noise_source&, size_t n, float) {
                   wave w(n, 0.0f);
                   wave tick = tone(frames(0.03f), 2500);
                   shape(tick, [](float t) { return decay(t, 0.005f); });
                   mix(w, tick, 1.0f, 0);
                   // The second tick starts at 0.06 s and ends at 0.09 s, inside the sound's 0.12
                   // s.
                   mix(w, tick, 1.0f, frames(0.06f));
                   return w;
                 }}},
      {"change", {false, 0.15f, [](noise_source&, size_t n, float s) {
                    // Rises one octave, from 600 to 1200 Hz.
                    wave w = harmonics(n, [s](float t) { return 600 + 600 * t / s; }, 2, 2);
                    shape(w, [](float t) { return decay(t, 0.05f); });
                    return w;
                  }}},
      {"beep", {false, 0.15f, [](noise_source&, size_t n, float) { return tone(n, 1000); }}},
      {"buzzer", {false, 0.2f, [](noise_source&, size_t n, float) {
                    wave w(n, 0.0f);
                    // Odd harmonics 1, 3, 5 and 7 at 1/k are the first terms of a square wave's
                    // series, hence the harsh tone.
                    for (int k = 1; k <= 7; k += 2) mix(w, tone(n, 220.0f * k), 1.0f / k);
                    return w;
                  }}},
      {"mark", {false, 0.5f, [](noise_source&, size_t n, float) {
                  wave w(n, 0.0f);
                  wave a = tone(frames(0.2f), 880, 3, 2);
                  shape(a, [](float t) { return decay(t, 0.08f); });
                  wave b = tone(frames(0.3f), 1320, 3, 2);
                  shape(b, [](float t) { return decay(t, 0.1f); });
                  mix(w, a, 1.0f, 0);
                  // The second note, a fifth higher, enters 0.02 s before the first one's buffer
                  // ends, so there is no gap between them.
                  mix(w, b, 1.0f, frames(0.18f));
                  w.resize(n);
                  return w;
                }}},
      {"warning", {false, 1.0f, [](noise_source&, size_t n, float) {
                     // Switches every quarter second, 700 Hz first. The running phase in harmonics
                     // keeps the wave continuous at each switch.
                     return harmonics(n, [](float t) { return static_cast<int>(t * 4) % 2 ? 900.0f : 700.0f; }, 3, 1.5f);
                   }}},
      {"rocket_stop", {false, 1.0f, [](noise_source& r, size_t n, float) {
                         wave w = lowpass(r.white(n), 800);
                         shape(w, [](float t) { return decay(t, 0.3f); });
                         return w;
                       }}},
      {"bwave", {false, 1.2f, [](noise_source& r, size_t n, float s) {
                   wave w = lowpass(r.white(n), 1200);
                   shape(w, [s](float t) { return std::sin(3.14159f * t / s); });
                   return w;
                 }}},
      {"stall", {false, 0.8f, [](noise_source&, size_t n, float) {
                   wave w = tone(n, 120, 6);
                   // Ten pulses a second, half of each loud and half at 0.2.
                   shape(w, [](float t) { return std::sin(two_pi * 10 * t) > 0 ? 1.0f : 0.2f; });
                   return w;
                 }}},
      {"break", {false, 0.6f, [](noise_source& r, size_t n, float) {
                   wave w = highpass(r.white(n), 1200);
                   shape(w, [](float t) { return decay(t, 0.08f); });
                   return w;
                 }}},
      {"chute", {false, 1.0f, [](noise_source& r, size_t n, float) {
                   wave w = lowpass(r.white(n), 400);
                   shape(w, [](float t) { return decay(t, 0.3f) * (0.6f + 0.4f * std::sin(two_pi * 20 * t)); });
                   return w;
                 }}},
      {"chuter", {false, 0.6f, [](noise_source& r, size_t n, float) {
                    wave w = highpass(r.white(n), 2000);
                    // The threshold of 0.3 leaves the gate open for about 40% of each 1/40 s
                    // cycle.
                    shape(w, [](float t) { return std::sin(two_pi * 40 * t) > 0.3f ? 1.0f : 0.1f; });
                    return w;
                  }}},
      {"explode", {false, 2.0f, [](noise_source& r, size_t n, float) {
                     wave w = lowpass(r.white(n), 400);
                     shape(w, [](float t) { return decay(t, 0.6f); });
                     // Falls from 70 Hz to 46 Hz over its 0.4 s.
                     wave thump = harmonics(frames(0.4f), [](float t) { return 70 - 60 * t; }, 1, 1);
                     shape(thump, [](float t) { return decay(t, 0.12f); });
                     mix(w, thump, 0.8f);
                     return w;
                   }}},
      // Weapons: a gun's report, a shell's or rocket's rushing flight and
      // a water monitor's hiss.
      {"fire", {false, 0.8f, [](noise_source& r, size_t n, float) {
                  wave w = lowpass(r.white(n), 1200);
                  shape(w, [](float t) { return decay(t, 0.15f); });
                  wave thump = harmonics(frames(0.25f), [](float t) { return 90 - 50 * t; }, 1, 1);
                  shape(thump, [](float t) { return decay(t, 0.08f); });
                  mix(w, thump, 0.9f);
                  return w;
                }}},
      {"flight", {true, 1.0f, [](noise_source& r, size_t n, float) { return bandpass(r.white(n), 400, 2500); }}},
      {"hiss", {true, 1.0f, [](noise_source& r, size_t n, float) { return highpass(r.white(n), 3000); }}},
      {"skid", {false, 1.0f, [](noise_source& r, size_t n, float s) {
                  wave w = bandpass(r.white(n), 1500, 3000);
                  mix(w, tone(n, 1800), 0.2f);
                  shape(w, [s](float t) { return std::sin(3.14159f * t / s); });
                  return w;
                }}},
      {"bounce", {false, 0.4f, [](noise_source&, size_t n, float) {
                    wave w = harmonics(n, [](float t) { return 90 - 50 * t; }, 2, 2);
                    shape(w, [](float t) { return decay(t, 0.1f); });
                    return w;
                  }}},
      {"splash", {false, 1.2f, [](noise_source& r, size_t n, float) {
                    wave w = highpass(r.white(n), 800);
                    // A 20 ms rise before the decay softens the onset.
                    shape(w, [](float t) { return std::min(1.0f, t / 0.02f) * decay(t, 0.35f); });
                    return w;
                  }}},
      {"stress", {false, 1.0f, [](noise_source& r, size_t n, float s) {
                    wave w = harmonics(n, [s](float t) { return 90 - 20 * t / s; }, 12, 1);
                    wave jitter = lowpass(r.white(n), 30);
                    // Noise cut at 30 Hz is weak, so it is multiplied by 8 to make the loudness
                    // wander noticeably above its floor of 0.5.
                    for (size_t i = 0; i < n; ++i) w[i] *= 0.5f + std::fabs(jitter[i]) * 8;
                    return w;
                  }}},
      {"bang", {false, 0.5f, [](noise_source& r, size_t n, float) {
                  wave w = lowpass(r.white(n), 1000);
                  shape(w, [](float t) { return decay(t, 0.12f); });
                  wave thump = tone(frames(0.3f), 80);
                  shape(thump, [](float t) { return decay(t, 0.08f); });
                  mix(w, thump, 0.7f);
                  return w;
                }}},
      {"start", engine_change(50, true)},
      {"prop_start", engine_change(40, true)},
      {"car_start", engine_change(30, true)},
      {"jet_start", {false, 1.5f, [](noise_source& r, size_t n, float s) {
                       // Climbs from 300 to 1800 Hz, the pitch of the whine in the jet_engine
                       // loop; jet_stop mirrors it.
                       wave w = harmonics(n, [s](float t) { return 300 + 1500 * t / s; }, 1, 1);
                       mix(w, lowpass(r.white(n), 2500), 0.5f);
                       shape(w, [s](float t) { return t / s; });
                       return w;
                     }}},
      {"rocket_start", {false, 1.5f, [](noise_source& r, size_t n, float s) {
                          wave w = lowpass(r.white(n), 900);
                          // Full loudness after a third of the length, 0.5 s.
                          shape(w, [s](float t) { return std::min(1.0f, 3 * t / s); });
                          return w;
                        }}},
      {"stop", engine_change(50, false)},
      {"prop_stop", engine_change(40, false)},
      {"car_stop", engine_change(30, false)},
      {"jet_stop", {false, 1.5f, [](noise_source& r, size_t n, float s) {
                      wave w = harmonics(n, [s](float t) { return 1800 - 1500 * t / s; }, 1, 1);
                      mix(w, lowpass(r.white(n), 2500), 0.5f);
                      shape(w, [s](float t) { return 1.0f - t / s; });
                      return w;
                    }}},
  };
  return table;
}

// ---- music

float note_hz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// A plucked note: decaying harmonics with a soft attack.
void pluck(wave& into, float start_s, float length_s, int midi, float gain, float ring_s) {
  wave w = tone(frames(length_s), note_hz(midi), 5, 1.5f);
  shape(w, [ring_s, length_s](float t) {
    // Three gains multiplied: a 5 ms attack, the ringing decay, and a release to zero over the
    // last 20 ms, so that a note cut off while still ringing does not click.
    return std::min(1.0f, t / 0.005f) * decay(t, ring_s) * std::min(1.0f, (length_s - t) / 0.02f);
  });
  mix(into, w, gain, frames(start_s));
}

// The chord needs at least one note, as play_bars takes its first for the bass and divides by its
// size. The melody may be shorter than the bar; notes beyond the bar's beats are ignored.
struct bar {
  std::vector<int> chord;  // MIDI notes, lowest first
  std::vector<int> melody;  // one note a beat, 0 for a rest
};

// Bass on the first beat, the chord broken in eighths, the melody on the
// beats.
wave play_bars(const std::vector<bar>& bars, float beat_s, int beats) {
  wave w;
  float t = 0;
  for (const bar& b : bars) {
    // An octave below the chord's lowest note, held for the whole bar: 60 becomes 48, about 131
    // Hz.
    pluck(w, t, beat_s * beats, b.chord[0] - 12, 0.6f, 0.9f);
    for (int e = 0; e < beats * 2; ++e) {
      // Wraps around the chord: four notes in a four-beat bar, or three in a three-beat bar, are
      // each played twice.
      const int note = b.chord[static_cast<size_t>(e) % b.chord.size()];
      // Lasts a full beat though the next follows after half, so the notes overlap. The last one
      // runs half a beat past the bar, which also lengthens the end of the piece.
      pluck(w, t + e * beat_s / 2, beat_s, note, 0.25f, 0.3f);
    }
    for (int k = 0; k < beats && k < static_cast<int>(b.melody.size()); ++k)
      if (b.melody[static_cast<size_t>(k)]) pluck(w, t + k * beat_s, beat_s * 1.5f, b.melody[static_cast<size_t>(k)], 0.5f, 0.6f);
    t += beat_s * beats;
  }
  return w;
}

}  // namespace

std::vector<sample_sound_name> sample_sound_names() {
  std::vector<sample_sound_name> names;
  // Goes through the map, so the names come out in sorted order, not in the order of the table's
  // text.
  for (const auto& [name, r] : recipes()) names.push_back({name.c_str(), r.loop});
  return names;
}

std::vector<float> synthesize_sound(const std::string& name) {
  const auto found = recipes().find(name);
  // An unknown name gives an empty wave, not an error.
  if (found == recipes().end()) return {};
  const recipe& r = found->second;
  noise_source rng(name);
  const float seconds = r.loop ? r.seconds + loop_fade_s : r.seconds;
  wave w = r.make(rng, frames(seconds), r.seconds);
  // Recipes may return more or fewer samples than asked. The length must be exact before
  // close_loop, which takes the cross-fade from the very end.
  w.resize(frames(seconds), 0.0f);
  if (r.loop) w = close_loop(w);
  // Follows close_loop because the blend can change the peak. The edge fade comes after it and is
  // for one-shots alone: on a loop it would cause a dip to silence at every repeat.
  normalise(w);
  if (!r.loop) fade_edges(w);
  return w;
}

std::vector<float> compose_intro() {
  // C, A minor, F, G, C at 112 beats a minute.
  const std::vector<bar> bars = {
      {{60, 64, 67, 72}, {76, 79, 81, 79}}, {{57, 60, 64, 69}, {76, 74, 72, 74}},
      {{53, 57, 60, 65}, {72, 74, 76, 72}}, {{55, 59, 62, 67}, {74, 71, 74, 79}},
      {{60, 64, 67, 72}, {72, 0, 0, 0}},
  };
  // A beat lasts about 0.54 s, so 20 beats and the last note's half beat make about 11 s.
  wave w = play_bars(bars, 60.0f / 112.0f, 4);
  normalise(w, 0.7f);
  fade_edges(w);
  return w;
}

std::vector<float> compose_waltz() {
  // G, E minor, C, D and back, three beats a bar at 132.
  const std::vector<bar> bars = {
      {{55, 59, 62}, {71, 74, 74}}, {{52, 55, 59}, {76, 74, 71}}, {{48, 52, 55}, {72, 76, 72}},
      {{50, 54, 57}, {69, 72, 74}}, {{55, 59, 62}, {79, 78, 76}}, {{52, 55, 59}, {74, 71, 67}},
      {{50, 54, 57}, {69, 66, 69}}, {{55, 59, 62}, {67, 0, 0}},
  };
  // A beat lasts about 0.45 s; eight bars of three beats come to about 11 s with the final
  // overlap.
  wave w = play_bars(bars, 60.0f / 132.0f, 3);
  normalise(w, 0.7f);
  fade_edges(w);
  return w;
}

std::vector<uint8_t> wav_of(const std::vector<float>& samples) {
  // Two bytes a sample keep the size even, so the data chunk needs no padding byte.
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t v, int bytes) {
    // Lowest byte first, as RIFF requires, whatever the byte order of the machine.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto id = [&out](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  id("RIFF");
  // The RIFF size counts everything after its own field: 36 bytes of remaining header plus the
  // samples.
  put(36 + data_bytes, 4);
  id("WAVE");
  id("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(sample_sound_rate, 4);
  // Bytes per second, then bytes per frame and bits per sample. The three must agree with each
  // other and with the mono, 16-bit samples written below.
  put(sample_sound_rate * 2, 4);
  put(2, 2);
  put(16, 2);
  id("data");
  put(data_bytes, 4);
  for (float v : samples) {
    // Without the clamp a sample above 1 would not fit in 16 bits and would wrap to the opposite
    // sign.
    const float c = std::clamp(v, -1.0f, 1.0f);
    // The signed value is reinterpreted as its two's complement bits: -1.0 gives -32767, stored as
    // bytes 01 80 in hexadecimal.
    put(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f)))), 2);
  }
  return out;
}

bool write_sample_sounds(const std::string& run) {
  // Stops at the first file that cannot be written; those already written stay, and the music is
  // not attempted.
  for (const sample_sound_name& s : sample_sound_names())
    if (!write_output_file(run + "/sounds/" + s.name + ".wav", wav_of(synthesize_sound(s.name)))) return false;
  // Both pieces pass through wav_of, so intro.mp3 carries RIFF/WAVE bytes as well.
  return write_output_file(run + "/music/intro.mp3", wav_of(compose_intro())) &&
         write_output_file(run + "/music/harbour_waltz.wav", wav_of(compose_waltz()));
}
