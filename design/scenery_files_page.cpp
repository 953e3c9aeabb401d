// The "Scenery Files" page, a sister of the object design pages: loads,
// saves, generates, combines and clears the object files of the scenery in
// view. Every button asks first; the answer does the work. File names come
// from the GUI's own boxes or, in a window and when asked for, from the
// desktop's file dialogs, which must stay inside the scenery's folder.
#include "design/scenery_files_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/design_helpers.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "platform/win/file_dialog.h"

namespace {

// The code travels with a question box and comes back in g_overlay.message_tag, where answered()
// looks it up in answer_actions. Code 0 has no entry there, so answering a notice runs nothing.
enum answer_code : int32_t {
  code_notice = 0,
  code_load_user = 1,
  code_save_user,
  code_load_generated,
  code_save_generated,
  code_save_tile,
  code_generate,
  code_remove_last,
  code_clear_all,
  code_load_all,
  code_load_absolute,
  code_save_absolute,
  code_save_relative,
  code_add_absolute,
  code_add_relative,
  code_load_relative,
};

// Passed to the GUI's message_box as the kind of box to show. The two text kinds, box_text and
// box_files, leave the name in g_overlay.message_input for the action to read.
enum box_kind : int32_t { box_question = 0, box_notice = 1, box_text = 2, box_files = 3 };
enum class dialog_kind { none, open, save };

// One button: its question (caption, text, box kind, answer code and the
// box's default text or file pattern, "%s" the scenery), whether it needs a
// selection, its common dialog and its help text.
struct files_button {
  const char* text;
  const char* caption;
  // Used as a printf format only for "Save tile objects" (the file name) and "Remove last file"
  // (the last line's first word). Every other question is copied through "%s", so a "%s" in it
  // would be shown as it stands.
  const char* question;
  int32_t kind;
  int32_t code;
  // Always run through snprintf with the scenery name as the one argument: "scenery\%s\abs_*.txt"
  // in scenery Alps becomes "scenery\Alps\abs_*.txt", while "abs_misc_objects" comes out
  // unchanged. A literal percent sign would have to be doubled.
  const char* input;
  // Checked in ask() before any box opens: with an empty selection a notice appears instead of the
  // question.
  bool needs_selection;
  // Takes effect only with "Common Dialogs" ticked and the program in a window. Otherwise the
  // button falls back on its GUI box of the given kind.
  dialog_kind dialog;
  const char* dialog_title;
  // For a save dialog the first four characters also become the file filter, so a default name has
  // to begin with its four-character prefix: "abs_misc_objects" filters on "abs_*.txt".
  const char* dialog_name;  // the open dialog's prefix, the save dialog's default name
  const char* help;
};

// The order here is the order of the rows on the page and of the rect slots: entry i is drawn in
// row i, stored in slot i, and found again by that index for clicks and help. Entries can be moved
// freely, because the answers go by code and not by position.
constexpr files_button buttons[] = {
    {"Clear All Objects", "Clear All", "Ok to clear all objects", box_question, code_clear_all, "", false,
     dialog_kind::none, nullptr, nullptr,
     "This function clears the user and generated\n\t\t\t\tobjects from view, to delete them from disk\n\t\t\t\tsave "
     "the user and generated objects after clear."},
    {"Load All Objects", "Load All", "Load [tile_objects.txt] and [objects.txt]", box_question, code_load_all, "",
     false, dialog_kind::none, nullptr, nullptr,
     "This function loads the user and generated\n\t\t\t\tobjects from disk, use this function to see\n\t\t\t\thow "
     "your scenery looks when loaded."},
    {"Load user objects", "Load User Objects", "Ok to load [objects.txt]", box_question, code_load_user, "", false,
     dialog_kind::none, nullptr, nullptr,
     "This function loads the user objects from disk\n\t\t\t\tuse this function to see which objects you "
     "have\n\t\t\t\tadded so far to your scenery."},
    {"Save user objects", "Save User Objects", "Ok to save [objects.txt]", box_question, code_save_user, "", false,
     dialog_kind::none, nullptr, nullptr,
     "This function saves the user objects\n\t\t\t\tloaded from disk and ones added to view\n\t\t\t\tuse this "
     "function to save objects directly."},
    {"Load generated objects", "Load Generated Objects", "Ok to load [tile_objects.txt]", box_question,
     code_load_generated, "", false, dialog_kind::none, nullptr, nullptr,
     "This function loads the generated objects\n\t\t\t\tfrom disk, use this function to see "
     "which\n\t\t\t\tgenerated objects you have in scenery."},
    {"Save generated objects", "Save Generated Objects", "Ok to save [tile_objects.txt]", box_question,
     code_save_generated, "", false, dialog_kind::none, nullptr, nullptr,
     "This function saves the generated objects\n\t\t\t\tloaded from disk but not ones added to view\n\t\t\t\tuse "
     "this function to save empty object lists\n\t\t\t\tor lists without the objects you deleted."},
    {"Save tile objects", "Save Tile Objects", "Save objects to file %s", box_question, code_save_tile, "", true,
     dialog_kind::none, nullptr, nullptr,
     "This function saves the objects close\n\t\t\t\tto camera relative to a single texture\n\t\t\t\tuse this "
     "function to save only the objects\n\t\t\t\tnecessary to genrate objects for a single\n\t\t\t\ttexture on "
     "which the camera is located."},
    {"Generate objects", "Generate Tile Objects", "Ok to generate tile objects", box_question, code_generate, "",
     false, dialog_kind::none, nullptr, nullptr,
     "This function generates the automatic\n\t\t\t\tobjects from individual tile objects saved.\n\t\t\t\tuse "
     "this function to see how the generated\n\t\t\t\tobjects from all your tiles look."},
    {"Load absolute file", "Load Absolute File", "Select file to load", box_files, code_load_absolute,
     "scenery\\%s\\abs_*.txt", false, dialog_kind::open, "Load Absolute File", "abs_",
     "This function loads objects saved in their\n\t\t\t\tabsolute position, use this function to load\n\t\t\t\tand "
     "edit objects created in a specific area\n\t\t\t\tand to see how these objects look as a group."},
    {"Load relative file", "Add Relative Objects", "Select file to load at camera position", box_files,
     code_load_relative, "scenery\\%s\\rel_*.txt", false, dialog_kind::open, "Load Relative File", "rel_",
     "This function loads objects saved in their\n\t\t\t\trelative position, use this function to load\n\t\t\t\tand "
     "edit objects created in a specific area\n\t\t\t\tand to see how these objects look as a group."},
    {"Save absolute file", "Save Absolute File", "Save objects to file", box_text, code_save_absolute,
     "abs_misc_objects", true, dialog_kind::save, "Save Absolute File", "abs_misc_objects",
     "This function saves selected objects in their\n\t\t\t\tabsolute position, use this function to "
     "save\n\t\t\t\tobjects and load them again in the same position,\n\t\t\t\twhen no objects are selected all "
     "visible objects\n\t\t\t\tare saved."},
    {"Save relative file", "Save Relative File", "Save objects to file", box_text, code_save_relative,
     "rel_misc_objects", true, dialog_kind::save, "Save Relative File", "rel_misc_objects",
     "This function saves objects in a position\n\t\t\t\trelative to the camera, use this function "
     "to\n\t\t\t\tsave objects created in one place and use them\n\t\t\t\tin another, when no objects are "
     "selected all\n\t\t\t\tvisible objects are saved."},
    {"Add absolute file", "Add Absolute Objects", "Select file to add at original position", box_files,
     code_add_absolute, "scenery\\%s\\abs_*.txt", false, dialog_kind::open, "Add Absolute File", "abs_",
     "This function adds objects created in specific\n\t\t\t\tpositions, use this function to add groups "
     "of\n\t\t\t\tobjects you have made in specific positions to\n\t\t\t\tthe user objects of your scenery."},
    {"Add relative file", "Add Relative Objects", "Select file to add at camera position", box_files,
     code_add_relative, "scenery\\%s\\rel_*.txt", false, dialog_kind::open, "Add Relative File", "rel_",
     "This function adds objects created relative\n\t\t\t\tto the camera, use this function to add "
     "groups\n\t\t\t\tof objects you have made in new positions and using\n\t\t\t\tthem again and again in your "
     "scenery."},
    {"Remove last file", "Remove Last Object", "Ok to remove [%s]", box_question, code_remove_last, "", false,
     dialog_kind::none, nullptr, nullptr,
     "This function removes the last entry made to\n\t\t\t\tthe user objects file, use this function to "
     "remove\n\t\t\t\tthe last absolute or relative file added."},
};
// Sets the first free slot after the buttons and the rows of the two check boxes, so a new table
// entry shifts both by itself. The frame height in build() does not follow it.
constexpr int32_t button_count = static_cast<int32_t>(std::size(buttons));

// Rect slots (array 0): the buttons first, then these.
enum files_slot : int32_t {
  // With the 15 buttons in slots 0 to 14 this is slot 15, and the design tab ends up in slot 19.
  slot_pick = button_count,
  slot_common_dialogs,
  slot_help,
  slot_manage,
  slot_design,
};

// The two commands are handed to switch_design_tab by click(), according to which tab was pressed.
constexpr int32_t design_command = 29;
constexpr int32_t manage_command = 30;
// Lines of objects.txt that name another object file have no place, angle
// or scale of their own: an absolute file keeps its positions.
constexpr const char* absolute_group_line = "%s\t0\t0\t0\t0\t1\t1\t1";
// Name, camera east, camera north, 0, heading, then three ones. East 1.5, north 2.25 and heading
// 0.5 give "rel_farm.txt 1.500000 2.250000 0 0.500000 1 1 1", with tabs between the fields.
constexpr const char* relative_group_line = "%s\t%f\t%f\t0\t%f\t1\t1\t1";

// Program-wide: the dialogs stay chosen while the program runs.
bool common_dialogs = false;
// Set while a tab closes the page to open a sister page: design mode stays.
bool switching_tab = false;
// The answer in hand came from a common dialog (a subfolder may be named).
bool answer_from_dialog = false;
// The last object line found when "Remove last file" asked.
int32_t last_line_number = 0;

// Keeps the array number 0 in one place. Callers compare the result with the pressed or hovered
// rect by pointer.
gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(0, index); }

