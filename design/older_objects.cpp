// The older object list, sound list and object map of an imported scenery
// as lines of the current object file. Older lists give angles in radians
// and positions in degrees; the object map places its sets by pixel.
#include "design/older_objects.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "app/globals.h"
#include "design/importer.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene/scenery_text.h"

namespace {

constexpr int value_count = 7;
// Older names are one word of at most this many characters.
constexpr size_t max_name_length = 39;
// Group files nest at most this deep; a deeper reference is ignored.
constexpr int max_group_depth = 12;
// Lines one conversion reads from group files at most, however often they
// are named: groups naming groups several times each are read at every
// naming, and past the objects an import writes the list only repeats
// itself.
constexpr int64_t max_group_lines = import_object_limit;
static_assert(import_object_limit == object_capacity, "an import writes what the object reader holds");
// Lines of the sound list, terminator excluded.
constexpr size_t max_radio_line = 259;
constexpr int radio_numbers = 8;
// Object sets p001.def to p200.def; all of them together hold at most this
// many records.
constexpr int object_set_count = 200;
constexpr size_t max_set_records = 10000;
constexpr float feet_per_metre = 3.28084f;

bool contains(std::string_view text, const char* word) { return text.find(word) != std::string_view::npos; }

// Counts one more object of this import; false, logged once, when it would
// be one more than the import writes.
bool room_for_object() {
  if (g_import.objects_written >= import_object_limit) {
    if (!g_import.objects_cut)
      g_app.log_message("Import stopped at %d objects: a scenery loads no more", static_cast<int>(import_object_limit));
    g_import.objects_cut = true;
    return false;
  }
  ++g_import.objects_written;
  return true;
}

// False, writing nothing, once the import has written all it may.
bool write_object_line(FILE* out, const std::string& name, const float* v) {
  if (!room_for_object()) return false;
  std::fprintf(out, "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n", name.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  return true;
}

// ---- The keyword table: older names to current names and tags ----------
//
// v[0] .. v[6] are values 1 to 7: east, north, height, then the kind's V,
// A, B, C.

void sphere_values(float* v) {
  v[3] *= 2.0f;
  v[2] -= v[3];
}
void beam_values(float* v) { v[4] = v[5] = v[6] = 0.2f * v[2]; }
void light_array_values(float* v) {
  v[2] = v[6];
  v[4] = v[5] = v[6] = 255.0f;
}
void light_values(float* v) {
  v[3] = 1000.0f;
  for (int k = 4; k < 7; ++k) v[k] /= 255.0f;
}
void smoke_values(float* v) { v[3] *= 10.0f; }
// A road's width and angle change places and its height becomes its third
// shape value; the last stays.
void road_values(float* v) {
  const float height = v[2], first = v[3], second = v[4];
  v[3] = second;
  v[4] = first;
  v[5] = height;
}
void patch_values(float* v) {
  const float height = v[2], first = v[3], second = v[4];
  v[3] = second;
  v[4] = height / 100.0f;
  v[5] = 1.0f;
  v[6] = first / 100.0f;
}

enum class name_rule {
  tag,          // the row's tag
  blink,        // ".def" or ".x" when one exists, else "[Blink]"
  model,        // name + ".x"
  picture,      // ".bmp", ".dds" or ".jpg"
};

struct keyword_row {
  const char* word;
  const char* also;  // a second word the name must hold, or none
  name_rule rule;
  const char* tag;
  void (*values)(float*);
};

// The first row whose words the name holds (case-sensitive) decides.
constexpr keyword_row keyword_table[] = {
    {"Sphere", nullptr, name_rule::tag, "[Decal]", sphere_values},
    {"Blink", nullptr, name_rule::blink, "[Blink]", nullptr},
    {"Night", nullptr, name_rule::model, nullptr, nullptr},
    {"Beam", nullptr, name_rule::tag, "[Beam]", beam_values},
    {"LightArray", nullptr, name_rule::tag, "[LightArray]", light_array_values},
    {"Light", nullptr, name_rule::tag, "[Light]", light_values},
    {"Thermal", nullptr, name_rule::tag, "[Thermal]", nullptr},
    {"Smoke", nullptr, name_rule::tag, "[Smoke]", smoke_values},
    {"Array", nullptr, name_rule::picture, nullptr, nullptr},
    {"Road", "Red", name_rule::tag, "[PathRed]", nullptr},
    {"Road", "Green", name_rule::tag, "[PathGreen]", nullptr},
    {"Road", "Blue", name_rule::tag, "[PathBlue]", nullptr},
    {"Road", "White", name_rule::tag, "[PathWhite]", nullptr},
    {"Road", "Strobe", name_rule::tag, "[PathStrobe]", nullptr},
    {"Road", "Vasi", name_rule::tag, "[PathVASI]", nullptr},
    {"Road", nullptr, name_rule::picture, nullptr, road_values},
    {"Patch", nullptr, name_rule::picture, nullptr, patch_values},
};

// ---- Group placement ---------------------------------------------------

struct group_placement {
  float dx = 0, dy = 0, dz = 0;  // values 1 to 3 of the group's line
  float al = 0;                  // value 4, radians
  float sx = 1, sy = 1, sz = 1;  // values 5 to 7
};

enum class nest_rule { height, turn_and_scale, scale, light, road };

struct nest_row {
  const char* word;
  nest_rule rule;
};

// How an object inside a group takes the group's height, turn and scale,
// by the first word its name holds; other names turn and scale.
constexpr nest_row nest_table[] = {
    {"Sphere", nest_rule::height}, {"Blink", nest_rule::turn_and_scale}, {"Beam", nest_rule::height},
    {"Array", nest_rule::scale},   {"Light", nest_rule::light},          {"Thermal", nest_rule::height},
    {"Smoke", nest_rule::height},  {"Road", nest_rule::road},            {"Patch", nest_rule::road},
};

void place_in_group(const group_placement& g, const std::string& name, float* v) {
  const float x = v[0] * g.sx, z = v[1] * g.sz;
  const float c = std::cos(g.al), s = std::sin(g.al);
  v[0] = x * c - z * s + g.dx;
  v[1] = z * c + x * s + g.dy;
  nest_rule rule = nest_rule::turn_and_scale;
  for (const nest_row& row : nest_table)
    if (contains(name, row.word)) {
      rule = row.rule;
      break;
    }
  if (rule == nest_rule::road) {
    v[4] += g.al;
    v[2] *= g.sx;
    v[3] *= g.sy;
    v[6] *= g.sz;
    return;
  }
  v[2] = v[2] * g.sy + g.dz;
  if (rule == nest_rule::turn_and_scale) v[3] -= g.al;
  if (rule == nest_rule::light) v[3] *= g.sx;
  if (rule == nest_rule::turn_and_scale || rule == nest_rule::scale) {
    v[4] *= g.sx;
    v[5] *= g.sy;
    v[6] *= g.sz;
  }
}

// ---- The object list ---------------------------------------------------

// A list file of the conversion, read once however often it is named.
struct list_text {
  std::string native_path;
  bool read = false;
  std::string text;
};

// One conversion of the scenery's list: the record is shared by every
// nesting level, so that a group's own line is the record its file is
// entered with, and values a line leaves out keep the previous line's.
struct list_conversion {
  FILE* out = nullptr;
  int depth = 0;
  std::string name;
  std::array<float, value_count> v{};
  // By path; a std::map keeps each text in place while more are added.
  std::map<std::string, list_text> texts;
  // The files being converted, outermost first, as the file system spells
  // them: a group naming one of them is refused.
  std::vector<std::string> open;
  int64_t group_lines = 0;
  bool groups_stopped = false;

  // False when the source could not be read.
  bool convert(const std::string& path, const group_placement* group);
};

bool list_conversion::convert(const std::string& path, const group_placement* group) {
  if (path.empty() || (group && groups_stopped)) return false;
  const auto [at, added] = texts.try_emplace(path);
  list_text& source = at->second;
  if (added) {
    source.native_path = fs_native_path(path);
    source.read = fs_read_whole_file(path, source.text);
  }
  if (!source.read) return false;
  for (const std::string& o : open)
    if (o == source.native_path) {
      g_app.log_message("Import skipped group %s: it is being converted already", path.c_str());
      return false;
    }
  open.push_back(source.native_path);
  scenery_line_cursor lines(source.text);
  std::string_view line;
  bool too_long = false;
  while (!g_import.objects_cut && lines.next(&line, &too_long)) {
    if (group && (groups_stopped || ++group_lines > max_group_lines)) {
      if (!groups_stopped)
        g_app.log_message("Import stopped reading group %s: groups gave more than %d lines in this import",
                          path.c_str(), static_cast<int>(max_group_lines));
      groups_stopped = true;
      break;
    }
    if (too_long) {
      g_app.log_message("Import skipped line %d of %s: longer than %d characters", lines.number(), path.c_str(),
                        static_cast<int>(scenery_line_limit));
      continue;
    }
    if (!line.empty() && line.front() == 0) break;
    if (line.empty() || static_cast<unsigned char>(line.front()) <= 64) continue;
    std::string_view rest = line;
    const std::string_view word = next_scenery_word(&rest);
    if (word.size() > max_name_length) {
      g_app.log_message("Import skipped line %d of %s: a name longer than %d characters", lines.number(), path.c_str(),
                        static_cast<int>(max_name_length));
      continue;
    }
    name.assign(word);
    for (float& value : v)
      if (!parse_scenery_float(next_scenery_word(&rest), &value)) break;

    if (group) place_in_group(*group, name, v.data());
    if (!contains(name, ".txt")) {
      v[0] -= 0.5f * g_import.longitude_step;
      v[1] -= 1.5f * g_import.latitude_step;
      std::string converted = name;
      std::array<float, value_count> values = v;
      convert_object_name(converted, values.data());
      if (!write_object_line(out, converted, values.data())) break;
      continue;
    }
    if (depth >= max_group_depth) continue;
    const std::string group_path = import_file(name.c_str());
    if (group_path.empty()) {
      g_app.log_message("Import skipped group %s: not a plain file name", name.c_str());
      continue;
    }
    const group_placement inner{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    ++depth;
    convert(group_path, &inner);
    --depth;
  }
  open.pop_back();
  return true;
}

// ---- Object sets -------------------------------------------------------

struct set_record {
  std::string name;
  std::array<float, value_count> v{};
};

// Whitespace-separated words of a whole text.
class word_reader {
 public:
  explicit word_reader(std::string_view text) : text_(text) {}
  bool next(std::string_view* word) {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    const size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    *word = text_.substr(start, at_ - start);
    return at_ > start;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Reads the records of one set into `records`; stops at the table's limit
// and at a word that is not what the set needs.
void read_object_set(const std::string& path, float pixel_size, std::vector<set_record>& records) {
  std::string text;
  if (!fs_read_whole_file(path, text)) return;
  word_reader words(text);
  std::string_view word;
  int32_t count = 0;
  if (!words.next(&word) || !parse_scenery_int(word, &count)) return;
  for (int32_t k = 0; k < count; ++k) {
    if (records.size() >= max_set_records) {
      g_app.log_message("Import stopped reading object sets at %d records", static_cast<int>(max_set_records));
      return;
    }
    set_record r;
    if (!words.next(&word)) return;
    const bool long_name = word.size() > max_name_length;
    r.name.assign(word);
    for (float& value : r.v)
      if (!words.next(&word) || !parse_scenery_float(word, &value)) {
        g_app.log_message("Import stopped reading %s: a number is missing", path.c_str());
        return;
      }
    if (long_name) {
      g_app.log_message("Import skipped an object of %s: a name longer than %d characters", path.c_str(),
                        static_cast<int>(max_name_length));
      continue;
    }
    r.v[2] *= pixel_size;
    convert_object_name(r.name, r.v.data());
    records.push_back(std::move(r));
  }
}

}  // namespace

std::string lower_cased(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void write_import_header(FILE* out) { std::fputs("\n// Imported Scenery - objects are placed above water\n\n", out); }

bool convert_objects_file(FILE* out) {
  write_import_header(out);
  list_conversion c;
  c.out = out;
  return c.convert(import_file("objects.txt"), nullptr);
}

bool complete_extension(std::string& base, const char* first, const char* second, const char* third) {
  for (const char* ext : {first, second, third}) {
    if (!ext) break;
    const std::string candidate = base + "." + ext;
    const std::string path = import_file(candidate.c_str());
    if (!path.empty() && fs_exists(path)) {
      base = candidate;
      return true;
    }
  }
  base += std::string(".") + first;
  return false;
}

void convert_object_name(std::string& name, float* v) {
  for (const keyword_row& row : keyword_table) {
    if (!contains(name, row.word) || (row.also && !contains(name, row.also))) continue;
    switch (row.rule) {
      case name_rule::tag: name = row.tag; break;
      case name_rule::blink:
        if (complete_extension(name, "def", "x"))
          name = lower_cased(name);
        else
          name = row.tag;
        break;
      case name_rule::model: name = lower_cased(name + ".x"); break;
      case name_rule::picture:
        complete_extension(name, "bmp", "dds", "jpg");
        name = lower_cased(name);
        break;
    }
    if (row.values) row.values(v);
    return;
  }
  // Any other name is a model; older group models and floating models
  // (sized in feet) have current forms of their own.
  name = lower_cased(name + ".x");
  if (contains(name, "group")) {
    name = "fixed_" + name;
  } else if (contains(name, "float")) {
    for (int k = 4; k < 7; ++k) v[k] /= feet_per_metre;
  } else if (v[3] == 1.0f || std::fabs(v[3]) > 7.0f) {
    v[3] = 0.0f;
  }
}

bool convert_radio_file(const std::string& radio_path, FILE* out) {
  write_import_header(out);
  std::string text;
  if (!fs_read_whole_file(radio_path, text)) return false;
  scenery_line_cursor lines(text);
  lines.set_limit(max_radio_line);
  std::string_view numbers_line, name_line;
  bool numbers_long = false, name_long = false;
  while (lines.next(&numbers_line, &numbers_long)) {
    if (!lines.next(&name_line, &name_long)) name_line = {};
    if (numbers_long || name_long) {
      g_app.log_message("Import skipped a sound of %s: a line longer than %d characters", radio_path.c_str(),
                        static_cast<int>(max_radio_line));
      continue;
    }
    if (numbers_line.empty()) continue;
    float a[radio_numbers] = {};
    int read = 0;
    std::string_view rest = numbers_line;
    while (read < radio_numbers && parse_scenery_float(next_scenery_word(&rest), &a[read])) ++read;
    if (read < radio_numbers) {
      g_app.log_message("Import skipped a sound of %s: fewer than %d numbers", radio_path.c_str(), radio_numbers);
      continue;
    }
    size_t end = 0;
    while (end < name_line.size() && static_cast<unsigned char>(name_line[end]) >= 32) ++end;
    const std::string name = lower_cased(name_line.substr(0, end));
    if (name.empty() || !contains(name, ".wav")) continue;
    if (!room_for_object()) break;
    char items[radio_numbers][32];
    const float values[radio_numbers] = {a[0], a[1], 0.0f, 0.0f, a[6], a[6], a[6]};
    for (int k = 0; k < 7; ++k) format_number(items[k], sizeof items[k], values[k]);
    std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t\n", name.c_str(), items[0], items[1], items[2], items[3],
                 items[4], items[5], items[6]);
  }
  return true;
}

bool convert_object_map(const std::string& map_path, FILE* out, std::string& reason) {
  write_import_header(out);
  if (g_import.divisor < 1 || g_import.divisor > older_grid_size) {
    reason = "the divisor makes no map";
    return false;
  }
  const int32_t side = older_grid_size / g_import.divisor;
  const auto divisor = static_cast<float>(g_import.divisor);
  const float pixel_size = g_import.cell_size * divisor;
  const float longitude_step = g_import.longitude_step * divisor;
  const float latitude_step = g_import.latitude_step * divisor;
  const float south = -g_import.north_value - g_import.latitude_step * static_cast<float>(older_grid_size);

  std::vector<set_record> records;
  std::array<size_t, object_set_count + 1> first{}, count{};
  for (int n = 1; n <= object_set_count; ++n) {
    char file[16];
    std::snprintf(file, sizeof file, "p%03d.def", n);
    first[static_cast<size_t>(n)] = records.size();
    read_object_set(import_file(file), pixel_size, records);
    count[static_cast<size_t>(n)] = records.size() - first[static_cast<size_t>(n)];
  }

  const auto pixels = static_cast<size_t>(side) * static_cast<size_t>(side);
  std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[pixels]);
  if (!map) {
    reason = "out of memory";
    return false;
  }
  if (!read_bitmap_rows(map_path, side, map.get(), reason)) return false;
  for (int32_t r = 0; r < side; ++r)
    for (int32_t c = 0; c < side; ++c) {
      const size_t n = map[static_cast<size_t>(r) * static_cast<size_t>(side) + static_cast<size_t>(c)];
      if (n < 1 || n > object_set_count) continue;
      for (size_t k = first[n]; k < first[n] + count[n]; ++k) {
        std::array<float, value_count> v = records[k].v;
        v[0] = g_import.west_edge + (v[0] + static_cast<float>(c)) * longitude_step;
        v[1] = south + (v[1] + static_cast<float>(r)) * latitude_step;
        if (!write_object_line(out, records[k].name, v.data())) return true;
      }
    }
  return true;
}
