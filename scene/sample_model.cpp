/*
 * Builds a frame tree with two lights and a separate camera, then renders it between its own begin
 * and end of scene. One file-level record holds all of it. Draws reuse that record until release
 * empties it, after which a draw would build again.
 */
#include "scene/sample_model.h"

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene/sample_animated.h"
#include "scene_graph/camera.h"
#include "scene_graph/light.h"

namespace {

struct sample_scene {
  frame* root = nullptr;
  light* sun = nullptr;
  light* lamp = nullptr;
  camera* eye = nullptr;
  // Set before the first step that can fail, so a failed build is not repeated at every draw.
  bool tried = false;
};

sample_scene sample;

bool build() {
  sample.tried = true;
  if (!create_frame(nullptr, &sample.root, "sample")) return false;
  // Lights first: they switch themselves on as they are drawn, before the
  // models are.
  if (create_light(sample.root, &sample.sun) == S_OK) {
    sample.sun->d3d_light.type = LIGHT_DIRECTIONAL;
    sample.sun->set_color(1.0f, 0.97f, 0.9f);
    // The light from the sky all round comes from the world's ambient level.
    sample.sun->set_ambient(0.25f, 0.25f, 0.25f);
    sample.sun->set_enabled(true);
    sample.sun->set_orientation(vec3_normalize({0.5f, -0.7f, 0.6f}), {0, 1, 0});
  }
  if (create_light(sample.root, &sample.lamp) == S_OK) {
    sample.lamp->set_color(1.0f, 0.6f, 0.25f);
    sample.lamp->set_ambient(0, 0, 0);
    sample.lamp->set_range(12.0f);
    sample.lamp->set_position(2.5f, 2.0f, -1.5f);
  }
  add_animated_samples(sample.root);
  // Only the lights: no sample model to show.
  bool any_model = false;
  for (int32_t i = 0; i < sample.root->child_count; ++i)
    if (frame* c = sample.root->children[i]; c && c->type != frame_type_light) any_model = true;
  if (!any_model) return false;
  sample.eye = new camera;
  const vec3 eye{-5.0f, 2.6f, -6.0f};
  sample.eye->set_position(eye.x, eye.y, eye.z);
  // Target minus eye gives (5, -2.4, 6), a view slanting down to just above the origin.
  sample.eye->set_orientation(vec3_normalize(vec3{0, 0.2f, 0} - eye), {0, 1, 0});
  mat4_inverse(sample.eye->inverse_world, sample.eye->world);
  sample.eye->inverse_stale = false;
  return true;
}

}  // namespace

void draw_sample_model() {
  gfx_device* d = g_app.device;
  if (!d) return;
  if (!sample.tried) build();
  // The eye is made last, so a null eye covers every way build can fail, including lights without
  // models.
  if (!sample.root || !sample.eye) return;
  step_animated_samples();
  sample.root->update_world();
  if (d->begin_scene() != S_OK) return;
  sample.eye->bind_view_globals();
  sample.eye->set_view_transforms(true);
  d->set_render_state(RS_AMBIENT, 0xFF303030u);
  sample.root->render();
  d->end_scene();
}

void release_sample_model() {
  // The eye is not hung under the root, so it is deleted separately.
  delete sample.eye;
  // Comes while the tree the samples were added to still exists.
  forget_animated_samples();
  delete_frame(sample.root);
  sample = sample_scene{};
}
