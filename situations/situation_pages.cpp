// The situation editor: a full-screen page over the global situation record.
// It lists the situation files, shows the chosen one's notes, summary and
// vehicles, edits vehicles, waypoints, camera and weather in the record, and
// saves, renames, deletes, creates or starts situations. Its weather and map
// children work on the same record; the record's flags tell each side over
// the next frames what to refresh.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

using namespace situation_parts;

// Button commands.
enum command : int32_t {
  // Commands start at 1, as pressed_command returns 0 for no button. They also index the button
  // slots, so they must stay distinct and below slot_count.
  cmd_close = 1,
  cmd_add = 2,
  cmd_save = 3,
  cmd_rename = 4,
  cmd_delete = 5,
  cmd_speak = 6,
  cmd_remove = 7,
  cmd_start = 8,
  cmd_zoom_in = 9,
  cmd_zoom_out = 10,
  cmd_move_selected = 11,
  cmd_new = 12,
  cmd_add_waypoint = 13,
  cmd_delete_waypoint = 14,
  cmd_next_waypoint = 15,
  cmd_move_to_point = 16,
};

// Message-box answer codes.
constexpr int32_t code_notice = 2;
// A code goes out with its question and comes back as the overlay's message tag, where answered()
// picks the action. Notices use a code that answered() has no case for, so closing one does
// nothing further.
constexpr int32_t code_delete = 3;
constexpr int32_t code_save = 4;
constexpr int32_t code_rename = 5;
constexpr int32_t code_new = 6;
constexpr int32_t code_remove = 7;
constexpr int32_t code_leave = 8;

// Child slots (array 0) and rect slots (array 0); the buttons sit in rect
// slot array 1 at their command.
constexpr int32_t child_situations = 0;
// The children are found again by these slots, and child_pressed and heading_dragged tell them
// apart by comparing the active child with the slot's window.
constexpr int32_t child_vehicles = 1;
constexpr int32_t child_weather = 2;
constexpr int32_t child_map = 3;
constexpr int32_t child_heading = 4;
constexpr int32_t slot_notes = 0;
constexpr int32_t slot_summary = 1;
constexpr int32_t slot_picture = 2;
// Page slot: the scenery entry the summary names (the record's index).
constexpr int32_t page_shown_scenery = 0;

constexpr int32_t image_logo = 468;
constexpr int32_t image_close = 494;
constexpr int32_t image_start = 406;
constexpr int32_t image_speak = 343;

constexpr float zoom_max = 1000000.0f;
constexpr float zoom_min = 1.0f;
constexpr float full_turn = 6.2831855f;  // rad
constexpr size_t summary_size = 8192;

// One button of the strip under the map; its place follows from its position in the table below,
// so reordering the table moves the buttons.
struct map_tool {
  const char* tooltip;
  int32_t command;
  int32_t image;
};
// Right to left.
constexpr map_tool map_tools[] = {
    {"Zoom In", cmd_zoom_in, 546},          {"Zoom Out", cmd_zoom_out, 547},
    {"Add Waypoint", cmd_add_waypoint, 544}, {"Delete Waypoint", cmd_delete_waypoint, 545},
    {"Set Next Waypoint", cmd_next_waypoint, 543}, {"Move Selected", cmd_move_selected, 542},
    {"Move To Point", cmd_move_to_point, 541},
};

// The chosen situation's notes beyond what the notes box holds (its field
// has room for 2046 characters), kept as the file has them: Save and New
// write them after the box's text, so that no note is cut off.
std::string notes_beyond;

// Page coordinates run from -W to W and from -H to H around the centre, so the layout below is
// written as fractions of these halves.
float half_width() { return g_overlay.base_text_scale_x; }
float half_height() { return g_overlay.base_text_scale_y; }

void heading(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_label, text);
  r->set_text_colour(255, 255, 255, 255);
}

