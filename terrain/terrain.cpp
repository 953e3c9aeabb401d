// Loading and unloading the ground of a scenery: the load sequence, the
// elevation grid and the artificial sea floor.
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "terrain/elevation_files.h"
#include "terrain/scenery_ground.h"

namespace {

// The range of heights always spans at least these, m.
constexpr float least_min_elevation = -64.0f;
constexpr float least_max_elevation = 1024.0f;

void copy_name(char* to, size_t size, const char* from) {
  const size_t n = std::min(std::strlen(from), size - 1);
  std::memmove(to, from, n);
  to[n] = 0;
}

}  // namespace

void terrain::update_patch_span() {
  patch_span = static_cast<float>(cells_per_patch) * cell_size * static_cast<float>(grid_scale);
  grid_half_extent = 0.5f * static_cast<float>(patches_per_side - 1) * patch_span;
}

bool terrain::load(const char* scenery_name) {
  // The designer's saver may still be writing the previous scenery's files
  // from its copy; the next files must not cross them.
  saver.wait();
  if (!scenery_name || !is_safe_file_name(scenery_name) || std::strlen(scenery_name) >= sizeof g_world.scenery_name) {
    g_app.log_message("Scenery name refused: %s", scenery_name ? scenery_name : "(none)");
    return false;
  }
  refused_file.clear();
  refused_map.clear();
  char previous[sizeof g_world.scenery_name];
  copy_name(previous, sizeof previous, g_world.scenery_name);
  copy_name(g_world.scenery_name, sizeof g_world.scenery_name, scenery_name);

  g_world.print_status("Loading Land Elevations");
  if (!load_elevations(true)) {
    copy_name(g_world.scenery_name, sizeof g_world.scenery_name, previous);
    return false;
  }
  // After the header, so that the slope bands are converted with this
  // scenery's cell size.
  read_scenery_txt();
  fill_sea_floor();
  if (!load_texture_map()) {
    g_world.print_status("Creating Texture Mapping");
    generate_texture_map();
    // A map that is there but cannot be read (painted in another depth, cut
    // short) is the user's to mend: the generated one serves this load and
    // is stored only where there was none.
    if (!texture_map_file_exists()) write_texture_map();
  }
  make_topo_maps();
  // Slices no rule or map cell uses stay out of the volumes: a slice of a
  // 256 x 256 volume is 256 kB, and four volumes of that edge are made.
  texture_slices = slices_in_use();
  g_world.print_status("Loading Land Textures");
  load_land_textures();
  g_world.print_status("Loading Dense Textures");
  load_dense_textures();
  // The patches for this scenery's cell size, filled from its grid.
  create_patch_grids();
  update_patches();
  g_world.scenery_loaded = 1;
  return true;
}

bool terrain::load_elevations(bool free_old) {
  const std::string name = g_world.scenery_name;
  if (!is_safe_file_name(name)) {
    g_app.log_message("Scenery name refused: %s", name.c_str());
    return false;
  }
  const std::string folder = "scenery\\" + name;
  const std::string header_path = first_file_in_folder(folder, "*.hdr");
  if (header_path.empty()) {
    g_app.log_message("No elevation header (*.hdr) in %s", folder.c_str());
    refused_file = fs_native_path(folder) + " holds no elevation header (*.hdr)";
    return false;
  }
  elevation_header h;
  std::string reason;
  if (!read_elevation_header(header_path, h, reason)) {
    g_app.log_message("Elevation header %s refused: %s", header_path.c_str(), reason.c_str());
    refused_file = fs_native_path(header_path) + " refused, " + reason;
    return false;
  }
  const std::string matrix_path = first_file_in_folder(folder, "*.bin");
  if (matrix_path.empty()) {
    g_app.log_message("No elevation matrix (*.bin) in %s", folder.c_str());
    refused_file = fs_native_path(folder) + " holds no elevation matrix (*.bin)";
    return false;
  }
  std::unique_ptr<int16_t[]> raw;
  if (!read_elevation_matrix(matrix_path, h.rows, h.cols, raw, reason)) {
    g_app.log_message("Elevation matrix %s refused: %s", matrix_path.c_str(), reason.c_str());
    refused_file = fs_native_path(matrix_path) + " refused, " + reason;
    return false;
  }
  const size_t count = static_cast<size_t>(h.rows) * static_cast<size_t>(h.cols);
  const float new_cell_size = (h.north - h.south) * scenery_metres_per_degree / static_cast<float>(h.rows);
  const float outside = -3.0f * new_cell_size;
  std::unique_ptr<int16_t[]> grid(new (std::nothrow) int16_t[count]);
  if (!grid) {
    g_app.log_message("Elevation matrix %s refused: there is no memory for it", matrix_path.c_str());
    refused_file = fs_native_path(matrix_path) + " refused, there is no memory for it";
    return false;
  }
  resample_elevations(h, raw.get(), outside, grid.get());
  raw.reset();

  // Whole: put it in place. Maps of another size than the new grid cannot
  // stay, whatever free_old says.
  if (free_old || h.rows != rows || h.cols != cols) {
    texture_map.reset();
    levelled_map.reset();
  }
  elevations = std::move(grid);
  rows = h.rows;
  cols = h.cols;
  west = h.west;
  east = h.east;
  south = h.south;
  north = h.north;
  has_depth = h.has_depth ? 1 : 0;
  missing_value = h.missing_value;
  cell_size = new_cell_size;
  g_world.default_ground_height = outside;
  update_patch_span();
  min_elevation = least_min_elevation;
  max_elevation = least_max_elevation;
  for (size_t i = 0; i < count; ++i) {
    const auto v = static_cast<float>(elevations[i]);
    min_elevation = std::min(min_elevation, v);
    max_elevation = std::max(max_elevation, v);
  }
  return true;
}

void terrain::fill_sea_floor() {
  if (has_depth || !has_grid()) return;
  ::fill_sea_floor(elevations.get(), rows, cols, g_world.default_ground_height);
}

void terrain::unload() {
  saver.wait();
  remove_arrays();
  elevations.reset();
  texture_map.reset();
  levelled_map.reset();
  release_textures();
  cols = 0;
  rows = 0;
  recentre_pending = true;
  update_patches();
  g_world.scenery_name[0] = 0;
  g_world.scenery_loaded = 0;
}

// The grid goes with the device objects, and the sea's with them.
void terrain::release() {
  unload();
  release_grids();
  for (gfx_vertex_shader*& s : vertex_shaders) {
    if (s) s->release();
    s = nullptr;
  }
  for (gfx_pixel_shader*& s : pixel_shaders) {
    if (s) s->release();
    s = nullptr;
  }
  g_app.release_texture(&spray_texture);
  g_app.release_texture(&water_texture);
  sea::release();
}
