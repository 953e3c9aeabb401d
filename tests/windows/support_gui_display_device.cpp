// The GUI tests' real window and device, built into this test program for
// the panels' pixels.
#include "tests/gui/support_gui_display.cpp"
