// The radio tuning box of a cockpit panel ("dgnav"): the scenery's navaids
// in a list, tuned on the ADF, NAV 1 or NAV 2 receiver of the panels the
// world chooses; the tuned frequencies, the DME distances of NAV 1 and
// NAV 2, a reset of all tuning and the realignment of the gyros and ADF
// cards.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "windows/sim_pages.h"

namespace {

// Rect slots (array 0): the value fields, the buttons, the search field.
constexpr int slot_adf = 1, slot_nav1 = 2, slot_nav2 = 3, slot_dme1 = 4, slot_dme2 = 5;
constexpr int slot_select_adf = 6, slot_select_nav1 = 7, slot_select_nav2 = 8, slot_reset = 9, slot_calibrate = 10;
constexpr int slot_search = 11;
constexpr int list_array = 0, list_slot = 1;

struct labelled_field {
  const char* label;
  float y1, y2;
  int slot;
};
constexpr labelled_field frequency_fields[] = {
    {"ADF", 0.25f, 0.35f, slot_adf}, {"NAV 1", 0.1f, 0.2f, slot_nav1}, {"NAV 2", -0.05f, 0.05f, slot_nav2}};

struct page_button {
  float x1, y1, x2, y2;
  const char* text;
  int slot;
};
constexpr page_button buttons[] = {
    {-0.16f, 0.25f, 0.1f, 0.35f, "<< Select", slot_select_adf},
    {-0.16f, 0.1f, 0.1f, 0.2f, "<< Select", slot_select_nav1},
    {-0.16f, -0.05f, 0.1f, 0.05f, "<< Select", slot_select_nav2},
    {-0.16f, -0.35f, 0.1f, -0.25f, "Reset", slot_reset},
    {-0.69f, -0.35f, -0.2f, -0.25f, "Calibrate Gyro/ADF", slot_calibrate},
};

int32_t navaid_count() { return std::clamp(g_world.navaid_count, 0, navaid_capacity); }

float frequency_of(int32_t index) { return g_world.navaids[static_cast<size_t>(index)].values[1]; }

gui_rect* field(const gui_window* w, int slot) { return w->rect_slot(0, slot); }

void style_field(gui_rect* r) {
  r->set_fill_colour(63, 63, 63, 191);
  r->set_frame_colour(255, 127, 0, 255);
  r->set_text_colour(255, 255, 255, 255);
}

// "%6.2f" of the tuned navaid's frequency; "000.00" when the receiver
// answers nothing or names no navaid of the table.
void show_tuning(gui_window* w, int slot, int32_t receiver) {
  gui_rect* r = field(w, slot);
  if (!r) return;
  char text[32] = "000.00";
  int32_t index = -1;
  if (g_world.get_nav_station(&index, receiver) && index >= 0 && index < navaid_count())
    std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(frequency_of(index)));
  r->set_text(text);
}

void show_distance(gui_window* w, int slot, int32_t receiver) {
  gui_rect* r = field(w, slot);
  if (!r) return;
  char text[32] = "0.0 nm";
  float metres = 0;
  if (g_world.get_nav_distance(&metres, receiver))
    std::snprintf(text, sizeof text, "%3.1f nm", static_cast<double>(nautical_miles(metres)));
  r->set_text(text);
}

