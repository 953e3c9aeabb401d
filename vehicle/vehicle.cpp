// The vehicle record's construction and release, and the crew figure record.
#include "vehicle/vehicle.h"

#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"
#include "vehicle/ejector.h"

vehicle::vehicle() {
  // Every light point and every light group starts switched on.
  light_on.fill(1);
}

vehicle::~vehicle() { release(); }

void vehicle::release() {
  for (crew_member*& c : crew) {
    delete c;
    c = nullptr;
  }
  crew_count = 0;
  delete panel;
  panel = nullptr;
  // The ejected pilot leaves the world with the vehicle.
  delete ejector;
  ejector = nullptr;
  // The element tree goes first: lines of other vehicles were cleared by the
  // scene before, and nothing of the tree is reachable from the frames.
  clear_elements();
  parachute_element = crew_mass_element = nullptr;
  spare_element = vert_stab_2 = body_drag_2 = hull_element_2 = nullptr;
  // The components and models hang below the body frame, which hangs below
  // the mass frame: deleting that frees them all.
  components.fill(nullptr);
  component_count = selected_component = 0;
  // Flames and trails are owned children of the smoke frame.
  flames.fill(nullptr);
  flame_count = 0;
  trails.fill(nullptr);
  trail_count = 0;
  part_slots.fill(nullptr);
  light_frames.fill(nullptr);
  light_count = 0;
  model = nullptr;
  simple_model = broken_model = nullptr;
  gear_model = parachute_model = engine_model = wheels_model = nullptr;
  animation_models.fill(nullptr);
  pilot_figure.mesh = wing_figure.mesh = nullptr;
  bow_spray = splash = wake_left = wake_right = stern_spray = water_sprinkle = cabin_light = burner_light = nullptr;
  // A frame riding on the vehicle's viewpoint without belonging to it (the
  // scene's camera) leaves it before the vehicle's frames go.
  if (view_frame) {
    for (int32_t i = view_frame->child_count - 1; i >= 0; --i) {
      frame_node* c = view_frame->children[i];
      if (c && !c->owned && c->share_count < 1) view_frame->remove_child(c);
    }
  }
  model_frame = wing_frame = pilot_frame = view_frame = view_camera = effects_frame = nullptr;
  delete_frame(frame);
}

crew_member::~crew_member() {
  if (model) delete_shierarchy(model);
}
