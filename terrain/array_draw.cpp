// The array's render: the faded quads of camera-following plants, the
// billboards of placed arrays with their layered fog, the shader draw under
// water and in the shadowed pass, and the light sprites of light rows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "scene_graph/caustics_pass.h"
#include "scene_graph/mesh.h"
#include "terrain/array.h"
#include "terrain/array_frames_draw.h"

namespace {

// Render pass kinds of the application's shadow_mode.
constexpr int32_t shadow_map_pass = 0;
constexpr int32_t shadowed_pass = 1;
constexpr int32_t under_water_pass = 2;
// Plants lower than this, m, take the shadowed shader draw and stay out of
// the shadow map.
constexpr float low_plant_height = 3.0f;
// A VASI bar turns red this far below the slope (height over distance).
constexpr float vasi_margin = 0.0075f;

vec3 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

vec3 element_lean(float sway_rate, float test_height, bool scale_water) {
  const float u = 0.05f * sway_rate;
  if (world_sea_level() > test_height) {
    const vec3 water{g_world.surge_current_x, 0, g_world.surge_current_z};
    return scale_water ? water * u : water;
  }
  return vec3{g_world.wind_x, 0, g_world.wind_z} * u;
}

vec3 element_up(bool sways, vec3 lean, float s, float q) {
  if (!sways) {
    const mat4& r = *g_world.view_globals.rotation_y;
    return {r.m[1][0], r.m[1][1], r.m[1][2]};
  }
  // With s between -1 and 1 the factor runs from 0 to 2, so an element swings between upright and
  // twice its lean and does not bend against the flow. The vector is not normalised: q sets the
  // height.
  return {lean.x * (s + 1.0f), q, lean.z * (s + 1.0f)};
}

// Starts from the camera's heading and replaces the up and position rows. A corner at height h
// lands at p + h x up, so the base stays at p and only the upper part leans: with h = 10 and up =
// (0.1, 1, 0) the top shifts by 1.
mat4 element_matrix_from(vec3 p, vec3 up) {
  mat4 m = *g_world.view_globals.rotation_y;
  m.m[1][0] = up.x, m.m[1][1] = up.y, m.m[1][2] = up.z;
  m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z;
  return m;
}

// Alpha is capped at 255 and stored as a fraction of 1. A fog density of 0 means none of its own:
// the one-by-one draw then leaves the render state alone.
void element_instances::add(vec3 p, vec3 up, uint32_t alpha, float fog_density) {
  gfx_instance i;
  i.x = p.x, i.y = p.y, i.z = p.z;
  i.alpha = static_cast<float>(std::min(alpha, 255u)) / 255.0f;
  i.up_x = up.x, i.up_y = up.y, i.up_z = up.z;
  i.fog_density = fog_density;
  items.push_back(i);
}

bool g_array_draws_every_instance = false;

namespace {

// The quad as its distinct corners and the indices that name them, so that
// the device's view test transforms each corner once.
struct indexed_quad {
  quad_vertex corners[6];
  uint16_t indices[6];
  uint32_t corner_count = 0;
};

// Compares corners byte for byte, which works because the 24-byte vertex has no padding. For the
// array's quad it finds four distinct corners and the indices 0, 1, 2, 3, 2, 1.
indexed_quad index_quad(const quad_vertex* quad) {
  indexed_quad q;
  for (int k = 0; k < 6; ++k) {
    uint32_t c = 0;
    while (c < q.corner_count && std::memcmp(&q.corners[c], &quad[k], sizeof(quad_vertex)) != 0) ++c;
    if (c == q.corner_count) q.corners[q.corner_count++] = quad[k];
    q.indices[k] = static_cast<uint16_t>(c);
  }
  return q;
}

hresult draw_quad_instances(gfx_device* d, const quad_vertex* quad, const element_instances& batch) {
  const uint32_t n = static_cast<uint32_t>(batch.items.size());
  // The switch sends the six corners unindexed; otherwise the quad is reduced to distinct corners
  // first.
  if (g_array_draws_every_instance)
    return d->draw_primitive_up_instanced(PT_TRIANGLELIST, 2, quad, sizeof(quad_vertex), batch.items.data(), n);
  const indexed_quad q = index_quad(quad);
  return d->draw_indexed_primitive_up_instanced(PT_TRIANGLELIST, q.corner_count, 2, q.indices, q.corners,
                                                sizeof(quad_vertex), batch.items.data(), n);
}

}  // namespace

// One batch serves all the draws, so its storage is reused instead of being allocated each time.
// Every draw clears it before filling it, and its contents last only until the next draw does so.
element_instances& frame_draw_batch() {
  static element_instances batch;
  return batch;
}

// Draws a filled batch with the fixed pipeline and returns how many draw calls succeeded, not how
// many elements: at most 1 when instanced, up to one per element otherwise.
int32_t draw_element_instances(gfx_device* d, const quad_vertex* quad, const element_instances& batch,
                               bool one_by_one) {
  if (!d || batch.items.empty()) return 0;
  if (!one_by_one) {
    mat4 heading = *g_world.view_globals.rotation_y;
    // The instances carry world positions, so the shared matrix may hold only the heading; a
    // translation left in it would be added to each of them.
    heading.m[3][0] = heading.m[3][1] = heading.m[3][2] = 0;
    d->set_transform(TS_WORLD, &heading);
    return draw_quad_instances(d, quad, batch) == S_OK ? 1 : 0;
  }
  quad_vertex corners[6];
  int32_t calls = 0;
  for (const gfx_instance& i : batch.items) {
    const uint32_t alpha = static_cast<uint32_t>(std::lround(i.alpha * 255.0f));
    for (int c = 0; c < 6; ++c) {
      corners[c] = quad[c];
      // Multiplies the two alphas with rounding to nearest: a corner at 255 with an element at 128
      // gives (32640 + 127) / 255 = 128. The colour bits are kept.
      const uint32_t a = ((quad[c].colour >> 24) * alpha + 127) / 255;
      corners[c].colour = a << 24 | (quad[c].colour & 0xFFFFFFu);
    }
    // Overwrites the device's fog density and leaves it set; draw_billboards, which passes
    // densities, saves the state before and puts it back after.
    if (i.fog_density > 0) d->set_render_state(RS_FOGDENSITY, gfx_float_bits(i.fog_density));
    const mat4 m = element_matrix_from({i.x, i.y, i.z}, {i.up_x, i.up_y, i.up_z});
    d->set_transform(TS_WORLD, &m);
    if (d->draw_primitive_up(PT_TRIANGLELIST, 2, corners, sizeof(quad_vertex)) == S_OK) ++calls;
  }
  return calls;
}

// States common to the textured quads, to be paired with restore_quad_states. Culling is off so
// that a quad shows from either side, and clamped addressing keeps filtering at one edge from
// picking up texels of the opposite edge.
void set_quad_states(gfx_device* d, int32_t alpha_reference, uint32_t ambient, const gfx_material& material,
                     gfx_texture* texture) {
  d->set_render_state(RS_ALPHAREF, static_cast<uint32_t>(alpha_reference));
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_AMBIENT, ambient);
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  d->set_material(&material);
  d->set_texture(0, texture);
  d->set_fvf(quad_vertex_fvf);
}

