#pragma once
// Until situations place vehicles, start-up puts the sample fleet into the
// scene: the motor boat on the water in front of the camera as the own
// vehicle, the other boats and the submarine on the water beside it, the
// land and air vehicles on the nearest shore.
struct scene;

constexpr const char* sample_boat_folder = "Harbour Launch";

// Folder names under "vehicles", the motor boat first.
inline constexpr const char* sample_fleet_folders[] = {
    "Harbour Launch", "Day Sloop",          "Harbour Tug", "Bay Submarine",
    "Trainer Plane",  "Harbour Helicopter", "Sky Balloon", "Shore Car",
};
inline constexpr int sample_fleet_size = 8;

// Adds the boat (when its folder exists) ahead of the camera, broadside on,
// placed at rest, then the rest of the fleet whose folders exist, and makes
// the boat the own vehicle with the camera chasing it; false when the boat
// could not be added.
bool launch_sample_boat(scene& s);
