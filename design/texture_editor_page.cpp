// The texture editor: the scenery's ground in its textures, flown over as
// in the elevation editor and painted with the four brushes on the cells'
// texture indexes; up to eight textures as tiles with their rules, the
// automatic mapping by those rules, adding and removing textures, saving
// scenery.txt and txt.bmp, and the way to the elevation editor or back to
// the running world. Only the first eight textures, the volume's layers,
// have tiles; the ones after them stay in the list and the files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_files.h"
#include "design/designer_views.h"
#include "design/editor_page_parts.h"
#include "design/grid_editing.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "gui/page_parts.h"

namespace {

// Button slots this page adds to the shared ones such as slot_exit. click() tests for a brush slot
// first and switches over the rest, so a new number must differ from every shared slot.
enum texture_slot : int32_t {
  slot_generate = 6,
  slot_clear = 7,
  slot_add_texture = 10,
  slot_remove_texture = 11,
  slot_apply_rules = 12,
  slot_edit_elevations = 13,
};

// Fields by number: the bottom row, then the rule fields.
enum texture_field : int32_t {
  // The rule fields must stay consecutive from field_min_alt in this order, since build(),
  // show_rule() and apply_rules() address them as field_min_alt + i.
  field_offset = 0,
  field_brush_size,
  field_value,
  field_min_alt,
  field_max_alt,
  field_min_slope,
  field_max_slope,
  field_probability,
  field_index,
};

constexpr const char* bottom_labels[] = {"Texture Offset", "Brush Size", "Texture Value"};
constexpr const char* rule_labels[] = {"Min Alt", "Max Alt", "Min Slope", "Max Slope", "Prob", "Index"};
// The five values of a rule in their fields.
constexpr const char* rule_format = "%4.2f";

// Tags handed to message_box() and compared with message_tag in answered(), which tells by them
// what was confirmed; the two must differ.
constexpr int32_t remove_code = 2;
constexpr int32_t add_code = 3;
constexpr int32_t box_question = 0;
constexpr int32_t box_picture_file = 5;
constexpr int32_t elevation_editor_command = 13;

constexpr editor_hint hints[] = {
    {slot_add, "Add Texture"},    {slot_subtract, "Subtract Texture"}, {slot_set, "Set Texture"},
    {slot_soften, "Soften Area"}, {slot_undo, "Undo Changes"},         {slot_save, "Save Changes"},
};

struct texture_page_state {
  float offset = 0.25f;  // texture indexes a stroke adds or takes
  float value = 0.0f;    // the index the set brush paints
  // A texture was added or removed since the last save or undo.
  uint8_t textures_changed = 0;
  // The list was changed during this visit: the world reloads its ground
  // textures on the way back, saved or not.
  uint8_t list_touched = 0;
};

// Lives as long as the program, not the visit, which is why build() resets the tool and the
// pending mark. The three functions at its end make the shared editor code work on textures.
editor_page_state page{0, 0, 0, 1, 0, 0, 1, {edit_grid_textures, apply_grid_textures, draw_grid_textured}};
texture_page_state state;

// The count kept within the rule arrays, so that any index below it can be used on them.
int32_t listed() { return std::clamp(g_designer.rules.texture_count, 0, max_texture_rules); }
// Textures with a tile: the first eight.
int32_t tiled() { return std::min(listed(), editable_textures); }

void show_bottom_fields(gui_window* w) {
  show_field(w, field_offset, "%4.2f", state.offset);
  show_field(w, field_brush_size, page.brush_size);
  show_field(w, field_value, "%3.1f", state.value);
}

void show_rule(gui_window* w, int32_t index) {
  const texture_rule& r = g_designer.rules.textures[static_cast<size_t>(std::clamp(index, 0, max_texture_rules - 1))];
  const float values[] = {r.min_alt, r.max_alt, r.min_slope, r.max_slope, r.probability};
  for (int32_t i = 0; i < 5; ++i) show_field(w, field_min_alt + i, rule_format, values[i]);
  show_field(w, field_index, index);
}

// Draws tile i from the list, or blanks it when i is not listed. remove_last_texture() relies on
// the second case: it lowers the count first and then passes the index that went.
void show_tile(gui_window* w, int32_t i) {
  gui_rect* tile = w->rect_slot(tile_slots, i);
  if (!tile) return;
  if (i >= tiled()) {
    gui_rect::assign_texture(&tile->texture, nullptr);
    tile->set_text("");
    tile->checked = 0;
    return;
  }
  gui_rect::assign_texture(&tile->texture, g_designer.texture_slots[static_cast<size_t>(i)]);
  char text[64];
  std::snprintf(text, sizeof text, "%d - %s", i, g_designer.rules.texture_names[static_cast<size_t>(i)].data());
  tile->set_text(text);
}

void show_tiles(gui_window* w) {
  for (int32_t i = 0; i < editable_textures; ++i) show_tile(w, i);
}

// Blanks all eight tiles whatever the count. undo() and close() call it before
// release_texture_editing(), so that no tile still shows a texture that is being released.
void clear_tiles(gui_window* w) {
  for (int32_t i = 0; i < editable_textures; ++i)
    if (gui_rect* tile = w->rect_slot(tile_slots, i)) {
      gui_rect::assign_texture(&tile->texture, nullptr);
      tile->set_text("");
    }
}

// The set brush paints an absolute texture index, the others work with a step, so the one amount
// has two sources and must be renewed when the tool or either number changes.
void update_amount() { page.amount = page.tool == brush_set ? state.value : state.offset; }

// Takes the typed numbers, forces them into range and writes them back, so the fields show what is
// really used: a brush size of 0 becomes 1 and a texture value of 20 becomes 16.
void commit(gui_window* w) {
  read_field(w, field_offset, state.offset);
  read_field(w, field_brush_size, page.brush_size);
  read_field(w, field_value, state.value);
  state.offset = std::clamp(state.offset, 0.1f, 1.0f);
  page.brush_size = std::clamp(page.brush_size, 1, 8);
  state.value = std::clamp(state.value, 0.0f, 16.0f);
  show_bottom_fields(w);
  update_amount();
}

void build(gui_window* w) {
  const float W = g_overlay.base_text_scale_x, H = g_overlay.base_text_scale_y;
  char caption[96];
  select_scenery(g_world.scenery_name);
  std::snprintf(caption, sizeof caption, "Edit Textures - %s scenery", g_designer.scenery_name);
  build_editor_controls(w, page, caption);
  add_editor_button(w, slot_generate, 0.72f, -0.96f, 0.96f, -0.88f, "Generate Mapping");
  add_editor_button(w, slot_clear, 0.46f, -0.96f, 0.70f, -0.88f, "Clear Mapping");
  add_editor_button(w, slot_edit_elevations, 0.72f, -0.86f, 0.96f, -0.78f, "Edit Elevations");
  add_editor_button(w, slot_add_texture, -0.95f, 0.54f, -0.72f, 0.62f, "Add Texture");
  add_editor_button(w, slot_remove_texture, -0.95f, 0.44f, -0.72f, 0.52f, "Remove Texture");
  add_editor_button(w, slot_apply_rules, -0.95f, 0.34f, -0.72f, 0.42f, "Apply Rules");
  add_editor_field_row(w, bottom_labels, 3, 0.18f);
  // The buffers and elevations come first, then the textures; the grid refresh and the tiles below
  // need all of them in place.
  create_grid_buffers();
  load_elevation_matrix(true);
  open_texture_editing();
  page.tool = 0;
  page.pending = 0;
  state.textures_changed = 0;
  state.list_touched = 0;
  refresh_editor_grid(true);
  for (int32_t i = 0; i < editable_textures; ++i) {
    // Tiles are 0.15 wide at steps of 0.16, before scaling: tile 0 starts at -0.95 and tile 7 at
    // -0.95 + 1.12 = 0.17.
    const float x1 = (-0.95f + 0.16f * static_cast<float>(i)) * W;
    gui_rect* tile = add_rect(w, x1, 0.65f * H, x1 + 0.15f * W, 0.85f * H, rk_picture, nullptr);
    tile->framed = 1;
    tile->set_frame_colour(255, 255, 255, 255);
    tile->set_text_colour(255, 255, 255, 255);
    tile->on_top = 1;
    tile->pressable = 1;
    w->set_rect_slot(tile_slots, i, tile);
  }
  show_tiles(w);
  for (int32_t i = 0; i < 6; ++i) {
    const float x1 = -0.70f + 0.12f * static_cast<float>(i);
    add_editor_field(w, field_min_alt + i, x1, x1 + 0.10f, 0.53f, 0.58f, 0.58f, 0.63f, rule_labels[i]);
  }
  show_bottom_fields(w);
  show_rule(w, 0);
}

// Gives -1 for no pressed rect, another rect or an empty tile: all eight tiles can be pressed, but
// only those with a texture are compared.
int32_t pressed_tile(const gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  for (int32_t i = 0; r && i < tiled(); ++i)
    if (w->rect_slot(tile_slots, i) == r) return i;
  return -1;
}

// Makes the tile's index the value to paint and shows its rule, but does not change the brush.
// With another brush active the value waits until update_amount() runs for the set brush.
void choose_tile(gui_window* w, int32_t i) {
  for (int32_t k = 0; k < tiled(); ++k)
    if (gui_rect* tile = w->rect_slot(tile_slots, k)) tile->checked = k == i ? 1 : 0;
  state.value = static_cast<float>(i);
  show_field(w, field_value, "%3.1f", state.value);
  if (page.tool == brush_set) page.amount = state.value;
  show_rule(w, i);
}

// Stores the five fields in the rule the Index field names, not in that of the checked tile, then
// maps the whole scenery again by the rules. The files stay as they are until save().
void apply_rules(gui_window* w) {
  int32_t index = 0;
  read_field(w, field_index, index);
  // The lower bound is applied last, so an empty list gives 0 instead of -1. With five textures a
  // typed 12 becomes 4.
  index = std::max(std::min(index, listed() - 1), 0);
  texture_rule& r = g_designer.rules.textures[static_cast<size_t>(index)];
  float* values[] = {&r.min_alt, &r.max_alt, &r.min_slope, &r.max_slope, &r.probability};
  for (int32_t i = 0; i < 5; ++i) read_field(w, field_min_alt + i, rule_format, *values[i]);
  // Cleared because the map is computed anew: save() would otherwise write an older pending edit
  // back over it.
  page.pending = 0;
  auto_texture_map();
  refresh_editor_grid(true);
}

// Without a change to the list, reloading the map is enough. After one the textures are closed and
// opened again. list_touched stays set, so leave() still reloads the ground textures.
void undo(gui_window* w) {
  if (!state.textures_changed) {
    reload_texture_map();
  } else {
    clear_tiles(w);
    release_texture_editing();
    open_texture_editing();
    state.textures_changed = 0;
    show_tiles(w);
  }
  refresh_editor_grid(true);
}

// The pending edit goes into the map before the map is written. Both files are attempted even when
// the first fails, and success needs both.
void save() {
  write_back_pending(page);
  const bool rules = write_scenery_txt();
  const bool map = save_texture_map();
  state.textures_changed = 0;
  report_written("scenery.txt and txt.bmp", rules && map);
}

// list_touched matters here after a save or an undo, which clear textures_changed although the
// world still has its earlier ground textures.
void leave() {
  reload_ground(state.textures_changed || state.list_touched);
  leave_editor(false);
}

void click(gui_window* w) {
  const int32_t slot = pressed_slot(w);
  if (is_brush_slot(slot)) {
    choose_brush(w, page, slot, update_amount);
    return;
  }
  switch (slot) {
    case slot_exit: leave(); break;
    case slot_edit_elevations: switch_editor(false, elevation_editor_command); break;
    case slot_undo: undo(w); break;
    case slot_save: save(); break;
    case slot_generate:
      page.pending = 0;
      auto_texture_map();
      refresh_editor_grid(true);
      break;
    case slot_clear:
      page.pending = 0;
      clear_texture_map();
      refresh_editor_grid(true);
      break;
    case slot_add_texture:
      if (listed() >= editable_textures) {
        g_world.set_status_text("At most eight textures can be edited");
        break;
      }
      root_of(w)->message_box(w, "Add Texture", "Select Texture To Add", box_picture_file, add_code,
                              "graphics\\*.jpg");
      break;
    case slot_remove_texture:
      root_of(w)->message_box(w, "Remove Scenery", "Ok to remove last texture", box_question, remove_code, "");
      break;
    case slot_apply_rules: apply_rules(w); break;
    default:
      if (const int32_t tile = pressed_tile(w); tile >= 0) choose_tile(w, tile);
      break;
  }
}

// The last texture goes: cells that held it take texture 0 (the written map
// holds only listed indexes).
void remove_last_texture(gui_window* w) {
  designer_state& d = g_designer;
  if (listed() <= 0) return;
  // Both the index that goes and the new count: of five textures number 4 goes and four stay.
  const int32_t gone = listed() - 1;
  d.rules.texture_count = gone;
  state.textures_changed = state.list_touched = 1;
  // Only the volume's layers have a texture slot. The pointer is cleared after the release so that
  // it is not released again.
  if (gone < volume_layers) {
    gfx_texture*& slot = d.texture_slots[static_cast<size_t>(gone)];
    if (slot) slot->release();
    slot = nullptr;
  }
  if (d.texture_map) {
    uint8_t* map = d.texture_map.get();
    const size_t cells = static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols);
    // Not only the index that went but any above it is set to 0, which keeps the map within the
    // list.
    for (size_t k = 0; k < cells; ++k)
      if (map[k] >= gone) map[k] = 0;
  }
  show_tile(w, gone);
  refresh_editor_grid(true);
}