// Writes fixed defaults rather than values saved beforehand. Material, texture and vertex format
// stay set, so the next draw must choose its own.
void restore_quad_states(gfx_device* d) {
  d->set_render_state(RS_ALPHAREF, 1);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_AMBIENT, 0);
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
}

void begin_light_sprites(gfx_device* d) {
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  // Sprites add their light to the picture. The fog colour is therefore black: fog then dims a
  // light with distance, where a coloured fog would be added on top as a bright square.
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_FOGCOLOR, 0);
  d->set_render_state(RS_AMBIENT, 0xFFFFFFFFu);
  d->set_render_state(RS_SPECULARENABLE, 0);
}

void end_light_sprites(gfx_device* d) {
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  d->set_render_state(RS_SPECULARENABLE, 0);
  d->set_render_state(RS_AMBIENT, 0);
}

// Grows with the square root of the distance, so far lights shrink more slowly than perspective
// alone would have it. With a view factor of 1 the scale is 1 up to 50 m and sqrt(100) = 10 at
// 5000 m.
float light_sprite_scale(float camera_distance) {
  return std::sqrt(std::max(0.02f * camera_view_factor() * camera_distance, 1.0f));
}

// Fog for a sight line between two heights around the top of a fog layer. Both ends above use the
// visibility fog_max, both below use fog_air, and a line through the top gets a blend. Density is
// 2.3 over visibility; exp(-2.3) is about 0.1, so a tenth of the contrast is left at that
// distance.
float layered_fog_density(float element_height, float camera_height, float fog_top) {
  const float lo = std::min(element_height, camera_height), hi = std::max(element_height, camera_height);
  const float above = std::max(g_world.fog_max, 1.0f);
  const float air = std::max(g_world.fog_air, 1.0f);
  if (lo > fog_top) return 2.3f / above;
  if (hi < fog_top) return 2.3f / air;
  const float h = std::fabs(element_height - camera_height);
  // The part of the height difference that lies in the fog. With the top at 100, element at 50,
  // camera at 150 and fog_air 1000, x is 50 of h = 100, so the visibility doubles to 2000, as long
  // as fog_max allows it.
  const float x = std::max(std::min(h, fog_top - lo), 1.0f);
  const float visibility = std::min(air * h / x, above);
  return 2.3f / std::max(visibility, 1.0f);
}

