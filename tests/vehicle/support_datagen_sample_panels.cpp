// The generator's panel and instrument sources, built into this test
// program: the tests open the panels it makes and load the sample boats
// with their boards.
#include "tools/datagen/sample_instruments.cpp"
#include "tools/datagen/sample_panels.cpp"
