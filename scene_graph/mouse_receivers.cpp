// The receivers of the pointer routing in the running program.
#include "app/globals.h"
#include "panels/panel.h"
#include "scene_graph/mouse.h"
#include "vehicle/vehicle.h"

// Every entry is a lambda without captures, as only those convert to the struct's plain function
// pointers; what it needs comes from its arguments or from g_gui and g_world, read when the event
// arrives. The empty braces null every pointer first, so a receiver added to the struct stays null
// until it is assigned here too.
mouse_receivers default_mouse_receivers() {
  mouse_receivers r{};
  r.gui_move = [](int32_t x, int32_t y, int32_t buttons) { g_gui.mouse_move(x, y, buttons); };
  r.gui_down = [](int32_t x, int32_t y, int32_t buttons) { return g_gui.mouse_down(x, y, buttons); };
  r.gui_up = [] { g_gui.mouse_up(); };
  // The panel and vehicle entries call through p or v without a null test, so the routing must
  // pass an existing object.
  r.panel_hover = [](panel* p, int32_t x, int32_t y) { p->hover(x, y); };
  r.panel_drag = [](panel* p, int32_t x, int32_t y, int32_t buttons, float delta) { p->drag(x, y, buttons, delta); };
  r.panel_pick = [](panel* p, int32_t x, int32_t y, int32_t buttons) { return p->pick(x, y, buttons); };
  r.panel_unpick = [](panel* p) { p->unpick(); };
  r.drag_control = [](vehicle* v, int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading) {
    v->drag_control(x, y, buttons, drag_pitch, drag_heading);
  };
  r.pick_control = [](vehicle* v, int32_t x, int32_t y, int32_t buttons) { return v->pick_control(x, y, buttons); };
  r.select_control_by_key = [](vehicle* v, int32_t key_code) { v->select_control_by_key(key_code); };
  r.center_selected_control = [](vehicle* v, bool double_click) { v->center_selected_control(double_click); };
  // px and py receive the press point, press_x and press_y in the struct.
  r.edit_selection_by_drag = [](int32_t x, int32_t y, int32_t px, int32_t py) {
    g_world.edit_selection_by_drag(x, y, px, py);
  };
  r.drag_picked_objects = [](int32_t x, int32_t y, int32_t px, int32_t py) { g_world.drag_picked_objects(x, y, px, py); };
  r.pick_design_object = [](int32_t x, int32_t y) { g_world.pick_design_object(x, y); };
  r.pick_object = [](int32_t x, int32_t y) { g_world.pick_object(x, y); };
  r.select_objects_in_window = [] { g_world.select_objects_in_window(); };
  return r;
}
