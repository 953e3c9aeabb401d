// The sea mesh, its vertex fill, the caustic animation and its draws, in
// their least form: there is no wave mesh yet, so the steps' fields are not
// copied anywhere and nothing is drawn.
#include "ocean_sky/sea.h"

void sea::render() {}

void sea::reset_mesh() {}

void sea::fill_ring_vertices() {}

void sea::build_tile_indices() {}

void sea::fill_tile_vertices() {}

void sea::fill_mesh_vertices() {}

void sea::update_caustics() {}
