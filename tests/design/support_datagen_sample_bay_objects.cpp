// The generator's own source, built into this test program.
#include "tools/datagen/sample_bay_objects.cpp"
