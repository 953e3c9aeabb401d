// Design mode's drag tools: every mouse move with the left button held
// applies the tool code (the low byte of design_mode) to each selected
// object and writes the new value into the status text.
//
// Counts stay within 0 .. array_element_limit and sizes at least
// least_element_size: a negative count or size would be scattered or drawn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "design/design_helpers.h"
#include "effects/smoke.h"
#include "ocean_sky/floater.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

// Drags scale as if no selected object were nearer than this, m.
constexpr float least_drag_distance = 100.0f;
constexpr float degrees_per_radian = 57.29578f;
// A light's range stays within these, m.
constexpr float least_light_range = 10.0f;
constexpr float most_light_range = 10000.0f;
// A row of lights: at least this long and this far between lights, m.
constexpr float least_row_length = 1.0f;
// Holds the spacing handed to place_light_row above zero, however far left the drag goes.
constexpr float least_row_interval = 0.1f;
constexpr float least_row_width = 1.0f;

// The axes are bits: x 1, y 2, z 4. So move_xz is 1 + 4 and move_ground is 1 + 2 + 4. The scale
// codes add 16 to the same bits: 17 is 16 + 1 and 23 is 16 + 7. Pairs such as 3 or 19 have no
// tool.
constexpr int32_t move_x = 1, move_y = 2, move_z = 4, move_xz = 5, move_ground = 7, rotate = 10;
constexpr int32_t scale_x = 17, scale_y = 18, scale_z = 20, scale_all = 23;

// One drag event: the motion in pixels and in the world, the tool code.
struct drag {
  float dx, dy;
  drag_motion world;
  int32_t code;
};

// Matches the word anywhere in the name and minds case: "surface_2" passes for "surface",
// "Surface" does not.
bool named(const frame* f, const char* word) { return std::strstr(f->name, word) != nullptr; }

float at_least_size(float v) { return std::max(v, least_element_size); }
// The clamp comes before the cast, so an out-of-range float never reaches the integer conversion,
// which would be undefined. The cast then drops any fraction.
int32_t bounded_count(float v) {
  return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(array_element_limit)));
}
int32_t colour_byte(float v) { return static_cast<int32_t>(std::clamp(v, 0.0f, 255.0f)); }

// Nothing here checks the values against the format, so callers must pair %d with an int32_t and
// %f with a float.
void status(const char* format, auto... values) { g_world.format_status_text(format, values...); }

// The sizeof relies on status_text being an array member; with a pointer it would give the size of
// the pointer instead of the buffer.
void position_status(const frame* f) {
  object_position_text(f, g_world.status_text, sizeof g_world.status_text);
}

float heading_degrees(const frame* f) { return frame_heading(f) * degrees_per_radian; }

void lay_row(array* a) { g_scene.place_light_row(a, a->row_heading, a->row_spacing, 0, a->row_length, 0); }

// Rebuilds the object from its shape values. The size limits apply only to the arguments, so a
// shape value below the limit stays stored as it was. Only a track passes on the fifth value, its
// bed height.
void drape(visual* v) {
  const auto& s = v->shape;
  if (v->is_track)
    g_scene.drape_track_object(v, v->name, s[0], at_least_size(s[1]), at_least_size(s[2]), s[3], s[4]);
  else
    g_scene.drape_surface_object(v, v->name, s[0], at_least_size(s[1]), at_least_size(s[2]), s[3]);
}

// Back onto the ground after a move, by kind.
void refit(frame* f) {
  // The casts below hold only while design_kind_of returns the kind that fits the object's real
  // type. A kind without a case stays exactly where the move put it.
  switch (design_kind_of(f)) {
    case design_kind::path_array:
      lay_row(static_cast<array*>(f));
      break;
    case design_kind::light_array:
    case design_kind::plain_array:
      static_cast<array*>(f)->scatter_elements();
      break;
    case design_kind::track:
    case design_kind::road:
      drape(static_cast<visual*>(f));
      break;
    case design_kind::other_visual:
      static_cast<visual*>(f)->conform_to_ground();
      break;
    case design_kind::hierarchy:
      static_cast<hierarchy*>(f)->drop_children_to_ground();
      break;
    case design_kind::mesh:
      // Other meshes keep the height the move gave them; only those named as a surface are fitted
      // to the ground.
      if (named(f, "surface")) static_cast<mesh*>(f)->conform_to_ground();
      break;
    default:
      break;
  }
}

