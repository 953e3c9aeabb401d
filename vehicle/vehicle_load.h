#pragma once
// Checks and scans of the vehicle loader that do not need a vehicle.
#include <cstdint>

#include "platform/math/math.h"

// A model larger than this, m, is no vehicle the world can hold.
constexpr float largest_vehicle_size = 1000.0f;

// One plain folder name under "vehicles": not empty, at most 39
// characters, no separator, ':' or "..".
bool is_plain_vehicle_folder(const char* name);
// The larger of the box's x and z extents, or the span when larger, m.
float vehicle_size_of(vec3 box_min, vec3 box_max, float span);
// At most 1000 m, and a number.
bool vehicle_size_acceptable(float size);
// The hull outline from a 256 x 256 side view (row 0 the top, column 0 the
// stern at z_min, column 255 the bow at z_max): for each row the foremost
// drawn texel's z goes into entry 255 - row; rows with nothing drawn keep
// their entry.
bool scan_profile(const uint32_t* texels, uint32_t pitch_texels, float z_min, float z_max, float* outline);
// The outline from a stored or drawn side view: false, the outline
// untouched, for a picture that is not 256 x 256 or cannot be converted.
struct image;
bool profile_from_image(const image& picture, float z_min, float z_max, float* outline);
