#pragma once
// The first models of the data tree, each with a texture painted here:
// "common\box.x" (a one-metre crate, one plain mesh), "common\boat1.x" (a
// small motor boat whose parts are named frames: hull, deck, cabin,
// windows, mast, rudder and rudder2) and "common\lighthouse.x" (a tower of
// nested named frames: base, tower, gallery, lantern, roof).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xfile/xfile.h"

// Mesh building for the generated models: a vertex with its texture
// coordinates (its index returned), and a face whose front (clockwise as seen
// from outside) faces `outward`, the corners reversed when given the other
// way round.
uint32_t add_vertex(x_mesh& m, vec3 p, vec2 uv);
void add_face(x_mesh& m, std::vector<uint32_t> corners, vec3 outward, uint32_t material_index);

// The models as scenes.
x_scene make_box_model();
x_scene make_boat_model();
x_scene make_lighthouse_model();
// A vehicle's model: the boat with its animated parts named as the part
// slots look for them (rudders, fender rollers "wheel1" to "wheel4", a trim
// tab "elevatorl"), and with `sailing` the sails "sailb", "sailbl", "sails"
// and "spin". Without `rudders` the hull's two rudders are left out; with
// `cabin_door` the cabin's after face has a door "doorl".
x_scene make_vehicle_model(bool sailing, bool rudders = true, bool cabin_door = false);
// That model as "boat.x" in a vehicle folder, with its hull texture.
bool write_vehicle_model(const std::string& folder, bool sailing, bool rudders = true, bool cabin_door = false);

// Writes the three models and their textures under `run`\common; false
// (with a message on stderr) when a file cannot be written.
bool write_sample_models(const std::string& run);
