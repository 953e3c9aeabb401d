// The decal: look, sway and blinking, the light sprite, the model within
// the model detail distance and the billboard beyond it, picking.
#include "terrain/decal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "terrain/array_frames_draw.h"

namespace {

constexpr float full_turn = 6.2831855f;
constexpr int32_t impostor_interval_ms = 200;
constexpr int32_t under_water_pass = 2;
constexpr int32_t shadow_map_pass = 0;

// This matrix holds its translation in row 3, and light_sprite_matrix also takes its orientation
// from it, so it places the camera in the world and is not the inverse used for viewing.
vec3 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

// Finds ".x" anywhere in the name, in either case, so "tree.X" and "a.xyz" both match. Only the
// first frame_name_size - 1 characters are looked at.
bool names_model(const char* path) {
  char lower[frame_name_size] = {};
  for (size_t i = 0; path[i] && i + 1 < sizeof lower; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
  return std::strstr(lower, ".x") != nullptr;
}

bool has_impostor(const mesh* m) { return m && m->impostor_slot && *m->impostor_slot; }

}  // namespace

decal::decal() {
  type = frame_type_decal;
  set_name("decal");
  // The random angle keeps decals from swaying in step. Sine and cosine start on a circle of
  // radius 0.5, which update then follows.
  const float phase = static_cast<float>(random_next()) / static_cast<float>(random_max) * full_turn;
  sway_sin = 0.5f * std::sin(phase);
  sway_cos = 0.5f * std::cos(phase);
  model_scale = mat4_identity();
}

decal::~decal() { decal::release(); }

// Set width and height before this call, as the model scale and the quad are derived from them.
// False means only a null path: a texture's load result is not reported.
bool decal::load(const char* path) {
  if (!path) return false;
  if (names_model(path)) {
    alpha_reference = 8;
    set_name(path);
    g_world.find_or_load_mesh(&model, path);
    if (model) {
      if (!has_impostor(model)) model->create_impostor();
      const vec3 extent = model->local_box_max - model->local_box_min;
      // Stretches the model's box to width x height x width: a 2 x 4 x 2 box on a 10 x 10 decal
      // scales by 5, 2.5 and 5. The 0.001 floor keeps a flat model from dividing by zero.
      model_scale = mat4_scaling(width / std::max(extent.x, 0.001f), height / std::max(extent.y, 0.001f),
                                 width / std::max(extent.z, 0.001f));
    }
  }
  if (!model) {
    set_name(path);
    g_app.load_texture(path, &day_texture, 1, true);
    char night[utilities::variant_size] = {};
    // A path that does not fit is skipped, since a shortened one would name another file.
    if (std::strlen(path) < sizeof night) {
      std::snprintf(night, sizeof night, "%s", path);
      if (utilities::find_night_variant(night, sizeof night)) {
        has_night_texture = true;
        g_app.load_texture(night, &night_texture, 1, true);
      }
    }
  }
  build_quad();
  return true;
}

// Call again after changing width or height. The clamps come first because the rate, quad, radius
// and boxes all follow from them. The box uses the width for its depth too, as the quad turns
// about its upright axis.
void decal::build_quad() {
  width = std::max(width, least_element_size);
  height = std::max(height, least_element_size);
  sway_rate = element_sway_rate(height);
  build_element_quad(quad, width, height);
  frame::radius = std::max(height, 0.5f * width);
  box_min = local_box_min = {-0.5f * width, 0, -0.5f * width};
  box_max = local_box_max = {0.5f * width, height, 0.5f * width};
}

void decal::set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
  const color4 c{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 static_cast<float>(a) / 255.0f};
  material.diffuse = material.ambient = c;
}

// With a model, day_texture is only borrowed from the mesh's impostor slot (see render), so the
// mesh alone is released. Clearing the pointers lets release run again from the destructor.
void decal::release_look() {
  if (model) {
    g_world.release_mesh(model);
    model = nullptr;
  } else {
    if (day_texture) g_app.release_texture(&day_texture);
    if (night_texture) g_app.release_texture(&night_texture);
  }
  day_texture = night_texture = nullptr;
  has_night_texture = false;
}

