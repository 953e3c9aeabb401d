#pragma once
// "network/trackers.txt": the trackers the Netplay page offers. Tracker
// addresses are outside the system, so the default data tree has none; a
// build that names some (KORRIN_TRACKERS) gets the file.
#include <string>

// The file's text for "name|url|name|url..." (CR LF line ends); empty for
// an empty list.
std::string network_trackers_text(const std::string& pairs);
// Writes the file when the build names trackers; nothing otherwise.
bool write_network_trackers(const std::string& run);
