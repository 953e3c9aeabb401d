// The generator's own sources, built into this test program: the generator
// is a program of its own and no library holds its picture code.
#include "tools/datagen/procedural_noise.cpp"
#include "tools/datagen/sky_maps.cpp"
#include "tools/datagen/sky_textures.cpp"