void draw_instances_with_shader(gfx_device* d, const quad_vertex* quad, const element_instances& batch,
                                bool under_water, bool one_by_one, mat4* element_matrix) {
  if (batch.items.empty()) return;
  const float sea_level = world_sea_level();
  if (!one_by_one) {
    // As in the fixed draw, the heading goes without translation because each instance brings its
    // world position. It is transposed because the shader registers take the matrix by columns.
    mat4 heading = *g_world.view_globals.rotation_y;
    heading.m[3][0] = heading.m[3][1] = heading.m[3][2] = 0;
    *element_matrix = mat4_transpose(heading);
    d->set_vertex_shader_constant_f(12, &element_matrix->m[0][0], 4);
    if (under_water) {
      const float depth_row[4] = {0, 1, sea_level, 0};
      d->set_vertex_shader_constant_f(17, depth_row, 1);
    }
    draw_quad_instances(d, quad, batch);
    return;
  }
  for (const gfx_instance& i : batch.items) {
    *element_matrix = mat4_transpose(element_matrix_from({i.x, i.y, i.z}, {i.up_x, i.up_y, i.up_z}));
    if (under_water) {
      // Here the depth below the sea is known for each element, so its square root goes in first:
      // 9 m down gives 3. An element above the surface gives 0 instead of the root of a negative
      // number.
      const float depth_row[4] = {std::sqrt(std::max(sea_level - i.y, 0.0f)), 1, sea_level, 0};
      d->set_vertex_shader_constant_f(17, depth_row, 1);
    }
    d->set_vertex_shader_constant_f(12, &element_matrix->m[0][0], 4);
    d->draw_primitive_up(PT_TRIANGLELIST, 2, quad, sizeof(quad_vertex));
  }
}

// Fills registers 0 to 8 and 18 to 21, and must run before the constants of the pass: the shadowed
// pass writes its light matrix to 20 to 23, over the last two rows of the caustics matrix.
void set_array_program_constants(gfx_device* d, float fade) {
  const mat4 caustics = mat4_transpose(model_caustics().texture_matrix);
  d->set_vertex_shader_constant_f(18, &caustics.m[0][0], 4);
  // Falls back to the stored record when no sun light is set, so the shader gets a direction and
  // colours either way.
  const gfx_light& sun = g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record;
  const vec3 eye = camera_position();
  const float rows[5][4] = {{sun.direction.x, sun.direction.y, sun.direction.z, 0},
                            {sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a},
                            {sun.ambient.r, sun.ambient.g, sun.ambient.b, sun.ambient.a},
                            {eye.x, eye.y, eye.z, std::max(g_world.shadow_alt - g_world.camera_height, 1.0f)},
                            {fade, 1, 0, 0}};
  d->set_vertex_shader_constant_f(4, &rows[0][0], 5);
  const mat4 view_projection = mat4_transpose(*g_world.view_globals.view * *g_world.view_globals.projection);
  d->set_vertex_shader_constant_f(0, &view_projection.m[0][0], 4);
}

