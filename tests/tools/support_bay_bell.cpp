// The generator's own source, built into this test program: the generator
// is a program of its own and no library holds its sound code.
#include "tools/datagen/bay_bell.cpp"
