#pragma once
// Putting a vehicle of the sample fleet at rest on the ground: the feet it
// stands on (its contact points and wheels, from its own element tree as
// the program builds it on loading) and the altitude of its origin that
// sets the lowest foot on the ground, so that nothing falls or is pushed out
// of the ground when a situation starts. Every sample situation that puts a
// land vehicle or an aircraft at rest places it by this rule.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class scenery_ground;
class vehicle;

// A contact point or wheel in the vehicle's body axes at heading 0, m; y is
// its lowest point (the centre less the contact radius).
struct contact_foot {
  float x = 0, y = 0, z = 0;
};

// The feet of a built vehicle's tree (empty when it has none).
std::vector<contact_foot> contact_feet(const vehicle& v);

// Loads the vehicle of `folder` from the data tree under `run` (the fleet
// must be written) and gives its feet; false when it does not load or has
// no feet.
bool load_contact_feet(const std::string& run, const char* folder, std::vector<contact_foot>* feet);

// Ground height (m above the sea) at metres east and north.
using ground_height_fn = std::function<float(double east, double north)>;

// Altitude of the origin of a vehicle with these feet at (east, north)
// turned to `heading` (rad, clockwise from north), such that every foot is
// on or above the ground under it and the highest-standing one touches it,
// plus a small clearance for the terrain grid's interpolation.
float rest_altitude(const std::vector<contact_foot>& feet, double east, double north, float heading,
                    ground_height_fn ground);

// The ground as the program finds it: a scenery's elevation files read from
// the data tree as the land reads them, whose heights are whole metres flat
// per triangle of its grid, so that it may lie a metre off the smooth shape
// it was sampled from.
// Vehicles at rest are placed on this, through the degrees a situation file
// holds, as the program reads them.
class placement_ground {
 public:
  placement_ground();
  ~placement_ground();
  placement_ground(const placement_ground&) = delete;
  placement_ground& operator=(const placement_ground&) = delete;

  // False when the scenery does not load.
  bool load(const std::string& run, const char* scenery);
  // The altitude at rest (see rest_altitude) at these degrees.
  float rest_altitude_at(const std::vector<contact_foot>& feet, float lon, float lat, float heading) const;

 private:
  std::unique_ptr<scenery_ground> ground_;
  bool loaded_ = false;
};
