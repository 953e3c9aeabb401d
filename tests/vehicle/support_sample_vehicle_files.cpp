// The generator's own source, built into this test program: the sample
// launch's views are loaded as the generator writes them.
#include "tools/datagen/sample_vehicle_files.cpp"
