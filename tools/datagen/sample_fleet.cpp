#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/vehicle_pictures.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/sample_sounds.h"
#include "tools/datagen/sample_vehicle_files.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

constexpr float half_pi = 1.5707963f;
// The launch's model is 6 m long; drawn 1.3 times larger it is the 7.8 m
// motor boat.
constexpr float launch_scale = 1.3f;
// The launch's entry in the fleet; its rudder comes from its "parts.cfg".
constexpr int launch_index = 0;
// m2: the sloop's lateral plane (the boat preset's is 1).
constexpr float sloop_lateral_plane = 2.0f;

std::string number(float x) {
  char text[32];
  format_number(text, sizeof text, x);
  return text;
}

bool write_views(const std::string& folder, std::initializer_list<vec3> views) {
  std::string text = std::to_string(views.size()) + "\n";
  for (const vec3& p : views) text += number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
  return write_output_file(folder + "/views.cfg", text.data(), text.size());
}

// The settings of each vehicle over its type's presets.
// The cockpit board in 3D: level, in front of and below the pilot's eye (m, before the vehicle's scale factor), a third
// of the default panel's size.
void set_panel(vehicle& v, const char* name, float x, float y, float z) {
  std::snprintf(v.panel_name, sizeof v.panel_name, "%s", name);
  v.panel_scale = 0.35f;
  v.panel_x = x;
  v.panel_y = y;
  v.panel_z = z;
  v.panel_alfa = v.panel_beta = v.panel_gama = 0;
}