void move_tool(frame* f, const drag& d) {
  const vec3 m = d.world.move;
  switch (d.code) {
    case move_x:
      f->move_by(m.x, 0, 0);
      break;
    case move_z:
      f->move_by(0, 0, m.z);
      break;
    case move_xz:
      f->move_by(m.x, 0, m.z);
      break;
    case move_y:
      if (design_kind_of(f) == design_kind::track) {
        auto* v = static_cast<visual*>(f);
        // A track's height lives in its shape, so the drag edits that and drapes again instead of
        // moving the frame. Dragging up gives a negative dy: 100 pixels up adds 0.5.
        v->shape[4] -= 0.005f * d.dy;
        drape(v);
        status("Height = %3.1f", v->shape[4]);
        return;
      }
      // Dragging up raises it.
      f->move_by(0, -d.world.rise, 0);
      // Leaves without calling refit, which could put the object back on the ground and undo the
      // height just given.
      f->update_world();
      position_status(f);
      return;
    case move_ground: {
      float h = 0;
      // Samples the ground at the destination, not at the present place. As move_by takes a step,
      // the height is applied as a difference: with the object at 12 and ground at 15, it rises by
      // 3.
      g_world.ground_altitude(f->world_x() + m.x, f->world_z() + m.z, &h);
      // Subtracting the origin offset brings the water level into the same coordinates as h. With
      // a level of 10, an offset of 4 and ground at -3, the object is set at 6.
      if (g_world.objects_above_water) h = std::max(h, g_world.water_level - g_world.origin_offset.y);
      // A floater keeps riding the sea.
      f->move_by(m.x, f->type == frame_type_floater ? 0.0f : h - f->world_y(), m.z);
      break;
    }
    default:
      return;
  }
  // The world position must be current before refit fits the object to the ground beneath it.
  f->update_world();
  refit(f);
  position_status(f);
}

void rotate_tool(frame* f, float a) {
  // Here a is the horizontal drag in pixels. Tracks, roads and other visuals turn 0.005 radians a
  // pixel, the rest 0.01, so 100 pixels give about 28.6 or 57.3 degrees. Scattered arrays have no
  // turn and change their count instead.
  switch (design_kind_of(f)) {
    case design_kind::track:
    case design_kind::road: {
      auto* v = static_cast<visual*>(f);
      // The heading is part of the shape, so draping again turns the object; the frame's own
      // matrix is not rotated here.
      v->shape[0] -= 0.005f * a;
      drape(v);
      status("Angle = %3.1f", v->shape[0] * degrees_per_radian);
      return;
    }
    case design_kind::other_visual:
      f->rotate_parent_axes(0.005f * a, 0, 0);
      static_cast<visual*>(f)->conform_to_ground();
      break;
    case design_kind::path_array: {
      auto* r = static_cast<array*>(f);
      r->row_heading -= 0.01f * a;
      status("Angle = %3.1f", r->row_heading * degrees_per_radian);
      lay_row(r);
      return;
    }
    case design_kind::light_array:
    case design_kind::plain_array: {
      auto* r = static_cast<array*>(f);
      // One element a pixel. From 10 elements, a drag of -15 gives -5, which is bounded to 0. The
      // new count must be stored before the scatter that uses it.
      r->count = bounded_count(static_cast<float>(r->count) + std::trunc(a));
      r->scatter_elements();
      status("Nodes = %d", r->count);
      return;
    }
    case design_kind::hierarchy:
      f->rotate_parent_axes(-0.01f * a, 0, 0);
      // Turning the parent carries its children sideways over other ground, so they are dropped
      // again.
      static_cast<hierarchy*>(f)->drop_children_to_ground();
      break;
    default:
      f->rotate_parent_axes(-0.01f * a, 0, 0);
      // Several kinds share this default case, so the type is tested before the cast to mesh.
      if (f->type == frame_type_mesh && named(f, "surface")) static_cast<mesh*>(f)->conform_to_ground();
      break;
  }
  status("Angle = %3.1f", heading_degrees(f));
}

// The axis of a scale code: 0 x, 1 y, 2 z, 3 all.
int axis_of(int32_t code) {
  // Any code that isn't a single axis gives 3; callers pass only the four scale codes.
  switch (code) {
    case scale_x:
      return 0;
    case scale_y:
      return 1;
    case scale_z:
      return 2;
    default:
      return 3;
  }
}

