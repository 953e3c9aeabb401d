/*
 * Drives a GUI tree without a display, and gives tests scratch files and folders. The driver hooks
 * its fixed-cell fonts, clock and modifier keys into the global GUI context, so its static fields
 * are the state that the GUI code reads. A press or move goes through one path: refresh the tree's
 * transforms, map the window's point to root units, then call the root's mouse entry. The folder
 * class changes the working folder of the whole process and changes it back on destruction.
 */
#include "support_gui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"

namespace {

constexpr int32_t cell_w = 8, cell_h = 16;
constexpr float base_x = 2.0f, base_y = 1.5f;

// The GUI context takes plain function pointers, which is why the clock and the modifiers are
// static fields that outlive any one driver.
uint32_t fake_clock() { return gui_driver::clock; }
bool fake_shift() { return gui_driver::shift; }
bool fake_control() { return gui_driver::control; }

void centre_of(const gui_rect& r, float& x, float& y) {
  float x1, y1, x2, y2;
  r.shown_corners(x1, y1, x2, y2);
  x = (x1 + x2) * 0.5f;
  y = (y1 + y2) * 0.5f;
}

}  // namespace

uint32_t gui_driver::clock = 100000;
bool gui_driver::shift = false;
bool gui_driver::control = false;

// "ab\nc" gives 2 lines with a longest of 2, so 16 x 32 pixels. Empty text is still one line high
// and 0 wide, and a carriage return takes no cell.
bool cell_fonts::text_extent(int32_t, const char* text, int32_t* width, int32_t* height) const {
  if (!text || !width || !height) return false;
  int32_t longest = 0, line = 0, lines = 1;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      line = 0;
    } else if (*p != '\r') {
      longest = std::max(longest, ++line);
    }
  }
  *width = longest * cell_w;
  *height = lines * cell_h;
  return true;
}

// Rounds to the nearest gap between cells: px 11 gives index 1, px 12 gives 2. The clamp holds
// points left of the text at 0 and points past its end at the length; null text gives 0.
int32_t cell_fonts::char_index_at(int32_t, const char* text, float px, float) const {
  const int32_t n = static_cast<int32_t>(std::strlen(text ? text : ""));
  return std::clamp(static_cast<int32_t>(px / cell_w + 0.5f), 0, n);
}

int event_log::count(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

// The modifiers go back to up for each driver, but the clock runs on from wherever the last test
// left it.
gui_driver::gui_driver() {
  g_gui_context.reset();
  g_gui_context.fonts = &fonts_;
  g_gui_context.clock_ms = fake_clock;
  g_gui_context.shift_down = fake_shift;
  g_gui_context.control_down = fake_control;
  shift = control = false;
  g_overlay.base_text_scale_x = base_x;
  g_overlay.base_text_scale_y = base_y;
  g_app.color_scheme = 0;
}

// The fonts are a member of this object, so the context must drop its pointer before they are
// destroyed.
gui_driver::~gui_driver() {
  g_gui_context.reset();
  g_gui_context.fonts = nullptr;
  g_gui_context.clock_ms = nullptr;
  g_gui_context.shift_down = nullptr;
  g_gui_context.control_down = nullptr;
}

void gui_driver::refresh(gui_window& root) {
  // The 2D view: root units to clip coordinates.
  root.dirty = 1;
  root.update_transforms(mat4_scaling(1.0f / base_x, 1.0f / base_y, 1.0f));
}

// Multiplies the point as a row vector, so the translation is in row 3; z is taken as 0. It reads
// the window's stored world matrix, so refresh must come first.
void gui_driver::to_root(const gui_window& w, float x, float y, float& rx, float& ry) {
  const mat4& m = w.world;
  const float ux = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
  const float uy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
  rx = ux / base_x;
  ry = uy / base_y;
}

// A window's own rects are tried before its children. The owner is written on a hit alone and
// keeps its old value when nothing is found.
gui_rect* gui_driver::find(gui_window& root, int32_t kind, const char* text, gui_window** owner) {
  for (int32_t i = 0; i < root.rect_count; ++i) {
    gui_rect* r = root.rect_at(i);
    if (r->kind == kind && (!text || std::strcmp(r->get_text(), text) == 0)) {
      if (owner) *owner = &root;
      return r;
    }
  }
  for (int32_t i = 0; i < root.child_count; ++i)
    if (gui_rect* r = find(*root.child_at(i), kind, text, owner)) return r;
  return nullptr;
}

bool gui_driver::press(gui_window& root, gui_window& w, const gui_rect& r) {
  float x, y;
  centre_of(r, x, y);
  return press_at(root, w, x, y);
}

bool gui_driver::press_at(gui_window& root, gui_window& w, float x, float y) {
  refresh(root);
  float rx, ry;
  to_root(w, x, y, rx, ry);
  return root.mouse_down(rx, ry);
}

void gui_driver::move_to(gui_window& root, gui_window& w, float x, float y) {
  refresh(root);
  float rx, ry;
  to_root(w, x, y, rx, ry);
  root.mouse_move(rx, ry);
}

void gui_driver::release(gui_window& root) { root.mouse_up(); }

// The release follows whether or not the press was taken, so no press is left hanging for the next
// step.
void gui_driver::click(gui_window& root, gui_window& w, const gui_rect& r) {
  press(root, w, r);
  release(root);
}

std::vector<std::string> list_rows(const gui_window& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.rect_count; ++i)
    if (list.rect_at(i)->kind == rk_row) out.push_back(list.rect_at(i)->get_text());
  return out;
}

// The process id in the name keeps test programs that run at once apart; the same name used twice
// in one process overwrites the file.
std::string write_fixture(const char* name, const std::string& bytes) {
  const std::string path = fs_temp_folder() + "/korrin_gui_" + std::to_string(::getpid()) + "_" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

namespace {

// Numbers the folders within a process, so that two of them never share a path.
int work_folder_count = 0;

}  // namespace

work_folder::work_folder() {
  char here[4096] = {};
  if (::getcwd(here, sizeof here)) before_ = here;
  path_ = fs_temp_folder() + "/korrin_gui_work_" + std::to_string(::getpid()) + "_" + std::to_string(++work_folder_count);
  // An earlier process with the same id may have left a folder here, and the test counts on an
  // empty one.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  if (::chdir(path_.c_str()) != 0) path_.clear();
}

work_folder::~work_folder() {
  // Leaves the folder before deleting it. If the way back fails, the folder stays on disk rather
  // than being removed from under the process.
  if (!before_.empty() && ::chdir(before_.c_str()) != 0) return;
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void work_folder::write(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void work_folder::make_folder(const std::string& relative) const {
  std::filesystem::create_directories(std::filesystem::path(path_) / relative);
}

bool work_folder::exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

