#pragma once
// The pictures and readme texts of the sample vehicles that the vehicle
// pages show, beside each vehicle.cfg, and the launch's sample replay.
#include <string>

// Picture size of "vehicle.jpg", pixels.
constexpr int vehicle_picture_width = 420;
constexpr int vehicle_picture_height = 294;

// "vehicle.jpg": the model file of the folder seen from the side, bow to the
// right, each face shaded by its angle to the light, on a sky over the sea.
bool write_vehicle_picture(const std::string& folder, const std::string& model_file);
// "readme.txt": the text, as the description the pages show.
bool write_vehicle_readme(const std::string& folder, const char* text);

// "replays\Harbour Launch lap.rep" under the run folder: the launch's lap
// round the harbour basin, anticlockwise from the quay, written by the
// vehicle's own replay writer.
bool write_launch_lap(const std::string& run);
