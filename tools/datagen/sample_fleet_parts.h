#pragma once
// Parts files, part models and lights files of the sample fleet.
#include <string>

// The fleet's folders under "vehicles" that get them.
constexpr const char* sample_motor_boat_folder = "Harbour Launch";
constexpr const char* sample_ship_folder = "Harbour Tug";
constexpr const char* sample_airplane_folder = "Trainer Plane";
constexpr const char* sample_car_folder = "Shore Car";

// Writes them under `run`\vehicles; false (with a message on stderr) when a
// file cannot be written.
bool write_sample_fleet_parts(const std::string& run);
