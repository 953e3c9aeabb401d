// The controls built of rects: list boxes, drop-down lists, sliders, the
// scrolling text box and spin box; their layout pass and their operations.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"

namespace {

// Row height per unit of `row_height`, and the gap kept between a row
// scrolled into view and the body's edge, window units.
constexpr float row_unit = 0.08f;
constexpr float view_margin = 0.008f;
constexpr int32_t tab_columns = 16;

// Fallback measurer: gui_context::metrics() hands it out while `fonts` is null. A font kind the
// overlay does not have gives false or index 0, so layout() starts its sizes at zero and guards
// its divisions.
struct overlay_metrics : font_metrics {
  bool text_extent(int32_t font_kind, const char* text, int32_t* width, int32_t* height) const override {
    const texture_font* f = g_overlay.font_of_kind(font_kind);
    return f && f->text_extent(text, width, height);
  }
  int32_t char_index_at(int32_t font_kind, const char* text, float px, float py) const override {
    const texture_font* f = g_overlay.font_of_kind(font_kind);
    return f ? f->char_index_at(0, 0, 1e6f, 1e6f, text, 0, 0, 0, 1, 1, px, py) : 0;
  }
};

const overlay_metrics the_overlay_metrics;

// Takes null, so results of rect_at and last_rect can be passed in unchecked.
bool is_row(const gui_rect* r) { return r && r->kind == rk_row; }

// Content units moved per unit of thumb movement: an overflow of 1.2 over a travel of 0.4 gives 3.
// It is 0 when the content fits or the thumb cannot move, so code that divides by it must test for
// 0 first.
float thumb_scale(float overflow, float travel) { return travel > 0 ? std::max(0.0f, overflow / travel) : 0.0f; }

// Turns a row number into an index in the window's rects, which also hold the body, thumb and
// arrows. With body, thumb, row, row, row number 1 is index 3. The counter advances on rows alone
// because && stops before n++ otherwise.
int32_t row_rect_index(const gui_window* w, int32_t row) {
  int32_t n = 0;
  for (int32_t i = 0; i < w->rect_count; ++i)
    if (is_row(w->rect_at(i)) && n++ == row) return i;
  return -1;
}

// Moves the list so that the row's upper edge (scroll_up) or lower edge
// comes just inside the body.
void scroll_row_into_view(gui_window* w, const gui_rect* row, bool upper) {
  gui_rect* body = w->find_rect_by_kind(rk_list_body);
  gui_rect* v = w->find_rect_by_kind(rk_v_thumb);
  if (!body || !v) return;
  // t is how far the thumb must sit below the top of its travel, the inverse of the shift in
  // layout(). With the body's top at 1.0, the row's at 0.6 and a scale of 2, the shift is 0.392
  // and t is 0.196; a travel of 0.5 then gives an offset of 0.304.
  float t = 0;
  if (v->value_scale != 0)
    t = upper ? (body->y2 - row->y2 - view_margin) / v->value_scale
              : (body->y1 + view_margin - row->y1) / v->value_scale;
  const float travel = std::max(0.0f, v->travel);
  // The clamp holds the thumb on its track for rows near either end. Rows do not move here: the
  // caller runs layout() afterwards.
  v->offset_y = v->rest_y = std::clamp(travel - t, 0.0f, travel);
}

bool starts_with(const gui_rect* r, int32_t c) {
  const unsigned char first = static_cast<unsigned char>(r->get_text()[0]);
  // Upper-case text answers to either case of the code: a first letter B (66) matches 66 and 98.
  // Empty text matches nothing.
  return first != 0 && (first == c || first + 32 == c);
}

void step(gui_rect* thumb, bool vertical, float amount) {
  if (!thumb) return;
  float& rest = vertical ? thumb->rest_y : thumb->rest_x;
  float& offset = vertical ? thumb->offset_y : thumb->offset_x;
  // Each direction is checked against the end it moves towards. The caller must run layout() for
  // the content to follow.
  rest = amount >= 0 ? std::min(thumb->travel, rest + amount) : std::max(0.0f, rest + amount);
  offset = rest;
}

// Reads a text file as the text controls show it: tabs to the next column
// of 16, at most `limit` bytes; with `skip_marker` everything up to the
// first '@' and the line break after it is left out. The result is the
// file offset just past the last byte taken.
int64_t read_text(const char* path, bool skip_marker, char* out, int32_t size) {
  // Set before the file is opened, so a missing file leaves an empty string.
  out[0] = 0;
  FILE* f = path ? fs_fopen(path, "rb") : nullptr;
  if (!f) return 0;
  if (skip_marker) {
    int c;
    // Without an '@' this runs to the end of the file and the text comes out empty.
    while ((c = std::fgetc(f)) != EOF && c != '@') {
    }
    if (c == '@') {
      c = std::fgetc(f);
      if (c == '\r') c = std::fgetc(f);
      // The break may be CR LF, LF or CR alone; any other character read while looking for it
      // belongs to the text and goes back.
      if (c != '\n' && c != EOF) std::ungetc(c, f);
    }
  }
  // Leaves room for the terminator and one spare byte, so a size of 3 holds one character. Callers
  // must pass at least 2.
  const int32_t limit = size - 2;
  int32_t filled = 0, column = 0;
  int c;
  // The room is tested before reading, so no byte is consumed and then dropped when the buffer is
  // full; the returned offset depends on that.
  while (filled < limit && (c = std::fgetc(f)) != EOF) {
    if (c == '\n' || c == '\r') {
      out[filled++] = static_cast<char>(c);
      column = 0;
    } else if (c == '\t') {
      // Up to the next tab stop; a tab met at a stop leaves nothing.
      while (column % tab_columns != 0 && filled < limit) {
        // A tab after 5 characters adds 11 spaces, fewer if the buffer fills first.
        out[filled++] = ' ';
        ++column;
      }
    } else {
      out[filled++] = static_cast<char>(c);
      ++column;
    }
  }
  out[filled] = 0;
  const int64_t taken = std::ftell(f);
  std::fclose(f);
  return taken < 0 ? 0 : taken;
}

}  // namespace

