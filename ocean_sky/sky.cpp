// The sky's least form: loading points the world at its light; the draws
// have nothing to draw yet.
#include "ocean_sky/sky.h"

#include "app/globals.h"

sky::sky() : light_record(initial_sun_light()) {}

void sky::load() { g_world.sun_light = &light_record; }

void sky::render(bool) {}

void sky::render_shaded() {}

void sky::render_lightning() {}

void clouds::render() {}

void rain::render() {}
