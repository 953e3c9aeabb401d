// The generator's own sources, built into this test program: the bay's
// marks, harbour and houses, placed as the generator places them.
#include "tools/datagen/sample_bay_objects.cpp"