const font_metrics& gui_context::metrics() const { return fonts ? *fonts : the_overlay_metrics; }

// Places the parts of a control from its thumb offsets, so it must run after a change to an
// offset, the rows or the text. For text and list boxes it applies the scale left by the previous
// pass and then computes a new one, which takes effect at the next pass.
void gui_window::layout() {
  switch (kind) {
    case wk_slider:
    case wk_slider_square:
    case wk_slider_vertical: {
      const bool vertical = kind == wk_slider_vertical;
      gui_rect* thumb = find_rect_by_kind(vertical ? rk_v_thumb : rk_h_thumb);
      gui_rect* first = find_rect_by_kind(rk_track);
      gui_rect* last = find_last_rect_by_kind(rk_track);
      if (!thumb || !first || !last) return;
      if (vertical) {
        // The two track pieces meet the thumb's edges: a thumb from 0.1 to 0.2 with an offset of
        // 0.3 ends the first piece at 0.4 and starts the last at 0.5.
        first->y2 = thumb->y1 + thumb->offset_y;
        last->y1 = thumb->y2 + thumb->offset_y;
      } else {
        first->x2 = thumb->x1 + thumb->offset_x;
        last->x1 = thumb->x2 + thumb->offset_x;
      }
      return;
    }
    case wk_text_box: {
      gui_rect* h = find_rect_by_kind(rk_h_thumb);
      gui_rect* v = find_rect_by_kind(rk_v_thumb);
      gui_rect* t = find_rect_by_kind(rk_text);
      if (!h || !v || !t) return;
      t->offset_x = -(h->offset_x * h->value_scale);
      // y grows upwards, so a thumb at full travel shows the start of the text, and lowering it
      // pushes the text up.
      t->offset_y = (v->travel - v->offset_y) * v->value_scale;
      const int32_t font = t->font_2 ? 2 : 0;
      const font_metrics& m = g_gui_context.metrics();
      int32_t w = 0, hh = 0;
      m.text_extent(font, t->get_text(), &w, &hh);
      // Pixels to units: one unit is 320 pixels across and 240 up.
      const float viewport_w = 640.0f * g_overlay.base_text_scale_x;
      const float viewport_h = 480.0f * g_overlay.base_text_scale_y;
      // The base scale cancels out, leaving w / 320. Text 480 pixels wide in a box 1.2 wide
      // overflows by 1.5 - 1.2 + 0.06 = 0.36; with a travel of 0.9 the scale is 0.4.
      const float over_x = 2.0f * g_overlay.base_text_scale_x * static_cast<float>(w) / viewport_w - (t->x2 - t->x1) + 0.06f;
      const float over_y = 2.0f * g_overlay.base_text_scale_y * static_cast<float>(hh) / viewport_h - (t->y2 - t->y1) + 0.08f;
      h->value_scale = thumb_scale(over_x, h->travel);
      v->value_scale = thumb_scale(over_y, v->travel);
      if (t->multi_line) v->value_scale = std::max(v->value_scale, h->value_scale);
      int32_t cw = 0, ch = 0;
      m.text_extent(font, "*", &cw, &ch);
      // text_box_key sizes its steps by these counts, which cover the whole text rather than the
      // part in view. The lower bound of 1 avoids a division by zero when the font cannot be
      // measured.
      text_columns = w / std::max(cw, 1);
      text_lines = hh / std::max(ch, 1);
      return;
    }
    case wk_list_box: {
      gui_rect* v = find_rect_by_kind(rk_v_thumb);
      gui_rect* body = find_rect_by_kind(rk_list_body);
      if (!v || !body) return;
      const float shift = (v->travel - v->offset_y) * v->value_scale;
      int32_t n = 0;
      for (const auto& r : rects) {
        if (r->kind != rk_row) continue;
        ++n;
        r->offset_y = shift;
        // A row is shown only when it lies wholly inside the body. Its corners keep their
        // unscrolled place; the scroll lives in offset_y.
        r->visible = body->y1 <= r->y1 + shift && r->y2 + shift <= body->y2 ? 1 : 0;
      }
      // With 12 rows, row_height 1 and a travel of 0.5 this is (10 * 0.08 - 0.5) / 0.5 = 0.6. Two
      // rows or fewer give 0, so such a list does not scroll.
      v->value_scale = thumb_scale((static_cast<float>(n) - 2.0f) * row_height * row_unit - v->travel, v->travel);
      return;
    }
    default: return;
  }
}

