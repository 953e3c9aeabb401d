// The data generator's vehicle components, built into the tests that load
// them as the program does.
#include "tools/datagen/sample_components.cpp"
