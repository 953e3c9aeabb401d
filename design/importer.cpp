// The importer of older sceneries. The older layout keeps its elevations in
// 8-bit bitmaps of 1024 x 1024 cells (a grey level times the height step is
// the height in metres, bitmap rows from the south) beside a small settings
// file; the conversion turns them into the current header and matrix,
// moves models and pictures up from their sub-folders and converts the
// object lists. No older file is deleted before the new header, matrix and
// object file are complete in their places.
#include "design/importer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "app/globals.h"
#include "design/designer_files.h"
#include "design/older_objects.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "platform/win/win.h"
#include "terrain/elevation_files.h"
#include "terrain/texture_map_file.h"

import_settings g_import;

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float degrees_per_radian = 57.29578f;
// Output columns of the matrix; its rows follow the cosine of the middle
// latitude so that the cells stay square.
constexpr int32_t matrix_columns = 4096;
// Beyond this latitude the cells would be stretched without limit.
constexpr float max_middle_latitude = 89.0f;
constexpr size_t max_settings_bytes = 64 * 1024;
// Room for longer headers than ours in a bitmap read.
constexpr size_t bitmap_header_slack = 64 * 1024;
constexpr int32_t sound_beep = 7, sound_mark = 8;
constexpr const char* import_caption = "Scenery Import Required";

// Files of the older layout deleted once the scenery is converted.
constexpr const char* older_files[] = {"txt.bmp",     "obj.bmp",   "map.bmp",  "nav.bmp",     "simple.bmp",
                                       "depth.bmp",   "texture.bmp", "topo.bmp", "scenery.ini", "scenery.cfg"};

// Six entries of a value and a key word; the key words are not looked at.
// The positions of the values used, by settings file.
struct settings_layout {
  const char* file;
  bool from_cfg;
  int cell_size, divisor, height_step, west_edge, north_value;  // entry index; divisor -1: always 1
};
constexpr settings_layout settings_layouts[] = {
    {"scenery.cfg", true, 2, -1, 3, 4, 5},
    {"scenery.ini", false, 0, 1, 2, 4, 5},
};
constexpr int settings_entries = 6;

void delete_scenery_file(const char* name) {
  const std::string path = import_file(name);
  if (path.empty() || !fs_exists(path)) return;
  fs_set_read_only(path, false);
  fs_delete_file(path);
}

// Shows why a scenery was not imported: in the log and to the user who
// agreed to the import.
bool refuse(const char* why) {
  g_app.log_message("Scenery %s not imported: %s", g_import.scenery_name, why);
  char text[256];
  std::snprintf(text, sizeof text, "The [%s] scenery was not imported: %s. Its older files are kept.",
                g_import.scenery_name, why);
  message_box(g_app.main_window, text, import_caption, MB_OK | MB_ICONERROR);
  return false;
}

// ---- Elevations --------------------------------------------------------

struct converted_maps {
  std::string header;
  std::vector<uint8_t> matrix;  // rows x 4096 int16, little-endian
  float west = 0, south = 0, east = 0, north = 0;
};

// Reads a bitmap of the older grid when the folder holds one; false (with
// the reason) only for a bitmap that is there and cannot be taken.
bool read_grid_bitmap(const char* name, uint8_t* pixels, bool* found, std::string& reason) {
  const std::string path = import_file(name);
  *found = fs_exists(path);
  if (!*found) return true;
  if (read_bitmap_rows(path, older_grid_size, pixels, reason)) return true;
  reason = std::string(name) + ": " + reason;
  return false;
}

