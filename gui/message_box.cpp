// The message box page behind `gui::message_box`: notices, questions, a line
// of text, and file, folder and object choices, answered to the asking page
// with event 9.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "gui/main_pages.h"
#include "gui/message_box.h"

namespace {

// Rect slots of the page (array 0) and its list box (child array 0).
enum message_slot : int32_t { slot_edit = 0, slot_check = 1, slot_preview = 2, slot_heading = 3, slot_text = 4 };

// Resource numbers that add_icon loads: the question picture goes with kinds 0 and 7, the notice
// picture with kind 1 and the box without buttons.
constexpr int32_t question_bitmap = 177;
constexpr int32_t notice_bitmap = 178;
constexpr int32_t colour_keyed = 1;
// What a widened box keeps clear at each side of the screen, GUI units.
constexpr float screen_margin = 0.03f;

// The handler of the page that asked, taken when the box is built: an answer
// goes only to an owner still running that page.
page_handler asking_handler = nullptr;

// The window owns the new rect, and the returned pointer is for further set-up by the caller. A
// null text leaves the rect without a set_text call, as for pictures.
gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind, const char* text = nullptr) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_kind(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

// on_click tells the buttons apart by caption alone, not by slot, so a caption changed here needs
// its branch there changed as well.
gui_rect* add_button(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  return add(w, x1, y1, x2, y2, rk_picture_button_white, text);
}

gui_rect* add_icon(gui_window* w, float x1, float y1, float x2, float y2, int32_t bitmap) {
  gui_rect* r = add(w, x1, y1, x2, y2, rk_picture);
  r->framed = 0;
  g_overlay.load_resource_texture(bitmap, &r->texture, colour_keyed);
  return r;
}

gui_rect* add_text(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_rect* r = add(w, x1, y1, x2, y2, rk_label, g_overlay.message_text);
  r->multi_line = 1;
  w->set_rect_slot(0, slot_text, r);
  return r;
}

// For the list kinds message_input arrives as the search pattern and is later overwritten with the
// chosen row. Kind 6 lists folders, the others files. The list goes into child slot 0, where
// take_selected_row and preview_row look for it.
void add_list(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(x1, y1, x2, y2, wk_list_box);
  const char* pattern = g_overlay.message_input;
  if (kind == 6)
    list->fill_list_with_folders(pattern);
  else
    list->fill_list_from_files(pattern, kind != 4, nullptr);
  list->sort_list();
  w->set_child_slot(0, 0, list);
}

// Builds the box from the g_overlay request in two passes over the kind: first the frame, then the
// contents. Only kinds 0, 1, 7 and the default use the widening e; they move their outer edges by
// it, so frame and contents must use the same e.
void build_layout(gui_window* w) {
  const int32_t kind = g_overlay.message_kind;
  // The box without buttons is wider than the others from the start.
  const float half = kind >= 0 && kind <= 7 ? 0.52f : 0.62f;
  // The limit keeps the widened edge, half + e, at least screen_margin inside the screen. If
  // base_text_scale_x were 1.0, a half width of 0.52 would leave room for an e of at most 0.45.
  const float e = message_widening(g_overlay.message_text, g_overlay.base_text_scale_x - screen_margin - half);
  float x1 = -0.52f, y1 = -0.25f, x2 = 0.52f, y2 = 0.31f;
  switch (kind) {
    case 0:
    case 1: x1 -= e, x2 += e; break;
    case 2: break;
    case 3:
    case 5: y1 = -0.75f, y2 = 0.83f; break;
    case 4:
    case 6: x1 = -0.62f, y1 = -0.75f, x2 = 0.62f, y2 = 0.83f; break;
    case 7: x1 -= e, y1 = -0.3f, x2 += e; break;
    default: x1 = -0.62f - e, y1 = -0.23f, x2 = 0.62f + e; break;
  }
  w->set_frame(x1, y1, x2, y2, wk_dialog_fixed);
  w->reset_transform();
  w->set_caption(g_overlay.message_caption);
  if (gui_rect* bg = w->find_rect_by_kind(rk_background)) bg->fill_colour[3] = 255;
  switch (kind) {
    case 0:
    case 1:
      add_text(w, -0.49f - e, -0.04f, 0.49f + e, 0.18f);
      if (kind == 0) {
        // Both buttons move outwards by e and keep their width of 0.42, so widening only enlarges
        // the gap between them.
        add_button(w, 0.07f + e, -0.2f, 0.49f + e, -0.08f, "No");
        add_button(w, -0.49f - e, -0.2f, -0.07f - e, -0.08f, "Yes");
      } else {
        add_button(w, -0.2f, -0.2f, 0.2f, -0.08f, "OK");
      }
      add_icon(w, 0.3f + e, -0.04f, 0.49f + e, 0.18f, kind == 0 ? question_bitmap : notice_bitmap);
      break;
    case 2: {
      add_text(w, -0.49f, 0.1f, 0.49f, 0.18f);
      add_button(w, 0.07f, -0.2f, 0.49f, -0.08f, "Cancel");
      add_button(w, -0.49f, -0.2f, -0.07f, -0.08f, "Accept");
      // One line: Enter accepts the name rather than breaking it.
      gui_rect* edit = add(w, -0.49f, -0.03f, 0.49f, 0.07f, rk_edit, g_overlay.message_input);
      w->set_rect_slot(0, slot_edit, edit);
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      // Stays 0.03 inside the frame chosen above: 0.49 in the 0.52 frame of kinds 3 and 5, 0.59 in
      // the 0.62 frame of kinds 4 and 6.
      const float half = kind == 3 || kind == 5 ? 0.49f : 0.59f;
      add_text(w, -half, 0.6f, half, 0.7f);
      add_button(w, 0.07f, -0.7f, half, -0.58f, "Cancel");
      add_button(w, -half, -0.7f, -0.07f, -0.58f, "Accept");
      // Must come before the star is cut from message_input below, since the list is filled from
      // the whole pattern. For kind 5 the list stops at -0.07 to leave the right half to the
      // preview.
      add_list(w, -half, -0.52f, kind == 5 ? -0.07f : half, 0.55f, kind);
      if (kind == 5) {
        w->set_rect_slot(0, slot_preview, add(w, 0, 0, 0.45f, 0.55f, rk_picture));
        // Added after the preview and laid over its top strip, from 0.47 to 0.55.
        gui_rect* heading = add(w, 0, 0.47f, 0.45f, 0.55f, rk_heading, "Object Name");
        heading->fill_colour[3] = 127;
        w->set_rect_slot(0, slot_heading, heading);
        // The rest of the answer is a row of the folder.
        if (char* star = std::strchr(g_overlay.message_input, '*')) *star = 0;
      }
      break;
    }
    case 7: {
      add_text(w, -0.49f - e, 0.04f, 0.49f + e, 0.18f);
      add_button(w, 0.07f + e, -0.27f, 0.49f + e, -0.15f, "No");
      add_button(w, -0.49f - e, -0.27f, -0.07f - e, -0.15f, "Yes");
      add_icon(w, 0.3f + e, -0.04f, 0.49f + e, 0.18f, question_bitmap);
      // Here message_input is the caption of the check box, and message_check gives its first
      // state. answer_yes writes the state back; a No leaves message_check as it was.
      gui_rect* check = add(w, -0.49f, -0.1f, -0.1f, 0, rk_check_box, g_overlay.message_input);
      check->centred = 0;
      check->checked = g_overlay.message_check;
      w->set_rect_slot(0, slot_check, check);
      break;
    }
    default:
      // With no button to press, this box is closed from this page by Enter, which answers 1.
      add_text(w, -0.59f - e, -0.2f, 0.59f + e, 0.1f);
      add_icon(w, 0.3f + e, -0.04f, 0.59f + e, 0.18f, notice_bitmap);
      break;
  }
  w->open = 1;
}

// Copies the edit field's text into the answer: up to its first line break,
// at most what the answer holds.
void take_edit_text(const gui_window* w) {
  const gui_rect* edit = w->rect_slot(0, slot_edit);
  const char* text = edit ? edit->get_text() : "";
  // Leaves one byte for the terminator written below. "Harbour\r\nEast" gives n = 7 and the answer
  // "Harbour".
  const size_t n = std::min(std::strcspn(text, "\r\n"), sizeof g_overlay.message_input - 1);
  std::memcpy(g_overlay.message_input, text, n);
  g_overlay.message_input[n] = 0;
}

// Kinds 3 to 6: the selected row answers 1; no row answers 0 and leaves the
// pattern in the input.
void take_selected_row(const gui_window* w) {
  const gui_window* list = w->child_slot(0, 0);
  if (!list || list->selected_list_index() < 0) {
    g_overlay.message_answer = 0;
    return;
  }
  // Replaces the pattern, or for kind 5 the folder prefix, with the row's text alone; a text too
  // long for the field is cut and still terminated.
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", list->selected_item_text());
  g_overlay.message_answer = 1;
}

// Sets the answer but does not close the box. The callers close it whatever the result, so Accept
// on a list without a selected row closes with answer 0.
void accept(const gui_window* w) {
  const int32_t kind = g_overlay.message_kind;
  if (kind == 2) {
    take_edit_text(w);
    g_overlay.message_answer = 1;
  } else if (kind >= 3 && kind <= 6) {
    take_selected_row(w);
  } else {
    g_overlay.message_answer = 1;
  }
}

void answer_yes(const gui_window* w) {
  if (g_overlay.message_kind == 7)
    if (const gui_rect* check = w->rect_slot(0, slot_check)) g_overlay.message_check = check->checked;
  g_overlay.message_answer = 1;
}

// Hides the box, then tells the owner when it still runs the page that asked.
void close_and_answer(gui_window* w) {
  // Hidden before the owner is told, so that nothing the owner opens while handling the answer is
  // undone here. The answer fields must be complete by now, because the owner reads them from
  // g_overlay.
  w->open = 0;
  g_gui_context.drop_keyboard_holds();
  gui_window* owner = resolve(g_overlay.message_owner);
  if (owner && owner != w && asking_handler && owner->handler == asking_handler) send_event(owner, event_answered);
}

// A press on anything but a known caption returns early and leaves the box open. No and Cancel set
// only the answer and do not touch the input or the check state.
void on_click(gui_window* w) {
  if (w->pressed_caption_is("No") || w->pressed_caption_is("Cancel")) {
    g_overlay.message_answer = 0;
  } else if (w->pressed_caption_is("Yes")) {
    answer_yes(w);
  } else if (w->pressed_caption_is("Accept")) {
    accept(w);
  } else if (w->pressed_caption_is("Ok")) {
    g_overlay.message_answer = 1;
  } else {
    return;
  }
  close_and_answer(w);
}

// Enter stands for the agreeing button of each kind, so a kind 0 question is answered as Yes.
void on_enter(gui_window* w) {
  const int32_t kind = g_overlay.message_kind;
  if (kind >= 2 && kind <= 6)
    accept(w);
  else if (kind == 7)
    answer_yes(w);
  else
    g_overlay.message_answer = 1;
  close_and_answer(w);
}

// Kind 5: the preview follows the chosen row.
void preview_row(gui_window* w) {
  gui_window* list = w->child_slot(0, 0);
  if (!list || w->active_child() != list) return;
  gui_rect* preview = w->rect_slot(0, slot_preview);
  gui_rect* heading = w->rect_slot(0, slot_heading);
  char path[2 * overlay_text_size];
  // message_input holds only the folder by now: the pattern "models\*.x" was cut to "models\", and
  // the row "boat.x" gives "models\boat.x". The length is that of the full join, even if the
  // buffer cut it, which the check below relies on.
  const int length = std::snprintf(path, sizeof path, "%s%s", g_overlay.message_input, list->selected_item_text());
  if (heading) heading->set_text(path);
  if (preview) gui_rect::assign_texture(&preview->texture, nullptr);
  g_world.load_custom_sound("");
  // A path the data tree's 256-character names cannot hold is not loaded.
  if (length < 0 || length >= overlay_text_size || !preview) return;
  // The old texture is already released, so a sound leaves the picture area empty.
  switch (preview_kind_of(path)) {
    case preview_kind::mesh: g_world.render_mesh_thumbnail(path, &preview->texture, 1.0f); break;
    case preview_kind::sound: g_world.load_custom_sound(path); break;
    case preview_kind::picture: g_app.load_texture_uncached(path, &preview->texture); break;
  }
}

}  // namespace

