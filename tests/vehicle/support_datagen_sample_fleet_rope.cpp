// The generator's own source, built into this test program: the fleet it
// writes brings the lines' texture.
#include "tools/datagen/sample_fleet_rope.cpp"
