#pragma once
// What the extreme-value tests look at on a vehicle after values from a
// peer, a replay file or a situation reached it.
#include <string>

struct vehicle;

// Each of the vehicle's levers and controls outside the range its own
// keys, cockpit and autopilot keep it in, and a place that is not a
// number, as " name value" pieces; "" when all are in range.
std::string controls_out_of_range(const vehicle& v);
// " crashed" and " broken" as they are so.
std::string crashed_or_broken(const vehicle& v);
