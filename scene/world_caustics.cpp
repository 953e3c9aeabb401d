// The caustics the models draw over themselves under water, filled every
// frame from what the sea animates.
#include "app/globals.h"
#include "scene_graph/caustics_pass.h"

void scene_proxie::fill_model_caustics() {
  caustics_pass& c = model_caustics();
  c.texture_matrix = caustics_matrix;
  c.material = caustics_material;
  const bool on = caustics_on && g_app.near_world;
  c.picture = on ? wave_textures[static_cast<size_t>(caustic_frame) % wave_textures.size()] : nullptr;
}