// Creates the whole page and then fills it. The fill comes last because it looks up the lists and
// boxes through slots that must already be set.
void build(gui_window* w) {
  notes_beyond.clear();
  const float W = half_width(), H = half_height();
  // Bottom edge of the map, chosen so that the map is 0.9 W high below its top at 0.85 H. With W
  // 1.6 and H 1, B is 0.85 - 1.44 = -0.59.
  const float B = 0.85f * H - 0.9f * W;
  w->clear();
  w->open = 1;
  w->reset(-W, -H, W, H, wk_panel);
  add_rect(w, -W, -H, W, H, rk_gradient_panel, "");
  gui_rect* logo = add_rect(w, 0.75f * W, 0.85f * H, 0.95f * W, 0.98f * H, rk_picture, "");
  logo->framed = 0;
  g_overlay.load_resource_texture(image_logo, &logo->texture, 0);
  button(w, -0.95f * W, -0.95f * H, -0.7f * W, -0.8f * H, cmd_close, "Close", image_close);
  button(w, -0.65f * W, -0.95f * H, -0.35f * W, -0.8f * H, cmd_start, "Start", image_start);
  heading(w, -0.95f * W, 0.85f * H, -0.75f * W, 0.95f * H, "Situation");
  w->set_child_slot(0, child_situations, list_box(w, -0.95f * W, 0.2f * H, -0.7f * W, 0.85f * H));
  button(w, -0.95f * W, 0, -0.7f * W, 0.12f * H, cmd_save, "Save", 0);
  button(w, -0.95f * W, -0.15f * H, -0.7f * W, -0.03f * H, cmd_rename, "Rename", 0);
  button(w, -0.95f * W, -0.3f * H, -0.7f * W, -0.18f * H, cmd_delete, "Delete", 0);
  button(w, -0.95f * W, -0.45f * H, -0.7f * W, -0.33f * H, cmd_new, "New", 0);
  heading(w, -0.68f * W, 0.85f * H, -0.18f * W, 0.95f * H, "Notes");
  // The notes are an edit box, whose text is written on Save and New; the summary is plain text
  // that show_lists makes from the record.
  w->set_rect_slot(0, slot_notes, text_panel(w, -0.68f * W, 0.2f * H, -0.18f * W, 0.85f * H, rk_edit));
  button(w, -0.18f * W - 0.075f * H, 0.2f * H, -0.18f * W, 0.3f * H, cmd_speak, "", image_speak);
  heading(w, -0.16f * W, 0.85f * H, 0.2f * W, 0.95f * H, "Summary");
  w->set_rect_slot(0, slot_summary, text_panel(w, -0.16f * W, 0.2f * H, 0.2f * W, 0.85f * H, rk_text));
  w->set_child_slot(0, child_weather,
                    open_child(w, situation_weather_panel, -0.68f * W, -0.66f * H, -0.18f * W, 0.12f * H));
  // Opened after the weather panel, so the child rectangle left in the record is the map's.
  w->set_child_slot(0, child_map, open_child(w, scenery_map_page, 0.22f * W, B, 0.95f * W, 0.85f * H));
  gui_rect* strip = add_rect(w, 0.22f * W, B - 0.12f * W, 0.95f * W, B - 0.01f * W, rk_background, "");
  strip->set_fill_colour(255, 255, 255, 128);
  strip->filled = 1;
  // The strip is only a backing for the buttons and the slider laid over it, so it must not take
  // their presses.
  strip->pressable = 0;
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(map_tools)); ++k) {
    // Steps of 0.08 W leftwards: the first button spans 0.88 W to 0.94 W, the seventh 0.40 W to
    // 0.46 W. That just clears the heading slider, which ends at 0.38 W; an eighth would overlap
    // it.
    const float x = 0.08f * static_cast<float>(k) * W;
    const map_tool& t = map_tools[k];
    gui_rect* r = button(w, 0.88f * W - x, B - 0.1f * W, 0.94f * W - x, B - 0.02f * W, t.command, "", t.image);
    r->set_tooltip(t.tooltip);
    if (t.command == cmd_move_selected) {
      // The switch lives in the record, which outlasts the page, so a rebuilt button takes its
      // state from there.
      r->toggle = 1;
      r->checked = g_situation.move_selected ? 1 : 0;
    }
  }
  heading(w, 0.24f * W, B - 0.07f * W, 0.38f * W, B - 0.02f * W, "Set Heading");
  w->set_child_slot(0, child_heading, add_slider(w, 0.24f * W, B - 0.12f * W, 0.38f * W, B - 0.07f * W, 0));
  heading(w, -0.68f * W, 0.12f * H, -0.18f * W, 0.2f * H, "Weather");
  heading(w, -0.16f * W, 0.12f * H, 0.2f * W, 0.2f * H, "Vehicles");
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.16f * W, -0.22f * H, 0.2f * W, 0.12f * H, rk_picture, ""));
  w->set_child_slot(0, child_vehicles, list_box(w, -0.16f * W, -0.54f * H, 0.2f * W, -0.24f * H));
  button(w, -0.16f * W, -0.66f * H, 0, -0.56f * H, cmd_add, "Add", 0);
  button(w, 0.02f * W, -0.66f * H, 0.18f * W, -0.56f * H, cmd_remove, "Remove", 0);
  // The refresh flags are served in each_frame, which depends on these events.
  w->frame_events = 1;
  // Calls the handler directly, so the file list is filled and the matching situation read before
  // build returns.
  w->handler(w, event_reshown);
}