// Indexed by axis 0 to 2. Callers must deal with axis 3 before using it.
const char* const colour_formats[3] = {"Red = %d", "Green = %d", "Blue = %d"};

// The colour of an array or decal material, one channel moved by dx.
template <class lit>
void shift_colour(lit* o, int axis, float dx) {
  const color4 c = o->material.diffuse;
  // The channels stay floats until the drag is added, so only the sum is cut to a whole number:
  // 0.5 is 127.5, and a drag of 10 gives 137. The alpha is set to 255 on every change.
  const float now[3] = {255 * c.r, 255 * c.g, 255 * c.b};
  int32_t rgb[3] = {colour_byte(now[0]), colour_byte(now[1]), colour_byte(now[2])};
  rgb[axis] = colour_byte(now[axis] + dx);
  o->set_color(rgb[0], rgb[1], rgb[2], 255);
  status(colour_formats[axis], rgb[axis]);
}

// The matrix scale of a frame for one axis (or all), with its readout.
void scale_frame(frame* f, int axis, const drag& d, frame* shown) {
  // One percent a pixel, multiplied onto the present scale, so steps compound: 50 pixels right and
  // then 50 left give 1.5 * 0.5 = 0.75, not 1.
  const float s = 1 + 0.01f * d.dx;
  static constexpr const char* formats[4] = {"Sx = %f", "Sy = %f", "Sz = %f", "Scale = %f"};
  switch (axis) {
    case 0:
      f->scale_by(s, 1, 1);
      break;
    case 1:
      f->scale_by(1, 1 - 0.01f * d.dy, 1);
      break;
    case 2:
      f->scale_by(1, 1, s);
      break;
    default:
      f->scale_by(s, s, s);
      break;
  }
  // Scaling all axes has no diagonal element of its own, so the readout takes the x one.
  const int element = axis == 3 ? 0 : axis;
  status(formats[axis], shown->local.m[element][element]);
}

void scale_smoke(smoke* e, int axis, const drag& d) {
  if (axis < 3) {
    // Pointers let one line change the chosen channel in place.
    int32_t* channel[3] = {&e->colour_r, &e->colour_g, &e->colour_b};
    *channel[axis] = colour_byte(static_cast<float>(*channel[axis]) + d.dx);
    status(colour_formats[axis], *channel[axis]);
    return;
  }
  const float s = 1 + 0.01f * d.dx;
  // One factor for all four keeps the smoke's proportions as it grows or shrinks.
  e->rise_speed *= s;
  e->start_size *= s;
  e->growth *= s;
  e->max_spacing *= s;
  status("Size = %3.1f", e->start_size);
}

void scale_light(light* l, int axis, const drag& d) {
  if (axis < 3) {
    const color4 c = l->d3d_light.diffuse;
    float rgb[3] = {c.r, c.g, c.b};
    // A light's channels run from 0 to 1, unlike the byte colours of smoke and arrays, and are
    // multiplied by 255 for the readout only. From 0.95, a drag of 10 gives 1.05, held at 1 and
    // shown as 255.
    rgb[axis] = std::clamp(rgb[axis] + 0.01f * d.dx, 0.0f, 1.0f);
    l->set_color(rgb[0], rgb[1], rgb[2]);
    status(colour_formats[axis], static_cast<int32_t>(255 * rgb[axis]));
    return;
  }
  // Ten metres a pixel: from 200, a drag of -30 gives -100, which is held at 10.
  const float range = std::clamp(l->d3d_light.range + 10 * d.dx, least_light_range, most_light_range);
  l->set_range(range);
  status("Range = %3.1f", range);
}

