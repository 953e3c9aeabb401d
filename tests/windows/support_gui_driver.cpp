// The GUI tests' driver, built into this test program: the vehicle panels
// are driven by the same presses, hovers and releases.
#include "tests/gui/support_gui.cpp"
