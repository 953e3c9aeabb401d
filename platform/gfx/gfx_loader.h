#pragma once
// Textures from image files and memory, and textures and surfaces saved as
// files: the jobs of D3DX's texture functions, done through platform/image.
// Failures return the image layer's codes (D3DXERR_INVALIDDATA for data that
// is no image) or the device's (D3DERR_INVALIDCALL), and leave *out null.
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"

struct gfx_texture_load {
  uint32_t width = D3DX_DEFAULT, height = D3DX_DEFAULT, depth = D3DX_DEFAULT;
  uint32_t mip_levels = D3DX_DEFAULT;
  uint32_t usage = 0;
  pixel_format format = FMT_UNKNOWN;
  uint32_t pool = POOL_MANAGED;
  uint32_t filter = D3DX_DEFAULT, mip_filter = D3DX_DEFAULT;
  uint32_t colour_key = 0;  // ARGB, 0 for none
};

hresult gfx_create_texture_from_file_ex(gfx_device* device, const char* path, const gfx_texture_load& load,
                                        image_info* info, gfx_texture** out);
hresult gfx_create_texture_from_file(gfx_device* device, const char* path, gfx_texture** out);
hresult gfx_create_texture_from_memory_ex(gfx_device* device, const void* data, size_t size,
                                          const gfx_texture_load& load, image_info* info, gfx_texture** out);
hresult gfx_create_cube_texture_from_file(gfx_device* device, const char* path, gfx_cube_texture** out);
hresult gfx_create_volume_texture_from_file(gfx_device* device, const char* path, gfx_volume_texture** out);
// A texture made from an image already in memory (every face and level it holds).
hresult gfx_create_texture_from_image(gfx_device* device, const image& img, uint32_t usage, uint32_t pool,
                                      gfx_base_texture** out);

// Saves every face and level for DDS, the top level otherwise.
hresult gfx_save_texture_to_file(const char* path, image_file_format file_format, gfx_base_texture* texture);
// Saves a surface (a rectangle of it when given); render targets are read back.
hresult gfx_save_surface_to_file(const char* path, image_file_format file_format, gfx_surface* surface,
                                 const win_rect* rect);
// The contents of a texture or surface as an image (render targets read back).
hresult gfx_texture_to_image(gfx_base_texture* texture, image& out);
hresult gfx_surface_to_image(gfx_surface* surface, image& out);