void scale_array(array* r, design_kind kind, int axis, const drag& d) {
  if (kind == design_kind::path_array) {
    if (axis == 1) {
      // Width and height are kept equal, so the quad stays square. The row's layout doesn't depend
      // on them, so only the quad is rebuilt.
      r->width = r->height = std::max(r->width + 0.1f * d.dx, least_row_width);
      r->build_quad();
      status("Width = %3.1f", r->width);
      return;
    }
    if (axis == 2) {
      r->row_spacing = std::max(r->row_spacing + 0.01f * d.dx, least_row_interval);
      status("Interval = %3.1f", r->row_spacing);
    } else {
      r->row_length = std::max(r->row_length + d.dx, least_row_length);
      status("Length = %3.1f", r->row_length);
    }
    // Spacing or length has changed, so the row must be laid out again.
    lay_row(r);
    return;
  }
  // For scattered arrays, scaling all axes changes the radius of the scatter, not the size of the
  // elements.
  if (axis == 3) {
    r->radius = at_least_size(r->radius + d.dx);
    r->scatter_elements();
    status("Size = %f", r->radius);
    return;
  }
  if (kind == design_kind::light_array) {
    shift_colour(r, axis, d.dx);
    return;
  }
  if (axis == 2) {
    r->count = bounded_count(static_cast<float>(r->count) + std::trunc(d.dx));
    r->scatter_elements();
    status("Nodes = %d", r->count);
    return;
  }
  // Element size needs only a new quad at the end; without a scatter the elements keep their
  // places.
  if (axis == 0) {
    r->width = at_least_size(r->width + 0.1f * d.dx);
    status("Width = %3.1f", r->width);
  } else {
    r->height = at_least_size(r->height - 0.1f * d.dy);
    status("Height = %3.1f", r->height);
  }
  r->build_quad();
}

void scale_decal(decal* e, design_kind kind, int axis, const drag& d) {
  if (axis == 3) {
    // Both sides grow by the same amount, not the same ratio: 2 by 4 with a drag of 10 becomes 3
    // by 5.
    e->width = at_least_size(e->width + 0.1f * d.dx);
    e->height = at_least_size(e->height + 0.1f * d.dx);
    e->build_quad();
    status("Size = %f", e->width);
    return;
  }
  // Axis 3 has already returned above, so shift_colour gets only a channel from 0 to 2.
  if (kind == design_kind::light_decal) {
    shift_colour(e, axis, d.dx);
    return;
  }
  if (axis == 1) {
    e->height = at_least_size(e->height - 0.1f * d.dy);
    status("Height = %3.1f", e->height);
  } else {
    e->width = at_least_size(e->width + 0.1f * d.dx);
    status("Width = %3.1f", e->width);
  }
  e->build_quad();
}

// Tracks and roads: shape = heading, width, length, curve, bed height.
void scale_track(visual* v, int axis, const drag& d) {
  // A reference, so the edits land in the visual itself and the drape at the end rebuilds from
  // them.
  auto& s = v->shape;
  switch (axis) {
    case 0:
      s[1] = at_least_size(s[1] + 0.1f * d.dx);
      status("Width = %3.1f", s[1]);
      break;
    case 1:
      s[2] = at_least_size(s[2] - d.dy);
      status("Length = %3.1f", s[2]);
      break;
    case 2:
      s[3] -= 0.005f * d.dx;
      status("Curve Angle = %3.1f", s[3] * degrees_per_radian);
      break;
    default:
      // The horizontal drag sets the width and the vertical one the length. The bed height follows
      // only for a track, since drape passes it on for no other object.
      s[1] = at_least_size(s[1] + 0.1f * d.dx);
      s[2] = at_least_size(s[2] - d.dy);
      if (v->is_track) s[4] += 0.01f * d.dx;
      status("Size = %f", s[1]);
      break;
  }
  drape(v);
}

// Skinned meshes and animated hierarchies: time, speed and activation.
// `period` and `set_time` in the model's own time units.
template <class animated, class setter>
void scale_animation(animated* a, float period, setter&& set_time, int axis, const drag& d) {
  switch (axis) {
    case 0:
      // std::clamp needs its upper bound not to be below the lower one, so a negative period
      // counts as 0 and holds the time there.
      a->anim_time = std::clamp(a->anim_time + 0.1f * d.dx, 0.0f, std::max(period, 0.0f));
      set_time(a->anim_time);
      status("Frame = %f", a->anim_time);
      break;
    case 1:
      // Stops at zero, so a drag can halt the animation but not run it backwards.
      a->anim_speed = std::max(a->anim_speed - 0.1f * d.dy, 0.0f);
      status("Animation FPS = %f", a->anim_speed);
      break;
    case 2:
      a->trigger_distance = std::max(a->trigger_distance + d.dx, 0.0f);
      status("Activation Distance = %f", a->trigger_distance);
      break;
    default:
      scale_frame(a, 3, d, a);
      break;
  }
}

