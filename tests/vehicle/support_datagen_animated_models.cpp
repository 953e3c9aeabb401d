// The generator's own source, built into this test program: the tests load
// the vehicles it makes.
#include "tools/datagen/animated_models.cpp"
