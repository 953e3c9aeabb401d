/*
 * Sorts the current object into a kind that picks the tool sliders' captions, turns pointer motion
 * into world motion, writes out positions, previews object files and carries design pages through
 * opening, tab switches and closing. Nearly all of it works on shared state in g_world: the
 * current object, the design mode value, the selection lists and the preview sound. A tab switch
 * takes two steps: switch_design_tab raises the caller's flag and marks the page closed, then
 * close_design_page finds the flag up, leaves mode and lists alone and lowers it.
 */
#include "design/design_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/ground_weapon.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"

namespace {

// The least share of the view's vertical axis a ground drag divides by: a
// level view would move objects to infinity.
constexpr float least_view_slope = 0.01f;

using captions = std::array<const char*, 3>;

struct caption_row {
  design_kind kind;
  captions texts;
};

// The scale group's captions by kind; kinds not listed say "Scale".
constexpr caption_row scale_captions[] = {
    {design_kind::smoke, {"Red", "Green", "Blue"}},
    {design_kind::light, {"Red", "Green", "Blue"}},
    {design_kind::path_array, {"Length", "Width", "Interval"}},
    {design_kind::light_array, {"Red", "Green", "Blue"}},
    {design_kind::plain_array, {"Width", "Height", "Width"}},
    {design_kind::light_decal, {"Red", "Green", "Blue"}},
    {design_kind::plain_decal, {"Width", "Width", "Width"}},
    {design_kind::track, {"Width", "Length", "Curve"}},
    {design_kind::road, {"Width", "Length", "Curve"}},
    {design_kind::animated, {"Frame", "FPS", "Activation"}},
};
constexpr captions move_captions{"Move X", "Move Y", "Move Z"};
constexpr captions rotate_captions{"NA", "Rotate Y", "NA"};
constexpr captions node_captions{"NA", "Nodes", "NA"};
constexpr captions plain_scale_captions{"Scale X", "Scale Y", "Scale Z"};

// Covers the three kinds design_kind_of gives an array frame; one added there but not here would
// show "Rotate Y" in place of "Nodes".
bool is_array_kind(design_kind k) {
  return k == design_kind::path_array || k == design_kind::light_array || k == design_kind::plain_array;
}

}  // namespace

// The type tag alone decides the casts below, so it must agree with the object's real class.
design_kind design_kind_of(const frame* f) {
  if (!f) return design_kind::none;
  switch (f->type) {
    case frame_type_smoke:
      return design_kind::smoke;
    case frame_type_light:
      return design_kind::light;
    case frame_type_array: {
      const auto* a = static_cast<const array*>(f);
      // Tested before light_mode, so an array with both flags set counts as a path array.
      if (a->draw_all) return design_kind::path_array;
      return a->light_mode ? design_kind::light_array : design_kind::plain_array;
    }
    case frame_type_decal:
      return static_cast<const decal*>(f)->light_mode ? design_kind::light_decal : design_kind::plain_decal;
    case frame_type_visual: {
      const auto* v = static_cast<const visual*>(f);
      if (v->is_track) return design_kind::track;
      return v->is_road ? design_kind::road : design_kind::other_visual;
    }
    case frame_type_skinned_mesh:
    case frame_type_animated_hierarchy:
      return design_kind::animated;
    case frame_type_hierarchy:
      return design_kind::hierarchy;
    case frame_type_mesh:
      return design_kind::mesh;
    case frame_type_floater:
      return design_kind::floater;
    default:
      return design_kind::other;
  }
}

bool drag_to_world(float distance, float dx, float dy, drag_motion* out) {
  const mat4& eye = *g_world.view_globals.world;
  const mat4& p = *g_world.view_globals.projection;
  const float width = static_cast<float>(g_app.present_parameters.back_buffer_width);
  const float height = static_cast<float>(g_app.present_parameters.back_buffer_height);
  // Each of these is a divisor below; on false, `out` keeps what it held.
  if (!(width > 0) || !(height > 0) || p.m[0][0] == 0 || p.m[1][1] == 0) return false;
  // Looking down, a drag up the screen moves objects away over the ground;
  // the flatter the view the farther, up to the least slope. Move Y alone
  // drags straight.
  const float f = eye.m[2][1];
  // The camera's up axis has only a share |f| of its length along the ground, so dividing by the
  // square leaves a stretch of 1/|f|. Looking 30 degrees down, f is -0.5 and k -0.25: the drag is
  // multiplied by 4, the axis halves it, and the object moves twice as far as in a view straight
  // down.
  const float k = g_world.design_mode == 2 ? -1.0f : std::max(f * f, least_view_slope) * sign_of(f);
  // The view is 2 clip units wide, hence the factor 2. With a width of 1000, a projection scale of
  // 1 and a distance of 500, 10 pixels give 2 * 500 * 10 / 1000 = 10 m.
  const float right = 2 * distance * dx / (width * p.m[0][0]);
  const float up = 2 * distance * dy / (height * p.m[1][1] * k);
  out->move = {right * eye.m[0][0] + up * eye.m[1][0], right * eye.m[0][1] + up * eye.m[1][1],
               right * eye.m[0][2] + up * eye.m[1][2]};
  out->rise = 2 * distance * dy / height;
  return true;
}