void set_up(vehicle& v, int index) {
  v.has_engine = 1;
  switch (index) {
    case 0:  // motor boat, 150 hp
      v.boat_length = 6.0f * launch_scale;
      v.mass = 2500;
      v.motor_hp = 150;
      v.scale_factor = launch_scale;
      // m before scaling: the keel 0.5 below the waterline, where the weight
      // sits, and the helmsman's eye with the board ahead of it.
      v.boat_alt = 0.5f;
      v.boat_cgy = 0.5f;
      v.camera_x = launch_helm_eye.x;
      v.camera_y = launch_helm_eye.y;
      v.camera_z = launch_helm_eye.z;
      set_panel(v, "launch", launch_helm_eye.x, 1.0f, -0.3f);
      break;
    case 1:  // sailing yacht
      v.boat_length = 8.2f;
      v.mass = 2100;
      v.has_sails = 1;
      // m2: the main two and a half times the jib, so that the sails'
      // centre of effort (the main stands aft of the middle, the jib well
      // forward) lies near the keel's: with equal sails the jib turned the
      // bow off the wind harder than the helm could bring it up, and the
      // sloop could not tack.
      v.sur_sailb = 15;
      v.sur_sails = 6;
      // m2: the keel and hull's lateral plane, which holds the boat against
      // its sails' side force with little leeway (on the preset's 1 m2 it
      // slid 19 degrees to leeward close-hauled, and the rudder hard over
      // met the water end on); the rudder is a tenth of it. The hull's drag
      // coefficient keeps the preset's drag product.
      v.body_cd = v.body_cd * v.body_area / sloop_lateral_plane;
      v.body_area = sloop_lateral_plane;
      v.motor_hp = 20;
      v.boat_alt = 0.5f;
      v.boat_cgy = 0.5f;
      v.camera_y = 1.4f;
      v.camera_z = -1.0f;
      break;
    case 2:  // tug on two azimuth thrusters
      v.boat_length = 19;
      v.mass = 60000;
      v.motor_hp = 2400;
      v.num_props = 2;
      v.prop_diam = 1.8f;
      v.has_azipods = 1;
      v.thruster_power = 1;
      v.boat_alt = 2.0f;
      v.boat_cgy = 1.0f;
      v.camera_y = 3.6f;
      v.camera_z = 3.5f;
      break;
    case 3:  // submarine
      v.boat_length = 13;
      v.mass = 30000;
      v.motor_hp = 800;
      v.boat_alt = 1.0f;
      v.boat_cgy = 1.0f;
      v.camera_y = 1.8f;
      v.camera_z = 1.8f;
      break;
    case 4:  // light airplane
      v.mass = 900;
      v.wing_span = 11;
      v.wing_sur = 15;
      v.motor_hp = 160;
      v.prop_diam = 1.9f;
      // A clean trainer: the constructor's drag figures (0.1 and 0.1) are
      // three times a light airplane's, which left it unable to hold its
      // height at cruise power; and a direct-drive engine's speeds, rpm.
      v.wing_cd0 = 0.03f;
      v.wing_cdi = 0.05f;
      v.rpm_max = 2700;
      v.rpm_min = 600;
      // The wheels' lowest points on the ground: the gear's contact
      // radius (the spring travel, 0.1 m) above it; the main wheels far
      // enough behind the centre of mass that the nose wheel stays loaded.
      v.main_gear_x = 1.25f;
      v.main_gear_y = 0.1f - plane_origin_height;
      v.main_gear_z = -0.6f;
      v.nose_gear_y = 0.1f - plane_origin_height;
      v.nose_gear_z = 1.9f;
      v.camera_x = -0.3f;
      v.camera_y = 1.75f - plane_origin_height;
      v.camera_z = 0.6f;
      set_panel(v, "trainer", -0.3f, 0.3f, 1.2f);
      break;
    case 5:  // helicopter on skids
      v.mass = 1400;
      v.rotor_radius = 5;
      v.rotor_height = 2.6f;
      v.motor_hp = 400;
      v.has_skids = 1;
      v.main_gear_x = 1.0f;
      v.main_gear_y = 0.05f;
      v.main_gear_z = -1.0f;
      v.nose_gear_y = 0.05f;
      v.nose_gear_z = 1.6f;
      v.camera_x = -0.35f;
      v.camera_y = 1.7f;
      v.camera_z = 1.3f;
      set_panel(v, "rotorcraft", -0.35f, 1.45f, 1.9f);
      break;
    case 6:  // hot-air balloon
      v.mass = 400;
      v.is_hot_air = 1;
      v.volume = 2500;
      v.body_area = 80;
      v.has_engine = 0;
      v.camera_y = 1.6f;
      break;
    default:  // car
      v.mass = 1200;
      v.motor_hp = 90;
      v.main_gear_x = 0.8f;
      v.main_gear_y = 0.32f;
      v.main_gear_z = -1.3f;
      v.nose_gear_y = 0.32f;
      v.nose_gear_z = 1.3f;
      v.camera_x = -0.4f;
      v.camera_y = 1.3f;
      v.camera_z = 0.1f;
      break;
  }
}

struct fleet_entry {
  int32_t type, engine;
  x_scene (*model)();
  const char* model_file;
};

// What the vehicle pages show as each vehicle's description.
constexpr const char* fleet_readmes[sample_fleet_size] = {
    "Harbour Launch\n\nA 7 m motor launch with a small cabin, for getting about the harbour and the bay. "
    "One diesel, a rudder, and a profile that gives less thrust astern.\n",
    "Day Sloop\n\nA 6 m day sailer with main and jib. Trim the sheets with the sails panel or let the "
    "automatic trim follow the apparent wind.\n",
    "Harbour Tug\n\nA 16 m tug with two azimuth thrusters aft and a bow thruster. Strong enough to tow "
    "anything in the harbour: choose it and another vehicle and press Tow Selected.\n",
    "Bay Submarine\n\nA small submarine for the bay: fill or blow the ballast to dive or surface. P shows its "
    "panel: drag the DIVE lever down to fill the tanks, up to blow them.\n",
    "Trainer Plane\n\nA two-seat propeller trainer with fixed gear.\n",
    "Harbour Helicopter\n\nA light helicopter with a main and a tail rotor.\n",
    "Sky Balloon\n\nA hot-air balloon: the burner gives lift, the wind gives the way. The burner's handle is the "
    "grey tube over the basket: look straight up, press on it and drag down.\n",
    "Shore Car\n\nA small car for the quays and the shore road.\n",
};

