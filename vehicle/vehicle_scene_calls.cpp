// What the scene's render and unloading call on a vehicle, in least form
// until vehicles are assembled: the vehicle's frames are drawn where the model
// belongs, the cockpit view last; masks, overlays and helpers do not
// exist yet; the light halos are drawn with the helpers.
#include "app/globals.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

void vehicle::render_model(bool) {
  if (frame) frame->render();
}

void vehicle::render_edit_overlays() {
  if (is_visible && (lights_on || g_world.night)) render_light_halos();
}

void vehicle::render_water_mask() {}

void vehicle::render_helpers() { render_edit_overlays(); }

void vehicle::render_last_pass() {
  if (frame) frame->render();
}

void vehicle::render_basic() {
  if (frame) frame->render();
}
