// The GUI tests' driver, built into this test program: the situation
// dialogs are driven over a running scene by the same presses and keys.
#include "tests/gui/support_gui.cpp"