void add_chosen_texture(gui_window* w) {
  // Read before add_texture() raises the count, this is the index the new texture gets and so the
  // tile to draw.
  const int32_t i = listed();
  if (!add_texture(g_overlay.message_input)) {
    g_world.set_status_text(i >= editable_textures ? "At most eight textures can be edited" : "Texture not added");
    return;
  }
  state.textures_changed = state.list_touched = 1;
  show_tile(w, i);
  refresh_editor_grid(true);
}

void answered(gui_window* w) {
  if (g_overlay.message_answer != 1) return;
  if (g_overlay.message_tag == remove_code) remove_last_texture(w);
  if (g_overlay.message_tag == add_code) add_chosen_texture(w);
}

void draw(gui_window* w) {
  char texture_line[32], height_line[32];
  std::snprintf(texture_line, sizeof texture_line, "Txt = %3.1f", static_cast<double>(g_designer.picked_texture));
  std::snprintf(height_line, sizeof height_line, "Alt = %3.1f", static_cast<double>(g_designer.picked_height));
  const char* lines[] = {texture_line, height_line};
  draw_editor(w, page, hints, static_cast<int32_t>(std::size(hints)), lines, 2);
}

void close(gui_window* w) {
  clear_tiles(w);
  release_grid();
  release_texture_editing();
}

}  // namespace

void texture_editor_page(gui_window* window, int event) {
  static constexpr editor_page_events events = {build, click, draw, close, commit, answered};
  run_editor_event(window, event, page, events);
}
