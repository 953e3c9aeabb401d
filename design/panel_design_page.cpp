// The Panel Design page: the own vehicle's 3D instrument panel as a list of
// instruments and of those that can be added, the placement of the selected
// one typed or run up and down by a rate slider, instruments added and
// deleted, and the panel loaded, saved or created after a question. While
// the user drags an instrument in the cockpit view the page follows it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_side_page.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

// Edits a panel in place through the list row index, which doubles as the instrument's index in
// the panel. Picking an instrument fills the placement list, picking a placement row puts its
// number in the edit field, and Apply or the slider writes that number to the instrument and its
// frame. Adding, deleting, loading, saving and creating first ask a question, and the work is done
// when the answer event arrives. Setting panel_page_vehicle to -1 asks the next frame event for a
// refill, so the build, reshown and answered steps need not fill the lists themselves.
int32_t panel_page_vehicle = -1;

namespace {

enum rect_slot : int32_t { slot_edit = 0, slot_apply, slot_add, slot_delete, slot_load, slot_save };
// Child windows are numbered apart from the rects above, so slot_instruments and slot_edit can
// both be 0.
enum child_slot : int32_t { slot_instruments = 0, slot_placement, slot_slider };
// The code goes out with the question and comes back as message_tag, where answered() switches on
// it.
enum answer_code : int32_t { code_add = 2, code_delete = 3, code_load = 4, code_save = 5, code_create = 6 };

constexpr float slider_middle = 127.5f;
// A share of the half range: 0.01 of 127.5 is about 1.3 slider units either side of the middle
// that count as at rest.
constexpr float slider_dead_band = 0.01f;
constexpr const char* new_panel_name = "new_panel";
// The trailing space belongs to the prefix: ask_add skips all six characters, so "[New] dgmap"
// gives the folder "dgmap".
constexpr const char* new_row = "[New] ";

constexpr const char* page_instrument_rows[] = {
    "[New] dgmap", "[New] dggps",    "[New] dgradar",   "[New] dghud",    "[New] dgap",
    "[New] dgnav", "[New] dgecho",   "[New] dgdock",    "[New] dgweapon", "[New] dglights",
    "[New] dgcamera", "[New] dgatti", "[New] dgconn",
};

constexpr side_button buttons[] = {
    {slot_apply, -0.92f, -0.8f, "Apply"},
    {slot_add, -1.08f, -0.96f, "Add Instrument"},
    {slot_delete, -1.24f, -1.12f, "Delete Instrument"},
    {slot_load, -1.48f, -1.36f, "Load Panel"},
    {slot_save, -1.64f, -1.52f, "Save Panel"},
};

// The folder chosen for adding, kept between the question and its answer.
char folder_to_add[instrument_name_size] = {};

vehicle* own() { return g_scene.own_vehicle; }
panel* own_panel() { return own() ? own()->panel : nullptr; }

// Null for a negative index, one past the instruments or an empty entry, so callers pass a list
// selection unchecked. With 3 instruments, rows 0 to 2 pass, while the blank row 3 and the "[New]"
// rows from 4 on give null.
instrument* instrument_at(int32_t index) {
  panel* p = own_panel();
  if (!p || index < 0 || index >= p->instrument_count || index >= panel_instrument_capacity) return nullptr;
  return p->instruments[static_cast<size_t>(index)];
}

gui_window* instrument_list(const gui_window* w) { return w->child_slot(0, slot_instruments); }
gui_window* placement_list(const gui_window* w) { return w->child_slot(0, slot_placement); }
gui_rect* edit_field(const gui_window* w) { return w->rect_slot(0, slot_edit); }

void empty_edit(gui_window* w) {
  if (gui_rect* e = edit_field(w)) e->set_text("");
}

int32_t selected_instrument(const gui_window* w) {
  const gui_window* l = instrument_list(w);
  return l ? l->selected_list_index() : -1;
}

void build(gui_window* w) {
  build_side_page(w, "Panel Design", {"Elements", 36}, {"Properties", 35});
  add_side_heading(w, -0.25f, 1.02f, 0.25f, 1.1f, "Instruments");
  w->set_child_slot(0, slot_instruments, add_list(w, -0.25f, 0.28f, 0.25f, 1.02f));
  w->set_child_slot(0, slot_placement, add_list(w, -0.25f, -0.5f, 0.25f, 0.24f));
  w->set_rect_slot(0, slot_edit, add_rect(w, -0.25f, -0.64f, 0.25f, -0.54f, rk_edit, ""));
  w->set_child_slot(0, slot_slider, add_slider(w, -0.25f, -0.8f, 0.25f, -0.68f, slider_middle));
  add_side_buttons(w, buttons);
  // Leaves the lists empty here; the first frame event sees a changed vehicle and fills them.
  panel_page_vehicle = -1;
}

void refresh(gui_window* w) {
  gui_window* instruments = instrument_list(w);
  gui_window* placement = placement_list(w);
  if (instruments) fill_instrument_list(instruments);
  if (placement) placement->clear_list();
  empty_edit(w);
  // The panel is seen from the cockpit.
  if (vehicle* v = own(); v && !g_scene.parent) g_scene.select_vehicle(v->vehicle_index, 0);
}

// The edit field is emptied so that a number taken from the previous instrument is neither applied
// to this one nor run on by the slider.
void show_instrument(gui_window* w, int32_t index) {
  if (gui_window* placement = placement_list(w)) fill_instrument_position_list(placement, index);
  empty_edit(w);
}

void each_frame(gui_window* w) {
  // Comes before the panel test, so that a vehicle without a panel still gets its list refilled,
  // with the advice rows.
  if (own_vehicle_changed(&panel_page_vehicle)) refresh(w);
  panel* p = own_panel();
  if (!p) return;
  const gui_window* slider = w->child_slot(0, slot_slider);
  // Offset from the middle as a share of the half range: a slider value of 191.25 gives 0.5, and
  // 127.5 gives 0.
  const float d = slider ? (slider->slider_value() - slider_middle) / slider_middle : 0.0f;
  if (std::fabs(d) > slider_dead_band) {
    gui_rect* edit = edit_field(w);
    float v = 0;
    // The edit text is the running value itself, so without a number in it the slider has nothing
    // to start from.
    if (!edit || !leading_number(edit->get_text(), &v)) return;
    // The cube keeps the sign and makes small offsets slow: 0.5 adds 0.125 each frame, 0.1 adds
    // only 0.001. The step is per frame, not per second.
    v += d * d * d;
    char text[32];
    std::snprintf(text, sizeof text, "%6.4f", static_cast<double>(v));
    edit->set_text(text);
    const gui_window* placement = placement_list(w);
    const std::string row = placement ? placement->selected_item_text() : "";
    if (!row.empty()) apply_instrument_position(selected_instrument(w), row.c_str(), v);
    // Leaves before the pick is followed, since show_instrument would empty the edit field and
    // stop the run.
    return;
  }
  // A page instrument picked in the view goes before a 3D one.
  int32_t picked = -1;
  // Both selections count from 1, with 0 for none. A page number looks up its instrument's index
  // in page_instrument, whereas selected_instrument only needs 1 taken off: 3 means index 2.
  if (p->selected_page > 0 && p->selected_page <= panel_page_capacity)
    picked = p->page_instrument[static_cast<size_t>(p->selected_page - 1)];
  else if (p->selected_instrument > 0)
    picked = p->selected_instrument - 1;
  // Also ends the frame when nothing is picked, as picked is then still -1.
  if (!instrument_at(picked)) return;
  if (gui_window* instruments = instrument_list(w)) instruments->select_list_item(picked);
  show_instrument(w, picked);
}

void ask_add(gui_window* w) {
  const gui_window* instruments = instrument_list(w);
  const char* row = instruments ? instruments->selected_item_text() : "";
  const char* at = std::strstr(row, new_row);
  if (!at) return;
  // Copied now because the list selection may change before the question is answered.
  std::snprintf(folder_to_add, sizeof folder_to_add, "%s", at + std::strlen(new_row));
  char text[rect_text_size];
  std::snprintf(text, sizeof text, "Ok to add instrument [%s]", folder_to_add);
  ask_side_question(w, "Add Instrument", text, code_add);
}

// Does one of two things: with a placement row selected it writes the typed number to that
// property, and without one it acts as Add Instrument on the selected "[New]" row.
void apply(gui_window* w) {
  const gui_window* placement = placement_list(w);
  const std::string row = placement ? placement->selected_item_text() : "";
  if (!row.empty()) {
    float v = 0;
    const gui_rect* edit = edit_field(w);
    if (!edit || !leading_number(edit->get_text(), &v)) {
      set_side_status(w, "Not a number");
      return;
    }
    const int32_t i = selected_instrument(w);
    if (!instrument_at(i)) return;
    // The instrument is known to exist by now, which leaves a refused scale as the reason to
    // report.
    if (!apply_instrument_position(i, row.c_str(), v)) {
      set_side_status(w, "Scale must be above 0");
      return;
    }
    // Refills the rows so that they show the value just written.
    show_instrument(w, i);
    return;
  }
  if (own()) ask_add(w);
}

void click(gui_window* w) {
  if (click_side_tab(w)) return;
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  panel* p = own_panel();
  char text[rect_text_size];
  if (pressed == w->rect_slot(0, slot_apply)) {
    apply(w);
  } else if (pressed == w->rect_slot(0, slot_add)) {
    if (p) ask_add(w);
  } else if (pressed == w->rect_slot(0, slot_delete)) {
    // A "[New]" or blank row lies past the last instrument and gives null here, so only
    // instruments already in the panel can be deleted.
    const instrument* i = instrument_at(selected_instrument(w));
    if (!i) return;
    std::snprintf(text, sizeof text, "Ok to delete intrument [%s]", i->name);
    ask_side_question(w, "Delete Instrument", text, code_delete);
  } else if (pressed == w->rect_slot(0, slot_load)) {
    if (!p) return;
    std::snprintf(text, sizeof text, "Ok to load panel [%s]", p->name);
    ask_side_question(w, "Load Panel", text, code_load);
  } else if (pressed == w->rect_slot(0, slot_save)) {
    if (!own()) return;
    // The same button creates a panel when the vehicle has none, as the advice rows in the list
    // say.
    if (p) {
      std::snprintf(text, sizeof text, "Ok to save panel [%s]", p->name);
      ask_side_question(w, "Save Panel", text, code_save);
    } else {
      std::snprintf(text, sizeof text, "Ok to create panel [%s]", new_panel_name);
      ask_side_question(w, "Create Panel", text, code_create);
    }
  }
}

// Panel and instrument files are looked up in the vehicle's folder first
// while it is set.
struct vehicle_folder_scope {
  explicit vehicle_folder_scope(const vehicle& v) {
    std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "vehicles\\%s",
                  v.vehicle_name);
  }
  // Clears the folder instead of restoring an earlier one, so these scopes must not be nested.
  ~vehicle_folder_scope() { std::memset(g_world.current_vehicle_folder, 0, sizeof g_world.current_vehicle_folder); }
  vehicle_folder_scope(const vehicle_folder_scope&) = delete;
  vehicle_folder_scope& operator=(const vehicle_folder_scope&) = delete;
};

