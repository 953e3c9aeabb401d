// Flames and trails: the cone mesh and its temperature ramp, the ribbon's
// laying and ageing, and their drawing.
#include "effects/flame.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/owned_frames.h"

namespace {

// Builds and draws two effects whose vertices stay in arrays inside the objects. A flame is built
// once in local space; later only its colours and texture v change, while size, offset and flicker
// enter through the matrix at drawing. A trail lives in world space: extend lays section 0, ages
// the ribbon and periodically moves it one place on. A smoking flame drives its own trail by hand.
// Build comes first, and a flame stays black until update_colours has run.
constexpr const char* flame_texture_file = "graphics\\thrust.dds";
constexpr const char* trail_texture_file = "graphics\\trail.dds";
constexpr int32_t texture_plain = 0;

// Head: eight rings from the tip down to the equator, twelve cells round.
constexpr int32_t head_rings = 8;
constexpr int32_t segments = 12;
constexpr float ring_step = math_pi / 16;
constexpr float segment_step = math_pi / 6;
// Tail: from radius 1 at z = 0 to radius 1.25 at z = -3.
constexpr float tail_radius = 1.25f;
constexpr float tail_length = 3;
// A flame cooler than about 1450 K (peak wavelength above 1 micrometre)
// leaves no visible smoke.
constexpr float smoking_wavelength_limit = 1;
// Trail sections are copied back at most every 250 ms; a pause of a second
// lays the whole ribbon afresh at the emitter.
constexpr int32_t trail_shift_ms = 250;
constexpr int32_t trail_restart_ms = 1000;

// Undoes the cone's states. It also runs between the cone's two passes, as the smoke needs
// ordinary blending, fog and lighting. The cull mode is left to the caller.
void restore_draw_states(gfx_device* d) {
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_render_state(RS_LIGHTING, 1);
}

// Nothing of an effect is drawn in the shadow passes, nor in the opaque
// round of a vehicle model.
bool effects_drawn_now() { return g_app.shadow_mode != 0 && g_world.transparency_pass != 1; }

// Half a sine wave: 0 at and outside the band's ends, 255 in the middle. Red, with start 0.40 and
// width 0.55, peaks at 0.675.
uint32_t ramp_channel(float w, float start, float width) {
  const float s = std::sin(math_pi * std::clamp((w - start) / width, 0.0f, 1.0f));
  return static_cast<uint32_t>(static_cast<int32_t>(255 * s)) & 0xFFu;
}

vec3 camera_position() {
  const mat4& eye = *g_world.view_globals.world;
  return {eye.m[3][0], eye.m[3][1], eye.m[3][2]};
}

}  // namespace

// ---------------------------------------------------------------- flame

flame::flame() {
  type = frame_type_flame;
  set_name("flame");
}

flame::~flame() { flame::release(); }

bool flame::build() {
  release();
  // If no trail can be made the pointer stays null and the flame burns without smoke, so later
  // uses test it.
  if (smokes && create_trail(nullptr, &own_trail) == S_OK && own_trail) own_trail->build();

  vertex_count = 0;
  // Appends without a bounds check: 8 x 12 x 6 + 12 x 6 = 648 vertices must fit the array's 720.
  const auto put = [this](float x, float y, float z, float angle) {
    coloured_vertex& v = vertices[static_cast<size_t>(vertex_count++)];
    v.position = {x, y, z};
    v.colour = 0;
    v.u = angle / (2 * math_pi);
    v.v = texture_v_scale * z;
  };
  const auto sphere = [&put](float a, float b) {
    put(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b), a);
  };
  float b = math_pi / 2;
  for (int32_t i = 0; i < head_rings; ++i, b -= ring_step) {
    const float b2 = b - ring_step;
    float a = 0;
    for (int32_t j = 0; j < segments; ++j, a += segment_step) {
      const float a2 = a + segment_step;
      // Both triangles of a cell wind the same way, which the culling passes in render rely on.
      // Their corners alternate between upper and lower ring, the order in which update_colours
      // fills them.
      sphere(a, b);
      sphere(a, b2);
      sphere(a2, b);
      sphere(a2, b2);
      sphere(a2, b);
      sphere(a, b2);
    }
  }
  const auto base = [&put](float a) { put(std::cos(a), std::sin(a), 0, a); };
  const auto end = [&put](float a) { put(tail_radius * std::cos(a), tail_radius * std::sin(a), -tail_length, a); };
  float a = 0;
  for (int32_t j = 0; j < segments; ++j, a += segment_step) {
    const float a2 = a + segment_step;
    base(a);
    end(a);
    base(a2);
    end(a2);
    base(a2);
    end(a);
  }
  scrolled_v = 0;
  g_app.load_texture(flame_texture_file, &texture, texture_plain, true);
  set_name("flame");
  return true;
}

