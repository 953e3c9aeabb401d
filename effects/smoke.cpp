// The smoke emitter: emission, motion of the puffs, burning out, drawing
// and picking.
#include "effects/smoke.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "scene_graph/owned_frames.h"

namespace {

// Alpha from the grey level, colour white.
constexpr int32_t texture_grey_alpha = 2;
// Puffs not yet born wait far below, out of sight.
constexpr float parked_height = -1000000;
constexpr float shortest_life = 0.1f;
// The shortest spacing, s: at the longest smoothed frame (100 ms) a step
// runs at most 101 sub-steps, whatever the sizes and speeds.
constexpr float shortest_spacing = 0.001f;
constexpr int32_t most_sub_steps = 101;
// Puffs fainter than this are not drawn.
constexpr float faintest = 10;

// The quad corners in the order of the template: top-left, top-right,
// bottom-left, bottom-right, bottom-left, top-right.
constexpr float corner_x[6] = {-1, 1, -1, 1, -1, 1};
constexpr float corner_y[6] = {1, 1, -1, -1, -1, 1};
constexpr float corner_u[6] = {0, 1, 0, 1, 0, 1};
constexpr float corner_v[6] = {0, 0, 1, 1, 1, 0};

// Every emitter draws from this one array (main thread only).
std::array<coloured_vertex, 6 * smoke_particle_capacity> batch;

// Truncates first, then clamps: -128 gives 0 and 384 gives 255. colour_of counts on both ends.
uint32_t channel(float v) { return static_cast<uint32_t>(std::clamp(truncate_to_int32(v), 0, 255)); }

}  // namespace

smoke::smoke() {
  type = frame_type_smoke;
  set_name("smoke");
  set_colour(127, 127, 127);
}

smoke::~smoke() { smoke::release(); }

// is_fire has to be set before the call, since the frame's name is chosen from it here. A second
// call parks all puffs again and lets the former texture go before loading.
bool smoke::init(const char* texture_path) {
  for (int32_t k = 0; k < 6; ++k) {
    coloured_vertex& v = quad[static_cast<size_t>(k)];
    v.position = {};
    v.colour = 0xFFFFFFFFu;
    v.u = corner_u[k];
    v.v = corner_v[k];
  }
  for (int32_t i = 0; i < smoke_particle_capacity; ++i) {
    smoke_particle& p = particles[static_cast<size_t>(i)];
    p.index = i;
    p.size = start_size;
    p.position = {0, parked_height, 0};
  }
  set_name(is_fire ? "[Fire]" : "[Smoke]");
  g_app.release_texture(&texture);
  if (texture_path) g_app.load_texture(texture_path, &texture, texture_grey_alpha, true);
  // 25 puffs of start size 2 give a radius of 25 m. update repeats this, because owners change the
  // count while the emitter runs.
  const float r = 0.5f * static_cast<float>(count()) * start_size;
  radius = local_radius = r;
  box_min = local_box_min = {-r, -r, -r};
  box_max = local_box_max = {r, r, r};
  emit_timer = 0;
  particle_count = std::min(particle_count, smoke_particle_capacity);
  initialised = true;
  return true;
}

void smoke::set_colour(float r, float g, float b) {
  colour_r = truncate_to_int32(r);
  colour_g = truncate_to_int32(g);
  colour_b = truncate_to_int32(b);
}

void smoke::release() {
  frame::release();
  g_app.release_texture(&texture);
}

int32_t smoke::count() const { return std::clamp(particle_count, 0, smoke_particle_capacity); }

// This is the time a puff spends in the array: with 25 puffs 0.2 s apart, one is pushed out after
// about 5 s, just as its fade reaches 0. Each puff is judged by the spacing it was born with, so a
// later change of the emitter's spacing does not make older puffs jump in brightness.
float smoke::life_of(const smoke_particle& p) const {
  return std::max(static_cast<float>(count()) * std::min(p.spacing, max_spacing), shortest_life);
}

float smoke::fade_of(const smoke_particle& p) const { return std::max(0.0f, 1 - p.age / life_of(p)); }

bool smoke::colour_of(const smoke_particle& p, uint32_t* out) const {
  const float f = fade_of(p);
  if (is_fire) {
    // White when young, then yellow, orange, red, fading out.
    const float v = 512 * f;
    // At a fade of 1, v is 512 and every channel is full: white. At 0.5, v is 256: alpha and red
    // 255, green 128, blue 0, an orange. At 0.25, v is 128: a half-transparent red. The negated
    // test also turns away a NaN.
    if (!(v >= faintest)) return false;
    const uint32_t a = channel(v);
    *out = a << 24 | a << 16 | channel(v - 128) << 8 | channel(v - 256);
    return true;
  }
  const float alpha = static_cast<float>(colour_a) * f;
  if (!(alpha >= faintest)) return false;
  *out = channel(alpha) << 24 | channel(static_cast<float>(colour_r)) << 16 |
         channel(static_cast<float>(colour_g)) << 8 | channel(static_cast<float>(colour_b));
  return true;
}

