// The two joystick option pages: "Joystick properties" (which inputs of each
// device are read, reverse and sensitivity per axis, the axis actions, dead
// zone, background capture, the hat or head tracker, schemes, live bars) and
// "Joystick buttons" (button actions learned by pressing the button). Both
// edit the controls at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "devices/controls.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"

namespace {

// The index is the axis row k used throughout the page: bit k of inputs_used, and axis number k +
// 1 in role_source. Reordering the names would put the wrong label on an input.
constexpr const char* axis_names[joystick_axis_count] = {"X Axis",     "Y Axis",     "Z Axis",   "X Rotation",
                                                         "Y Rotation", "Z Rotation", "Slider 1", "Slider 2"};
// Sensitivity slider steps per unit of axis scale, and dead-zone steps per
// unit of dead zone.
constexpr float sensitivity_steps = 150.0f;
constexpr float dead_zone_steps = 255.0f;
// Vertical distance between axis rows. Row k is shifted down by k steps, so the eight check boxes
// start at 0.6 and end at -0.8.
constexpr float axis_row_step = 0.2f;
constexpr uint32_t bar_red = 0xC0FF0000u;
constexpr int32_t shown_buttons = 32;

// ---------------------------------------------------------------- properties page

enum rect_slot_index : int32_t {
  // Indices into rect slot array 0. click_properties compares the pressed rect with these slots,
  // so a button that is not stored in its slot falls through to the write-back branch.
  slot_enable = 0,
  slot_set_defaults,
  slot_background,
  slot_hat,
  slot_dead_zone_box,
  slot_save,
  slot_load,
};
// Rect slot arrays 1 and 2: the axis boxes and the Reverse boxes by axis row.
constexpr int32_t axis_box_array = 1, reverse_array = 2;
// Child slots: array 0 the device list and the dead-zone slider; array 1 the
// sensitivity sliders and array 2 the action boxes, by axis row.
constexpr int32_t slot_devices = 0, slot_dead_zone = 1;
constexpr int32_t sensitivity_array = 1, action_box_array = 2;

// The device the page edits; kept while the program runs, 0 after a build.
int32_t current_device = 0;

// Clamped so that it can bound loops over the role arrays. It is also the row of "[Empty]" in the
// action boxes, which is added after the last action.
int32_t action_count() { return std::clamp(g_controls.axis_role_count, 0, joystick_binding_count); }

// A slot with no rect reads as unchecked.
bool box_checked(const gui_window* w, int32_t array, int32_t slot) {
  const gui_rect* r = w->rect_slot(array, slot);
  return r && r->checked;
}

void set_checked(gui_window* w, int32_t array, int32_t slot, bool on) {
  if (gui_rect* r = w->rect_slot(array, slot)) r->checked = on ? 1 : 0;
}

// Action boxes show the action the device's axis drives: the last in action
// order when several do.
void refresh_action_boxes(gui_window* w) {
  // role_source holds device * 256 + axis number, with axes counted from 1 so that 0 can mean no
  // source. Device 1, row 2 is 1 * 256 + 2 + 1 = 259.
  const int32_t d = current_device;
  for (int32_t k = 0; k < joystick_axis_count; ++k) {
    gui_window* box = w->child_slot(action_box_array, k);
    if (!box) continue;
    // Starts at the "[Empty]" row, which stays selected if no action has this axis as its source.
    int32_t shown = action_count();
    for (int32_t a = 0; a < action_count(); ++a)
      if (g_controls.role_source[static_cast<size_t>(a)] == d * 256 + k + 1) shown = a;
    box->select_combo_item(shown);
  }
}

// Copies the current device's settings into the controls; write_back_device goes the other way.
// The sliders and action boxes must already be in their slots, because empty slots are skipped
// silently.
void refresh_device(gui_window* w) {
  const size_t d = static_cast<size_t>(current_device);
  const uint16_t mask = g_controls.inputs_used[d];
  for (int32_t k = 0; k < joystick_axis_count; ++k) {
    set_checked(w, axis_box_array, k, (mask & (1u << k)) != 0);
    const float scale = g_controls.axis_scale[static_cast<size_t>(k)][d];
    // The sign of the scale carries Reverse and its magnitude the sensitivity: -0.5 checks the box
    // and puts the slider at 150 * 0.5 = 75.
    set_checked(w, reverse_array, k, scale < 0);
    if (gui_window* s = w->child_slot(sensitivity_array, k)) s->set_slider_value(sensitivity_steps * std::fabs(scale));
  }
  // One box serves two settings. With a head tracker present it shows head_tracking_on, which
  // belongs to no device; otherwise it shows the hat bit of this device's mask.
  set_checked(w, 0, slot_hat, g_controls.head_tracker_present ? g_controls.head_tracking_on : (mask & hat_input_bit) != 0);
  refresh_action_boxes(w);
}

// Reads every axis row, not just the one touched, and stores it under current_device. The controls
// must therefore be showing that device: changing current_device without a refresh_device before
// the next write would copy one device's settings over another's.
void write_back_device(gui_window* w) {
  const size_t d = static_cast<size_t>(current_device);
  uint16_t mask = 0;
  for (int32_t k = 0; k < joystick_axis_count; ++k) {
    if (box_checked(w, axis_box_array, k)) mask = static_cast<uint16_t>(mask | (1u << k));
    const gui_window* s = w->child_slot(sensitivity_array, k);
    // A missing slider counts as scale 1. Position 75 gives 75 / 150 = 0.5, stored as -0.5 when
    // Reverse is checked.
    const float scale = (s ? s->slider_value() : sensitivity_steps) / sensitivity_steps;
    g_controls.axis_scale[static_cast<size_t>(k)][d] = box_checked(w, reverse_array, k) ? -scale : scale;
  }
  if (g_controls.head_tracker_present)
    g_controls.head_tracking_on = box_checked(w, 0, slot_hat);
  else if (box_checked(w, 0, slot_hat))
    mask = static_cast<uint16_t>(mask | hat_input_bit);
  g_controls.inputs_used[d] = mask;
}

// Creates the controls first and fills in their values afterwards. The sliders start at 0 and the
// axis boxes without a state, and both get their real values from the refresh_device call near the
// end.
void build_properties(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -1.2f, 0.8f, 1.28f, wk_dialog);
  w->set_caption("Joystick properties");
  gui_rect* enable = add_rect(w, -0.1f, -1.15f, 0.3f, -1.03f, rk_picture_button_white, "Enable Joystick");
  enable->toggle = 1;
  enable->checked = g_app.use_joystick ? 1 : 0;
  w->set_rect_slot(0, slot_enable, enable);
  w->set_rect_slot(0, slot_set_defaults,
                   add_rect(w, 0.35f, -1.15f, 0.7f, -1.03f, rk_picture_button_white, "Set Defaults"));
  for (int32_t k = 0; k < joystick_axis_count; ++k) {
    const float dy = axis_row_step * static_cast<float>(k);
    w->set_rect_slot(axis_box_array, k, add_rect(w, -0.61f, 0.6f - dy, -0.25f, 0.7f - dy, rk_check_box, axis_names[k]));
    w->set_rect_slot(reverse_array, k, add_rect(w, 0.25f, 0.6f - dy, 0.61f, 0.7f - dy, rk_check_box, "Reverse"));
    w->set_child_slot(sensitivity_array, k, add_slider(w, -0.61f, 0.48f - dy, 0.25f, 0.58f - dy, 0));
  }
  gui_rect* background = add_rect(w, 0.0f, -1.0f, 0.61f, -0.9f, rk_check_box, "Capture In Background");
  background->checked = g_controls.background_input ? 1 : 0;
  w->set_rect_slot(0, slot_background, background);
  w->set_rect_slot(0, slot_hat, add_rect(w, -0.61f, -1.1f, -0.25f, -1.0f, rk_check_box,
                                         g_controls.head_tracker_present ? "TrackIR" : "POV Hat"));
  add_rect(w, -0.25f, 1.05f, 0.25f, 1.13f, rk_heading, "Connected Devices");
  gui_window* devices = add_list(w, -0.25f, 0.75f, 0.25f, 1.05f);
  w->set_child_slot(0, slot_devices, devices);
  // Clamped to the capacity of the per-device arrays, as a list row is later used as an index into
  // them.
  const int32_t count = std::clamp(g_controls.joystick_count, 0, joystick_capacity);
  for (int32_t d = 0; d < count; ++d) {
    char name[260] = {};
    g_controls.joystick_name(d, name, sizeof name);
    devices->add_list_item(name);
  }
  // The tracker's row follows the joysticks, so its index equals the joystick count. device_chosen
  // relies on this when it maps the row back to a real device.
  if (g_controls.head_tracker_present) {
    char name[head_tracker_version_size + 1] = {};
    std::snprintf(name, sizeof name, "%s", g_controls.head_tracker_version.data());
    devices->add_list_item(name);
  }
  // Must agree with the list row selected next, since refresh_device below reads current_device
  // and not the list.
  current_device = 0;
  devices->select_list_item(0);
  // Added from the last row up, so that an open box's list lies over the
  // rows below it.
  for (int32_t k = joystick_axis_count - 1; k >= 0; --k) {
    // The same row offset as for the check boxes and sliders above, so that each action box lines
    // up with its axis although the order of creation is reversed.
    const float dy = axis_row_step * static_cast<float>(k);
    gui_window* box = add_control(w, -0.1f, 0.55f - dy, 0.25f, 0.68f - dy, wk_drop_down);
    for (int32_t a = 0; a < action_count(); ++a) box->add_combo_item(g_controls.role_names[static_cast<size_t>(a)].data());
    box->add_combo_item("[Empty]");
    w->set_child_slot(action_box_array, k, box);
  }
  // Has to come after the action boxes are filled, because it selects an item in each of them.
  refresh_device(w);
  add_tab_row(w, options_tab_row, -1.3f, -1.2f);
  gui_rect* dead_box = add_rect(w, -0.75f, 1.03f, -0.3f, 1.13f, rk_check_box, "Dead Zone");
  dead_box->centred = 0;
  dead_box->checked = g_controls.dead_zone > 0 ? 1 : 0;
  w->set_rect_slot(0, slot_dead_zone_box, dead_box);
  w->set_child_slot(0, slot_dead_zone, add_slider(w, -0.75f, 0.93f, -0.3f, 1.03f, dead_zone_steps * g_controls.dead_zone));
  w->set_rect_slot(0, slot_save, add_rect(w, -0.75f, 0.75f, -0.55f, 0.87f, rk_picture_button_white, "Save"));
  w->set_rect_slot(0, slot_load, add_rect(w, -0.5f, 0.75f, -0.3f, 0.87f, rk_picture_button_white, "Load"));
  w->draw_events = 1;
}

