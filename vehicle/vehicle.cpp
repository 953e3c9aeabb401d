// The vehicle record's construction and the crew figure record; release
// is the loader's (vehicle_load.cpp).
#include "vehicle/vehicle.h"

#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"

vehicle::vehicle() {
  // Every light point and every light group starts switched on.
  light_on.fill(1);
}

vehicle::~vehicle() { release(); }

crew_member::~crew_member() {
  if (model) delete_shierarchy(model);
}
