#pragma once
// Companion files of the sample vehicles, beside their vehicle.cfg.
#include <string>

// "views.cfg" of the harbour launch: four places to look from, in the
// vehicle's axes.
bool write_launch_views(const std::string& folder);
