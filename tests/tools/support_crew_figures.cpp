// The generator's own source, built into this test program: the generator
// is a program of its own and no library holds its figure code.
#include "tools/datagen/crew_figures.cpp"
