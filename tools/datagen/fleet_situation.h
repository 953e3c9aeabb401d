#pragma once
// "Sample Bay Fleet": the eight sample vehicles, 23 in all, in and over
// Sample Bay at once: the boats and the submarines under way on circuits
// south of the breakwater, the cars, helicopters, balloons and an airplane
// ashore behind the quay, two airplanes in the air. The scene the fleet
// benchmark measures.
#include <string>

bool write_fleet_situation(const std::string& run);