// Device 0's axes to the four main actions, by the inputs it has.
void set_defaults(gui_window* w) {
  // Every input found on a device is switched on again, for all device places and not only the
  // connected ones.
  for (int32_t d = 0; d < joystick_capacity; ++d) g_controls.inputs_used[static_cast<size_t>(d)] = g_controls.inputs_found[static_cast<size_t>(d)];
  // Frees every action first, so actions that get no default axis below end up without a source.
  g_controls.role_source.fill(0);
  const uint16_t found = g_controls.inputs_used[0];
  // Axes are numbered from 1 here, while mask bits count from 0: axis 3 tests bit 2.
  auto has = [found](int32_t axis) { return (found & (1u << (axis - 1))) != 0; };
  // Finds the action by its exact name and does nothing if no action has it. The bare axis number
  // is a complete source code because device 0 adds 0 * 256.
  auto assign = [](const char* action, int32_t axis) {
    for (int32_t a = 0; a < action_count(); ++a)
      if (std::strcmp(g_controls.role_names[static_cast<size_t>(a)].data(), action) == 0)
        g_controls.role_source[static_cast<size_t>(a)] = static_cast<int16_t>(axis);
  };
  if (has(1)) assign("Ailerons", 1);
  if (has(2)) assign("Elevator", 2);
  // Engine prefers the Z axis and falls back to Slider 1. Rudder, below, prefers Z Rotation and
  // falls back to X Rotation. With neither input present the action keeps source 0.
  if (has(3))
    assign("Engine", 3);
  else if (has(7))
    assign("Engine", 7);
  if (has(6))
    assign("Rudder", 6);
  else if (has(4))
    assign("Rudder", 4);
  for (int32_t k = 0; k < joystick_axis_count; ++k)
    g_controls.axis_scale[static_cast<size_t>(k)][static_cast<size_t>(current_device)] = 1.0f;
  refresh_device(w);
}

