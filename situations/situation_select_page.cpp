// Choosing a situation to start, edit or load, and naming one to save: the
// situation files of "situations\" listed by name, with the picture saved
// beside each. Every listing reads the folder afresh.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "gui/start_screen.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_loader.h"
#include "scene/scene.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

using namespace situation_parts;

constexpr const char* situation_pattern = "situations\\*.txt";
constexpr const char* new_situation_name = "New Situation";
// Tags handed to ask() with a question. They come back in message_tag, and the answer handlers use
// them to tell whose answer has arrived.
constexpr int32_t code_delete = 3;
constexpr int32_t code_leave = 4;
// GUI commands: the menu bar and the situation editor.
constexpr int32_t command_menu_bar = 1;
// Closing the page with this command set is how both Edit and New hand over to the editor.
constexpr int32_t command_editor = 54;
constexpr int32_t image_logo = 468;
constexpr int32_t image_close = 494;
constexpr int32_t image_edit = 511;
constexpr int32_t image_new = 455;
constexpr int32_t image_start = 406;
constexpr int32_t image_speak = 343;
constexpr size_t summary_size = 8192;

// Slots both list pages use: child 0 the list, child 1 the description box
// or the map, rect 0 the preview, 1 notes, 2 summary; buttons in array 1 at
// their command.
constexpr int32_t child_list = 0;
constexpr int32_t child_other = 1;
constexpr int32_t slot_preview = 0;
constexpr int32_t slot_notes = 1;
constexpr int32_t slot_summary = 2;

// Null when there is no list, no selected row or an empty row text, so callers need one test for
// all three.
const char* selected_row(const gui_window* w) {
  const gui_window* list = w->child_slot(0, child_list);
  const char* name = list ? list->selected_item_text() : nullptr;
  return name && name[0] ? name : nullptr;
}

// A null name, a path that does not fit or a missing picture clears the preview, so the picture of
// the row before does not stay.
void show_preview(gui_window* w, const char* name) {
  gui_rect* preview = w->rect_slot(0, slot_preview);
  if (!preview) return;
  char path[300];
  if (name && situation_path(name, ".jpg", path, sizeof path) && fs_exists(path))
    g_overlay.reload_texture(path, &preview->texture);
  else
    gui_rect::assign_texture(&preview->texture, nullptr);
}

// What tells the Select page from the Load dialog.
struct choice_kind {
  // choice_page calls `build` once when the page is built, `show` for a newly selected row and
  // `click` with the number of the pressed button.
  void (*build)(gui_window* w);
  void (*show)(gui_window* w, const char* name);
  void (*click)(gui_window* w, int32_t command);
};

// The listing both pages share: the first row selected and shown.
void list_again(gui_window* w) {
  gui_window* list = w->child_slot(0, child_list);
  if (!list) return;
  // The list comes back sorted, so row 0 below is the first name in order.
  list_situation_files(list);
  if (list->list_item_count() > 0) list->select_list_item(0);
  // Must come before the handler call: choice_page ignores a child press unless the list is the
  // active child.
  w->set_active_child(list);
  // The page's own handler is called as if the row had been pressed, so the first row is shown by
  // the same path as a user's choice.
  w->handler(w, event_child_pressed);
}

// The event handling both pages share. Answers to questions do not come here; each page takes
// event_answered itself first.
void choice_page(gui_window* w, int event, const choice_kind& kind) {
  switch (event) {
    case event_build:
      kind.build(w);
      list_again(w);
      break;
    case event_reshown: list_again(w); break;
    case event_child_pressed:
      // Other children, such as the map or the description box, send presses too; only those of
      // the list change what is shown.
      if (w->active_child() != w->child_slot(0, child_list)) break;
      if (const char* name = selected_row(w)) kind.show(w, name);
      break;
    case event_click: kind.click(w, pressed_command(w)); break;
    default: break;
  }
}

