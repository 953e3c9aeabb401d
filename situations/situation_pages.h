#pragma once
// The situation pages the GUI's commands and menus open, and what they share
// about the situation files of "situations\".
#include <cstddef>
#include <cstdint>

struct gui_rect;
struct gui_window;
using page_handler = void (*)(gui_window* window, int event);

void load_situation_page(gui_window* window, int event);
void save_situation_page(gui_window* window, int event);
void select_situation_page(gui_window* window, int event);
void situation_editor_page(gui_window* window, int event);
// A name the pages accept: one file name, without a separator, "..", "@" or
// a control character.
bool valid_situation_name(const char* name);
// A name typed for a new file: valid, and short enough for the record's
// situation name (39 characters).
bool typed_situation_name(const char* name);
// "situations\<name><extension>" into out; false when it does not fit.
bool situation_path(const char* name, const char* extension, char* out, size_t size);
// The file's "[protected]" line, looked for before its "@" line; false for
// a missing file.
bool situation_file_protected(const char* name);
// Empties the list and adds the situation files by name, sorted ignoring
// case.
void list_situation_files(gui_window* list);

// What the situation pages share: elements in their look, questions with a
// name in the text, and the longer of notes and summary spoken.
namespace situation_parts {

// Buttons sit in this rect slot array at their command.
constexpr int32_t button_array = 1;

// A text box on the list picture, framed in (0, 92, 128), white text.
gui_rect* text_panel(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind);
gui_rect* button(gui_window* w, float x1, float y1, float x2, float y2, int32_t command, const char* text,
                 int32_t image);
// The button's command, 0 when the pressed rect is none of them.
int32_t pressed_command(const gui_window* w);
gui_window* list_box(gui_window* w, float x1, float y1, float x2, float y2);
// Opens a child page over the rectangle, told to it through the record.
gui_window* open_child(gui_window* w, page_handler page, float x1, float y1, float x2, float y2);
// A message box whose text is `format` with the name for its %s.
void ask(gui_window* w, const char* caption, const char* format, const char* name, int32_t kind, int32_t code,
         const char* input = "");
void speak_longer(const gui_rect* notes, const gui_rect* summary);
// A player in another's session loads a situation of its own only once it
// has left the session: the session's world is the host's, and a load
// would replace it in this program alone (and, sent on, the host's
// vehicles with it). True after asking, with the page's answer code; on a
// yes the page calls leave_session_to_load, loads, and then (the load
// clears the console) tell_session_left.
bool ask_to_leave_session(gui_window* w, const char* name, int32_t code);
bool leave_session_to_load();
void tell_session_left();

}  // namespace situation_parts