// The format must hold exactly one "%s" and come from the code, never from user text. A longer
// line is cut to the buffer.
void status(const char* format, const char* name) {
  char text[utilities::path_size + 64];
  std::snprintf(text, sizeof text, format, name);
  g_world.set_status_text(text);
}

// Shows the short name to the user and writes the scenery folder along with it to the log.
void report_failed_save(const char* name) {
  status("Failed to save [%s]", name);
  g_app.log_message("Failed to save scenery\\%s\\%s", g_world.scenery_name, name);
}

// "[%s] saved", with the objects whose names would not read back counted.
void report_save(bool saved, const char* name, int32_t left_out) {
  // A failed save returns before the count is looked at, so left_out matters only when the file
  // was written.
  if (!saved) {
    report_failed_save(name);
    return;
  }
  char text[utilities::path_size + 64];
  if (left_out > 0)
    std::snprintf(text, sizeof text, "[%s] saved, %d objects left out", name, static_cast<int>(left_out));
  else
    std::snprintf(text, sizeof text, "[%s] saved", name);
  g_world.set_status_text(text);
}

// The cast matters: isspace is undefined for negative values, which characters above 127 have
// where char is signed.
bool has_white_space(const char* name) {
  for (const char* p = name; *p; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) return true;
  return false;
}

