// The generator's own source, built into this test program: the generator
// is a program of its own and no library holds its situation code.
#include "tools/datagen/fleet_situation.cpp"