// Here the check box decides: unchecked stores 0 wherever the slider stands, and checked stores
// the slider's position, so 51 gives 51 / 255 = 0.2. slider_moved_properties works the other way
// round.
void store_dead_zone(gui_window* w) {
  const gui_window* s = w->child_slot(0, slot_dead_zone);
  g_controls.dead_zone = box_checked(w, 0, slot_dead_zone_box) && s ? s->slider_value() / dead_zone_steps : 0.0f;
}

// The tab row is tried first, and a click it handles ends here. The last branch takes the axis,
// Reverse, hat and dead-zone boxes together by storing the whole page, so those boxes need no
// branches of their own.
void click_properties(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed || click_tab_row(w, options_tab_row)) return;
  if (pressed == w->rect_slot(0, slot_enable)) {
    g_app.use_joystick = pressed->checked ? 1 : 0;
  } else if (pressed == w->rect_slot(0, slot_set_defaults)) {
    set_defaults(w);
  } else if (pressed == w->rect_slot(0, slot_save)) {
    ask_scheme_save(w, "Save Joysctick Scheme");
  } else if (pressed == w->rect_slot(0, slot_load)) {
    ask_scheme_load(w, "Load Joystick Scheme");
  } else if (pressed == w->rect_slot(0, slot_background)) {
    g_controls.set_background_input(pressed->checked != 0);
  } else {
    write_back_device(w);
    store_dead_zone(w);
  }
}

