// The generator's own source, built into this test program: the generator
// is a program of its own and no library holds its picture code.
#include "tools/datagen/effect_textures.cpp"
