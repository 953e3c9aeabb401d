// Textures from image files and memory, and saving them, through the image layer.
#include "platform/gfx/gfx_loader.h"

#include <cstring>

#include "platform/gfx/gl_backend.h"

namespace {

// Usage and pool are left out because they matter to the device's create call, not to reading the
// image. The type comes from the caller, which knows the kind of texture it is going to return.
image_load_options options_of(const gfx_texture_load& load, image_resource_type type) {
  image_load_options o;
  o.width = load.width;
  o.height = load.height;
  o.depth = load.depth;
  o.mip_levels = load.mip_levels;
  o.format = load.format;
  o.filter = load.filter;
  o.mip_filter = load.mip_filter;
  o.colour_key = load.colour_key;
  o.type = type;
  return o;
}

// Copies an image's faces and levels into a texture made to its measure.
void fill(gfx_base_texture* t, const image& img) {
  // Without a system copy to write into there is nothing to fill, so the texture is left as it was
  // created.
  if (!t->restore_cpu()) return;
  // Faces and levels are bounded by both sides, since the texture and the image may hold different
  // numbers of them.
  for (uint32_t f = 0; f < t->faces_ && f < img.faces; ++f)
    for (uint32_t l = 0; l < t->levels_ && l < img.mip_levels; ++l) {
      const uint8_t* src = img.data(f, l);
      uint8_t* dst = t->cpu_.data(f, l);
      if (!src || !dst) continue;
      // The smaller of the two sizes is copied, so neither the image's level nor the texture's is
      // overrun.
      size_t n = img.levels[l].size < t->cpu_.levels[l].size ? img.levels[l].size : t->cpu_.levels[l].size;
      std::memcpy(dst, src, n);
      // Only levels that were really written are marked; those skipped above stay as they were.
      t->mark_dirty(f, l);
    }
}

}  // namespace

// Every loader here ends up in this function. The image's own type, size, format and level count
// decide what is created, while usage and pool are the caller's.
hresult gfx_create_texture_from_image(gfx_device* device, const image& img, uint32_t usage, uint32_t pool,
                                      gfx_base_texture** out) {
  if (!device || !out || img.empty()) return D3DERR_INVALIDCALL;
  *out = nullptr;
  hresult r;
  // Each branch needs a pointer of the exact class, because the create calls write through one;
  // the result is then converted to the base class.
  if (img.type == image_resource_type::cube_texture) {
    gfx_cube_texture* t = nullptr;
    r = device->create_cube_texture(img.width, img.mip_levels, usage, img.format, pool, &t);
    *out = t;
  } else if (img.type == image_resource_type::volume_texture) {
    gfx_volume_texture* t = nullptr;
    r = device->create_volume_texture(img.width, img.height, img.depth, img.mip_levels, usage, img.format, pool, &t);
    *out = t;
  } else {
    gfx_texture* t = nullptr;
    r = device->create_texture(img.width, img.height, img.mip_levels, usage, img.format, pool, &t);
    *out = t;
  }
  if (failed(r)) return r;
  fill(*out, img);
  // A texture made from an image is complete: on a GL device it goes up now
  // and gives its system copy up at once, as a drawn one does, so that a
  // texture loaded but not drawn does not hold its texels twice.
  if (device->backend_) {
    // The upload has to come before the release, which gives up the texels that fill() has just
    // written.
    gl_upload_texture(device->backend_, *out);
    gl_release_texture_copy(device->backend_, *out);
  }
  return S_OK;
}

namespace {

// The second half of every loader. It takes the result of the read as an argument, so a failed
// read returns the image layer's code before the device is touched. The cast to T is not checked
// at run time: the image's type must be the one that matches T, which is why each caller passes
// the same kind to options_of.
template <typename T>
hresult load(gfx_device* device, const image& img, hresult read, uint32_t usage, uint32_t pool, T** out) {
  if (failed(read)) return read;
  gfx_base_texture* t = nullptr;
  hresult r = gfx_create_texture_from_image(device, img, usage, pool, &t);
  if (failed(r)) return r;
  *out = static_cast<T*>(t);
  return S_OK;
}

}  // namespace

