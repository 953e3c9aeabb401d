// Pixels of the back buffer to clip coordinates and to rays into the world.
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

void scene_proxie::screen_to_clip(float px, float py, float* x, float* y) const {
  float width = static_cast<float>(g_app.present_parameters.back_buffer_width);
  float height = static_cast<float>(g_app.present_parameters.back_buffer_height);
  // A window that has not been sized yet counts as one pixel square.
  if (width < 1.0f) width = 1.0f;
  if (height < 1.0f) height = 1.0f;
  *x = 2.0f * px / width - 1.0f;
  *y = -(2.0f * py / height - 1.0f);
}

bool scene_proxie::screen_ray(float px, float py, bool perspective, vec3* direction, vec3* origin) const {
  float x = 0, y = 0;
  screen_to_clip(px, py, &x, &y);
  if (perspective) {
    // The view-space direction through the pixel, turned into the world by
    // the camera's axes; the ray starts at the camera.
    const mat4& p = *view_globals.projection;
    const mat4& eye = *view_globals.world;
    const float vx = p.m[0][0] != 0.0f ? x / p.m[0][0] : 0.0f;
    const float vy = p.m[1][1] != 0.0f ? y / p.m[1][1] : 0.0f;
    *direction = vec3{vx * eye.m[0][0] + vy * eye.m[1][0] + eye.m[2][0],
                      vx * eye.m[0][1] + vy * eye.m[1][1] + eye.m[2][1],
                      vx * eye.m[0][2] + vy * eye.m[1][2] + eye.m[2][2]};
    *origin = vec3{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  } else {
    // The orthographic view of the panel: as wide as the view is, one unit
    // high, looking along +z from the plane z = 0.
    const mat4 q = mat4_ortho_lh(*view_globals.aspect, 1.0f, 0.01f, 100.0f);
    *direction = vec3{0.0f, 0.0f, 1.0f};
    *origin = vec3{x / q.m[0][0], y / q.m[1][1], 0.0f};
  }
  return true;
}
