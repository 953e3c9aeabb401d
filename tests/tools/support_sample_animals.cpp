// The generator's own sources for the animals and the ferry, built into this
// test program.
#include "tools/datagen/robot_ferry.cpp"
#include "tools/datagen/sample_animals.cpp"
