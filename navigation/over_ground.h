#pragma once
// Motion over the ground, as a chart, a GPS, a radar plot and the NMEA and
// AIS output give it: the horizontal part of a world vector (x east, y up,
// z north). A balloon's climb or a wreck's sinking moves nothing over the
// ground, and a chart plotter that reads a speed over ground takes it as
// horizontal; a speed through the air or the water, or a vertical speed,
// is a reading of its own.
#include "platform/math/math_types.h"

// Length of the horizontal part: m/s of a velocity, metres of a displacement.
float over_ground_length(vec3 v);
// Its direction, radians from north clockwise in -pi..pi; 0 without any
// horizontal part.
float over_ground_course(vec3 v);
