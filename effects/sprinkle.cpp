// The sprinkle's record: its device resources by kind, release, the origin
// shift and drawing. The motion is in sprinkle_motion.cpp.
#include "effects/sprinkle.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/random.h"
#include "scene_graph/light.h"
#include "scene_graph/owned_frames.h"

namespace {

// Load types: alpha from the grey level on white; alpha from the
// brightness with the colour kept.
constexpr int32_t texture_grey_alpha = 2;
// Passed to load_texture as its type, together with texture_grey_alpha. In init the tracer and
// blast pictures use this one, and the splashes, drops and caller's textures use the grey one.
constexpr int32_t texture_bright_alpha = 3;
constexpr const char* tracer_texture = "graphics\\flame.dds";
constexpr const char* splash_atlas = "graphics\\splash.dds";
constexpr const char* blast_atlas = "graphics\\blast.dds";
constexpr const char* drop_texture = "graphics\\bsplash.dds";
constexpr const char* drop_splash_texture = "graphics\\ssplash.dds";
constexpr uint32_t point_buffer_bytes = sprinkle_capacity * sizeof(sprinkle_point);
// Room for 256 vertices of 20 bytes, 5120 bytes, of which fill_tracer writes the first 210.
constexpr uint32_t tracer_buffer_bytes = 256 * sizeof(tracer_vertex);
// The cells of a 4 by 4 atlas. An impact's animation counter must stay below this to pick a cell.
constexpr int32_t atlas_frames = 16;

// Every sprinkle batches its quads into this one array (main thread only).
std::array<coloured_vertex, 6 * sprinkle_capacity> batch;

// One quad as two triangles of a list: top-left, top-right, bottom-left,
// bottom-right, bottom-left, top-right.
void put_quad(tracer_vertex* out, vec3 tl, vec3 tr, vec3 bl, vec3 br, float u0, float u1, float v0, float v1) {
  // Both triangles wind the same way, clockwise for a quad facing the viewer, so culling treats
  // the two halves alike.
  out[0] = {tl, u0, v0};
  out[1] = {tr, u1, v0};
  out[2] = {bl, u0, v1};
  out[3] = {br, u1, v1};
  out[4] = {bl, u0, v1};
  out[5] = {tr, u1, v0};
}

// The tracer geometry: the shell's cross-section and two long quads along
// its path, then the splash and blast atlas cells at half-sizes 5 s and
// 10 s.
void fill_tracer(tracer_vertex* v, float s) {
  const float h = 0.5f * s;
  // The cross-section samples the middle of the texture's upper half; the two long quads share its
  // lower half. They run from 3 s behind the shell's position to s ahead: with s = 0.2, from -0.6
  // to 0.2 along z.
  put_quad(v, {-h, h, 0}, {h, h, 0}, {-h, -h, 0}, {h, -h, 0}, 0.25f, 0.75f, 0, 0.5f);
  put_quad(v + 6, {-h, 0, -3 * s}, {-h, 0, s}, {h, 0, -3 * s}, {h, 0, s}, 0, 1, 0.5f, 1);
  put_quad(v + 12, {0, h, -3 * s}, {0, h, s}, {0, -h, -3 * s}, {0, -h, s}, 0, 1, 0.5f, 1);
  // Each set holds 16 cells of 6 vertices, 96 in all: the splashes fill 18 to 113 and the blasts
  // 114 to 209. render_tracers relies on these offsets.
  for (int32_t size = 0; size < 2; ++size) {
    const float e = (size == 0 ? 5 : 10) * s;
    tracer_vertex* cells = v + (size == 0 ? sprinkle_tracer_first_splash : sprinkle_tracer_first_blast);
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t k = 0; k < 4; ++k) {
        const float u0 = 0.25f * static_cast<float>(k), v0 = 0.25f * static_cast<float>(j);
        // Cells are numbered row by row, so frame 6 is row 1, column 2: u 0.5 to 0.75, v 0.25 to
        // 0.5. In the splash set it starts at vertex 18 + 36 = 54.
        put_quad(cells + 6 * (4 * j + k), {-e, e, 0}, {e, e, 0}, {-e, -e, 0}, {e, -e, 0}, u0, u0 + 0.25f, v0,
                 v0 + 0.25f);
      }
  }
}

// Render states are 32-bit integers, so a float state is handed over as its bit pattern and not as
// a converted number.
uint32_t float_state(float f) { return gfx_float_bits(f); }

