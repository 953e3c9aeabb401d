#pragma once
// Until situations place vehicles, start-up puts the sample motor boat on
// the water in front of the camera.
struct scene;

constexpr const char* sample_boat_folder = "Harbour Launch";

// Adds the boat (when its folder exists) ahead of the camera, broadside on,
// placed at rest; false when it could not be added.
bool launch_sample_boat(scene& s);