void device_chosen(gui_window* w) {
  const gui_window* devices = w->child_slot(0, slot_devices);
  const int32_t row = devices ? devices->selected_list_index() : -1;
  const int32_t count = std::clamp(g_controls.joystick_count, 0, joystick_capacity);
  // The tracker's row lies past the last joystick and is mapped to that joystick: with two
  // joysticks, row 2 becomes min(2, 1) = 1. With no joysticks the current device stays as it is.
  if (row >= 0 && count > 0) current_device = std::min(row, count - 1);
  refresh_device(w);
}

// The chosen action takes the current device's axis; whatever else that
// axis drove lets go, so "[Empty]" frees it.
void action_chosen(gui_window* w, int32_t k) {
  const gui_window* box = w->child_slot(action_box_array, k);
  const int32_t a = box ? box->combo_selected_index() : -1;
  if (a < 0) return;
  // The same code that refresh_action_boxes looks for. The loop below uses it to release the axis
  // from other actions, so that one axis drives at most one action after a choice.
  const int16_t source = static_cast<int16_t>(current_device * 256 + k + 1);
  for (int32_t other = 0; other < action_count(); ++other)
    if (other != a && g_controls.role_source[static_cast<size_t>(other)] == source)
      g_controls.role_source[static_cast<size_t>(other)] = 0;
  // The "[Empty]" row has index action_count(), so it stores nothing and the release above is its
  // whole effect. For a real action the write also replaces the axis it had before.
  if (a < action_count()) g_controls.role_source[static_cast<size_t>(a)] = source;
  // All rows are refreshed because an action taken from another axis changes that axis's box too.
  refresh_action_boxes(w);
}

