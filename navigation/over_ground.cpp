/*
 * Reduces world vectors to their horizontal length and bearing, ignoring height.
 */
#include "navigation/over_ground.h"

#include <cmath>

float over_ground_length(vec3 v) { return std::hypot(v.x, v.z); }

float over_ground_course(vec3 v) { return std::atan2(v.x, v.z); }