int32_t smoke::sub_step_count(float dt) const {
  // A step of 0.05 s at a spacing of 0.02 s gives 2.5, so 3 sub-steps. Below the cap each is
  // shorter than the spacing, so no more than one puff falls due in it, which is all that update
  // makes per sub-step. A NaN or negative quotient gives 1, so the caller can divide by the
  // result.
  const float steps = dt / spacing;
  if (!(steps >= 0)) return 1;
  return steps < most_sub_steps - 1 ? static_cast<int32_t>(std::floor(steps)) + 1 : most_sub_steps;
}

float smoke::sea_height() { return g_world.water_level - g_world.origin_offset.y; }

void smoke::update() {
  if (active && particle_count > 0) {
    particle_count = std::min(particle_count, smoke_particle_capacity);
    const int32_t n = count();
    const float r = 0.5f * static_cast<float>(n) * start_size;
    radius = local_radius = r;
    box_min = local_box_min = {-r, -r, -r};
    box_max = local_box_max = {r, r, r};

    const float dt = std::isfinite(g_world.real_frame_time) ? std::max(g_world.real_frame_time, 0.0f) : 0.0f;
    if (emitting) {
      // One puff for every start size of travel of the emitter or of the
      // smoke. A start size of 0 (or a nonsense one) would emit without
      // end: no spacing is shorter than a millisecond.
      const float v = std::max(speed(), rise_speed + vec3_length(drift));
      // With the default sizes and speeds and the emitter at rest, 1 * 2 / 10 gives 0.2 s, in
      // which a puff rises 2 m, one start size.
      spacing = max_spacing * start_size / std::max(v, 1.0f);
      if (!std::isfinite(spacing) || spacing < shortest_spacing) spacing = shortest_spacing;
    }
    if (fade_rate != 0) {
      // The emitter is spent once new puffs would start at half their life: past 2.5 s for 25
      // puffs 0.2 s apart, which a fade rate of 0.5 reaches in about 5 s.
      if (birth_age > 0.5f * static_cast<float>(n) * spacing)
        remove_pending = true;
      else
        birth_age += fade_rate * dt;
    }

    const int32_t sub_steps = sub_step_count(dt);
    const float h = dt / static_cast<float>(sub_steps);
    // Puff positions are relative to the emitter, so the sea level is brought into the same terms
    // before they are compared.
    const float sea = sea_height() - world_y();
    const vec3 v = velocity();
    // The emitter's own velocity is subtracted because its motion carries the origin of the puffs
    // along; without this the plume would travel with the emitter instead of trailing behind it.
    const vec3 air = (vec3{g_world.wind_x, rise_speed, g_world.wind_z} + drift - v) * h;
    const vec3 water = (vec3{g_world.current_x, rise_speed, g_world.current_z} + drift - v) * h;
    for (int32_t s = 0; s < sub_steps; ++s) {
      for (int32_t i = 0; i < n; ++i) {
        smoke_particle& p = particles[static_cast<size_t>(i)];
        if (emitting) p.size += h * growth;
        p.age += h;
        p.position = p.position + (p.position.y > sea ? air : water);
      }
      emit_timer += h;
      if (emit_timer > spacing && emitting) {
        // The shift runs from the end so that each source is read before it is overwritten; the
        // oldest puff drops out and place 0 becomes free. index is not copied, as it belongs to
        // the place and not to the puff.
        for (int32_t k = n - 1; k >= 1; --k) {
          smoke_particle& to = particles[static_cast<size_t>(k)];
          const smoke_particle& from = particles[static_cast<size_t>(k - 1)];
          to.position = from.position;
          to.size = from.size;
          to.age = from.age;
          to.spacing = from.spacing;
        }
        smoke_particle& born = particles[0];
        const float r1 = random_signed_unit(), r2 = random_signed_unit(), r3 = random_signed_unit();
        born.position = vec3{r1, r2, r3} * (0.5f * start_size);
        born.size = start_size;
        born.age = birth_age;
        born.spacing = spacing;
        emit_timer = 0;
      }
    }
  }
  frame::update();
}

