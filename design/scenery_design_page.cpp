// The "Scenery Design" page, a root page of the GUI: choose a scenery folder
// or name a new one, set its area by dragging the corners on the area map
// or typing the bounds, set its grid size, and apply: the folder, an
// elevation header and a matrix of zeros are written and the scenery index
// rebuilt, so the elevation and texture editors can open it.
//
// The page holds nothing but its rects; the scenery, bounds and grid sizes
// live in the designer's state. Page units: X and Y are the overlay's half
// extents, the map child sits in a square of u = min(X, Y).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_files.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "terrain/elevation_files.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

// The page's own events, sent to itself.
constexpr int event_read_header = 15;
constexpr int event_apply = 16;
// Answer codes of the GUI's message box.
constexpr int32_t answer_select = 1;
constexpr int32_t answer_create = 2;
constexpr int32_t box_notice = 1;
constexpr int32_t box_text = 2;
constexpr int32_t box_folders = 6;

constexpr int32_t go_to_image = 405;
constexpr int32_t menu_bar_command = 1;
constexpr float metres_per_degree = 111120.0f;
// Of a typed name, this many characters are looked at.
constexpr size_t typed_name_limit = 128;
constexpr const char* notice_caption = "Scenery Design";

// Rect slots (array 0): the buttons, then the seven field rows.
enum slot : int32_t { slot_caption = 0, slot_go_to, slot_select, slot_create, slot_apply, slot_keep, slot_fields };
enum row : int32_t { row_west = 0, row_east, row_north, row_south, row_points_x, row_points_y, row_resolution };
constexpr const char* row_labels[] = {"Min East (Left)",    "Max East (Right)",   "Max North (Top)",
                                      "Min North (Bottom)", "Number of points X", "Number of points Y",
                                      "Resolution (meter)"};

