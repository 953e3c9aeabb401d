// The generator's vehicle components, built into this test program.
#include "tools/datagen/sample_components.cpp"
