#pragma once
// Textures made from CPU images, for the fonts and the overlay's pictures.
// The application object's texture loaders (cache and uncached loads) will
// offer the same; until they exist the overlay creates its few textures
// through the device with these.
#include <cstdint>

#include "platform/image/image.h"
#include "platform/result.h"

class gfx_device;
class gfx_texture;

// A managed texture with every level of the image, in the image's format.
hresult create_texture_from_image(gfx_device* device, const image& img, gfx_texture** out);
// Level 0 of a texture, copied into a one-level image of its format.
hresult read_texture_level0(gfx_texture* texture, image& out);
// The texel rewrites of the resource load types 2 to 4 on an A8R8G8B8 level
// (`pitch` bytes a row); other types leave the texels alone.
void rewrite_resource_texels(uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height, int32_t load_type);