// A name an object line can carry and the loader can find: a data name
// (a subfolder of the scenery's folder when `folders`) without white space.
bool usable_name(const char* name, bool folders) {
  // The null and empty tests must stay first, since has_white_space reads through the pointer.
  // White space is refused because the fields of an object line are split by it: "my town.txt"
  // would read as two fields.
  if (!name || !*name || has_white_space(name)) return false;
  return folders ? utilities::is_data_name(name) : is_safe_file_name(name);
}

// Folders of the scenery: as the data tree writes it and as a full path.
std::string scenery_folder() { return std::string("scenery\\") + g_world.scenery_name; }

// The loading screen over the scene while files are read, the tables
// emptied. The scenery's arrays go with the objects and come back with
// them: they are the vegetation of the ground, not objects of a file.
struct reading_step {
  // Remembers whether a loading screen was up already, so that loading() takes down only one that
  // this step put up.
  explicit reading_step(const char* text) : was_up(g_overlay.loading_screen_active || g_overlay.gdi_splash_open) {
    if (!was_up) g_overlay.show_splash();
    g_world.print_status(text);
    g_world.clear_selection();
    // Read before clear_all_objects, which empties the tables. loading() puts this count back
    // before it makes the arrays again.
    arrays = g_scene.terrain.array_count;
    g_scene.clear_all_objects();
  }
  // Second half of the step. There is no destructor, so each path that built a reading_step must
  // call this before it returns, or the arrays stay gone and the splash stays up. The count is
  // restored before create_arrays, which works from it.
  void loading(const char* text) {
    g_world.print_status(text);
    g_scene.load_objects_in_range(true);
    g_scene.terrain.array_count = arrays;
    g_scene.terrain.create_arrays();
    if (!was_up && (g_overlay.loading_screen_active || g_overlay.gdi_splash_open)) g_overlay.close_splash();
  }
  bool was_up;
  int32_t arrays = 0;
};

// Declared early because generate, remove_last and add_file go on to a load through it, while its
// definition needs the action table that lists them.
void answer_self(gui_window* w, int32_t code);

// ---------------------------------------------------------------- answers

void load_user(gui_window*) {
  // Checked before the reading_step is made, because its constructor already clears the scene. A
  // missing file therefore leaves the objects in view as they were.
  if (!scene::object_file_present("objects.txt")) {
    status("[%s] not found", "objects.txt");
    return;
  }
  reading_step step("Reading User Defined Objects");
  g_scene.load_objects_file("objects.txt", false);
  step.loading("Loading User Defined Objects");
  g_world.set_status_text("[objects.txt] loaded");
}

