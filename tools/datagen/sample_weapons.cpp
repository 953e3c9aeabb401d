#include "tools/datagen/sample_weapons.h"

#include <cstdio>
#include <string>

#include "platform/fs/fs.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_fleet.h"

namespace {

// The monitor throws 30 particles a second at 40 m/s for three seconds of
// jet, turning a full circle but for the wheelhouse and elevating from
// slightly down to steeply up.
constexpr char water_cannon_cfg[] =
    "1\t[water_cannon]\n"
    "40\t[launch_vel]\n"
    "30\t[salvo_rate]\n"
    "0.4\t[water_width]\n"
    "3\t[burn_time]\n"
    "6\t[time_max]\n"
    "0\t[fixed_rotation]\n"
    "0\t[fixed_elevation]\n"
    "-2.8\t[beta_base_min]\n"
    "2.8\t[beta_base_max]\n"
    "0.3\t[gama_base]\n"
    "-0.5\t[gama_base_min]\n"
    "0.8\t[gama_base_max]\n"
    "0.58\t[turret_y]\n"
    "0.45\t[barrel_y]\n"
    "1.1\t[launch_z]\n";

// A 2 kg flare climbing on a two-second motor from a tube raised 1.2 rad,
// bursting at the end of its six seconds with a 3 m blast.
constexpr char signal_rocket_cfg[] =
    "2\t[mass]\n"
    "30\t[launch_vel]\n"
    "2\t[burn_time]\n"
    "80\t[thrust]\n"
    "0.01\t[cross_section]\n"
    "0.5\t[cd0]\n"
    "6\t[time_max]\n"
    "3\t[kill_radius]\n"
    "1.2\t[gama_base]\n"
    "0.3\t[barrel_y]\n"
    "0.2\t[launch_z]\n";

// The telescope's laser: a beam that stays on a little longer than the
// telescope's tenth of a second between shots, on a small turret that turns
// and elevates freely (the telescope opens its limits further).
constexpr char laser_cfg[] =
    "1\t[laser_weapon]\n"
    "0.05\t[laser_width]\n"
    "0.15\t[burn_time]\n"
    "5\t[damage]\n"
    "0\t[fixed_rotation]\n"
    "0\t[fixed_elevation]\n"
    "0.2\t[turret_y]\n"
    "0.15\t[barrel_y]\n"
    "0.3\t[launch_z]\n";

// Both on the wheelhouse roof, clear of the sea whatever the tug's trim:
// the monitor forward, the flare launcher aft to starboard (smoke_frame
// axes, m).
constexpr char tug_stores_cfg[] =
    "2\t[stations]\n"
    "water_cannon\t[weapon]\n0\t[x]\n4.3\t[y]\n3.5\t[z]\n"
    "signal_rocket\t[weapon]\n1.2\t[x]\n4.3\t[y]\n0.6\t[z]\n";

bool write_text(const std::string& path, const char* text) {
  return write_output_file(path, text, std::char_traits<char>::length(text));
}

bool write_model(const std::string& path, const x_scene& scene) {
  return x_write_scene_file(path.c_str(), scene, x_write_format::text);
}

}  // namespace

bool write_sample_weapons(const std::string& run) {
  const std::string cannon = run + "/weapons/water_cannon";
  const std::string flare = run + "/weapons/signal_rocket";
  const std::string laser = run + "/weapons/Laser";
  for (const std::string& folder : {cannon, flare, laser}) {
    if (!fs_create_directories(folder)) {
      std::fprintf(stderr, "cannot create %s\n", folder.c_str());
      return false;
    }
  }
  return write_text(cannon + "/weapon.cfg", water_cannon_cfg) &&
         write_model(cannon + "/base.x", make_monitor_base_model()) &&
         write_model(cannon + "/turret.x", make_monitor_turret_model()) &&
         write_model(cannon + "/barrel.x", make_monitor_barrel_model()) &&
         write_text(flare + "/weapon.cfg", signal_rocket_cfg) &&
         write_model(flare + "/base.x", make_flare_base_model()) &&
         write_model(flare + "/barrel.x", make_flare_barrel_model()) &&
         write_model(flare + "/shell.x", make_flare_shell_model()) &&
         write_text(laser + "/weapon.cfg", laser_cfg) && write_model(laser + "/base.x", make_monitor_base_model()) &&
         write_model(laser + "/turret.x", make_monitor_turret_model()) &&
         write_model(laser + "/barrel.x", make_flare_barrel_model()) &&
         write_text(run + "/vehicles/Harbour Tug/stores.cfg", tug_stores_cfg);
}
