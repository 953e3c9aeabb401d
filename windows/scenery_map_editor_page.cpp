// The scenery map editor: the map of one scenery with its titles (named map
// labels) and locations (unnamed start places with a heading). A press
// marks a point and picks what lies there; Add Title (named through a
// message box) and Add Pos put an entry at the mark, Delete Pos removes the
// picked one, Save All rewrites the scenery's titles.txt and locations.txt
// and, for the loaded scenery, has the scene take its places again.
//
// Edits live in the page's lists until saved; a press on another scenery's
// area reads that scenery's files in their place. A file holding more than
// the lists took in (read only in part, or with a cut name) is kept as it
// is, so saving never drops what the map could not show.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

constexpr int32_t button_array = 1;
constexpr int32_t title_box_code = 1;
constexpr int32_t input_box = 2;
constexpr float dialog_x1 = -1.05f, dialog_y1 = -1.3f, dialog_x2 = 1.4f, dialog_y2 = 1.4f;
constexpr float map_x1 = -1.0f, map_y1 = -1.25f, map_x2 = 1.0f, map_y2 = 1.25f;

enum button_slot : int32_t {
  slot_zoom_in = 1,
  slot_zoom_out = 2,
  slot_delete = 3,
  slot_add_title = 4,
  slot_add_position = 5,
  slot_save = 6,
};

struct button {
  int32_t slot;
  const char* text;
};
// Top to bottom, 0.2 apart.
constexpr button buttons[] = {
    {slot_zoom_in, "Zoom In"},   {slot_zoom_out, "Zoom Out"},      {slot_add_title, "Add Title"},
    {slot_add_position, "Add Pos"}, {slot_delete, "Delete Pos"}, {slot_save, "Save All"},
};

scenery_map_view view;
scenery_map_lists lists;
map_layer_cache layers;

void build(gui_window* w) {
  w->clear();
  w->set_frame(dialog_x1, dialog_y1, dialog_x2, dialog_y2, wk_dialog);
  char caption[160];
  if (g_world.scenery_loaded)
    std::snprintf(caption, sizeof caption, "Map of the %s scenery", g_world.scenery_name);
  else
    std::snprintf(caption, sizeof caption, "Map of empty scenery area");
  w->set_caption(caption);
  add_map_rect(w, map_x1, map_y1, map_x2, map_y2);
  float top = 1.27f;
  for (const button& b : buttons) {
    w->add_rect();
    gui_rect* r = w->last_rect();
    r->set_kind(1.05f, top - 0.15f, 1.35f, top, rk_button);
    r->font_1 = 1;
    r->set_text(b.text);
    w->set_rect_slot(button_array, b.slot, r);
    top -= 0.2f;
  }
  fit_map_view(view, map_x1, map_y1, map_x2, map_y2, g_situation.map_zoom);
  w->draw_events = 1;
  w->frame_events = 1;
  w->handler(w, event_reshown);
}

bool pressed_button(gui_window* w, int32_t slot) {
  const gui_rect* r = w->rect_slot(button_array, slot);
  return r && w->pressed_rect() == r;
}

void press(gui_window* w) {
  gui_rect* m = pressed_map(w, view);
  if (!m) return;
  situation& s = g_situation;
  pick_point(view, *m, s);
  const float east = s.cursor_east, north = s.cursor_north;
  pick_location(view, lists, s, east, north);
  s.selected_waypoint = 0;
  for (int32_t i = 0; i < std::clamp(lists.title_count, 0, map_title_capacity); ++i) {
    const auto& p = lists.title_positions[static_cast<size_t>(i)];
    if (!near_press(view, p[0], p[1], east, north)) continue;
    s.selected_waypoint = i + 1;
    break;
  }
  take_press_snapshot(view, *m);
  w->handler(w, scenery_map_choose_event);
}

// The picked location or title (1-based in the record) within the list,
// 0-based; -1 when none, or stale after removals.
int32_t picked(int32_t value, int32_t count) { return value >= 1 && value <= count ? value - 1 : -1; }

template <class list>
void remove_entry(list& entries, int32_t index, int32_t count) {
  std::move(entries.begin() + index + 1, entries.begin() + count, entries.begin() + index);
}

void delete_picked() {
  situation& s = g_situation;
  const int32_t locations = std::clamp(lists.location_count, 0, map_location_capacity);
  const int32_t titles = std::clamp(lists.title_count, 0, map_title_capacity);
  if (const int32_t i = picked(s.selected_mark, locations); i >= 0) {
    remove_entry(lists.locations, i, locations);
    lists.location_count = locations - 1;
    s.selected_mark = 0;
  } else if (const int32_t t = picked(s.selected_waypoint, titles); t >= 0) {
    remove_entry(lists.title_positions, t, titles);
    remove_entry(lists.title_names, t, titles);
    lists.title_count = titles - 1;
    s.selected_waypoint = 0;
  }
}

void add_location(gui_window* w) {
  const gui_rect* m = map_rect(w);
  const int32_t n = std::clamp(lists.location_count, 0, map_location_capacity);
  if (!m || n >= map_location_capacity || !map_view_usable(view)) return;
  float east = 0, north = 0;
  marker_position(view, *m, &east, &north);
  lists.locations[static_cast<size_t>(n)] = {east, north, 0.0f};
  lists.location_count = n + 1;
  g_situation.selected_mark = n + 1;
}

// The typed name up to its first control character, cut to the slot; false
// when nothing is left.
bool title_name(const char* typed, char* name) {
  size_t n = 0;
  while (n < static_cast<size_t>(map_title_size - 1) && static_cast<unsigned char>(typed[n]) >= 32 && typed[n] != 127)
    ++n;
  std::memcpy(name, typed, n);
  name[n] = 0;
  return n > 0;
}

