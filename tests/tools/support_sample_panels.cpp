// The generator's panel and instrument sources, built into this test
// program.
#include "tools/datagen/sample_instruments.cpp"
#include "tools/datagen/sample_panels.cpp"
