// The generator's own source, built into this test program beside the
// sample world that calls it.
#include "tools/datagen/sample_vehicle_files.cpp"
