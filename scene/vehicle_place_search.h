#pragma once
// Where a vehicle goes that is added near a point: clear of the vehicles
// already there, where it floats (a boat or submarine) or stands (every
// other kind). The situation editor's Select Vehicle places a situation's
// new vehicle this way, and a player who joins a session sets its vehicle
// down near the host's camera the same way.
#include <cstdint>

// The places of the vehicles a new one keeps clear of, degrees east and
// north, `count` of each, and each one's size (m, its length or span, as
// the vehicle's model_size or the index's size; none, or a size not above
// 0, counts as the smallest).
struct vehicle_places {
  const float* east = nullptr;
  const float* north = nullptr;
  int32_t count = 0;
  const float* size = nullptr;
};

// How much room the place clear_vehicle_point found keeps from the others.
enum class place_room : int32_t {
  // 250 m from each, or the land is not known there.
  full,
  // Less: the most the ground near the point has room for, and never
  // within reach of another vehicle's hull.
  shrunk,
  // Nothing near the point floats or stands the vehicle: it lies where it
  // is safest.
  unfit,
};

// No vehicle of `others` lies within 250 m of (east, north) (a degree taken
// as 111120 m both ways).
bool clear_of_vehicles(const vehicle_places& others, float east, float north);

// From (east, north), degrees, 250 m steps south until clear of `others`.
void stepped_clear_point(const vehicle_places& others, float east, float north, float* out_east, float* out_north);

// The height of the ground over the water at a place (m, below 0 where the
// ground lies under water), degrees east and north; no number where the
// land is not known.
using ground_over_water_at = float (*)(float east, float north);
// The land the scene has loaded, where its height grid reaches.
float loaded_ground_over_water(float east, float north);

// Where a vehicle of the type code and size (m) added near (east, north)
// goes, and the room it keeps there.
//
// The point of stepped_clear_point stands when the vehicle floats there (a
// boat or submarine, on water at least 3 m deep across its size) or stands
// there (every other kind, on ground at least 0.5 m above the water), with
// no other vehicle's hull within reach. Else, out to 3 km round the marked
// point, nearest first: a place that keeps 250 m from every other vehicle;
// where none has that room, one that keeps 125 m, then 60 m, then 30 m,
// then only clear of each hull's reach: half of each vehicle's size (at
// least 5 m) and 10 m between them. The search counts metres on the
// ground, the steps south a degree as 111120 m both ways. Where nothing
// floats or stands the vehicle, it lies where it is safest, clear of every
// hull's reach: a boat or submarine in the deepest water found, every
// other kind on the highest ground (the first point, where no place known
// is clear of the hulls). Where the land is not known at the first point,
// or without `ground` (a vehicle in the air), the first point stands.
//
// It looks at most 7,391 places and the ground at each at most 9 times
// (each place's middle and eight points round it), fewer where a place can
// do no better than the one found.
place_room clear_vehicle_point(const vehicle_places& others, float east, float north, int32_t type, float size,
                               ground_over_water_at ground, float* out_east, float* out_north);
