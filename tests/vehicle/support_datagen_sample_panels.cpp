// The generator's own sources, built into this test program: the tests open
// the panels it makes.
#include "tools/datagen/sample_instruments.cpp"
#include "tools/datagen/sample_panels.cpp"