void save_user(gui_window*) {
  // Stays 0 unless the save reports objects it had to skip; report_save then adds the count to the
  // status line.
  int32_t left_out = 0;
  report_save(g_scene.save_user_objects(&left_out), "objects.txt", left_out);
}

void load_generated(gui_window*) {
  // As in load_user, the presence test comes before anything is cleared.
  if (!scene::object_index_present("tile_objects.txt")) {
    status("[%s] not found", "tile_objects.txt");
    return;
  }
  reading_step step("Reading Generated Objects");
  g_scene.load_object_index("tile_objects.txt");
  step.loading("Loading Generated Objects");
  g_world.set_status_text("[tile_objects.txt] loaded");
}

void save_generated(gui_window*) { report_save(g_scene.save_generated_objects(), "tile_objects.txt", 0); }

void save_tile(gui_window*) {
  // The file name is worked out again here instead of being kept from the question, and the save
  // stops with a status line when no name can be had.
  char name[utilities::path_size] = {};
  if (!g_scene.tile_objects_file_name(name, sizeof name)) {
    g_world.set_status_text("No texture under the selection");
    return;
  }
  int32_t left_out = 0;
  report_save(g_scene.save_tile_unit_objects(name, &left_out), name, left_out);
}

void generate(gui_window* w) {
  // Writes the index, then shows the result by answering the page's own load question. On failure
  // nothing is reloaded and the view stays as it was.
  if (!g_scene.write_tile_objects_index("tile_objects.txt")) {
    status("Failed to generate [%s]", "tile_objects.txt");
    g_app.log_message("Failed to generate scenery\\%s\\tile_objects.txt", g_world.scenery_name);
    return;
  }
  g_world.set_status_text("[tile_objects.txt] generated");
  // Pushed as a message as well, because load_generated replaces the status text right afterwards.
  g_world.push_message(g_world.status_text);
  answer_self(w, code_load_generated);
}

void remove_last(gui_window* w) {
  // Works on the line number noted when the question was asked. Zero means no line is pending and
  // is reported as a failed save.
  if (last_line_number <= 0 || !remove_object_lines_from(last_line_number)) {
    report_failed_save("objects.txt");
    return;
  }
  // Cleared before the reload so that one question removes at most one entry; another removal has
  // to ask and find its line again.
  last_line_number = 0;
  answer_self(w, code_load_user);
}

void clear_all(gui_window*) {
  g_world.clear_selection();
  // Same order as in reading_step: keep the count, clear, put the count back, then make the
  // arrays. Reading it after the clear would lose the ground's vegetation.
  const int32_t arrays = g_scene.terrain.array_count;
  g_scene.clear_all_objects();
  g_scene.terrain.array_count = arrays;
  g_scene.terrain.create_arrays();
  g_world.set_status_text("All objects cleared");
}

void load_all(gui_window*) {
  // Both results are taken before the scene is emptied, then reused to pick the files to read and
  // the closing status line. One present file is enough to go on; with neither, the view is left
  // alone.
  const bool index = scene::object_index_present("tile_objects.txt");
  const bool user = scene::object_file_present("objects.txt");
  if (!index && !user) {
    g_world.set_status_text("[objects.txt] and [tile_objects.txt] not found");
    return;
  }
  reading_step step("Reading All Objects");
  if (index) g_scene.load_object_index("tile_objects.txt");
  if (user) g_scene.load_objects_file("objects.txt", false);
  step.loading("Loading All Objects");
  if (index && user)
    g_world.set_status_text("[objects.txt] and [tile_objects.txt] loaded");
  else if (user)
    g_world.set_status_text("[objects.txt] loaded, [tile_objects.txt] not found");
  else
    g_world.set_status_text("[tile_objects.txt] loaded, [objects.txt] not found");
}

// The answer's file name, refused with a status line when no object line
// or loader could use it.
const char* answered_name() {
  // The result points into g_overlay.message_input, so it holds only until another answer is
  // written there. Names with a subfolder are accepted whether they came from a GUI box or a
  // desktop dialog.
  const char* name = g_overlay.message_input;
  if (usable_name(name, true)) return name;
  g_world.set_status_text("Not a file name");
  return nullptr;
}