bool convert_scenery_maps(converted_maps& out, std::string& reason) {
  const import_settings& s = g_import;
  constexpr size_t cells = static_cast<size_t>(older_grid_size) * older_grid_size;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[cells]);
  // Cells that no height bitmap fills lie at the out-of-grid altitude.
  std::unique_ptr<float[]> heights(new (std::nothrow) float[cells]);
  if (!bytes || !heights) {
    reason = "out of memory";
    return false;
  }
  std::fill(heights.get(), heights.get() + cells, g_world.default_ground_height);

  bool found = false;
  if (!read_grid_bitmap(s.from_cfg ? "map.bmp" : "dtm.bmp", bytes.get(), &found, reason)) return false;
  if (found)
    for (size_t i = 0; i < cells; ++i)
      if (bytes[i] != 0) heights[i] = s.height_step * static_cast<float>(bytes[i]);
  if (!read_grid_bitmap("depth.bmp", bytes.get(), &found, reason)) return false;
  const bool has_depth = found;
  if (has_depth)
    for (size_t i = 0; i < cells; ++i)
      if (heights[i] < 0.0f) heights[i] = -(s.height_step * static_cast<float>(bytes[i]));

  const float middle = (s.north_value + s.latitude_step * older_grid_size / 2) / degrees_per_radian;
  const auto rows = static_cast<int32_t>(std::cos(middle) * 4.0f * 1024.0f);
  out.matrix.assign(static_cast<size_t>(rows) * matrix_columns * 2, 0);
  const float column_step = static_cast<float>(older_grid_size) / matrix_columns;
  const float row_step = static_cast<float>(older_grid_size) / static_cast<float>(rows);
  // Neighbours beyond the last source row and column are that row and
  // column again.
  const auto z = [&heights](int32_t row, int32_t col) {
    row = std::min(row, older_grid_size - 1);
    col = std::min(col, older_grid_size - 1);
    return heights[static_cast<size_t>(row) * older_grid_size + static_cast<size_t>(col)];
  };
  for (int32_t r = 0; r < rows; ++r) {
    const float v = static_cast<float>(r) * row_step;
    const auto R = static_cast<int32_t>(v);
    const float fy = v - static_cast<float>(R);
    for (int32_t k = 0; k < matrix_columns; ++k) {
      const float u = static_cast<float>(k) * column_step;
      const auto C = static_cast<int32_t>(u);
      const float fx = u - static_cast<float>(C);
      const float z00 = z(R, C), z01 = z(R, C + 1), z10 = z(R + 1, C), z11 = z(R + 1, C + 1);
      const float value = fy <= fx ? z00 + (z01 - z00) * fx + (z11 - z01) * fy : z00 + (z11 - z10) * fx + (z10 - z00) * fy;
      const auto h = static_cast<int16_t>(std::clamp(truncate_to_int32(value), -32768, 32767));
      const size_t at = 2 * (static_cast<size_t>(r) * matrix_columns + static_cast<size_t>(k));
      out.matrix[at] = static_cast<uint8_t>(static_cast<uint16_t>(h) & 0xFF);
      out.matrix[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(h) >> 8);
    }
  }

  out.west = s.west_edge;
  out.north = -s.north_value;
  out.south = -s.north_value - s.latitude_step * older_grid_size;
  out.east = s.west_edge + s.longitude_step * older_grid_size;
  char minimum[32], maximum[32];
  format_number(minimum, sizeof minimum, -s.height_step * 255.0f);
  format_number(maximum, sizeof maximum, s.height_step * 255.0f);
  out.header = elevation_header_text(has_depth ? "has_depth" : s.scenery_name, out.west, out.south, out.east,
                                     out.north, rows, matrix_columns, minimum, maximum, "\n");
  return true;
}

// ---- Files ---------------------------------------------------------------

// Moves every entry of a sub-folder up into the scenery folder and removes
// the sub-folder when it is empty. An entry whose name the scenery folder
// already holds is dropped; one that cannot be moved for another reason
// stays where it is.
void move_up(const char* sub_folder) {
  const std::string folder = import_file(sub_folder);
  if (folder.empty() || !fs_is_directory(folder)) return;
  for (const fs_find_data& entry : fs_find_all(folder + "\\*.*")) {
    std::string from, to;
    if (!join_in_folder(folder, entry.name, from) || (to = import_file(entry.name)).empty()) continue;
    if (!entry.is_directory) fs_set_read_only(from, false);
    if (fs_move_file(from, to)) continue;
    if (!entry.is_directory && fs_exists(to)) fs_delete_file(from);
  }
  fs_remove_directory(folder);
}