// The name must be in the vehicle before attach_panel runs, and the folder scope must be alive
// during the call for the files to be looked up there first.
void reattach_panel(vehicle& v, const char* name) {
  std::snprintf(v.panel_name, sizeof v.panel_name, "%s", name);
  vehicle_folder_scope scope(v);
  v.attach_panel(0, 0, 0);
}

// Carries out the question's action. The own vehicle, the panel and the selection are fetched and
// tested again, because they may have changed since the question was asked.
void answered(gui_window* w) {
  vehicle* v = own();
  if (!v) return;
  // The lines hold on to frames that the answer may rebuild.
  v->release_cable(false);
  // Runs before the answer is looked at, so a refusal also releases the cable and resets the dock
  // flags.
  v->apply_dock_flags(0);
  if (g_overlay.message_answer != 1) return;
  panel* p = v->panel;
  switch (g_overlay.message_tag) {
    case code_add:
      if (!p) return;
      set_side_status(w, add_panel_instrument(folder_to_add) ? "Instrument added" : "No instrument added");
      break;
    case code_delete: {
      const int32_t i = selected_instrument(w);
      if (!p || !instrument_at(i)) return;
      p->remove_instrument(i);
      set_side_status(w, "Instrument deleted");
      break;
    }
    case code_load: {
      if (!p) return;
      const std::string name = p->name;
      reattach_panel(*v, name.c_str());
      // Reads v->panel again, since p may no longer be the vehicle's panel after the reattachment.
      set_side_status(w, v->panel ? "Panel loaded" : "Panel could not be loaded");
      break;
    }
    case code_save: {
      if (!p) return;
      // The vehicle names its panel in a shorter field: a name it cannot
      // hold whole would point the vehicle at another panel.
      if (std::strlen(p->name) >= sizeof v->panel_name) {
        set_side_status(w, "Panel name too long");
        return;
      }
      // The length test above leaves room for the terminator, which the added 1 copies along.
      std::memcpy(v->panel_name, p->name, std::strlen(p->name) + 1);
      const std::string folder = panel_save_folder(v->vehicle_name, p->name);
      bool saved = false;
      // An empty folder means the name was refused or the folder could not be made; nothing is
      // written then, and the message shows the panel's name in place of a path.
      if (!folder.empty()) {
        vehicle_folder_scope scope(*v);
        saved = p->save(folder.c_str());
      }
      std::memset(v->panel_name, 0, sizeof v->panel_name);
      char text[rect_text_size];
      std::snprintf(text, sizeof text, saved ? "Panel saved in %s" : "Panel could not be saved in %s",
                    folder.empty() ? p->name : folder.c_str());
      set_side_status(w, text);
      break;
    }
    case code_create: {
      if (p) return;
      std::string why;
      // The creation runs before why.c_str() is taken, so the text shown is the one the failure
      // has just set.
      set_side_status(w, create_vehicle_panel(&why) ? "Panel created" : why.c_str());
      break;
    }
    default: return;
  }
  // Reached after each action that was tried, whether it worked or not. Rows move when an
  // instrument is added or deleted, so both lists have to be filled anew.
  panel_page_vehicle = -1;
}