// Tells the controls apart by comparing the active child with the stored slots. A slider matches
// none of them and is ignored here; its values are stored by slider_moved_properties.
void child_changed_properties(gui_window* w) {
  const gui_window* active = w->active_child();
  if (!active) return;
  if (active == w->child_slot(0, slot_devices)) {
    device_chosen(w);
    return;
  }
  for (int32_t k = 0; k < joystick_axis_count; ++k)
    if (active == w->child_slot(action_box_array, k)) action_chosen(w, k);
}

// Handles any slider of the page by storing all of them. Here the dead-zone slider drives its
// check box: moving it above 0 checks the box, and moving it to 0 clears it.
void slider_moved_properties(gui_window* w) {
  write_back_device(w);
  const gui_window* s = w->child_slot(0, slot_dead_zone);
  g_controls.dead_zone = s ? s->slider_value() / dead_zone_steps : 0.0f;
  set_checked(w, 0, slot_dead_zone_box, g_controls.dead_zone > 0);
}

void answered_properties(gui_window* w) {
  if (apply_scheme_answer() != scheme_load_code) return;
  // After a scheme is loaded the page returns to the first device, so that the controls are filled
  // from the loaded values before anything is written back.
  current_device = 0;
  gui_window* devices = w->child_slot(0, slot_devices);
  if (!devices) return;
  devices->select_list_item(0);
  // child_changed_properties acts on the active child, so the list must be made active for the
  // call below to reach device_chosen and refresh the page.
  w->set_active_child(devices);
  child_changed_properties(w);
}

// Packs red, green, blue, alpha bytes into 0xAARRGGBB: {255, 128, 0, 255} becomes 0xFFFF8000.
uint32_t argb(const gui_rgba& c) {
  return (static_cast<uint32_t>(c[3]) << 24) | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) |
         static_cast<uint32_t>(c[2]);
}

// The band colour: the background's text colour, opaque.
uint32_t band_colour(const gui_window* w) {
  // Without a background rect the colour is opaque black. The final OR forces full alpha in either
  // case.
  const gui_rect* back = w->find_rect_by_kind(rk_background);
  return (back ? argb(back->text_colour) : 0xFF000000u) | 0xFF000000u;
}

void draw_live_bars(gui_window* w) {
  const uint32_t colour = band_colour(w);
  float y1 = 1.07f, y2 = 1.13f;
  for (int32_t a = 0; a < std::min(action_count(), axis_role_capacity); ++a) {
    // Inactive actions are skipped before y1 and y2 move, so the bars shown stack downwards
    // without gaps.
    if (!g_controls.role_active[static_cast<size_t>(a)]) continue;
    const float value = std::clamp(g_controls.role_value[static_cast<size_t>(a)], -1.0f, 1.0f);
    // The bar grows from the left edge: -1 ends at 0.3 and is empty, 0 ends at 0.5, and 1 fills it
    // to 0.7. The frame and the name are drawn afterwards so that they lie over the fill.
    g_overlay.fill_rect(0.3f, y1, 0.5f + 0.2f * value, y2, bar_red);
    g_overlay.draw_rect(0.3f, y1, 0.7f, y2, colour);
    g_overlay.draw_text_box_sized(0.3f, y1, 0.7f, y2, g_controls.role_names[static_cast<size_t>(a)].data(), colour, 1.0f,
                                  false, text_centred);
    y1 -= 0.1f;
    y2 -= 0.1f;
  }
}

// ---------------------------------------------------------------- buttons page

// Buttons held when "Ignore Pressed" was chosen: never learned, shown
// without their square.
std::array<std::array<bool, shown_buttons>, joystick_capacity> ignored{};

enum button_slot_index : int32_t { slot_clear_all = 0, slot_defaults, slot_ignore, slot_clear_selected };
constexpr int32_t slot_assignments = 0;