// Null stands for no list, no selected row or an empty row, so callers need a single test. In
// answered() the name is used up before refill builds the list anew.
const char* selected_situation(const gui_window* w) {
  const gui_window* list = w->child_slot(0, child_situations);
  const char* name = list ? list->selected_item_text() : nullptr;
  return name && name[0] ? name : nullptr;
}

// Lists the files again and selects the row named like the record, ignoring case. It then acts as
// if that row had been pressed, so the file is read into the record again. A rename must therefore
// put the new name in the record first.
void refill(gui_window* w) {
  gui_window* list = w->child_slot(0, child_situations);
  if (!list) return;
  list_situation_files(list);
  const situation& s = g_situation;
  for (int32_t i = 0; i < list->list_item_count(); ++i) {
    // The text can only be asked of the selected row, so the search selects row after row. If the
    // last one does not match either, the selection is taken away, and child_pressed then finds no
    // name and reads nothing.
    list->select_list_item(i);
    if (strcasecmp(list->selected_item_text(), s.situation_name) == 0) break;
    if (i == list->list_item_count() - 1) list->select_list_item(-1);
  }
  w->set_active_child(list);
  w->handler(w, event_child_pressed);
}

void set_summary(gui_window* w, const char* text) {
  if (gui_rect* r = w->rect_slot(0, slot_summary)) r->set_text(text);
}

// The record's user's vehicle, -1 when none or past the vehicles.
int32_t own_vehicle(const situation& s) {
  // The index is checked against the present vehicle count on every call, so callers can use any
  // result of 0 or more as an array index.
  return s.own_index >= 0 && s.own_index < situation_vehicles(s) ? s.own_index : -1;
}

// The chosen file into the record. A file the reader refuses leaves the
// record as it was, so nothing of the previous situation may pass for it:
// notes and summary go blank and Save refuses the row.
void read_selected(gui_window* w, const char* name) {
  char path[300];
  gui_rect* notes = w->rect_slot(0, slot_notes);
  if (!situation_path(name, ".txt", path, sizeof path)) return;
  // Cleared before the read, so that a refused file cannot leave the previous situation's tail to
  // be written with the next save.
  notes_beyond.clear();
  // On failure the record still carries its former name. click_file compares that name with the
  // selected row to refuse a save.
  if (!g_situation.read(path)) {
    if (notes) notes->set_text("");
    char text[200];
    std::snprintf(text, sizeof text, "Cannot read situation - %s", name);
    set_summary(w, text);
    return;
  }
  if (notes) {
    // The count taken is used as a byte offset into the file: 2500 taken of 3000 leaves the last
    // 500 bytes in notes_beyond. Nothing is kept when the box took it all or took nothing.
    const int64_t taken = notes->load_text_file(path, true);
    std::string whole;
    if (taken > 0 && fs_read_whole_file(path, whole) && static_cast<size_t>(taken) < whole.size())
      notes_beyond = whole.substr(static_cast<size_t>(taken));
  }
  // The reader clears the selection; the user's vehicle follows the
  // selection from here on, so the selection starts on it.
  situation& s = g_situation;
  // The selection is stored as index + 1, so an own vehicle of -1 becomes 0, none. Keeping the two
  // in step stops each_frame from seeing a change that nobody made.
  s.selected_vehicle = own_vehicle(s) + 1;
  // Starts a two-frame refresh: the weather and map children first, then this page's lists.
  s.refresh_children = true;
}


