#pragma once
// The scenery map pages: the selection map that the situation pages host
// as a child over the record's map frame, the area map of a scenery being
// created (hosted by the "Scenery Design" page) and the map editor of a
// scenery's titles and locations (the Design menu's Titles entry).
struct gui_window;

void scenery_map_page(gui_window* window, int event);
void new_scenery_map_page(gui_window* window, int event);
void scenery_map_editor_page(gui_window* window, int event);

// The pages' own event: choose the scenery under the picked point (the
// editor and the selection map) or the designer's working scenery.
constexpr int scenery_map_choose_event = 15;
