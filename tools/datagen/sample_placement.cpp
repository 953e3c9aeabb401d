#include "tools/datagen/sample_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "terrain/scenery_ground.h"
#include "vehicle/vehicle.h"

namespace {

// m: the loaded terrain interpolates its grid of about 22 m cells between
// samples of the bay's shape, so it may stand a little above the shape
// here; a drop from this high is far below any impact limit (1 m/s).
constexpr float grid_clearance = 0.05f;

void collect_feet(const rigid_body* n, std::vector<contact_foot>* feet) {
  for (; n; n = n->next_sibling) {
    if (n->kind == element_point || n->kind == element_wheel)
      feet->push_back({n->position.x, n->position.y - n->radius, n->position.z});
    if (n->first_child) collect_feet(n->first_child, feet);
  }
}

}  // namespace

std::vector<contact_foot> contact_feet(const vehicle& v) {
  std::vector<contact_foot> feet;
  if (!v.main_element) return feet;
  // The tree's world positions at the origin with heading 0 are the body
  // axes; the root's own place is taken out.
  rigid_body& root = *v.main_element;
  const mat4 kept = root.local;
  root.local = mat4_identity();
  root.update_world(nullptr);
  collect_feet(root.first_child, &feet);
  root.local = kept;
  root.update_world(nullptr);
  return feet;
}

bool load_contact_feet(const std::string& run, const char* folder, std::vector<contact_foot>* feet) {
  feet->clear();
  const std::string before = fs_working_folder();
  if (!fs_set_working_folder(run)) return false;
  // Loading reads the models, which a device must take.
  gfx_device* device = nullptr;
  const bool own_device = !g_app.device;
  if (own_device) {
    if (gfx_create_null_device(64, 64, &device) != S_OK) {
      fs_set_working_folder(before);
      return false;
    }
    g_app.device = device;
  }
  auto v = std::make_unique<vehicle>();
  if (v->load(folder, 0)) *feet = contact_feet(*v);
  v->release();
  v.reset();
  if (own_device) {
    g_app.release_cached_textures();
    g_app.device = nullptr;
    device->release();
  }
  fs_set_working_folder(before);
  if (feet->empty()) std::fprintf(stderr, "cannot find where %s stands\n", folder);
  return !feet->empty();
}

float rest_altitude(const std::vector<contact_foot>& feet, double east, double north, float heading,
                    ground_height_fn ground) {
  const double c = std::cos(heading), s = std::sin(heading);
  float altitude = -1e30f;
  for (const contact_foot& f : feet) {
    // Body x is the right wing, z the nose; east is world x, north world z.
    const double e = east + f.x * c + f.z * s, n = north - f.x * s + f.z * c;
    altitude = std::max(altitude, ground(e, n) - f.y);
  }
  return feet.empty() ? ground(east, north) : altitude + grid_clearance;
}

placement_ground::placement_ground() : ground_(std::make_unique<scenery_ground>()) {}

placement_ground::~placement_ground() = default;

bool placement_ground::load(const std::string& run, const char* scenery) {
  if (loaded_) return false;
  // The files are read from the data tree.
  std::string reason = "the name is refused";
  const std::string before = fs_working_folder();
  loaded_ = scenery && is_safe_file_name(scenery) && fs_set_working_folder(run) &&
            ground_->load(std::string("scenery\\") + scenery, reason);
  fs_set_working_folder(before);
  if (!loaded_)
    std::fprintf(stderr, "cannot load the scenery %s to place the vehicles on: %s\n", scenery ? scenery : "",
                 reason.c_str());
  return loaded_;
}

float placement_ground::rest_altitude_at(const std::vector<contact_foot>& feet, float lon, float lat,
                                         float heading) const {
  float x = 0, z = 0;
  ground_->geo_to_grid(lon, lat, &x, &z);
  const scenery_ground& ground = *ground_;
  return rest_altitude(feet, x, z, heading, [&ground](double e, double n) {
    return ground.height_at(static_cast<float>(e), static_cast<float>(n));
  });
}
