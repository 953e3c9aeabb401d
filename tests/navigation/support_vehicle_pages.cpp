// The vehicle panels' fixture, built into this test program: the radar page
// is tested on the same root, null device and hand-made boats.
#include "tests/windows/support_windows.cpp"