// True only when the cruise was started. False covers no selection, a failed start and a question
// still open, so callers must not take it for an error.
bool start_selected(gui_window* w) {
  const char* name = selected_row(w);
  char path[300];
  if (!name || !situation_path(name, ".txt", path, sizeof path)) {
    ask(w, "Selection Error", "%sNo situation was selected", "", box_notice, 0);
    return false;
  }
  g_world.play_sound(sound_click, 0);
  // A true result means the user is being asked, and this call ends without starting.
  // leave_answered takes up the start when the answer comes.
  if (ask_to_leave_session(w, name, code_leave)) return false;
  return start_cruise_from_file(w, path);
}

// Yes to leaving the session: the situation chosen loads.
bool leave_answered(gui_window* w) {
  const overlay& o = g_overlay;
  // Every answer to this page's questions arrives here, so both the tag and a yes are required.
  if (o.message_tag != code_leave || o.message_answer != 1) return false;
  const bool left = leave_session_to_load();
  // The choice is made again from the list, now that the session has been left. The row selected
  // at this moment counts, not the name shown in the question.
  const bool started = start_selected(w);
  // Told only after the start was tried, and only if there was a session to leave.
  if (left) tell_session_left();
  return started;
}

// ---- Select Situation

enum select_command : int32_t {
  select_close = 1,
  select_start = 2,
  select_edit = 3,
  select_speak = 4,
  select_delete = 5,
  select_new = 6
};

void build_select(gui_window* w) {
  // Positions are fractions of these half extents: the page runs from -W to W and from -H to H, so
  // 0.95 leaves a small margin at the edge.
  const float W = g_overlay.base_text_scale_x, H = g_overlay.base_text_scale_y;
  w->clear();
  w->open = 1;
  w->reset(-W, -H, W, H, wk_panel);
  add_rect(w, -W, -H, W, H, rk_gradient_panel, "");
  button(w, -0.95f * W, -0.95f * H, -0.6f * W, -0.8f * H, select_close, "Close", image_close);
  button(w, -0.55f * W, -0.95f * H, -0.3f * W, -0.8f * H, select_edit, "Edit", image_edit);
  button(w, -0.25f * W, -0.95f * H, 0, -0.8f * H, select_new, "New", image_new);
  button(w, 0.05f * W, -0.95f * H, 0.3f * W, -0.8f * H, select_start, "Start", image_start);
  gui_rect* title = add_rect(w, -0.95f * W, 0.85f * H, -0.65f * W, 0.95f * H, rk_label, "Select Situation");
  title->set_text_colour(255, 255, 255, 255);
  title->set_frame_colour(255, 255, 255, 255);
  title->framed = 1;
  w->set_child_slot(0, child_list, list_box(w, -0.95f * W, 0.18f * H, -0.6f * W, 0.85f * H));
  button(w, -0.95f * W, 0, -0.6f * W, 0.12f * H, select_delete, "Delete", 0);
  // Panels are filed in slots because show_select and click_select find them there again later.
  w->set_rect_slot(0, slot_notes, text_panel(w, -0.55f * W, -0.7f * H, 0.1f * W, 0.12f * H, rk_text));
  button(w, 0.1f * W - 0.075f * H, -0.7f * H, 0.1f * W, -0.6f * H, select_speak, "", image_speak);
  w->set_rect_slot(0, slot_summary, text_panel(w, -0.95f * W, -0.7f * H, -0.6f * W, -0.05f * H, rk_text));
  w->set_rect_slot(0, slot_preview, add_rect(w, -0.55f * W, 0.18f * H, 0.1f * W, 0.85f * H, rk_picture, ""));
  // The map's height is 4/3 of its width of 0.8 W, but at most 1.8 H so that it stays on the page.
  // With W = 2 and H = 1 the first gives 2.13, so 1.8 is taken and the bottom edge lies at 0.85 -
  // 1.8 = -0.95.
  const float m = std::min(1.0666667f * W, 1.8f * H);
  w->set_child_slot(0, child_other, open_child(w, scenery_map_page, 0.15f * W, 0.85f * H - m, 0.95f * W, 0.85f * H));
  gui_rect* logo = add_rect(w, 0.7f * W, 0.85f * H, 0.95f * W, 0.98f * H, rk_picture, "");
  logo->framed = 0;
  g_overlay.load_resource_texture(image_logo, &logo->texture, 0);
}

