// The globe: the cap of the earth visible from the camera, its earth
// textures, the atmosphere ring and their draws through the globe programs.
#include "ocean_sky/globe.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"

namespace {

constexpr uint32_t globe_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
constexpr uint32_t ring_fvf = FVF_XYZ | FVF_DIFFUSE;
// The strides have to match the vertex formats: eight floats for the globe, three floats and a
// packed colour for the ring.
static_assert(sizeof(globe_vertex) == 32 && sizeof(ring_vertex) == 16);
constexpr int globe_vs_id = 386;
constexpr int ring_vs_id = 394;
constexpr int globe_ps_id = 360;
constexpr int32_t rebuild_interval_ms = 1000;
constexpr double half_pi = 1.5707963267948966;
constexpr double pi = 3.141592653589793;
// Cells of the cap: n from 24 at sea level down toward 6 far away.
constexpr double grid_scale = 18.0;
// The root of radius over centre distance is at most 1, so n is at most 18 + 6 = 24. That bounds
// the cap at 49 points a side and 48 * 48 * 6 = 13824 vertices, which the capacities have to hold.
constexpr double least_grid = 6.0;
// Near a pole the longitude step widens by 1 / cos(latitude), up to this.
constexpr double least_cosine = 0.01;

// The atmosphere: three rings (inner edge below the horizon, middle, outer
// edge a hundredth of the scaled radius up), 72 segments of 5 degrees.
constexpr int ring_segments = 72;
constexpr float ring_step = 0.0872664675f;  // 5 degrees
constexpr float ring_radius[3] = {0.99f, 1.01f, 1.05f};
constexpr float ring_height[3] = {-0.01f, 0.5f, 1.0f};
// The top byte falls from FF through A0 to 00, fading the ring out toward its outer edge.
constexpr uint32_t ring_colour[3] = {0xFFACD3EAu, 0xA02A5499u, 0x00000080u};
constexpr float ring_height_share = 0.01f;
constexpr float ring_light_offset = 0.5f;
// The globe's light: at least a fifth of full everywhere.
constexpr float globe_light_floor = 0.2f;
// The puff texture drifts two repeats an hour, the cloud picture one every 32.
constexpr float puff_drift_per_hour = 2.0f;
constexpr float cloud_drift_hours = 32.0f;
constexpr float limb_haze_scale = 5.0f;

// Loading order with the start-up lines; the index is the texture stage.
constexpr int colour_stage = 0, bump_stage = 1, night_stage = 2, clouds_stage = 3, smoke_stage = 4,
              ripples_stage = 5, mask_stage = 6, lights_stage = 7;
constexpr struct {
  int stage;
  const char* path;
  const char* status;
} earth_textures[globe_texture_count] = {
    {colour_stage, "graphics\\earth_text.jpg", "Loading Earth Texture"},
    {mask_stage, "graphics\\earth_mask.jpg", "Loading Earth Mask"},
    {night_stage, "graphics\\earth_night.jpg", "Loading Earth Night"},
    {clouds_stage, "graphics\\earth_clouds.jpg", "Loading Earth Clouds"},
    {bump_stage, "graphics\\earth_dtm.jpg", "Loading Earth Bump"},
    {ripples_stage, "graphics\\earth_ripples.jpg", "Loading Earth Ripples"},
    {lights_stage, "graphics\\earth_lights.jpg", "Loading Earth Lights"},
    {smoke_stage, "graphics\\earth_smoke.jpg", "Loading Earth Puffs"},
};

// Fills four registers from `first`. Transposing puts each matrix column into one register, so a
// program can form an output component with a single dot product.
void set_vertex_matrix(gfx_device* d, uint32_t first, const mat4& m) {
  const mat4 t = mat4_transpose(m);
  d->set_vertex_shader_constant_f(first, &t.m[0][0], 4);
}

// Without a sun light the light shines straight down, so the programs still get a usable
// direction.
vec3 light_direction() {
  const gfx_light* l = g_world.sun_light;
  return l ? l->direction : vec3{0.0f, -1.0f, 0.0f};
}

}  // namespace

