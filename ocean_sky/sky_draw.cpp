// Drawing the sky around the camera: the dome (fog toward the horizon and a
// glow about the sun, from the sky programs), the sun as five breathing
// additive layers, the stars, the moon as a disc lit from the true sun
// direction, the light cone seen under water and the lightning bolt. The
// sky is drawn with the view's translation removed, inside the camera's
// near projection (0.1 to 1000 units), so its geometry is a few units big.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "ocean_sky/sky.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_opaque_draws.h"
#include "platform/math/math.h"
#include "scene_graph/light.h"
#include "terrain/terrain_patch.h"

namespace {

constexpr uint32_t sky_fvf = FVF_XYZ | FVF_DIFFUSE;
constexpr uint32_t sprite_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t lit_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
static_assert(sizeof(sky_vertex) == 16 && sizeof(sky_lit_vertex) == 32 && sizeof(sky_sprite_vertex) == 24);

// Dome: ten rings of 18 sectors and a skirt from the horizon down to one
// unit below it, a little wider; sky blue, opaque.
constexpr int dome_rings = 10;
constexpr int dome_sectors = 18;
constexpr float dome_sector_angle = 0.34906587f;  // pi / 9
constexpr float skirt_radius = 1.1f;
constexpr uint32_t dome_colour = 0xFF3F7FFFu;
// Light cone: twelve rings of twelve sectors, white at a quarter alpha.
constexpr int cone_rings = 12;
constexpr int cone_sectors = 12;
constexpr float cone_sector_angle = 0.5235988f;  // pi / 6
constexpr uint32_t cone_colour = 0x40FFFFFFu;
// Moon disc: 8 x 8 cells of half a unit over -2..2.
constexpr int moon_cells = 8;
constexpr float moon_cell = 0.5f;
constexpr float moon_half = 2.0f;
constexpr float moon_distance = 100.0f;
constexpr float moon_light_range = 150.0f;

// Above the fog top the dome's visibility blends over 500 m into clear
// air of 10 km; the glow about the sun grows from 2 km to 4 km of it.
constexpr float fog_blend_height = 500.0f;
constexpr float clear_visibility = 10000.0f;
constexpr float glow_least_visibility = 2000.0f;
constexpr float glow_full_span = 2000.0f;
constexpr float fog_base_height = 100.0f;
constexpr float fog_density_scale = 2.3f;
constexpr float euler = 2.7182817f;
constexpr float least_visibility = 1.0f;

// Sun layers: five, about six units apart, breathing with two phases.
constexpr int sun_layers = 5;
constexpr float sun_spacing = 6.0f;
constexpr float sun_phase_a_rate = 0.5f;  // radians per second
constexpr float sun_phase_b_rate = 1.0f;
constexpr float least_sun_level = 25.0f;
constexpr float full_sun_level = 65.0f;
constexpr float sun_focus_power = 5.0f;
constexpr float two_pi = 6.2831853f;

// The bolt is a quarter of the cloud base wide on each side.
constexpr float bolt_half_width = 0.25f;

vec3 row_of(const mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// A point of a unit cone (height 1 - r at radius r) at a sector angle.
sky_vertex cone_point(float angle, float radius, float height, uint32_t colour) {
  return {radius * std::cos(angle), height, radius * std::sin(angle), colour};
}

// One cell of the cone: sectors a, a + 1 and rings b, b + 1, given as their
// four points.
void put_cell(sky_vertex* v, int32_t* n, const sky_vertex& a_b, const sky_vertex& a_b1, const sky_vertex& a1_b,
              const sky_vertex& a1_b1) {
  v[(*n)++] = a_b;
  v[(*n)++] = a_b1;
  v[(*n)++] = a1_b;
  v[(*n)++] = a1_b1;
  v[(*n)++] = a1_b;
  v[(*n)++] = a_b1;
}

// Rings of a unit cone and, when asked, the skirt below its rim.
int32_t fill_cone(sky_vertex* v, int rings, int sectors, float sector_angle, bool skirt, uint32_t colour) {
  int32_t n = 0;
  const float ring_step = 1.0f / static_cast<float>(rings);
  for (int s = 0; s < sectors; ++s) {
    const float a = static_cast<float>(s) * sector_angle, a1 = static_cast<float>(s + 1) * sector_angle;
    for (int b = 0; b < rings; ++b) {
      const float r = static_cast<float>(b) * ring_step, r1 = static_cast<float>(b + 1) * ring_step;
      put_cell(v, &n, cone_point(a, r, 1.0f - r, colour), cone_point(a, r1, 1.0f - r1, colour),
               cone_point(a1, r, 1.0f - r, colour), cone_point(a1, r1, 1.0f - r1, colour));
    }
  }
  if (skirt) {
    for (int s = 0; s < sectors; ++s) {
      const float a = static_cast<float>(s) * sector_angle, a1 = static_cast<float>(s + 1) * sector_angle;
      put_cell(v, &n, cone_point(a, 1.0f, 0.0f, colour), cone_point(a, skirt_radius, -1.0f, colour),
               cone_point(a1, 1.0f, 0.0f, colour), cone_point(a1, skirt_radius, -1.0f, colour));
    }
  }
  return n;
}

bool build_cone_buffer(gfx_vertex_buffer** buffer, int32_t* count, int32_t capacity, int rings, int sectors,
                       float sector_angle, bool skirt, uint32_t colour, int line) {
  gfx_device* d = g_app.device;
  if (!d) return false;
  if (!g_app.check_hr(d->create_vertex_buffer(static_cast<uint32_t>(capacity) * sizeof(sky_vertex), 0, sky_fvf,
                                              POOL_MANAGED, buffer),
                      "sky", line)) {
    *buffer = nullptr;
    return false;
  }
  void* bits = nullptr;
  if (succeeded((*buffer)->lock(0, 0, &bits, 0)) && bits) {
    *count = fill_cone(static_cast<sky_vertex*>(bits), rings, sectors, sector_angle, skirt, colour);
    (*buffer)->unlock();
  }
  return true;
}

void set_vertex_matrix(gfx_device* d, uint32_t first, const mat4& m) {
  const mat4 t = mat4_transpose(m);
  d->set_vertex_shader_constant_f(first, &t.m[0][0], 4);
}

vec4 light_direction() {
  const gfx_light* l = g_world.sun_light;
  if (!l) return {0.0f, -1.0f, 0.0f, 0.0f};
  return {l->direction.x, l->direction.y, l->direction.z, l->range};
}

}  // namespace

bool sky::build_dome() {
  return build_cone_buffer(&dome_buffer, &dome_vertex_count, dome_vertex_capacity, dome_rings, dome_sectors,
                           dome_sector_angle, true, dome_colour, __LINE__);
}

bool sky::build_light_cone() {
  return build_cone_buffer(&light_cone_buffer, &light_cone_vertex_count, cone_rings * cone_sectors * 6, cone_rings,
                           cone_sectors, cone_sector_angle, false, cone_colour, __LINE__);
}

void sky::build_moon_disc() {
  auto point = [](int c, int w) {
    const float x = -moon_half + static_cast<float>(c) * moon_cell;
    const float y = -moon_half + static_cast<float>(w) * moon_cell;
    // A hemisphere bulging toward the viewer, so the sun lights one side.
    const float nz = std::sqrt(std::max(0.0f, 1.0f - 0.25f * x * x - 0.25f * y * y));
    return sky_lit_vertex{x, y, 0.0f, 0.5f * x, 0.5f * y, nz, (x + moon_half) / 4.0f, (moon_half - y) / 4.0f};
  };
  int32_t n = 0;
  for (int w = 0; w < moon_cells; ++w) {
    for (int c = 0; c < moon_cells; ++c) {
      moon_disc[static_cast<size_t>(n++)] = point(c, w);
      moon_disc[static_cast<size_t>(n++)] = point(c + 1, w);
      moon_disc[static_cast<size_t>(n++)] = point(c + 1, w + 1);
      moon_disc[static_cast<size_t>(n++)] = point(c + 1, w + 1);
      moon_disc[static_cast<size_t>(n++)] = point(c, w + 1);
      moon_disc[static_cast<size_t>(n++)] = point(c, w);
    }
  }
  moon_disc_count = n;
}

void sky::render(int32_t pass) {
  gfx_device* d = g_app.device;
  if (!d) return;
  const bool behind = pass == sky_behind;
  gfx_viewport kept_viewport{};
  d->get_viewport(&kept_viewport);
  if (behind) {
    // Every pixel of the sky at the far depth, where the clear left it, and
    // nothing written.
    gfx_viewport far = kept_viewport;
    far.min_z = far.max_z = 1.0f;
    d->set_viewport(&far);
    d->set_render_state(RS_ZWRITEENABLE, 0);
  }
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  mat4 centred = view;
  centred.m[3][0] = centred.m[3][1] = centred.m[3][2] = 0.0f;
  d->set_transform(TS_VIEW, &centred);
  d->set_transform(TS_PROJECTION, g_world.view_globals.projection_near);

  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, behind ? ZB_TRUE : ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  if (g_app.near_world) draw_dome();
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  draw_sun();
  d->set_render_state(RS_LIGHTING, 1);
  stars.render();
  draw_moon();
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
  if (behind) {
    d->set_render_state(RS_ZWRITEENABLE, 1);
    d->set_viewport(&kept_viewport);
  }
}

void sky::draw_dome() {
  gfx_device* d = g_app.device;
  if (!d || !dome_buffer) return;
  const scene_proxie& w = g_world;
  mat4 world = mat4_identity();
  if (g_app.use_curvature) {
    // The horizon sinks as the camera climbs.
    const double q = static_cast<double>(w.camera_altitude) + earth_radius;
    const double horizon = std::sqrt(std::max(0.0, q * q - earth_radius * earth_radius));
    const float c = std::max(w.globe_altitude, static_cast<float>(horizon));
    world.m[3][1] = c > 0.0f ? -2.0f * w.camera_altitude / c : 0.0f;
  }
  d->set_transform(TS_WORLD, &world);
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  set_vertex_matrix(d, 0, mat4_multiply(mat4_multiply(world, view), projection));

  const float k = std::clamp((w.camera_altitude - w.fog_alt) / fog_blend_height, 0.0f, 1.0f);
  // Situations and peers may give a visibility of 0; the fog formula divides
  // by it.
  const float vis = std::max(least_visibility, (1.0f - k) * w.fog_air + k * clear_visibility);
  const float m = std::clamp((vis - glow_least_visibility) / glow_full_span, 0.0f, 1.0f);
  const float above = std::max(0.0f, w.fog_alt - w.camera_altitude);
  const vec4 constants[5] = {
      {vis, fog_base_height + above, fog_density_scale / vis, euler},
      {static_cast<float>(w.fog_color[0]) / 255.0f, static_cast<float>(w.fog_color[1]) / 255.0f,
       static_cast<float>(w.fog_color[2]) / 255.0f, 1.0f},
      {w.sky_color[0], w.sky_color[1], w.sky_color[2], 1.0f},
      {w.light_color[0], w.light_color[1], w.light_color[2], w.sky_color[1] * m},
      light_direction()};
  d->set_pixel_shader_constant_f(2, &constants[0].x, 5);

  d->set_vertex_shader(g_world.sky_vertex_shader);
  d->set_pixel_shader(g_world.sky_pixel_shader);
  d->set_fvf(sky_fvf);
  d->set_stream_source(0, dome_buffer, 0, sizeof(sky_vertex));
  // The dome is opaque (the program's alpha is f + (1 - f) of two alphas of
  // 1): blending would only read back what it covers, at the cost of a
  // read of every pixel of the screen.
  {
    const gfx_opaque_draws opaque(d);
    d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(dome_vertex_count / 3));
  }
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
}

