// Adjust Vehicles: for the vehicle chosen in the scene list, seven sliders
// (height, heading, speed, throttle, rudder, loading, fuel), the autopilot
// and engine switches, repair, break, refuel, its replays, and the buttons
// that open its tool pages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/number_text.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// Child slots: the scene list (array 0, slot 0), the sliders (array 1).
constexpr int32_t slot_list = 0;
// Rect slots: picture (array 1, slot 0), labels (array 2), buttons (array 0).
constexpr int32_t slot_picture = 0;
// These values index slider_names, the values in refresh_controls, the label slots of array 2 and
// the slider slots of array 1. A new slider needs an entry in each of them and a case in
// slider_dragged; slider_count must stay last.
enum slider_slot : int32_t { s_height = 0, s_heading, s_speed, s_throttle, s_rudder, s_loading, s_fuel, slider_count };
constexpr const char* slider_names[] = {"Height", "Heading", "Speed", "Throttle", "Rudder", "Loading", "Fuel"};

// Passed as the tag of a message box in click and read back as message_tag in answered, which is
// how one answer event serves three questions.
enum answer_code : int32_t { answer_clear = 1, answer_save = 2, answer_load = 3 };

constexpr float feet_per_metre = 3.28084f;
constexpr float knots_per_mps = 1.945f;
constexpr float gravity = 9.81f;
constexpr float crash_break_and_sink = 3.0f;

// The text is also the key: button_slot and click find a button by comparing this string, so a
// changed caption must be changed there as well.
struct button {
  const char* text;
  float x1, y1;
  int32_t command;  // a tool page's GUI command; 0 for the page's own buttons
};

// Three columns of buttons, each 0.15 high from its top-left corner.
constexpr button buttons[] = {
    {"Load Replay", 0.65f, 1.0f, 0},       {"Save Replay", 0.65f, 0.78f, 0},   {"Clear Replay", 0.65f, 0.56f, 0},
    {"Adjust Box", 0.65f, 0.34f, 27},      {"Performance", 0.65f, 0.12f, 28},  {"Show Scripts", 0.65f, -0.15f, 43},
    {"Show Parts", 0.65f, -0.35f, 53},     {"Show Lights", 0.65f, -0.55f, 51}, {"Show Sails", 0.65f, -0.75f, 52},
    {"Show Docking", 0.65f, -0.95f, 44},   {"Show Views", 0.65f, -1.15f, 26},  {"Repair", -0.25f, -0.20f, 0},
    {"Break & Sink", -0.25f, -0.42f, 0},   {"Auto Pilot", -0.25f, -0.64f, 0},  {"Engine", -0.25f, -0.86f, 0},
    {"Refuel & Reload", -0.25f, -1.08f, 0},
};
constexpr int32_t button_count = static_cast<int32_t>(std::size(buttons));
constexpr float button_width = 0.5f, button_height = 0.15f;

// What the list was last filled for: the own vehicle's position and the vehicle count. per_frame
// refills the list when either differs.
int32_t own_seen = -1;
int32_t count_seen = -1;

gui_window* scene_list(const gui_window* w) { return w->child_slot(0, slot_list); }

// Null when there is no list or no vehicle at its selected row. Callers test for that before they
// touch a vehicle.
vehicle* selected(const gui_window* w) {
  const gui_window* list = scene_list(w);
  return scene_vehicle_at(list ? list->selected_list_index() : -1);
}

int32_t button_slot(const char* text) {
  for (int32_t i = 0; i < button_count; ++i)
    if (std::strcmp(buttons[i].text, text) == 0) return i;
  return -1;
}

gui_rect* button_rect(const gui_window* w, const char* text) { return w->rect_slot(0, button_slot(text)); }

