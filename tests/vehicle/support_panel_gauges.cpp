// The panel tests' gauges built in code, built into this test program: the
// vehicle update tests hang them on a vehicle's own panel.
#include "tests/panels/support_gauges.cpp"