// Writes colours in the order build stored the vertices, so a change to either method's loops
// needs the same change in the other. Call it after each change of peak_wavelength; update does
// not.
void flame::update_colours() {
  // Nine steps up from the peak wavelength (blue-white when hot, red, then
  // black past 0.95 micrometres), with the alpha falling from 255 to 127;
  // the tail's far end keeps the last colour fully transparent.
  std::array<uint32_t, 10> ramp{};
  for (int32_t i = 0; i <= 8; ++i) {
    // Without this floor a very hot flame, with w below 0.3, would turn black. At 0.4 red is 0,
    // green 255 x sin(pi/8) = 97 and blue 255 x sin(pi/3) = 220.
    const float w = std::max(peak_wavelength + 0.03f * static_cast<float>(i), 0.4f);
    const uint32_t red = ramp_channel(w, 0.40f, 0.55f);
    const uint32_t green = ramp_channel(w, 0.35f, 0.40f);
    const uint32_t blue = ramp_channel(w, 0.30f, 0.30f);
    const auto alpha = static_cast<uint32_t>(
        static_cast<int32_t>(127.5f * (1 + std::sin(math_pi / 2 - static_cast<float>(i) * math_pi / 16))));
    ramp[static_cast<size_t>(i)] = (alpha & 0xFFu) << 24 | red << 16 | green << 8 | blue;
  }
  ramp[9] = ramp[8] & 0x00FFFFFFu;

  vertex_count = 0;
  const auto put = [this](uint32_t colour) { vertices[static_cast<size_t>(vertex_count++)].colour = colour; };
  for (size_t i = 0; i < head_rings; ++i)
    for (int32_t j = 0; j < segments; ++j)
      for (int32_t k = 0; k < 3; ++k) {
        put(ramp[i]);
        put(ramp[i + 1]);
      }
  for (int32_t j = 0; j < segments; ++j)
    for (int32_t k = 0; k < 3; ++k) {
      put(ramp[8]);
      put(ramp[9]);
    }
}

void flame::animate() {
  if (smokes && own_trail) {
    // The trail has no parent to hand it a matrix, so it gets the flame's. This precedes the
    // visibility test, so a hidden flame's smoke goes on ageing.
    own_trail->world = world;
    // A cool flame still calls extend, with zero width, so that older smoke keeps ageing. At 1200
    // K the peak is 0.5 x 2898 / 1200 = 1.21, above the limit.
    own_trail->extend(peak_wavelength > smoking_wavelength_limit ? 0 : 1.5f * size_x);
  }
  if (!visible) return;
  const float dv = texture_scroll * g_world.real_frame_time;
  // A NaN added to scrolled_v would never leave it, so such a step is skipped.
  if (!std::isfinite(dv)) return;
  // The texture repeats every unit of v: whole units come off the scroll,
  // so the picture is unchanged and v keeps its precision for ever.
  scrolled_v += dv;
  scrolled_v -= std::floor(scrolled_v);
  const int32_t n = std::clamp(vertex_count, 0, flame_vertex_capacity);
  for (int32_t i = 0; i < n; ++i) {
    coloured_vertex& v = vertices[static_cast<size_t>(i)];
    v.v = texture_v_scale * v.position.z + scrolled_v;
  }
}

void flame::release() {
  // The own trail is not a child: the frame's release would not reach it.
  delete own_trail;
  own_trail = nullptr;
  g_app.release_texture(&texture);
  frame::release();
}

