// The vehicle gallery: the pictures of the vehicle index in a grid of 4 by 4,
// scrolled a column at a time by the slider or the wheel; a press on a
// picture puts that vehicle in place of the own one.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_loader.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

constexpr int32_t rows = 4, columns = 4;
constexpr int32_t cell_count = rows * columns;
// Entries one scroll moves: a column.
constexpr int32_t scroll_step = rows;
// The cells in rect slot array 0 (slot row x 4 + column); the slider in
// child slot array 0.
constexpr int32_t cell_array = 0;
constexpr int32_t slot_slider = 0;
// Written by per_frame into cells past the end of the index and compared by pick, so both must use
// this same text.
constexpr const char* empty_cell = "Empty";
// Texels of a cell's picture.
constexpr uint32_t picture_width = 200, picture_height = 150;

// x0 and y0 are the top left corner of the first cell, w and h the size of a cell, and m half the
// gap between neighbours. build sets them once and per_frame reads them again to move cells
// between columns.
struct gallery_layout {
  float x0 = 0, y0 = 0, w = 0, h = 0, m = 0;
};
gallery_layout layout;
// Index entry shown in the top left cell.
int32_t first_entry = 0;
// Columns the slider has been followed so far; slider_dragged moves it towards the slider's
// position one at a time.
int32_t slider_step = 0;
// Requests left by the input handlers and by build. Only per_frame acts on them, so cells are
// moved and pictures loaded in one place.
bool refill = false, scroll_forward = false, scroll_back = false;
// Rect indexes of the cells: [cells_begin, cells_end).
int32_t cells_begin = 0, cells_end = 0;

int32_t entry_count() { return std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity); }

// A slot stands for a place in the grid, not for a fixed rect: rotate_columns changes which rect
// each slot holds.
gui_rect* cell(const gui_window* w, int32_t row, int32_t column) {
  return w->rect_slot(cell_array, row * columns + column);
}

// With a width of 0.2 and m of 0.02 the columns lie 0.24 apart, so column 2 starts 0.48 to the
// right of x0.
float column_x(int32_t c) { return layout.x0 + static_cast<float>(c) * (layout.w + 2 * layout.m); }

void build(gui_window* w) {
  const float hw = g_overlay.base_text_scale_x, hh = g_overlay.base_text_scale_y;
  layout = {-0.45f * hw, 0.55f * hh, 0.2f * hw, 0.2f * hh, 0.02f * hw};
  w->clear();
  w->open = 1;
  const float x1 = -0.5f * hw, y1 = -0.7f * hh, x2 = 0.5f * hw, y2 = 0.65f * hh;
  set_bezel_frame(w, x1, y1, x2, y2, "Gellery View - Press picture to select your ship.");
  if (gui_rect* title = w->find_rect_by_kind(rk_caption)) title->set_text_colour(255, 255, 255, 255);
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  for (int32_t kind : {rk_close_box, rk_size_box})
    if (gui_rect* box = w->find_rect_by_kind(kind)) box->set_text_colour(255, 255, 255, 255);
  // The cells are added one after another with nothing between them, so the counts before and
  // after the loop bound their rect indexes. pick relies on this to tell a cell from the caption
  // or the boxes.
  cells_begin = w->rect_count;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const float cx = column_x(c), cy = layout.y0 - static_cast<float>(r) * (layout.h + 2 * layout.m);
      gui_rect* p = add_rect(w, cx, cy - layout.h, cx + layout.w, cy, rk_picture, "");
      p->pressable = p->hover_active = 1;
      p->set_hover_fill_colour(255, 255, 255, 255);
      w->set_rect_slot(cell_array, r * columns + c, p);
    }
  cells_end = w->rect_count;
  gui_window* slider = add_control(w, -0.45f * hw, -0.6f * hh, 0.45f * hw, -0.52f * hh, wk_slider_square);
  w->set_child_slot(0, slot_slider, slider);
  first_entry = 0;
  slider_step = 0;
  refill = true;
  scroll_forward = scroll_back = false;
  w->frame_events = 1;
}

// The old texture goes first, so that a rejected name, an overlong path or a failed load all end
// at the default picture below.
void load_cell_picture(gui_rect* p, const char* name) {
  gui_rect::assign_texture(&p->texture, nullptr);
  char path[vehicle_folder_size + 32];
  const int n = std::snprintf(path, sizeof path, "vehicles\\%s\\vehicle.jpg", name);
  if (g_app.device && is_safe_file_name(name) && n > 0 && n < static_cast<int>(sizeof path)) {
    gfx_texture_load load;
    load.width = picture_width;
    load.height = picture_height;
    load.mip_levels = 1;
    gfx_texture* t = nullptr;
    if (gfx_create_texture_from_file_ex(g_app.device, fs_native_path(path).c_str(), load, nullptr, &t) == S_OK && t) {
      gui_rect::assign_texture(&p->texture, t);
      // The cell has been given the texture, so the reference that the load handed to this
      // function is released.
      t->release();
    }
  }
  if (!p->texture) g_overlay.load_resource_texture(default_vehicle_picture, &p->texture, 0);
}