void show_select(gui_window* w, const char* name) {
  show_preview(w, name);
  gui_rect* notes = w->rect_slot(0, slot_notes);
  gui_rect* summary = w->rect_slot(0, slot_summary);
  char path[300];
  if (!situation_path(name, ".txt", path, sizeof path) || !notes || !summary) return;
  // Reads into the shared record, so selecting a row replaces what g_situation held. The summary
  // below is made from it.
  if (!g_situation.read(path)) {
    // The record keeps the previous situation: nothing of it may show here.
    char text[200];
    std::snprintf(text, sizeof text, "Cannot read situation - %s", name);
    notes->set_text("");
    summary->set_text(text);
    return;
  }
  // The notes come from the file's text, not from the record.
  notes->load_text_file(path, true);
  char text[summary_size];
  situation_summary(g_situation, text, sizeof text);
  summary->set_text(text);
  // g_situation has changed under the map, so the map is told to show itself again. After a failed
  // read this is not reached.
  if (gui_window* map = w->child_slot(0, child_other)) map->handler(map, event_reshown);
}

void new_situation(gui_window* w) {
  char path[300];
  // The result needs no test: the fixed name gives a path of 28 characters for a buffer of 300.
  situation_path(new_situation_name, ".txt", path, sizeof path);
  // The name is the same each time, so the file may exist from an earlier New and has to be
  // checked before it is written.
  if (situation_file_protected(new_situation_name)) {
    ask(w, "Cannot Add Situation", "Situation is protected - %s", new_situation_name, box_notice, 0);
    return;
  }
  // The shared record is reset before the write, so it holds the default situation even when the
  // write fails.
  default_situation(g_situation);
  if (!write_situation(g_situation, path, "New Empty Situation")) {
    ask(w, "Cannot Add Situation", "Situation could not be written - %s", new_situation_name, box_notice, 0);
    return;
  }
  g_world.play_sound(sound_click, 0);
  g_overlay.gui_command = command_editor;
  w->open = 0;
}

void click_select(gui_window* w, int32_t command) {
  switch (command) {
    case select_close:
      g_world.play_sound(sound_click, 0);
      w->open = 0;
      break;
    case select_start: start_selected(w); break;
    case select_edit:
      g_world.play_sound(sound_click, 0);
      // The command carries no name. The situation last read by show_select is still in
      // g_situation.
      g_overlay.gui_command = command_editor;
      w->open = 0;
      break;
    case select_speak: speak_longer(w->rect_slot(0, slot_notes), w->rect_slot(0, slot_summary)); break;
    case select_delete: {
      g_world.play_sound(sound_click, 0);
      const char* name = selected_row(w);
      if (!name) break;
      // A protected situation only gets a notice, which carries the tag 0 and so can never reach
      // the delete in delete_answered.
      if (situation_file_protected(name))
        ask(w, "Cannot Delete Situation", "Situation is protected - %s", name, box_notice, 0);
      else
        ask(w, "Delete Situation", "OK to delete %s", name, box_question, code_delete);
      break;
    }
    case select_new: new_situation(w); break;
    default: break;
  }
}

void delete_answered(gui_window* w) {
  const overlay& o = g_overlay;
  // The row is looked up again when the answer comes; nothing was stored when the question was
  // asked.
  const char* name = selected_row(w);
  if (o.message_tag != code_delete || o.message_answer != 1 || !name) return;
  char text[300], picture[300];
  // Both paths are made before anything is deleted, so a path that does not fit leaves both files
  // in place.
  if (!situation_path(name, ".txt", text, sizeof text) || !situation_path(name, ".jpg", picture, sizeof picture)) return;
  // The picture goes only with its situation: a text that stays keeps it.
  const bool gone = fs_delete_file(text);
  if (gone && fs_exists(picture)) fs_delete_file(picture);
  g_world.play_sound(sound_beep, 0);
  // Copied because list_again clears and refills the list that `name` was taken from, and the
  // notice below still needs it.
  const std::string kept = name;
  list_again(w);
  if (!gone) ask(w, "Cannot Delete Situation", "Situation could not be deleted - %s", kept.c_str(), box_notice, 0);
}