globe::globe() : globe_matrix(mat4_identity()), ring_matrix(mat4_identity()) {}

globe::~globe() { release(); }

// Old pointers are overwritten here, not released, so release() has to come before a second call.
// It also clears textures_loaded, which makes the next update fill the emptied slots. The shaders
// are loaded after both buffers exist.
void globe::init_device_objects() {
  gfx_device* d = g_app.device;
  if (!d) return;
  textures = {};
  globe_buffer = ring_buffer = nullptr;
  if (failed(d->create_vertex_buffer(globe_vertex_capacity * sizeof(globe_vertex), 0, globe_fvf, POOL_MANAGED,
                                     &globe_buffer))) {
    globe_buffer = nullptr;
    return;
  }
  if (failed(d->create_vertex_buffer(ring_vertex_capacity * sizeof(ring_vertex), 0, ring_fvf, POOL_MANAGED,
                                     &ring_buffer))) {
    ring_buffer = nullptr;
    return;
  }
  fill_ring();
  load_shaders();
}

// Creates the shaders that are still null, so a repeated call keeps the existing ones and tries
// the failed ones again.
void globe::load_shaders() {
  gfx_device* d = g_app.device;
  if (!d) return;
  if (!globe_vertex_shader && failed(d->create_vertex_shader_from_resource(globe_vs_id, &globe_vertex_shader)))
    globe_vertex_shader = nullptr;
  if (!ring_vertex_shader && failed(d->create_vertex_shader_from_resource(ring_vs_id, &ring_vertex_shader)))
    ring_vertex_shader = nullptr;
  if (!globe_pixel_shader && failed(d->create_pixel_shader_from_resource(globe_ps_id, &globe_pixel_shader)))
    globe_pixel_shader = nullptr;
}

// Writes a ring of unit size that render_atmosphere scales and places, so it needs no rebuilding
// as the camera moves. Two bands of 72 quads with six vertices each make 864 vertices. If the lock
// fails, the vertex count keeps its old value.
void globe::fill_ring() {
  if (!ring_buffer) return;
  void* bits = nullptr;
  if (failed(ring_buffer->lock(0, 0, &bits, 0)) || !bits) return;
  auto* v = static_cast<ring_vertex*>(bits);
  auto q = [](int k, float t) {
    return ring_vertex{ring_radius[k] * std::cos(t), ring_height[k], ring_radius[k] * std::sin(t), ring_colour[k]};
  };
  int32_t n = 0;
  for (int b = 0; b < 2; ++b) {
    for (int g = 0; g < ring_segments; ++g) {
      const float t = static_cast<float>(g) * ring_step, t1 = t + ring_step;
      v[n++] = q(b, t);
      v[n++] = q(b + 1, t);
      v[n++] = q(b, t1);
      v[n++] = q(b + 1, t1);
      v[n++] = q(b, t1);
      v[n++] = q(b + 1, t);
    }
  }
  ring_buffer->unlock();
  ring_vertex_count = n;
}

void globe::load_earth_textures() {
  // The splash is closed at the end if it was opened here; one that was already up belongs to the
  // caller and stays.
  const bool screen_was_up = g_overlay.loading_screen_active || g_overlay.gdi_splash_open;
  if (!screen_was_up) g_overlay.show_splash();
  for (const auto& t : earth_textures) {
    g_world.print_status("%s", t.status);
    gfx_texture*& slot = textures[static_cast<size_t>(t.stage)];
    if (slot) continue;
    if (t.stage == bump_stage)
      g_app.load_bump_map(t.path, &slot, false);
    else
      g_app.load_texture_uncached(t.path, &slot);
  }
  // Set even when a picture failed to load, so update does not repeat the whole loading every
  // frame.
  textures_loaded = 1;
  if (!screen_was_up && (g_overlay.loading_screen_active || g_overlay.gdi_splash_open)) g_overlay.close_splash();
}