// Registers 16 and 22 to 25 for the water, clear of those set_array_program_constants fills.
// Fixed-function fog is turned off because the water's fog values go to the shader here;
// draw_with_shader turns it on again and clears textures 1 and 2 afterwards.
void set_under_water_constants(gfx_device* d) {
  d->set_render_state(RS_FOGENABLE, 0);
  const float fog_sea = std::max(g_world.fog_sea, 1.0f);
  const float water_row[4] = {fog_sea, 1, 2.3f / fog_sea, 2.7182817f};
  d->set_vertex_shader_constant_f(16, water_row, 1);
  const mat4 light = mat4_transpose(g_world.shadow_view[3] * g_world.shadow_projection[3]);
  d->set_vertex_shader_constant_f(22, &light.m[0][0], 4);
  const float k = g_app.light_level;
  const float sea[4] = {static_cast<float>(g_world.sea_r) * k / 255.0f, static_cast<float>(g_world.sea_g) * k / 255.0f,
                        static_cast<float>(g_world.sea_b) * k / 255.0f, 1.0f};
  // The deep colour keeps a tenth of the red, a quarter of the green and half of the blue, so it
  // turns bluer as well as darker.
  const float deep[4] = {0.1f * sea[0], 0.25f * sea[1], 0.5f * sea[2], 1.0f};
  d->set_pixel_shader_constant_f(4, sea, 1);
  d->set_pixel_shader_constant_f(5, deep, 1);
  // Holds the frame number within the texture table, since it is used as an index on the next
  // line.
  const int32_t caustic = std::clamp(g_world.caustic_frame, 0, wave_texture_count - 1);
  d->set_texture(1, g_world.wave_textures[static_cast<size_t>(caustic)]);
  d->set_texture(2, g_world.shadow_maps[3]);
}

// ---------------------------------------------------------------- render

void array::render() {
  frame::render();
  // Taken again at each render because the slot belongs to the model and its picture can be
  // replaced. release_look relies on this pointer being borrowed.
  if (model && model->impostor_slot) day_texture = *model->impostor_slot;
  const int32_t pass = g_app.shadow_mode;
  if (follows_camera) {
    // A time of 0 means no sort has been done yet, as when a render comes before the first update.
    if (next_sort_time == 0) sort();
    // Tested before the pass kind, so a mirror gets the faded quads whatever shadow_mode says.
    if (g_app.mirror_pass) {
      draw_faded();
    } else if (pass == shadow_map_pass) {
      if (height > low_plant_height) draw_faded();
    } else if (pass == shadowed_pass) {
      if (height < low_plant_height)
        draw_with_shader();
      else
        draw_faded();
    } else if (pass == under_water_pass) {
      draw_with_shader();
    } else {
      draw_faded();
    }
    return;
  }
  if (count <= 0 || !visible) return;
  if (next_sort_time == 0) sort();
  // Light rows become sprites only while the scene's lights are on; by day they go down the same
  // path as any placed array.
  if (light_mode && scene_lights_on())
    draw_light_sprites();
  else if (pass == under_water_pass)
    draw_with_shader();
  else
    draw_billboards();
}

void array::draw_faded() {
  gfx_device* d = g_app.device;
  if (!d || count <= 0 || !visible || !sort_entries) return;
  // Worked out at each draw, so a change of array_complexity shows at once without waiting for a
  // sort. The draw_all flag is not consulted for plants.
  drawn_count = std::clamp(static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity), 0, count);
  set_quad_states(d, alpha_reference, g_app.ambient_colour, material, day_texture);
  const vec3 eye = camera_position();
  const vec3 origin = world_position();
  const float reach = std::max(radius * radius, 1.0f);
  element_instances& batch = frame_draw_batch();
  batch.clear();
  // Follows the sorted entries, farthest first, so that nearer quads blend over those behind them.
  for (int32_t j = 0; j < drawn_count; ++j) {
    const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
    const vec3 p = positions[e];
    if (p.y < hidden_element_height) continue;
    const vec3 w = origin + p;
    // Fades with the squared distance, which needs no root: with a radius of 100, a plant 50 m
    // away keeps 0.75, or alpha 191, and from 100 m outward it is 0. The plants are thus already
    // invisible where recentring wraps them.
    const float fade = std::max(1.0f - vec3_length_sq(w - eye) / reach, 0.0f);
    const uint32_t alpha = static_cast<uint32_t>(255.0f * fade);
    // Tested at the top of the plant, so one that reaches out of the water leans with the wind.
    const vec3 lean = element_lean(sway_rate, w.y + height, true);
    batch.add(w, element_up(sways, lean, sway_sin[e], scale[e]), alpha, 0);
  }
  draw_element_instances(d, quad, batch, one_by_one);
  restore_quad_states(d);
}

