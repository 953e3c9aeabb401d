/*
 * Chooses between the own vehicle and the camera through one shared test, own_with_frame, so that
 * position, heading and speed come from the same source; a vehicle without a frame counts as none.
 */
#include "navigation/own_source.h"

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

vehicle* own_with_frame() {
  vehicle* v = g_scene.own_vehicle;
  return v && v->frame ? v : nullptr;
}

// The camera moves motion[2] metres forward each frame.
float camera_speed() {
  const float t = g_world.real_frame_time;
  // A frame time of zero gives speed 0 instead of a division by zero.
  return t > 0 ? g_scene.motion[2] / t : 0.0f;
}

}  // namespace

vec3 own_source_position() {
  if (vehicle* v = own_with_frame()) return v->frame->world_position();
  return g_scene.world_position();
}

float own_source_heading() {
  if (vehicle* v = own_with_frame()) return v->heading;
  return frame_heading(&g_scene);
}

own_source_fix own_source() {
  own_source_fix f;
  f.own = own_with_frame();
  f.position = own_source_position();
  f.heading = own_source_heading();
  f.speed = f.own ? f.own->speed : camera_speed();
  f.altitude = f.position.y + g_world.origin_offset.y;
  g_world.world_to_geo(&f.east, &f.north, f.position.x, f.position.z);
  return f;
}
