// The generator's own sources, built into this test program: the anchor
// pick tests write a box model with its helpers.
#include "tools/datagen/animated_models.cpp"
#include "tools/datagen/mesh_normals.cpp"