int32_t button_action_count() { return std::clamp(g_controls.button_action_count, 0, joystick_binding_count); }

// Adds one row per action in action order, so a row index is also an index into action_button.
// learn_button and "Clear Selected" depend on that.
void fill_assignments(gui_window* w) {
  gui_window* list = w->child_slot(0, slot_assignments);
  if (!list) return;
  list->clear_list();
  for (int32_t a = 0; a < button_action_count(); ++a) {
    // The low byte is the button counted from 1, the high byte the joystick counted from 0, and 0
    // means unassigned. Code 258 is shown as "Btn 2 - Joy 2": 258 & 255 = 2, and (258 >> 8) + 1 =
    // 2.
    const int32_t code = g_controls.action_button[static_cast<size_t>(a)];
    char row[96];
    const char* name = g_controls.action_names[static_cast<size_t>(a)].data();
    if (code)
      std::snprintf(row, sizeof row, "%s - Btn %d - Joy %d", name, (code & 0xFF), (code >> 8) + 1);
    else
      std::snprintf(row, sizeof row, "%s", name);
    list->add_list_item(row);
  }
}

// The clamp keeps every index below it inside both device_state and ignored.
int32_t joystick_count() { return std::clamp(g_controls.joystick_count, 0, joystick_capacity); }

// Does no range check: callers pass d below joystick_count() and b below shown_buttons.
bool button_down(int32_t d, int32_t b) {
  return g_controls.device_state[static_cast<size_t>(d)].buttons[static_cast<size_t>(b)] != 0;
}

void build_buttons(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -1.0f, 0.8f, 1.08f, wk_dialog);
  w->set_caption("Joystick buttons");
  w->set_rect_slot(0, slot_clear_all, add_rect(w, 0.3f, 0.76f, 0.7f, 0.88f, rk_picture_button_white, "Clear All"));
  w->set_rect_slot(0, slot_defaults, add_rect(w, 0.3f, 0.6f, 0.7f, 0.72f, rk_picture_button_white, "Defaults"));
  w->set_rect_slot(0, slot_ignore, add_rect(w, 0.3f, -0.9f, 0.7f, -0.78f, rk_picture_button_white, "Ignore Pressed"));
  w->set_rect_slot(0, slot_clear_selected,
                   add_rect(w, 0.3f, -0.74f, 0.7f, -0.62f, rk_picture_button_white, "Clear Selected"));
  add_rect(w, -0.7f, -0.9f, 0.25f, -0.8f, rk_label, "Select action and then press Joystick button.")->framed = 1;
  add_rect(w, -0.7f, 0.8f, 0.25f, 0.88f, rk_heading, "Button Assignments");
  w->set_child_slot(0, slot_assignments, add_list(w, -0.7f, -0.75f, 0.25f, 0.8f));
  fill_assignments(w);
  add_tab_row(w, options_tab_row, -1.1f, -1.0f);
  // Ignored buttons are forgotten whenever the page is built, as they also are by "Defaults" and
  // "Clear Selected".
  for (auto& device : ignored) device.fill(false);
  w->draw_events = 1;
  w->frame_events = 1;
}

void click_buttons(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed || click_tab_row(w, options_tab_row)) return;
  if (pressed == w->rect_slot(0, slot_clear_all)) {
    g_controls.action_button.fill(0);
  } else if (pressed == w->rect_slot(0, slot_defaults)) {
    for (auto& device : ignored) device.fill(false);
    // Action i gets button i + 1 of the first joystick, so action 0 becomes "Btn 1 - Joy 1".
    for (int32_t i = 0; i < joystick_binding_count; ++i) g_controls.action_button[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
  } else if (pressed == w->rect_slot(0, slot_ignore)) {
    // Replaces the whole ignored set, so a button released since the last time can be learned
    // again. The count is tested first, so places without a joystick are marked false and their
    // state is not read.
    for (int32_t d = 0; d < joystick_capacity; ++d)
      for (int32_t b = 0; b < shown_buttons; ++b)
        ignored[static_cast<size_t>(d)][static_cast<size_t>(b)] = d < joystick_count() && button_down(d, b);
    // Leaves without the refill below, which would drop the selected action just when the user is
    // about to press a button for it.
    return;
  } else if (pressed == w->rect_slot(0, slot_clear_selected)) {
    for (auto& device : ignored) device.fill(false);
    const gui_window* list = w->child_slot(0, slot_assignments);
    const int32_t row = list ? list->selected_list_index() : -1;
    if (row >= 0 && row < button_action_count()) g_controls.action_button[static_cast<size_t>(row)] = 0;
  } else {
    return;
  }
  fill_assignments(w);
}

