// The generator's own source, built into this test program: the sample
// fleet it makes draws each vehicle's picture with it.
#include "tools/datagen/vehicle_pictures.cpp"