void scale_tool(frame* f, const drag& d) {
  const int axis = axis_of(d.code);
  const design_kind kind = design_kind_of(f);
  switch (kind) {
    case design_kind::smoke:
      scale_smoke(static_cast<smoke*>(f), axis, d);
      return;
    case design_kind::light:
      scale_light(static_cast<light*>(f), axis, d);
      return;
    case design_kind::path_array:
    case design_kind::light_array:
    case design_kind::plain_array:
      scale_array(static_cast<array*>(f), kind, axis, d);
      return;
    case design_kind::light_decal:
    case design_kind::plain_decal:
      scale_decal(static_cast<decal*>(f), kind, axis, d);
      return;
    case design_kind::track:
    case design_kind::road:
      scale_track(static_cast<visual*>(f), axis, d);
      return;
    case design_kind::other_visual: {
      // A patch or runway has no height to scale.
      if (axis == 1) return;
      auto* v = static_cast<visual*>(f);
      scale_frame(v, axis, d, v);
      drape(v);
      v->conform_to_ground();
      return;
    }
    case design_kind::animated:
      // This kind covers two unrelated types, so the frame type picks the cast, the period and the
      // setter. Each lambda is used only during the call, so the captured pointer needs no longer
      // life.
      if (f->type == frame_type_skinned_mesh) {
        // Its time runs in ticks.
        auto* s = static_cast<CSkinnedMesh*>(f);
        scale_animation(s, s->period_ticks, [s](float t) { s->set_ticks(t); }, axis, d);
      } else {
        auto* s = static_cast<SHierarchy*>(f);
        scale_animation(s, s->anim_length, [s](float t) { s->set_time(t); }, axis, d);
      }
      return;
    case design_kind::hierarchy:
      scale_frame(f, axis, d, f);
      static_cast<hierarchy*>(f)->drop_children_to_ground();
      return;
    case design_kind::mesh:
      scale_frame(f, axis, d, f);
      if (named(f, "surface")) static_cast<mesh*>(f)->conform_to_ground();
      return;
    case design_kind::floater: {
      // The scale goes to the first child, the model, and leaves the floater's own matrix alone.
      // The floater's box and radius are then computed again because its contents changed size.
      // Without a child there is nothing to scale.
      frame* model = f->child_count > 0 ? f->children[0] : nullptr;
      if (!model) return;
      scale_frame(model, axis, d, model);
      f->compute_box();
      f->compute_radius();
      return;
    }
    default:
      scale_frame(f, axis, d, f);
      return;
  }
}

}  // namespace

void scene_proxie::edit_selection_by_drag(int32_t x, int32_t y, int32_t last_x, int32_t last_y) {
  const int32_t n = std::clamp(selection_count, 0, selection_capacity);
  // Also keeps the mean below from dividing by zero.
  if (n == 0) return;
  // One scale for the whole selection, from its mean distance: near and far
  // objects move by the same world amount.
  float sum = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const frame* f = selection[static_cast<size_t>(i)]) sum += f->camera_distance;
  // Objects at 100 and 600 scale the drag as for 350; objects at 20 and 40 average 30, which is
  // raised to 100.
  const float distance = std::max(sum / static_cast<float>(n), least_drag_distance);
  // The world motion starts empty and is filled by drag_to_world; if that fails, no object is
  // touched.
  drag d{static_cast<float>(x - last_x), static_cast<float>(y - last_y), {}, design_mode & design_tool_mask};
  if (!drag_to_world(distance, d.dx, d.dy, &d.world)) return;
  for (int32_t i = 0; i < n; ++i) {
    frame* f = selection[static_cast<size_t>(i)];
    if (!f) continue;
    switch (d.code) {
      case move_x:
      case move_y:
      case move_z:
      case move_xz:
      case move_ground:
        move_tool(f, d);
        break;
      case rotate:
        rotate_tool(f, d.dx);
        break;
      case scale_x:
      case scale_y:
      case scale_z:
      case scale_all:
        scale_tool(f, d);
        break;
      default:
        // The other combinations of the buttons do nothing.
        return;
    }
    // The object files write it as it now stands; a part edited within an
    // object changes the object.
    for (frame* up = f; up; up = up->parent) up->edited_in_design = true;
  }
}
