// The GUI tests' driver, built into this test program: the radar page is
// driven by the same presses and releases.
#include "tests/gui/support_gui.cpp"
