#include "support_scenery_designer.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/globals.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_resources.h"
#include "terrain/elevation_files.h"

namespace stdfs = std::filesystem;

void scenery_designer_test::SetUp() {
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_designer_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  stdfs::create_directories(stdfs::path(root) / "scenery" / "Design");
  g_app.log_text[0] = 0;
  g_app.max_volume_size = 0;
  g_world.scenery_name[0] = 0;
  release_volume_texture();
  release_grid();
  g_designer = designer_state{};
  std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "Design");
  std::snprintf(g_designer.matrix_name, sizeof g_designer.matrix_name, "%s", "grid");
}

void scenery_designer_test::TearDown() {
  release_volume_texture();
  release_grid();
  g_designer = designer_state{};
  g_world.scenery_name[0] = 0;
  fs_set_working_folder(previous);
  std::error_code ignored;
  if (!root.empty()) {
    // Files made read-only by a test go too.
    for (const auto& entry : stdfs::recursive_directory_iterator(root, ignored))
      stdfs::permissions(entry.path(), stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
    stdfs::remove_all(root, ignored);
  }
}

void scenery_designer_test::write_file(const std::string& relative, const std::string& bytes) const {
  const stdfs::path p = stdfs::path(root) / relative;
  stdfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void scenery_designer_test::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  write_file(relative, std::string(bytes.begin(), bytes.end()));
}

bool scenery_designer_test::file_exists(const std::string& relative) const {
  return stdfs::exists(stdfs::path(root) / relative);
}

std::string scenery_designer_test::read_file(const std::string& relative) const {
  std::ifstream in(stdfs::path(root) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int scenery_designer_test::log_count(const char* text) {
  int n = 0;
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + 1, text)) ++n;
  return n;
}

void scenery_designer_test::write_scenery(int32_t rows, int32_t cols, const std::vector<int16_t>& heights, double south,
                                  double north) {
  write_file("scenery/Design/grid.hdr", elevation_header_text(0.0, south, 0.01, north, rows, cols, -64, 1024));
  write_file("scenery/Design/grid.bin", matrix_bytes(heights));
}

void scenery_designer_test::hold_matrix(int32_t rows, int32_t cols, const std::vector<int16_t>& heights) {
  designer_state& d = g_designer;
  d.rows = rows;
  d.cols = cols;
  d.south = 0.0f;
  d.north = 30.0f * static_cast<float>(rows) / 111120.0f;
  d.cell_size = 30.0f;
  d.heights.reset(new int16_t[heights.size()]);
  std::copy(heights.begin(), heights.end(), d.heights.get());
  find_height_range();
  build_colour_tables();
}

std::vector<int16_t> scenery_designer_test::held_heights() {
  const designer_state& d = g_designer;
  if (!d.heights) return {};
  return std::vector<int16_t>(d.heights.get(), d.heights.get() + static_cast<size_t>(d.rows) * d.cols);
}

std::vector<uint8_t> matrix_bytes(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    const auto u = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

std::vector<grid_vertex> grid_vertices() {
  void* bits = nullptr;
  if (!g_designer.vertices || g_designer.vertices->lock(0, 0, &bits, 0) != S_OK) return {};
  const auto* v = static_cast<const grid_vertex*>(bits);
  std::vector<grid_vertex> out(v, v + g_designer.vertex_count);
  g_designer.vertices->unlock();
  return out;
}
