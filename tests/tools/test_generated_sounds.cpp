// The generated sounds and music as the program reads them: every name the
// scene and the vehicles load, in the format the sound buffers take, loops
// that join without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/audio/wav.h"
#include "tools/datagen/sample_sounds.h"

namespace {

// Takes the samples through the file bytes and back, so the tests see what a reader of the file
// gets. The check is an EXPECT because GoogleTest's ASSERT macros need a function that returns
// void; after a failed parse the caller still receives the wav_data.
wav_data parsed(const std::vector<float>& samples) {
  const std::vector<uint8_t> file = wav_of(samples);
  wav_data out;
  EXPECT_TRUE(wav_parse(file.data(), file.size(), &out));
  return out;
}

// The data is bytes, two to a sample with the low one first: 0x00 then 0x80 makes 0x8000, which
// the cast turns into -32768. The index must lie below half the byte count.
int16_t sample_at(const wav_data& w, size_t i) {
  return static_cast<int16_t>(w.samples[2 * i] | (w.samples[2 * i + 1] << 8));
}

TEST(generated_sounds, every_loaded_name_is_made_mono_16_bit_at_22050_hz) {
  std::set<std::string> made;
  for (const sample_sound_name& s : sample_sound_names()) made.insert(s.name);
  const char* needed[] = {
      // the scene's eleven
      "wind", "thunder", "rain", "wave", "click", "check", "change", "beep", "mark", "rocket_stop", "bwave",
      // the vehicles' slots
      "walk", "engine", "stall", "break", "chute", "chuter", "turf", "explode", "skid", "bounce", "rotor", "flow",
      "splash", "stress", "buzzer", "bang", "horn", "thrust", "thruster", "flutter", "winch", "start", "stop",
      "inside", "outside", "warning",
      // the engine fallbacks
      "prop_engine", "jet_engine", "rocket_engine", "car_engine", "prop_start", "jet_start", "rocket_start",
      "car_start", "prop_stop", "jet_stop", "car_stop"};
  for (const char* name : needed) {
    // The name must be in the generator's list as well as accepted by synthesize_sound, and a
    // failure here still lets the remaining names be checked.
    EXPECT_TRUE(made.count(name)) << name;
    const wav_data w = parsed(synthesize_sound(name));
    EXPECT_EQ(w.format.channels, 1) << name;
    EXPECT_EQ(w.format.bits, 16) << name;
    EXPECT_EQ(w.format.rate, 22050u) << name;
    EXPECT_EQ(w.read, w.announced) << name;
  }
}

TEST(generated_sounds, loops_join_without_a_click_and_last_a_second_or_two) {
  int loops = 0;
  for (const sample_sound_name& s : sample_sound_names()) {
    const std::vector<float> v = synthesize_sound(s.name);
    ASSERT_FALSE(v.empty()) << s.name;
    float peak = 0, largest_step = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      peak = std::max(peak, std::fabs(v[i]));
      // The first sample has no predecessor. The step from the last sample back to it is left out
      // here and judged against this maximum below.
      if (i) largest_step = std::max(largest_step, std::fabs(v[i] - v[i - 1]));
    }
    EXPECT_GT(peak, 0.5f) << s.name << " is not silent";
    // A sound played once has no seam to check; it must begin and end within 0.01 of zero instead,
    // so that neither end jumps.
    if (!s.loop) {
      EXPECT_LT(std::fabs(v.front()), 0.01f) << s.name << " starts at rest";
      EXPECT_LT(std::fabs(v.back()), 0.01f) << s.name << " ends at rest";
      continue;
    }
    ++loops;
    // One to two seconds at this rate is 22050 to 44100 samples.
    const float seconds = static_cast<float>(v.size()) / 22050.0f;
    EXPECT_GE(seconds, 1.0f) << s.name;
    EXPECT_LE(seconds, 2.0f) << s.name;
    // The seam is no larger a step than the sound makes anywhere inside.
    EXPECT_LE(std::fabs(v.front() - v.back()), largest_step * 1.01f + 1e-4f) << s.name;
  }
  // Guards the checks above: were no sound marked as a loop, they would all be skipped and the
  // test would still pass.
  EXPECT_GE(loops, 8);
  for (const char* loop : {"wind", "wave", "engine", "rotor", "flow", "horn", "walk", "turf"}) {
    bool found = false;
    for (const sample_sound_name& s : sample_sound_names())
      if (std::string(s.name) == loop) found = s.loop;
    EXPECT_TRUE(found) << loop;
  }
}

TEST(generated_sounds, the_music_tracks_are_wav_data_of_some_seconds) {
  for (const auto& track : {compose_intro(), compose_waltz()}) {
    const wav_data w = parsed(track);
    // The size counts bytes, so halving it gives 16-bit samples: 220500 bytes are 110250 samples,
    // or 5 seconds in mono.
    const float seconds = static_cast<float>(w.samples.size()) / 2.0f / 22050.0f;
    EXPECT_GT(seconds, 5.0f);
    EXPECT_LT(seconds, 30.0f);
    EXPECT_EQ(sample_at(w, 0), 0);
  }
}

}  // namespace
