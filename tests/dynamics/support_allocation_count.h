#pragma once
// The test program's own global operator new counts every allocation, so
// that a test can check that a stretch of code allocates nothing.

// Allocations made through operator new since the program started.
long allocations_made();