// Older group models take the names the keyword table gives them. Group
// lists (".txt") keep theirs: the object list still refers to them.
void rename_group_models() {
  for (const fs_find_data& entry : fs_find_all(import_file("group*.*"))) {
    if (entry.is_directory) continue;
    const std::string name = lower_cased(entry.name);
    if (name.find(".txt") != std::string::npos) continue;
    const std::string from = import_file(entry.name), to = import_file(("fixed_" + name).c_str());
    if (from.empty() || to.empty()) continue;
    fs_set_read_only(from, false);
    fs_move_file(from, to);
  }
}

// A file written whole beside its target and put in place by commit; a
// read-only target is made writable first, as the older files may be.
bool open_replacement(fs_atomic_file& file, const char* name) {
  const std::string path = import_file(name);
  if (fs_exists(path)) fs_set_read_only(path, false);
  return file.open(path);
}

bool convert_scenery_files(const converted_maps& maps) {
  fs_atomic_file objects, matrix, header;
  if (!open_replacement(objects, "objects.txt") || !open_replacement(matrix, "map.bin") ||
      !open_replacement(header, "map.hdr"))
    return refuse("its folder cannot be written");

  move_up("models");
  move_up("graphics");
  rename_group_models();

  convert_objects_file(objects.file());
  convert_radio_file(import_file("radio.txt"), objects.file());
  std::string reason;
  const std::string object_map = import_file("obj.bmp");
  if (!convert_object_map(object_map, objects.file(), reason) && fs_exists(object_map))
    return refuse(("obj.bmp: " + reason).c_str());

  // The place names move to titles.txt before anything older goes.
  const std::string ports = import_file("ports.txt"), titles = import_file("titles.txt");
  if (fs_exists(ports)) {
    fs_set_read_only(titles, false);
    if (!fs_copy_file(ports, titles, false)) return refuse("titles.txt cannot be written");
  }

  if (!matrix.write(maps.matrix.data(), maps.matrix.size()) || !header.write(maps.header))
    return refuse("the elevations cannot be written");
  if (!matrix.commit() || !objects.commit() || !header.commit())
    return refuse("the new files cannot be put in place");

  for (const fs_find_data& entry : fs_find_all(import_file("*.txt"))) {
    const std::string name = lower_cased(entry.name);
    if (entry.is_directory || name.find("titles.txt") != std::string::npos ||
        name.find("objects.txt") != std::string::npos)
      continue;
    delete_scenery_file(entry.name);
  }
  for (const char* name : older_files) delete_scenery_file(name);
  return true;
}

void append_to_index(scene_proxie& world, const converted_maps& maps) {
  if (world.scenery_count < 0 || world.scenery_count >= scenery_index_capacity) {
    g_app.log_message("Scenery %s imported but not indexed: the index is full", g_import.scenery_name);
    return;
  }
  const auto i = static_cast<size_t>(world.scenery_count);
  std::snprintf(world.scenery_names[i].data(), world.scenery_names[i].size(), "%s", g_import.scenery_name);
  world.left_map_x[i] = maps.west;
  world.lower_map_y[i] = maps.south;
  world.right_map_x[i] = maps.east;
  world.upper_map_y[i] = maps.north;
  ++world.scenery_count;
}

// The next word separated by blanks or line ends; empty at the end.
std::string_view next_word(std::string_view* rest) {
  constexpr const char* blanks = " \t\r\n";
  const size_t start = rest->find_first_not_of(blanks);
  if (start == std::string_view::npos) {
    *rest = {};
    return {};
  }
  const size_t end = std::min(rest->find_first_of(blanks, start), rest->size());
  const std::string_view word = rest->substr(start, end - start);
  rest->remove_prefix(end);
  return word;
}

// A settings value: a number, else the file is refused.
bool settings_number(std::string_view word, float* value) {
  const std::string text(word);
  return !text.empty() && scan_number(text.c_str(), value);
}

}  // namespace

std::string import_file(const char* name) {
  std::string folder, path;
  if (!join_in_folder("scenery", g_import.scenery_name, folder) || !join_in_folder(folder, name, path)) return {};
  return path;
}

