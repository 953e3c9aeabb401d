// What the scene asks of a vehicle's kind.
#include "vehicle/vehicle.h"

bool vehicle::is_surface_vehicle() const {
  return type == vehicle_car || type == vehicle_boat || type == vehicle_submarine;
}

