// The GUI tests' driver, built into this test program: the vehicle
// designer's pages are driven by the same presses and releases.
#include "tests/gui/support_gui.cpp"