void point_sprites_on(gfx_device* d, float point_size) {
  d->set_render_state(RS_POINTSPRITEENABLE, 1);
  d->set_render_state(RS_POINTSCALEENABLE, 1);
  d->set_render_state(RS_POINTSIZE, float_state(point_size));
  d->set_render_state(RS_POINTSIZE_MIN, float_state(0));
  // With A and B at 0 and C at 1, the device divides the point size by the distance to the camera,
  // so sprites shrink with perspective. The minimum size of 0 lets distant ones shrink without a
  // floor.
  d->set_render_state(RS_POINTSCALE_A, float_state(0));
  d->set_render_state(RS_POINTSCALE_B, float_state(0));
  d->set_render_state(RS_POINTSCALE_C, float_state(1));
}

// Only the two switches are reset. The size and scale factors keep their last values, and
// point_sprites_on writes them all again before the next use.
void point_sprites_off(gfx_device* d) {
  d->set_render_state(RS_POINTSPRITEENABLE, 0);
  d->set_render_state(RS_POINTSCALEENABLE, 0);
}

float field_of_view() {
  // The result is used as a divisor for point sizes, so zero, a negative angle or NaN becomes 1. A
  // narrower view gives a smaller divisor and therefore larger sprites.
  const float fov = *g_world.view_globals.fov;
  return fov > 0 ? fov : 1.0f;
}

// A camera-facing quad about `centre`: the billboard's right and up axes
// times the corner offsets, as two triangles of a list.
struct billboard {
  vec3 right, up;
  billboard() {
    // The axes are the first two rows of the camera rotation, read once here. A billboard
    // therefore fits only the current view, and each draw method builds a new one.
    const mat4& b = *g_world.view_globals.rotation_xy;
    right = {b.m[0][0], b.m[0][1], b.m[0][2]};
    up = {b.m[1][0], b.m[1][1], b.m[1][2]};
  }
  // Corners of a strip (x, y, u, v) in the order a, b, c, d become the list
  // a, b, c, c, b, d.
  coloured_vertex* put(coloured_vertex* out, vec3 centre, const float (&corner)[4][4], float h, uint32_t colour) const {
    // Writes six vertices and returns the position after them, with no bounds check. The batch
    // holds 6 * 512 vertices, which suffices because callers put at most one quad per particle and
    // bound their counts to 512.
    constexpr int order[6] = {0, 1, 2, 2, 1, 3};
    for (int k : order) {
      const float* c = corner[k];
      *out++ = {centre + right * (c[0] * h) + up * (c[1] * h), colour, c[2], c[3]};
    }
    return out;
  }
};

// The bow spray's strip: (-h, -h) (h, -h) (-h, h) (h, h), v down.
constexpr float spray_corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
// The drops' and splashes' strip: (-s, -s) (-s, s) (s, -s) (s, s).
constexpr float drop_corners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}};

}  // namespace

// The kind stays sprinkle_kind_none until init runs, and render draws no particles for that kind.
sprinkle::sprinkle() { set_name("sprinkle"); }

// The vertex buffer pointer is nulled by release, so a sprinkle already released by its owner does
// not release the buffer a second time here.
sprinkle::~sprinkle() { sprinkle::release(); }

int32_t sprinkle::particles() const {
  // A count of 900 gives 512, or 256 for the bow spray, and -3 gives 0. Loops over the particle
  // arrays must use this result and not the raw count.
  return std::clamp(count, 0, kind == sprinkle_kind_bow_spray ? sprinkle_spray_capacity : sprinkle_capacity);
}

int32_t sprinkle::splashes() const { return std::clamp(splash_count, 0, sprinkle_capacity); }