void array::draw_billboards() {
  gfx_device* d = g_app.device;
  if (!d || count <= 0 || !sort_entries) return;
  drawn_count = draw_all ? count
                         : std::clamp(static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity), 0,
                                      count);
  const bool night_look = has_night_texture && scene_lights_on();
  // The night picture is drawn under full ambient light, so its own lit windows or lamps are not
  // darkened by the evening's ambient colour.
  set_quad_states(d, alpha_reference, night_look ? 0xFFFFFFFFu : g_app.ambient_colour, material,
                  night_look ? night_texture : day_texture);
  const vec3 eye = camera_position();
  const vec3 origin = world_position();
  const float fog_top = g_world.fog_alt - g_world.origin_offset.y;
  // Per-element fog is worth its cost only when the fog's top cuts through the array's box; wholly
  // above or below it, one density serves all the elements.
  const bool layered = g_world.camera_above_water && fog_top >= origin.y + box_min.y && fog_top <= origin.y + box_max.y;
  element_instances& batch = frame_draw_batch();
  batch.clear();
  for (int32_t j = 0; j < drawn_count; ++j) {
    const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
    const vec3 p = positions[e];
    if (p.y < hidden_element_height) continue;
    const vec3 w = origin + p;
    if (layered) {
      const float middle = w.y + 0.5f * height;
      const vec3 lean = element_lean(sway_rate, middle, true);
      // In layered fog the elements stand at height scale 1, and both the water test and the fog
      // use the middle of the element as its representative height.
      batch.add(w, element_up(sways, lean, sway_sin[e], 1.0f), 255, layered_fog_density(middle, eye.y, fog_top));
    } else {
      const vec3 lean = element_lean(sway_rate, w.y + height, true);
      batch.add(w, element_up(sways, lean, sway_sin[e], scale[e]), 255, 0);
    }
  }
  uint32_t density = 0;
  // Saved because the one-by-one draw overwrites the density for each layered element.
  d->get_render_state(RS_FOGDENSITY, &density);
  draw_element_instances(d, quad, batch, one_by_one);
  d->set_render_state(RS_FOGDENSITY, density);
  restore_quad_states(d);
}

void array::draw_with_shader() {
  gfx_device* d = g_app.device;
  if (!d || count <= 0 || !visible || !sort_entries) return;
  // Only textured arrays are tested against the view here; those with a model go on regardless.
  if (!model && !in_view()) return;
  if (model)
    drawn_count = std::clamp(static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity), 0, count);
  else
    drawn_count = draw_all ? count
                           : std::clamp(static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity),
                                        0, count);
  const bool under_water = g_app.shadow_mode == under_water_pass;
  gfx_vertex_shader* vs = under_water ? g_world.array_under_water_vertex_shader : g_world.array_shadow_vertex_shader;
  gfx_pixel_shader* ps = under_water ? g_world.array_under_water_pixel_shader : g_world.array_shadow_pixel_shader;
  // Leaves before the first state is set, so there is nothing to restore.
  if (!vs || !ps) return;
  d->set_render_state(RS_ALPHAREF, static_cast<uint32_t>(alpha_reference));
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  if (!model) {
    d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  }
  d->set_material(&material);
  d->set_texture(0, day_texture);
  d->set_fvf(quad_vertex_fvf);
  // The inverse of the squared radius for plants, the same measure draw_faded divides by: 0.0001
  // for a radius of 100. Placed arrays pass 0.
  set_array_program_constants(d, follows_camera ? 1.0f / std::max(radius * radius, 1.0f) : 0.0f);
  if (under_water) {
    set_under_water_constants(d);
  } else {
    d->set_render_state(RS_FOGTABLEMODE, FOG_NONE);
    d->set_render_state(RS_FOGVERTEXMODE, FOG_EXP);
    d->set_render_state(RS_FOGENABLE, 1);
    // One visibility serves the whole array, taken at the middle height of its box. The floor of 1
    // keeps the division below in range.
    const float v = std::max(g_world.visibility_at_altitude(world_y() + 0.5f * (box_min.y + box_max.y)), 1.0f);
    const float air_row[4] = {v, 1, 2.3f / v, 2.7182817f};
    d->set_vertex_shader_constant_f(16, air_row, 1);
    const mat4 light = mat4_transpose(g_world.shadow_view[3] * g_world.shadow_projection[3]);
    // Must follow set_array_program_constants, whose caustics matrix also covers registers 20 and
    // 21.
    d->set_vertex_shader_constant_f(20, &light.m[0][0], 4);
    d->set_texture(1, g_world.shadow_maps[0]);
  }
  d->set_vertex_shader(vs);
  d->set_pixel_shader(ps);
  const vec3 origin = world_position();
  element_instances& batch = frame_draw_batch();
  batch.clear();
  for (int32_t j = 0; j < drawn_count; ++j) {
    const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
    const vec3 p = positions[e];
    if (!model && p.y < hidden_element_height) continue;
    const vec3 w = origin + p;
    const vec3 lean = element_lean(sway_rate, w.y + height, false);
    batch.add(w, element_up(sways, lean, sway_sin[e], scale[e]), 255, 0);
  }
  draw_instances_with_shader(d, quad, batch, under_water, one_by_one, &element_matrix);
  // From here on the fixed pipeline gets back its table fog, default states and empty shader
  // slots; the other draws count on finding them so.
  d->set_render_state(RS_FOGTABLEMODE, FOG_EXP);
  d->set_render_state(RS_FOGVERTEXMODE, FOG_NONE);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
  d->set_texture(1, nullptr);
  d->set_texture(2, nullptr);
  d->set_render_state(RS_ALPHAREF, 1);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  if (!model) {
    d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
  }
}

