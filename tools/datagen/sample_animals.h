#pragma once
// The animal kinds of the data tree, each a folder under "animals":
// - "gull": a flap pair (animal1.x wings up, animal2.x wings down, one
//   vertex order, so the program morphs between them), its settings (flying
//   20 to 60 m up at 6 to 12 m/s, off at night), a synthesised cry and a
//   preview picture;
// - "dolphin": a skinned model with the sets "walk" (the swimming stroke),
//   "pause" and "loiter" (the arched leap), its settings (under water) and a
//   whistle. Its behaviour library is built from data/animals/dolphin by
//   the build, into the same folder.
#include <string>

#include "platform/xfile/xfile.h"

// Wing tips raised (first) or lowered.
x_scene make_gull_model(bool wings_up);
x_scene make_dolphin_model();
// Seconds of sound, mono, -1..1, at the sample sounds' rate.
std::vector<float> synthesize_gull_cry();
std::vector<float> synthesize_dolphin_whistle();

bool write_sample_animals(const std::string& run);