// May be called again: the old buffer and textures go first, so changing kind leaves none behind.
// Set `sprite_size` before a tracer and `burst_size` before a point kind, because both are built
// into the vertices here. False comes only from a failed buffer creation.
bool sprinkle::init(const char* texture_path, int32_t particle_kind) {
  kind = particle_kind;
  if (vertex_buffer) vertex_buffer->release();
  vertex_buffer = nullptr;
  for (gfx_texture*& t : textures) g_app.release_texture(&t);
  gfx_device* d = g_app.device;
  // A null and an empty path both mean that no texture is loaded. Tracers, drops and jets use
  // fixed textures and ignore the path.
  const bool has_path = texture_path && *texture_path;

  if (kind == sprinkle_kind_tracer) {
    if (!d || !g_app.check_hr(d->create_vertex_buffer(tracer_buffer_bytes, USAGE_WRITEONLY, tracer_vertex_fvf,
                                                       POOL_MANAGED, &vertex_buffer),
                              "sprinkle", __LINE__)) {
      // Leaves no stale pointer behind: the draw methods and release both take null to mean that
      // there is no buffer.
      vertex_buffer = nullptr;
      return false;
    }
    void* data = nullptr;
    if (g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), "sprinkle", __LINE__) && data) {
      fill_tracer(static_cast<tracer_vertex*>(data), sprite_size);
      vertex_buffer->unlock();
    }
    g_app.load_texture(tracer_texture, &textures[0], texture_bright_alpha, true);
    // The same atlas goes into two slots, one for water and one for ground impacts, so
    // render_tracers can choose the slot from the impact state alone.
    g_app.load_texture(splash_atlas, &textures[1], texture_grey_alpha, true);
    g_app.load_texture(splash_atlas, &textures[2], texture_grey_alpha, true);
    g_app.load_texture(blast_atlas, &textures[3], texture_bright_alpha, true);
    return true;
  }
  // This kind needs neither the device nor a vertex buffer here, since render_spray builds its
  // quads in memory for each draw.
  if (kind == sprinkle_kind_bow_spray) {
    const float h = 0.5f * sprite_size;
    quad = {};
    for (size_t k = 0; k < 4; ++k)
      quad[k] = {{spray_corners[k][0] * h, spray_corners[k][1] * h, 0},
                 0xFFFFFFFFu,
                 spray_corners[k][2],
                 spray_corners[k][3]};
    if (has_path) g_app.load_texture(texture_path, &textures[0], texture_grey_alpha, true);
    return true;
  }
  if (kind == sprinkle_kind_fire || kind == sprinkle_kind_splash || kind == sprinkle_kind_drops ||
      kind == sprinkle_kind_jet) {
    if (!d || !g_app.check_hr(d->create_vertex_buffer(point_buffer_bytes, USAGE_WRITEONLY, sprinkle_point_fvf,
                                                       POOL_MANAGED, &vertex_buffer),
                              "sprinkle", __LINE__)) {
      vertex_buffer = nullptr;
      return false;
    }
    void* data = nullptr;
    if (g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), "sprinkle", __LINE__) && data) {
      auto* points = static_cast<sprinkle_point*>(data);
      // The whole capacity is filled, not just `count`, because the owner may raise the count
      // after init.
      for (int32_t i = 0; i < sprinkle_capacity; ++i) {
        const float x = random_signed_unit(), y = random_signed_unit(), z = random_signed_unit();
        points[i] = {vec3{x, y, z} * burst_size, 0xFFFFFFFFu};
      }
      vertex_buffer->unlock();
    }
    if (kind == sprinkle_kind_drops || kind == sprinkle_kind_jet) {
      g_app.load_texture(drop_texture, &textures[0], texture_grey_alpha, true);
      g_app.load_texture(drop_splash_texture, &textures[1], texture_grey_alpha, true);
    } else if (has_path) {
      g_app.load_texture(texture_path, &textures[0], texture_grey_alpha, true);
    }
    return true;
  }
  // Any other kind, sprinkle_kind_none included, needs no resources, so init succeeds with nothing
  // made.
  return true;
}

void sprinkle::release() {
  // The flash light is a child of this frame and is deleted before the frame's own release runs.
  delete_light(flash_light);
  frame::release();
  if (vertex_buffer) vertex_buffer->release();
  vertex_buffer = nullptr;
  for (gfx_texture*& t : textures) g_app.release_texture(&t);
}

void sprinkle::shift_origin() {
  const vec3 shift = g_world.origin_shift;
  const int32_t n = particles();
  // Both arrays are shifted whatever the kind, so the loop needs no case for each. A particle at x
  // = 1010 with a shift of 1000 ends at x = 10.
  for (int32_t i = 0; i < n; ++i) {
    world_position[static_cast<size_t>(i)] = world_position[static_cast<size_t>(i)] - shift;
    drop_position[static_cast<size_t>(i)] = drop_position[static_cast<size_t>(i)] - shift;
  }
  if (kind == sprinkle_kind_drops || kind == sprinkle_kind_jet) {
    // The splashes and the impact height live in the world too, and the
    // jet's drops are world points in the buffer: left behind, a jet would
    // jump by the shift.
    for (int32_t i = n; i < splashes(); ++i)
      world_position[static_cast<size_t>(i)] = world_position[static_cast<size_t>(i)] - shift;
    impact_point = impact_point - shift;
    void* data = nullptr;
    // Only the jet keeps world points in the buffer. Fire and splash points are relative to the
    // frame and follow its matrix, and falling drops are in `drop_position`.
    if (kind == sprinkle_kind_jet && vertex_buffer && vertex_buffer->lock(0, 0, &data, 0) == S_OK && data) {
      auto* points = static_cast<sprinkle_point*>(data);
      for (int32_t i = 0; i < n; ++i) points[i].position = points[i].position - shift;
      vertex_buffer->unlock();
    }
  }
  frame::shift_origin();
}