// Appends to the rows already there; call clear_list first for a fresh list. The exclusion counts
// only when extensions are kept.
void gui_window::fill_list_from_files(const char* pattern, bool keep_extension, const char* exclusion) {
  if (!pattern) return;
  char name[fs_max_name];
  for (const fs_find_data& d : fs_find_all(pattern, fs_find_dots::no)) {
    const size_t length = std::strlen(d.name);
    if (length < 3) continue;
    if (keep_extension) {
      if (exclusion && std::strstr(d.name, exclusion)) continue;
      add_list_item(d.name);
    } else {
      std::snprintf(name, sizeof name, "%s", d.name);
      // Cuts at the first dot, so "map.old.dat" is listed as "map".
      if (char* dot = std::strchr(name, '.')) *dot = 0;
      add_list_item(name);
    }
  }
}

void gui_window::add_list_item(const char* value) {
  if (kind == wk_list_box) {
    const gui_rect* body = find_rect_by_kind(rk_list_body);
    if (body) {
      const gui_rect* last = find_last_rect_by_kind(rk_row);
      // Each row hangs from the lower edge of the one before, the first from the body's top: with
      // the top at 0.9 and row_height 1, rows span 0.82 to 0.9, then 0.74 to 0.82.
      const float top = last ? last->y1 : body->y2;
      add_rect();
      gui_rect* r = last_rect();
      r->set_kind(body->x1, top - row_unit * row_height, body->x2, top, rk_row);
      r->set_text(value);
      // The order here fixes which flag each entry of row_style sets, so the two must change
      // together.
      uint8_t* flags[9] = {&r->font_2, &r->centred, &r->left_aligned, &r->multi_line, &r->font_1,
                           &r->font_5, &r->font_4,  &r->font_6,       &r->font_3};
      for (size_t i = 0; i < 9; ++i) *flags[i] = row_style[i];
    }
  }
  layout();
}