void row_pressed(gui_window* w) {
  const gui_window* active = w->active_child();
  if (!active) return;
  if (active == instrument_list(w)) {
    if (own_panel()) show_instrument(w, selected_instrument(w));
  } else if (active == placement_list(w)) {
    // Gives the slider its starting number as well, since each_frame does nothing with an empty
    // edit field.
    if (gui_rect* e = edit_field(w)) e->set_text(value_of_row(active->selected_item_text()));
  }
}

void slider_released(gui_window* w) {
  gui_window* slider = w->child_slot(0, slot_slider);
  // Without the return to the middle, each_frame would go on changing the value after the slider
  // is let go.
  if (slider && w->active_child() == slider) slider->set_slider_value(slider_middle);
}

// The value comes before its key: "0" and "[xpos]" give the line "0", tab, "[xpos]".
void append_line(std::string& text, const char* value, const char* key) {
  text += value;
  text += '\t';
  text += key;
  text += '\n';
}

}  // namespace

void fill_instrument_list(gui_window* list) {
  list->clear_list();
  const vehicle* v = own();
  if (!v) return;
  const panel* p = v->panel;
  if (!p) {
    for (const char* row : {"No panel found", "", "Vehicle has no panel", "to create a new panel", "press Save Panel."})
      list->add_list_item(row);
    return;
  }
  for (int32_t i = 0; i < p->instrument_count && i < panel_instrument_capacity; ++i) {
    const instrument* in = p->instruments[static_cast<size_t>(i)];
    // An empty entry still gets a row; skipping it would shift the later rows away from their
    // instrument indices.
    list->add_list_item(in ? in->name : "");
  }
  list->add_list_item("");
  for (const char* row : page_instrument_rows) list->add_list_item(row);
  // The vehicle's own instruments, then the common ones.
  std::string own_folder;
  const bool own_ok = join_in_folder("vehicles", v->vehicle_name, own_folder);
  // A refused vehicle folder name leaves the first pattern empty and only the common folder is
  // searched. A folder name present in both places is listed twice.
  for (const std::string& pattern : {own_ok ? own_folder + "\\instruments\\*" : "", std::string("instruments\\*")}) {
    if (pattern.empty()) continue;
    for (const fs_find_data& d : fs_find_all(pattern))
      if (d.is_directory && is_safe_file_name(d.name)) list->add_list_item((new_row + std::string(d.name)).c_str());
  }
}