// ---------------------------------------------------------------- drawing

void sprinkle::render() {
  // In these two cases the base class's render is skipped as well, not only the particles.
  if (g_app.shadow_mode == 0 || g_world.transparency_pass == 1) return;
  frame::render();
  gfx_device* d = g_app.device;
  // Splashes count too: a jet whose last drop is gone must still draw the splashes that remain.
  if (!d || (particles() == 0 && splashes() == 0) || !visible) return;
  const float fov = field_of_view();
  // A burst not yet emitted or already over has nothing to show: its points
  // still lie where init or the last burst left them.
  const bool bursting = active && intensity >= 1;
  switch (kind) {
    case sprinkle_kind_fire:
      if (!vertex_buffer || particles() == 0 || !bursting) return;
      // Additive blending gives the same result in any order, so the points need no sorting. Black
      // fog then fades distant fire to nothing, where the normal fog colour would be added on top
      // of the scene.
      d->set_render_state(RS_DESTBLEND, BLEND_ONE);
      d->set_render_state(RS_FOGCOLOR, 0);
      d->set_render_state(RS_LIGHTING, 0);
      d->set_render_state(RS_ZWRITEENABLE, 0);
      // The sprites shrink as the burst decays: with `sprite_size` 0.2 and a field of view of 1,
      // intensity 768 gives 0.768 and intensity 200 gives 0.2.
      render_points(0.005f * intensity * sprite_size / fov);
      // The device is shared, so each state changed above must return to the value other drawing
      // expects. Any state added to a case needs its own line here.
      d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
      d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
      d->set_render_state(RS_LIGHTING, 1);
      d->set_render_state(RS_ZWRITEENABLE, 1);
      return;
    case sprinkle_kind_splash:
      if (!vertex_buffer || particles() == 0 || !bursting) return;
      d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
      d->set_render_state(RS_ZWRITEENABLE, 0);
      // The points have no normals, so they are lit by the ambient term. Taking its colour from
      // the vertex lets each point's own colour count.
      d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
      render_points(2 * sprite_size / fov);
      d->set_render_state(RS_AMBIENT, 0);
      d->set_render_state(RS_ZWRITEENABLE, 1);
      d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
      return;
    case sprinkle_kind_tracer:
      render_tracers();
      return;
    case sprinkle_kind_bow_spray:
      render_spray();
      return;
    case sprinkle_kind_drops:
      render_drops();
      return;
    case sprinkle_kind_jet:
      d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
      d->set_render_state(RS_ALPHAREF, 128);
      d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
      if (vertex_buffer && particles() > 0) {
        // The jet's points are already in world coordinates. Using the frame's matrix, as
        // render_points does, would move them twice.
        d->set_transform(TS_WORLD, &g_world.identity_matrix);
        point_sprites_on(d, 2 * sprite_size / fov);
        d->set_texture(0, textures[0]);
        d->set_material(&g_world.white_material);
        d->set_stream_source(0, vertex_buffer, 0, sizeof(sprinkle_point));
        d->set_fvf(sprinkle_point_fvf);
        d->draw_primitive(PT_POINTLIST, 0, static_cast<uint32_t>(particles()));
        point_sprites_off(d);
      }
      d->set_render_state(RS_ALPHAREF, 1);
      if (splashes() > 0) {
        d->set_render_state(RS_ALPHAREF, 6);
        render_splashes(3 * sprite_size);
      }
      d->set_render_state(RS_AMBIENT, 0);
      d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
      return;
    default:
      return;
  }
}

// Kinds 0 and 1: the points in the frame's coordinates, one point list.
void sprinkle::render_points(float point_size) {
  gfx_device* d = g_app.device;
  // These points are relative to the frame, so the whole burst moves with it. The caller has
  // checked the buffer and the count, and sets and restores the blending and lighting states.
  d->set_transform(TS_WORLD, &world);
  point_sprites_on(d, point_size);
  d->set_texture(0, textures[0]);
  d->set_material(&g_world.white_material);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(sprinkle_point));
  d->set_fvf(sprinkle_point_fvf);
  d->draw_primitive(PT_POINTLIST, 0, static_cast<uint32_t>(particles()));
  point_sprites_off(d);
}