bool read_import_settings(std::string& reason) {
  import_settings& s = g_import;
  for (const settings_layout& layout : settings_layouts) {
    std::string text;
    if (!read_designer_file(import_file(layout.file), max_settings_bytes, text)) continue;
    // Each entry a value word and a key word; only the values are read.
    float entry[settings_entries] = {};
    std::string_view rest = text;
    bool complete = true;
    for (float& value : entry) {
      complete = complete && settings_number(next_word(&rest), &value);
      next_word(&rest);
    }
    if (!complete) {
      reason = std::string(layout.file) + " does not hold six numbered entries";
      return false;
    }
    s.from_cfg = layout.from_cfg;
    s.divisor = layout.divisor < 0 ? 1 : truncate_to_int32(entry[layout.divisor]);
    s.height_step = entry[layout.height_step];
    s.west_edge = entry[layout.west_edge];
    s.north_value = entry[layout.north_value];
    if (s.divisor < 1 || s.divisor > older_grid_size) {
      reason = "its divisor is not 1 to 1024";
      return false;
    }
    s.cell_size = entry[layout.cell_size] / static_cast<float>(s.divisor);
    if (!std::isfinite(s.cell_size) || s.cell_size <= 0.0f || !std::isfinite(s.height_step) || s.height_step <= 0.0f) {
      reason = "its cell size or height step is not a positive number";
      return false;
    }
    s.latitude_step = s.cell_size / metres_per_degree;
    const float middle = -(s.north_value + s.latitude_step * older_grid_size / 2);
    if (!std::isfinite(s.west_edge) || !(std::fabs(middle) <= max_middle_latitude)) {
      reason = "its edges lie off the globe";
      return false;
    }
    s.longitude_step = s.latitude_step / std::cos(middle / degrees_per_radian);
    return true;
  }
  reason = "it has no scenery.cfg or scenery.ini";
  return false;
}

bool read_bitmap_rows(const std::string& path, int32_t side, uint8_t* pixels, std::string& reason) {
  uint64_t size = 0;
  const size_t most = bitmap_pixel_offset + static_cast<size_t>(side) * bitmap_row_bytes(side) + 1 + bitmap_header_slack;
  std::string bytes;
  if (path.empty() || !fs_file_size(path, size)) {
    reason = "it cannot be read";
    return false;
  }
  if (size > most) {
    reason = "it is larger than a bitmap of the grid";
    return false;
  }
  if (!fs_read_whole_file(path, bytes)) {
    reason = "it cannot be read";
    return false;
  }
  // The older bitmaps place their rows one after the other at the width,
  // unpadded, each taken one byte into its slot.
  return read_8bit_bitmap_rows(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), side, side,
                               static_cast<size_t>(side), 1, pixels, reason);
}

bool import_scenery(scene_proxie& world, const char* folder, bool has_grid) {
  if (!folder || std::strlen(folder) >= sizeof g_import.scenery_name) return false;
  if (has_grid) {
    g_app.log_message("Scenery %s holds an elevation header and matrix: its older settings are not imported", folder);
    return false;
  }
  g_import = import_settings{};
  std::snprintf(g_import.scenery_name, sizeof g_import.scenery_name, "%s", folder);

  char question[128];
  std::snprintf(question, sizeof question, "Ok to import the [%s] scenery", folder);
  if (message_box(g_app.main_window, question, import_caption, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return false;
  world.play_sound(sound_beep, 0);

  std::string reason;
  if (!read_import_settings(reason)) return refuse(reason.c_str());
  converted_maps maps;
  if (!convert_scenery_maps(maps, reason)) return refuse(reason.c_str());
  world.play_sound(sound_beep, 0);

  if (!convert_scenery_files(maps)) return false;
  append_to_index(world, maps);
  g_app.log_message("Imported scenery %s", folder);
  if (g_import.objects_cut) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The [%s] scenery holds more objects than a scenery can load: only its first %d were imported.",
                  folder, static_cast<int>(import_object_limit));
    message_box(g_app.main_window, text, import_caption, MB_OK | MB_ICONINFORMATION);
  }
  world.play_sound(sound_mark, 0);
  return true;
}