void sky::draw_sun() {
  gfx_device* d = g_app.device;
  if (!d) return;
  const scene_proxie& w = g_world;
  mat4 m = sun_matrix;
  d->set_texture(0, sun_texture);
  sun_phase_a += sun_phase_a_rate * w.frame_time;
  sun_phase_b += sun_phase_b_rate * w.frame_time;
  if (sun_phase_a > two_pi) sun_phase_a -= two_pi;
  if (sun_phase_b > two_pi) sun_phase_b -= two_pi;

  // Brighter while the camera looks toward the sun (or away from it).
  const vec3 forward = row_of(*w.view_globals.world, 2);
  const vec3 light_forward = scene_light ? row_of(scene_light->world, 2) : row_of(sun_matrix, 2);
  const float focus = std::pow(std::fabs(vec3_dot(forward, light_forward)), sun_focus_power);
  const auto level = static_cast<uint32_t>(std::max(least_sun_level, full_sun_level * focus));
  const uint32_t c = 0xFF000000u | level << 16 | level << 8 | level;
  const sky_sprite_vertex quad[6] = {{-1, -1, 0, c, 0, 0}, {1, -1, 0, c, 1, 0}, {1, 1, 0, c, 1, 1},
                                     {1, 1, 0, c, 1, 1},   {-1, 1, 0, c, 0, 1}, {-1, -1, 0, c, 0, 0}};
  d->set_fvf(sprite_fvf);
  const vec3 toward_viewer = row_of(sun_matrix, 2);
  for (int i = 0; i < sun_layers; ++i) {
    const float e = sun_spacing + std::sin(sun_phase_a + static_cast<float>(i)) + std::sin(sun_phase_b + static_cast<float>(i));
    m.m[3][0] -= e * toward_viewer.x;
    m.m[3][1] -= e * toward_viewer.y;
    m.m[3][2] -= e * toward_viewer.z;
    d->set_transform(TS_WORLD, &m);
    d->draw_primitive_up(PT_TRIANGLELIST, 2, quad, sizeof(sky_sprite_vertex));
  }
  d->set_texture(0, nullptr);
}

