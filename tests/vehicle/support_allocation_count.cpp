// The dynamics tests' allocation counter, built into this test program too.
#include "tests/dynamics/support_allocation_count.cpp"
