#pragma once
// The blinker definitions of Sample Bay: the waypoint buoy
// (common\blink_wpt.def), the red and green lateral marks, the four
// cardinal marks and the lighthouse's sector light.
#include <string>

// Writes them under `run`/common; false (with a message on stderr) when a
// file cannot be written.
bool write_sample_bay_lights(const std::string& run);