// Replaces the objects in view with those of one file and leaves objects.txt untouched. An
// absolute file is read as it stands; a relative one first gets an origin at the camera.
void load_file(bool relative) {
  const char* name = answered_name();
  if (!name) return;
  if (!scene::object_file_present(name)) {
    status("[%s] not found", name);
    return;
  }
  // A copy of its own, so the closing status line does not depend on the overlay's input buffer
  // staying unchanged during the load.
  std::string kept = name;
  reading_step step(relative ? "Reading Objects" : "Reading Absolute Objects File");
  if (relative) {
    // The group's origin: the camera's place and heading, as a group line
    // of objects.txt would give it, in the next free slots.
    scene& s = g_scene;
    // The origin needs one free mesh slot and one object entry past the current count. The tables
    // are allocated first because the step has just cleared the scene.
    if (!s.allocate_object_tables() || s.mesh_count >= mesh_table_capacity ||
        !s.reserve_object_entries(s.object_count + 1)) {
      // Even when nothing is read, the step has to be finished to bring back the arrays and close
      // the loading screen. The status comes after it, so that it is the text left standing.
      step.loading("Loading User Defined Objects");
      status("[%s] not loaded: the object tables are full", kept.c_str());
      return;
    }
    // Only the slot contents are filled in here; neither object_count nor mesh_count is raised.
    // The values must be in place before load_objects_file is called with relative set.
    object_record& origin = s.object_records[static_cast<size_t>(s.object_count)];
    origin.x = g_world.camera_east;
    origin.z = g_world.camera_north;
    // The heading is reached through a pointer that may be null, in which case the group is placed
    // with heading 0.
    const float heading = g_world.view_globals.heading ? *g_world.view_globals.heading : 0.0f;
    s.mesh_placements[static_cast<size_t>(s.mesh_count)] = {0, heading, 1, 1, 1, 0};
  }
  g_scene.load_objects_file(kept.c_str(), relative);
  step.loading("Loading User Defined Objects");
  status("[%s] loaded", kept.c_str());
}

void load_absolute(gui_window*) { load_file(false); }
void load_relative(gui_window*) { load_file(true); }

// Shared by both exchange saves. The prefix is applied only to typed names: "town" with "abs_" is
// saved as "abs_town.txt", while a name picked in the dialog is kept as chosen.
void save_exchange(const char* prefix, bool relative) {
  char name[utilities::path_size] = {};
  const char* typed = g_overlay.message_input;
  // A dialog's answer is a name of the scenery's folder already; a typed
  // one is one plain file name.
  const bool ok = answer_from_dialog ? usable_name(typed, true) && std::snprintf(name, sizeof name, "%s", typed) > 0
                                     : exchange_file_name(typed, prefix, name, sizeof name);
  if (!ok) {
    g_world.set_status_text("Not a file name");
    return;
  }
  int32_t left_out = 0;
  const bool saved =
      relative ? g_scene.save_relative_objects(name, &left_out) : g_scene.save_absolute_objects(name, &left_out);
  report_save(saved, name, left_out);
}

void save_absolute(gui_window*) { save_exchange("abs_", false); }
void save_relative(gui_window*) { save_exchange("rel_", true); }

// Adds a line naming the file to objects.txt instead of copying its objects, then reloads the user
// objects so the group shows. A relative file gets the camera's place and heading at this moment,
// so the camera should stand where the group belongs.
void add_file(gui_window* w, bool relative) {
  const char* name = answered_name();
  if (!name) return;
  char line[utilities::path_size + 64];
  if (relative) {
    const float heading = g_world.view_globals.heading ? *g_world.view_globals.heading : 0.0f;
    std::snprintf(line, sizeof line, relative_group_line, name, static_cast<double>(g_world.camera_east),
                  static_cast<double>(g_world.camera_north), static_cast<double>(heading));
  } else {
    std::snprintf(line, sizeof line, absolute_group_line, name);
  }
  // The reload happens only after a successful append; on failure the objects in view are not
  // touched.
  const std::string objects = scenery_folder() + "\\objects.txt";
  if (!utilities::append_line(objects.c_str(), line)) {
    report_failed_save("objects.txt");
    return;
  }
  status("[%s] added to [objects.txt]", name);
  // Pushed as a message because the reload that follows overwrites the status text with
  // "[objects.txt] loaded".
  g_world.push_message(g_world.status_text);
  answer_self(w, code_load_user);
}

void add_absolute(gui_window* w) { add_file(w, false); }
void add_relative(gui_window* w) { add_file(w, true); }

// Pairs an answer code with the function that carries it out; answered() is its one reader.
struct answer_action {
  int32_t code;
  void (*act)(gui_window* w);
};
// Order matters here. generate, remove_last and the add actions change message_tag through
// answer_self while answered() is still walking this table, so the load they chain to must stand
// before them. Were load_generated placed after generate, the outer loop would meet its code and
// load a second time.
constexpr answer_action answer_actions[] = {
    {code_load_user, load_user},         {code_save_user, save_user},         {code_load_generated, load_generated},
    {code_save_generated, save_generated}, {code_save_tile, save_tile},       {code_generate, generate},
    {code_remove_last, remove_last},     {code_clear_all, clear_all},         {code_load_all, load_all},
    {code_load_absolute, load_absolute}, {code_save_absolute, save_absolute}, {code_save_relative, save_relative},
    {code_add_absolute, add_absolute},   {code_add_relative, add_relative},   {code_load_relative, load_relative},
};

