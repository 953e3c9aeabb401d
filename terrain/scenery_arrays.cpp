// Least form of the scenery arrays of the texture rules: the array frames
// are not built yet, so no array is made or registered.
#include "terrain/terrain.h"

void terrain::create_arrays() {}