void sky::draw_moon() {
  gfx_device* d = g_app.device;
  if (!d || moon_disc_count <= 0) return;
  const scene_proxie& w = g_world;
  mat4 m = moon_matrix;
  m.m[3][0] -= moon_distance * m.m[2][0];
  m.m[3][1] -= moon_distance * m.m[2][1];
  m.m[3][2] -= moon_distance * m.m[2][2];
  // Fog above the camera dims the moon, to nothing with the fog top half the
  // visibility above.
  const float camera_absolute = w.view_globals.world->m[3][1] + w.origin_offset.y;
  const float above = w.fog_alt - camera_absolute;
  const float q = std::clamp(1.0f - 2.0f * above / std::max(least_visibility, w.fog_air), 0.0f, 1.0f);
  d->set_material(&moon_material);
  d->set_texture(0, moon_texture);

  gfx_light sun;
  sun.type = LIGHT_DIRECTIONAL;
  sun.diffuse = {2.0f * q, 2.0f * q, 2.0f * q, 0.0f};
  sun.direction = row_of(sun_matrix, 2);
  sun.range = moon_light_range;
  gfx_light kept;
  bool kept_enabled = false;
  d->get_light(0, &kept);
  d->get_light_enable(0, &kept_enabled);
  d->set_light(0, &sun);
  d->light_enable(0, true);

  d->set_transform(TS_WORLD, &m);
  d->set_fvf(lit_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(moon_disc_count / 3), moon_disc.data(),
                       sizeof(sky_lit_vertex));
  d->set_light(0, &kept);
  d->light_enable(0, kept_enabled);
  d->set_texture(0, nullptr);
}

