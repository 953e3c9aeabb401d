// The land's device objects and draws in their least form: without a loaded
// elevation grid there are no patches, so there is nothing to make or draw.
#include "terrain/terrain.h"

void terrain::init_device_objects() {
  // The sea's buffers and worker; the land has none of its own yet.
  sea::init_device_objects();
}

void terrain::update_patches() {}

void terrain::render_shaded() {}

void terrain::render_textured_all(bool) {}

void terrain::render_bottom() {}