void decal::release() {
  frame::release();
  release_look();
}

// ---------------------------------------------------------------- update

void decal::update() {
  if (active) {
    // The sine step uses the cosine just changed. Using the old one would make the swing grow a
    // little with each frame.
    const float k = element_sway_step(g_world.frame_time, sway_rate);
    sway_cos -= k * sway_sin;
    sway_sin += k * sway_cos;
    // The next change is counted from now, so a long frame causes one change and no catching up.
    // Lit at 5000 ms, it goes dark at the first update after 6000 ms.
    if (blinks && next_blink_time < g_world.now_ms) {
      blink_on = !blink_on;
      next_blink_time = g_world.now_ms + (blink_on ? decal_blink_on_ms : decal_blink_off_ms);
    }
    if (model) {
      if (!has_impostor(model)) model->create_impostor();
      // The distance is added to the interval as milliseconds, so far models refresh less often:
      // at distance 300 the impostor is redrawn after more than 200 + 300 = 500 ms.
      if (camera_distance < static_cast<float>(g_world.now_ms - next_impostor_time)) {
        model->update_impostor();
        next_impostor_time = g_world.now_ms + impostor_interval_ms;
      }
    }
  }
  frame::update();
}

// ---------------------------------------------------------------- render

mat4 decal::light_sprite_matrix() const {
  const float t = light_sprite_scale(camera_distance);
  mat4 m = mat4_scaling(t, t, t) * *g_world.view_globals.world;
  const float half = 0.5f * t * height;
  vec3 to_camera = camera_position() - world_position();
  to_camera.y = 0;
  const float l = vec3_length(to_camera);
  // A camera straight above or below leaves no horizontal direction, and the sprite then gets no
  // pull instead of a division by zero.
  const vec3 dir = l > 0 ? to_camera * (1.0f / l) : vec3{0, 0, 0};
  m.m[3][0] = world_x() + dir.x * half;
  // The quad rises from its base, so lowering it by half its scaled height centres the light on
  // the frame's position.
  m.m[3][1] = world_y() - half;
  m.m[3][2] = world_z() + dir.z * half;
  return m;
}

void decal::render() {
  frame::render();
  // Fetched again on every render, so the billboard follows the slot if its texture is replaced.
  if (model && model->impostor_slot) day_texture = *model->impostor_slot;
  if (!visible) return;
  gfx_device* d = g_app.device;
  if (!d) return;
  // A light shows only while the scene's lights are on.
  if (light_mode) {
    if (!scene_lights_on()) return;
    if (g_app.shadow_mode == shadow_map_pass || g_world.transparency_pass == 1) return;
    if (blinks && !blink_on) return;
    draw_light_sprite();
    return;
  }
  const bool under_water = g_app.shadow_mode == under_water_pass;
  if (under_water) {
    const float k = g_app.light_level;
    const vec3 base{static_cast<float>(g_world.sea_r) * k, static_cast<float>(g_world.sea_g) * k,
                    static_cast<float>(g_world.sea_b) * k};
    const vec3 deep{0.1f * base.x, 0.25f * base.y, 0.5f * base.z};
    const vec3 to_camera = vec3_normalize(camera_position() - world_position());
    // The weight is 0 for a camera level with or below the decal and 1 for one straight above.
    // With a sea colour of 100, 100, 100 at light level 1, a weight of 0.5 gives 55, 62, 75.
    const float t = std::max(to_camera.y, 0.0f);
    const vec3 c = base + (deep - base) * t;
    auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu; };
    d->set_render_state(RS_FOGCOLOR, 0xFF000000u | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z));
  }
  if (model && camera_distance < model_detail_distance())
    draw_model();
  else
    draw_billboard();
  // The water's colour was for this decal only.
  if (under_water) d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
}

void decal::draw_light_sprite() {
  gfx_device* d = g_app.device;
  begin_light_sprites(d);
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  d->set_material(&material);
  d->set_texture(0, day_texture);
  d->set_fvf(quad_vertex_fvf);
  const mat4 m = light_sprite_matrix();
  d->set_transform(TS_WORLD, &m);
  d->draw_primitive_up(PT_TRIANGLELIST, 2, quad, sizeof(quad_vertex));
  end_light_sprites(d);
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
}