hresult gfx_create_texture_from_file_ex(gfx_device* device, const char* path, const gfx_texture_load& l,
                                        image_info* info, gfx_texture** out) {
  if (!device || !path || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  image img;
  // The result is not tested here, as load() does that first and ignores the image when the read
  // failed.
  hresult r = image_load_file_ex(path, options_of(l, image_resource_type::texture), img, info);
  return load(device, img, r, l.usage, l.pool, out);
}

hresult gfx_create_texture_from_file(gfx_device* device, const char* path, gfx_texture** out) {
  // A default gfx_texture_load asks for the managed pool, no usage flags and D3DX_DEFAULT for
  // sizes, levels and filters.
  return gfx_create_texture_from_file_ex(device, path, gfx_texture_load{}, nullptr, out);
}

hresult gfx_create_texture_from_memory_ex(gfx_device* device, const void* data, size_t size,
                                          const gfx_texture_load& l, image_info* info, gfx_texture** out) {
  if (!device || !data || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  image img;
  hresult r = image_load_memory_ex(data, size, options_of(l, image_resource_type::texture), img, info);
  return load(device, img, r, l.usage, l.pool, out);
}

hresult gfx_create_cube_texture_from_file(gfx_device* device, const char* path, gfx_cube_texture** out) {
  if (!device || !path || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  image img;
  hresult r = image_load_file_ex(path, options_of(gfx_texture_load{}, image_resource_type::cube_texture), img);
  // There are no load options to take these from, so usage is 0 and the pool is managed, the same
  // as the defaults of gfx_texture_load.
  return load(device, img, r, 0, POOL_MANAGED, out);
}

hresult gfx_create_volume_texture_from_file(gfx_device* device, const char* path, gfx_volume_texture** out) {
  if (!device || !path || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  image img;
  hresult r = image_load_file_ex(path, options_of(gfx_texture_load{}, image_resource_type::volume_texture), img);
  return load(device, img, r, 0, POOL_MANAGED, out);
}

// There are two sources: the system copy where the texture has one, which also brings every face
// and level in one assignment, and otherwise a read back from GL, surface by surface.
hresult gfx_texture_to_image(gfx_base_texture* t, image& out) {
  out.clear();
  if (!t) return D3DERR_INVALIDCALL;
  if (t->has_cpu_) {
    // The copy may have been given up after an upload, as gfx_create_texture_from_image does, so
    // it has to be restored before cpu_ is read.
    if (!t->restore_cpu()) return D3DERR_INVALIDCALL;
    out = t->cpu_;
    return S_OK;
  }
  // A render target: read each level back.
  image_resource_type kind = t->type_ == RTYPE_CUBETEXTURE ? image_resource_type::cube_texture
                                                           : image_resource_type::texture;
  hresult r = image_create(out, kind, t->format_, t->width_, t->height_, 1, t->levels_);
  if (failed(r)) return r;
  if (!t->device_ || !t->device_->backend_) return D3DERR_INVALIDCALL;
  // Each surface carries its own face and level, so the order of the list does not matter for
  // where its pixels land.
  for (gfx_surface* s : t->surfaces_) {
    r = gl_read_surface(t->device_->backend_, s, nullptr, out.data(s->face_, s->level_),
                        out.levels[s->level_].row_pitch);
    // One failed level empties the whole image, so the caller never gets one that is partly
    // filled.
    if (failed(r)) {
      out.clear();
      return r;
    }
  }
  return S_OK;
}

hresult gfx_surface_to_image(gfx_surface* s, image& out) {
  out.clear();
  if (!s) return D3DERR_INVALIDCALL;
  hresult r = image_create(out, image_resource_type::texture, s->format(), s->width(), s->height(), 1, 1);
  if (failed(r)) return r;
  if (const uint8_t* bits = s->cpu_bits()) {
    // DXT data is stored in rows of 4x4 blocks, and a partial block counts as a whole one: a
    // height of 10 gives (10 + 3) / 4 = 3 rows.
    size_t rows = pixel_format_is_dxt(s->format()) ? (s->height() + 3) / 4 : s->height();
    // Source and destination step by their own pitches, since a surface's rows may be further
    // apart than the image's. Only the image's row length is copied, so the surface's pitch must
    // not be smaller.
    for (size_t y = 0; y < rows; ++y)
      std::memcpy(out.data(0, 0) + y * out.levels[0].row_pitch, bits + y * s->cpu_pitch(), out.levels[0].row_pitch);
    return S_OK;
  }
  // With neither a system copy nor a GL backend there is nowhere to read pixels from.
  if (!s->device_ || !s->device_->backend_) {
    out.clear();
    return D3DERR_INVALIDCALL;
  }
  r = gl_read_surface(s->device_->backend_, s, nullptr, out.data(0, 0), out.levels[0].row_pitch);
  if (failed(r)) out.clear();
  return r;
}

hresult gfx_save_texture_to_file(const char* path, image_file_format file_format, gfx_base_texture* texture) {
  if (!path) return D3DERR_INVALIDCALL;
  image img;
  // A null texture is refused by this call, so it needs no check here.
  hresult r = gfx_texture_to_image(texture, img);
  if (failed(r)) return r;
  return image_write_file(path, img, file_format);
}

hresult gfx_save_surface_to_file(const char* path, image_file_format file_format, gfx_surface* surface,
                                 const win_rect* rect) {
  if (!path) return D3DERR_INVALIDCALL;
  image img;
  hresult r = gfx_surface_to_image(surface, img);
  if (failed(r)) return r;
  if (rect) {
    uint32_t bpp = pixel_format_bits(img.format) / 8;
    // bpp is in whole bytes, so a format of less than 8 bits per pixel gives 0 and cannot be cut.
    // Right and bottom are exclusive and may equal the image's size. The signs are tested before
    // the casts, which would turn a negative edge into a huge number.
    if (bpp == 0 || rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<uint32_t>(rect->right) > img.width || static_cast<uint32_t>(rect->bottom) > img.height)
      return D3DERR_INVALIDCALL;
    image part;
    uint32_t w = static_cast<uint32_t>(rect->right - rect->left), h = static_cast<uint32_t>(rect->bottom - rect->top);
    r = image_create(part, image_resource_type::texture, img.format, w, h, 1, 1);
    if (failed(r)) return r;
    // With 4 bytes per pixel, left 8, right 24 and top 2, the first row starts 32 bytes into image
    // row 2 and 64 bytes are copied.
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(part.data(0, 0) + y * part.levels[0].row_pitch,
                  img.data(0, 0) + (rect->top + y) * img.levels[0].row_pitch + rect->left * bpp, w * bpp);
    return image_write_file(path, part, file_format);
  }
  return image_write_file(path, img, file_format);
}
