// The generator's own source, built into this test program: Sample Bay's
// objects are made here exactly as the generator makes them.
#include "tools/datagen/sample_bay_objects.cpp"