void add_title(gui_window* w) {
  const overlay& o = g_overlay;
  const gui_rect* m = map_rect(w);
  const int32_t n = std::clamp(lists.title_count, 0, map_title_capacity);
  if (o.message_tag != title_box_code || o.message_answer != 1 || n >= map_title_capacity || !m ||
      !map_view_usable(view))
    return;
  char name[map_title_size];
  if (!title_name(o.message_input, name)) return;
  float east = 0, north = 0;
  marker_position(view, *m, &east, &north);
  lists.title_positions[static_cast<size_t>(n)] = {east, north};
  std::memcpy(lists.title_names[static_cast<size_t>(n)].data(), name, sizeof name);
  lists.title_count = n + 1;
  g_situation.selected_waypoint = n + 1;
}

// Replaces one place file whole; the old one stays on any failure.
template <class line_writer>
bool replace_place_file(const std::string& path, line_writer write_lines) {
  fs_atomic_file out;
  if (!out.open(path)) return false;
  write_lines(out.file());
  return out.commit();
}

// What became of one file, for the status line: empty when written.
void note_file(std::string& status, const std::string& path, bool kept, bool written) {
  if (!kept && written) return;
  if (!status.empty()) status += "; ";
  const std::string shown = fs_native_path(path);
  status += kept ? "kept " + shown + ", it holds more than the map shows" : shown + " not written";
  g_app.log_message("%s", kept ? ("Kept " + path + ": it holds more than the map read").c_str()
                                : ("Could not write " + path).c_str());
}

void save_all() {
  const int32_t entry = valid_scenery(g_situation.scenery_index);
  if (!entry) return;
  const char* name = scenery_entry_name(entry);
  const std::string folder = std::string("scenery\\") + name + "\\";
  const std::string titles_path = folder + "titles.txt", locations_path = folder + "locations.txt";
  const int32_t titles = std::clamp(lists.title_count, 0, map_title_capacity);
  const int32_t locations = std::clamp(lists.location_count, 0, map_location_capacity);
  const bool titles_written = !lists.titles_partial && replace_place_file(titles_path, [&](FILE* f) {
    for (int32_t i = 0; i < titles; ++i) {
      const auto& p = lists.title_positions[static_cast<size_t>(i)];
      std::fprintf(f, "%8.6f   %8.6f   %s\n", p[0], p[1], lists.title_names[static_cast<size_t>(i)].data());
    }
  });
  const bool locations_written = !lists.locations_partial && replace_place_file(locations_path, [&](FILE* f) {
    for (int32_t i = 0; i < locations; ++i) {
      const map_location& l = lists.locations[static_cast<size_t>(i)];
      std::fprintf(f, "%8.6f   %8.6f   %5.3f\n", l[0], l[1], l[2]);
    }
  });
  std::string status;
  note_file(status, titles_path, lists.titles_partial, titles_written);
  note_file(status, locations_path, lists.locations_partial, locations_written);
  if (!status.empty()) g_world.set_status_text(status.c_str());
  if (std::strcmp(g_world.scenery_name, name) == 0) g_scene.load_locations();
}

void click(gui_window* w) {
  situation& s = g_situation;
  if (pressed_button(w, slot_zoom_in) || pressed_button(w, slot_zoom_out)) {
    s.map_zoom = zoomed(s.map_zoom, pressed_button(w, slot_zoom_in));
    s.map_redraw = true;
  } else if (pressed_button(w, slot_delete)) {
    delete_picked();
  } else if (pressed_button(w, slot_add_position)) {
    add_location(w);
  } else if (pressed_button(w, slot_add_title)) {
    if (lists.title_count < map_title_capacity)
      g_gui.message_box(w, "Tile Name", "Please enter title name", input_box, title_box_code, "New Position");
  } else if (pressed_button(w, slot_save)) {
    save_all();
  }
}

void choose(situation& s) {
  const int32_t chosen = scenery_under(s.cursor_east, s.cursor_north, s.scenery_index, g_scene.pointer.double_click);
  if (choose_map_scenery(lists, s, chosen)) s.selected_waypoint = 0;
}

void draw(gui_window* w) {
  const gui_rect* m = map_rect(w);
  if (!m || !map_view_usable(view)) return;
  const situation& s = g_situation;
  begin_map_draw(view);
  draw_place_layers(&layers, view, s, lists, std::max(s.selected_waypoint, 0));
  draw_map_gauges(view, *m, s);
  end_map_draw(view);
}

}  // namespace

void scenery_map_editor_page(gui_window* window, int event) {
  situation& s = g_situation;
  switch (event) {
    case event_build: build(window); break;
    case event_press: press(window); break;
    case event_click: click(window); break;
    case event_drag:
      if (dragging_map(window) && map_view_usable(view)) pan_map(view, *map_rect(window));
      break;
    case event_draw: draw(window); break;
    case event_frame:
      if (window->parent && map_rect(window) && window->hovered_rect() == map_rect(window)) g_app.gui_has_wheel = 1;
      rescale_on_request(view, s);
      break;
    // The camera as it is now, not the situation's.
    case event_reshown: recentre_map(window, view, s, g_world.camera_east, g_world.camera_north, false); break;
    case event_close:
      lists.loaded = 0;
      release_map_picture(&lists.picture);
      release_layer_cache(layers);
      break;
    case event_answered: add_title(window); break;
    case event_wheel_forward: wheel_event(window, view, true, &s.map_zoom); break;
    case event_wheel_back: wheel_event(window, view, false, &s.map_zoom); break;
    case scenery_map_choose_event: choose(s); break;
    default: break;
  }
}
