#pragma once
// The moving sample models of the data tree: "common\radar_anim.x", a radar
// mast whose antenna turns once every four seconds (one animation set of
// rotation keys, 30 ticks a second), and "common\figure.x", a small skinned
// figure (hips, spine, head, arms and legs as bones) with two animation
// sets, "walk" and "wave", each a two-second loop at 4800 ticks a second.
#include <cstdint>
#include <string>

#include "platform/xfile/xfile.h"

// Shared by the generator's other models: a material of a colour (a little
// specular), a rotation key (files store the conjugate of the turn), and an
// axis-aligned box with outward faces (clockwise seen from outside) and one
// normal a side, so that its edges stay sharp.
x_material model_material(float r, float g, float b);
x_rotation_key model_turn_key(uint32_t time, vec3 axis, float angle);
void add_model_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material_index);

x_scene make_radar_model();
x_scene make_figure_model();

// Writes both under `run`\common; false (with a message on stderr) when a
// file cannot be written.
bool write_animated_models(const std::string& run);
