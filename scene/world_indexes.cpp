// The scenery and vehicle indexes of the world object, built from the data
// tree at start-up, and the scenery lookup by position.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/importer.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"

namespace {

// Line lengths of the two files read here, terminator included.
constexpr int header_line_size = 260;
constexpr int vehicle_line_size = 120;
// A definition that is only empty lines from some point on ends there.
constexpr int max_empty_lines = 100;

// Type words of the [type] line, tested in this order: the first found wins,
// so the two glider kinds come before "glider" and "autogyro" before "auto".
struct vehicle_type_word {
  const char* word;
  int32_t code;
};
constexpr vehicle_type_word vehicle_type_words[] = {
    {"hang_glider", 1}, {"para_glider", 2}, {"ultra_light", 3}, {"glider", 4},   {"airplane", 5},
    {"trike", 6},       {"paraplane", 7},   {"autogyro", 8},    {"helicopter", 9}, {"auto", 10},
    {"boat", 11},       {"sub", 12},        {"balloon", 13},    {"quad_rotor", 14},
};

// Copies a folder name into an index slot; false when it does not fit (the
// slot would hold a cut name that names another folder, or none).
bool copy_folder_name(std::array<char, index_name_size>& slot, const char* name) {
  size_t n = std::strlen(name);
  if (n >= slot.size()) return false;
  std::memcpy(slot.data(), name, n + 1);
  return true;
}

// The first file matching "<folder path>\<pattern>", or an empty name.
std::string first_match(const std::string& folder, const char* pattern) {
  fs_find_data data;
  fs_find_handle h = fs_find_first(folder + "\\" + pattern, data);
  if (!h) return {};
  fs_find_close(h);
  return data.is_directory ? std::string() : std::string(data.name);
}

// The map extents of an elevation header: lines "key = value"; a key that is
// missing keeps 0, a value that is not a number reads as 0.
void read_header_extents(const std::string& path, float* left, float* lower, float* right, float* upper) {
  FILE* f = fs_fopen(path, "r");
  if (!f) return;
  char line[header_line_size];
  while (std::fgets(line, sizeof line, f)) {
    const char* equals = std::strchr(line, '=');
    if (!equals) continue;
    float value = 0.0f;
    if (!scan_number(equals + 1, &value)) value = 0.0f;
    if (std::strstr(line, "left_map_x")) *left = value;
    if (std::strstr(line, "lower_map_y")) *lower = value;
    if (std::strstr(line, "right_map_x")) *right = value;
    if (std::strstr(line, "upper_map_y")) *upper = value;
  }
  std::fclose(f);
}

}  // namespace

void scene_proxie::index_scenery() {
  scenery_count = 0;
  scenery_order.fill(0);
  for (auto& name : scenery_names) name.fill(0);
  left_map_x.fill(0.0f);
  lower_map_y.fill(0.0f);
  right_map_x.fill(0.0f);
  upper_map_y.fill(0.0f);

  for (const fs_find_data& entry : fs_find_all("scenery\\*")) {
    if (scenery_count >= scenery_index_capacity) break;
    if (!entry.is_directory) continue;
    std::string folder;
    if (!join_in_folder("scenery", entry.name, folder)) continue;
    const size_t i = static_cast<size_t>(scenery_count);
    if (std::strlen(entry.name) >= scenery_names[i].size()) {
      g_app.log_message("Scenery folder name too long, not indexed: %s", entry.name);
      continue;
    }
    const std::string grid = first_match(folder, "*.bin");
    const std::string header = first_match(folder, "*.hdr");
    if (grid.empty() || header.empty()) {
      import_scenery(*this, entry.name, false);
      continue;
    }
    copy_folder_name(scenery_names[i], entry.name);
    read_header_extents(folder + "\\" + header, &left_map_x[i], &lower_map_y[i], &right_map_x[i], &upper_map_y[i]);
    ++scenery_count;
    if (fs_exists(folder + "\\scenery.ini") || fs_exists(folder + "\\scenery.cfg")) import_scenery(*this, entry.name, true);
  }

  // Tallest north-south extent first; equal extents keep their index order.
  const auto count = static_cast<size_t>(scenery_count);
  std::iota(scenery_order.begin(), scenery_order.begin() + static_cast<std::ptrdiff_t>(count), 0);
  std::stable_sort(scenery_order.begin(), scenery_order.begin() + static_cast<std::ptrdiff_t>(count),
                   [this](int32_t a, int32_t b) {
                     const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
                     return upper_map_y[ua] - lower_map_y[ua] > upper_map_y[ub] - lower_map_y[ub];
                   });
}

