// The Vehicle Properties page: the own vehicle's picture, name and the
// vehicle.cfg settings of its type as rows; a picked row's value into the
// edit field, Apply into the live vehicle, and Load, Save and Restore of the
// file's preferences section after a question.
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_preferences.h"
#include "design/vehicle_side_page.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"

// Runs the page from window events: building lays out the controls, and each frame compares the
// scene's own vehicle with properties_page_vehicle and refreshes picture, heading and list when
// they differ. Picking a row copies its value into the edit field, and Apply reads the key from
// the selected row again, so the list itself holds the choice. Load, Save and Restore only raise a
// question; the work is done when its answer arrives as a later event. The index -1 stands for no
// vehicle and also forces a refresh when there is one.
int32_t properties_page_vehicle = -1;

namespace {

// Image resource of the picture shown for a vehicle without vehicle.jpg.
constexpr int image_placeholder_vehicle = 552;

// Indices into rect slot array 0. The frame keeps its tabs and status line in another array, so
// the two sets of numbers may overlap.
enum rect_slot : int32_t { slot_heading = 0, slot_picture, slot_edit, slot_apply, slot_load, slot_save, slot_restore };
// Sent with a question and read back as message_tag. They start at 1 because notices carry code 0.
enum answer_code : int32_t { code_load = 1, code_save = 2, code_restore = 3 };

constexpr const char* plain_heading = "Selected Vehicle";

// Page units, top to bottom. Apply stands 0.08 above the next button, the three file buttons only
// 0.04 apart, and the lowest edge at -1.64 stays inside the dialog, which ends at -1.76.
constexpr side_button buttons[] = {
    {slot_apply, -1.12f, -1.0f, "Apply"},
    {slot_load, -1.32f, -1.2f, "Load Properties"},
    {slot_save, -1.48f, -1.36f, "Save Properties"},
    {slot_restore, -1.64f, -1.52f, "Restore Properties"},
};

gui_window* property_list(const gui_window* w) { return w->child_slot(0, 0); }
gui_rect* edit_field(const gui_window* w) { return w->rect_slot(0, slot_edit); }

// build_side_page has to come first because it clears the window. The list stays empty here and is
// filled by the first frame event that finds a vehicle.
void build(gui_window* w) {
  build_side_page(w, "Vehicle Properties", {"Panel", 38}, {"Elements", 36});
  w->set_rect_slot(0, slot_heading, add_side_heading(w, -0.25f, 1.02f, 0.25f, 1.1f, plain_heading));
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.25f, 0.52f, 0.25f, 1.02f, rk_picture, nullptr));
  add_side_heading(w, -0.25f, 0.4f, 0.25f, 0.48f, "Properties");
  w->set_child_slot(0, 0, add_list(w, -0.25f, -0.8f, 0.25f, 0.4f));
  w->set_rect_slot(0, slot_edit, add_rect(w, -0.25f, -0.95f, 0.25f, -0.85f, rk_edit, ""));
  add_side_buttons(w, buttons);
  properties_page_vehicle = -1;
}

// Runs when the vehicle's index changed or the page was reshown, not on every frame, so the camera
// is turned once and can then be moved freely.
void show_vehicle(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  gui_rect* picture = w->rect_slot(0, slot_picture);
  gui_rect* heading = w->rect_slot(0, slot_heading);
  if (v) {
    if (picture) {
      // A vehicle named boat gives vehicles\boat\vehicle.jpg.
      const std::string path = std::string("vehicles\\") + v->vehicle_name + "\\vehicle.jpg";
      g_overlay.reload_texture(path.c_str(), &picture->texture);
      if (!picture->texture) g_overlay.load_resource_texture(image_placeholder_vehicle, &picture->texture, 0);
    }
    if (heading) heading->set_text(v->vehicle_name);
    view_own_vehicle_from_outside();
  } else {
    if (picture) gui_rect::assign_texture(&picture->texture, nullptr);
    if (heading) heading->set_text(plain_heading);
  }
  // Done without a vehicle too, since filling then just empties the list.
  if (gui_window* list = property_list(w)) fill_vehicle_property_list(list);
}

// Builds the rows anew from the live vehicle and empties the edit field, whose text belonged to a
// row of the old list.
void refill(gui_window* w) {
  if (gui_window* list = property_list(w)) fill_vehicle_property_list(list);
  if (gui_rect* edit = edit_field(w)) edit->set_text("");
}

