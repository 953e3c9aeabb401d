#pragma once
// The harbour ferry, "common\robo_ferry_anim.x": an animated model (its
// propeller and radar scanner turn) that its script
// "common\robo_ferry_anim.txt" sails across the basin, from its berth at the
// quay's west end to the breakwater's landing below the lighthouse and back,
// sounding its horn at each departure, for ever.
#include <string>

#include "platform/xfile/xfile.h"

x_scene make_ferry_model();
// The script's text.
const char* ferry_script();
// Where the ferry berths, metres east and north of the bay's centre, and
// its heading there (radians, bow south).
constexpr double ferry_berth_east = -40.0, ferry_berth_north = 270.0;
constexpr float ferry_berth_heading = 3.14159265f;

bool write_robot_ferry(const std::string& run);
