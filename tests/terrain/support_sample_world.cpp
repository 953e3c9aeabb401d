// The generator's own sources, built into this test program: the sample
// scenery is made here exactly as the generator makes it for the data tree.
#include "tools/datagen/procedural_noise.cpp"
#include "tools/datagen/sample_world.cpp"