// The first held button that is not ignored goes to the selected action and
// leaves any other action; the refill drops the selection, so one press
// assigns once.
void learn_button(gui_window* w) {
  // Called on each event_frame, so it polls the button state. Nothing is learned until a row is
  // selected.
  const gui_window* list = w->child_slot(0, slot_assignments);
  const int32_t row = list ? list->selected_list_index() : -1;
  if (row < 0 || row >= button_action_count()) return;
  for (int32_t d = 0; d < joystick_count(); ++d)
    for (int32_t b = 0; b < shown_buttons; ++b) {
      if (!button_down(d, b) || ignored[static_cast<size_t>(d)][static_cast<size_t>(b)]) continue;
      // Built as fill_assignments decodes it: device 1 with b = 4 gives 256 + 4 + 1 = 261, shown
      // as "Btn 5 - Joy 2".
      const int16_t code = static_cast<int16_t>(d * 256 + b + 1);
      // Must run before the new code is stored. The scan includes the selected action's own entry,
      // so clearing afterwards would erase the assignment just made.
      for (auto& other : g_controls.action_button)
        if (other == code) other = 0;
      g_controls.action_button[static_cast<size_t>(row)] = code;
      fill_assignments(w);
      // One button per call: if several are held, the lowest joystick wins, then the lowest
      // button.
      return;
    }
}

// Lists held buttons whether or not an action is selected, moving down only after a line is drawn
// so that the list has no gaps.
void draw_pressed_buttons(gui_window* w) {
  const uint32_t colour = band_colour(w);
  float y1 = 0.47f, y2 = 0.53f;
  for (int32_t d = 0; d < joystick_count(); ++d)
    for (int32_t b = 0; b < shown_buttons; ++b) {
      if (!button_down(d, b)) continue;
      char text[32];
      std::snprintf(text, sizeof text, "Btn %d - Joy %d", b + 1, d + 1);
      g_overlay.draw_text_box_sized(0.35f, y1, 0.7f, y2, text, colour, 1.0f, false, text_centred);
      if (!ignored[static_cast<size_t>(d)][static_cast<size_t>(b)]) {
        g_overlay.fill_rect(0.3f, y1, 0.35f, y2, bar_red);
        g_overlay.draw_rect(0.3f, y1, 0.35f, y2, colour);
      }
      y1 -= 0.1f;
      y2 -= 0.1f;
    }
}

}  // namespace

// Lists and drop-downs are handled when their choice changes, but sliders on every drag step, so
// sensitivity and dead zone take effect while the slider is still moving.
void joystick_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build_properties(window); break;
    case event_click: click_properties(window); break;
    case event_draw: draw_live_bars(window); break;
    case event_answered: answered_properties(window); break;
    case event_child_changed: child_changed_properties(window); break;
    case event_child_dragged: slider_moved_properties(window); break;
    default: break;
  }
}

// Learning hangs on event_frame and the list of held buttons on event_draw, so drawing never
// changes an assignment.
void joystick_buttons_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build_buttons(window); break;
    case event_click: click_buttons(window); break;
    case event_draw: draw_pressed_buttons(window); break;
    case event_frame: learn_button(window); break;
    default: break;
  }
}