// Clears the window first, then fills the slots through which the other handlers find their
// controls. A control left out of its slot would still be drawn but no longer be updated or
// recognised.
void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.4f, -1.3f, 1.4f, 1.28f, wk_dialog);
  w->set_caption("Adjust Vehicles");
  add_rect(w, -1.35f, 1.07f, -0.75f, 1.15f, rk_heading, "Vehicles in Scene");
  w->set_child_slot(0, slot_list, add_list(w, -1.35f, 0.10f, -0.75f, 1.07f));
  w->set_rect_slot(1, slot_picture, add_rect(w, -0.65f, 0.10f, 0.55f, 1.15f, rk_picture, ""));
  for (int32_t i = 0; i < slider_count; ++i) {
    // Rows are 0.172 apart, counted down from 0.05. For Fuel, i = 6, y2 is -0.982, so the label
    // spans -1.102 to -0.982 and its slider -1.188 to -1.068, still above the frame's lower edge
    // at -1.3.
    const float y2 = 0.05f - 0.172f * static_cast<float>(i);
    gui_rect* label = add_rect(w, -1.35f, y2 - 0.12f, -0.35f, y2, rk_label, slider_names[i]);
    label->centred = 0;
    w->set_rect_slot(2, i, label);
    w->set_child_slot(1, i, add_slider(w, -1.35f, y2 - 0.206f, -0.35f, y2 - 0.086f, 0));
  }
  for (int32_t i = 0; i < button_count; ++i) {
    const button& b = buttons[i];
    gui_rect* r = add_rect(w, b.x1, b.y1, b.x1 + button_width, b.y1 + button_height, rk_picture_button_white, b.text);
    // The slot number equals the index in buttons; click depends on this to get from the pressed
    // rect back to its entry.
    w->set_rect_slot(0, i, r);
  }
  for (const char* t : {"Auto Pilot", "Engine"})
    if (gui_rect* r = button_rect(w, t)) r->toggle = 1;
  add_vehicle_tab_bar(w);
  // No vehicle count equals -1, so the next per_frame fills the new, empty list whatever the scene
  // holds.
  own_seen = count_seen = -1;
  w->frame_events = 1;
}

// The format must take exactly one double. Text beyond 63 characters is cut off, and a missing
// label is skipped.
void set_label(gui_window* w, int32_t slot, const char* format, double value) {
  gui_rect* label = w->rect_slot(2, slot);
  if (!label) return;
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  label->set_text(text);
}

// Mass of the main element relative to the vehicle's own mass. Without an element, or with a mass
// that is not positive, it counts as 1, which also keeps the division from zero.
float loading_ratio(const vehicle& v) { return v.main_element && v.mass > 0 ? v.main_element->mass / v.mass : 1.0f; }

float fuel_ratio(const vehicle& v) { return v.fuel_time > 0 ? v.fuel_left / v.fuel_time : 0.0f; }

// Writes the vehicle's state into the controls. Each slider formula is the inverse of the one in
// slider_dragged: an altitude of 300 m sets the slider to 30, and dragging to 30 gives 300 m.
// Change both together, or a slider will jump away from where it was dragged.
void refresh_controls(gui_window* w, const vehicle& v) {
  const float values[slider_count] = {0.1f * v.altitude,
                                      40.0f * v.heading + 127.5f,
                                      0.5f * v.speed,
                                      255.0f * v.throttle,
                                      127.5f * (1.0f + v.rudder),
                                      127.5f * (loading_ratio(v) - 0.5f),
                                      255.0f * fuel_ratio(v)};
  // A NaN or infinite state puts its slider at 0 instead of reaching the slider's position.
  for (int32_t i = 0; i < slider_count; ++i)
    if (gui_window* s = w->child_slot(1, i)) s->set_slider_value(std::isfinite(values[i]) ? values[i] : 0.0f);
  set_label(w, s_height, "Altitude = %3.1f ft", double{v.altitude * feet_per_metre});
  gui_rect* heading = w->rect_slot(2, s_heading);
  if (heading) {
    char text[32];
    std::snprintf(text, sizeof text, "Heading = %d ~", truncate_to_int32(wrapped_degrees(v.heading)));
    heading->set_text(text);
  }
  set_label(w, s_speed, "Speed = %3.1f kt", double{v.speed * knots_per_mps});
  // A boat's throttle has its neutral point at 0.5, so 0, 0.5 and 1 read -100, 0 and 100 %. Other
  // types read 0 to 100 % over the same range.
  const float throttle = v.type == vehicle_boat ? (v.throttle - 0.5f) * 200.0f : v.throttle * 100.0f;
  set_label(w, s_throttle, "Throttle = %3.1f %%", double{throttle});
  // The label shows applied_rudder while the slider stands at rudder, so the two can differ.
  set_label(w, s_rudder, "Rudder = %3.1f %%", double{v.applied_rudder * 100.0f});
  set_label(w, s_loading, "Loading = %3.1f %%", double{loading_ratio(v) * 100.0f});
  set_label(w, s_fuel, "Fuel = %3.1f %%", double{fuel_ratio(v) * 100.0f});
  // Copied from the vehicle on each refresh, so the two toggles follow changes made outside this
  // page too.
  if (gui_rect* r = button_rect(w, "Auto Pilot")) r->checked = v.auto_pilot_on ? 1 : 0;
  if (gui_rect* r = button_rect(w, "Engine")) r->checked = v.engine_on ? 1 : 0;
  if (gui_rect* picture = w->rect_slot(1, slot_picture)) {
    char text[64];
    std::snprintf(text, sizeof text, "Engine is %s\nVehicle is %s", v.engine_on ? "ON" : "OFF",
                  v.crashed ? "Broken" : "Ok");
    picture->set_text(text);
  }
}

