// A vehicle as the scene drives it, in least form: the key and joystick
// commands do not exist yet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"


void vehicle::on_key(int32_t) {}

void vehicle::on_joystick_action(int32_t) {}

bool vehicle::is_surface_vehicle() const {
  return type == vehicle_car || type == vehicle_boat || type == vehicle_submarine;
}

