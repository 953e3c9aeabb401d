// The world object's pictures that nothing draws before the first world
// frame (the map of the world, the radar's clutter, the bow waves, the GDI
// painters' canvases, the conning display's pictures): each is made or loaded on its first use, so that the
// start does not wait for them.
#include "app/globals.h"
#include "app/overlay.h"
#include "platform/gfx/gfx.h"

namespace {

// Bits of `scene_proxie::lazy_pictures_tried`.
enum lazy_picture : uint32_t {
  lazy_world_map = 1u << 0,
  lazy_sea_clutter = 1u << 1,
  lazy_rain_clutter = 1u << 2,
  lazy_bow_wave_slow = 1u << 3,
  lazy_bow_wave_fast = 1u << 4,
  lazy_hud = 1u << 5,
  lazy_attitude = 1u << 6,
  lazy_spare_painted = 1u << 7,
  lazy_conning_rose = 1u << 8,
  lazy_conning_scale = 1u << 9,
  lazy_conning_depth = 1u << 10,
};

// The painters' canvases, the size of the screen they were drawn for.
constexpr uint32_t painted_width = 640, painted_height = 480;

// Whether the picture is still to be tried: marks it tried. A slot filled
// from outside (a test's own picture) is taken as it is.
bool first_try(uint32_t& tried, lazy_picture bit, const gfx_texture* slot) {
  if (slot || (tried & bit) || !g_app.device) return false;
  tried |= bit;
  return true;
}

gfx_texture* loaded(uint32_t& tried, lazy_picture bit, gfx_texture*& slot, const char* path) {
  if (first_try(tried, bit, slot)) g_app.load_texture_uncached(path, &slot);
  return slot;
}

gfx_texture* from_resource(uint32_t& tried, lazy_picture bit, gfx_texture*& slot, int id) {
  if (first_try(tried, bit, slot)) g_overlay.load_resource_texture(id, &slot, 0);
  return slot;
}

gfx_texture* painted(uint32_t& tried, lazy_picture bit, gfx_texture*& slot) {
  if (first_try(tried, bit, slot) &&
      g_app.device->create_texture(painted_width, painted_height, 1, 0, FMT_R5G6B5, POOL_MANAGED, &slot) != S_OK)
    slot = nullptr;
  return slot;
}

}  // namespace

gfx_texture* scene_proxie::world_map() {
  return loaded(lazy_pictures_tried, lazy_world_map, world_map_texture, "graphics\\world_map.jpg");
}

gfx_texture* scene_proxie::sea_clutter() {
  return loaded(lazy_pictures_tried, lazy_sea_clutter, sea_clutter_texture, "graphics\\clutter_sea.jpg");
}

gfx_texture* scene_proxie::rain_clutter() {
  return loaded(lazy_pictures_tried, lazy_rain_clutter, rain_clutter_texture, "graphics\\clutter_rain.jpg");
}

gfx_texture* scene_proxie::bow_wave_texture(int32_t index) {
  if (index == 0)
    return loaded(lazy_pictures_tried, lazy_bow_wave_slow, kelvin_textures[0], "graphics\\kelvin1.png");
  if (index == 1)
    return loaded(lazy_pictures_tried, lazy_bow_wave_fast, kelvin_textures[1], "graphics\\kelvin2.png");
  return nullptr;
}

gfx_texture* scene_proxie::hud_picture() { return painted(lazy_pictures_tried, lazy_hud, hud_texture); }

gfx_texture* scene_proxie::attitude_picture() {
  return painted(lazy_pictures_tried, lazy_attitude, attitude_texture);
}

gfx_texture* scene_proxie::spare_painted_picture() {
  return painted(lazy_pictures_tried, lazy_spare_painted, spare_painted_texture);
}

gfx_texture* scene_proxie::conning_rose() {
  return from_resource(lazy_pictures_tried, lazy_conning_rose, conning_rose_image, 551);
}

gfx_texture* scene_proxie::conning_scale() {
  return from_resource(lazy_pictures_tried, lazy_conning_scale, conning_scale_image, 554);
}

gfx_texture* scene_proxie::conning_depth() {
  return from_resource(lazy_pictures_tried, lazy_conning_depth, conning_depth_image, 555);
}