// Kind 2: each shell as its three crossed quads along the frame's forward
// axis; each impact as its atlas cell facing the camera's heading.
void sprinkle::render_tracers() {
  gfx_device* d = g_app.device;
  const int32_t n = particles();
  if (!vertex_buffer || n == 0) return;
  d->set_transform(TS_WORLD, &world);
  // These are the shell's states. An impact changes some of them for its own draw and puts them
  // back, so that a shell later in the loop still finds them.
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_FOGCOLOR, 0);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(tracer_vertex));
  d->set_fvf(tracer_vertex_fvf);
  d->set_material(&g_world.white_material);
  // Only the translation row changes from shell to shell. The rotation is the frame's current one,
  // so shells already in flight turn with the gun when drawn.
  mat4 along = world;
  mat4 facing = *g_world.view_globals.rotation_y;
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    const vec3 p = world_position[k];
    if (state[k] == tracer_in_flight) {
      along.m[3][0] = p.x, along.m[3][1] = p.y, along.m[3][2] = p.z;
      d->set_transform(TS_WORLD, &along);
      d->set_texture(0, textures[0]);
      // Six triangles are the 18 vertices of the three shell quads, which lie at the start of the
      // buffer.
      d->draw_primitive(PT_TRIANGLELIST, 0, 6);
      continue;
    }
    const float counter = velocity[k].y;
    // The range test must come before the cast, since converting a negative or NaN float to
    // unsigned is undefined. A counter of 16 or more means the animation is over and nothing is
    // drawn.
    if (!(counter >= 0 && counter < atlas_frames)) continue;
    const auto f = static_cast<uint32_t>(counter);
    facing.m[3][0] = p.x, facing.m[3][1] = p.y, facing.m[3][2] = p.z;
    d->set_transform(TS_WORLD, &facing);
    if (state[k] == tracer_blast) {
      d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
      d->set_texture(0, textures[3]);
      // Frame 15 starts at vertex 114 + 90 = 204 and ends at 209, the last vertex of the geometry.
      d->draw_primitive(PT_TRIANGLELIST, sprinkle_tracer_first_blast + 6 * f, 2);
      d->set_render_state(RS_DESTBLEND, BLEND_ONE);
    } else {
      d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
      // Unlike the glowing shells and blasts, splashes are lit, so they darken with the scene's
      // ambient light.
      d->set_render_state(RS_LIGHTING, 1);
      d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
      d->set_texture(0, textures[state[k] == tracer_water_splash ? 1 : 2]);
      d->draw_primitive(PT_TRIANGLELIST, sprinkle_tracer_first_splash + 6 * f, 2);
      d->set_render_state(RS_DESTBLEND, BLEND_ONE);
      d->set_render_state(RS_LIGHTING, 0);
      d->set_render_state(RS_AMBIENT, 0);
    }
  }
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

// Kind 3: camera-facing quads, back to front as seen along the spray, one
// triangle list in world coordinates.
void sprinkle::render_spray() {
  gfx_device* d = g_app.device;
  const int32_t n = particles();
  if (n == 0) return;
  const vec3 forward = world_forward();
  const mat4& eye = *g_world.view_globals.world;
  const vec3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  const vec3 q = frame::world_position() + forward * (sprite_size + forward_offset) - camera;
  // A negative product means the camera is ahead of the spray point. The stored order is then
  // reversed as a whole, 3, 2, 1, 0 for four particles; there is no sort by distance, so the
  // particles must be stored in order along the spray.
  const bool last_first = vec3_dot(q, forward) < 0;
  const billboard b;
  coloured_vertex* out = batch.data();
  for (int32_t j = 0; j < n; ++j) {
    const auto k = static_cast<size_t>(last_first ? n - 1 - j : j);
    const float a = alpha[k];
    // A quad shrinks as it fades: size 0.6 at alpha 127.5 gives a half-edge of 0.3.
    const float h = size[k] * a / 255;
    // Written as a negation so that NaN is skipped along with negative sizes, which also keeps a
    // NaN alpha away from the integer cast below.
    if (!(h >= 0)) continue;
    // Alpha goes in the top byte over white, so 128 gives 0x80FFFFFF. Clamping before the shift
    // keeps the value within that byte.
    const uint32_t colour = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(a), 0, 255)) << 24 | 0xFFFFFFu;
    out = b.put(out, world_position[k], spray_corners, h, colour);
  }
  const auto used = static_cast<uint32_t>(out - batch.data());
  // Leaves before any render state has been changed, so there is nothing to restore.
  if (used == 0) return;
  const gfx_light& sun = g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record;
  // The spray is lit by a grey made from the sun's green channel alone: a value of 1 gives 165, an
  // ambient colour of 0xFFA5A5A5.
  const auto g = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(165 * sun.diffuse.g), 0, 255));
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_render_state(RS_AMBIENT, 0xFF000000u | g * 0x010101u);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_material(&g_world.white_material);
  d->set_fvf(coloured_vertex_fvf);
  d->set_texture(0, textures[0]);
  d->draw_primitive_up(PT_TRIANGLELIST, used / 3, batch.data(), sizeof(coloured_vertex));
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_AMBIENT, 0);
}

