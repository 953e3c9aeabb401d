// Lights: the table of device light indices, per-view enabling with the
// adaptive light distance, colours and range, and picking.
#include "scene_graph/light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/owned_frames.h"

// Hands out device light indices and decides in each view which lights shine. A light takes a
// table entry on construction, uses its position as device index and gives it back in release.
// update_world sends placement to the device, while render switches the light on or off by camera
// distance. All lights share light_view: the first one rendered in a new view judges the previous
// view's count, adjusts the distance and restarts the count.
std::array<light_entry, light_table_size> light_table{};
light_view_state light_view;

namespace {

constexpr float default_range = 1000.0f;  // m
constexpr float marker_size = 5.0f;       // m, half size of the pick box
constexpr uint32_t marker_colour = 0xFFFFFF00u;

}  // namespace

// Scans from the start, so the lowest free index is reused first.
int32_t take_light_entry() {
  for (int32_t i = 0; i < light_table_size; ++i) {
    if (light_table[i].used) continue;
    light_table[i].used = 1;
    return i;
  }
  return -1;
}

void free_light_entry(int32_t index) {
  if (index < 0 || index >= light_table_size) return;
  // Clears always_on too, so the next holder does not inherit it.
  light_table[index] = light_entry{};
}

// Lights still alive keep their table_index, so call this when none exist; otherwise their entries
// would be handed out twice.
void reset_light_table() {
  light_table.fill(light_entry{});
  light_view = light_view_state{};
}

light::light() {
  type = frame_type_light;
  d3d_light = gfx_light{};
  d3d_light.type = LIGHT_POINT;
  set_color(1, 1, 1);
  set_range(default_range);
  table_index = take_light_entry();
  set_name("[Light]");
  // A light has no geometry to measure, so the marker size supplies its box and its pick radius.
  local_box_min = box_min = {-marker_size, -marker_size, -marker_size};
  local_box_max = box_max = {marker_size, marker_size, marker_size};
  radius = marker_size;
}

light::~light() { light::release(); }

hresult new_light(light** out) {
  *out = new (std::nothrow) light;
  if (!*out) return E_FAIL;
  // The delete runs release with index -1, which returns before it touches the device or the
  // table.
  if ((*out)->table_index < 0) {
    // No device index left: a light that could never shine is refused.
    delete *out;
    *out = nullptr;
    return E_FAIL;
  }
  (*out)->owned = true;
  return S_OK;
}

hresult create_light(frame* parent, light** out) {
  hresult r = new_light(out);
  if (r == S_OK && parent) parent->add_child(*out);
  return r;
}

hresult delete_light(light*& l) { return delete_owned_frame(l); }

void light::set_color(float r, float g, float b) {
  d3d_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b, 1};
  d3d_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b, 1};
  d3d_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b, 1};
}

// Changes the stored light alone; the device sees the new colour at the next update_world, or at
// the next render that switches the light on.
void light::set_ambient(float r, float g, float b) {
  d3d_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b, d3d_light.ambient.a};
}

void light::set_diffuse(float r, float g, float b) {
  d3d_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b, d3d_light.diffuse.a};
}

void light::set_specular(float r, float g, float b) {
  d3d_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b, d3d_light.specular.a};
}

void light::set_range(float range) {
  d3d_light.range = range;
  d3d_light.attenuation0 = 1;
  // With a falloff of 1 / (1 + a1 * d), range 1000 gives a1 = 0.01: half strength at 100 m and
  // 1/11 at 1000 m. The range is a divisor and must not be 0.
  d3d_light.attenuation1 = 10 / range;
}

void light::set_enabled(bool flag) {
  // Clearing the flag does not darken the light; it returns it to the distance rule in render.
  if (table_index >= 0) light_table[table_index].always_on = flag ? 1 : 0;
}

void light::release() {
  frame::release();
  if (table_index < 0) return;
  // Switched off while the index is still held, or the device light would stay lit with no owner.
  if (gfx_device* d = g_app.device) d->light_enable(static_cast<uint32_t>(table_index), false);
  // Forgetting the index makes a second release harmless even when another
  // light has taken the entry in between.
  free_light_entry(table_index);
  table_index = -1;
}

void light::update_world() {
  // The frame part goes first so that position and direction come from the current world matrix.
  frame::update_world();
  d3d_light.position = world_position();
  d3d_light.direction = world_forward();
  if (gfx_device* d = g_app.device; d && table_index >= 0) d->set_light(static_cast<uint32_t>(table_index), &d3d_light);
}

void light::render() {
  frame::render();
  if (g_world.view_count != light_view.view_count) {
    int32_t limit = g_app.max_active_lights;
    // With a limit of 8, ten lights in the last view cut 5000 m to 4950 m; exactly eight leave it
    // unchanged.
    if (light_view.enabled_count < limit)
      light_view.light_distance = std::min(light_view.light_distance + light_distance_step, light_distance_max);
    else if (light_view.enabled_count > limit)
      light_view.light_distance = std::max(light_view.light_distance - light_distance_step, light_distance_min);
    light_view.enabled_count = 0;
    light_view.view_count = g_world.view_count;
  }
  gfx_device* d = g_app.device;
  if (table_index < 0) return;
  // Range 300 is raised to 1000 m; range 8000 is cut to the current light_distance.
  float reach = std::min(std::max(d3d_light.range, light_distance_min), light_view.light_distance);
  bool on = active && (reach > camera_distance || light_table[table_index].always_on);
  auto index = static_cast<uint32_t>(table_index);
  if (on) {
    // Counts past the device limit on purpose: the excess is what shrinks the distance in the next
    // view.
    ++light_view.enabled_count;
    if (d) {
      d->light_enable(index, true);
      d->set_light(index, &d3d_light);
    }
  } else if (d) {
    d->light_enable(index, false);
  }

  if (!d || g_world.design_mode == 0 || d3d_light.type != LIGHT_POINT) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_LIGHTING, 0);
  if (show_box)
    g_world.draw_box_3d(local_box_min, local_box_max, g_world.origin_offset.y + world_y(), marker_colour);
  else
    g_world.draw_origin_cross(radius, marker_colour);
  d->set_render_state(RS_LIGHTING, 1);
}

bool light::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  // The base ray test finds nothing in a frame without children, so the light is tested as a ball
  // of its radius.
  return intersect_ray_ball(direction, origin, out, distance);
}
