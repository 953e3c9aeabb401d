#pragma once
// Companion files of the sample vehicles, beside their vehicle.cfg.
#include <string>

#include "platform/math/math_types.h"

// The launch's helmsman's eye, m in the vehicle's axes before its scale (x
// to starboard, y up from the waterline, z forward): at the helm, which
// stands to starboard, so that the mast on the middle of the cabin roof
// stands aside of the view ahead and not in its middle; level with the
// roof, which it looks along (from higher up the roof hides all below the
// line of sight). Its cockpit eye and the first of its views.
inline constexpr vec3 launch_helm_eye{0.45f, 1.4f, -1.0f};

// "views.cfg" of the harbour launch: four places to look from, in the
// vehicle's axes.
bool write_launch_views(const std::string& folder);
// "profile.csv" of the harbour launch: its propeller gives less astern, 0.6
// of its thrust at full astern rising evenly to all of it at full ahead.
bool write_launch_profile(const std::string& folder);
