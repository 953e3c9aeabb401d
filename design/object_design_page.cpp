// The "Scenery Object Design" page: design mode's main window at the top
// right of the view. A kind of object and a file or keyword of that kind
// with its preview; Add Object, Delete Object and Clone; pick mode and the
// Move, Rotate and Scale tools with their three axis boxes, whose captions
// say what each axis changes for the current object.
//
// Opening it switches design mode on in pick mode; closing it switches it
// off (everything shown and pickable again), unless a tab closed it to open
// a sister page.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/design_helpers.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/page_parts.h"

namespace {

// Every control the page acts on is kept in a numbered window slot, and the checked flags of those
// controls are the page's whole tool state. A click changes the flags, through choose_mode or
// ready_to_move where a tool is involved, and tool_state then packs them into g_world.design_mode.
// Choosing a type refills the name list, and choosing a name updates the heading and preview. Both
// the preview and Add Object turn the chosen row into a path through resolve. The build step has
// to fill the slots before the other handlers can find their controls.
enum rect_slot_index : int32_t {
  slot_preview = 0,
  slot_name,
  slot_pick,
  slot_add,
  slot_delete,
  slot_x,
  slot_y,
  slot_z,
  slot_move,
  slot_rotate,
  slot_scale,
  slot_clone,
  slot_files,
  slot_manage,
};
enum child_slot_index : int32_t { slot_types = 0, slot_names };

// Set while a tab closes the page to open a sister page: design mode stays.
bool switching_tab = false;

constexpr int32_t files_command = 31;
constexpr int32_t manage_command = 30;
// Size of each caption buffer, ending zero included, and the limit handed to tool_slider_captions,
// so a caption holds at most 31 characters.
constexpr size_t caption_size = 32;

// The twelve object types and the files or keywords each lists ("%s" the
// current scenery).
struct object_type {
  const char* name;
  // Entries a row leaves out are null, and fill_names skips them.
  std::array<const char*, 4> patterns;
};
// The row order is also the order of the drop-down, whose selected index fill_names uses directly
// as an index here. "Weapons" and "Others" have no patterns and are recognised by name in
// fill_names, so renaming either row means changing the comparison there too.
constexpr object_type object_types[] = {
    {"Models", {"scenery\\%s\\*.x", "common\\*.x", "scenery\\%s\\*.xx", "common\\*.xx"}},
    {"Animations", {"scenery\\%s\\*anim*.x", "common\\*anim*.x", "scenery\\%s\\*anim*.xx", "common\\*anim*.xx"}},
    {"Arrays", {"scenery\\%s\\*array*", "common\\*array*"}},
    {"Decals", {"scenery\\%s\\*decal*", "common\\*decal*"}},
    {"Roads", {"scenery\\%s\\*road*", "common\\*road*"}},
    {"Tracks", {"scenery\\%s\\*track*", "common\\*track*"}},
    {"Patches", {"scenery\\%s\\*patch*", "common\\*patch*"}},
    {"Runways", {"scenery\\%s\\*runway*", "common\\*runway*"}},
    {"Beacons", {"scenery\\%s\\blink*.def", "common\\blink*.def"}},
    {"Sounds", {"scenery\\%s\\*.wav", "common\\*.wav", "sounds\\*.wav"}},
    {"Weapons", {}},
    {"Others", {}},
};
constexpr const char* other_keywords[] = {
    "[Blink]",      "[Beam]",     "[DecalRed]",  "[DecalGreen]", "[DecalBlue]", "[DecalWhite]",
    "[Light]",      "[LightArray]", "[PathRed]", "[PathGreen]",  "[PathBlue]",  "[PathWhite]",
    "[PathStrobe]", "[PathVASI]", "[Fire]",      "[Smoke]",
};

gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(0, index); }
// Serves check boxes and toggle buttons alike, since both keep their state in checked. An empty
// slot counts as not pressed.
bool pressed(const gui_window* w, int32_t index) {
  const gui_rect* r = slot(w, index);
  return r && r->checked;
}
void press(gui_window* w, int32_t index, bool on) {
  if (gui_rect* r = slot(w, index)) r->checked = on ? 1 : 0;
}

