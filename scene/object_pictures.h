#pragma once
// A frame tree drawn alone into a square picture file (the vehicle
// designer's vehicle.jpg).
#include <cstdint>

struct frame;

// Drawn from aside against a plain background and written as a JPEG;
// false when nothing was drawn or the file could not be written.
bool save_frame_picture(frame* f, const char* path, uint32_t width, uint32_t height);