// Kind 5: the drops as quads of their own sizes, then the impact splashes,
// each a triangle list in world coordinates.
void sprinkle::render_drops() {
  gfx_device* d = g_app.device;
  const int32_t n = particles();
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
  // The alpha test reference is raised for the drops only and goes back to 1 before the splashes,
  // whose faint late stages have low alpha.
  d->set_render_state(RS_ALPHAREF, 128);
  d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&g_world.white_material);
  d->set_fvf(coloured_vertex_fvf);
  if (n > 0) {
    const billboard b;
    coloured_vertex* out = batch.data();
    for (int32_t i = 0; i < n; ++i)
      out = b.put(out, drop_position[static_cast<size_t>(i)], drop_corners, size[static_cast<size_t>(i)], 0xFFFFFFFFu);
    d->set_texture(0, textures[0]);
    // The vertices are consumed during the call, so render_splashes can refill the same batch
    // straight afterwards.
    d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(out - batch.data()) / 3, batch.data(),
                         sizeof(coloured_vertex));
  }
  d->set_render_state(RS_ALPHAREF, 1);
  // The splashes take the size of the oldest drop; with none left there is
  // nothing to size them by.
  if (splashes() > 0 && n > 0) {
    // `size` is a half-edge here: a drop of size 0.2 is 0.4 m wide, and its splashes get a
    // half-edge of 0.3.
    render_splashes(1.5f * size[static_cast<size_t>(n - 1)]);
  }
  d->set_render_state(RS_AMBIENT, 0);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
}

// The impact splashes of kinds 5 and 6 above the impact height, fading
// with their age: one triangle list in world coordinates.
void sprinkle::render_splashes(float half_size) {
  gfx_device* d = g_app.device;
  const int32_t n = splashes();
  const billboard b;
  coloured_vertex* out = batch.data();
  for (int32_t j = 0; j < n; ++j) {
    const vec3 p = world_position[static_cast<size_t>(j)];
    // Splashes at or below the surface height are left out, yet they keep their index, so the
    // alpha of the others does not change.
    if (!(p.y > impact_point.y)) continue;
    // Age is read from the slot, so the newest splash must be in slot 0. Slot 21 still has alpha
    // 255 - 252 = 3, and from slot 22 on the result is held at 0 instead of going negative.
    const auto a = static_cast<uint32_t>(std::max(255 - 12 * j, 0));
    out = b.put(out, p, drop_corners, half_size, a << 24 | 0xFFFFFFu);
  }
  const auto used = static_cast<uint32_t>(out - batch.data());
  if (used == 0) return;
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  // Translucent quads must not write depth, or a near splash would hide those drawn after it.
  // Culling and depth writing are restored below, while the ambient states belong to the caller.
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&g_world.white_material);
  d->set_fvf(coloured_vertex_fvf);
  // Slot 1 holds the splash texture that init loads for drops and jets, the two kinds that call
  // this.
  d->set_texture(0, textures[1]);
  d->draw_primitive_up(PT_TRIANGLELIST, used / 3, batch.data(), sizeof(coloured_vertex));
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

// ---------------------------------------------------------------- creation

hresult create_sprinkle(frame* parent, sprinkle** out) {
  // Without a place for the result nothing is created, so no sprinkle is left without an owner. A
  // new one still needs init before it can draw.
  if (!out) return E_FAIL;
  return create_owned_frame(parent, out);
}

hresult delete_sprinkle(sprinkle*& s) { return delete_owned_frame(s); }
