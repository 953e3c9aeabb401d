#pragma once
// The text of scenery.txt written from a terrain's rules, and the bounds of
// its max_texture_width.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terrain/terrain.h"

// The rules of scenery.txt as the file holds them: slopes in rise per metre,
// counts at most 16 each. The terrain and the scenery designer both read
// and write the file through this one record.
struct scenery_rules {
  int32_t texture_count = 0;
  int32_t max_texture_width = 0;  // as written in the file; each reader bounds it
  std::array<texture_rule, max_texture_rules> textures{};
  std::array<std::array<char, rule_name_size>, max_texture_rules> texture_names{};
  int32_t array_count = 0;
  std::array<array_rule, max_array_rules> arrays{};
  std::array<std::array<char, rule_name_size>, max_array_rules> array_names{};
  std::array<uint32_t, max_array_rules> array_bits{};
};

// Reads the words of scenery.txt. Rules beyond the 16 held of each kind are
// read and dropped, so the array rules after a long texture list are read
// in step. Names that are not plain file names of at most 39 characters are
// left empty and logged with `file`.
void parse_scenery_txt(std::string_view text, const std::string& file, scenery_rules& out);

// Reads a scenery.txt file (at most 1 MB) into the rules; false when it
// cannot be read (the rules are then empty).
bool read_scenery_txt_file(const std::string& path, scenery_rules& out);

// The whole file: tab-separated rules, texture bits as "0x%08x", then the
// help block for people.
std::string scenery_txt_text(const scenery_rules& rules);

// The rules of the terrain as scenery.txt holds them: tab-separated, slopes
// converted back to rise per metre with the terrain's cell size, texture
// bits as "0x%08x", then the help block.
std::string terrain_scenery_txt_text(const terrain& t);

// A max_texture_width held between 16 texels and the device's largest
// texture (not capped when the device reports none).
int32_t held_texture_width(int32_t width, int32_t device_max);