void array::draw_light_sprites() {
  gfx_device* d = g_app.device;
  if (!d || count <= 0 || !positions) return;
  // Light rows show every element whatever array_complexity says.
  drawn_count = count;
  begin_light_sprites(d);
  const float t = light_sprite_scale(camera_distance);
  // Uses the camera's whole orientation, pitch and roll included, so a sprite faces the viewer
  // squarely, unlike the plants, which only turn about the vertical. The position row is
  // overwritten for each element.
  mat4 m = mat4_scaling(t, t, t) * *g_world.view_globals.world;
  d->set_material(&material);
  d->set_texture(0, day_texture);
  d->set_fvf(quad_vertex_fvf);
  const vec3 origin = world_position();
  auto draw_element = [&](vec3 p) {
    m.m[3][0] = origin.x + p.x;
    m.m[3][1] = origin.y + p.y;
    m.m[3][2] = origin.z + p.z;
    d->set_transform(TS_WORLD, &m);
    d->draw_primitive_up(PT_TRIANGLELIST, 2, quad, sizeof(quad_vertex));
  };
  if (vasi) {
    // Height above the bars over the distance to them, which is compared with the glide slope; the
    // floor of 1 avoids dividing by zero at the array itself.
    const float r = (camera_position().y - origin.y) / std::max(camera_distance, 1.0f);
    for (int bar = 0; bar < 2; ++bar) {
      // With the default slope the limits are about 0.0536 and 0.0686. At 1000 m a camera 60 m up
      // sees the first bar white and the second red; at 50 m up both are red, at 70 m both white.
      const float limit = bar == 0 ? glide_slope - vasi_margin : glide_slope + vasi_margin;
      gfx_material bar_material = material;
      bar_material.diffuse = bar_material.ambient = r < limit ? color4{1, 0, 0, 1} : color4{1, 1, 1, 1};
      d->set_material(&bar_material);
      for (int32_t i = 0; i < count; ++i) {
        vec3 p = positions[static_cast<size_t>(i)];
        // The second bar uses the same positions, raised by one element height.
        if (bar == 1) p.y += height;
        draw_element(p);
      }
    }
  } else if (strobe) {
    // The clamp keeps the index valid when count has shrunk since the position was last advanced.
    const int32_t i = std::clamp(static_cast<int32_t>(strobe_position), 0, count - 1);
    draw_element(positions[static_cast<size_t>(i)]);
  } else if (sorted_positions) {
    // The points are relative to the frame, so the frame's own world matrix places them, in one
    // call for the whole row.
    d->set_transform(TS_WORLD, &world);
    d->set_render_state(RS_POINTSPRITEENABLE, 1);
    d->set_render_state(RS_POINTSCALEENABLE, 1);
    d->set_render_state(RS_POINTSIZE, gfx_float_bits(2.0f));
    d->set_render_state(RS_POINTSIZE_MIN, gfx_float_bits(5.0f));
    d->set_render_state(RS_POINTSCALE_A, gfx_float_bits(0.0f));
    d->set_render_state(RS_POINTSCALE_B, gfx_float_bits(0.0f));
    // With A and B at 0 and C at 1 the point size falls off as one over the distance, like a real
    // object's; the minimum of 5 pixels keeps far lights visible.
    d->set_render_state(RS_POINTSCALE_C, gfx_float_bits(1.0f));
    d->set_fvf(FVF_XYZ);
    // The sorted copy holds the drawn elements; every element of a light
    // array is drawn.
    d->draw_primitive_up(PT_POINTLIST, static_cast<uint32_t>(count), sorted_positions.get(), sizeof(vec3));
    // Point sprites are turned off here because end_light_sprites does not touch these two states.
    d->set_render_state(RS_POINTSPRITEENABLE, 0);
    d->set_render_state(RS_POINTSCALEENABLE, 0);
  }
  end_light_sprites(d);
}
