#pragma once
// The sound page's sliders (0..255) and the volumes they stand for: the
// decibel volumes in hundredths of a decibel span -2550..0, the music volume
// 0..1020; a volume from a slider is truncated toward zero.
#include <cstdint>

int32_t decibel_slider(int32_t volume);
int32_t decibel_volume(float slider);
int32_t music_slider(int32_t volume);
int32_t music_volume(float slider);
