#pragma once
// The bell of the harbour's green lateral mark, "common\bell.wav": a buoy's
// bell struck at uneven intervals as the swell rocks it, one seamless loop
// (mono 16-bit 22050 Hz, placed as a looping scenery sound).
#include <string>
#include <vector>

// Seconds of the loop.
constexpr float bay_bell_loop_s = 8.0f;
// The start of each clapper strike in the loop, seconds, in order.
std::vector<float> bay_bell_strikes();
std::vector<float> synthesize_bay_bell();

bool write_bay_bell(const std::string& run);