void smoke::render() {
  if (g_app.shadow_mode == 0 || g_world.transparency_pass == 1) return;
  frame::render();
  gfx_device* d = g_app.device;
  const int32_t n = count();
  if (!d || !initialised || !visible || n == 0 || !in_view()) return;
  if (underwater && world_y() > sea_height()) return;

  // The camera's billboard axes; every quad in world coordinates, one draw.
  const mat4& board = *g_world.view_globals.rotation_xy;
  const vec3 right{board.m[0][0], board.m[0][1], board.m[0][2]};
  const vec3 up{board.m[1][0], board.m[1][1], board.m[1][2]};
  const vec3 at = world_position();
  int32_t used = 0;
  // The batch has room for 6 vertices of each of 256 puffs, and count() bounds the loops below, so
  // used cannot pass its end. A puff that is too faint adds nothing.
  const auto put = [&](const smoke_particle& p) {
    uint32_t colour = 0;
    if (!colour_of(p, &colour)) return;
    const vec3 centre = at + p.position;
    for (size_t k = 0; k < 6; ++k) {
      coloured_vertex v = quad[k];
      v.position = centre + right * (corner_x[k] * p.size) + up * (corner_y[k] * p.size);
      v.colour = colour;
      batch[static_cast<size_t>(used++)] = v;
    }
  };
  if (is_fire) {
    for (int32_t i = 0; i < n; ++i) put(particles[static_cast<size_t>(i)]);
  } else {
    // Back to front: from below the newest (lowest) puff is the farthest.
    const mat4& eye = *g_world.view_globals.world;
    if (eye.m[2][1] < 0)
      for (int32_t i = 0; i < n; ++i) put(particles[static_cast<size_t>(i)]);
    else
      for (int32_t i = n - 1; i >= 0; --i) put(particles[static_cast<size_t>(i)]);
  }
  if (used == 0) return;

  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  // Puffs are translucent and overlap: with depth writes on, a nearer quad drawn first would hide
  // the ones behind it.
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
  // Fire is its own light; smoke darkens with the daylight.
  if (is_fire)
    d->set_render_state(RS_LIGHTING, 0);
  else
    d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
  d->set_material(&g_world.white_material);
  d->set_texture(0, texture);
  d->set_fvf(coloured_vertex_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(used / 3), batch.data(), sizeof(coloured_vertex));
  // The render states are put back by hand for whatever draws next. A state added above needs its
  // own line here, in the matching branch if only fire or only smoke sets it.
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
  if (is_fire)
    d->set_render_state(RS_LIGHTING, 1);
  else
    d->set_render_state(RS_AMBIENT, 0);
}

bool smoke::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  const int32_t n = count();
  if (!active || !pickable || n == 0) return frame::intersect_ray(direction, origin, out, distance);
  const vec3 centre = world_position();
  // For a direction of unit length this is the distance from the centre to the line of the ray; a
  // ray passing outside the radius is refused before any quad is tested.
  if (vec3_length(vec3_cross(centre - origin, direction)) > radius) return false;
  // Quads turned by the camera's heading only, as the picking has always
  // seen them.
  const mat4& heading = *g_world.view_globals.rotation_y;
  const vec3 right{heading.m[0][0], heading.m[0][1], heading.m[0][2]};
  const vec3 up{heading.m[1][0], heading.m[1][1], heading.m[1][2]};
  const float corners[2][3][2] = {{{1, -1}, {-1, -1}, {1, 1}}, {{-1, 1}, {1, 1}, {-1, -1}}};
  for (int32_t i = 0; i < n; ++i) {
    const smoke_particle& p = particles[static_cast<size_t>(i)];
    const vec3 c = centre + p.position;
    for (const auto& tri : corners) {
      vec3 q[3];
      for (size_t k = 0; k < 3; ++k) q[k] = c + right * (tri[k][0] * p.size) + up * (tri[k][1] * p.size);
      float dist = 0;
      if (!intersect_ray_triangle(origin, direction, q[0], q[1], q[2], &dist)) continue;
      // A hit counts only with a negative distance. In nearest mode all puffs are tried and the
      // closest hit is kept in g_world; otherwise the first puff hit, newest first, ends the
      // search.
      if (g_world.pick_nearest) {
        if (0 < -dist && -dist < g_world.nearest_distance) {
          g_world.hit_normal = vec3_normalize(vec3_cross(q[2] - q[0], q[1] - q[0]));
          g_world.nearest_distance = -dist;
          *out = this;
        }
      } else if (dist < 0) {
        g_world.hit_normal = vec3_normalize(vec3_cross(q[2] - q[0], q[1] - q[0]));
        *out = this;
        if (distance) *distance = dist;
        return true;
      }
    }
  }
  // Also reached after a hit in nearest mode: the return value then comes from the base class,
  // while the hit itself stands in *out and g_world.
  return frame::intersect_ray(direction, origin, out, distance);
}

hresult create_smoke(frame* parent, smoke** out) {
  if (!out) return E_FAIL;
  return create_owned_frame(parent, out);
}

hresult delete_smoke(smoke*& s) { return delete_owned_frame(s); }