// Rows stand in vehicle order, one for each vehicle, so the row number is the vehicle's index. Own
// vehicle and selection are set together, and the camera's place follows the vehicle.
void vehicle_pressed(gui_window* list) {
  situation& s = g_situation;
  const int32_t r = list->selected_list_index();
  if (r < 0 || r >= situation_vehicles(s)) return;
  const auto k = static_cast<size_t>(r);
  s.own_index = r;
  s.selected_vehicle = r + 1;
  s.camera_east = s.vehicle_east[k];
  s.camera_north = s.vehicle_north[k];
  s.refresh_lists = true;
}

// Reached by a real press and also from refill, which makes the situation list active beforehand.
// Presses in other children are ignored here.
void child_pressed(gui_window* w) {
  gui_window* active = w->active_child();
  if (!active) return;
  if (active == w->child_slot(0, child_situations)) {
    if (const char* name = selected_situation(w)) read_selected(w, name);
  } else if (active == w->child_slot(0, child_vehicles)) {
    vehicle_pressed(active);
  }
}

void show_lists(gui_window* w) {
  situation& s = g_situation;
  char summary[summary_size];
  situation_summary(s, summary, sizeof summary);
  set_summary(w, summary);
  // Remembers which scenery the summary names. Without this, each_frame would find a difference
  // again and again and keep rebuilding the lists. The cast through 32 unsigned bits must match
  // the one there, or a negative index would compare unequal.
  w->set_page_slot(page_shown_scenery, static_cast<uint64_t>(static_cast<uint32_t>(s.scenery_index)));
  const int32_t own = own_vehicle(s);
  if (gui_window* list = w->child_slot(0, child_vehicles)) {
    list->clear_list();
    for (int32_t i = 0; i < situation_vehicles(s); ++i) {
      char row[96];
      std::snprintf(row, sizeof row, i == own ? "%d) %s - My Boat" : "%d) %s", i + 1,
                    s.vehicle_name[static_cast<size_t>(i)].data());
      list->add_list_item(row);
    }
    // With no own vehicle this passes -1, the value refill uses to clear a selection.
    list->select_list_item(own);
  }
  show_vehicle_picture(w->rect_slot(0, slot_picture), own >= 0 ? s.vehicle_name[static_cast<size_t>(own)].data() : "");
}

// Takes at most one branch a frame, so a change passes through in steps. A new scenery index sets
// refresh_lists in one frame and is shown in the next; pending refreshes come before the search
// for new changes.
void each_frame(gui_window* w) {
  situation& s = g_situation;
  if (s.refresh_children) {
    for (int32_t slot : {child_weather, child_map})
      if (gui_window* c = w->child_slot(0, slot)) c->handler(c, event_reshown);
    s.refresh_children = false;
    s.refresh_lists = true;
  } else if (s.refresh_lists) {
    show_lists(w);
    s.refresh_lists = false;
  } else if (s.selected_vehicle != s.own_index + 1) {
    // The map changed the selection; the user's vehicle follows it, and a
    // selection past the vehicles means none.
    const int32_t v = selected_vehicle_index(s);
    // With 3 vehicles and a selection of 5, v is -1, so own_index becomes -1 and the selection 0.
    // The two then agree and this branch stays quiet.
    s.own_index = v;
    s.selected_vehicle = v + 1;
    s.refresh_lists = true;
  } else if (w->page_slot(page_shown_scenery) != static_cast<uint64_t>(static_cast<uint32_t>(s.scenery_index))) {
    // A click on the map chose another scenery: the summary names it.
    s.refresh_lists = true;
  }
}

