// The scenery designer's pointer operations on the world object. The
// designer's selection, tools and view matrices are not built yet; these keep
// the calls the mouse and the frames make.
#include "app/globals.h"
#include "scene_graph/frame.h"

void scene_proxie::select_if_in_window(frame*) {}

void scene_proxie::pick_object(int32_t, int32_t) {}

void scene_proxie::drag_picked_objects(int32_t, int32_t, int32_t, int32_t) {}

void scene_proxie::edit_selection_by_drag(int32_t, int32_t, int32_t, int32_t) {}

void scene_proxie::pick_design_object(int32_t, int32_t) {}

void scene_proxie::select_objects_in_window() {}
