// The generator's own source, built into this test program.
#include "tools/datagen/procedural_noise.cpp"