void per_frame(gui_window* w) {
  hold_status_line();
  const int32_t own = own_vehicle_position();
  const int32_t n = g_scene.present_vehicle_count();
  gui_window* list = scene_list(w);
  // Refilled only on a change, because a refill also moves the selection back to the own vehicle;
  // doing it on each frame would undo the user's choice.
  if (list && (own != own_seen || n != count_seen)) {
    own_seen = own;
    count_seen = n;
    list->clear_list();
    char row[vehicle_name_size + 16];
    for (int32_t i = 0; i < n; ++i) {
      const vehicle* v = scene_vehicle_at(i);
      // Rows count from 1 and the own vehicle is marked: position 2 reads "3 > name" when it is
      // the own one and "3. name" otherwise.
      std::snprintf(row, sizeof row, i == own ? "%d > %s" : "%d. %s", i + 1, v ? v->vehicle_name : "");
      list->add_list_item(row);
    }
    if (const vehicle* mine = scene_vehicle_at(own)) {
      list->select_list_item(own);
      show_vehicle_picture(w->rect_slot(1, slot_picture), mine->vehicle_name);
    }
  }
  // Runs after the refill, so the controls already show the newly selected vehicle in the same
  // frame.
  if (const vehicle* v = selected(w)) refresh_controls(w, *v);
}

// The frame's pose into the main element, with the velocity along the
// frame's forward axis at the vehicle's speed.
void move_along_heading(vehicle& v) {
  // The heading slider has just changed the local rotation; the world matrix must follow before
  // its forward axis is read, or the velocity would keep the old direction.
  v.frame->update_world();
  v.velocity = v.frame->world_forward() * v.speed;
  v.sync_body_from_frame();
}

// Applies the dragged slider to the selected vehicle. Nothing happens without a vehicle, an active
// child or a frame, so the cases below may use v->frame unchecked.
void slider_dragged(gui_window* w) {
  vehicle* v = selected(w);
  const gui_window* slider = w->active_child();
  if (!v || !slider || !v->frame) return;
  const float s = slider->slider_value();
  // Found by comparing pointers. A dragged child that is no slider, such as the list, leaves -1
  // and ends in the default case.
  int32_t which = -1;
  for (int32_t i = 0; i < slider_count; ++i)
    if (slider == w->child_slot(1, i)) which = i;
  switch (which) {
    case s_height:
      // The frame holds its height relative to the shifted world origin, so the offset is taken
      // off here. With s = 25 and an offset of 100 the local height is 150, while ap_altitude
      // below gets the full 250.
      v->frame->local.m[3][1] = 10.0f * s - g_world.origin_offset.y;
      v->frame->update_world();
      v->sync_body_from_frame();
      // The held altitude moves along, so that an autopilot holding altitude does not steer back
      // to the old one.
      v->ap_altitude = 10.0f * s;
      break;
    case s_heading: {
      // The middle, 127.5, is a yaw of 0. The ends 0 and 255 give about -3.19 and 3.19 rad,
      // slightly more than half a turn each way, so each heading can be reached.
      const float yaw = 0.025f * (s - 127.5f);
      v->frame->set_rotation(yaw, 0, 0);
      move_along_heading(*v);
      v->ap_heading = yaw;
      break;
    }
    case s_speed:
      v->speed = 2.0f * s;
      move_along_heading(*v);
      break;
    // All three throttle values are set together, so left and right cannot keep an earlier, uneven
    // setting.
    case s_throttle: v->throttle = v->throttle_right = v->throttle_left = s / 255.0f; break;
    case s_rudder:
      v->rudder = (s - 127.5f) / 127.5f;
      v->selected_control = 1;
      break;
    case s_loading:
      if (v->main_element) {
        // 0 gives half the vehicle's mass, 63.75 exactly its mass and 255 two and a half times it.
        // The weight is derived from the new mass at once so that the two agree.
        v->main_element->mass = (0.5f + s / 127.5f) * v->mass;
        v->total_weight = v->main_element->mass * gravity;
      }
      break;
    case s_fuel: v->set_fuel(s / 255.0f * v->fuel_time); break;
    default: break;
  }
}