void flame::render() {
  if (!effects_drawn_now()) return;
  frame::render();
  gfx_device* d = g_app.device;
  if (!active || !d) return;
  const int32_t n = std::clamp(vertex_count, 0, flame_vertex_capacity);
  const float k = 1 + flicker * random_signed_unit();
  // Applied left to right: offset, size, then the frame's placement. With offset 1 the tip at z =
  // 1 lands on the frame's origin, and size_z 5 puts the tail's end at (-3 - 1) x 5 = -20, before
  // flicker.
  const mat4 m = mat4_translation(0, 0, -cone_offset) * mat4_scaling(k * size_x, k * size_y, k * size_z) * world;
  const auto cone_states = [&] {
    d->set_transform(TS_WORLD, &m);
    d->set_material(&g_world.white_material);
    d->set_texture(0, texture);
    d->set_render_state(RS_DESTBLEND, BLEND_ONE);
    d->set_render_state(RS_FOGENABLE, 0);
    d->set_render_state(RS_LIGHTING, 0);
    d->set_fvf(coloured_vertex_fvf);
  };
  const auto cone = [&] {
    if (n >= 3)
      d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(n / 3), vertices.data(), sizeof(coloured_vertex));
  };
  // Back faces, the smoke behind them, then the front faces over both.
  cone_states();
  d->set_render_state(RS_CULLMODE, CULL_CW);
  cone();
  if (smokes && own_trail) {
    restore_draw_states(d);
    own_trail->render();
    // The trail has set its own matrix, material and texture, so the cone's must be set again.
    cone_states();
  }
  d->set_render_state(RS_CULLMODE, CULL_CCW);
  cone();
  restore_draw_states(d);
}

void flame::update() { animate(); }

void flame::shift_origin() {
  if (smokes && own_trail) own_trail->shift_origin();
}

// ---------------------------------------------------------------- trail

trail::trail() {
  type = frame_type_trail;
  set_name("trail");
}

trail::~trail() { trail::release(); }

bool trail::build() {
  release();
  for (int32_t k = 0; k < trail_section_count; ++k)
    for (int32_t side = 0; side < 2; ++side) {
      coloured_vertex& v = vertices[static_cast<size_t>(2 * k + side)];
      v.position = {};
      v.colour = 0xFFFFFFFFu;
      v.u = static_cast<float>(side);
      v.v = static_cast<float>(k % 2);
    }
  spread.fill({});
  intensity.fill(0);
  vertex_count = 2 * trail_section_count;
  g_app.load_texture(trail_texture_file, &texture, texture_plain, true);
  set_name("trail");
  return true;
}

