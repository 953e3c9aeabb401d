/*
 * Puts two animated models under a given root and keeps them moving. Loading leaves their pointers
 * in file-level state, and each step advances whichever of them is set. Forgetting only drops the
 * pointers and frees nothing, so it belongs with the root's destruction: a step after that would
 * otherwise use dead models.
 */
#include "scene/sample_animated.h"

#include "app/globals.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/sframe.h"

namespace {

SHierarchy* radar = nullptr;
CSkinnedMesh* figure = nullptr;
uint32_t figure_set = 0;

// The figure changes between its animation sets this often (ms).
constexpr int32_t set_change_ms = 6000;

}  // namespace

void add_animated_samples(frame* root) {
  if (create_shierarchy(root, &radar) == S_OK) {
    if (radar->load("common\\radar_anim.x") == S_OK) {
      radar->set_position(2.6f, 0, -1.2f);
      radar->animate = true;
    } else {
      g_app.log_message("Failed to load the sample model %s", "common\\radar_anim.x");
      delete_shierarchy(radar);
    }
  }
  if (create_skinned_mesh(root, &figure) == S_OK) {
    if (figure->load("common\\figure.x") == S_OK) {
      // Beside the boat, facing the sample camera.
      figure->set_position(-2.4f, 0, -1.2f);
      figure->set_rotation(-2.7f, 0, 0);
      figure->set_animation(0);
      figure->animate = true;
      // Ticks of the file's rate: real time.
      figure->anim_speed = figure->ticks_per_second;
    } else {
      g_app.log_message("Failed to load the sample model %s", "common\\figure.x");
      delete_skinned_mesh(figure);
    }
  }
}

void step_animated_samples() {
  if (radar) radar->update();
  if (!figure) return;
  // Two sets by turns: 7000 ms gives 7000 / 6000 = 1, so set 1; 12500 ms gives 2 % 2 = 0, so set 0
  // again.
  uint32_t set = static_cast<uint32_t>(g_world.now_ms / set_change_ms) % 2;
  // Switches only on a change, so a running set is not started anew each step; a file with a
  // single set stays on set 0.
  if (set != figure_set && set < figure->animation_set_count()) {
    figure_set = set;
    figure->set_animation(set);
  }
  figure->update();
}

void forget_animated_samples() {
  radar = nullptr;
  figure = nullptr;
  figure_set = 0;
}