void globe::update() {
  if (!textures_loaded) load_earth_textures();
  // last_build moves on when a build succeeds, so a failed lock is tried again at the next update
  // instead of a second later.
  if (g_world.now_ms - last_build > rebuild_interval_ms) build_cap();
}

// Builds a latitude and longitude grid centred under the camera and reaching to the horizon, and
// stores the sizes that both draws use. The vertices are relative to the earth's centre;
// render_globe turns and places them.
void globe::build_cap() {
  if (!globe_buffer) return;
  const scene_proxie& w = g_world;
  // Double precision: the cap's size is the small difference of two squares
  // of the earth's radius.
  const double r = radius;
  const double d = std::fabs(static_cast<double>(w.camera_altitude)) + r;
  // The line of sight touches the sphere at a right angle, which gives the horizon distance h and
  // the angle a at the earth's centre. For a radius of 6371 km and a camera at 10 km, h is about
  // 357 km and a about 0.056 rad.
  const double h = std::sqrt(std::max(0.0, d * d - r * r));
  const double a = std::atan2(h, r);
  const double lon = static_cast<double>(w.camera_east) / 57.29578;
  const double lat = static_cast<double>(w.camera_north) / 57.29578;
  // Higher up the grid gets coarser: at a centre distance of four radii n is 0.5 * 18 + 6 = 15.
  const int n = static_cast<int>(std::sqrt(r / std::max(r, d)) * grid_scale + least_grid);
  const double lat_step = a / n;
  // Shrinks the earth until its horizon lies at half the far distance, so the far plane does not
  // cut it. With h at 357 km and a far distance of 40 km the scale is about 0.056; it does not
  // exceed 1.
  const double s = std::min(1.0, 0.5 * static_cast<double>(w.far_distance) / std::max(h, 1.0));
  double lon_step;
  if (lat - n * lat_step < -half_pi || lat + n * lat_step > half_pi) {
    // Past a pole the longitudes go all the way round.
    lon_step = pi / n;
  } else {
    // The cap's edge nearest a pole needs the widest longitude step. With that edge at 60 degrees
    // the cosine is 0.5 and the step is twice the latitude step. The second limit stops the grid
    // at 90 degrees either side.
    const double c = std::max(least_cosine, std::min(std::cos(lat - a), std::cos(lat + a)));
    lon_step = std::min(lat_step / c, half_pi / n);
  }
  centre_distance = static_cast<float>(d);
  horizon_angle = static_cast<float>(a);
  horizon_distance = static_cast<float>(h);
  scale = static_cast<float>(s);
  scaled_radius = static_cast<float>(s * r);
  half_cells = n;

  const int points = 2 * n + 1;
  std::array<double, globe_grid_capacity> phi{}, lambda{};
  row_clamped = {};
  for (int i = 0; i < points; ++i) {
    const double p = lat - n * lat_step + i * lat_step;
    // Rows beyond a pole collapse onto it and are flagged. A strip with one flagged edge still
    // closes the cap at the pole; one with both edges flagged has no height and is skipped below.
    phi[static_cast<size_t>(i)] = std::clamp(p, -half_pi, half_pi);
    row_clamped[static_cast<size_t>(i)] = p < -half_pi || p > half_pi ? 1 : 0;
  }
  // Longitudes run on past 180 degrees instead of jumping back, so no cell spans the whole
  // picture: 190 degrees gives u = 1.028, which relies on the texture repeating.
  for (int j = 0; j < points; ++j) lambda[static_cast<size_t>(j)] = lon - n * lon_step + j * lon_step;
  // Latitude and longitude 0 lie on +y, east is toward +x and north toward +z. The normal is the
  // position itself, not unit length, which is why render_globe turns on normal scaling. v runs
  // from 0 at the north pole to 1 at the south pole.
  auto vertex = [&](int i, int j) {
    const double f = phi[static_cast<size_t>(i)], l = lambda[static_cast<size_t>(j)];
    const auto x = static_cast<float>(s * r * std::sin(l) * std::cos(f));
    const auto y = static_cast<float>(s * r * std::cos(l) * std::cos(f));
    const auto z = static_cast<float>(s * r * std::sin(f));
    return globe_vertex{x, y, z, x, y, z, static_cast<float>(l / (2.0 * pi) + 0.5), static_cast<float>(0.5 - f / pi)};
  };

  void* bits = nullptr;
  if (failed(globe_buffer->lock(0, 0, &bits, 0)) || !bits) return;
  auto* v = static_cast<globe_vertex*>(bits);
  int32_t count = 0;
  for (int i = 0; i < 2 * n; ++i) {
    if (row_clamped[static_cast<size_t>(i)] && row_clamped[static_cast<size_t>(i + 1)]) continue;
    for (int j = 0; j < 2 * n; ++j) {
      // Both triangles of a cell run round in the same direction, so culling treats them alike.
      v[count++] = vertex(i, j);
      v[count++] = vertex(i + 1, j);
      v[count++] = vertex(i, j + 1);
      v[count++] = vertex(i + 1, j + 1);
      v[count++] = vertex(i, j + 1);
      v[count++] = vertex(i + 1, j);
    }
  }
  globe_buffer->unlock();
  triangle_count = count / 3;
  last_build = w.now_ms;
}