// Runs the action for the tag when the answer is 1. Pick mode is set whatever the answer was, and
// the dialog mark is dropped at the end so that the next typed name is checked as a plain file
// name.
void answered(gui_window* w) {
  g_world.design_mode = design_pick_bit;
  const overlay& o = g_overlay;
  if (o.message_answer == 1)
    for (const answer_action& a : answer_actions)
      if (a.code == o.message_tag) a.act(w);
  answer_from_dialog = false;
}

// Acts as if the user had agreed to the question with this code, without showing a box.
// message_input is left alone, and the call returns only when the chained action is done.
void answer_self(gui_window* w, int32_t code) {
  g_overlay.message_tag = code;
  g_overlay.message_answer = 1;
  answered(w);
}

// ---------------------------------------------------------------- questions

// The common dialog of a button; true with the answer handed to the page.
bool ask_dialog(gui_window* w, const files_button& b) {
  // Stays empty until a dialog fills it with the full path of the chosen file.
  char chosen[utilities::path_size] = {};
  file_dialog_request r;
  r.owner = g_app.main_window;
  r.title = b.dialog_title;
  r.initial_folder = scenery_folder();
  // An open dialog starts with a pattern such as "abs_*.txt", a save dialog with a ready name such
  // as "abs_misc_objects.txt".
  r.file_name = std::string(b.dialog_name) + (b.dialog == dialog_kind::open ? "*.txt" : ".txt");
  const std::string prefix = b.dialog == dialog_kind::open ? b.dialog_name : std::string(b.dialog_name).substr(0, 4);
  r.filters = {{"Object Files", prefix + "*.txt"}, {"Text Files", "*.txt"}};
  r.default_extension = ".txt";
  const bool picked = b.dialog == dialog_kind::open ? open_file_dialog(r, chosen, sizeof chosen)
                                                     : save_file_dialog(r, chosen, sizeof chosen);
  if (!picked) return false;
  // The dialog gives a full path, so the scenery's folder is made full as well before the two are
  // compared. Mixed slashes do no harm, as scenery_relative_path evens them out.
  const std::string folder = fs_working_folder() + "/" + fs_native_path(scenery_folder());
  char name[utilities::path_size] = {};
  // Only a file inside the folder goes on to the answer. The other two results explain themselves
  // in a box and return false, with the overlay's answer fields untouched.
  switch (scenery_relative_path(chosen, folder.c_str(), name, sizeof name)) {
    case scenery_path_result::inside:
      break;
    case scenery_path_result::has_spaces:
      message_box(g_app.main_window, "Path name or file name cannot contain spaces.", "Incompatible path name found",
                  MB_OK | MB_ICONINFORMATION);
      return false;
    case scenery_path_result::outside:
      message_box(g_app.main_window, "Select directory inside your scenery.", "Scenery path not found",
                  MB_OK | MB_ICONINFORMATION);
      return false;
  }
  // From here the overlay looks as it does after a GUI box was answered, so the same actions serve
  // both ways. answer_from_dialog must be set before the page is called, because save_exchange
  // reads it during that call.
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", name);
  g_overlay.message_tag = b.code;
  g_overlay.message_answer = 1;
  answer_from_dialog = true;
  scenery_files_page(w, event_answered);
  return true;
}

// Prepares the question and opens the GUI box or desktop dialog. No file is touched until the
// answer arrives, except that a desktop dialog answers before this function returns.
void ask(gui_window* w, const files_button& b) {
  gui* root = root_of(w);
  if (b.needs_selection && g_world.selection_count <= 0) {
    root->message_box(w, "Selection Error", "Select the objects you wish to save.", box_notice, code_notice, "");
    return;
  }
  char text[utilities::path_size * 2];
  char input[utilities::path_size];
  std::snprintf(input, sizeof input, b.input, g_world.scenery_name);
  // Names the file in the question. Without a texture there is no name, so the question is not
  // asked at all.
  if (b.code == code_save_tile) {
    char name[utilities::path_size] = {};
    if (!g_scene.tile_objects_file_name(name, sizeof name)) {
      g_world.set_status_text("No texture under the selection");
      return;
    }
    std::snprintf(text, sizeof text, b.question, name);
  } else if (b.code == code_remove_last) {
    last_object_line last;
    // An objects.txt that cannot be read returns false, and one with only blank lines gives number
    // 0. Either way there is nothing to remove and no box opens.
    if (!find_last_object_line(&last) || last.number == 0) return;
    // Kept for remove_last, which cuts at this line once the user agrees.
    last_line_number = last.number;
    std::snprintf(text, sizeof text, b.question, last.word);
  } else {
    std::snprintf(text, sizeof text, "%s", b.question);
  }
  // Returns whatever the dialog's outcome, so a cancelled desktop dialog is not followed by the
  // GUI box.
  if (b.dialog != dialog_kind::none && common_dialogs && g_app.windowed) {
    ask_dialog(w, b);
    return;
  }
  root->message_box(w, b.caption, text, b.kind, b.code, input);
}

