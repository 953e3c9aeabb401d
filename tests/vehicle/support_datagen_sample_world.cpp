// The generator's own sources, built into this test program: the sample
// scenery under the sample situations, made as the generator makes it.
#include "tools/datagen/sample_world.cpp"