// Reads globe_matrix, so render_globe has to place the globe first. The light is brought into view
// space to match the globe-to-view matrix in registers 8 to 11.
void globe::set_shader_constants() {
  gfx_device* d = g_app.device;
  const scene_proxie& w = g_world;
  const mat4& view = *w.view_globals.view;
  const mat4 globe_view = mat4_multiply(globe_matrix, view);
  set_vertex_matrix(d, 0, mat4_multiply(globe_view, *w.view_globals.projection));
  // The second entry is unused by the program; it must not divide by zero.
  const float divisor = scale * horizon_distance - scale * w.camera_altitude;
  const vec4 c7{scale * w.camera_altitude, divisor != 0.0f ? 1.0f / divisor : 0.0f,
                scaled_radius != 0.0f ? limb_haze_scale / scaled_radius : 0.0f, 0.0f};
  d->set_vertex_shader_constant_f(7, &c7.x, 1);
  set_vertex_matrix(d, 8, globe_view);
  const vec3 l = vec3_transform_normal(light_direction(), view);
  // At 16 h the puffs have drifted 32 repeats and the cloud picture half of one.
  const vec4 pixel[3] = {{l.x, l.y, l.z, globe_light_floor},
                         {puff_drift_per_hour * w.time_of_day, 0, 0, 0},
                         {w.time_of_day / cloud_drift_hours, 0, 0, 0}};
  d->set_pixel_shader_constant_f(4, &pixel[0].x, 3);
}

void globe::render_globe() {
  gfx_device* d = g_app.device;
  if (!d || !globe_buffer) return;
  const scene_proxie& w = g_world;
  const float lon = w.camera_east / 57.29578f, lat = w.camera_north / 57.29578f;
  // The camera's geographic point to the top (+y), the north pole toward +z,
  // the centre of the scaled earth s x d below the camera.
  globe_matrix = mat4_rotation_yaw_pitch_roll(0.0f, -lat, lon);
  const mat4& camera = *w.view_globals.world;
  globe_matrix.m[3][0] = camera.m[3][0];
  // The centre lies below the camera by the scaled centre distance, and the vertices carry the
  // same scale, so the globe shrinks about the camera and keeps its apparent size and horizon.
  globe_matrix.m[3][1] = camera.m[3][1] - scale * centre_distance;
  globe_matrix.m[3][2] = camera.m[3][2];
  d->set_transform(TS_WORLD, &globe_matrix);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  // The shrunken globe stands much nearer than the real earth; if it wrote depth, it could hide
  // scenery drawn later.
  d->set_render_state(RS_ZWRITEENABLE, 0);
  set_shader_constants();
  d->set_vertex_shader(globe_vertex_shader);
  d->set_pixel_shader(globe_pixel_shader);
  d->set_material(&w.plain_material);
  for (int i = 0; i < globe_texture_count; ++i)
    d->set_texture(static_cast<uint32_t>(i), textures[static_cast<size_t>(i)]);
  d->set_fvf(globe_fvf);
  d->set_stream_source(0, globe_buffer, 0, sizeof(globe_vertex));
  // The count is zero until the first successful build, so an unfilled buffer is not drawn.
  if (triangle_count > 0) d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(triangle_count));
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
  // The other passes expect the stages past the first empty.
  for (int i = 1; i < globe_texture_count; ++i) d->set_texture(static_cast<uint32_t>(i), nullptr);
  d->set_render_state(RS_NORMALIZENORMALS, 0);
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