gui_window* top_of(gui_window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

void notice(gui_window* w, const char* text) {
  gui* root = dynamic_cast<gui*>(top_of(w));
  (root ? root : &g_gui)->message_box(w, notice_caption, text, box_notice, 0, "");
}

template <typename... values>
void notice(gui_window* w, const char* format, values... v) {
  char text[overlay_text_size];
  // A longer notice is cut to what the box holds.
  if (std::snprintf(text, sizeof text, format, v...) < 0) text[0] = 0;
  notice(w, static_cast<const char*>(text));
}

// The program's own OK/Cancel question box, modal over the main window.
bool confirmed(const char* question) {
  return message_box(g_app.main_window, question, g_app.product_name, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind, const char* text = nullptr) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  if (!r) return nullptr;
  r->set_kind(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  if (kind != rk_large_button) r->font_4 = 1;
  if (kind == rk_label) {
    r->centred = 0;
    r->left_aligned = 1;
  }
  return r;
}

gui_rect* field(gui_window* w, int32_t row) { return w->rect_slot(0, slot_fields + row); }

void show(gui_window* w, int32_t row, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  if (gui_rect* r = field(w, row)) r->set_text(text);
}

void show_count(gui_window* w, int32_t row, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  if (gui_rect* r = field(w, row)) r->set_text(text);
}

// A field as typed; what does not read as a number leaves the value.
float read_float(gui_window* w, int32_t row, float value) {
  const gui_rect* r = field(w, row);
  if (r) std::sscanf(r->get_text(), "%f", &value);
  return value;
}

int32_t read_count(gui_window* w, int32_t row, int32_t value) {
  const gui_rect* r = field(w, row);
  if (r) std::sscanf(r->get_text(), "%d", &value);
  return value;
}

void show_bounds(gui_window* w, const char* format) {
  const designer_state& d = g_designer;
  show(w, row_west, format, d.west);
  show(w, row_east, format, d.east);
  show(w, row_north, format, d.north);
  show(w, row_south, format, d.south);
}

// The bounds with six decimals as the header gives them (a float holds
// 43.1 as 43.099998...), or as the shortest decimal of a value given here.
void show_bounds_as_written(gui_window* w) {
  const designer_state& d = g_designer;
  const std::pair<int32_t, float> rows[] = {
      {row_west, d.west}, {row_east, d.east}, {row_north, d.north}, {row_south, d.south}};
  const int32_t lines[] = {header_line_west, header_line_east, header_line_north, header_line_south};
  for (size_t k = 0; k < std::size(rows); ++k)
    if (gui_rect* r = field(w, rows[k].first)) r->set_text(designer_bound_text(lines[k], rows[k].second).c_str());
}

void show_caption(gui_window* w) {
  char text[96];
  std::snprintf(text, sizeof text, "Edit Scenery - %s", g_designer.scenery_name);
  if (gui_rect* r = w->rect_slot(0, slot_caption)) r->set_text(text);
}

bool grid_lines_allowed(int32_t n) { return n >= min_grid_lines && n <= max_grid_lines; }

// Bounds the terrain can read back: finite, on the globe, not empty.
bool area_allowed(float west, float south, float east, float north) {
  for (float v : {west, south, east, north})
    if (!std::isfinite(v)) return false;
  return west >= -180.0f && east <= 180.0f && west < east && south >= -90.0f && north <= 90.0f && south < north;
}

// The cell size follows the bounds and the rows; rows no grid can have
// leave it as it was.
void update_cell_size(int32_t rows) {
  designer_state& d = g_designer;
  if (grid_lines_allowed(rows)) d.cell_size = (d.north - d.south) * metres_per_degree / static_cast<float>(rows);
}

// A scenery folder name that stays one folder under "scenery" and fits the
// designer's name field whole.
bool plain_scenery_name(const char* name) {
  const size_t n = strnlen(name, designer_name_size);
  return n < designer_name_size && is_safe_file_name(name) && !std::strpbrk(name, "*?");
}

// Names given here are plain scenery names, which fit.
void set_scenery_name(const char* name) {
  const size_t n = strnlen(name, sizeof g_designer.scenery_name - 1);
  std::memcpy(g_designer.scenery_name, name, n);
  g_designer.scenery_name[n] = 0;
}

std::string scenery_folder() { return std::string("scenery\\") + g_designer.scenery_name; }

// ---------------------------------------------------------------- building

void build(gui_window* w) {
  const float X = g_overlay.base_text_scale_x, Y = g_overlay.base_text_scale_y, u = std::min(X, Y);
  w->clear();
  w->open = 1;
  w->set_frame(-X, -Y, X, Y, wk_panel);

  gui_rect* r = add(w, -0.98f * X, -0.92f * Y, -0.88f * X, -0.8f * Y, rk_large_button);
  if (r) g_overlay.load_resource_texture(go_to_image, &r->texture, 0);
  w->set_rect_slot(0, slot_go_to, r);
  r = add(w, -0.95f * X, 0.85f * Y, -0.25f * X, 0.95f * Y, rk_label, "Edit Scenery");
  if (r) {
    r->font_4 = 0;
    r->font_3 = 1;
    r->framed = 1;
    r->set_frame_colour(255, 255, 255, 255);
    r->set_text_colour(255, 255, 255, 255);
  }
  w->set_rect_slot(0, slot_caption, r);
  w->set_rect_slot(0, slot_select, add(w, 0.45f * X, 0.79f * Y, 0.65f * X, 0.87f * Y, rk_button, "Select Existing"));
  w->set_rect_slot(0, slot_create, add(w, 0.7f * X, 0.79f * Y, 0.95f * X, 0.87f * Y, rk_button, "Create New"));
  if ((r = add(w, 0.45f * X, 0.64f * Y, 0.75f * X, 0.7f * Y, rk_label, "Elevation Matrix"))) {
    r->font_4 = 0;
    r->font_3 = 1;
  }
  for (int32_t row = 0; row < 7; ++row) {
    const float y1 = (0.544f - 0.08f * static_cast<float>(row)) * Y, y2 = y1 + 0.06f * Y;
    add(w, 0.45f * X, y1, 0.75f * X, y2, rk_label, row_labels[row]);
    w->set_rect_slot(0, slot_fields + row, add(w, 0.75f * X, y1, 0.9f * X, y2, rk_edit));
  }
  w->set_rect_slot(0, slot_apply, add(w, 0.7f * X, -0.08f * Y, 0.95f * X, 0.004f * Y, rk_button, "Apply Changes"));
  if ((r = add(w, 0.45f * X, -0.08f * Y, 0.65f * X, 0.004f * Y, rk_button, "Keep Matrix Size"))) r->toggle = 1;
  w->set_rect_slot(0, slot_keep, r);

  const designer_state& d = g_designer;
  show_bounds(w, "%4.2f");
  show_count(w, row_points_x, d.points_x);
  show_count(w, row_points_y, d.points_y);
  show(w, row_resolution, "%4.2f", d.cell_size);

  situation& s = g_situation;
  // On a screen taller than 4:3 the square's sides follow the width: the
  // map then stops short of the column of labels and above the Go To
  // button.
  s.child_x1 = -1.0f * u;
  s.child_y1 = std::max(-0.9f * u, -0.78f * Y);
  s.child_x2 = std::min(0.5f * u, 0.43f * X);
  s.child_y2 = 0.8f * u;
  w->open_page(new_scenery_map_page);

  // Opening shows the scenery the scene has loaded (without one, the one
  // last designed).
  if (g_world.scenery_name[0]) set_scenery_name(g_world.scenery_name);
  w->handler(w, event_read_header);
  w->frame_events = 1;
}

// ---------------------------------------------------------------- the area map

// Centres the map on the area (on the camera when it stands inside) at a
// zoom that shows the whole area, and has it pick the scenery again.
void refresh_area_map(gui_window* w) {
  const designer_state& d = g_designer;
  situation& s = g_situation;
  const float span = d.east - d.west;
  if (std::isfinite(span)) s.map_zoom = std::clamp(300.0f / std::max(1.0f, span), map_zoom_least, map_zoom_most);
  s.camera_east = 0.5f * (d.west + d.east);
  s.camera_north = 0.5f * (d.south + d.north);
  const float e = g_world.camera_east, n = g_world.camera_north;
  if (e > d.west && e < d.east && n > d.south && n < d.north) {
    s.camera_east = e;
    s.camera_north = n;
    s.camera_beta = g_scene.heading;
  }
  if (gui_window* map = w->find_page(new_scenery_map_page)) map->handler(map, event_reshown);
}

void read_header(gui_window* w) {
  show_caption(w);
  designer_state& d = g_designer;
  const std::string header =
      plain_scenery_name(d.scenery_name) ? first_file_in_folder(scenery_folder(), "*.hdr") : std::string();
  if (!header.empty()) {
    const std::string file = header.substr(header.find_last_of('\\') + 1);
    const std::string stem = file.substr(0, file.rfind('.'));
    elevation_header h;
    std::string reason;
    if (stem.empty() || stem.size() >= sizeof d.matrix_name) {
      g_app.log_message("Elevation header %s refused: its name is too long", header.c_str());
    } else if (!read_elevation_header(header, h, reason)) {
      g_app.log_message("Elevation header %s refused: %s", header.c_str(), reason.c_str());
    } else {
      std::snprintf(d.matrix_name, sizeof d.matrix_name, "%s", stem.c_str());
      d.west = h.west;
      d.south = h.south;
      d.east = h.east;
      d.north = h.north;
      d.kept_points_y = d.points_y = h.rows;
      d.kept_points_x = d.points_x = h.cols;
      d.header_path = header;
      d.header_read = std::move(h);
    }
  }
  update_cell_size(d.points_y);
  show_bounds_as_written(w);
  show_count(w, row_points_x, d.points_x);
  show_count(w, row_points_y, d.points_y);
  show(w, row_resolution, "%6.4f", d.cell_size);
  refresh_area_map(w);
}

// A corner dragged on the map goes into its fields; then the fields are
// read as they stand.
void take_area_drag(gui_window* w) {
  designer_state& d = g_designer;
  area_drag_state& a = d.area_drag;
  if (!a.changed) return;
  const bool east_side = a.corner == 2 || a.corner == 4;
  const bool north_side = a.corner == 3 || a.corner == 4;
  if (a.corner >= 1 && a.corner <= 4) {
    show(w, east_side ? row_east : row_west, "%6.4f", a.longitude);
    show(w, north_side ? row_north : row_south, "%6.4f", a.latitude);
  }
  d.west = read_float(w, row_west, d.west);
  d.east = read_float(w, row_east, d.east);
  d.north = read_float(w, row_north, d.north);
  d.south = read_float(w, row_south, d.south);
  d.points_x = read_count(w, row_points_x, d.points_x);
  d.points_y = read_count(w, row_points_y, d.points_y);
  update_cell_size(d.points_y);
  show(w, row_resolution, "%6.4f", d.cell_size);
  a.changed = 0;
}

// ---------------------------------------------------------------- applying

// The area and grid the fields give, checked before anything is written.
struct planned_grid {
  float west, south, east, north;
  int32_t rows, cols;
};

bool plan_grid(gui_window* w, bool keep, planned_grid& p) {
  const designer_state& d = g_designer;
  p.west = read_float(w, row_west, d.west);
  p.east = read_float(w, row_east, d.east);
  p.north = read_float(w, row_north, d.north);
  p.south = read_float(w, row_south, d.south);
  if (!area_allowed(p.west, p.south, p.east, p.north)) {
    notice(w, "The area needs bounds on the globe with Min East below Max East and Min North below Max North");
    return false;
  }
  if (keep) {
    // The kept matrix keeps its columns spaced like its rows in degrees:
    // the east-west span follows from its counts, about the same middle.
    p.rows = d.kept_points_y;
    p.cols = d.kept_points_x;
    if (!grid_lines_allowed(p.rows) || !grid_lines_allowed(p.cols)) {
      notice(w, "The kept matrix of %d x %d points cannot be used", p.cols, p.rows);
      return false;
    }
    // In the decimals the fields and the header give, so that bounds that
    // already fit the counts come out as they were.
    const double west = designer_bound_degrees(header_line_west, p.west);
    const double east = designer_bound_degrees(header_line_east, p.east);
    const double south = designer_bound_degrees(header_line_south, p.south);
    const double north = designer_bound_degrees(header_line_north, p.north);
    const double middle = 0.5 * (west + east);
    const double span = static_cast<double>(p.cols) * (north - south) / static_cast<double>(p.rows);
    p.west = static_cast<float>(middle - 0.5 * span);
    p.east = static_cast<float>(middle + 0.5 * span);
    if (!area_allowed(p.west, p.south, p.east, p.north)) {
      notice(w, "The kept matrix would reach beyond the globe here");
      return false;
    }
    return true;
  }
  p.rows = read_count(w, row_points_y, d.points_y);
  if (!grid_lines_allowed(p.rows)) {
    notice(w, "The number of points Y must lie between %d and %d", min_grid_lines, max_grid_lines);
    return false;
  }
  // Columns spaced like the rows in degrees.
  const double cols = static_cast<double>(p.rows) / std::max(0.01f, p.north - p.south) * (p.east - p.west);
  if (!(cols >= min_grid_lines && cols < max_grid_lines + 1.0)) {
    notice(w, "This area would need %.0f points X: they must lie between %d and %d", cols, min_grid_lines,
           max_grid_lines);
    return false;
  }
  p.cols = static_cast<int32_t>(cols);
  return true;
}

void apply(gui_window* w) {
  designer_state& d = g_designer;
  const gui_rect* keep_toggle = w->rect_slot(0, slot_keep);
  const bool keep = keep_toggle && keep_toggle->checked;
  planned_grid p{};
  if (!plan_grid(w, keep, p)) return;
  d.west = p.west;
  d.south = p.south;
  d.east = p.east;
  d.north = p.north;
  if (!keep) {
    d.points_x = p.cols;
    d.points_y = p.rows;
  }
  update_cell_size(p.rows);
  show_bounds_as_written(w);
  show_count(w, row_points_x, d.points_x);
  show_count(w, row_points_y, d.points_y);
  show(w, row_resolution, "%3.1f", d.cell_size);

  const std::string folder = scenery_folder();
  const bool created = !fs_is_directory(folder);
  if (created && !fs_create_directories(folder)) {
    notice(w, "Scenery [%s] could not be created", d.scenery_name);
    return;
  }
  const std::string header = designer_matrix_path(".hdr"), matrix = designer_matrix_path(".bin");
  const bool write_header = !fs_exists(header) || confirmed("Elevation Header Exists, do you want to overwrite it ?");
  // A kept matrix is never written over; only a missing one is made.
  const bool write_matrix =
      !fs_exists(matrix) || (!keep && confirmed("Elevation Matrix Exists, do you want to overwrite it ?"));
  std::string unwritten;
  if (write_header) {
    if (!write_elevation_header(p.rows, p.cols))
      unwritten = fs_native_path(header);
    else if (!keep) {
      d.kept_points_x = p.cols;
      d.kept_points_y = p.rows;
    }
  }
  if (write_matrix && !write_zero_matrix(p.rows, p.cols)) unwritten += (unwritten.empty() ? "" : " and ") + fs_native_path(matrix);
  g_world.index_scenery();
  refresh_area_map(w);
  if (!unwritten.empty())
    notice(w, "Could not write %s", unwritten.c_str());
  else if (created)
    notice(w, "Scenery [%s] created", d.scenery_name);
}

// ---------------------------------------------------------------- clicks and answers

void click(gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  if (!r) return;
  gui* root = dynamic_cast<gui*>(top_of(w));
  gui& g = root ? *root : g_gui;
  if (r == w->rect_slot(0, slot_go_to)) {
    // The user's own vehicle goes to the point, or the free camera when there
    // is none; every other vehicle stays where it lies on the globe.
    const situation& s = g_situation;
    g_world.move_to_geo_position(s.cursor_east, s.cursor_north, g_world.camera_altitude);
    g_overlay.gui_command = menu_bar_command;
  } else if (r == w->rect_slot(0, slot_select)) {
    g.message_box(w, "Select Existing Scenery", "Please select existing scenery", box_folders, answer_select,
                  "scenery\\*.*");
  } else if (r == w->rect_slot(0, slot_create)) {
    g.message_box(w, "Create New Scenery", "Please enter scenery name", box_text, answer_create, "New_Scenery");
  } else if (r == w->rect_slot(0, slot_apply)) {
    if (fs_is_directory(scenery_folder()))
      w->handler(w, event_apply);
    else
      notice(w, "Scenery [%s] does not exist", g_designer.scenery_name);
  }
}

void refuse_name(gui_window* w, const char* name) {
  notice(w, "A scenery name is one plain folder name of at most %d characters: [%s]", designer_name_size - 1, name);
}

void answered(gui_window* w) {
  if (!g_overlay.message_answer) return;
  const char* given = g_overlay.message_input;
  if (g_overlay.message_tag == answer_select) {
    if (!plain_scenery_name(given)) return refuse_name(w, given);
    set_scenery_name(given);
    w->handler(w, event_read_header);
  } else if (g_overlay.message_tag == answer_create) {
    char name[typed_name_limit + 1];
    const size_t n = strnlen(given, typed_name_limit);
    std::memcpy(name, given, n);
    name[n] = 0;
    std::replace(name, name + n, ' ', '_');
    if (!name[0]) return;
    if (!plain_scenery_name(name)) return refuse_name(w, name);
    set_scenery_name(name);
    show_caption(w);
    if (fs_is_directory(scenery_folder()))
      notice(w, "Scenery [%s] already exists", name);
    else
      w->handler(w, event_apply);
  }
}

}  // namespace

void scenery_design_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: take_area_drag(window); break;
    case event_answered: answered(window); break;
    case event_read_header: read_header(window); break;
    case event_apply: apply(window); break;
    default: break;
  }
}