// ---------------------------------------------------------------- the page

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.3f, -1.7f, 0.3f, 1.2f, wk_dialog);
  w->set_caption("Scenery Files");
  place_top_right(w, 0.3f, 1.2f, height_share_scale());
  // Bottom edge of row i. Buttons are 0.12 high with a 0.04 gap; row 0 starts at 0.96 and the
  // second check box, row 16, at -1.6, just above the frame's bottom at -1.7. One more row would
  // start at -1.76, outside the frame.
  const auto row = [](int32_t i) { return 0.96f - 0.16f * static_cast<float>(i); };
  for (int32_t i = 0; i < button_count; ++i)
    w->set_rect_slot(0, i, add_rect(w, -0.25f, row(i), 0.25f, row(i) + 0.12f, rk_button, buttons[i].text));
  gui_rect* pick = add_rect(w, -0.25f, row(button_count), 0.25f, row(button_count) + 0.12f, rk_check_box,
                            "Pick objects");
  pick->checked = 1;
  w->set_rect_slot(0, slot_pick, pick);
  gui_rect* dialogs = add_rect(w, -0.25f, row(button_count + 1), 0.25f, row(button_count + 1) + 0.12f, rk_check_box,
                               "Common Dialogs");
  // Taken from the program-wide choice, because the rects are made anew each time the page is
  // built.
  dialogs->checked = common_dialogs ? 1 : 0;
  w->set_rect_slot(0, slot_common_dialogs, dialogs);
  gui_rect* help = add_rect(w, -1.35f, 0.8f, -0.35f, 1.2f, rk_edit, "");
  help->set_fill_colour(255, 255, 128, 192);
  // The help texts run over several lines from the panel's top left.
  help->multi_line = 1;
  help->centred = 0;
  // Hidden until show_help finds the pointer over a button.
  help->visible = 0;
  w->set_rect_slot(0, slot_help, help);
  w->set_rect_slot(0, slot_manage, add_rect(w, -0.29f, -1.8f, -0.01f, -1.7f, rk_tab, "Manage"));
  w->set_rect_slot(0, slot_design, add_rect(w, 0.01f, -1.8f, 0.29f, -1.7f, rk_tab, "Design"));
  // A design mode that is already on is kept as it is; only a zero is replaced.
  if (g_world.design_mode == 0) g_world.design_mode = design_pick_bit;
  g_world.set_status_text("Design mode enabled");
  w->frame_events = 1;
}

void click(gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  if (!r) return;
  if (r == slot(w, slot_manage) || r == slot(w, slot_design)) {
    // switching_tab goes to the switch, close and show-again helpers alike, which is how the page
    // tells a change of tab from a real close.
    switch_design_tab(w, switching_tab, r == slot(w, slot_manage) ? manage_command : design_command);
    return;
  }
  for (int32_t i = 0; i < button_count; ++i)
    if (r == slot(w, i)) {
      ask(w, buttons[i]);
      return;
    }
  if (r == slot(w, slot_pick)) {
    // Unticking the box turns design mode off, though the next answered question sets the pick bit
    // again.
    g_world.design_mode = r->checked ? design_pick_bit : 0;
    return;
  }
  // The pressed rect is not compared here: any remaining click just copies the box's present
  // state, which changes nothing unless the box itself was clicked.
  if (const gui_rect* box = slot(w, slot_common_dialogs)) common_dialogs = box->checked != 0;
}

// The help panel follows the pointer down the buttons.
void show_help(gui_window* w) {
  gui_rect* help = slot(w, slot_help);
  if (!help) return;
  const gui_rect* hovered = w->hovered_rect();
  const char* text = "";
  if (hovered) {
    // Lines the panel's top up with the hovered rect and keeps the 0.4 height it was built with.
    help->y2 = hovered->y2;
    help->y1 = hovered->y2 - 0.4f;
    for (int32_t i = 0; i < button_count; ++i)
      if (hovered == slot(w, i)) text = buttons[i].help;
  }
  help->set_text(text);
  // Over a rect that is not one of the buttons the text stays empty, which hides the panel.
  help->visible = *text ? 1 : 0;
}

void reshown(gui_window* w) { show_design_page_again(switching_tab, pick_tool_state(slot(w, slot_pick))); }

}  // namespace