void fill_instrument_position_list(gui_window* list, int32_t index) {
  list->clear_list();
  instrument* in = instrument_at(index);
  if (!in) return;
  panel* p = own_panel();
  // All boxes go off before this instrument's goes on, so one box at most marks the selection.
  if (p->frame) p->frame->hide_boxes();
  if (in->frame) in->frame->show_box = true;
  const struct {
    const char* format;
    float value;
  } rows[] = {{"[xpos] = %4.2f", in->x},    {"[ypos] = %4.2f", in->y},    {"[zpos] = %4.2f", in->z},
              {"[alfa] = %4.2f", in->alfa}, {"[beta] = %4.2f", in->beta}, {"[gama] = %4.2f", in->gama},
              {"[scale] = %4.2f", in->scale}};
  char text[rect_text_size];
  for (const auto& r : rows) {
    // Rows show two decimals while the instrument keeps its full value: 1.234 appears as 1.23, and
    // an edit started from that row starts at 1.23.
    std::snprintf(text, sizeof text, r.format, static_cast<double>(r.value));
    list->add_list_item(text);
  }
}

// Finds the property by the key inside the row, so "[xpos] = 1.23" and a bare "[xpos]" both work.
// False means nothing was changed; a row without a known key changes nothing either but returns
// true.
bool apply_instrument_position(int32_t index, const char* row, float value) {
  instrument* in = instrument_at(index);
  if (!in || !row || !std::isfinite(value)) return false;
  const auto has = [row](const char* key) { return std::strstr(row, key) != nullptr; };
  // Tested before anything is written. The old scale must be above 0 too, because it is the
  // divisor below.
  if (has("[scale]") && (!(value > 0) || !(in->scale > 0))) return false;
  if (has("[xpos]") || has("[ypos]") || has("[zpos]")) {
    if (has("[xpos]")) in->x = value;
    if (has("[ypos]")) in->y = value;
    if (has("[zpos]")) in->z = value;
    // The frame takes all three coordinates at once, so the two unchanged ones must be current in
    // the instrument.
    if (in->frame) in->frame->set_position(in->x, in->y, in->z);
  }
  if (has("[alfa]") || has("[beta]") || has("[gama]")) {
    if (has("[alfa]")) in->alfa = value;
    if (has("[beta]")) in->beta = value;
    if (has("[gama]")) in->gama = value;
    // The frame expects beta first, then alfa, then gama, unlike the order of the rows.
    if (in->frame) in->frame->set_rotation(in->beta, in->alfa, in->gama);
  }
  if (has("[scale]")) {
    // The frame is scaled relative to its present size: going from 0.5 to 0.75 gives 1.5, which
    // also multiplies motion_scale to keep the movement in proportion.
    const float r = value / in->scale;
    in->scale = value;
    in->motion_scale *= r;
    if (in->frame) in->frame->scale_by(r, r, r);
  }
  return true;
}

