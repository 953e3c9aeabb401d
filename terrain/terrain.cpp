#include "terrain/terrain.h"

#include "app/globals.h"

void terrain::unload() {
  cols = 0;
  rows = 0;
  g_world.scenery_name[0] = 0;
}

// The land holds no device objects yet; the sea's go.
void terrain::release() { sea::release(); }