// ---------------------------------------------------------------- the file routines

scenery_path_result scenery_relative_path(const char* chosen, const char* folder, char* out, size_t size) {
  // The output is an empty string on every result but inside, so a caller never sees a half-made
  // name.
  if (out && size) out[0] = 0;
  if (!chosen || !folder || !out || size == 0) return scenery_path_result::outside;
  // Both copies are lower-cased with forward slashes, so the comparison ignores case and slash
  // style. "C:\Sim\scenery\Alps\Sub\abs_a.txt" against "C:/Sim/scenery/Alps" gives
  // "sub\abs_a.txt": the name returned is in lower case.
  std::string path = chosen, base = folder;
  for (std::string* s : {&path, &base})
    for (char& c : *s) c = static_cast<char>(c == '\\' ? '/' : std::tolower(static_cast<unsigned char>(c)));
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The character after the folder must be a slash, or a sister folder "alps2" would pass for
  // "alps". The length test needs at least one character after that slash, so the folder itself is
  // refused.
  if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != '/')
    return scenery_path_result::outside;
  std::string rest = path.substr(base.size() + 1);
  // Only the part below the scenery's folder is searched, so spaces in the folders above it are
  // allowed.
  if (rest.find(' ') != std::string::npos) return scenery_path_result::has_spaces;
  for (char& c : rest)
    if (c == '/') c = '\\';
  // rest must be shorter than size to leave room for the terminator that the copy takes along.
  if (!utilities::is_data_name(rest.c_str()) || rest.size() >= size) return scenery_path_result::outside;
  std::memcpy(out, rest.c_str(), rest.size() + 1);
  return scenery_path_result::inside;
}

// Completes a typed name with the prefix and ".txt" where it lacks them: with "rel_", both "farm"
// and "rel_farm.txt" give "rel_farm.txt". The typed text must be one plain name without white
// space or folders.
bool exchange_file_name(const char* typed, const char* prefix, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!typed || !prefix || !out || !usable_name(typed, false)) return false;
  const char* head = std::strstr(typed, prefix) ? "" : prefix;
  const char* tail = std::strstr(typed, ".txt") ? "" : ".txt";
  const int n = std::snprintf(out, size, "%s%s%s", head, typed, tail);
  // The finished name is checked again, since the added parts may make it too long for the buffer.
  // On failure the output is emptied, so a cut name is never used.
  if (n < 0 || static_cast<size_t>(n) >= size || !is_safe_file_name(out)) {
    out[0] = 0;
    return false;
  }
  return true;
}

namespace {

// Without a scenery name the path would lead to no scenery's own folder, so the read is refused
// before the disk is touched.
bool read_objects_txt(std::string& text) {
  return g_world.scenery_name[0] && fs_read_whole_file(scenery_folder() + "\\objects.txt", text);
}

// An empty line counts as blank, and so does the lone carriage return left when a Windows line is
// split at its newline.
bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

// Walks the whole file and overwrites the result at each line that is not blank, so the last one
// remains. Blank lines still count: "a", "b" and an empty line give number 2 and word "b". True
// means the file was read, even if number stayed 0.
bool find_last_object_line(last_object_line* out) {
  *out = {};
  std::string text;
  if (!read_objects_txt(text)) return false;
  size_t at = 0;
  int32_t number = 0;
  while (at < text.size()) {
    // A last line without a newline ends at the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    ++number;
    if (!blank(line)) {
      out->number = number;
      // The carriage return is among the stops so that it does not end up in the word when a line
      // holds nothing else. A word longer than the field is cut.
      const size_t word = std::min(line.find_first_of(" \t\r"), line.size());
      const size_t n = std::min(word, sizeof out->word - 1);
      std::memcpy(out->word, line.data(), n);
      out->word[n] = 0;
    }
    at = end + 1;
  }
  return true;
}

bool remove_object_lines_from(int32_t number) {
  std::string text;
  if (number < 1 || !read_objects_txt(text)) return false;
  size_t cut = 0;
  for (int32_t line = 1; line < number; ++line) {
    const size_t end = text.find('\n', cut);
    // The file has fewer lines than asked for, so it is left as it is.
    if (end == std::string::npos) return false;
    cut = end + 1;
  }
  return fs_write_file_atomic(scenery_folder() + "\\objects.txt", text.data(), cut);
}

// Entry point for the page's events. event_answered also arrives from ask_dialog, as a direct call
// made while a click is still being handled.
void scenery_files_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      build(window);
      break;
    case event_click:
      click(window);
      break;
    case event_frame:
      show_help(window);
      break;
    case event_reshown:
      reshown(window);
      break;
    case event_close:
      close_design_page(switching_tab, nullptr);
      break;
    case event_answered:
      answered(window);
      break;
    default:
      break;
  }
}
