#pragma once
// The music track player: one track at a time, from a path of the data tree
// ("music\%s"). Every operation acts on the one open track; without one
// they do nothing.

#include <string>
#include <vector>

// Paths longer than this are refused: the player's commands hold at most
// 96 characters of path.
constexpr int media_max_path = 96;

// Opens the music output with the sound device; false when there is none
// or it is silent (true when a real output plays the music).
bool media_open_device();
void media_close_device();

// Opens the file as the track; a track already open is not replaced.
void media_open(const char* path);
// Plays the track once; its end posts the completion notice to the main
// window (successful when it ran to its end, aborted when stopped).
void media_play();
// Plays the track repeating, without an end and without a notice.
void media_play_repeat();
// Media volume 0..1000, limited to that range.
void media_set_volume(int volume);
void media_stop();
void media_close();

// Tests: each operation also appends a line to the list ("open <path>",
// "play", "play repeat", "volume <n>", "stop", "close"); null stops it.
void media_record_into(std::vector<std::string>* calls);
