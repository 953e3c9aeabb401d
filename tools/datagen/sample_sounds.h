#pragma once
// The sounds and music of the default data tree, synthesised here: mono
// 16-bit 22050 Hz WAV files in "sounds" (the scene's sounds and every
// vehicle sound name with its engine fallbacks) and two short tracks in
// "music".
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t sample_sound_rate = 22050;

// A WAV file image of mono 16-bit samples in -1..1.
std::vector<uint8_t> wav_of(const std::vector<float>& samples);
// The names written into "sounds" (file names with ".wav"), in the order
// they are made, and whether each is a seamless loop.
struct sample_sound_name {
  const char* name;
  bool loop;
};
std::vector<sample_sound_name> sample_sound_names();
// The samples of one sound by name; empty for an unknown name.
std::vector<float> synthesize_sound(const std::string& name);
// The two music tracks: "intro.mp3" (WAV data; the music player recognises
// content, not the extension) and "harbour_waltz.wav".
std::vector<float> compose_intro();
std::vector<float> compose_waltz();

bool write_sample_sounds(const std::string& run);
