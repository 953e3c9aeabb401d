// The Vehicle Elements page: the own vehicle's element list, the rows of the
// selected element, a value typed or run up and down by a rate slider, new
// elements of ten kinds, one element deleted, and the elements file loaded,
// saved or deleted after a question. While it shows a vehicle the vehicle
// marks its selected element and a click on it picks one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_side_page.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "vehicle/element_keys.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

// Runs the page from one event handler: building places the controls, the frame event keeps lists
// and selection in step with the own vehicle, and clicks and answers change it. The text of the
// selected row is the command: its bracketed key is searched in the key table, the value goes into
// the element's field, and the vehicle then classifies its elements again. The two indices here
// remember what was last shown, so setting one to -1 makes a later frame show it afresh. The list,
// the 3D view's pick and the vehicle's selected index must agree, so a press on a list row drops
// the pick.
int32_t elements_page_vehicle = -1;
int32_t elements_page_element = -1;

namespace {

// The page keeps no pointers to its rectangles and child windows: building stores them under these
// numbers and the handlers ask the window for them again.
enum rect_slot : int32_t { slot_edit = 0, slot_apply, slot_delete_one, slot_load, slot_save, slot_delete_all };
enum child_slot : int32_t { slot_elements = 0, slot_properties, slot_choice, slot_slider };
// The code handed over with a question comes back as the overlay's message tag, which tells
// answered() what was agreed to.
enum answer_code : int32_t { code_delete_one = 1, code_delete_all = 2, code_load = 3, code_save = 4 };

// The slider's middle, where it changes nothing; it runs 0 to 255.
constexpr float slider_middle = 127.5f;
// Within this share of the half travel of the middle the slider is at rest.
constexpr float slider_dead_band = 0.01f;
// m: the least draft and the least gear travel the adjustments take.
constexpr float least_draft = 0.1f;
// The gear adjustment stores ten times the travel in boat_alt, so 0.01 gives 0.1 there, the same
// floor as the draft's.
constexpr float least_gear_travel = 0.01f;
// Contact points the hull springs share the weight over.
constexpr int32_t hull_spring_points = 8;

// Kind names as the list shows them; any other code shows no name.
constexpr const char* kind_names[] = {"body", "point",  "wheel", "bumper", "wing",   "drag",    "motor",
                                      "prop", "frame",  "cable", "anchor", "rotor",  "balloon", "mass"};
// Bounds both kind_names and rows_by_kind. Element kinds index the two tables directly, so a new
// kind needs an entry at the same place in each.
constexpr int32_t kind_name_count = 14;

// The row text is what the list shows and also what add_new_element searches for; kind and name
// are passed on to add_element.
struct new_kind {
  const char* row;
  int32_t kind;
  const char* name;
};
constexpr new_kind new_kinds[] = {
    {"[New] point", element_point, "point"},       {"[New] wheel", element_wheel, "wheel"},
    {"[New] bumper", element_bumper, "bumper"},    {"[New] wing", element_wing, "wing"},
    {"[New] drag", element_drag, "drag"},          {"[New] motor", element_motor, "motor"},
    {"[New] prop", element_trotor, "prop"},        {"[New] rotor", element_mrotor, "rotor"},
    {"[New] balloon", element_balloon, "balloon"}, {"[New] mass", element_mass, "mass"},
};

// The rows of each kind's properties, "" a blank row.
constexpr const char* body_rows[] = {"[mass]", "[i_xx]", "[i_yy]", "[i_zz]", "", "[dx]", "[dy]", "[dz]", "",
                                     "[adjust draft]", "[adjust wheels]", "[adjust inertia]", nullptr};
// Points and wheels share these rows. As in the other row tables the nullptr is the end mark, and
// filling the list would run past the table without it.
constexpr const char* contact_rows[] = {"[radius]", "[control]", "", "[x]", "[y]", "[z]", "", "[kt]", "[kd]",
                                        "[kf]", "[kw]", "", "[wkt]", "[wkd]", "[wkf]", "[wkw]", "",
                                        "[max_thrust]", "[max_float]", "[max_land]", nullptr};
constexpr const char* bumper_rows[] = {"[x]", "[y]", "[z]", "", "[alfa]", "[beta]", "[gama]", "",
                                       "[full_bumper]", "[max_thrust]", "[max_land]", nullptr};
constexpr const char* wing_rows[] = {"[control]", "[positive_cl]", "[is_hydro]", "", "[x]", "[y]", "[z]", "",
                                     "[alfa]", "[beta]", "[gama]", "", "[wing_sur]", "[wing_cla]", "[wing_cd0]",
                                     "[wing_cdi]", "[wing_al0]", "[wing_alm]", "", "[prop_wash]", nullptr};
constexpr const char* drag_rows[] = {"[x]", "[y]", "[z]", "[control]", "", "[wing_sur]", "[wing_cd0]", nullptr};
constexpr const char* motor_rows[] = {"[motor_type]", "[num_props]", "[control]", "", "[x]", "[y]", "[z]", "",
                                      "[alfa]", "[beta]", "[gama]", "", "[fuel_time]", "[rpm_max]", "[rpm_min]",
                                      "[motor_hp]", "[prop_diam]", "[max_thrust]", "[prop_wash]", nullptr};
constexpr const char* prop_rows[] = {"[num_blades]", "[control]", "", "[x]", "[y]", "[z]", "", "[alfa]",
                                     "[beta]", "[gama]", "", "[c_blade]", "[r_blade]", "[wing_cla]",
                                     "[wing_al0]", nullptr};
constexpr const char* frame_rows[] = {"[control]", "", "[x]", "[y]", "[z]", "", "[alfa]", "[beta]", "[gama]",
                                      nullptr};
// Used for cable and anchor alike, which offer nothing but their position.
constexpr const char* line_rows[] = {"[x]", "[y]", "[z]", nullptr};
constexpr const char* rotor_rows[] = {"[rotor_powered]", "[rotor_ccw]", "[num_blades]", "[control]", "", "[x]",
                                      "[y]", "[z]", "", "[alfa]", "[beta]", "[gama]", "", "[i_yy]", "[c_blade]",
                                      "[r_blade]", "[wing_cla]", "[wing_al0]", "[wing_cd0]", "[wing_cdi]",
                                      "[fuel_time]", "[motor_hp]", "[max_altitude]", nullptr};
constexpr const char* balloon_rows[] = {"[is_hot_air]", "[control]", "", "[x]", "[y]", "[z]", "", "[wing_sur]",
                                        "[wing_cd0]", "[temp_gas]", "[volume]", "[input_rate]", "[output_rate]",
                                        "[fuel_time]", nullptr};
constexpr const char* mass_rows[] = {"[mass]", "", "[x]", "[y]", "[z]", nullptr};

// Indexed by element kind, in the same order as kind_names.
constexpr const char* const* rows_by_kind[kind_name_count] = {
    body_rows,  contact_rows, contact_rows, bumper_rows, wing_rows,  drag_rows,    motor_rows,
    prop_rows,  frame_rows,   line_rows,    line_rows,   rotor_rows, balloon_rows, mass_rows};

// The control names in the order the choice box offers them; "quadrotor"
// names no control and leaves the element's as it is.
constexpr const char* control_choices[] = {
    "wingl",  "wingr",    "aileronl", "aileronr", "elevonl", "elevonr", "vtaill",  "vtailr",    "elevator",
    "canard", "engine",   "vector",   "rudder",   "weight",  "parawing", "nosew",  "tailw",     "steer",
    "flap",   "spoiler",  "flow",     "ballast",  "brake",   "mrotor",  "trotor",  "main",      "jib",
    "spin",   "hull",     "quadrotor", "none"};

// May be null, and is asked for anew in each handler because the scene's own vehicle can change
// between events.
vehicle* own() { return g_scene.own_vehicle; }

// Null for -1 or for an index left over from a longer list, so callers test the result instead of
// the index.
rigid_body* selected(const vehicle& v) {
  const int32_t i = v.selected_element;
  if (i < 0 || i >= v.element_count || i >= vehicle_element_capacity) return nullptr;
  return v.element_list[static_cast<size_t>(i)];
}

// A negative code is taken as 0 and shows "body"; 14 and above give an empty name.
const char* kind_name(int32_t kind) {
  if (kind < 0) kind = 0;
  return kind < kind_name_count ? kind_names[kind] : "";
}

// The code is the position in control_code_words. control_none itself gives an empty text, so its
// property row ends after the equals sign.
const char* control_name(int32_t code) {
  return code >= 0 && code < control_none ? control_code_words[code] : "";
}

const char* motor_name(int32_t code) { return code >= 0 && code < motor_word_count ? motor_words[code] : ""; }

// Builds one row from the element's present state. The edit field is filled from this text, so
// editing starts from the two decimals shown: 1.2345 is offered as 1.23.
std::string property_row(const vehicle& v, const rigid_body& e, std::string_view key) {
  char text[128];
  const std::string k(key);
  if (key == "[adjust draft]") {
    std::snprintf(text, sizeof text, "%s = %4.2f", k.c_str(), static_cast<double>(v.boat_alt));
    return text;
  }
  // The inverse of what adjust_vehicle stores: a boat_alt of 2.5 shows as 0.25, and typing 0.25
  // stores 2.5 again.
  if (key == "[adjust wheels]") {
    std::snprintf(text, sizeof text, "%s = %4.2f", k.c_str(), 0.1 * static_cast<double>(v.boat_alt));
    return text;
  }
  // A command without a value, so the row is the bare key.
  if (key == "[adjust inertia]") return k;
  // A key missing from the table is still listed, without a value.
  const element_key* ek = find_element_key(key);
  if (!ek) return k;
  switch (ek->how) {
    case element_form::control: std::snprintf(text, sizeof text, "%s = %s", k.c_str(), control_name(e.control)); break;
    case element_form::motor: std::snprintf(text, sizeof text, "%s = %s", k.c_str(), motor_name(e.motor_type)); break;
    case element_form::flag: std::snprintf(text, sizeof text, "%s = %d", k.c_str(), e.*ek->flag ? 1 : 0); break;
    case element_form::integer:
      std::snprintf(text, sizeof text, "%s = %d", k.c_str(), static_cast<int>(e.*ek->integer));
      break;
    default:
      std::snprintf(text, sizeof text, "%s = %4.2f", k.c_str(), static_cast<double>(element_key_number(e, *ek)));
      break;
  }
  return text;
}

}  // namespace

