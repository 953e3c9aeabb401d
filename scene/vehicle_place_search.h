#pragma once
// Where a vehicle goes that is added near a point: clear of the vehicles
// already there, where it floats (a boat or submarine) or stands (every
// other kind). The situation editor's Select Vehicle places a situation's
// new vehicle this way, and a player who joins a session sets its vehicle
// down near the host's camera the same way.
#include <cstdint>

// The places of the vehicles a new one keeps clear of, degrees east and
// north, `count` of each.
struct vehicle_places {
  const float* east = nullptr;
  const float* north = nullptr;
  int32_t count = 0;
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
// goes: the point of stepped_clear_point when the vehicle floats there (a
// boat or submarine, on water at least 3 m deep across its size) or stands
// there (every other kind, on ground above the water); else the nearest
// such point to the marked one that keeps 250 m from `others`, else the
// nearest such point at all, out to 3 km. Where the land is not known, or
// without `ground` (a vehicle in the air), the first point stands.
void clear_vehicle_point(const vehicle_places& others, float east, float north, int32_t type, float size,
                         ground_over_water_at ground, float* out_east, float* out_north);
