/*
 * Gives each scenery designer test a private temporary folder as its working folder and resets the
 * shared g_designer, g_app and g_world around it. Elevation data reaches the designer in two ways:
 * write_scenery puts a header and a binary matrix on disk for a load to find, while hold_matrix
 * fills g_designer directly. The free functions serve display tests: open_designer_window sets up
 * a window and device, read_back_square copies the drawn pixels out, and close_designer_window
 * takes down whatever was made, even after a failed opening.
 */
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
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_resources.h"
#include "platform/gfx/gfx_system.h"
#include "platform/win/win.h"
#include "terrain/elevation_files.h"

namespace stdfs = std::filesystem;

void scenery_designer_test::SetUp() {
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_designer_XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so root is taken from pattern afterwards. If this
  // assertion fails, root stays empty and TearDown, which GoogleTest still runs, skips the
  // cleanup.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  stdfs::create_directories(stdfs::path(root) / "scenery" / "Design");
  g_app.log_text[0] = 0;
  g_app.max_volume_size = 0;
  g_world.scenery_name[0] = 0;
  // Released while g_designer still holds what an earlier test left, before the assignment below
  // replaces it.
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
  // The working folder moves out of the tree before the tree is deleted.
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
  // A file that cannot be opened reads as an empty string, just like an empty file; file_exists
  // tells them apart.
  std::ifstream in(stdfs::path(root) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int scenery_designer_test::log_count(const char* text) {
  int n = 0;
  // Searching on from p + 1 counts overlapping matches: "aa" occurs twice in "aaa". The text must
  // not be empty, since an empty one matches everywhere, the terminator included.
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
  // Degrees that give 30 m rows at 111120 m a degree: 4 rows are 120 m, about 0.00108 degrees.
  d.north = 30.0f * static_cast<float>(rows) / 111120.0f;
  d.cell_size = 30.0f;
  // The vector must hold rows x cols values, because held_heights reads that many back.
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
    // Going through unsigned keeps the bit pattern: -2 becomes 0xFFFE and is stored as FE, FF.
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

bool open_designer_window(const char* class_name, uint32_t side, std::string& why) {
  set_headless(false);
  if (!win_init()) {
    why = "no display";
    return false;
  }
  gfx_reset_test_hooks();
  window_class cls;
  cls.proc = def_window_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", class_name);
  register_class(cls);
  g_app.main_window = create_window(0, class_name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(side),
                                    static_cast<int>(side), nullptr);
  if (!g_app.main_window || !g_app.create_device()) {
    ADD_FAILURE() << "the window or its device was not made";
    why = "no window or device";
    return false;
  }
  if (g_app.device->is_null()) {
    why = "no GL device";
    return false;
  }
  g_app.set_default_states(true);
  return true;
}

void close_designer_window(const char* class_name) {
  // Textures go before the device, the device before its window, and the class last, once its
  // window is gone.
  g_app.release_cached_textures();
  if (g_app.device) g_app.release_device();
  if (g_app.main_window) destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  unregister_class(class_name);
}

std::vector<uint32_t> read_back_square(uint32_t side) {
  gfx_device* device = g_app.device;
  // A failure below still returns this full-size picture in black, so callers can index it.
  std::vector<uint32_t> out(static_cast<size_t>(side) * side, 0);
  gfx_surface* back = nullptr;
  gfx_surface* copy = nullptr;
  if (!device || device->get_back_buffer(0, 0, 0, &back) != S_OK) return out;
  if (device->create_offscreen_plain_surface(side, side, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
      device->get_render_target_data(back, copy) == S_OK) {
    gfx_locked_rect locked;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      // Rows are copied one by one because the surface's pitch may be larger than 4 * side bytes.
      for (uint32_t y = 0; y < side; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * side],
                    static_cast<uint8_t*>(locked.bits) + y * static_cast<uint32_t>(locked.pitch), 4 * side);
      copy->unlock_rect();
    }
  }
  if (copy) copy->release();
  back->release();
  // The top byte of X8R8G8B8 carries no colour and may hold anything, so it is cleared for
  // comparisons.
  for (uint32_t& c : out) c &= 0xFFFFFFu;
  return out;
}