// The number is written before it is tested for being finite, so *value can be changed although
// the result is false; callers must not use it then.
bool leading_number(const char* text, float* value) {
  return text && leading_decimal(text, value) && std::isfinite(*value);
}

namespace {

// One of the orientation angles replaced, the other two kept.
void turn_element(rigid_body& e, std::string_view key, float value) {
  // set_orientation takes all three angles together, so the two that the key does not name are
  // read back first.
  float yaw = e.yaw, pitch = e.pitch, roll = e.roll;
  if (key == "[beta]") yaw = value;
  // The pitch is kept with the opposite sign of the row's value: a typed 5 is stored as -5.
  if (key == "[alfa]") pitch = -value;
  if (key == "[gama]") roll = value;
  e.set_orientation(yaw, pitch, roll);
}

// The number-like keys of an element the row names; false when it names none.
bool set_element_number(vehicle& v, rigid_body& e, std::string_view row, float value) {
  bool found = false;
  for (size_t i = 0; i < element_key_count; ++i) {
    const element_key& k = element_keys[i];
    // The brackets belong to the key and keep short keys apart: "[x]" is not found in "[dx]" or
    // "[i_xx]".
    if (row.find(k.key) == std::string_view::npos) continue;
    switch (k.how) {
      case element_form::number: e.*k.number = value; break;
      // Limited before the conversion, because a float outside the int32_t range has no defined
      // result. The fraction is cut towards zero: 3.9 gives 3, -3.9 gives -3, and 3e9 gives
      // 2000000000.
      case element_form::integer: e.*k.integer = static_cast<int32_t>(std::trunc(std::fmax(std::fmin(value, 2e9f), -2e9f))); break;
      case element_form::flag: e.*k.flag = value > 0; break;
      // The fourth row of the local matrix holds the position. Writing it leaves the world
      // placement behind until update_world runs after the loop.
      case element_form::x: e.local.m[3][0] = value; break;
      case element_form::y: e.local.m[3][1] = value; break;
      case element_form::z: e.local.m[3][2] = value; break;
      case element_form::dx: e.offset.x = value; break;
      case element_form::dy: e.offset.y = value; break;
      case element_form::dz: e.offset.z = value; break;
      case element_form::alfa:
      case element_form::beta:
      case element_form::gama: turn_element(e, k.key, value); break;
      // Control and motor keys hold names, not numbers. This continues the for loop, so such a key
      // does not count as found.
      default: continue;
    }
    found = true;
  }
  // Done once from the main element after the values are in, so that world placements follow the
  // changed local ones.
  if (found && v.main_element) v.main_element->update_world(nullptr);
  return found;
}

// The vehicle adjustments of the body's last three rows.
bool adjust_vehicle(vehicle& v, std::string_view row, float value) {
  // Without a main element the adjustments still store boat_alt but set no springs.
  rigid_body* m = v.main_element;
  if (row.find("[adjust draft]") != std::string_view::npos) {
    // Zero and negative entries become 0.1, which keeps the spring travel passed on below above
    // zero.
    const float d = std::fmax(value, least_draft);
    v.boat_alt = d;
    if (m) m->set_hull_springs(m->mass, 0.1f * d, d, hull_spring_points);
    return true;
  }
  if (row.find("[adjust wheels]") != std::string_view::npos) {
    const float w = std::fmax(value, least_gear_travel);
    // Draft and gear travel share this one field, so setting the wheels also changes the draft
    // row: 0.25 here shows there as 2.50.
    v.boat_alt = 10 * w;
    if (m) m->set_gear_springs(m->mass, w, false);
    return true;
  }
  if (row.find("[adjust inertia]") != std::string_view::npos) {
    // Takes nothing from the value; the caller passes 0.
    v.set_inertia_from_box();
    return true;
  }
  return false;
}

// A code by the names of a table tested as substrings in order, a later
// match replacing an earlier one; `found` stays when none matches.
int32_t code_by_name(std::string_view choice, const char* const* names, int32_t count, int32_t found) {
  // The index is the code itself, so the order of the table passed in is the order of the codes.
  // The scan runs to the end on purpose, as a later match has to win.
  for (int32_t i = 0; i < count; ++i)
    if (choice.find(names[i]) != std::string_view::npos) found = i;
  return found;
}

// ---------------------------------------------------------------- the page

gui_window* element_list(const gui_window* w) { return w->child_slot(0, slot_elements); }
gui_window* property_list(const gui_window* w) { return w->child_slot(0, slot_properties); }
gui_window* choice_box(const gui_window* w) { return w->child_slot(0, slot_choice); }
gui_window* rate_slider(const gui_window* w) { return w->child_slot(0, slot_slider); }
gui_rect* edit_field(const gui_window* w) { return w->rect_slot(0, slot_edit); }

// Field and choice box occupy the same place, so one is shown and the other closed. Closing the
// box also switches Apply back to the typed text, since apply_element_property goes by its open
// flag.
void show_edit_field(gui_window* w) {
  if (gui_rect* e = edit_field(w)) e->visible = 1;
  if (gui_window* c = choice_box(w)) c->open = 0;
}

// Both flags go on and off together: on when a vehicle is shown, off when the page closes or there
// is no vehicle.
void set_overlay(bool on) {
  g_app.vehicle_elements_editing = on ? 1 : 0;
  g_world.elements_window_open = on ? 1 : 0;
}

// A button added here also needs a branch in click(), which tells the buttons apart by their
// slots.
constexpr side_button buttons[] = {
    {slot_apply, -0.92f, -0.8f, "Apply"},
    {slot_delete_one, -1.08f, -0.96f, "Delete Element"},
    {slot_load, -1.32f, -1.2f, "Load Elements"},
    {slot_save, -1.48f, -1.36f, "Save Elements"},
    {slot_delete_all, -1.64f, -1.52f, "Delete Elements"},
};

void build(gui_window* w) {
  build_side_page(w, "Vehicle Elements", {"Properties", 35}, {"Panel", 38});
  add_side_heading(w, -0.25f, 1.02f, 0.25f, 1.1f, "Elements");
  w->set_child_slot(0, slot_elements, add_list(w, -0.25f, 0.28f, 0.25f, 1.02f));
  w->set_child_slot(0, slot_properties, add_list(w, -0.25f, -0.5f, 0.25f, 0.24f));
  w->set_rect_slot(0, slot_edit, add_rect(w, -0.25f, -0.64f, 0.25f, -0.54f, rk_edit, ""));
  gui_window* choice = add_control(w, -0.25f, -0.62f, 0.25f, -0.54f, wk_drop_down);
  // Starts closed because it lies over the edit field; a control or motor row opens it.
  choice->open = 0;
  w->set_child_slot(0, slot_choice, choice);
  gui_window* slider = add_control(w, -0.25f, -0.8f, 0.25f, -0.68f, wk_slider_red_green);
  // The slider is read in each frame, so it has to start at rest or the value would begin to run.
  slider->set_slider_value(slider_middle);
  w->set_child_slot(0, slot_slider, slider);
  add_side_buttons(w, buttons);
  // Leaves the lists to the first frame, which finds a vehicle it has not shown yet.
  elements_page_vehicle = -1;
}

// Fills only the element list. The property rows follow in the same frame, when each_frame finds
// that the selected element differs from the -1 left here.
void show_vehicle(gui_window* w) {
  vehicle* v = own();
  gui_window* elements = element_list(w);
  gui_window* properties = property_list(w);
  if (v) {
    if (elements) fill_element_list(elements);
  } else if (elements) {
    elements->clear_list();
  }
  if (properties) properties->clear_list();
  if (gui_rect* e = edit_field(w)) e->set_text("");
  set_overlay(v != nullptr);
  show_edit_field(w);
  if (v) view_own_vehicle_from_outside();
  // The selection is shown again on the refilled list.
  elements_page_element = -1;
}

// Runs for a press in the list and also from each_frame when the selection changed elsewhere, so
// both ways end in the same state.
void element_row_pressed(gui_window* w) {
  vehicle* v = own();
  gui_window* elements = element_list(w);
  gui_window* properties = property_list(w);
  // A vehicle of components shows help rows, whose numbers must not be taken for elements.
  if (!v || !elements || v->component_count > 0) return;
  const int32_t row = elements->selected_list_index();
  // Elements come first in the list, so the row number is the element index. With 5 elements rows
  // 0 to 4 are elements, 5 is the blank and 6 to 15 are the "[New]" rows.
  if (row >= 0 && row < v->element_count) {
    v->selected_element = row;
    elements_page_element = row;
    if (properties) fill_element_property_list(properties);
    // Without this, follow_view_pick would put the element picked in the 3D view back over the one
    // chosen here in the next frame.
    g_world.selected_element = nullptr;
  } else if (properties) {
    // Emptying the property rows lets apply() see a "[New]" row, as it tries a selected property
    // row first.
    properties->clear_list();
  }
  if (gui_rect* e = edit_field(w)) e->set_text("");
  show_edit_field(w);
}

void child_pressed(gui_window* w) {
  const gui_window* active = w->active_child();
  if (active == element_list(w)) {
    element_row_pressed(w);
  } else if (active == property_list(w)) {
    prepare_element_value_editor(property_list(w)->selected_item_text(), choice_box(w), edit_field(w));
  }
}

// An element picked in the 3D view becomes the vehicle's selected element.
void follow_view_pick(vehicle& v) {
  // The pick is not cleared here: each_frame notices the changed index and element_row_pressed
  // clears it. A body that is not in this vehicle's list leaves the selection alone.
  const rigid_body* picked = g_world.selected_element;
  if (!picked) return;
  for (int32_t i = 0; i < v.element_count && i < vehicle_element_capacity; ++i)
    if (v.element_list[static_cast<size_t>(i)] == picked) v.selected_element = i;
}

void run_slider(gui_window* w, vehicle& v) {
  gui_window* slider = rate_slider(w);
  gui_rect* edit = edit_field(w);
  const gui_window* properties = property_list(w);
  if (!slider || !edit || !properties || v.element_count <= 0) return;
  // Maps the travel of 0 to 255 onto -1 to 1.
  const float d = (slider->slider_value() - slider_middle) / slider_middle;
  // Within about 1.3 steps of the middle nothing runs, so the slider need not rest exactly there.
  // Written with the negation so that a value that is not a number stops here as well.
  if (!(std::fabs(d) > slider_dead_band)) return;
  float value = 0;
  // An empty or unreadable field starts from 0; the reset is needed because leading_number may
  // have written to the value.
  if (!leading_number(edit->get_text(), &value)) value = 0;
  // The cube keeps the sign and makes small deflections fine: half way out, d = 0.5 adds 0.125 a
  // frame, while the end stop adds 1.
  value += d * d * d;
  // Room for the largest float: a sign, 39 digits, the point and four decimals make 45 characters,
  // 46 with the end mark.
  char text[48];
  std::snprintf(text, sizeof text, "%6.4f", static_cast<double>(value));
  // The field's text carries the running value from one frame to the next, and it runs even when
  // no element is selected.
  edit->set_text(text);
  rigid_body* e = selected(v);
  if (!e) return;
  const std::string_view row = properties->selected_item_text();
  // Only the placement keys follow the slider; other rows change the field.
  static constexpr const char* moved[] = {"[x]", "[y]", "[z]", "[dx]", "[dy]", "[dz]", "[beta]", "[alfa]", "[gama]",
                                          "[radius]"};
  // Passes the bare key, so the element moves at once while the slider is held. The property rows
  // and classify_elements wait for Apply.
  for (const char* key : moved)
    if (row.find(key) != std::string_view::npos) set_element_number(v, *e, key, value);
}

// The order matters: a new vehicle resets the shown selection first, then the slider acts on the
// element still selected, and a pick from the view is taken over last, so the comparison below
// sees it in the same frame.
void each_frame(gui_window* w) {
  if (own_vehicle_changed(&elements_page_vehicle)) show_vehicle(w);
  vehicle* v = own();
  if (!v) return;
  run_slider(w, *v);
  follow_view_pick(*v);
  // A vehicle without an element list shows help rows: none is selected.
  if (v->element_count > 0 && v->selected_element != elements_page_element) {
    // Noted before the list is touched, so the same change is not handled again in the next frame.
    elements_page_element = v->selected_element;
    gui_window* elements = element_list(w);
    if (!elements) return;
    elements->select_list_item(v->selected_element);
    w->set_active_child(elements);
    element_row_pressed(w);
  }
}

void select_element_row(gui_window* w, int32_t row) {
  if (gui_window* elements = element_list(w)) elements->select_list_item(row);
}

// One button with two uses: a selected property row stores its value; without one, a selected
// "[New]" row adds an element.
void apply(gui_window* w) {
  vehicle* v = own();
  gui_window* elements = element_list(w);
  gui_window* properties = property_list(w);
  if (!v || !elements || !properties) return;
  const std::string row = properties->selected_item_text();
  if (!row.empty()) {
    const element_edit_result r = apply_element_property(row.c_str(), choice_box(w), edit_field(w));
    // Lists and field stay as they are, so the typed text can be corrected.
    if (r == element_edit_result::not_a_number) {
      set_side_status(w, "Not a number");
      return;
    }
    set_side_status(w, "");
    // Refilled because an edit can change the control name in the element's row. Filling clears
    // the list, so the row is selected again afterwards, and the property rows then show what was
    // really stored: a draft typed as 0 comes back as 0.10.
    fill_element_list(elements);
    select_element_row(w, v->selected_element);
    fill_element_property_list(properties);
    if (gui_rect* e = edit_field(w)) e->set_text("");
    show_edit_field(w);
    return;
  }
  if (std::strstr(elements->selected_item_text(), "[New]") && v->element_count >= 1) {
    // add_new_element reports nothing, so an unchanged count is the sign that it added none.
    const int32_t before = v->element_count;
    add_new_element(elements);
    if (v->element_count == before) {
      set_side_status(w, "No element added");
      return;
    }
    fill_element_list(elements);
    // New elements are appended, so the last index is the new one. Noting it as shown too keeps
    // each_frame from handling it as a change.
    v->selected_element = v->element_count - 1;
    elements_page_element = v->selected_element;
    select_element_row(w, v->selected_element);
    fill_element_property_list(properties);
    // Drops an older pick, which would otherwise take the selection away from the new element in
    // the next frame.
    g_world.selected_element = nullptr;
  }
}

// Only asks or refuses; the removal itself happens in answered() once the question is agreed to.
void delete_one(gui_window* w) {
  vehicle* v = own();
  const rigid_body* e = v ? selected(*v) : nullptr;
  // Element 0 is passed over without a message, as is an index that names no element.
  if (!e || v->selected_element == 0) return;
  char text[rect_text_size];
  const gui_window* elements = element_list(w);
  const char* row = elements ? elements->selected_item_text() : "";
  // These kinds are refused with a notice; other elements lead to the question.
  const bool kept = e->kind == element_body || e->kind == element_frame || e->kind == element_cable ||
                    e->kind == element_hook;
  if (kept) {
    std::snprintf(text, sizeof text, "Cannot delete element [%s]", row);
    tell_side_notice(w, "Protected Element", text);
  } else {
    std::snprintf(text, sizeof text, "Ok to delete element [%s]", row);
    ask_side_question(w, "Delete Element", text, code_delete_one);
  }
}

void click(gui_window* w) {
  if (click_side_tab(w)) return;
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  // Apply and Delete Element test for a vehicle themselves; the three file buttons are stopped
  // here, before a question is asked.
  const bool with_vehicle = own() != nullptr;
  if (pressed == w->rect_slot(0, slot_apply))
    apply(w);
  else if (pressed == w->rect_slot(0, slot_delete_one))
    delete_one(w);
  else if (!with_vehicle)
    return;
  else if (pressed == w->rect_slot(0, slot_load))
    ask_side_question(w, "Load Elements", "Ok to load elements", code_load);
  else if (pressed == w->rect_slot(0, slot_save))
    ask_side_question(w, "Save Elements", "Ok to save elements", code_save);
  else if (pressed == w->rect_slot(0, slot_delete_all))
    ask_side_question(w, "Delete Elements", "Ok to delete elements", code_delete_all);
}

void answered(gui_window* w) {
  vehicle* v = own();
  if (!v) return;
  // The lines hold on to elements that the answer may take away.
  v->release_cable(false);
  v->apply_dock_flags(0);
  const overlay& o = g_overlay;
  // Any answer but 1 ends here with the elements and their file untouched.
  if (o.message_answer != 1) return;
  switch (o.message_tag) {
    case code_delete_one:
      v->remove_element();
      set_side_status(w, "Element deleted");
      break;
    case code_delete_all: {
      const std::string path = vehicle_file_path(*v, "elements.cfg");
      // Windows does not delete a file marked read-only, so the mark is taken off first.
      fs_set_read_only(path, false);
      fs_delete_file(path);
      // The old elements go before the vehicle is built anew from its type; the file is already
      // gone by then.
      v->clear_elements();
      v->build_by_type();
      set_side_status(w, "Elements deleted");
      break;
    }
    case code_load:
      v->load_elements_or_build();
      set_side_status(w, "Elements loaded");
      break;
    case code_save:
      // A failed write keeps the edits: reading the old file back would
      // undo them.
      if (!v->write_elements()) {
        set_side_status(w, "elements.cfg could not be written");
        // Returns past the reset at the end, so the lists stay on the unsaved edits.
        return;
      }
      // Reads the written file back, so the vehicle carries on with what was saved.
      v->load_elements_or_build();
      set_side_status(w, "Elements saved");
      break;
    default: return;
  }
  // The answer may have replaced or removed elements, so the next frame fills the lists anew.
  elements_page_vehicle = -1;
}

// Springs the slider back to the middle; left out there it would keep adding to the value in each
// frame.
void slider_released(gui_window* w) {
  gui_window* slider = rate_slider(w);
  if (slider && w->active_child() == slider) slider->set_slider_value(slider_middle);
}

}  // namespace