// Lays the ring round the circle where the sight lines touch the earth. It has to follow
// render_globe in the frame, because the program gets the earth's centre from globe_matrix.
void globe::render_atmosphere() {
  gfx_device* d = g_app.device;
  if (!d || !ring_buffer) return;
  const scene_proxie& w = g_world;
  const float a = horizon_angle;
  const float sr = scale * radius;
  const float r = sr * std::sin(a);
  // The height of the camera above the plane of the horizon circle, scaled. With a radius of 6371
  // km and a camera at 10 km it is 6381 - 6361 = 20 km before scaling, twice the altitude.
  const float drop = scale * (centre_distance - radius * std::cos(a));
  const mat4& camera = *w.view_globals.world;
  ring_matrix = mat4_scaling(r, ring_height_share * sr, r);
  ring_matrix.m[3][0] = camera.m[3][0];
  ring_matrix.m[3][1] = camera.m[3][1] - drop;
  ring_matrix.m[3][2] = camera.m[3][2];
  d->set_transform(TS_WORLD, &ring_matrix);
  set_vertex_matrix(d, 0,
                    mat4_multiply(mat4_multiply(ring_matrix, *w.view_globals.view), *w.view_globals.projection));
  const vec3 l = light_direction();
  const vec4 centre_and_light[2] = {{globe_matrix.m[3][0], globe_matrix.m[3][1], globe_matrix.m[3][2], 0.0f},
                                    {l.x, l.y, l.z, ring_light_offset}};
  d->set_vertex_shader_constant_f(4, &centre_and_light[0].x, 2);
  set_vertex_matrix(d, 8, ring_matrix);
  d->set_vertex_shader(ring_vertex_shader);
  // The ring is a backdrop: it neither tests nor writes depth, and without culling it shows from
  // either side. These states are put back after the draw.
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&w.plain_material);
  d->set_texture(0, nullptr);
  d->set_fvf(ring_fvf);
  d->set_stream_source(0, ring_buffer, 0, sizeof(ring_vertex));
  d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(ring_vertex_count / 3));
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_vertex_shader(nullptr);
}

void globe::release_textures() {
  for (gfx_texture*& t : textures) {
    if (t) t->release();
    t = nullptr;
  }
  // Lets the next update load the pictures again.
  textures_loaded = 0;
}

// Pointers are cleared after their release, so a second call, such as the destructor's after an
// explicit release, finds nothing left to free.
void globe::release() {
  for (gfx_vertex_buffer** b : {&globe_buffer, &ring_buffer}) {
    if (*b) (*b)->release();
    *b = nullptr;
  }
  release_textures();
  if (globe_vertex_shader) globe_vertex_shader->release();
  if (ring_vertex_shader) ring_vertex_shader->release();
  if (globe_pixel_shader) globe_pixel_shader->release();
  globe_vertex_shader = nullptr;
  ring_vertex_shader = nullptr;
  globe_pixel_shader = nullptr;
}