int32_t gui_window::list_item_count() const {
  int32_t n = 0;
  for (const auto& r : rects)
    if (r->kind == rk_row) ++n;
  return n;
}

void gui_window::remove_last_list_item() {
  if (kind != wk_list_box || !find_rect_by_kind(rk_list_body)) return;
  // Only a row goes: a list without rows keeps its scroll bar.
  if (is_row(last_rect())) remove_last_rect();
  layout();
}

void gui_window::clear_list() {
  while (is_row(last_rect())) remove_last_rect();
  // Both hold a rect's index plus one, with 0 for none; left alone they would point at removed
  // rows.
  focus = pressed = 0;
  layout();
}

void gui_window::select_list_item(int32_t index) {
  if (kind != wk_list_box) return;
  // Brings the scale and row offsets up to date before the visibility test and the scrolling below
  // use them.
  layout();
  if (index < 0) {
    pressed = focus = 0;
    return;
  }
  const int32_t i = row_rect_index(this, index);
  // An index past the last row keeps the current selection, whereas a negative one clears it.
  if (i < 0) return;
  pressed = focus = i + 1;
  const gui_rect* row = rect_at(i);
  const gui_rect* body = find_rect_by_kind(rk_list_body);
  // A row already in full view does not scroll; otherwise scroll_up, set by list_key, picks the
  // edge it is brought to.
  if (body && !(body->y1 <= row->y1 + row->offset_y && row->y2 + row->offset_y <= body->y2))
    scroll_row_into_view(this, row, scroll_up != 0);
  layout();
}

void gui_window::select_list_item_by_text(const char* value) {
  if (kind != wk_list_box || !value) return;
  layout();
  for (int32_t i = 0; i < rect_count; ++i) {
    const gui_rect* r = rect_at(i);
    if (!is_row(r) || strcasecmp(r->get_text(), value) != 0) continue;
    pressed = focus = i + 1;
    // Unlike select_list_item, this brings the row to the upper edge even when it is already in
    // view.
    scroll_row_into_view(this, r, true);
    layout();
    return;
  }
}

int32_t gui_window::selected_list_index() const {
  // Gives -1 when the focus is on something other than a row; list_key relies on it to start from
  // row 0.
  if (kind != wk_list_box || !is_row(rect_at(focus - 1))) return -1;
  int32_t n = 0;
  for (int32_t i = 0; i < focus - 1; ++i)
    if (is_row(rect_at(i))) ++n;
  return n;
}

void gui_window::mark_selected_row() {
  if (kind != wk_list_box) return;
  for (int32_t i = 0; i < rect_count; ++i)
    if (gui_rect* r = rect_at(i); is_row(r)) r->font_1 = i == focus - 1 ? 1 : 0;
}

void gui_window::set_all_rows_highlight(bool on) {
  for (const auto& r : rects)
    if (r->kind == rk_row) r->font_1 = on ? 1 : 0;
}

void gui_window::reset_list_scroll() {
  if (gui_rect* v = find_rect_by_kind(rk_v_thumb)) v->offset_y = v->rest_y = 0;
}

void gui_window::set_list_item(int32_t index, const char* value) {
  // A row that does not exist leaves the selected one's text alone.
  if (index < 0 || index >= list_item_count()) return;
  // The row also becomes the selected one and is scrolled into view, which is how the next line
  // finds it.
  select_list_item(index);
  if (gui_rect* r = rect_at(focus - 1); is_row(r)) r->set_text(value);
}

