// A vehicle as the scene drives it, in least form until vehicles are built
// by their types: loading reads vehicle.cfg, makes the vehicle's named
// frames, reads the components or the elements file, loads the main model
// of the folder, builds the type's least element tree when no elements file
// gave one, reads the box, views, trails and dock points and binds the part
// slots; dock lines and sounds do not exist yet.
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

namespace {

// A model larger than this, m, is no vehicle the world can hold.
constexpr float largest_vehicle_size = 1000.0f;
// The mass frame's culling radius is at least this, m.
constexpr float smallest_frame_radius = 5.0f;
constexpr float two_pi = 6.28318530717959f;

// The first of the model files a folder may hold; "body.x" when none is
// there. The path is left on the form found (".xx" accepted).
std::string main_model_path(const char* folder) {
  for (const char* file : {"vehicle.x", "plane.x", "boat.x"}) {
    std::string path = std::string("vehicles\\") + folder + "\\" + file;
    char buffer[utilities::path_size];
    if (path.size() >= sizeof buffer) continue;
    std::strcpy(buffer, path.c_str());
    if (utilities::file_exists_alt(buffer, ".xx", nullptr)) return buffer;
  }
  return std::string("vehicles\\") + folder + "\\body.x";
}

}  // namespace

bool vehicle::load(const char* folder, int32_t index) {
  if (!folder || !is_safe_file_name(folder) || std::strlen(folder) >= sizeof vehicle_name) return false;
  std::memcpy(vehicle_name, folder, std::strlen(folder) + 1);
  vehicle_index = index;
  if (!load_vehicle_cfg()) {
    g_app.log_message("Failed to load %s", (std::string("vehicles\\") + folder + "\\vehicle.cfg").c_str());
    return false;
  }

  if (!create_frame(nullptr, &frame, "mass_frame") || !create_frame(frame, &model_frame, "body_frame") ||
      !create_frame(model_frame, &pilot_frame, "pilot_frame") ||
      !create_frame(model_frame, &view_frame, "view_frame") ||
      !create_frame(model_frame, &effects_frame, "smoke_frame") ||
      !create_frame(pilot_frame, &view_camera, "view_camera")) {
    release();
    return false;
  }
  pilot_frame->set_position(pilot_x, pilot_y, pilot_z);
  view_frame->set_position(camera_x, camera_y, camera_z);

  // The components, or else the elements file; a vehicle assembled from
  // components has them for its model.
  read_components();
  if (!model) {
    hierarchy* h = nullptr;
    if (create_hierarchy(model_frame, &h) != S_OK || !h) {
      release();
      return false;
    }
    model = h;
    const std::string path = main_model_path(folder);
    g_world.print_status("Loading %s", path.c_str());
    if (!model->load(path.c_str())) g_app.log_message("Failed to load %s", path.c_str());
  }
  if (scale_factor != 0) model->scale_by(scale_factor, scale_factor, scale_factor);
  model_frame->compute_radius();
  model_frame->compute_box();

  const vec3 lo = model->box_min, hi = model->box_max;
  model_size = std::max({hi.x - lo.x, hi.z - lo.z, wing_span, 0.0f});
  frame->radius = std::max(0.5f * model_size, smallest_frame_radius);
  if (!(model_size <= largest_vehicle_size)) {
    g_app.log_message("Failed to load %s", folder);
    g_world.print_status("Failed to load %s", folder);
    release();
    return false;
  }

  total_weight = gravity_acceleration * mass;
  if (type == vehicle_boat || type == vehicle_submarine)
    // The speed of a wave as long as the hull.
    reference_speed = std::sqrt(boat_length * gravity_acceleration / two_pi);
  else
    reference_speed = std::sqrt(total_weight / (0.6f * wing_sur));

  if (!main_element) build_by_type();
  read_box();
  read_views();
  read_trails();
  read_cables();

  bind_part_slots();
  for (int32_t s = 0; s < vehicle_part_slot_count; ++s)
    if (frame_node* f = part_slots[static_cast<size_t>(s)]) part_rest_matrices[static_cast<size_t>(s)] = f->local;
  return true;
}

void vehicle::apply_dock_flags(int32_t) {}

bool vehicle::is_surface_vehicle() const {
  return type == vehicle_car || type == vehicle_boat || type == vehicle_submarine;
}

void vehicle::apply_sound_volumes() {}

