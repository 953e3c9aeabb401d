// The globe's least form: nothing made, nothing drawn.
#include "ocean_sky/globe.h"

void globe::init_device_objects() {}

void globe::release() {}

void globe::release_textures() {}

void globe::render_atmosphere() {}

void globe::render_globe() {}
