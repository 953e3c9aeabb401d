// The generator's own source, built into this test program (the sample
// scenery's plants and decals).
#include "tools/datagen/sample_bay_arrays.cpp"