void gui_window::fit_list_to_items() {
  gui_rect* body = find_rect_by_kind(rk_list_body);
  gui_rect* gutter = find_rect_by_kind(rk_track);
  gui_rect* down = find_rect_by_kind(rk_down_arrow);
  gui_rect* up = find_rect_by_kind(rk_up_arrow);
  gui_rect* v = find_rect_by_kind(rk_v_thumb);
  if (!body || !gutter || !down || !up || !v) return;
  const float a = body->x1, b = body->y2, c = body->x2 + 0.06f;
  // A short list keeps the height of four rows. The top left corner stays put and the lower edge
  // moves: 6 rows at row_height 1 below 0.9 put it at 0.42.
  const int32_t k = std::max(4, list_item_count());
  const float f = b - row_height * row_unit * static_cast<float>(k);
  width = c - a;
  height = b - f;
  body->set_corners(a, f, c - 0.06f, b);
  gutter->set_corners(c - 0.06f, f, c, b);
  down->set_corners(c - 0.054f, f + 0.008f, c - 0.006f, f + 0.088f);
  up->set_corners(c - 0.054f, b - 0.088f, c - 0.006f, b - 0.008f);
  v->set_corners(c - 0.054f, f + 0.096f, c - 0.006f, f + 0.176f);
  // What the thumb cannot use: 0.096 for the lower arrow and its gaps, 0.08 for the thumb itself
  // and 0.096 for the upper arrow.
  v->travel = b - f - 0.272f;
  // Full travel is the top of the list, so the first row shows.
  v->offset_y = v->rest_y = v->travel;
  // Four rows at row_height 0.8 are 0.256 high, giving a travel of -0.016 and no thumb.
  v->visible = v->travel >= 0.02f ? 1 : 0;
  layout();
}

// Exchanges the texts between rows and leaves the rects in place, so positions, style flags and
// the focus stay with the place in the list and not with the text.
void gui_window::sort_list() {
  if (kind != wk_list_box) return;
  std::vector<gui_rect*> rows;
  for (const auto& r : rects)
    if (r->kind == rk_row) rows.push_back(r.get());
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      // Equal texts must not be exchanged, or the loop would never end; they keep their order.
      if (strcasecmp(rows[i]->get_text(), rows[i + 1]->get_text()) <= 0) continue;
      std::swap(rows[i]->text, rows[i + 1]->text);
      // The size describes the buffer, which load_text_file fills up to it, so it has to move
      // along with the text.
      std::swap(rows[i]->text_size, rows[i + 1]->text_size);
      exchanged = true;
    }
  }
}

// The pressed row comes before the focused one. The result is never null when no row is selected,
// and otherwise points into the row's own text.
const char* gui_window::selected_item_text() const {
  if (const gui_rect* r = pressed_rect(); is_row(r)) return r->get_text();
  if (const gui_rect* r = rect_at(focus - 1); is_row(r)) return r->get_text();
  return "";
}

void gui_window::list_key(int32_t key) {
  if (kind != wk_list_box) return;
  const int32_t rows = list_item_count();
  const int32_t selected = selected_list_index();
  int32_t delta = 0;
  switch (key) {
    case VK_PRIOR: delta = -10; break;
    case VK_NEXT: delta = 10; break;
    case VK_LEFT:
    case VK_UP: delta = -1; break;
    case VK_RIGHT:
    case VK_DOWN: delta = 1; break;
    default: break;
  }
  if (delta != 0) {
    // An empty list would give the clamp below an upper bound of -1, under its lower one.
    if (rows == 0) return;
    scroll_up = delta < 0 ? 1 : 0;
    // Stops at the ends: page up from row 3 asks for -7 and gets 0. With nothing selected, down
    // starts from -1 and lands on row 0.
    select_list_item(std::clamp(selected + delta, 0, rows - 1));
    return;
  }
  // Trying the next row first lets a repeated key walk through neighbours with the same letter. In
  // Ann, Bob, Ben, Cal the key B gives Bob, then Ben, and then the search from the top returns to
  // Bob.
  if (selected + 1 < rows) {
    const gui_rect* next = rect_at(row_rect_index(this, selected + 1));
    if (next && starts_with(next, key)) {
      char value[rect_text_size];
      std::snprintf(value, sizeof value, "%s", next->get_text());
      select_list_item_by_text(value);
      return;
    }
  }
  for (int32_t i = 0; i < rows; ++i) {
    const gui_rect* r = rect_at(row_rect_index(this, i));
    if (r && starts_with(r, key)) {
      select_list_item(i);
      return;
    }
  }
}

