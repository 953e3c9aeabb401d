// The elevation editor: the scenery's matrix as a lit relief in height
// colours, flown over with the mouse and painted with the four height
// brushes, with the whole-matrix operations, the height bitmaps, saving,
// undo and the way to the texture editor or back to the running world.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_files.h"
#include "design/designer_views.h"
#include "design/editor_page_parts.h"
#include "design/grid_editing.h"
#include "design/height_bitmaps.h"
#include "design/scenery_design.h"
#include "gui/gui.h"

namespace {

// Button slots of this page (array 0), beside the shared ones.
enum elevation_slot : int32_t {
  // These share slot array 0 with the common controls, which take 1 to 5, 8 and 9, so the numbers
  // here fill the gaps and go on from 10. A repeated number would replace a common button's slot.
  slot_water_depth = 6,
  slot_edit_textures = 7,
  slot_smooth_land = 10,
  slot_smooth_water = 11,
  slot_export = 12,
  slot_import = 13,
};

// The bottom fields by their number.
enum elevation_field : int32_t {
  // The numbers index field_labels and the places in the row, 0 being the rightmost, so enum and
  // labels have to change together.
  field_altitude_offset = 0,
  field_brush_size,
  field_altitude_value,
  field_bottom_depth,
  field_shelf_depth,
};

constexpr const char* field_labels[] = {"Altitude Offset", "Brush Size", "Altitude Value", "Bottom Depth",
                                        "Shelf Depth"};

constexpr int32_t notify_sound = 7;
// A texture-editor target handed over: command 14.
constexpr int32_t texture_editor_command = 14;

// The exit button is absent because draw_hints writes its hint itself.
constexpr editor_hint hints[] = {
    {slot_add, "Add Altitude"},     {slot_subtract, "Subtract Altitude"}, {slot_set, "Set Altitude"},
    {slot_soften, "Soften Area"},   {slot_undo, "Undo Changes"},          {slot_save, "Save Changes"},
};

struct elevation_fields {
  float altitude_offset = 5.0f;  // m
  float altitude_value = 0.0f;   // m
  // Starting values alone: build replaces both depths from the cell size, while the offset and
  // altitude value keep what the user last set.
  float bottom_depth = -30.0f, shelf_depth = -3.0f;  // m
};

// Filled by position: tool, pending, amount, brush size 1, last pointer, short side 1, then the
// stroke, write-back and drawing functions.
editor_page_state page{0, 0, 0, 1, 0, 0, 1, {edit_grid_heights, apply_grid_heights, draw_grid_shaded}};
elevation_fields fields;

void show_fields(gui_window* w) {
  show_field(w, field_altitude_offset, "%4.2f", fields.altitude_offset);
  show_field(w, field_brush_size, page.brush_size);
  show_field(w, field_altitude_value, "%3.1f", fields.altitude_value);
  show_field(w, field_bottom_depth, "%3.1f", fields.bottom_depth);
  show_field(w, field_shelf_depth, "%3.1f", fields.shelf_depth);
}

// The amount of a stroke in grid units: the set brush takes the altitude
// value, the others the offset.
void update_amount() {
  const float metres = page.tool == brush_set ? fields.altitude_value : fields.altitude_offset;
  // The vertical scale is 1 / (step x cell size), so an offset of 5 m at step 2 with 50 m cells
  // becomes 0.05 grid units. Add and subtract get the same positive amount; the tool handed to the
  // stroke tells them apart.
  page.amount = metres * g_designer.vertical_scale;
}

// Reads all the fields, limits them and shows them again, so the user sees the values in force: an
// offset typed as 500 comes back as 100.00, and a text that does not parse as the old value. The
// amount is worked out last, from the limited values.
void commit(gui_window* w) {
  read_field(w, field_altitude_offset, fields.altitude_offset);
  read_field(w, field_brush_size, page.brush_size);
  read_field(w, field_altitude_value, fields.altitude_value);
  read_field(w, field_bottom_depth, fields.bottom_depth);
  read_field(w, field_shelf_depth, fields.shelf_depth);
  fields.altitude_offset = std::clamp(fields.altitude_offset, 1.0f, 100.0f);
  page.brush_size = std::clamp(page.brush_size, 1, 8);
  fields.altitude_value = std::clamp(fields.altitude_value, -10000.0f, 10000.0f);
  fields.bottom_depth = std::clamp(fields.bottom_depth, -10000.0f, 0.0f);
  fields.shelf_depth = std::clamp(fields.shelf_depth, -10000.0f, 0.0f);
  show_fields(w);
  update_amount();
}

void build(gui_window* w) {
  char caption[96];
  // Comes first because the caption shows the name it sets in the designer.
  select_scenery(g_world.scenery_name);
  std::snprintf(caption, sizeof caption, "Edit Elevations - %s scenery", g_designer.scenery_name);
  build_editor_controls(w, page, caption);
  add_editor_button(w, slot_water_depth, 0.72f, -0.96f, 0.96f, -0.88f, "Apply Water Depth");
  add_editor_button(w, slot_edit_textures, 0.72f, -0.86f, 0.96f, -0.78f, "Edit Textures");
  add_editor_button(w, slot_smooth_land, 0.46f, -0.86f, 0.70f, -0.78f, "Smooth Land");
  add_editor_button(w, slot_smooth_water, 0.46f, -0.96f, 0.70f, -0.88f, "Smooth Water");
  add_editor_button(w, slot_export, -0.84f, -0.86f, -0.60f, -0.78f, "Export Bitmaps");
  add_editor_button(w, slot_import, -0.84f, -0.96f, -0.60f, -0.88f, "Import Bitmaps");
  add_editor_field_row(w, field_labels, 5, 0.16f);
  create_grid_buffers();
  // The matrix has to be loaded before the forced refill, which samples it, and before the depths
  // below, which use its cell size.
  load_elevation_matrix(false);
  // The page opens with no brush, so left drags move the view, and with no strokes waiting from an
  // earlier visit.
  page.tool = 0;
  page.pending = 0;
  refresh_editor_grid(true);
  // With 50 m cells the fields start at -50 for the bottom and -5 for the shelf.
  fields.bottom_depth = -g_designer.cell_size;
  fields.shelf_depth = -0.1f * g_designer.cell_size;
  show_fields(w);
}

// floor rounds toward the deeper metre, so -3.5 becomes -4. The clamp keeps the value within
// int16_t before the cast.
int16_t whole_metres(float depth) { return static_cast<int16_t>(std::clamp(std::floor(depth), -10000.0f, 0.0f)); }

void save() {
  // Brings strokes still in the grid into the matrix before it is written. The three writes then
  // each run whatever the others answer, and success is reported when all of them succeed.
  write_back_pending(page);
  const bool matrix = write_elevation_matrix();
  const bool header = write_elevation_header();
  const bool maps = write_topo_maps();
  report_written("Elevation matrix, header and maps", matrix && header && maps);
}

void export_bitmaps() {
  find_height_range();
  bool written = write_export_params(designer_path("export_params.txt"));
  // The call stands left of && so that it runs even when an earlier write failed; the same holds
  // for the depth bitmap.
  written = export_elevation_bmp(designer_path("elevation.bmp")) && written;
  g_world.play_sound(notify_sound, 0);
  written = export_depth_bmp(designer_path("depth.bmp")) && written;
  g_world.play_sound(notify_sound, 0);
  report_written("Height bitmaps", written);
}

void import_bitmaps() {
  // The parameters are read before both bitmaps, and a failure does not stop the later reads; it
  // shows in the status text.
  bool read = read_export_params(designer_path("export_params.txt"));
  read = import_elevation_bmp(designer_path("elevation.bmp")) && read;
  g_world.play_sound(notify_sound, 0);
  read = import_depth_bmp(designer_path("depth.bmp")) && read;
  g_world.play_sound(notify_sound, 0);
  // The imported heights differ from the old ones, so the colour tables are made again before the
  // refill that colours the vertices.
  build_colour_tables();
  refresh_editor_grid(true);
  g_world.format_status_text("Height bitmaps %s", read ? "read" : "not read");
}

void click(gui_window* w) {
  const int32_t slot = pressed_slot(w);
  if (is_brush_slot(slot)) {
    // Typed values take effect before a brush starts.
    const gui_rect* r = w->rect_slot(0, slot);
    // commit works out the amount for the tool chosen before; choose_brush then sets it for the
    // new one, so the two calls cannot change places.
    if (r && r->checked) commit(w);
    choose_brush(w, page, slot, update_amount);
    return;
  }
  switch (slot) {
    case slot_exit:
      // Reads the ground from the files again, so unsaved edits do not reach the running world,
      // and leave_editor converts the target with this terrain. The ground textures are left
      // alone.
      reload_ground(false);
      leave_editor(true);
      break;
    case slot_edit_textures: switch_editor(true, texture_editor_command); break;
    case slot_undo:
      // Goes back to the matrix as reloaded, not by a single stroke.
      reload_elevation_matrix();
      refresh_editor_grid(true);
      break;
    case slot_save: save(); break;
    case slot_water_depth:
      // Whole-matrix operations share this order: strokes into the matrix, typed values in force,
      // the operation, then a forced refill to show the result.
      write_back_pending(page);
      commit(w);
      apply_water_depth(whole_metres(fields.bottom_depth), whole_metres(fields.shelf_depth));
      refresh_editor_grid(true);
      break;
    case slot_smooth_land:
    case slot_smooth_water:
      write_back_pending(page);
      commit(w);
      if (slot == slot_smooth_land)
        smooth_land();
      else
        smooth_water();
      refresh_editor_grid(true);
      break;
    case slot_export: export_bitmaps(); break;
    case slot_import: import_bitmaps(); break;
    default: break;
  }
}

void draw(gui_window* w) {
  char line[32];
  // Shows the height of the last pick, made by a press, so it does not change as the pointer
  // merely moves over the ground.
  std::snprintf(line, sizeof line, "Alt = %3.1f", static_cast<double>(g_designer.picked_height));
  const char* lines[] = {line};
  draw_editor(w, page, hints, static_cast<int32_t>(std::size(hints)), lines, 1);
}

}  // namespace

void elevation_editor_page(gui_window* window, int event) {
  // The entries go by position. Closing releases the grid through a small lambda that drops the
  // window argument, and the page has no use for event_answered.
  static constexpr editor_page_events events = {build, click, draw, [](gui_window*) { release_grid(); }, commit,
                                                nullptr};
  run_editor_event(window, event, page, events);
}
