#pragma once
// The globe's eight earth pictures under graphics\, all from one invented
// planet: fractal noise sampled on the sphere over a 1024 x 512 grid of
// longitude -180 .. 180 across and latitude 90 .. -90 down.
// - earth_text.jpg: land coloured by height and latitude (ice toward the
//   poles), sea darker with depth;
// - earth_mask.jpg: white over the water, black over land (the globe's
//   program puts the sun's glint where the mask is white and city lights
//   where it is black);
// - earth_dtm.jpg: the relief as a grey height in the blue byte (the bump
//   loader takes its slopes), flat over the sea;
// - earth_night.jpg: dark land, the town glow of the coasts bright;
// - earth_lights.jpg: scattered dots that the globe repeats 256 times across
//   over the night picture, so the glow shows as city lights;
// - earth_clouds.jpg: cloud cover, white on black;
// - earth_ripples.jpg, earth_smoke.jpg: 256 x 256 tileable detail: ripples in
//   green around 0.5, cloud puffs white on black.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

constexpr uint32_t earth_width = 1024;
constexpr uint32_t earth_height = 512;
constexpr uint32_t earth_detail_size = 256;

// Height of the invented planet on the grid, row by row from the north;
// 0 is the coast, negative under the sea, about -1 .. 1.
std::vector<float> make_earth_heights();
// Is the grid point at this longitude and latitude (degrees) sea?
bool earth_is_sea(const std::vector<float>& heights, float east, float north);

struct earth_pictures {
  image text, mask, dtm, night, lights, clouds, ripples, smoke;
};
earth_pictures make_earth_pictures();

// Writes the eight pictures under `run`\graphics; false (with a message on
// stderr) when one cannot be written.
bool write_earth_textures(const std::string& run);
