// The generator's own source, built into this test program: the looks of
// Sample Bay's plants and decals are made here as the generator makes them.
#include "tools/datagen/sample_bay_arrays.cpp"
