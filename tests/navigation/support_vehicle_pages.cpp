// The vehicle panels' and the vehicle pages' fixtures, built into this test
// program: the radar and chart pages are tested on the same root, null
// device and hand-made vehicles.
#include "tests/windows/support_windows.cpp"
#include "tests/windows/support_vehicle_pages.cpp"