void decal::draw_model() {
  // Row vectors: the scale applies first, then the frame's placement.
  mat4 w = model_scale * world;
  if (sways) {
    const float m = model_scale.m[1][1];
    const float a = 0.05f * sway_rate;
    vec3 lean;
    // Once the sea covers the decal's top, the surge current bends it instead of the wind.
    if (world_sea_level() > world_y() + height)
      lean = vec3{g_world.surge_current_x, 0, g_world.surge_current_z} * m;
    else
      lean = vec3{g_world.wind_x, 0, g_world.wind_z} * (a * m);
    // Replacing the up row shears the model, so its foot stays put and higher points move further.
    // The factor runs from about 0.5 to 1.5, so it leans downwind and does not swing back past
    // upright. Wind 10, rate 1 and scale 2.5 give a lean of 0.63 to 1.88 per model unit.
    w.m[1][0] = lean.x * (sway_sin + 1.0f);
    w.m[1][1] = m;
    w.m[1][2] = lean.z * (sway_sin + 1.0f);
  }
  if (g_app.shadow_mode == under_water_pass)
    model->draw_with_effect(w);
  else
    model->draw_at(w);
}

void decal::draw_billboard() {
  gfx_device* d = g_app.device;
  // The night texture is drawn with white ambient so that it keeps its own brightness when the
  // scene is dark.
  const bool night_look = has_night_texture && scene_lights_on();
  set_quad_states(d, alpha_reference, night_look ? 0xFFFFFFFFu : g_app.ambient_colour, material,
                  night_look ? night_texture : day_texture);
  vec3 up{0, 1, 0};
  if (sways) {
    vec3 lean;
    if (world_sea_level() > world_y() + height)
      lean = {g_world.surge_current_x, 0, g_world.surge_current_z};
    else
      lean = vec3{g_world.wind_x, 0, g_world.wind_z} * (0.05f * sway_rate);
    up = element_up(true, lean, sway_sin, 1.0f);
  } else {
    up = element_up(false, {}, 0, 1.0f);
  }
  const mat4 m = element_matrix_from(world_position(), up);
  d->set_transform(TS_WORLD, &m);
  d->draw_primitive_up(PT_TRIANGLELIST, 2, quad, sizeof(quad_vertex));
  restore_quad_states(d);
}

// ---------------------------------------------------------------- picking

bool decal::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable) return frame::intersect_ray(direction, origin, out, distance);
  const vec3 offset = world_position() - origin;
  // The cross product's length is the ray's distance from the frame's origin only if direction has
  // unit length.
  if (vec3_length(vec3_cross(offset, direction)) > frame::radius) return false;
  // Picking uses the camera-facing sprite quad for every kind of decal, models and billboards
  // included.
  const mat4 m = light_sprite_matrix();
  for (int t = 0; t < 2; ++t) {
    vec3 v[3];
    for (int c = 0; c < 3; ++c) {
      const quad_vertex& q = quad[t * 3 + c];
      transform_point(&v[c], {q.x, q.y, q.z}, m);
    }
    float hit = 0;
    if (!intersect_ray_triangle(origin, direction, v[0], v[1], v[2], &hit)) continue;
    const vec3 normal = vec3_normalize(vec3_cross(v[1] - v[0], v[2] - v[0]));
    // Hits ahead of the origin have a negative value here. In nearest mode a closer hit is stored
    // in g_world and the search goes on through the base call, so nearest_distance must start
    // large. Otherwise the first hit ends the search.
    if (g_world.pick_nearest) {
      if (-hit > 0 && -hit < g_world.nearest_distance) {
        g_world.hit_normal = normal;
        g_world.nearest_distance = -hit;
        if (out) *out = this;
      }
    } else if (hit < 0) {
      g_world.hit_normal = normal;
      if (out) *out = this;
      if (distance) *distance = hit;
      return true;
    }
  }
  return frame::intersect_ray(direction, origin, out, distance);
}

hresult create_decal(frame* parent, decal** out) { return create_owned_frame(parent, out); }
