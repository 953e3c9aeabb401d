// The GUI tests' window and device, shared with the panels' pixel tests.
#include "gui/support_gui_display.cpp"