void object_position_text(const frame* f, char* text, size_t size) {
  if (!f || !text || size == 0) return;
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, f->world_x(), f->world_z());
  // World heights carry the origin's offset, so it is taken off: 120 with an offset of 100 reads
  // 20.00M. The letters are fixed, and a western longitude shows as a negative number before the
  // E.
  std::snprintf(text, size, "%8.6fE   %8.6fN   %4.2fM", east, north, f->world_y() - g_world.origin_offset.y);
}

void tool_slider_captions(int32_t group, char* const texts[3], size_t size) {
  const design_kind kind = design_kind_of(g_world.current_design_object);
  const captions* chosen = nullptr;
  if (group == 1) {
    chosen = &move_captions;
  } else if (group == 2) {
    chosen = is_array_kind(kind) ? &node_captions : &rotate_captions;
  } else if (group == 3) {
    // Set first as the fallback: a mesh has no row and keeps "Scale X", while a light's row
    // replaces it with "Red", "Green", "Blue".
    chosen = &plain_scale_captions;
    for (const caption_row& row : scale_captions)
      if (row.kind == kind) chosen = &row.texts;
  }
  if (!chosen || !texts) return;
  for (size_t i = 0; i < 3; ++i)
    if (texts[i] && size) std::snprintf(texts[i], size, "%s", (*chosen)[i]);
}

void show_object_preview(gfx_texture** picture, const char* path, float fit) {
  if (!picture || !path) return;
  // Done before the file type is known, because the sound branch and a definition without a model
  // never touch the picture again.
  g_world.render_frame_thumbnail(nullptr, picture);
  g_world.load_custom_sound("");
  char lower[frame_name_size * 2];
  std::snprintf(lower, sizeof lower, "%s", path);
  // tolower is undefined for negative values, which a plain char can hold for letters outside
  // ASCII, hence the cast. Only this copy is lowered; the loaders get the path as given.
  for (char* p = lower; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (std::strstr(lower, ".x")) {
    g_world.render_mesh_thumbnail(path, picture, fit);
  } else if (std::strstr(lower, ".dds")) {
    g_app.load_texture(path, picture, 0, true);
  } else if (std::strstr(lower, ".wav")) {
    g_world.load_custom_sound(path);
  } else if (std::strstr(lower, ".wpn")) {
    // A local that is destroyed when the branch ends, so it has to be rendered here.
    ground_weapon weapon;
    weapon.load(path);
    g_world.render_frame_thumbnail(&weapon, picture);
  } else if (std::strstr(lower, ".def")) {
    char model[frame_name_size * 2] = {};
    if (blinker::read_model_name(path, model, sizeof model) && model[0])
      g_world.render_mesh_thumbnail(model, picture, 1.0f);
  } else {
    g_app.load_texture(path, picture, 0, true);
  }
}

bool show_current_design_object(gui_rect* heading, gui_rect* picture, float fit) {
  const frame* current = g_world.current_design_object;
  if (!current) return false;
  // Heading and status line show the part after the last backslash, or the whole name if it has
  // none; the preview needs the full name to find the file.
  const char* slash = std::strrchr(current->name, '\\');
  const char* name = slash ? slash + 1 : current->name;
  if (heading) heading->set_text(name);
  g_world.format_status_text("%d objects selected - %s", g_world.selection_count, name);
  if (picture) show_object_preview(&picture->texture, current->name, fit);
  return true;
}

void switch_design_tab(gui_window* page, bool& switching_tab, int32_t command) {
  switching_tab = true;
  g_overlay.gui_command = command;
  page->open = 0;
}

void show_design_page_again(bool& switching_tab, int32_t tool_state) {
  switching_tab = false;
  g_world.design_mode = tool_state;
  g_world.set_status_text("Design mode enabled");
}

int32_t pick_tool_state(const gui_rect* pick) { return pick && pick->checked ? design_pick_bit : design_on_bit; }

// The scene empties the lists before it unloads the objects, so at the
// program's end there is nothing left to restore.
void close_design_page(bool& switching_tab, gui_rect* picture) {
  if (!g_app.paused && !switching_tab) {
    g_world.show_hidden_objects();
    g_world.reset_ignored_objects();
    // Comes before the mode is cleared: clear_selection writes its "0 objects selected" status
    // only while design mode is on.
    g_world.clear_selection();
    g_world.design_mode = 0;
  }
  if (picture) g_world.render_frame_thumbnail(nullptr, &picture->texture);
  g_world.load_custom_sound("");
  switching_tab = false;
}
