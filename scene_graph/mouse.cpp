/*
 * Turns window mouse messages into look angles, drag amounts and clicks, and passes them on
 * through `receivers`. `on_message` first updates the cursor, the buttons and the press point,
 * which the handlers then read. A left press is offered to the GUI, the panel and the own vehicle
 * in that order; the flag set in `g_world` by the taker routes the following moves until the
 * release clears it. The look angles are published in `g_world` as pointers into this object, so
 * its lifetime matters.
 */
#include "scene_graph/mouse.h"

#include "app/globals.h"
#include "platform/math/math.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float look_key_step = 0.1f;  // rad per key press

// Keeps one look angle in [-pi, pi] together with its base angle and the
// camera's matching look offset.
void wrap_one(float* angle, float* base, float* camera_angle) {
  float turn = 0;
  if (*angle > math_pi)
    turn = -math_two_pi;
  else if (*angle < -math_pi)
    turn = math_two_pi;
  // Shifting all three by the same turn keeps their differences, so a view or drag in progress
  // does not jump: 3.2 rad becomes about -3.08. One turn is the most that is corrected per call.
  if (turn == 0) return;
  *angle += turn;
  *base += turn;
  *camera_angle += turn;
}

}  // namespace

// The mouse constructed last takes over the shared pointers.
mouse::mouse() {
  view_pointers& v = g_world.view_globals;
  v.mouse_look_pitch = &look_pitch;
  v.mouse_look_heading = &look_heading;
  v.mouse_double_click = &double_click;
  g_world.mouse_buttons = &buttons;
}

mouse::~mouse() {
  // Nothing may read through pointers into a mouse that is gone.
  if (is_bound()) {
    // Done only while bound, so destroying an older mouse does not cut off a newer one.
    unbind_mouse_view_pointers(&g_world.view_globals);
    g_world.mouse_buttons = nullptr;
  }
}

bool mouse::is_bound() const { return g_world.view_globals.mouse_look_pitch == &look_pitch; }

void mouse::on_message(hwnd, uint32_t message, wparam wp, lparam lp) {
  if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP &&
      message != WM_RBUTTONDOWN && message != WM_RBUTTONUP)
    return;
  if (g_app.windowed) {
    // The sign must be kept: a cursor left of the window sends 0xFFFB, which means -5 and not
    // 65531.
    cursor_x = static_cast<int16_t>(loword(static_cast<uintptr_t>(lp)));
    cursor_y = static_cast<int16_t>(hiword(static_cast<uintptr_t>(lp)));
  } else {
    win_point p;
    // When the position cannot be read, the last known one stays in use.
    if (get_cursor_pos(&p)) {
      cursor_x = p.x;
      cursor_y = p.y;
    }
  }
  int32_t now = g_world.now_ms;

  switch (message) {
    case WM_MOUSEMOVE:
      buttons = static_cast<int32_t>(wp);
      hide_deadline = now + cursor_show_ms;
      move_x = static_cast<float>(cursor_x - press_x);
      move_y = static_cast<float>(cursor_y - press_y);
      // The right button is tested first, so with both held the view turns and the drag amounts
      // stay as they were.
      if (buttons & MK_RBUTTON) {
        // Slower when zoomed in: the turn scales with the field of view.
        float fov = *g_world.view_globals.fov;
        // Computed from the angle at the press and the whole distance since, not added up move by
        // move, so returning the cursor to the press point restores the view.
        look_pitch = base_pitch - look_pitch_scale * fov * move_y;
        look_heading = base_heading - look_heading_scale * fov * move_x;
        on_move(cursor_x, cursor_y);
      } else if (buttons & MK_LBUTTON) {
        drag_pitch = drag_pitch_scale * move_y;
        drag_heading = drag_heading_scale * move_x;
        on_move(cursor_x, cursor_y);
      } else {
        on_move(cursor_x, cursor_y);
        // The next drag starts from the current view.
        press_x = cursor_x;
        press_y = cursor_y;
        base_pitch = look_pitch;
        base_heading = look_heading;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Must be compared before `press_time` is overwritten. Both buttons share that time.
      double_click = now - press_time < double_click_ms;
      press_time = now;
      move_x = move_y = 0;
      press_x = cursor_x;
      press_y = cursor_y;
      base_pitch = look_pitch;
      base_heading = look_heading;
      // Set before the handler is called, which decides by these flags.
      buttons = static_cast<int32_t>(wp);
      on_button_down(cursor_x, cursor_y);
      break;
    case WM_LBUTTONUP:
      buttons = 0;
      on_button_up();
      press_x = cursor_x;
      press_y = cursor_y;
      drag_pitch = drag_heading = 0;
      break;
    case WM_RBUTTONUP:
      buttons = 0;
      on_button_up();
      // During a drag the angles may run past pi; they are brought back into range only once it
      // has ended.
      wrap_look_angles();
      break;
    default:
      break;
  }
}

