#pragma once
// Companion files of the sample vehicles, beside their vehicle.cfg.
#include <string>

// "views.cfg" of the harbour launch: four places to look from, in the
// vehicle's axes.
bool write_launch_views(const std::string& folder);
// "profile.csv" of the harbour launch: its propeller gives less astern, 0.6
// of its thrust at full astern rising evenly to all of it at full ahead.
bool write_launch_profile(const std::string& folder);
