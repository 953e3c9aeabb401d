// Course guides in the 3D scene from the navaids the cockpit radios have
// tuned: a beam standing on the ADF, the ILS's glide ribbon out along the
// reverse of its heading, and a band along the VOR's selected radial on
// the camera's side. Opaque at the top edge, fading away from it.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"

namespace {

constexpr uint32_t beam_near = 0xFFE1FF00u;
constexpr uint32_t beam_far = 0x00E1FF00u;
constexpr int32_t navaid_adf = 1, navaid_vor = 2, navaid_ils = 3;
constexpr float degrees_per_radian = 57.2958f;
constexpr float pi = 3.14159265f;
// The ADF beam: 10 km high, 400 m wide at the top.
constexpr float adf_beam_height = 10000.0f;
constexpr float adf_beam_half_width = 200.0f;
// The ILS ribbon rises about 0.07 rad and fades 5 m deep at the station,
// 50 m at its far end.
constexpr float glide_angle = 0.07f;
constexpr float ils_near_depth = 5.0f;
constexpr float ils_far_depth = 50.0f;
// The VOR band hangs 50 to 100 m below the camera and runs 5 km past it.
constexpr float vor_beyond = 5000.0f;
constexpr float vor_top_drop = 50.0f;
constexpr float vor_bottom_drop = 100.0f;

struct beam_vertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(beam_vertex) == 16);

beam_vertex at(vec3 p, uint32_t colour) { return {p.x, p.y, p.z, colour}; }

}  // namespace

void scene_proxie::draw_navaid_beams() {
  gfx_device* d = g_app.device;
  if (!d || !g_app.navaid_beams_option || navaid_count <= 0) return;
  const mat4 camera = view_globals.world ? *view_globals.world : mat4_identity();
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  d->set_transform(TS_WORLD, &identity_matrix);
  d->set_material(&plain_material);
  d->set_texture(0, nullptr);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  const int32_t n = std::min(navaid_count, navaid_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const navaid& a = navaids[static_cast<size_t>(i)];
    beam_vertex v[6];
    int32_t count = 0;
    float x = 0, z = 0;
    geo_to_world(a.east, a.north, &x, &z);
    const vec3 p{x, a.altitude - origin_offset.y, z};
    if (a.kind == navaid_adf && i == tuned_adf) {
      const vec3 top = p + vec3{0, adf_beam_height, 0};
      const vec3 r = vec3{camera.m[0][0], camera.m[0][1], camera.m[0][2]} * adf_beam_half_width;
      v[0] = at(p, beam_near);
      v[1] = at(top + r, beam_far);
      v[2] = at(top - r, beam_far);
      count = 3;
    } else if (a.kind == navaid_ils && i == tuned_ils) {
      const float dist = std::hypot(p.x - eye.x, p.z - eye.z);
      const float h = a.values[0] / degrees_per_radian + pi;
      const vec3 q = p + vec3{dist * std::sin(h), dist * std::sin(glide_angle), dist * std::cos(h)};
      const vec3 p1 = p - vec3{0, ils_near_depth, 0};
      const vec3 q1 = q - vec3{0, ils_far_depth, 0};
      v[0] = at(p, beam_near);
      v[1] = at(p1, beam_far);
      v[2] = at(q, beam_near);
      v[3] = at(p1, beam_far);
      v[4] = at(q1, beam_far);
      v[5] = at(q, beam_near);
      count = 6;
    } else if (a.kind == navaid_vor && i == tuned_vor) {
      const float dist = std::hypot(p.x - eye.x, p.z - eye.z) + vor_beyond;
      const vec3 c{dist * std::sin(vor_course), 0, dist * std::cos(vor_course)};
      const vec3 lower{p.x, eye.y - vor_bottom_drop, p.z}, upper{p.x, eye.y - vor_top_drop, p.z};
      // The band runs from the station towards the camera's side.
      const bool camera_ahead = (p.x - eye.x) * c.x + (p.z - eye.z) * c.z < 0;
      const vec3 ends[2] = {upper + (camera_ahead ? c : -c), lower + (camera_ahead ? c : -c)};
      v[0] = at(lower, beam_far);
      v[1] = at(upper, beam_near);
      v[2] = at(ends[0], beam_near);
      v[3] = at(ends[0], beam_near);
      v[4] = at(ends[1], beam_far);
      v[5] = at(lower, beam_far);
      count = 6;
    }
    if (count > 0) d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(count / 3), v, sizeof(beam_vertex));
  }
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_FOGENABLE, 1);
}
