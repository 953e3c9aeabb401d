// The generator's own source, built into this test program: the second
// sample scenery with its strip.
#include "tools/datagen/gull_rock.cpp"
