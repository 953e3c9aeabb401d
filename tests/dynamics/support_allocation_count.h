#pragma once
// The test program's own global operator new counts every allocation, so
// that a test can check that a stretch of code allocates nothing; its
// operator delete can show a test each block as it is freed, so that a test
// can see what still reaches a record that is being taken apart.

// Allocations made through operator new since the program started.
long allocations_made();

// From now on `observer` is called with each block that operator delete frees,
// before it is freed, until it is set to null. The observer must neither
// allocate nor free.
void watch_frees(void (*observer)(const void* block, void* context), void* context);