void child_pressed(gui_window* w) {
  const gui_window* list = scene_list(w);
  // The sliders are children of this window as well; only a press in the list changes the picture.
  if (!list || w->active_child() != list) return;
  if (const vehicle* v = selected(w)) show_vehicle_picture(w->rect_slot(1, slot_picture), v->vehicle_name);
}

// The tab bar gets the click first and ends it if it was meant for a tab. After that the order
// follows what is needed: tool pages and Load Replay work without a selected vehicle, Save Replay
// asks for one, and the rest do nothing without one.
void click(gui_window* w) {
  if (click_vehicle_tab_bar(w, scene_list(w), "Select your vehicle from the left side")) return;
  const gui_rect* pressed = w->pressed_rect();
  // Used only as a test: with a negative index the search is skipped and which stays -1.
  const int32_t b = pressed ? w->index_of(pressed) : -1;
  int32_t which = -1;
  for (int32_t i = 0; i < button_count && b >= 0; ++i)
    if (pressed == w->rect_slot(0, i)) which = i;
  if (which < 0) return;
  const button& chosen = buttons[which];
  // A tool page is opened by leaving its command in the overlay and closing this window.
  if (chosen.command) {
    g_overlay.gui_command = chosen.command;
    w->open = 0;
    return;
  }
  vehicle* v = selected(w);
  const char* text = chosen.text;
  if (std::strcmp(text, "Load Replay") == 0) {
    // The box is answered later, through event_answered; this handler only asks.
    root_of(w)->message_box(w, "Load Replay", "Select replay to load", box_file, answer_load, "replays\\*.rep");
    return;
  }
  if (std::strcmp(text, "Save Replay") == 0) {
    if (!v) {
      notice(w, "Selection Error", "Select your vehicle from the left side");
      return;
    }
    // The suffix "_replay_000" and the terminator take 12 of the 16 extra characters.
    char proposed[vehicle_name_size + 16];
    std::snprintf(proposed, sizeof proposed, "%s_replay_000", v->vehicle_name);
    root_of(w)->message_box(w, "Save Replay", "Save replay for selected vehicle", box_text, answer_save, proposed);
    return;
  }
  if (!v) return;
  if (std::strcmp(text, "Clear Replay") == 0) {
    root_of(w)->message_box(w, "Clear Replay", "Clear replay for selected vehicle", box_question, answer_clear, "");
  } else if (std::strcmp(text, "Auto Pilot") == 0) {
    // A wreck's toggle goes back to off.
    if (gui_rect* r = button_rect(w, "Auto Pilot")) r->checked = v->switch_autopilot(pressed->checked) ? 1 : 0;
    v->clear_controls();
  } else if (std::strcmp(text, "Engine") == 0) {
    // The toggle has already changed when the click arrives, so checked is the state the user
    // wants.
    v->engine_on = pressed->checked ? 1 : 0;
  } else if (std::strcmp(text, "Repair") == 0) {
    v->reset_motion();
  } else if (std::strcmp(text, "Break & Sink") == 0) {
    v->crash(crash_break_and_sink);
  } else if (std::strcmp(text, "Refuel & Reload") == 0) {
    v->set_fuel(-1);
  }
}

// Carries out the question asked in click. An answer other than 1 does nothing. The vehicle is
// looked up again, so the action falls on the one selected when the answer arrives, and clear and
// save are skipped if there is none.
void answered(gui_window* w) {
  const overlay& o = g_overlay;
  if (o.message_answer != 1) return;
  char input[overlay_text_size];
  // The precision limits how much is read as well as written, so the input need not be terminated
  // within that length.
  std::snprintf(input, sizeof input, "%.*s", static_cast<int>(sizeof input - 1), o.message_input);
  vehicle* v = selected(w);
  switch (o.message_tag) {
    case answer_clear:
      if (v) v->clear_recordings();
      break;
    case answer_save:
      if (v) save_vehicle_replay(w, *v, input);
      break;
    case answer_load:
      if (add_replay_vehicle(input))
        announce_added_vehicle();
      else
        notice(w, "Selection Error", "Replay could not be loaded");
      break;
    default: break;
  }
}

}  // namespace

void adjust_vehicles_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    case event_answered: answered(window); break;
    case event_child_pressed: child_pressed(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