constexpr choice_kind select_kind{build_select, show_select, click_select};

// ---- Load Situation

enum load_command : int32_t { load_load = 1, load_cancel = 2 };

void build_load(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.05f, -1.25f, 0.9f, 1.2f, wk_dialog);
  w->set_caption("Load Situation");
  w->set_child_slot(0, child_list, add_list(w, -0.95f, 0.15f, -0.4f, 0.97f));
  add_rect(w, -0.95f, 0.97f, -0.4f, 1.05f, rk_heading, "Situation");
  gui_window* box = add_control(w, -0.96f, -0.9f, 0.8f, -0.02f, wk_text_box);
  if (gui_rect* text = box->find_rect_by_kind(rk_text)) text->multi_line = 1;
  w->set_child_slot(0, child_other, box);
  add_rect(w, -0.96f, -0.02f, 0.8f, 0.1f, rk_heading, "Description");
  w->set_rect_slot(0, slot_preview, add_rect(w, -0.32f, 0.15f, 0.8f, 1.05f, rk_picture, ""));
  // The slot number is the command, as on the Select page.
  w->set_rect_slot(button_array, load_load,
                   add_rect(w, 0.1f, -1.15f, 0.8f, -0.98f, rk_picture_button_white, "Load"));
  w->set_rect_slot(button_array, load_cancel,
                   add_rect(w, -0.96f, -1.15f, -0.3f, -0.98f, rk_picture_button_white, "Cancel"));
}

// Unlike show_select this does not touch g_situation: the file's text is only displayed here.
void show_load(gui_window* w, const char* name) {
  char caption[200];
  std::snprintf(caption, sizeof caption, "Load Situation - %s", name);
  w->set_caption(caption);
  show_preview(w, name);
  char path[300];
  gui_window* box = w->child_slot(0, child_other);
  if (box && situation_path(name, ".txt", path, sizeof path)) box->load_text_file(path, true);
}

void click_load(gui_window* w, int32_t command) {
  // A click that hit no button reads the folder again and selects the first row.
  if (!w->pressed_rect()) {
    list_again(w);
    return;
  }
  if (command == load_cancel) {
    w->open = 0;
    return;
  }
  // The dialog stays open when nothing was started. If a question was asked, load_situation_page
  // closes it after a yes that leads to a start.
  if (command == load_load && start_selected(w)) w->open = 0;
}

constexpr choice_kind load_kind{build_load, show_load, click_load};

// ---- Save situation

enum save_command : int32_t { save_save = 1, save_cancel = 2 };
// The save page has its own slot numbers in array 0; they are separate from those of the list
// pages.
constexpr int32_t slot_picture = 0;
constexpr int32_t slot_name = 1;
constexpr int32_t slot_save_notes = 2;

// Files the new field under `slot`, where save_named reads it, and returns it for further
// settings.
gui_rect* edit_box(gui_window* w, float x1, float y1, float x2, float y2, int32_t slot) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_edit, "");
  r->edit = 1;
  w->set_rect_slot(0, slot, r);
  return r;
}