// Gives the extra width for each side of the box, from the longest line of the text. Line breaks
// are not counted, and a null text gives 0.
float message_widening(const char* text, float limit) {
  int32_t longest = 0, line = 0;
  for (int32_t i = 0; text && i < overlay_text_size && text[i]; ++i) {
    if (text[i] == '\n') {
      line = 0;
    } else if (text[i] != '\r') {
      longest = std::max(longest, ++line);
    }
  }
  // Up to 35 characters need no widening; 60 give 0.60 - 0.35 = 0.25. With a limit of 0.2 the
  // result is 0.2, and a negative limit counts as 0.
  const float e = std::max(0.0f, 0.01f * static_cast<float>(longest) - 0.35f);
  return std::min(e, std::max(0.0f, limit));
}

// Judges by the extension of the last path part, in either letter case, so "sets.x\chart" is a
// picture despite the dot in its folder. Whatever is neither .x nor .wav, a null path included,
// counts as a picture.
preview_kind preview_kind_of(const char* path) {
  const char* name = path ? path : "";
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (dot && strcasecmp(dot, ".x") == 0) return preview_kind::mesh;
  if (dot && strcasecmp(dot, ".wav") == 0) return preview_kind::sound;
  return preview_kind::picture;
}

// Building and reshowing both take the owner's handler afresh, since each showing may serve
// another page. There is one asking_handler and one g_overlay request, so the page serves one
// question at a time.
void message_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
    case event_reshown: {
      const gui_window* owner = resolve(g_overlay.message_owner);
      asking_handler = owner ? owner->handler : nullptr;
      build_layout(window);
      break;
    }
    case event_click: on_click(window); break;
    case event_enter: on_enter(window); break;
    // Only kind 5 has a preview to update; the other lists are read when the choice is accepted.
    case event_child_changed:
      if (g_overlay.message_kind == 5) preview_row(window);
      break;
    default: break;
  }
}
