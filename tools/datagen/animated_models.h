#pragma once
// The moving sample models of the data tree: "common\radar_anim.x", a radar
// mast whose antenna turns once every four seconds (one animation set of
// rotation keys, 30 ticks a second), and "common\figure.x", a small skinned
// figure (hips, spine, head, arms and legs as bones) with two animation
// sets, "walk" and "wave", each a two-second loop at 4800 ticks a second.
#include <string>

#include "platform/xfile/xfile.h"

x_scene make_radar_model();
x_scene make_figure_model();

// Writes both under `run`\common; false (with a message on stderr) when a
// file cannot be written.
bool write_animated_models(const std::string& run);