void build_save(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -1.25f, 0.8f, 1.2f, wk_dialog);
  w->set_caption("Save situation");
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.7f, -0.05f, 0.7f, 1.0f, rk_picture, ""));
  w->set_rect_slot(button_array, save_save,
                   add_rect(w, 0.15f, -1.15f, 0.7f, -1.0f, rk_picture_button_white, "Save"));
  w->set_rect_slot(button_array, save_cancel,
                   add_rect(w, -0.7f, -1.15f, -0.15f, -1.0f, rk_picture_button_white, "Cancel"));
  edit_box(w, -0.25f, -0.25f, 0.7f, -0.15f, slot_name);
  add_rect(w, -0.7f, -0.25f, -0.3f, -0.15f, rk_label, "Situation name");
  edit_box(w, -0.7f, -0.93f, 0.7f, -0.35f, slot_save_notes)->multi_line = 1;
}

// Fills the page each time it appears: a free name, a fresh picture of the scene and default
// notes. It replaces whatever was typed before.
void prepare_save(gui_window* w) {
  int32_t free_number = 0;
  // Takes the lowest number without a file: if "Situation 000" and "Situation 001" exist, 2 is
  // offered. With 0 to 255 all taken the loop ends at 256, and that number is offered.
  for (; free_number < 256; ++free_number) {
    char name[40], path[300];
    std::snprintf(name, sizeof name, "Situation %03d", free_number);
    if (situation_path(name, ".txt", path, sizeof path) && !fs_exists(path)) break;
  }
  if (gui_rect* picture = w->rect_slot(0, slot_picture)) {
    // Half the size of the back buffer in each direction: 1920 by 1080 gives a picture of 960 by
    // 540. The test below leaves the picture out when there is no device or a side comes to 0.
    const uint32_t width = g_app.present_parameters.back_buffer_width / 2;
    const uint32_t height = g_app.present_parameters.back_buffer_height / 2;
    if (g_app.device && width > 0 && height > 0) g_scene.render_picture(&picture->texture, width, height, false);
  }
  char name[40];
  std::snprintf(name, sizeof name, "Situation %03d", free_number);
  if (gui_rect* box = w->rect_slot(0, slot_name)) box->set_text(name);
  char notes[200];
  if (g_world.scenery_name[0])
    std::snprintf(notes, sizeof notes, "Saved in the %s scenery\n", g_world.scenery_name);
  else
    std::snprintf(notes, sizeof notes, "Saved in the global scenery\n");
  if (gui_rect* box = w->rect_slot(0, slot_save_notes)) box->set_text(notes);
  // The simulation stays paused while the page is open, so each way out has to clear this:
  // close_save does it for Save and Cancel, event_close for the rest.
  g_app.paused = 1;
}

// The picture beside the text, replaced whole: written to a scratch file
// first, then copied over the old one.
bool save_picture(gfx_texture* texture, const char* path) {
  if (!texture) return false;
  gfx_surface* surface = nullptr;
  if (texture->get_surface_level(0, &surface) != S_OK || !surface) return false;
  const std::string scratch = std::string(path) + ".part";
  const bool written = gfx_save_surface_to_file(scratch.c_str(), image_file_format::jpg, surface, nullptr) == S_OK;
  // Released whether or not the file was written, since get_surface_level handed over a reference.
  surface->release();
  // The old picture is touched only after the new one was written in full, so a failed write
  // leaves it as it was.
  const bool placed = written && fs_copy_file(scratch, path, false);
  // The scratch file is removed after success and failure alike.
  fs_delete_file(scratch);
  return placed;
}

void close_save(gui_window* w) {
  w->open = 0;
  g_app.paused = 0;
}