// Every column takes the cells of the column `k` to its right (k = 1) or
// left (k = -1), so that loaded pictures move with their entries.
void rotate_columns(gui_window* w, int32_t k) {
  for (int32_t r = 0; r < rows; ++r) {
    // The row is copied first because the second loop overwrites slots it has yet to read. For k =
    // 1 columns 0 to 3 take 1, 2, 3, 0, and for k = -1 they take 3, 0, 1, 2; adding columns keeps
    // the remainder from going negative.
    gui_rect* row_cells[columns];
    for (int32_t c = 0; c < columns; ++c) row_cells[c] = cell(w, r, c);
    for (int32_t c = 0; c < columns; ++c)
      w->set_rect_slot(cell_array, r * columns + c, row_cells[(c + k + columns) % columns]);
  }
}

// Does one thing a frame: a scroll only turns the columns and moves first_entry, and the refill
// waits for a later frame without a pending scroll.
void per_frame(gui_window* w) {
  const int32_t count = entry_count();
  if (scroll_forward) {
    rotate_columns(w, 1);
    scroll_forward = false;
    refill = true;
    // The last step can be shorter than a column. With 18 entries and first_entry at 12 it goes to
    // 14, not 16, and with fewer than 4 entries it stays at 0.
    first_entry = std::max(0, std::min(count - scroll_step, first_entry + scroll_step));
    return;
  }
  if (scroll_back) {
    rotate_columns(w, -1);
    scroll_back = false;
    refill = true;
    first_entry = std::max(0, first_entry - scroll_step);
    return;
  }
  if (!refill) return;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      gui_rect* p = cell(w, r, c);
      if (!p) continue;
      // Entries run down each column, then on to the next. With first_entry at 8, row 1 of column
      // 2 shows entry 8 + 8 + 1 = 17.
      const int32_t e = first_entry + columns * c + r;
      if (e < count) {
        const char* name = g_world.vehicle_names[static_cast<size_t>(e)].data();
        // The cell's text tells which picture it holds. After a full column's scroll the turned
        // cells already carry the right names, so only the column that came round from the other
        // side is loaded.
        if (std::strcmp(p->get_text(), name) != 0) load_cell_picture(p, name);
        p->set_text(name);
      } else {
        gui_rect::assign_texture(&p->texture, nullptr);
        p->set_text(empty_cell);
      }
      // A turned rect still has the corners of its former column, so it is moved to the column of
      // its slot. Its height stays, as cells never change rows.
      p->set_corners(column_x(c), p->y1, column_x(c) + layout.w, p->y2);
    }
  refill = false;
}

void slider_dragged(gui_window* w) {
  const gui_window* slider = w->child_slot(0, slot_slider);
  if (!slider || w->active_child() != slider) return;
  const int32_t count = entry_count();
  // The slider's value of up to 255 is turned into a number of columns: with 40 entries, 255 gives
  // 10 and 127.5 gives 5.
  const int32_t d = static_cast<int32_t>(slider->slider_value() * static_cast<float>(count) / (scroll_step * 255.0f));
  if (d > slider_step) {
    if (first_entry < count - scroll_step) scroll_forward = true;
    ++slider_step;
  } else if (d < slider_step) {
    if (first_entry > 0) scroll_back = true;
    slider_step = std::max(0, slider_step - 1);
  }
}

// Turning the wheel forward goes towards the start of the index. Like the slider it only leaves a
// request, and none at either end.
void wheel(gui_window* w, bool forward) {
  const int32_t count = entry_count();
  if (forward && first_entry > 0) scroll_back = true;
  if (!forward && first_entry < count - scroll_step) scroll_forward = true;
  // An empty index would divide by zero without the lower bound of 1.
  if (gui_window* slider = w->child_slot(0, slot_slider))
    slider->set_slider_value(255.0f * static_cast<float>(first_entry) / static_cast<float>(std::max(count, 1)));
  g_app.gui_has_wheel = 1;
}

void pick(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  const int32_t at = pressed ? w->index_of(pressed) : -1;
  if (at < cells_begin || at >= cells_end) return;
  char name[vehicle_name_size];
  std::snprintf(name, sizeof name, "%s", pressed->get_text());
  // A press on an empty cell closes the gallery and leaves the scene as it was.
  if (std::strcmp(name, empty_cell) == 0) {
    w->close();
    return;
  }
  const vehicle* own = g_scene.own_vehicle;
  const int32_t own_index = own_vehicle_position();
  // Only an own vehicle that is not remotely driven is replaced. In the other cases the picked one
  // is added beside those present, and a failure on either path leaves the page open.
  if (own && own_index >= 0 && own->remote_driven == 0) {
    // The new vehicle loads before the own one goes: a failed load keeps it.
    if (!g_scene.replace_vehicle_with_status(own_index, name)) return;
    announce_removed_vehicle(own_index);
  } else if (!g_scene.add_vehicle_with_status(name)) {
    return;
  }
  // The new vehicle is taken to be the last one present, after a replacement as well as after an
  // addition.
  if (vehicle* v = scene_vehicle_at(g_scene.present_vehicle_count() - 1)) place_added_vehicle(*v);
  announce_added_vehicle();
  w->close();
}

}  // namespace

int32_t gallery_first_entry() { return first_entry; }

void vehicle_gallery_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_frame: per_frame(window); break;
    case event_click: pick(window); break;
    case event_child_dragged: slider_dragged(window); break;
    case event_wheel_forward: wheel(window, true); break;
    case event_wheel_back: wheel(window, false); break;
    default: break;
  }
}
