// The sonar picture: the terrain, the scenery objects and the other vehicles
// below the source drawn off-screen into this record's 1024-square picture,
// every point coloured by its depth below the source through the echo ramp.
// Modes 0 and 1 look straight down, heading up; mode 2 looks on from behind
// and above the source.
#include <cmath>

#include "app/globals.h"
#include "navigation/naval_sonar.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_effect.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t grey = 0xFF808080u;
constexpr uint32_t black = 0xFF000000u;
// The orthographic depth scale: 0 to 5000 m onto the depth buffer.
constexpr float ortho_depth_scale = 0.0002f;
constexpr float pitch_3d = 0.35f;  // rad down, the 3D view
constexpr float far_3d = 5000.0f;  // m

}  // namespace

void naval_sonar::render_picture(float x, float y, float z, float range_m, float depth_m, float angle,
                                 int32_t picture_mode) {
  const int slot = picture_sonar_0 + (instance_index == 1 ? 1 : 0);
  gfx_texture* picture = g_world.picture(slot);
  gfx_render_to_surface* renderer = g_world.large_renderer;
  gfx_device* d = g_app.device;
  if (!picture || !renderer || !d) return;
  gfx_surface* surface = nullptr;
  if (picture->get_surface_level(0, &surface) != S_OK || !surface) return;
  if (!g_app.check_hr(renderer->begin_scene(surface, nullptr), "naval_sonar.h", 1886)) {
    surface->release();
    return;
  }
  const float vertical_origin = g_world.origin_offset.y;
  mat4 view, projection;
  uint32_t clear_colour = picture_mode == 0 ? black : grey;
  if (picture_mode == 2) {
    view = mat4_translation(-range_m * std::sin(angle) - x, vertical_origin - range_m / 2 - y,
                            range_m * std::cos(angle) - z) *
           mat4_rotation_y(angle) * mat4_rotation_x(-pitch_3d);
    projection = mat4_perspective_fov_lh(1.0f, 1.0f, 1.0f, far_3d);
  } else {
    view = mat4_translation(-x, -y, -z) * mat4_rotation_y(angle) * mat4_rotation_x(-math_pi / 2);
    projection = mat4_scaling(1.0f / range_m, 1.0f / range_m, ortho_depth_scale);
    if (picture_mode != 1) clear_colour = black;
  }
  d->set_texture(1, g_world.sonar_ramp);
  d->set_texture(2, g_world.bump_texture);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, clear_colour, 1.0f, 0);
  g_world.sonar_view = view;
  g_world.sonar_projection = projection;
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
  g_app.set_default_states(true);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_render_state(RS_LIGHTING, 0);
  // The shader compares the source with absolute heights (the vertex
  // heights carry the floating origin's offset), so the source's does too.
  const float constants[4] = {-1.0f / depth_m, y + vertical_origin, gain, noise};
  d->set_pixel_shader_constant_f(0, constants, 1);
  g_scene.terrain.render_depth();
  // A hull or a pier cut by the source's level shows the picture only the
  // insides of its submerged faces (its deck lies above and is clipped):
  // with back faces culled a vessel at the surface would not be drawn.
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  if (g_scene.anchors) g_scene.anchors->render_sonar();
  if (g_scene.objects) g_scene.objects->render_sonar();
  for (vehicle* v : g_scene.vehicles)
    if (v && !v->is_user_vehicle && v->model_frame && v->model_frame->camera_distance < range_m)
      v->model_frame->render_sonar();
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  renderer->end_scene(D3DX_FILTER_NONE);
  d->set_texture(1, nullptr);
  d->set_texture(2, nullptr);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_render_state(RS_LIGHTING, 1);
  surface->release();
}
