#pragma once
// The text of scenery.txt written from a terrain's rules, and the bounds of
// its max_texture_width.
#include <cstdint>
#include <string>

struct terrain;

// The rules of the terrain as scenery.txt holds them: tab-separated, slopes
// converted back to rise per metre with the terrain's cell size, texture
// bits as "0x%08x", then the help block.
std::string terrain_scenery_txt_text(const terrain& t);

// A max_texture_width held between 16 texels and the device's largest
// texture (not capped when the device reports none).
int32_t held_texture_width(int32_t width, int32_t device_max);
