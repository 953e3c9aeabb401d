#pragma once
// The sample fleet of the default data tree: eight vehicle folders under
// "vehicles", each a vehicle.cfg, a small model whose part names are the
// texts the part slots look for, and a "views.cfg"; the ship has an
// elements file with its azimuth thrusters and bow thruster, the car a
// "box.cfg", the motor boat an engine sound of its own.
#include <string>

#include "platform/xfile/xfile.h"
#include "vehicle/sample_fleet_folders.h"

// m: the trainer's origin (its centre of mass, in the fuselage's middle)
// stands this high above the ground on its wheels.
constexpr float plane_origin_height = 1.25f;

x_scene make_tug_model();
x_scene make_submarine_model();
x_scene make_plane_model();
x_scene make_helicopter_model();
x_scene make_balloon_model();
x_scene make_car_model();
// The parts of the two sample weapons, each about its own pivot: the water
// monitor's pedestal, turning yoke and nozzle (pointing +z), and the signal
// rocket's launch box, tube and rocket (its tail 0.3 m behind its origin).
x_scene make_monitor_base_model();
x_scene make_monitor_turret_model();
x_scene make_monitor_barrel_model();
x_scene make_flare_base_model();
x_scene make_flare_barrel_model();
x_scene make_flare_shell_model();

bool write_sample_fleet(const std::string& run);
// "graphics\rope.dds", the lines' texture (sample_fleet_rope.cpp).
bool write_rope_texture(const std::string& run);