// Prefers a folder that exists, the vehicle's own before the common one, and makes a new one under
// the vehicle only when there is neither. Empty when a name is refused or the folder cannot be
// made.
std::string panel_save_folder(const char* vehicle_folder, const char* panel_name) {
  std::string own_folder, own_panels, own_panel_folder, common;
  if (!join_in_folder("vehicles", vehicle_folder ? vehicle_folder : "", own_folder) ||
      !join_in_folder("panels", panel_name ? panel_name : "", common))
    return "";
  own_panels = own_folder + "\\panels";
  own_panel_folder = own_panels + "\\" + panel_name;
  if (fs_is_directory(own_panel_folder)) return own_panel_folder;
  if (fs_is_directory(common)) return common;
  fs_create_directory(own_panels);
  fs_create_directory(own_panel_folder);
  // The results of the two creations are not looked at, since they may fail merely because a
  // folder exists; what counts is whether the folder is there now.
  return fs_is_directory(own_panel_folder) ? own_panel_folder : "";
}

bool create_vehicle_panel(std::string* why) {
  vehicle* v = own();
  if (!v) return false;
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  std::string own_folder;
  if (!join_in_folder("vehicles", v->vehicle_name, own_folder)) return fail("Vehicle folder name refused");
  const std::string panels = own_folder + "\\panels";
  const std::string folder = panels + "\\" + new_panel_name;
  fs_create_directory(panels);
  fs_create_directory(folder);
  std::string cfg;
  append_line(cfg, "0", "[xpos]");
  append_line(cfg, "0", "[ypos]");
  append_line(cfg, "0", "[zpos]");
  append_line(cfg, "1", "[scale]");
  append_line(cfg, "0", "[instruments]");
  cfg += '\n';
  // Written before vehicle.cfg is touched, so a failure here leaves the vehicle's file without a
  // reference to an unwritten panel.
  if (!fs_write_file_atomic(folder + "\\panel.cfg", cfg.data(), cfg.size()))
    return fail("panel.cfg could not be written");
  const std::string vehicle_cfg = own_folder + "\\vehicle.cfg";
  std::string text;
  if (!fs_read_whole_file(vehicle_cfg, text)) return fail("vehicle.cfg could not be read");
  // Keeps the first new line apart from a last line that has no line end.
  text += '\n';
  append_line(text, new_panel_name, "[panel_name]");
  append_line(text, "0", "[panel_x]");
  append_line(text, "0", "[panel_y]");
  append_line(text, "1", "[panel_z]");
  append_line(text, "0.1", "[panel_scale]");
  append_line(text, "0", "[panel_alfa]");
  append_line(text, "0", "[panel_beta]");
  append_line(text, "0", "[panel_gama]");
  text += '\n';
  if (!fs_write_file_atomic(vehicle_cfg, text.data(), text.size())) return fail("vehicle.cfg could not be written");
  // The same placement as just written to vehicle.cfg, set by hand because the file is not read
  // again here; change both together.
  v->panel_x = 0;
  v->panel_y = 0;
  v->panel_z = 1;
  v->panel_scale = 0.1f;
  v->panel_alfa = v->panel_beta = v->panel_gama = 0;
  reattach_panel(*v, new_panel_name);
  return true;
}