void scene_proxie::index_vehicles() {
  // Vehicles of the older layout lived in two top folders of their own.
  utilities::move_folder("boats", "vehicles");
  utilities::move_folder("aircraft", "vehicles");

  vehicle_index_count = 0;
  for (const fs_find_data& entry : fs_find_all("vehicles\\*")) {
    if (vehicle_index_count >= vehicle_scan_limit) break;
    if (entry.is_directory) read_vehicle_type(entry.name);
  }
}

bool scene_proxie::read_vehicle_type(const char* folder) {
  if (!folder || vehicle_index_count < 0 || vehicle_index_count >= vehicle_index_capacity) return false;
  const size_t i = static_cast<size_t>(vehicle_index_count);
  if (std::strlen(folder) >= vehicle_names[i].size()) {
    g_app.log_message("Vehicle folder name too long, not indexed: %s", folder);
    return false;
  }
  std::string path;
  if (!join_in_folder("vehicles", folder, path)) return false;
  FILE* f = fs_fopen(path + "\\vehicle.cfg", "r");
  if (!f) {
    convert_vehicle_cfg(*this, folder);
    return false;
  }
  // The entry starts empty, so that an index built again does not inherit
  // the flags of the vehicle that held the slot before.
  int32_t type = 0;
  float size = 0.0f;
  int32_t flags = 0;
  char line[vehicle_line_size];
  int empty_lines = 0;
  while (empty_lines < max_empty_lines && std::fgets(line, sizeof line, f)) {
    size_t len = std::strcspn(line, "\r\n");
    empty_lines = len == 0 ? empty_lines + 1 : 0;
    float number = 0.0f;
    const bool has_number = scan_number(line, &number);
    if (std::strstr(line, "[type]")) {
      for (const vehicle_type_word& w : vehicle_type_words) {
        if (std::strstr(line, w.word)) {
          type = w.code;
          break;
        }
      }
    } else if (std::strstr(line, "[boat_length]") || std::strstr(line, "[wing_span]")) {
      if (has_number) size = number;
    } else if (std::strstr(line, "[has_sails]")) {
      if (has_number && number > 0.0f) flags |= vehicle_flag_sails;
    } else if (std::strstr(line, "[engine_type]")) {
      if (std::strstr(line, "amphib")) flags |= vehicle_flag_amphibian;
      if (std::strstr(line, "jet")) flags |= vehicle_flag_jet;
    } else if (std::strstr(line, "[num_props]")) {
      if (has_number && number > 1.0f) flags |= vehicle_flag_twin_props;
    }
  }
  std::fclose(f);
  vehicle_types[i] = type;
  vehicle_sizes[i] = size;
  vehicle_flags[i] = flags;
  copy_folder_name(vehicle_names[i], folder);
  ++vehicle_index_count;
  return true;
}

int scene_proxie::find_scenery_at(float east, float north) const {
  float best_distance = 0.1f;  // degrees: a scenery this close counts when none contains the point
  float best_height = 360.0f;
  int found = 0;
  const int n = std::clamp(scenery_count, 0, scenery_index_capacity);
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<size_t>(k);
    float distance = std::max({left_map_x[i] - east, east - right_map_x[i], lower_map_y[i] - north,
                               north - upper_map_y[i], 0.0f});
    float height = upper_map_y[i] - lower_map_y[i];
    if ((distance == 0.0f && height < best_height) || distance < best_distance) {
      best_distance = distance;
      best_height = height;
      found = k + 1;
    }
  }
  return found;
}
