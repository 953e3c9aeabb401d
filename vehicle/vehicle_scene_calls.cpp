// What the scene's render and unloading call on a vehicle, in least form
// until vehicles are assembled: the vehicle's frames are drawn where the model
// belongs, the cockpit view last; masks, overlays, helpers, dock lines and
// cables do not exist yet.
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

void vehicle::render_model(bool) {
  if (frame) frame->render();
}

void vehicle::render_edit_overlays() {}

void vehicle::render_water_mask() {}

void vehicle::render_helpers() {}

void vehicle::render_last_pass() {
  if (frame) frame->render();
}

void vehicle::render_basic() {
  if (frame) frame->render();
}

void vehicle::refresh_dock_lines() {}

bool vehicle::release_cable(bool) { return false; }
