// The generator's own source, built into this test program: the sample
// situations as the generator writes them.
#include "tools/datagen/sample_situations.cpp"