const fleet_entry fleet[sample_fleet_size] = {
    {vehicle_boat, engine_boat, nullptr, "boat.x"},
    {vehicle_boat, engine_boat, nullptr, "boat.x"},
    {vehicle_boat, engine_boat, make_tug_model, "boat.x"},
    {vehicle_submarine, engine_boat, make_submarine_model, "boat.x"},
    {vehicle_airplane, engine_prop, make_plane_model, "plane.x"},
    {vehicle_helicopter, engine_prop, make_helicopter_model, "vehicle.x"},
    {vehicle_balloon, engine_prop, make_balloon_model, "vehicle.x"},
    {vehicle_car, engine_car, make_car_model, "vehicle.x"},
};

// The tug's tree: a hull on hull springs with bumpers round it, its
// lateral body and the two azimuth thrusters aft (turned by the vector
// control), written by the elements writer. Its bow thruster is the
// vehicle's own ([thruster_power], worked by the thruster keys): a motor
// element here would be an engine on the levers, since a motor with no
// control of its own takes the throttle.
bool write_tug_elements(const std::string& run, vehicle& v) {
  // m: the model's hull, its bow block reaching on to the stem.
  const float depth = v.boat_alt, half_beam = 3.2f, half_length = 8.0f, tug_stem = 9.5f;
  auto* body = new rigid_body;
  body->kind = element_body;
  body->set_name(v.vehicle_name);
  body->mass = v.mass;
  body->set_mass_properties(v.mass, v.mass * 100 / 12, v.mass * 400 / 12, v.mass * 100 / 12);
  v.main_element = body;
  const float hull_x[] = {0, -1, 1, -1, 1, -0.9f, 0.9f};
  const float hull_z[] = {1, 0.5f, 0.5f, -0.1f, -0.1f, -0.8f, -0.8f};
  for (int i = 0; i < 7; ++i) {
    rigid_body* p = body->add_point(hull_x[i] * half_beam, -v.boat_cgy, hull_z[i] * half_length, element_point,
                                    "body_point");
    p->control = control_hull;
  }
  // Its bumpers at the waterline round the hull, from the transom to the
  // stem: they keep it off quays and other vehicles, which its hull
  // points, a metre under the water, would climb.
  const model_box hull_box{{-half_beam, 0, -half_length}, {half_beam, 0, tug_stem}};
  add_bumper_points(*body, hull_box, {0, depth - v.boat_cgy, 0}, true);
  body->set_hull_springs(v.mass, 0.2f * depth, depth, 7);
  rigid_body* hull = body->add_point(0, -v.boat_cgy, 0, element_wing, "vert_body");
  hull->set_orientation(0, 0, half_pi);
  hull->wing_alm = 0.5f;
  hull->wing_cd0 = v.body_cd;
  hull->wing_sur = v.body_area;
  hull->is_hydro = true;
  hull->control = control_hull;
  const char* names[] = {"azipod_left", "azipod_right"};
  const float pod_x[] = {-1.8f, 1.8f};
  for (int i = 0; i < 2; ++i) {
    rigid_body* m = body->add_point(pod_x[i], -2.2f, -7.2f, element_motor, names[i]);
    m->motor_type = engine_boat;
    m->motor_hp = 0.5f * v.motor_hp;
    m->prop_diam = v.prop_diam;
    m->max_thrust = v.mass * 9.81f;
    m->rpm_max = v.rpm_max;
    m->rpm_min = v.rpm_min;
    m->fuel_time = m->fuel_left = v.fuel_time;
    m->control = control_vector;
  }
  v.list_elements(body);
  const std::string before = fs_working_folder();
  bool ok = fs_set_working_folder(run);
  if (ok) {
    v.write_elements();
    ok = fs_exists(std::string("vehicles/") + v.vehicle_name + "/elements.cfg");
  }
  fs_set_working_folder(before);
  v.clear_elements();
  if (!ok) std::fprintf(stderr, "cannot write the elements of %s\n", v.vehicle_name);
  return ok;
}