void mouse::key_action(int command) {
  switch (command) {
    case 1:
      look_pitch = look_heading = base_heading = base_pitch = 0;
      break;
    case 2: look_pitch -= look_key_step; break;
    case 3: look_pitch += look_key_step; break;
    case 4: look_heading += look_key_step; break;
    case 5: look_heading -= look_key_step; break;
    default: return;
  }
  wrap_look_angles();
}

void mouse::wrap_look_angles() {
  view_pointers& v = g_world.view_globals;
  wrap_one(&look_pitch, &base_pitch, v.look_pitch);
  wrap_one(&look_heading, &base_heading, v.look_heading);
}

// Makes the current view the start of the next drag and drops any drag amount left over.
void mouse::commit_look() {
  base_pitch = look_pitch;
  base_heading = look_heading;
  drag_pitch = drag_heading = 0;
}

void mouse::on_move(int32_t x, int32_t y) {
  // The GUI sees each move first and, while it holds the mouse, nothing else does.
  receivers.gui_move(x, y, buttons);
  if (g_world.gui_has_mouse) return;
  vehicle* own = g_scene.own_vehicle;

  if (!(buttons & MK_LBUTTON)) {
    // Cleared before the panels are asked, so an item the cursor has left does not stay marked.
    g_world.hover_item = nullptr;
    if (g_app.panel_shown) receivers.panel_hover(&g_scene.panel, x, y);
    if (own && own->panel) receivers.panel_hover(own->panel, x, y);
    return;
  }
  if (g_world.panel_has_mouse) {
    receivers.panel_drag(&g_scene.panel, x, y, buttons, drag_pitch);
    if (own) receivers.drag_control(own, x, y, buttons, drag_pitch, drag_heading);
    return;
  }
  if (g_world.vehicle_has_mouse && own) {
    receivers.drag_control(own, x, y, buttons, drag_pitch, drag_heading);
    return;
  }
  if (g_world.design_mode != 0) {
    // A negative key state means that the key is down. The rectangle is only flagged here; the
    // selection is made at release.
    if (get_key_state(VK_SHIFT) < 0) {
      g_world.rectangle_select = 1;
    } else if (g_world.selection_count != 0 && (g_world.design_mode & design_tool_mask) != 0) {
      receivers.edit_selection_by_drag(x, y, press_x, press_y);
      // Moving the press point makes each edit cover just the last step: a drag from 100 through
      // 110 to 125 gives 10 and then 15.
      press_x = cursor_x;
      press_y = cursor_y;
    }
  }
  // The dock and anchor page keeps this window open while it is drawn.
  if (g_world.now_ms < g_world.pick_until_ms) {
    receivers.drag_picked_objects(x, y, press_x, press_y);
    press_x = cursor_x;
    press_y = cursor_y;
  }
}

void mouse::on_button_down(int32_t x, int32_t y) {
  if (!(buttons & MK_LBUTTON)) {
    // Only pages that ask for it (GUI mode 2) get the right button.
    if ((buttons & MK_RBUTTON) && g_gui.kind == wk_panel) g_world.gui_has_mouse = receivers.gui_down(x, y, buttons);
    return;
  }
  g_world.gui_has_mouse = receivers.gui_down(x, y, buttons);
  if (g_world.gui_has_mouse) return;
  vehicle* own = g_scene.own_vehicle;

  if (g_app.panel_shown) g_world.panel_has_mouse = receivers.panel_pick(&g_scene.panel, x, y, buttons);
  if (g_world.panel_has_mouse) {
    if (own) {
      receivers.select_control_by_key(own, g_scene.panel.selected_type);
      // The offset changes sign after each press, so successive presses push a switch in opposite
      // directions. The drag position is stored without the offset.
      if (own->control_is_switch) {
        receivers.drag_control(own, x, y, buttons, drag_pitch + panel_press_offset, drag_heading);
        own->control_drag_y = drag_pitch;
        panel_press_offset = -panel_press_offset;
      }
    }
    return;
  }
  if (own) {
    g_world.vehicle_has_mouse = receivers.pick_control(own, x, y, buttons);
    if (g_world.vehicle_has_mouse) {
      if (own->control_is_switch) {
        receivers.drag_control(own, x, y, buttons, drag_pitch + vehicle_press_offset, drag_heading);
        own->control_drag_y = drag_pitch;
        vehicle_press_offset = -vehicle_press_offset;
      }
      return;
    }
  }
  if (g_world.design_mode & design_pick_bit)
    receivers.pick_design_object(x, y);
  else if (g_world.now_ms < g_world.pick_until_ms)
    receivers.pick_object(x, y);
}

// Clears every hold on the mouse, whoever had it. The rectangle selection is carried out before
// its flag is dropped.
void mouse::on_button_up() {
  receivers.gui_up();
  g_world.gui_has_mouse = 0;
  if (g_app.panel_shown) receivers.panel_unpick(&g_scene.panel);
  g_world.panel_has_mouse = 0;
  if (vehicle* own = g_scene.own_vehicle) receivers.center_selected_control(own, double_click);
  g_world.vehicle_has_mouse = 0;
  if (g_world.rectangle_select) receivers.select_objects_in_window();
  g_world.rectangle_select = 0;
}
