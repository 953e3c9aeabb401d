#pragma once
// What the texture and vegetation design pages share: the dialog at the top
// right with its two lists, the three buttons between them, the preview,
// Apply, Save and Reload, the three tabs and the two questions; and the
// reading of a typed number.
#include <array>
#include <cstdint>

struct gui_window;
struct gui_rect;

// Rect slots (array 0) and child slots (array 0) both pages keep.
enum rule_page_slot : int32_t {
  rule_slot_preview = 0,
  rule_slot_name,
  rule_slot_set,
  rule_slot_add,
  rule_slot_remove,
  rule_slot_apply,
  rule_slot_save,
  rule_slot_reload,
  rule_slot_tabs,  // three
  rule_slot_fields = rule_slot_tabs + 3,
};
enum rule_page_child : int32_t { rule_child_available = 0, rule_child_used, rule_child_extra };

// Answer codes of the two questions.
constexpr int32_t rule_reload_code = 2;
constexpr int32_t rule_save_code = 3;

struct rule_page_texts {
  const char* caption;
  const char* available;  // heading over the available list
  const char* used;       // heading over the used list
  const char* set;
  const char* add;
  const char* remove;
  const char* name;  // the preview's heading before a row is chosen
};
void build_rule_page(gui_window* w, const rule_page_texts& texts);
// Tabs, "Reload Scenery" and "Save Changes": true when the pressed rect was
// one of them (a tab hides the page, the buttons ask their question).
bool click_rule_page_common(gui_window* w);
gui_rect* rule_rect(const gui_window* w, int32_t slot);
bool rule_pressed(const gui_window* w, int32_t slot);
gui_window* rule_child(const gui_window* w, int32_t slot);
// The used row chosen (-1 none or past `count`), and the available name
// chosen (null none).
int32_t chosen_rule_row(const gui_window* w, int32_t count);
const char* chosen_available_name(const gui_window* w);
void set_rule_name(std::array<char, 40>& slot, const char* name);

// What the four rule buttons do on one page; each is called only with a
// row chosen (and a name for add and set), add only below `capacity`.
struct rule_page_actions {
  int32_t count, capacity;
  void (*apply)(gui_window* w, int32_t row);
  void (*remove)(gui_window* w, int32_t row);
  void (*add)(gui_window* w, const char* name);
  void (*set)(gui_window* w, int32_t row, const char* name);
};
void click_rule_buttons(gui_window* w, const rule_page_actions& actions);

// The list filled from file patterns, "%s" each the current scenery.
void fill_rule_list(gui_window* list, const char* const* patterns, int32_t count);
// The list of the names of `count` rules, in rule order.
void fill_rule_names(gui_window* list, const std::array<char, 40>* names, int32_t count);
// The heading shows `name`; its file, found in the scenery's folder or in
// `second_folder`, becomes the preview.
void show_rule_preview(gui_window* w, const char* name, const char* second_folder);
// The number a typed field holds, read as the C library's text-to-float
// conversion reads its leading part; 0 when it holds none, or holds one
// that is not finite ("nan", "inf", 1e99).
float field_number(const char* text);