// state = X + 2 Y + 4 Z + 8 Rotate + 16 Scale + 256 Pick; never 0 while the
// page is open.
int32_t tool_state(const gui_window* w) {
  // Move has no bit of its own: Move with all three axes gives 1 + 2 + 4 = 7, while Rotate with Y
  // alone gives 2 + 8 = 10.
  const int32_t state = (pressed(w, slot_x) ? 1 : 0) + (pressed(w, slot_y) ? 2 : 0) + (pressed(w, slot_z) ? 4 : 0) +
                        (pressed(w, slot_rotate) ? 8 : 0) + (pressed(w, slot_scale) ? 16 : 0) +
                        (pressed(w, slot_pick) ? design_pick_bit : 0);
  // With every box and button off the sum is 0, so design_on_bit stands in to keep the mode from
  // reading as off.
  return state ? state : design_on_bit;
}

// The buffers start with the captions now on the boxes, so any text tool_slider_captions does not
// write goes back unchanged. The loops reach the Y and Z boxes as slot_x + i, which needs the
// three axis slots to stay consecutive in the enum.
void write_captions(gui_window* w, int32_t group) {
  char texts[3][caption_size] = {};
  for (int i = 0; i < 3; ++i)
    if (const gui_rect* r = slot(w, slot_x + i)) std::snprintf(texts[i], caption_size, "%s", r->get_text());
  char* const out[3] = {texts[0], texts[1], texts[2]};
  tool_slider_captions(group, out, caption_size);
  for (int i = 0; i < 3; ++i)
    if (gui_rect* r = slot(w, slot_x + i)) r->set_text(texts[i]);
}

// An index outside the table returns before the list is cleared, so the old rows stay.
void fill_names(gui_window* w, int32_t type) {
  gui_window* list = w->child_slot(0, slot_names);
  if (!list || type < 0 || type >= static_cast<int32_t>(std::size(object_types))) return;
  list->clear_list();
  const object_type& t = object_types[type];
  char pattern[256];
  for (const char* p : t.patterns) {
    if (!p) continue;
    // The pattern itself is the format string. With a scenery called "alps", "scenery\%s\*.wav"
    // becomes "scenery\alps\*.wav"; "common\*.wav" has no placeholder and the surplus argument is
    // ignored.
    std::snprintf(pattern, sizeof pattern, p, g_world.scenery_name);
    list->fill_list_from_files(pattern, true, nullptr);
  }
  if (std::strcmp(t.name, "Weapons") == 0) {
    list->fill_list_with_folders("weapons\\*");
    std::snprintf(pattern, sizeof pattern, "scenery\\%s\\weapons\\*", g_world.scenery_name);
    list->fill_list_with_folders(pattern);
    char row[256];
    // The list was cleared above and this type has no patterns, so every row here is a folder
    // name. Each is selected in turn because its text is read through the selection, then
    // replaced: "abc" becomes "abc.wpn".
    for (int32_t i = 0; i < list->list_item_count(); ++i) {
      list->select_list_item(i);
      std::snprintf(row, sizeof row, "%s.wpn", list->selected_item_text());
      list->set_list_item(i, row);
    }
  }
  if (std::strcmp(t.name, "Others") == 0)
    for (const char* k : other_keywords) list->add_list_item(k);
  // Sorting comes after all sources are in, so scenery and common files end up mixed in one order.
  list->sort_list();
  list->select_list_item(0);
}