// The first rows must stay one for each element in index order, because a pressed row number is
// used as the element index.
void fill_element_list(gui_window* list) {
  list->clear_list();
  const vehicle* v = own();
  if (!v) return;
  if (v->component_count > 0) {
    for (const char* row : {"Components found.", "", "This vehicle is made", "of components, to edit",
                            "the elements delete all", "components and save", "the components file"})
      list->add_list_item(row);
    return;
  }
  if (v->element_count <= 0) {
    for (const char* row : {"Elements not found.", "", "Press Save Elements", "to create elements,",
                            "or the Properties tab", "to edit this vehicle."})
      list->add_list_item(row);
    return;
  }
  char text[rect_text_size];
  for (int32_t i = 0; i < v->element_count && i < vehicle_element_capacity; ++i) {
    // An empty entry still gets a row, shown as kind 0 without a control, so that later rows keep
    // their index.
    const rigid_body* e = v->element_list[static_cast<size_t>(i)];
    const int32_t kind = e ? e->kind : 0;
    const int32_t control = e ? e->control : control_none;
    // The control part is left out for control_none and for codes outside the table.
    if (control >= 0 && control < control_none)
      std::snprintf(text, sizeof text, "%d. %s - %s", i + 1, kind_name(kind), control_name(control));
    else
      std::snprintf(text, sizeof text, "%d. %s", i + 1, kind_name(kind));
    list->add_list_item(text);
  }
  list->add_list_item("");
  for (const new_kind& k : new_kinds) list->add_list_item(k.row);
}

