#pragma once
// The second sample scenery, Gull Rock, east of Sample Bay: its ground,
// objects, places and runway, so that the chart has another scenery to
// browse and move to.
#include <string>

bool write_gull_rock(const std::string& run);