// The found path of a list row (keywords and weapons stay as they are).
void resolve(const char* row, char* path, size_t size) {
  if (!utilities::find_resource_file(path, size, row)) std::snprintf(path, size, "%s", row);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.3f, -1.7f, 0.3f, 1.2f, wk_dialog);
  w->set_caption("Scenery Object Design");
  if (gui_rect* size_box = w->find_rect_by_kind(rk_size_box)) size_box->visible = 0;
  place_top_right(w, 0.3f, 1.2f, height_share_scale());
  w->set_child_slot(0, slot_names, add_list(w, -0.25f, 0.3f, 0.25f, 0.87f));
  add_rect(w, -0.25f, 1.0f, 0.25f, 1.07f, rk_heading, "Object Type");
  gui_window* types = add_control(w, -0.25f, 0.95f, 0.25f, 1.0f, wk_drop_down);
  for (const object_type& t : object_types) types->add_combo_item(t.name);
  types->fit_drop_down_list();
  types->select_list_entry(object_types[0].name);
  w->set_child_slot(0, slot_types, types);
  // Fills the list for the type selected just above, index 0. The list must already be in its
  // slot, since fill_names looks it up there.
  fill_names(w, 0);
  w->set_rect_slot(0, slot_preview, add_rect(w, -0.25f, -0.4f, 0.25f, 0.25f, rk_picture, nullptr));
  w->set_rect_slot(0, slot_name, add_rect(w, -0.25f, 0.17f, 0.25f, 0.25f, rk_heading, "Object Name"));
  gui_rect* pick = add_rect(w, -0.25f, -0.55f, 0.25f, -0.45f, rk_check_box, "Pick objects");
  pick->checked = 1;
  w->set_rect_slot(0, slot_pick, pick);
  w->set_rect_slot(0, slot_add, add_rect(w, -0.25f, -0.72f, 0.25f, -0.6f, rk_button, "Add Object"));
  w->set_rect_slot(0, slot_delete, add_rect(w, -0.25f, -0.88f, 0.25f, -0.76f, rk_button, "Delete Object"));
  const char* const axes[3] = {"Move X ", "Move Y ", "Move Z "};
  for (int i = 0; i < 3; ++i) {
    // The boxes start at -1.02, -1.14 and -1.26, each 0.1 high with a gap of 0.02.
    const float y1 = -1.02f - 0.12f * static_cast<float>(i);
    w->set_rect_slot(0, slot_x + i, add_rect(w, -0.25f, y1, 0.25f, y1 + 0.1f, rk_check_box, axes[i]));
  }
  struct toggle_button {
    int32_t index;
    float x1, y1, x2, y2;
    const char* text;
  };
  constexpr toggle_button toggles[] = {{slot_move, 0.01f, -1.42f, 0.25f, -1.3f, "Move"},
                                       {slot_rotate, 0.01f, -1.58f, 0.25f, -1.46f, "Rotate"},
                                       {slot_scale, -0.25f, -1.42f, -0.01f, -1.3f, "Scale"}};
  for (const toggle_button& t : toggles) {
    gui_rect* b = add_rect(w, t.x1, t.y1, t.x2, t.y2, rk_button, t.text);
    b->toggle = 1;
    w->set_rect_slot(0, t.index, b);
  }
  w->set_rect_slot(0, slot_clone, add_rect(w, -0.25f, -1.58f, -0.01f, -1.46f, rk_button, "Clone"));
  add_rect(w, -0.25f, -1.7f, 0.25f, -1.6f, rk_label, "CTRL or SHIFT for Multi");
  w->set_rect_slot(0, slot_files, add_rect(w, -0.29f, -1.8f, -0.01f, -1.7f, rk_tab, "Files"));
  w->set_rect_slot(0, slot_manage, add_rect(w, 0.01f, -1.8f, 0.29f, -1.7f, rk_tab, "Manage"));
  g_world.set_status_text("Design mode enabled");
  // Equals what tool_state would return now, as only the pick box is checked.
  g_world.design_mode = design_pick_bit;
}

// A mode button: released, it clears the selection; the other two go off
// and the axis boxes follow it.
void choose_mode(gui_window* w, int32_t button, int32_t group) {
  // The button's flag already holds its state after the click. Rotate turns on Y alone, Move and
  // Scale turn on all three axes, and a released button turns them all off. The pick box is left
  // alone, so Rotate with Pick still checked gives 2 + 8 + 256 = 266.
  const bool on = pressed(w, button);
  if (!on) g_world.clear_selection();
  for (int32_t b : {slot_move, slot_rotate, slot_scale})
    if (b != button) press(w, b, false);
  press(w, slot_x, on && group != 2);
  press(w, slot_y, on);
  press(w, slot_z, on && group != 2);
  write_captions(w, group);
}