void fill_element_property_list(gui_window* list) {
  list->clear_list();
  const vehicle* v = own();
  const rigid_body* e = v ? selected(*v) : nullptr;
  // A kind outside the table leaves the list empty, which also keeps the lookup below within
  // rows_by_kind.
  if (!e || e->kind < 0 || e->kind >= kind_name_count) return;
  for (const char* const* key = rows_by_kind[e->kind]; *key; ++key)
    list->add_list_item((*key)[0] ? property_row(*v, *e, *key).c_str() : "");
}

void prepare_element_value_editor(const char* row, gui_window* choice, gui_rect* edit) {
  if (!row) row = "";
  // Filled even when the choice box takes over and hides the field.
  if (edit) edit->set_text(value_of_row(row));
  const char* const* names = nullptr;
  int32_t count = 0;
  if (std::strstr(row, "[motor_type]")) {
    names = motor_words;
    count = motor_word_count;
  } else if (std::strstr(row, "[control]")) {
    names = control_choices;
    // This list has its own order, so a position in it is not a control code; applying finds the
    // code by name.
    count = static_cast<int32_t>(std::size(control_choices));
  }
  // Without a choice box even a control or motor row falls back to the edit field.
  if (!names || !choice) {
    if (edit) edit->visible = 1;
    if (choice) choice->open = 0;
    return;
  }
  choice->open = 1;
  if (edit) edit->visible = 0;
  // The names of the previous opening must go first, or the new ones would be added below them.
  if (gui_window* items = choice->last_child()) items->clear_list();
  for (int32_t i = 0; i < count; ++i) choice->add_combo_item(names[i]);
  // The box opens on the name the element has now.
  choice->select_list_entry(std::string(value_of_row(row)).c_str());
}

