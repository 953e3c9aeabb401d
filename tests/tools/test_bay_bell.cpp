// The harbour's bell: a loop that joins without a click, struck several
// times, the same file on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/wav.h"
#include "tools/datagen/bay_bell.h"
#include "tools/datagen/sample_sounds.h"

namespace {

TEST(bay_bell, a_loop_of_uneven_strikes_that_joins_without_a_click) {
  const std::vector<float> v = synthesize_bay_bell();
  ASSERT_EQ(v.size(), static_cast<size_t>(bay_bell_loop_s * sample_sound_rate));
  float peak = 0, largest_step = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    peak = std::max(peak, std::fabs(v[i]));
    if (i) largest_step = std::max(largest_step, std::fabs(v[i] - v[i - 1]));
  }
  EXPECT_GT(peak, 0.5f);
  EXPECT_LE(peak, 1.0f);
  // The seam is no larger a step than the sound takes anywhere else.
  EXPECT_LE(std::fabs(v.front() - v.back()), largest_step);

  const std::vector<float> strikes = bay_bell_strikes();
  ASSERT_GE(strikes.size(), 3u);
  float shortest = bay_bell_loop_s, longest = 0;
  for (size_t i = 1; i < strikes.size(); ++i) {
    shortest = std::min(shortest, strikes[i] - strikes[i - 1]);
    longest = std::max(longest, strikes[i] - strikes[i - 1]);
  }
  EXPECT_GE(shortest, 0.4f);
  EXPECT_GT(longest - shortest, 0.2f) << "a rocking buoy strikes unevenly";
  // Each strike is heard: the sound is louder just after it than just
  // before.
  auto loudness = [&v](float from_s, float to_s) {
    float sum = 0;
    const size_t a = static_cast<size_t>(from_s * sample_sound_rate), b = static_cast<size_t>(to_s * sample_sound_rate);
    for (size_t i = a; i < b && i < v.size(); ++i) sum += v[i] * v[i];
    return sum / static_cast<float>(std::max<size_t>(1, b - a));
  };
  for (float s : strikes) EXPECT_GT(loudness(s, s + 0.05f), 1.2f * loudness(s - 0.05f, s)) << "strike at " << s;

  EXPECT_EQ(synthesize_bay_bell(), v) << "every run writes the same file";
  const std::vector<uint8_t> file = wav_of(v);
  wav_data w;
  ASSERT_TRUE(wav_parse(file.data(), file.size(), &w));
  EXPECT_EQ(w.format.channels, 1);
  EXPECT_EQ(w.format.rate, 22050u);
}

}  // namespace
