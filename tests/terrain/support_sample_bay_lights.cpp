// The generator's own source, built into this test program: Sample Bay's
// blinker definitions are written here as the generator writes them.
#include "tools/datagen/sample_bay_lights.cpp"
