#pragma once
// The two pictures of the flat water drawn over the land's patches:
// - spray.jpg: foam, white streaks and blobs on black (brightness is the
//   foam's cover), tiling seamlessly;
// - water.jpg: the water's bump map, a tiling normal map of wind waves (x,
//   y, z in red, green and blue, 128 = 0, z up), coarser than bumps.jpg.
#include <cstdint>
#include <string>

#include "platform/image/image.h"

constexpr uint32_t spray_size = 256;
constexpr uint32_t water_bump_size = 256;

// A8R8G8B8, the same on every call.
image make_spray();
image make_water_surface_bumps();

// Writes both under `run`\graphics; false (with a message on stderr) when
// one cannot be written.
bool write_water_surface_textures(const std::string& run);
