#pragma once
// The start screen's sounds, synthesised here: two ship's horns in
// "sounds" (horn2.wav, horn3.wav: one sounds at each meeting of the drifting
// ships, in turn) and the surf under it, "music\ocean_waves.mp3" (WAV data;
// the music player recognises content, not the extension).
#include <string>
#include <vector>

std::vector<float> synthesize_start_horn(int which);
std::vector<float> compose_ocean_waves();

bool write_start_sounds(const std::string& run);