void save_named(gui_window* w) {
  const gui_rect* name_box = w->rect_slot(0, slot_name);
  const gui_rect* notes_box = w->rect_slot(0, slot_save_notes);
  const char* name = name_box ? name_box->get_text() : "";
  // The name check comes before any path is made from it, because it keeps separators and ".." out
  // of the path. After a notice the page stays open with the typed text.
  if (!typed_situation_name(name)) {
    ask(w, "Save situation", "Situation name is not valid - %s", name, box_notice, 0);
    return;
  }
  if (situation_file_protected(name)) {
    ask(w, "Cannot Save Situation", "Situation is protected - %s", name, box_notice, 0);
    return;
  }
  char text[300], picture[300];
  if (!situation_path(name, ".txt", text, sizeof text) || !situation_path(name, ".jpg", picture, sizeof picture)) return;
  // Text first: a picture never stands beside a situation that was not
  // written.
  if (!g_scene.save_situation(text, notes_box ? notes_box->get_text() : "", false)) {
    ask(w, "Save situation", "%sThe situation could not be saved", "", box_notice, 0);
    return;
  }
  const gui_rect* shot = w->rect_slot(0, slot_picture);
  // A failed picture is only logged: the situation itself is saved by now, so the page still
  // closes.
  if (shot && shot->texture && !save_picture(shot->texture, picture))
    g_app.log_message("Picture %s could not be saved", picture);
  close_save(w);
}

}  // namespace

bool valid_situation_name(const char* name) {
  if (!name || !name[0]) return false;
  // Any two dots in a row are refused, also inside a name such as "a..b"; single dots may stand.
  if (std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p) {
    // Without the cast, bytes above 127 could be negative and fall under the test for less than
    // 32, which would refuse names with accented letters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '@') return false;
  }
  return true;
}

bool typed_situation_name(const char* name) {
  // The length must be below the limit, not equal to it, which leaves room for the terminating
  // NUL.
  return valid_situation_name(name) && std::strlen(name) < static_cast<size_t>(situation_name_size);
}

bool situation_path(const char* name, const char* extension, char* out, size_t size) {
  // snprintf returns the length the full text needs, so a result of `size` or more means it was
  // cut. A buffer of 300 takes 299 characters: with the folder's 11 and an extension of 4, a name
  // of up to 284. On false, `out` may hold a cut path and must not be used.
  const int n = std::snprintf(out, size, "situations\\%s%s", name ? name : "", extension);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool situation_file_protected(const char* name) {
  char path[300];
  if (!situation_path(name, ".txt", path, sizeof path)) return false;
  std::string text;
  // A file that cannot be read counts as not protected, which is also what lets a new name be
  // saved.
  if (!fs_read_whole_file(path, text)) return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the lines before the one that starts with "@" count; a "[protected]" behind it has no
    // effect.
    if (line.substr(0, 1) == "@") return false;
    if (line.find("[protected]") != std::string_view::npos) return true;
    // For a last line without a line feed this goes one past the size, which ends the loop.
    at = end + 1;
  }
  return false;
}

void list_situation_files(gui_window* list) {
  list->clear_list();
  // The name is all before the last ".txt": dotted names keep their dots.
  for (const fs_find_data& f : fs_find_all(situation_pattern)) {
    if (f.is_directory) continue;
    const size_t n = std::strlen(f.name);
    // Skips a file with nothing before the extension. For "Bay.1.txt" the length is 9, and the
    // first 5 characters, "Bay.1", become the row.
    if (n <= 4) continue;
    const std::string name(f.name, n - 4);
    list->add_list_item(name.c_str());
  }
  list->sort_list();
}

void select_situation_page(gui_window* window, int event) {
  if (event == event_answered) {
    // Both handlers see each answer and act only on their own tag, so at most one of them does
    // anything.
    delete_answered(window);
    leave_answered(window);
    return;
  }
  choice_page(window, event, select_kind);
}

void load_situation_page(gui_window* window, int event) {
  if (event == event_answered) {
    // The dialog closes only after a successful start; after a no or a failed start it stays for
    // another choice.
    if (leave_answered(window)) window->open = 0;
    return;
  }
  choice_page(window, event, load_kind);
}

void save_situation_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      // The slots must exist before prepare_save fills them. When the page is shown again they are
      // still there, so that case only prepares.
      build_save(window);
      prepare_save(window);
      break;
    case event_reshown: prepare_save(window); break;
    case event_close: g_app.paused = 0; break;
    case event_click:
      switch (pressed_command(window)) {
        case save_save: save_named(window); break;
        case save_cancel: close_save(window); break;
        default: break;
      }
      break;
    default: break;
  }
}