const char* selected_choice_text(const gui_window* choice) {
  const gui_window* items = choice ? choice->last_child() : nullptr;
  return items ? items->selected_item_text() : "";
}

// Whether the choice box is open decides where the value comes from, so
// prepare_element_value_editor has to have run for the same row.
element_edit_result apply_element_property(const char* row, gui_window* choice, gui_rect* edit) {
  vehicle* v = own();
  rigid_body* e = v && v->element_count > 0 ? selected(*v) : nullptr;
  if (!e || !row) return element_edit_result::nothing;
  const std::string_view text = row;
  // A chosen name that matches no code keeps the old one, and the result is still "stored".
  if (choice && choice->open) {
    const std::string_view c = selected_choice_text(choice);
    if (text.find("[control]") != std::string_view::npos)
      e->control = code_by_name(c, control_code_words, control_code_count, e->control);
    if (text.find("[motor_type]") != std::string_view::npos)
      e->motor_type = code_by_name(c, motor_words, motor_word_count, e->motor_type);
  } else if (text.find("[adjust inertia]") != std::string_view::npos) {
    // Handled before the number is read, since this row needs none and an empty field must not
    // refuse it.
    adjust_vehicle(*v, text, 0);
  } else {
    float value = 0;
    if (!leading_number(edit ? edit->get_text() : "", &value)) return element_edit_result::not_a_number;
    // Both are called with the same row; adjust_vehicle does nothing for a row without one of its
    // three keys.
    set_element_number(*v, *e, text, value);
    adjust_vehicle(*v, text, value);
  }
  v->classify_elements();
  return element_edit_result::stored;
}

