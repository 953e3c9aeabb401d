#pragma once
// Until situations place vehicles, start-up puts the sample motor boat on
// the water in front of the camera as the user's own vehicle.
struct scene;

constexpr const char* sample_boat_folder = "Harbour Launch";

// Adds the boat (when its folder exists) ahead of the camera, broadside on,
// placed at rest, and makes it the own vehicle with the camera chasing it;
// false when it could not be added.
bool launch_sample_boat(scene& s);
