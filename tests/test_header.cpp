// Nothing of its own: the library that carries the test files' precompiled
// header, which every test program reuses.