void sky::render_underwater_light() {
  gfx_device* d = g_app.device;
  if (!d || !light_cone_buffer) return;
  const scene_proxie& w = g_world;
  d->set_transform(TS_PROJECTION, w.view_globals.projection_near);
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_material(&w.plain_material);
  d->set_texture(0, nullptr);

  mat4 world = scene_light ? scene_light->world : sun_matrix;
  world.m[3][0] = w.view_globals.world->m[3][0];
  world.m[3][1] = w.view_globals.world->m[3][1];
  world.m[3][2] = w.view_globals.world->m[3][2];
  d->set_transform(TS_WORLD, &world);
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  set_vertex_matrix(d, 0, mat4_multiply(mat4_multiply(world, view), projection));
  set_vertex_matrix(d, 4, world);
  // Fades to nothing two visibilities under the surface.
  const float s = 2.0f * w.fog_sea;
  const float strength = (s + w.camera_height_above_sea) / std::max(1.0f, s);
  const vec4 constants[2] = {{w.light_color[0], w.light_color[1], w.light_color[2], strength}, light_direction()};
  d->set_pixel_shader_constant_f(5, &constants[0].x, 2);

  d->set_vertex_shader(w.light_cone_vertex_shader);
  d->set_pixel_shader(w.light_cone_pixel_shader);
  d->set_fvf(sky_fvf);
  d->set_stream_source(0, light_cone_buffer, 0, sizeof(sky_vertex));
  d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(light_cone_vertex_count / 3));
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);

  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_transform(TS_PROJECTION, w.view_globals.projection);
}

void sky::render_lightning() {
  gfx_device* d = g_app.device;
  if (!d) return;
  scene_proxie& w = g_world;
  mat4 world = *w.view_globals.rotation_y;
  world.m[3][0] = strike_x;
  world.m[3][2] = strike_z;
  float ground = 0.0f;
  w.ground_altitude(strike_x, strike_z, &ground);
  const float top = w.cloud_base - w.origin_offset.y;
  const float half = bolt_half_width * w.cloud_base;
  const uint32_t c = flash_color;
  const sky_sprite_vertex strip[4] = {
      {half, ground, 0, c, 1, 1}, {-half, ground, 0, c, 0, 1}, {half, top, 0, c, 1, 0}, {-half, top, 0, c, 0, 0}};
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_texture(0, lightning_textures[static_cast<size_t>((strike_texture % lightning_texture_count + lightning_texture_count) % lightning_texture_count)]);
  d->set_fvf(sprite_fvf);
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, strip, sizeof(sky_sprite_vertex));
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZWRITEENABLE, 1);
}
