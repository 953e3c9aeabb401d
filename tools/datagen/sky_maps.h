#pragma once
// The sky's two text tables under graphics\:
// - color_map.txt: the light, fog and sky colours for the sun's height
//   (seven rows of r, g, b, a fourth value and a key for each, then the high
//   fog and high sky rows), our own ramps: a cooler night, a warmer dusk and
//   a paler noon than the program's built-in table;
// - star_map.txt: a catalogue of stars spread evenly over the sphere from a
//   fixed seed, with sizes falling off by a power law (many faint, few
//   bright): the count, then one line of size, angle around the pole and
//   angle above the equator (degrees) per star.
#include <string>

constexpr int generated_star_count = 1500;

std::string make_color_map_text();
std::string make_star_map_text();

// Writes both under `run`\graphics; false (with a message on stderr) when
// one cannot be written.
bool write_sky_maps(const std::string& run);