bool add_panel_instrument(const char* folder) {
  vehicle* v = own();
  panel* p = own_panel();
  if (!p || !folder) return false;
  const int32_t before = p->instrument_count;
  // The returned count must exceed the earlier one; the new instrument is then the last, at count
  // - 1.
  if (p->add_instrument(folder) <= before) return false;
  instrument* in = instrument_at(p->instrument_count - 1);
  // Without a view or panel frame the instrument still counts as added and keeps the position it
  // came with.
  if (!in || !v->view_frame || !p->frame) return true;
  // One unit ahead of the cockpit viewpoint, in the panel's own axes.
  const frame_node* eye = v->view_frame;
  vec3 at = eye->world_position();
  // Adds the eye's forward direction, turned to world axes: an eye at (10, 2, 5) looking along
  // world z gives (10, 2, 6).
  at.x += eye->direction_to_world_x(0, 0, 1);
  at.y += eye->direction_to_world_y(0, 0, 1);
  at.z += eye->direction_to_world_z(0, 0, 1);
  p->frame->world_to_local(&at);
  if (in->frame) in->frame->set_position(at.x, at.y, at.z);
  // The fields must follow the frame, because a later edit of one axis sends all three to it and
  // old values would make the instrument jump.
  in->x = at.x;
  in->y = at.y;
  in->z = at.z;
  return true;
}

void panel_design_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_frame: each_frame(window); break;
    case event_reshown: panel_page_vehicle = -1; break;
    case event_close:
      if (panel* p = own_panel(); p && p->frame) p->frame->hide_boxes();
      break;
    case event_click: click(window); break;
    case event_answered: answered(window); break;
    case event_child_pressed: row_pressed(window); break;
    case event_child_changed: slider_released(window); break;
    default: break;
  }
}
