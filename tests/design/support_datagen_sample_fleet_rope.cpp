// The generator's own source, built into this test program: the designer
// tests save and reload the sample fleet it writes.
#include "tools/datagen/sample_fleet_rope.cpp"