// After Add Object and Clone the new objects can be dragged at once.
void ready_to_move(gui_window* w) {
  // The flags are set directly, without choose_mode, so the selection is not cleared. Pick goes
  // off as well, and the caller's tool_state then yields 7.
  press(w, slot_move, true);
  for (int32_t b : {slot_x, slot_y, slot_z}) press(w, b, true);
  for (int32_t b : {slot_rotate, slot_scale, slot_pick}) press(w, b, false);
  write_captions(w, 1);
}

void click(gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  if (!r) return;
  if (r == slot(w, slot_files) || r == slot(w, slot_manage)) {
    // Returns straight after the switch, so the last line does not overwrite design_mode from this
    // page's boxes.
    switch_design_tab(w, switching_tab, r == slot(w, slot_files) ? files_command : manage_command);
    return;
  }
  if (r == slot(w, slot_move)) {
    choose_mode(w, slot_move, 1);
  } else if (r == slot(w, slot_rotate)) {
    choose_mode(w, slot_rotate, 2);
  } else if (r == slot(w, slot_scale)) {
    choose_mode(w, slot_scale, 3);
  } else if (r == slot(w, slot_add)) {
    const gui_window* list = w->child_slot(0, slot_names);
    char path[frame_name_size * 2] = {};
    resolve(list ? list->selected_item_text() : "", path, sizeof path);
    g_world.create_design_object(path);
    ready_to_move(w);
  } else if (r == slot(w, slot_delete)) {
    g_world.delete_selection();
  } else if (r == slot(w, slot_clone)) {
    g_world.clone_selection();
    ready_to_move(w);
  }
  // The axis and pick boxes have no branch above; for them this recalculation is the whole effect
  // of a click.
  g_world.design_mode = tool_state(w);
}

void child_changed(gui_window* w) {
  const gui_window* changed = w->active_child();
  if (changed == w->child_slot(0, slot_types)) {
    fill_names(w, changed->combo_selected_index());
    return;
  }
  const gui_window* list = w->child_slot(0, slot_names);
  // The second test covers an empty list slot with no active child, where both pointers are null
  // and compare equal.
  if (changed != list || !list) return;
  const char* row = list->selected_item_text();
  // The heading shows the row as listed, while the preview below needs the resolved path.
  if (gui_rect* name = slot(w, slot_name)) name->set_text(row);
  char path[frame_name_size * 2];
  resolve(row, path, sizeof path);
  if (gui_rect* picture = slot(w, slot_preview)) show_object_preview(&picture->texture, path, 0.5f);
}

void selection_changed(gui_window* w) {
  // When this returns false the captions stay as they were.
  if (!show_current_design_object(slot(w, slot_name), slot(w, slot_preview), 1.0f)) return;
  // At most one of the three is down, because choose_mode and ready_to_move release the others;
  // with none down the group is 0.
  const int32_t group = pressed(w, slot_move) ? 1 : pressed(w, slot_rotate) ? 2 : pressed(w, slot_scale) ? 3 : 0;
  write_captions(w, group);
}

void close(gui_window* w) {
  close_design_page(switching_tab, slot(w, slot_preview));
}

}  // namespace

void object_design_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      build(window);
      break;
    case event_click:
      click(window);
      break;
    case event_reshown:
      // The boxes keep their flags, so the mode is worked out from them again and needs no
      // separate saved copy.
      show_design_page_again(switching_tab, tool_state(window));
      break;
    case event_close:
      close(window);
      break;
    case event_child_changed:
      child_changed(window);
      break;
    case event_selection_changed:
      selection_changed(window);
      break;
    default:
      break;
  }
}
