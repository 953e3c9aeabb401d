#pragma once
// The off-screen passes' own calls into the land and water besides those of
// the frame render (world_draw_steps), as a table: the scene uses the real
// ones unless a test puts its fixtures here through `g_pass_steps`.
#include <cstdint>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math_types.h"

struct render_pass_steps {
  // The land as an occluder of the shadow passes (untextured is enough).
  void (*terrain_for_shadows)();
  // The foam lines where the land meets the water, into the shore map.
  void (*shores)();
  // The detailed land and sea floor seen from under water.
  void (*terrain_detail)();
  // The water plane of the vehicle camera, with or without waves.
  void (*water_plain)(bool waves);
};

const render_pass_steps& real_render_pass_steps();
// Null: the real steps.
extern const render_pass_steps* g_pass_steps;

// Test-only: the shadow passes draw the land's colour too and clear it
// after, as they did before the land went in as depth alone.
extern bool g_shadow_land_in_colour;

// Draws into level 0 of `target` through `renderer` with its full
// viewport; does nothing when either is missing, and only logs (under
// `source`) when the renderer's begin fails. True when the body ran.
template <class draw_fn>
bool draw_into_texture(gfx_texture* target, gfx_render_to_surface* renderer, draw_fn&& draw,
                       const char* source = "render_passes") {
  if (!target || !renderer || !g_app.device) return false;
  gfx_surface* surface = nullptr;
  if (target->get_surface_level(0, &surface) != S_OK || !surface) return false;
  gfx_viewport full;
  full.width = renderer->width();
  full.height = renderer->height();
  const bool began = g_app.check_hr(renderer->begin_scene(surface, &full), source, __LINE__);
  if (began) {
    draw();
    renderer->end_scene(D3DX_FILTER_NONE);
  }
  surface->release();
  return began;
}

// An off-screen pass's view and projection put into the shared view
// globals, which the object arrays' programs and the land's effects read,
// for as long as it lives; the camera's go back when it ends.
class shared_view_scope {
 public:
  shared_view_scope(const mat4& view, const mat4& projection)
      : view_(g_world.view_globals.view),
        projection_(g_world.view_globals.projection),
        kept_view_(*view_),
        kept_projection_(*projection_) {
    *view_ = view;
    *projection_ = projection;
  }
  ~shared_view_scope() {
    *view_ = kept_view_;
    *projection_ = kept_projection_;
  }
  shared_view_scope(const shared_view_scope&) = delete;
  shared_view_scope& operator=(const shared_view_scope&) = delete;

 private:
  mat4* view_;
  mat4* projection_;
  mat4 kept_view_, kept_projection_;
};

// The light box of a shadow pass: yaw and pitch of the light direction L
// (normalised; the direction the light travels), the view looking along L
// from `eye`, and an orthographic projection of extent e and depth `far`.
void light_box(vec3 eye, vec3 light_direction, float extent, float far, float* yaw, float* pitch, mat4* view,
               mat4* projection);

// The cascade's extent, m, for index i: the vehicle's measure (cockpit or
// size) x 3^i, never below 1 m; without a vehicle 64 x 3^i.
float cascade_extent(int32_t index, bool has_vehicle, float vehicle_measure);

