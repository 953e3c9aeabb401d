#pragma once
// The sample fleet the data generator writes under "vehicles"; the sample
// situations place it, and the tests and benchmarks load it.

// The own boat of the harbour situation.
constexpr const char* sample_boat_folder = "Harbour Launch";

// Folder names under "vehicles", the motor boat first.
inline constexpr const char* sample_fleet_folders[] = {
    "Harbour Launch", "Day Sloop",          "Harbour Tug", "Bay Submarine",
    "Trainer Plane",  "Harbour Helicopter", "Sky Balloon", "Shore Car",
};
inline constexpr int sample_fleet_size = 8;
