// The generator's own source, built into this test program: the tests load
// the parts and lights it gives the fleet.
#include "tools/datagen/sample_fleet_parts.cpp"