// Only asks; the file work is done in answered() once the user agrees. New needs no selected row
// and is handled first, while the other three stop without one.
void click_file(gui_window* w, int32_t command) {
  g_world.play_sound(sound_click, 0);
  if (command == cmd_new) {
    ask(w, "Add Situation", "%sPlease enter situation name", "", box_text, code_new, "New Situation");
    return;
  }
  const char* name = selected_situation(w);
  if (!name) return;
  // Protection blocks saving, renaming and deleting alike, each with its own notice in place of
  // the question.
  const bool locked = situation_file_protected(name);
  if (command == cmd_save) {
    if (locked)
      ask(w, "Cannot Save Situation", "Situation is protected - %s", name, box_notice, code_notice);
    else if (strcasecmp(g_situation.situation_name, name) != 0)
      ask(w, "Cannot Save Situation", "Cannot read situation - %s", name, box_notice, code_notice);
    else
      ask(w, "Save Situation", "OK to save - %s", name, box_question, code_save);
  } else if (command == cmd_rename) {
    if (locked)
      ask(w, "Cannot Rename Situation", "Situation is protected - %s", name, box_notice, code_notice);
    else
      ask(w, "Rename Situation", "%sPlease enter situation name", "", box_text, code_rename, name);
  } else if (command == cmd_delete) {
    if (locked)
      ask(w, "Cannot Delete Situation", "Situation is protected - %s", name, box_notice, code_notice);
    else
      ask(w, "Delete Situation", "OK to delete %s", name, box_question, code_delete);
  }
}

// Applies the act to the selected vehicle, or to all of them when none is selected. Adding a
// waypoint with no selection therefore gives the whole fleet the same point.
void for_each_target(void (*act)(situation&, size_t)) {
  situation& s = g_situation;
  const int32_t v = selected_vehicle_index(s);
  for (int32_t i = 0; i < situation_vehicles(s); ++i)
    if (v < 0 || v == i) act(s, static_cast<size_t>(i));
}

// Appends the map cursor's place to the route. A full route of 64 points is left unchanged.
void add_waypoint(situation& s, size_t k) {
  const int32_t n = std::clamp(s.waypoint_count[k], 0, situation_max_waypoints);
  if (n >= situation_max_waypoints) return;
  vec3& p = s.vehicle_waypoint[k][static_cast<size_t>(n)];
  p.x = s.cursor_east;
  p.y = s.cursor_north;
  s.waypoint_count[k] = n + 1;
  // The first point also becomes the next waypoint, 0 turning into 1; a route already under way at
  // 3 keeps its 3.
  s.vehicle_next_waypoint[k] = std::max(s.vehicle_next_waypoint[k], 1);
}

// Drops the last point and holds the next waypoint within what remains: with 3 points and the
// third next, the second becomes next. Deleting the only point leaves 0, none.
void delete_waypoint(situation& s, size_t k) {
  const int32_t n = std::clamp(s.waypoint_count[k], 0, situation_max_waypoints);
  if (n == 0) return;
  s.waypoint_count[k] = n - 1;
  s.vehicle_next_waypoint[k] = std::min(s.vehicle_next_waypoint[k], n - 1);
}

void move_to_point(situation& s) {
  const int32_t v = selected_vehicle_index(s);
  if (v >= 0) {
    const auto k = static_cast<size_t>(v);
    // The offset is taken before the vehicle moves, as it also shifts the route. From 10.0 to a
    // cursor at 10.5 degrees east, a waypoint at 10.2 goes to 10.7, so the route keeps its shape
    // around the vehicle.
    const float de = s.cursor_east - s.vehicle_east[k];
    const float dn = s.cursor_north - s.vehicle_north[k];
    for (int32_t j = 0; j < situation_waypoints(s, v); ++j) {
      vec3& p = s.vehicle_waypoint[k][static_cast<size_t>(j)];
      p.x += de;
      p.y += dn;
    }
    s.vehicle_east[k] = s.cursor_east;
    s.vehicle_north[k] = s.cursor_north;
  }
  // The camera goes to the cursor in both cases; with no vehicle selected it is all that moves.
  s.camera_east = s.cursor_east;
  s.camera_north = s.cursor_north;
}