// Expects one call a step, since ageing uses the frame time. Section 0 is laid anew at each call
// and so stays with the emitter; the shift at the end leaves a copy as section 1, which then ages
// on its own.
void trail::extend(float h) {
  const float dt = g_world.real_frame_time;
  const vec3 p = world_position();
  const vec3 f = world_forward();
  // One full width behind the origin.
  const vec3 centre = p - f * (2 * h);
  // Square to both the line of sight and the direction of travel, so the ribbon faces the camera.
  // Seen exactly end-on the product is zero, and q is then set to zero instead of dividing by it.
  const vec3 across = vec3_cross(p - camera_position(), f);
  const float length = vec3_length(across);
  const vec3 q = length > 0 && std::isfinite(length) ? across * (1 / length) : vec3{};

  if (h > 0) {
    vertices[0].position = centre + q * h;
    vertices[1].position = centre - q * h;
    spread[0] = q * h;
    intensity[0] = trail_full_intensity;
  } else {
    vertices[0].position = vertices[1].position = centre;
    spread[0] = q;
    intensity[0] = 0;
  }
  // The texture runs along the ribbon, one repeat every two sections.
  vertices[0].v = vertices[2].v == 0 ? 1.0f : 0.0f;
  // Set opposite to section 1 rather than flipped, because section 0 is laid many times between
  // shifts.
  vertices[1].v = vertices[3].v == 0 ? 1.0f : 0.0f;

  const int32_t sections = std::clamp(vertex_count, 0, 2 * trail_section_count) / 2;
  for (int32_t k = 0; k < sections; ++k) {
    float& e = intensity[static_cast<size_t>(k)];
    float alpha = 0;
    // With decay 0.1, 765 falls to 510 in ln 1.5 = 0.4 s, then to 255 in ln 2 / 0.1 = 6.9 s. An
    // invisible section starts at 0 and stays there.
    if (e > 510) {
      alpha = 765 - e;
      e -= dt * e;
    } else {
      alpha = e > 255 ? 255 : e;
      e -= decay * dt * e;
    }
    const uint32_t colour = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(alpha), 0, 255)) << 24 | 0xFFFFFFu;
    vec3& s = spread[static_cast<size_t>(k)];
    // The drift fades over about a second, so a half-width of 1 m grows to nearly 2 m.
    s = s - s * dt;
    coloured_vertex& a = vertices[static_cast<size_t>(2 * k)];
    coloured_vertex& b = vertices[static_cast<size_t>(2 * k + 1)];
    a.position = a.position + s * dt;
    b.position = b.position - s * dt;
    a.colour = b.colour = colour;
  }

  const int32_t t = g_world.now_ms;
  const int32_t n = std::clamp(vertex_count, 0, trail_vertex_capacity);
  // On a new trail last_shift_ms is 0, so once the clock has passed a second the first call also
  // comes here and gathers the sections from the origin.
  if (t - last_shift_ms > trail_restart_ms) {
    for (int32_t i = 0; i < n; ++i) vertices[static_cast<size_t>(i)].position = centre;
    last_shift_ms = t;
  } else if (t - last_shift_ms > trail_shift_ms) {
    // Goes from the oldest end down, so each section is copied before it is overwritten. The last
    // one drops off after 255 moves of at least 250 ms, about 64 s.
    for (int32_t i = n - 1; i >= 2; --i) vertices[static_cast<size_t>(i)] = vertices[static_cast<size_t>(i - 2)];
    for (size_t k = trail_section_count - 1; k >= 1; --k) {
      spread[k] = spread[k - 1];
      intensity[k] = intensity[k - 1];
    }
    last_shift_ms = t;
  }
}

void trail::set_colour(float r, float g, float b) {
  material.diffuse.r = material.ambient.r = r;
  material.diffuse.g = material.ambient.g = g;
  material.diffuse.b = material.ambient.b = b;
}

void trail::release() {
  frame::release();
  g_app.release_texture(&texture);
}

void trail::render() {
  if (!effects_drawn_now()) return;
  frame::render();
  gfx_device* d = g_app.device;
  const int32_t n = std::clamp(vertex_count, 0, trail_vertex_capacity);
  if (!active || !d || n < 3) return;
  // The vertices are already in world coordinates; the frame's own matrix would move them a second
  // time.
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
  // Without depth writes, overlapping sections blend instead of cutting each other out.
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_material(&material);
  d->set_texture(0, texture);
  d->set_fvf(coloured_vertex_fvf);
  d->draw_primitive_up(PT_TRIANGLESTRIP, static_cast<uint32_t>(n - 2), vertices.data(), sizeof(coloured_vertex));
  d->set_render_state(RS_CULLMODE, CULL_CCW);
  d->set_render_state(RS_AMBIENT, 0);
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

void trail::update() { extend(half_width); }

void trail::shift_origin() {
  // Laid sections hang on no matrix, so each vertex must be moved with the origin or the ribbon
  // would jump.
  const vec3 shift = g_world.origin_shift;
  const int32_t n = std::clamp(vertex_count, 0, trail_vertex_capacity);
  for (int32_t i = 0; i < n; ++i) vertices[static_cast<size_t>(i)].position = vertices[static_cast<size_t>(i)].position - shift;
}

// ---------------------------------------------------------------- creation

hresult create_flame(frame* parent, flame** out) {
  if (!out) return E_FAIL;
  return create_owned_frame(parent, out);
}

hresult create_trail(frame* parent, trail** out) {
  if (!out) return E_FAIL;
  return create_owned_frame(parent, out);
}

hresult delete_flame(flame*& f) { return delete_owned_frame(f); }

hresult delete_trail(trail*& t) { return delete_owned_frame(t); }
