#pragma once
// The pictures of vessel wakes under graphics\, grey (the loader turns the
// grey level into alpha over white):
// - wakeb.jpg: one arm of the V wake, across u from the inner edge (0) to
//   the outer edge (1), where the diverging crest stands, with the crests
//   of the short waves slanting back along v;
// - wakes.jpg: the turbulent strip behind a stern, across u from one edge
//   to the other, densest in the middle.
// Both tile along v (the running coordinate along the ribbon).
#include <string>

#include "platform/image/image.h"

constexpr uint32_t wake_picture_width = 128;
constexpr uint32_t wake_picture_height = 256;

image make_wake_arm();
image make_wake_strip();
// Writes both under `run`\graphics; false (with a message on stderr) when
// one cannot be written.
bool write_wake_textures(const std::string& run);