// The situation being edited starts.
void start_edited() {
  g_overlay.gui_command = 1;
  g_app.at_start_screen = 0;
  g_scene.load_situation(nullptr);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  const int32_t command = pressed_command(w);
  situation& s = g_situation;
  switch (command) {
    case cmd_close:
      g_world.play_sound(sound_click, 0);
      w->open = 0;
      break;
    case cmd_start:
      g_world.play_sound(sound_click, 0);
      // When the question is put, the start waits for code_leave in answered(); otherwise it
      // happens at once.
      if (!ask_to_leave_session(w, s.situation_name, code_leave)) start_edited();
      break;
    case cmd_save:
    case cmd_rename:
    case cmd_delete:
    case cmd_new: click_file(w, command); break;
    case cmd_speak: speak_longer(w->rect_slot(0, slot_notes), w->rect_slot(0, slot_summary)); break;
    case cmd_add:
      g_world.play_sound(sound_click, 0);
      w->open_page(select_vehicle_page);
      break;
    case cmd_remove: {
      const gui_window* list = w->child_slot(0, child_vehicles);
      if (list && list->selected_list_index() >= 0)
        ask(w, "Remove Vehicle", "OK to remove %s", list->selected_item_text(), box_question, code_remove);
      break;
    }
    case cmd_zoom_in:
      // The steps are not inverse: 6000 zooms in to 7500, and zooming out from there gives 5625.
      // The limits hold the value between 1 and 1000000, so it cannot reach zero.
      s.map_zoom = std::min(s.map_zoom * 1.25f, zoom_max);
      s.map_redraw = true;
      break;
    case cmd_zoom_out:
      s.map_zoom = std::max(s.map_zoom * 0.75f, zoom_min);
      s.map_redraw = true;
      break;
    case cmd_move_selected: s.move_selected = pressed->checked != 0; break;
    case cmd_add_waypoint: for_each_target(add_waypoint); break;
    case cmd_delete_waypoint: for_each_target(delete_waypoint); break;
    case cmd_next_waypoint: {
      const int32_t v = selected_vehicle_index(s);
      // Both values count from 1 with 0 for none, so no conversion is needed, and with no waypoint
      // selected the vehicle's next one is cleared. Unlike adding and deleting, this needs a
      // selected vehicle.
      if (v >= 0) s.vehicle_next_waypoint[static_cast<size_t>(v)] = s.selected_waypoint;
      break;
    }
    case cmd_move_to_point: move_to_point(s); break;
    default: break;
  }
}

// The notes to write: the box's text and what lay beyond it, without the
// line end and empty line that close the notes in the file (the writer puts
// them back), so that a situation saved unchanged is written as it was.
std::string notes_to_write(const gui_window* w) {
  const gui_rect* box = w->rect_slot(0, slot_notes);
  std::string notes = (box ? box->get_text() : "") + notes_beyond;
  size_t n = notes.size();
  // Steps back over one line end, either a newline or a carriage return with its newline, and
  // reports whether there was one.
  auto line_end_before = [&notes](size_t* at) {
    if (*at == 0 || notes[*at - 1] != '\n') return false;
    --*at;
    if (*at > 0 && notes[*at - 1] == '\r') --*at;
    return true;
  };
  // Cuts only when both line ends are there. A text ending in two newlines loses both; one ending
  // in a single newline is kept whole, because the resize is then skipped.
  if (line_end_before(&n) && line_end_before(&n)) notes.resize(n);
  return notes;
}

void notice_name(gui_window* w, const char* caption, const char* format, const char* name) {
  ask(w, caption, format, name, box_notice, code_notice);
}

// A typed name for a new file, or null after telling why it is refused.
const char* typed_name(gui_window* w, char* name, size_t size) {
  std::snprintf(name, size, "%s", g_overlay.message_input);
  if (typed_situation_name(name)) return name;
  notice_name(w, "Situation Name", "Situation name is not valid - %s", name);
  return nullptr;
}

void rename_selected(gui_window* w, const char* from) {
  char name[overlay_text_size];
  const char* to = typed_name(w, name, sizeof name);
  if (!to) return;
  char old_text[300], new_text[300], old_picture[300], new_picture[300];
  // All four paths are made before anything moves, so a name that gives no valid path leaves both
  // files where they were.
  if (!situation_path(from, ".txt", old_text, sizeof old_text) || !situation_path(to, ".txt", new_text, sizeof new_text) ||
      !situation_path(from, ".jpg", old_picture, sizeof old_picture) ||
      !situation_path(to, ".jpg", new_picture, sizeof new_picture))
    return;
  // An existing situation is never overwritten by a rename; the user is told and the old name
  // stays.
  if (fs_exists(new_text)) {
    notice_name(w, "Cannot Rename Situation", "Situation exists - %s", to);
    return;
  }
  if (!fs_move_file(old_text, new_text)) {
    notice_name(w, "Cannot Rename Situation", "Situation could not be moved - %s", from);
    return;
  }
  // The record takes the new name so that the refill after this call finds and selects the renamed
  // row.
  std::snprintf(g_situation.situation_name, sizeof g_situation.situation_name, "%.*s", situation_name_size - 1, to);
  // The picture is optional and follows the text file. If it cannot be moved the user is told, but
  // the rename of the situation stands.
  if (fs_exists(old_picture) && !fs_move_file(old_picture, new_picture))
    notice_name(w, "Cannot Rename Situation", "Picture could not be moved - %s", from);
}