// A list row: the kind, the name and the frequency; a navaid of no known
// kind still has its row, since row i stands for navaid i.
constexpr size_t row_text_size = 96;
void row_text(char* out, size_t size, const navaid& n) {
  static constexpr const char* kinds[] = {"---", "ADF", "VOR", "ILS"};
  const char* kind = n.kind >= 1 && n.kind <= 3 ? kinds[n.kind] : kinds[0];
  std::snprintf(out, size, "%s  %.*s  %06.2f", kind, navaid_name_size, n.name, static_cast<double>(n.values[1]));
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.73f, -0.4f, 0.73f, 0.48f, wk_dialog);
  if (gui_rect* back = w->find_rect_by_kind(rk_background)) back->set_fill_colour(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect_by_kind(rk_caption)) title->set_fill_colour(127, 127, 127, 255);
  w->set_caption("Navigation Settings");
  for (const labelled_field& f : frequency_fields) {
    add_rect(w, -0.69f, f.y1, -0.49f, f.y2, rk_label, f.label)->set_frame_colour(255, 255, 255, 255);
    gui_rect* r = add_rect(w, -0.43f, f.y1, -0.22f, f.y2, rk_drop_field, "000.00");
    style_field(r);
    w->set_rect_slot(0, f.slot, r);
  }
  add_rect(w, -0.69f, -0.2f, -0.49f, -0.1f, rk_label, "DME 1/2")->set_frame_colour(255, 255, 255, 255);
  gui_rect* dme1 = add_rect(w, -0.43f, -0.2f, -0.22f, -0.1f, rk_drop_field, "0.0 nm");
  gui_rect* dme2 = add_rect(w, -0.16f, -0.2f, 0.1f, -0.1f, rk_drop_field, "0.0 nm");
  style_field(dme1);
  style_field(dme2);
  w->set_rect_slot(0, slot_dme1, dme1);
  w->set_rect_slot(0, slot_dme2, dme2);
  gui_window* list = add_list(w, 0.17f, -0.25f, 0.69f, 0.35f);
  w->set_child_slot(list_array, list_slot, list);
  gui_rect* search = add_rect(w, 0.17f, -0.35f, 0.69f, -0.27f, rk_edit, "Type here to search");
  style_field(search);
  w->set_rect_slot(0, slot_search, search);
  for (const page_button& b : buttons)
    w->set_rect_slot(0, b.slot, add_rect(w, b.x1, b.y1, b.x2, b.y2, rk_picture_button_white, b.text));

  show_tuning(w, slot_adf, 1);
  show_tuning(w, slot_nav1, 2);
  show_tuning(w, slot_nav2, 3);
  const int32_t count = navaid_count();
  if (list) {
    char row[row_text_size];
    for (int32_t i = 0; i < count; ++i) {
      row_text(row, sizeof row, g_world.navaids[static_cast<size_t>(i)]);
      list->add_list_item(row);
    }
  }
  w->draw_events = 1;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  const gui_window* list = w->child_slot(list_array, list_slot);
  const int32_t row = list ? list->selected_list_index() : -1;
  // A row of a table that has changed since the list was made (another
  // scenery's, as long or not) names another navaid, or none: only a row
  // that still reads as its navaid is tuned.
  bool row_current = false;
  if (row >= 0 && row < navaid_count()) {
    char text[row_text_size];
    row_text(text, sizeof text, g_world.navaids[static_cast<size_t>(row)]);
    row_current = std::strcmp(list->selected_item_text(), text) == 0;
  }
  struct select_button {
    int button, field;
    int32_t receiver;
  };
  for (const select_button& s : {select_button{slot_select_adf, slot_adf, 1},
                                 select_button{slot_select_nav1, slot_nav1, 2},
                                 select_button{slot_select_nav2, slot_nav2, 3}}) {
    if (pressed != field(w, s.button)) continue;
    if (row_current && g_world.tune_nav_station(row, s.receiver)) {
      char text[32];
      std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(frequency_of(row)));
      if (gui_rect* r = field(w, s.field)) r->set_text(text);
    }
    return;
  }
  if (pressed == field(w, slot_reset)) {
    g_world.clear_nav_tuning();
    for (int slot : {slot_adf, slot_nav1, slot_nav2})
      if (gui_rect* r = field(w, slot)) r->set_text("000.00");
  } else if (pressed == field(w, slot_calibrate)) {
    g_world.align_heading_instruments();
  }
}

// Enter in the search field: the text in upper case, and the first navaid
// whose name and frequency hold it selected and shown.
void search(gui_window* w) {
  gui_rect* r = field(w, slot_search);
  gui_window* list = w->child_slot(list_array, list_slot);
  if (!r || !list) return;
  char wanted[rect_text_size];
  std::snprintf(wanted, sizeof wanted, "%s", r->get_text());
  for (char* p = wanted; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  r->set_text(wanted);
  const int32_t count = std::min(navaid_count(), list->list_item_count());
  for (int32_t i = 0; i < count; ++i) {
    const navaid& n = g_world.navaids[static_cast<size_t>(i)];
    char text[64];
    std::snprintf(text, sizeof text, "%.*s  %06.2f", navaid_name_size, n.name, static_cast<double>(n.values[1]));
    if (std::strstr(text, wanted)) {
      list->select_list_item(i);
      return;
    }
  }
  list->select_list_item(-1);
}

}  // namespace

void navigation_settings_page(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case event_build: build(w); break;
    case event_click: click(w); break;
    case event_draw:
      show_distance(w, slot_dme1, 2);
      show_distance(w, slot_dme2, 3);
      break;
    case event_enter: search(w); break;
    default: break;
  }
}
