// The texture and array rules of a scenery (scenery.txt) and the texture map
// they give the grid.
//
// scenery.txt is read word by word: num_textures and max_texture_width,
// then six words a texture rule (min_alt, max_alt, min_slope, max_slope in
// rise per metre, probability, texture name), num_arrays, six words an array
// rule (width, height, array_size, elements, texture bits in hexadecimal,
// model name); anything after is a help text for people.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/random.h"
#include "terrain/scenery_txt.h"
#include "terrain/texture_assignment.h"
#include "terrain/terrain.h"
#include "terrain/texture_map_file.h"

namespace {

// The rule textures are never scaled below this edge, texels: the volumes
// go down to a sixteenth of it.
constexpr int32_t least_texture_width = 16;
// Pseudo-random numbers drawn once per map and reused in turn.
constexpr int random_draws = 1024;
// Larger files are refused by read_scenery_txt_file() before they are read into memory.
constexpr size_t max_scenery_txt_bytes = 1024 * 1024;

// Written after the last array rule. The parser stops once it has read the stated number of rules,
// so these words are never taken for data.
constexpr const char* help_lines[] = {
    "",
    "// description of scenery texture files",
    "",
    "num_textures, max_texture_width",
    "min_alt, max_alt, min_slope, max_slope, probability, texture_name",
    "...",
    "num_arrays",
    "width, height, array_size, elements, texture_bits, texture_name",
    "...",
    "",
    "Notes:",
    "",
    "texture_width is the maximum width in meters this texture can cover.",
    "probability is the brobability this texture is used even if conditions are met.",
    "texture_bits is a binary combination of power of two of texture index for",
    "which this array is active, for example if array is to be active for",
    "texture index 2 and 3 texture_bits = 4+8 = 0x0C",
    "",
};

// A fixed list that does not depend on the locale and takes negative char values, which
// std::isspace does not allow.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Words of a text, one at a time; an empty word once the text ends.
struct word_reader {
  // Only a view: the text has to outlive the reader and the words it hands out.
  std::string_view text;
  size_t at = 0;
  std::string_view next() {
    while (at < text.size() && is_blank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    // At the end of the text start equals the size, which substr allows and answers with an empty
    // view.
    return text.substr(start, at - start);
  }
  // The leading number of the next word; 0 when it has none.
  float number() {
    const std::string_view w = next();
    const char* first = w.data();
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over.
    if (!w.empty() && w[0] == '+') ++first;
    float v = 0;
    // Trailing characters are ignored, so "12abc" reads as 12. Words out of a float's range,
    // infinities and NaN become 0, so later code meets finite rules only.
    if (std::from_chars(first, w.data() + w.size(), v).ec != std::errc() || !std::isfinite(v)) return 0.0f;
    return v;
  }
  int32_t integer() {
    const float v = number();
    // The bound is the largest float below 2 to the 31st, so the cast cannot overflow; anything at
    // or past it gives 0. Fractions are cut, 8.9 to 8.
    if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
    return static_cast<int32_t>(v);
  }
  // Every word has been read.
  bool done() {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at >= text.size();
  }
  // The prefix is optional and has to be removed, since std::from_chars does not know it. "0x0C"
  // and "C" both give 12, "10" gives 16, and a value over 32 bits gives 0.
  uint32_t hexadecimal() {
    std::string_view w = next();
    if (w.size() >= 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) w.remove_prefix(2);
    uint32_t v = 0;
    if (std::from_chars(w.data(), w.data() + w.size(), v, 16).ec != std::errc()) return 0;
    return v;
  }
};

// A rule's texture or model name: one plain file name that fits its field.
void take_name(std::string_view word, std::array<char, rule_name_size>& slot, const std::string& file) {
  // Cleared first, so a refused name leaves an empty string while the rule's numbers are kept.
  slot.fill(0);
  if (word.empty()) return;
  // A name as long as the slot is refused too, because the last byte has to stay 0 for the readers
  // that use data() as a C string.
  if (word.size() >= slot.size() || !is_safe_file_name(word)) {
    // The word is not zero-terminated, so the precision bounds the print, to 80 characters at
    // most.
    g_app.log_message("Name refused in %s: %.*s", file.c_str(), static_cast<int>(std::min<size_t>(word.size(), 80)),
                      word.data());
    return;
  }
  std::memcpy(slot.data(), word.data(), word.size());
}

// Six significant digits, or the shortest decimal that reads back as the
// same float where six do not (1234.567 stays 1234.567, not 1234.57).
std::string number_text(float v) {
  char text[48];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  float back = 0;
  const std::from_chars_result f = std::from_chars(text, r.ptr, back);
  // A value that is not finite is accepted as printed, since NaN would never compare equal to
  // itself.
  if (f.ec == std::errc() && (back == v || !std::isfinite(v))) return std::string(text, r.ptr);
  r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// A slope of the file (rise per metre) as the land holds it: squared in
// metres of a cell.
float slope_in_use(float file_slope, float cell) {
  // Squared so that assign_texture_map() can compare without a square root. A slope of 0.5 on 100
  // m cells becomes 50 * 50 = 2500, just what a cell rising 30 m one way and 40 m the other gives.
  const float metres = file_slope * cell;
  return metres * metres;
}

}  // namespace

// A width of 8 is raised to 16, and 4096 on a device with a limit of 2048 is cut to 2048. A device
// limit below 16, such as 0, is ignored, so the result is never under 16.
int32_t held_texture_width(int32_t width, int32_t device_max) {
  int32_t w = std::max(width, least_texture_width);
  if (device_max >= least_texture_width) w = std::min(w, device_max);
  return w;
}

void parse_scenery_txt(std::string_view text, const std::string& file, scenery_rules& out) {
  // Replaces the whole result, so no rule of an earlier parse survives.
  out = scenery_rules{};
  word_reader in{text};
  const int32_t textures = std::max(in.integer(), 0);
  // The stored count is capped, but the loop runs to the count the file states, so that surplus
  // rules are read past and the reader arrives at num_arrays.
  out.texture_count = std::min(textures, max_texture_rules);
  out.max_texture_width = in.integer();
  // done() ends the loop with the text, so a huge count in a short file costs nothing.
  for (int32_t k = 0; k < textures && !in.done(); ++k) {
    texture_rule r;
    r.min_alt = in.number();
    r.max_alt = in.number();
    r.min_slope = in.number();
    r.max_slope = in.number();
    r.probability = in.number();
    const std::string_view name = in.next();
    // Comes after all six words have been taken; skipping sooner would leave the reader in the
    // middle of a rule.
    if (k >= max_texture_rules) continue;
    out.textures[static_cast<size_t>(k)] = r;
    take_name(name, out.texture_names[static_cast<size_t>(k)], file);
  }
  const int32_t arrays = std::max(in.integer(), 0);
  out.array_count = std::min(arrays, max_array_rules);
  for (int32_t k = 0; k < arrays && !in.done(); ++k) {
    array_rule a;
    a.width = in.number();
    a.height = in.number();
    a.array_size = in.number();
    a.elements = in.number();
    // Read as hexadecimal even without the prefix, unlike the other numbers of the rule.
    const uint32_t bits = in.hexadecimal();
    const std::string_view name = in.next();
    if (k >= max_array_rules) continue;
    out.arrays[static_cast<size_t>(k)] = a;
    out.array_bits[static_cast<size_t>(k)] = bits;
    take_name(name, out.array_names[static_cast<size_t>(k)], file);
  }
}

bool read_scenery_txt_file(const std::string& path, scenery_rules& out) {
  // Reset before any test, so a false return leaves empty rules and not the caller's old ones.
  out = scenery_rules{};
  uint64_t size = 0;
  std::string text;
  // The size is tested before the read, so an oversized file is never loaded.
  if (!fs_file_size(path, size) || size > max_scenery_txt_bytes || !fs_read_whole_file(path, text)) return false;
  parse_scenery_txt(text, path, out);
  return true;
}

std::string scenery_txt_text(const scenery_rules& rules) {
  // The clamped counts are both written and used as loop bounds, so the file states exactly as
  // many rules as follow.
  const int32_t textures = std::clamp(rules.texture_count, 0, max_texture_rules);
  const int32_t arrays = std::clamp(rules.array_count, 0, max_array_rules);
  std::string out;
  out += std::to_string(textures) + "\t" + std::to_string(rules.max_texture_width) + "\r\n";
  for (int32_t k = 0; k < textures; ++k) {
    const texture_rule& r = rules.textures[static_cast<size_t>(k)];
    out += number_text(r.min_alt) + "\t" + number_text(r.max_alt) + "\t" + number_text(r.min_slope) + "\t" +
           number_text(r.max_slope) + "\t" + number_text(r.probability) + "\t" +
           rules.texture_names[static_cast<size_t>(k)].data() + "\r\n";
  }
  out += "\r\n" + std::to_string(arrays) + "\r\n";
  for (int32_t k = 0; k < arrays; ++k) {
    const array_rule& a = rules.arrays[static_cast<size_t>(k)];
    char bits[16];
    // Ten characters and the closing zero, within the 16 of the buffer.
    std::snprintf(bits, sizeof bits, "0x%08x", rules.array_bits[static_cast<size_t>(k)]);
    out += number_text(a.width) + "\t" + number_text(a.height) + "\t" + number_text(a.array_size) + "\t" +
           number_text(a.elements) + "\t" + bits + "\t" + rules.array_names[static_cast<size_t>(k)].data() + "\r\n";
  }
  for (const char* line : help_lines) out += std::string(line) + "\r\n";
  return out;
}

bool terrain::read_scenery_txt() {
  // Everything is cleared before the file is looked for, so when it is missing or refused the
  // terrain has no rules rather than those of the last scenery.
  texture_count = 0;
  array_count = 0;
  texture_rules = {};
  array_rules = {};
  max_texture_width_read = 0;
  texture_count_read = array_count_read = 0;
  texture_rules_read = {};
  array_rules_read = {};
  for (auto& n : texture_names) n.fill(0);
  for (auto& n : array_names) n.fill(0);
  array_texture_bits.fill(0);

  char path[utilities::path_size];
  if (!utilities::find_resource_file(path, "scenery.txt")) return false;
  scenery_rules file;
  if (!read_scenery_txt_file(path, file)) return false;

  texture_count = file.texture_count;
  // The rules are held twice: as the file gave them, in the members ending in _read, and as
  // adjusted for use. terrain_scenery_txt_text() compares the two, so a new adjustment here needs
  // its counterpart there.
  max_texture_width_read = file.max_texture_width;
  texture_count_read = file.texture_count;
  array_count_read = file.array_count;
  texture_rules_read = file.textures;
  array_rules_read = file.arrays;
  // The slopes in use depend on the cell size, so the size they were made with is kept for the
  // later comparison.
  rules_read_cell_size = cell_size;
  max_texture_width = held_texture_width(file.max_texture_width, g_app.max_texture_size);
  texture_slices = max_texture_rules;
  texture_names = file.texture_names;
  for (int32_t k = 0; k < texture_count; ++k) {
    const texture_rule& f = file.textures[static_cast<size_t>(k)];
    texture_rule& r = texture_rules[static_cast<size_t>(k)];
    r = f;
    r.min_slope = slope_in_use(f.min_slope, cell_size);
    r.max_slope = slope_in_use(f.max_slope, cell_size);
  }
  array_count = file.array_count;
  array_names = file.array_names;
  array_texture_bits = file.array_bits;
  for (int32_t k = 0; k < array_count; ++k) {
    array_rule& a = array_rules[static_cast<size_t>(k)];
    a = file.arrays[static_cast<size_t>(k)];
    // Only the copy in use is raised to the least size and cut to the most elements;
    // array_rules_read keeps the file's numbers.
    a.array_size = std::max(a.array_size, min_array_size);
    a.elements = std::min(a.elements, static_cast<float>(max_array_elements));
  }
  return true;
}

// Undoes the adjustments of read_scenery_txt(). A value still equal to what the file's number
// yields is written as that number, so saving does not put this machine's limits or rounding into
// the file; a changed value is written as it now stands.
std::string terrain_scenery_txt_text(const terrain& t) {
  scenery_rules file;
  file.texture_count = std::clamp(t.texture_count, 0, max_texture_rules);
  // A file width of 4096 held as 2048 on this device goes back as 4096 for as long as the terrain
  // still holds 2048.
  const bool width_as_read = t.max_texture_width_read > 0 && t.max_texture_width ==
                             held_texture_width(t.max_texture_width_read, g_app.max_texture_size);
  file.max_texture_width = width_as_read ? t.max_texture_width_read : t.max_texture_width;
  file.texture_names = t.texture_names;
  // The file's slope where the one in use is still what it gives.
  const auto slope = [&t](float in_use, float read) {
    // Exact equality works because the same function is run again on the same inputs. Otherwise
    // the square is undone: 2500 on 100 m cells gives 50 / 100 = 0.5.
    return in_use == slope_in_use(read, t.rules_read_cell_size) ? read : std::sqrt(in_use) / t.cell_size;
  };
  for (int32_t k = 0; k < file.texture_count; ++k) {
    const texture_rule& r = t.texture_rules[static_cast<size_t>(k)];
    const texture_rule& read = t.texture_rules_read[static_cast<size_t>(k)];
    texture_rule& f = file.textures[static_cast<size_t>(k)];
    f = r;
    // Rules past the count that was read have no file value to compare with, so their slopes are
    // always converted back.
    const bool was_read = k < t.texture_count_read;
    f.min_slope = was_read ? slope(r.min_slope, read.min_slope) : std::sqrt(r.min_slope) / t.cell_size;
    f.max_slope = was_read ? slope(r.max_slope, read.max_slope) : std::sqrt(r.max_slope) / t.cell_size;
  }
  file.array_count = std::clamp(t.array_count, 0, max_array_rules);
  file.arrays = t.array_rules;
  // Stops at the smaller count: arrays added since the read keep the values in use.
  for (int32_t k = 0; k < std::min(file.array_count, t.array_count_read); ++k) {
    const array_rule& read = t.array_rules_read[static_cast<size_t>(k)];
    array_rule& a = file.arrays[static_cast<size_t>(k)];
    // If the least size is 50 and the file said 20, the array holds 50 and 20 is written back.
    // Once it is set to 80, 80 is written.
    if (a.array_size == std::max(read.array_size, t.min_array_size)) a.array_size = read.array_size;
    if (a.elements == std::min(read.elements, static_cast<float>(t.max_array_elements))) a.elements = read.elements;
  }
  file.array_names = t.array_names;
  file.array_bits = t.array_texture_bits;
  return scenery_txt_text(file);
}

bool terrain::write_scenery_txt() const {
  // The name becomes part of a path, so only a plain file name is accepted.
  if (!is_safe_file_name(g_world.scenery_name)) return false;
  const std::string text = terrain_scenery_txt_text(*this);
  const std::string path = std::string("scenery\\") + g_world.scenery_name + "\\scenery.txt";
  return fs_write_file_atomic(path, text.data(), text.size());
}

void terrain::generate_texture_map() {
  if (!has_grid()) return;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // Both maps exist or neither does. Existing buffers are reused without a look at their size, so
  // they have to be dropped whenever the rows or columns change.
  if (!texture_map || !levelled_map) {
    texture_map.reset(new (std::nothrow) uint8_t[count]);
    levelled_map.reset(new (std::nothrow) uint8_t[count]);
    // Drops the one that did get its memory, which keeps the pair together.
    if (!texture_map || !levelled_map) {
      texture_map.reset();
      levelled_map.reset();
      return;
    }
  }
  std::memset(texture_map.get(), 0, count);
  // Making the texture map anew also forgets every levelled mark.
  std::memset(levelled_map.get(), 0, count);

  assign_texture_map(elevations.get(), rows, cols, texture_rules.data(), std::clamp(texture_count, 0, max_texture_rules),
                     texture_map.get());
}

// Gives each cell the number of the first rule that accepts it, so earlier rules win over later
// ones. A cell that no rule accepts stays 0, the same value as rule 0. The last row and column
// have no further neighbour to take a slope from and stay 0 too.
void assign_texture_map(const int16_t* heights, int32_t rows, int32_t cols, const texture_rule* rules,
                        int32_t count, uint8_t* map) {
  std::memset(map, 0, static_cast<size_t>(rows) * static_cast<size_t>(cols));
  float draws[random_draws];
  for (float& r : draws) r = static_cast<float>(random_next()) / 32767.0f;
  int n = 0;
  const int16_t* e = heights;
  for (int32_t i = 0; i + 1 < rows; ++i) {
    for (int32_t j = 0; j + 1 < cols; ++j) {
      const size_t index = static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(j);
      // Neighbours may differ by up to 65535 m: the squares need 64 bits.
      const int64_t dx = e[index + 1] - e[index];
      const int64_t dz = e[index + static_cast<size_t>(cols)] - e[index];
      // The squared rise over one cell, in the same unit as slope_in_use(): no division by the
      // cell size is needed.
      const auto slope2 = static_cast<float>(dx * dx + dz * dz);
      // The mean of two opposite corners in whole metres, with the half cut toward zero: 10 and 13
      // give 11.
      const auto altitude = static_cast<float>((e[index] + e[index + static_cast<size_t>(cols) + 1]) / 2);
      for (int32_t k = 0; k < count; ++k) {
        // Moves on with each rule tried, not each cell, so the rules of one cell meet different
        // draws. The index wraps from 1023 to 0.
        n = (n + 1) % random_draws;
        const texture_rule& r = rules[k];
        // Both ends of each range are included, so a cell exactly on the border of two rules goes
        // to the earlier one if its draw allows.
        if (r.min_alt <= altitude && altitude <= r.max_alt && r.min_slope <= slope2 && slope2 <= r.max_slope &&
            r.probability >= draws[n]) {
          // A cell holds one byte, so rule numbers must stay below 256.
          map[index] = static_cast<uint8_t>(k);
          break;
        }
      }
    }
  }
}

void terrain::save_textures_in_background() {
  if (!is_safe_file_name(g_world.scenery_name)) return;
  const std::string folder = std::string("scenery\\") + g_world.scenery_name;
  // Everything the thread writes is made here, from the terrain as it is
  // now; the thread touches nothing else.
  std::string rules = terrain_scenery_txt_text(*this);
  // Stays empty when there is no grid or no map, which tells the thread to write the rules alone.
  std::vector<uint8_t> map;
  if (has_grid() && texture_map) map = texture_map_bitmap(texture_map.get(), rows, cols);
  // The texts are moved into the closure, so it owns them and the terrain may change or go while
  // the files are written.
  saver.start([folder, rules = std::move(rules), map = std::move(map)]() -> int32_t {
    // The rules go first, and if they fail the bitmap is not tried. The number returned is the
    // outcome that report_texture_save() later turns into a message.
    if (!fs_write_file_atomic(folder + "\\scenery.txt", rules.data(), rules.size())) return texture_save_rules_failed;
    if (map.empty()) return texture_save_rules_done;
    if (!fs_write_file_atomic(folder + "\\txt.bmp", map.data(), map.size())) return texture_save_map_failed;
    return texture_save_done;
  });
}

void terrain::report_texture_save() {
  // Runs apart from the saving thread, so the status text and the log are not touched from there.
  // An outcome other than the four below shows nothing.
  const int32_t outcome = saver.take_outcome();
  if (outcome == texture_save_done) {
    g_world.set_status_text("[scenery.txt] and [txt.bmp] saved");
  } else if (outcome == texture_save_rules_done) {
    g_world.set_status_text("[scenery.txt] saved");
  } else if (outcome == texture_save_rules_failed || outcome == texture_save_map_failed) {
    // Each failure code stands for one file. When the bitmap fails, scenery.txt has already been
    // written.
    const char* file = outcome == texture_save_rules_failed ? "scenery.txt" : "txt.bmp";
    char text[64];
    std::snprintf(text, sizeof text, "Failed to save [%s]", file);
    g_world.set_status_text(text);
    g_app.log_message("Failed to save scenery\\%s\\%s", g_world.scenery_name, file);
  }
}
