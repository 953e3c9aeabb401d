// The generator's own source, built into this test program: the tests put
// the sample fleet where the sample situations put it.
#include "tools/datagen/sample_placement.cpp"