void apply(gui_window* w) {
  const gui_window* list = property_list(w);
  gui_rect* edit = edit_field(w);
  if (!list || !edit) return;
  const std::string row = list->selected_item_text();
  const size_t equals = row.find('=');
  // The note rows and the blank rows hold no "=", so Apply does nothing on them.
  if (equals == std::string::npos) return;
  // "[mass] = 900.00" gives "[mass] ". The trailing blank does no harm, because the keys are
  // searched for inside this text.
  const std::string key = row.substr(0, equals);
  switch (apply_vehicle_preference(key.c_str(), edit->get_text())) {
    case preference_result::applied:
      // The new rows show the value as stored and formatted, not as it was typed.
      refill(w);
      set_side_status(w, "Applied");
      break;
    // The edit text is left standing so that it can be corrected.
    case preference_result::not_a_number: set_side_status(w, "Not a number"); break;
    case preference_result::no_vehicle: break;
  }
}

// The tabs are tested first, because a pressed tab closes the page and nothing more may be done on
// it.
void click(gui_window* w) {
  if (click_side_tab(w)) return;
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_apply))
    apply(w);
  else if (pressed == w->rect_slot(0, slot_load))
    ask_side_question(w, "Load Properties", "Ok to load properties", code_load);
  else if (pressed == w->rect_slot(0, slot_save))
    ask_side_question(w, "Save Properties", "Ok to save properties", code_save);
  else if (pressed == w->rect_slot(0, slot_restore))
    ask_side_question(w, "Save Properties", "Ok to restore properties", code_restore);
}

void answered(gui_window* w) {
  const overlay& o = g_overlay;
  // The vehicle is tested again because it can go away while the question is open.
  if (!g_scene.own_vehicle || o.message_answer != 1) return;
  const char* why = nullptr;
  switch (o.message_tag) {
    case code_load:
      set_side_status(w, reload_vehicle_cfg() ? "Properties loaded" : "vehicle.cfg could not be read");
      // Also done after a failed read, so that the rows show whatever the live vehicle holds now.
      refill(w);
      break;
    case code_save:
      // No refill here: the file is written from the live values, which the rows show already.
      set_side_status(w, write_vehicle_cfg(true, &why) ? "Properties saved" : why);
      break;
    case code_restore:
      // The section must leave the file before the file is read again, or the reload would bring
      // the same preferences back. When the write fails, the reload is skipped and the live values
      // stay.
      if (!write_vehicle_cfg(false, &why)) {
        set_side_status(w, why);
        break;
      }
      set_side_status(w, reload_vehicle_cfg() ? "Properties restored" : "vehicle.cfg could not be read");
      refill(w);
      break;
    default: break;
  }
}

void row_pressed(gui_window* w) {
  const gui_window* list = property_list(w);
  gui_rect* edit = edit_field(w);
  // The event comes for a press in a child window, so the active child must be the list.
  if (!list || !edit || w->active_child() != list) return;
  const char* row = list->selected_item_text();
  // "[mass] = 900.00" puts "900.00" into the field; a row without "=" leaves the field as it was.
  if (std::string(row).find('=') != std::string::npos) edit->set_text(value_of_row(row));
}

}  // namespace

// Also called from show_vehicle and refill. Clearing first means that no vehicle gives an empty
// list and repeated calls don't pile up rows.
void fill_vehicle_property_list(gui_window* list) {
  list->clear_list();
  const vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  // With components the list holds only the note, so there is no key row that Apply could work on.
  if (v->component_count > 0) {
    for (const char* row : {"Components found.", "", "This vehicle is made", "of components, to edit",
                            "properties delete all", "components and save to", "file, then remove and",
                            "reload the vehicle to", "make it editable."})
      list->add_list_item(row);
    return;
  }
  // Here the notes come on top and the property rows follow, parted by the empty last note.
  if (v->element_count > 0) {
    for (const char* row : {"Elements were found", "Press the Elements tab", "to edit the elements.",
                            "After editing properies", "reload the elements again.", ""})
      list->add_list_item(row);
  }
  for (const std::string& row : vehicle_property_rows(*v)) list->add_list_item(row.c_str());
}

void vehicle_properties_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_frame:
      // The call is needed on each frame even when nothing changed, as it also keeps the ground
      // grid hidden.
      if (own_vehicle_changed(&properties_page_vehicle)) show_vehicle(window);
      break;
    // Makes the next frame reload the picture, rows and view although the vehicle is the same.
    case event_reshown: properties_page_vehicle = -1; break;
    case event_click: click(window); break;
    case event_answered: answered(window); break;
    case event_child_pressed: row_pressed(window); break;
    default: break;
  }
}