void add_new_element(const gui_window* element_list) {
  vehicle* v = own();
  // The capacity is tested before anything is created, so no element is made that the list has no
  // place for.
  if (!v || !v->main_element || v->element_count >= vehicle_element_capacity) return;
  const std::string_view row = element_list ? element_list->selected_item_text() : "";
  const new_kind* kind = nullptr;
  for (const new_kind& k : new_kinds)
    if (row.find(k.row) != std::string_view::npos) kind = &k;
  if (kind) {
    // The count goes up only with a real element, so a null result leaves the list unchanged and
    // apply() says so.
    if (rigid_body* e = v->main_element->add_element(kind->kind, kind->name))
      v->element_list[static_cast<size_t>(v->element_count++)] = e;
  }
  v->main_element->update_world(nullptr);
}

void vehicle_elements_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_frame: each_frame(window); break;
    // Forgetting both indices makes the next frame refill the lists, as the vehicle may have
    // changed while the page was away.
    case event_reshown:
      elements_page_vehicle = -1;
      elements_page_element = -1;
      break;
    case event_close: set_overlay(false); break;
    case event_click: click(window); break;
    case event_answered: answered(window); break;
    case event_child_pressed: child_pressed(window); break;
    // The child-changed event may come from another control; slider_released acts only when the
    // slider is the active child.
    case event_child_changed: slider_released(window); break;
    default: break;
  }
}