// The balloon's burner: one flame on top of the burner head, 0.5 m wide
// and 2 m tall at full burn, a propane flame of about 2400 K; no trail.
bool write_burner_flame(const std::string& folder) {
  const std::string text = "1 flames\n0 x 2.8 y 0 z 0.5 diameter 2400 temperature 0 smoke\n";
  return write_output_file(folder + "/flames.cfg", text.data(), text.size());
}

// The launch's diesel: the common engine sound a third lower.
std::vector<float> launch_engine_sound() {
  const std::vector<float> base = synthesize_sound("engine");
  std::vector<float> out;
  if (base.size() < 2) return out;
  const float step = 0.75f;
  for (float t = 0; t + 1 < static_cast<float>(base.size()); t += step) {
    const size_t i = static_cast<size_t>(t);
    const float f = t - static_cast<float>(i);
    out.push_back(base[i] * (1 - f) + base[i + 1] * f);
  }
  return out;
}

}  // namespace

bool write_sample_fleet(const std::string& run) {
  for (int i = 0; i < sample_fleet_size; ++i) {
    const std::string folder = run + "/vehicles/" + sample_fleet_folders[i];
    if (!fs_create_directories(folder)) {
      std::fprintf(stderr, "cannot create %s\n", folder.c_str());
      return false;
    }
    auto v = std::make_unique<vehicle>();
    v->type = fleet[i].type;
    apply_type_presets(*v);
    v->engine_type = fleet[i].engine;
    set_up(*v, i);
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", sample_fleet_folders[i]);
    if (!write_vehicle_cfg(*v, (folder + "/vehicle.cfg").c_str())) {
      std::fprintf(stderr, "cannot write %s/vehicle.cfg\n", folder.c_str());
      return false;
    }
    bool ok = fleet[i].model ? x_write_scene_file((folder + "/" + fleet[i].model_file).c_str(), fleet[i].model(),
                                                  x_write_format::text)
                             : write_vehicle_model(folder, i == 1, i != launch_index, i == launch_index);
    ok = ok && write_vehicle_picture(folder, fleet[i].model_file) && write_vehicle_readme(folder, fleet_readmes[i]);
    if (!ok) return false;
    switch (i) {
      case 0:
        ok = write_launch_views(folder) && write_launch_profile(folder) &&
             write_output_file(folder + "/engine.wav", wav_of(launch_engine_sound()));
        break;
      case 1: ok = write_views(folder, {{0, 1.4f, -2.5f}, {0, 2.0f, 3.0f}}); break;
      case 2: ok = write_tug_elements(run, *v) && write_views(folder, {{0, 3.6f, 3.5f}, {0, 2.5f, 9.0f}}); break;
      case 3: ok = write_views(folder, {{0, 1.8f, 1.8f}, {0, 2.5f, -4.0f}}); break;
      case 4:
        ok = write_views(folder, {{-0.3f, 1.75f - plane_origin_height, 0.6f}, {-4.5f, 2.2f - plane_origin_height, -0.5f}});
        break;
      case 5: ok = write_views(folder, {{-0.35f, 1.7f, 1.3f}, {0, 2.0f, -5.5f}}); break;
      case 6:
        ok = write_views(folder, {{0, 1.6f, 0}, {0, 3.0f, -0.5f}}) && write_burner_flame(folder);
        break;
      default: {
        ok = write_views(folder, {{-0.4f, 1.3f, 0.1f}, {0, 1.6f, 2.3f}});
        // The car's hull box, m: narrower than the wheels' outer faces so
        // the bumpers sit on the body.
        const std::string box = "-0.85 0 -2.1 0.85 1.5 2.1\n";
        ok = ok && write_output_file(folder + "/box.cfg", box.data(), box.size());
      }
    }
    if (!ok) return false;
  }
  return write_rope_texture(run) && write_launch_lap(run);
}