// For sliders value_scale is the value per unit of thumb offset, and layout() leaves it alone: an
// offset of 0.25 at scale 4 reads 1.
float gui_window::slider_value() const {
  if (kind == wk_slider || kind == wk_slider_square) {
    const gui_rect* t = find_rect_by_kind(rk_h_thumb);
    return t ? t->offset_x * t->value_scale : 0.0f;
  }
  if (kind == wk_slider_vertical) {
    const gui_rect* t = find_rect_by_kind(rk_v_thumb);
    return t ? t->offset_y * t->value_scale : 0.0f;
  }
  return 0.0f;
}

void gui_window::set_slider_value(float value) {
  const bool vertical = kind == wk_slider_vertical;
  if (kind != wk_slider && kind != wk_slider_square && !vertical) return;
  gui_rect* t = find_rect_by_kind(vertical ? rk_v_thumb : rk_h_thumb);
  if (!t) return;
  // A value that is not a number would pass the clamp and leave the thumb
  // nowhere: it sits at the start of the track.
  if (!std::isfinite(value)) value = 0.0f;
  // The inverse of slider_value, held to the track: at scale 4 and a travel of 0.5, a value of 1
  // gives 0.25 and a value of 3 gives 0.5. A scale of 0 puts the thumb at the start.
  const float offset = t->value_scale != 0 ? std::clamp(value / t->value_scale, 0.0f, std::max(0.0f, t->travel)) : 0.0f;
  if (vertical)
    t->offset_y = t->rest_y = offset;
  else
    t->offset_x = t->rest_x = offset;
  layout();
}

void gui_window::text_box_key(int32_t key) {
  gui_rect* v = find_rect_by_kind(rk_v_thumb);
  gui_rect* h = find_rect_by_kind(rk_h_thumb);
  // The counts come from the last layout(); the lower bound covers a box not yet measured or
  // without text.
  const float lines = static_cast<float>(std::max(1, text_lines));
  const float columns = static_cast<float>(std::max(1, text_columns));
  switch (key) {
    // Up is positive because full travel is the start of the text. With 20 lines and a travel of
    // 0.4 an arrow key moves 0.02 and a page key five times that, 0.1.
    case VK_PRIOR: if (v) step(v, true, 5.0f * v->travel / lines); break;
    case VK_NEXT: if (v) step(v, true, -5.0f * v->travel / lines); break;
    case VK_UP: if (v) step(v, true, v->travel / lines); break;
    case VK_DOWN: if (v) step(v, true, -v->travel / lines); break;
    case VK_LEFT: if (h) step(h, false, -h->travel / columns); break;
    case VK_RIGHT: if (h) step(h, false, h->travel / columns); break;
    default: break;
  }
  layout();
}

void gui_window::set_box_text(const char* value) {
  gui_rect* r = nullptr;
  if (kind == wk_text_box) r = find_rect_by_kind(rk_text);
  else if (kind == wk_spin_box) r = find_rect_by_kind(rk_edit);
  if (r) r->set_text(value);
  layout();
}

// Reads straight into the buffer the rect already has, so text_size decides how much fits. It does
// not run layout(); that is left to the caller.
int64_t gui_rect::load_text_file(const char* path, bool skip_marker) {
  if (kind != rk_edit && kind != rk_text) return 0;
  offset_x = offset_y = 0;
  // Under 3 bytes read_text would have no room for a character.
  if (!text || text_size < 3) return 0;
  return read_text(path, skip_marker, text.get(), text_size);
}

void gui_window::load_text_file(const char* path, bool skip_marker) {
  if (kind != wk_text_box) return;
  std::vector<char> buffer(static_cast<size_t>(multi_line_text_size));
  // A file that cannot be opened yields an empty string here, so the box is cleared and does not
  // keep its old text.
  read_text(path, skip_marker, buffer.data(), multi_line_text_size);
  set_box_text(buffer.data());
}
