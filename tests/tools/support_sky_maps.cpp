// The generator's own source, built into this test program: the generator
// is a program of its own and no library holds its table code.
#include "tools/datagen/sky_maps.cpp"