void add_situation(gui_window* w) {
  if (!g_overlay.message_input[0]) return;
  char name[overlay_text_size];
  const char* to = typed_name(w, name, sizeof name);
  if (!to) return;
  char path[300];
  if (!situation_path(to, ".txt", path, sizeof path)) return;
  if (fs_exists(path)) {
    notice_name(w, "Cannot Add Situation", "Situation exists - %s", to);
    return;
  }
  // The record is reset only after the name has passed its checks, so a refused name leaves the
  // edited situation alone. The new file gets the default world with the notes now in the box.
  default_situation(g_situation);
  if (!write_situation(g_situation, path, notes_to_write(w).c_str()))
    notice_name(w, "Cannot Add Situation", "Situation could not be written - %s", to);
}

// Carries out what the earlier question proposed. Any answer other than 1 drops it. The selected
// row is looked up afresh here, since the question did not keep the name.
void answered(gui_window* w) {
  const overlay& o = g_overlay;
  if (o.message_answer != 1) return;
  situation& s = g_situation;
  const char* name = selected_situation(w);
  char path[300];
  switch (o.message_tag) {
    case code_delete: {
      if (!name || !situation_path(name, ".txt", path, sizeof path)) break;
      const bool gone = fs_delete_file(path);
      char picture[300];
      // The picture goes only once the text file is gone, so a failed deletion leaves the
      // situation complete.
      if (gone && situation_path(name, ".jpg", picture, sizeof picture) && fs_exists(picture))
        fs_delete_file(picture);
      if (!gone) notice_name(w, "Cannot Delete Situation", "Situation could not be deleted - %s", name);
      g_world.play_sound(sound_beep, 0);
      refill(w);
      break;
    }
    case code_save: {
      if (!name || !situation_path(name, ".txt", path, sizeof path)) break;
      if (!write_situation(s, path, notes_to_write(w).c_str()))
        notice_name(w, "Cannot Save Situation", "Situation could not be written - %s", name);
      break;
    }
    case code_rename:
      if (!name) break;
      rename_selected(w, name);
      // Runs after a refused rename too, and then finds the old name again.
      refill(w);
      break;
    case code_new:
      add_situation(w);
      refill(w);
      break;
    case code_remove:
      // The question named the selected list row, while the removal goes by the record's own
      // vehicle, checked again at this moment; show_lists keeps the two on the same vehicle.
      if (own_vehicle(s) >= 0) remove_situation_vehicle(s, own_vehicle(s));
      s.refresh_lists = true;
      break;
    case code_leave: {
      // The session is closed before the situation starts, and the message follows the start. It
      // is left out when the session had already ended by itself.
      const bool left = leave_session_to_load();
      start_edited();
      if (left) tell_session_left();
      break;
    }
    default: break;
  }
}

void heading_dragged(gui_window* w) {
  const gui_window* slider = w->child_slot(0, child_heading);
  if (!slider || w->active_child() != slider) return;
  situation& s = g_situation;
  // The slider's 0 to 255 is spread over a full turn in radians: 64 gives about 1.58, a little
  // over a quarter turn.
  const float beta = full_turn * slider->slider_value() / 255.0f;
  const int32_t v = selected_vehicle_index(s);
  if (v >= 0)
    s.vehicle_beta[static_cast<size_t>(v)] = beta;
  else
    s.camera_beta = beta;
}

}  // namespace

// Sole entry point of the page. Besides arriving from outside, the reshown and child-pressed
// events are sent by build and refill themselves, so a change to either case also alters how the
// page first fills.
void situation_editor_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: each_frame(window); break;
    case event_reshown: refill(window); break;
    case event_answered: answered(window); break;
    case event_child_pressed: child_pressed(window); break;
    case event_child_dragged: heading_dragged(window); break;
    default: break;
  }
}
