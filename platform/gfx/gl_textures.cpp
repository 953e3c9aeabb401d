// GL objects of textures, surfaces and buffers: formats, uploads of what
// changed in the system copies, mip generation, and sampler objects.
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gl_internal.h"
#include "platform/log.h"

// Keeps GL textures, renderbuffers and buffers in step with the system copies held by textures,
// surfaces and buffers. Creation looks a pixel format up in one table and allocates the storage;
// later changes are noted as dirty levels or a dirty byte range, and gl_apply_samplers pushes
// texture changes just before a draw. Once GL holds the same data, a system copy can be released
// and later read back. Binding goes through a cache that skips repeated binds, so deleting an
// object must also wipe its name from there. The function below swaps in the unsized GL_RGBA for
// 8-bit BGRA data on a software driver.
GLint gl_texture_internal_format(const gl_backend* gl, const gl_format& f) {
  const bool bgra8 = f.internal_format == GL_RGBA8 && f.format == GL_BGRA &&
                     (f.type == GL_UNSIGNED_INT_8_8_8_8_REV || f.type == GL_UNSIGNED_BYTE);
  return gl->software && bgra8 ? GL_RGBA : static_cast<GLint>(f.internal_format);
}

// Fills in, in order, the internal format, upload format and type, swizzle, whether the blocks are
// stored compressed, whether DXT must be decoded first, and the bytes per texel (0 for
// compressed). An unlisted format returns false and leaves *out untouched, so callers must test
// the result before using it.
bool gl_format_of(gl_backend* gl, pixel_format format, gl_format* out) {
  gl_format f;
  constexpr GLint one = GL_ONE, zero = GL_ZERO, r = GL_RED, g = GL_GREEN;
  switch (format) {
    case FMT_A8R8G8B8:
      // With GL_BGRA, the REV type reads each texel as one 32-bit word with alpha in the top byte,
      // so 0xFF102030 gives red 0x10, green 0x20, blue 0x30 and full alpha whatever the byte order
      // of the machine.
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, 4};
      break;
    case FMT_X8R8G8B8:
      // The X byte is uploaded as alpha like any other, and the swizzle hides it: sampling reads 1
      // there. The other X formats do the same.
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 4};
      break;
    case FMT_A8B8G8R8:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, 4};
      break;
    case FMT_X8B8G8R8:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 4};
      break;
    case FMT_R8G8B8:
      f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 3};
      break;
    case FMT_R5G6B5:
      f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 2};
      break;
    case FMT_A1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, 2};
      break;
    case FMT_X1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 2};
      break;
    case FMT_A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, 2};
      break;
    case FMT_X4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, one}, false, false, 2};
      break;
    case FMT_A8:
      // The one stored channel comes back as alpha with black colour: a byte of 255 samples as (0,
      // 0, 0, 1). FMT_L8 stores the same way but spreads the channel over red, green and blue with
      // alpha 1.
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {zero, zero, zero, r}, false, false, 1};
      break;
    case FMT_L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {r, r, r, one}, false, false, 1};
      break;
    case FMT_A8L8:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {r, r, r, g}, false, false, 2};
      break;
    case FMT_V8U8:
      // Signed bytes need the SNORM format, so that 127 samples as 1.0 and -127 as -1.0; an
      // unsigned format would shift the whole range.
      f = {GL_RG8_SNORM, GL_RG, GL_BYTE, {r, g, one, one}, false, false, 2};
      break;
    case FMT_R32F:
      f = {GL_R32F, GL_RED, GL_FLOAT, {r, one, one, one}, false, false, 4};
      break;
    case FMT_A32B32G32R32F:
      f = {GL_RGBA32F, GL_RGBA, GL_FLOAT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, 16};
      break;
    case FMT_DXT1:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5:
      if (gl->s3tc) {
        // DXT2 and DXT4 hold their blocks as DXT3 and DXT5 do and differ only in premultiplied
        // alpha, which GL has no separate format for, so each pair shares one.
        GLenum internal = format == FMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                          : (format == FMT_DXT2 || format == FMT_DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                       : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        f = {internal, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, 0};
      } else {
        // Without driver support the texture is a plain 8-bit BGRA one, and decode_dxt tells
        // level_bits to unpack the blocks. It also rules out reading the texture back and dropping
        // its system copy.
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, true, 4};
      }
      break;
    case FMT_D16:
      f = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {r, r, r, one}, false, false, 2};
      break;
    case FMT_D24X8:
      f = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {r, r, r, one}, false, false, 4};
      break;
    case FMT_D24S8:
    case FMT_D24X4S4:
      f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {r, r, r, one}, false, false, 4};
      break;
    default:
      return false;
  }
  *out = f;
  return true;
}

GLenum gl_texture_target(const gfx_base_texture* t) {
  if (t->type_ == RTYPE_CUBETEXTURE) return GL_TEXTURE_CUBE_MAP;
  if (t->type_ == RTYPE_VOLUMETEXTURE) return GL_TEXTURE_3D;
  return GL_TEXTURE_2D;
}

// The cache is right only while binds of these units go through here or the names are wiped, as
// forget_texture does. An early return leaves the active unit as it was, so code that goes on to
// change the texture needs bind_for_change.
void gl_bind_texture(gl_backend* gl, uint32_t unit, GLenum target, GLuint texture) {
  if (unit >= gl->cache.bound_texture.size()) return;
  if (gl->cache.bound_texture[unit] == texture && gl->cache.bound_target[unit] == target) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  // A unit holds one texture per target: unbind what another target left.
  if (gl->cache.bound_target[unit] && gl->cache.bound_target[unit] != target) glBindTexture(gl->cache.bound_target[unit], 0);
  glBindTexture(target, texture);
  gl->cache.bound_texture[unit] = texture;
  gl->cache.bound_target[unit] = target;
}

namespace {

// Binds a texture to unit 0 for a change of its contents or parameters. The
// binding cache may find it bound there already while another unit is the
// active one, and GL changes the active unit's texture: unit 0 is made active.
void bind_for_change(gl_backend* gl, GLenum target, GLuint texture) {
  gl_bind_texture(gl, 0, target, texture);
  glActiveTexture(GL_TEXTURE0);
}

// The level's texels as GL takes them: DXT decoded to A8R8G8B8 when the
// driver cannot take the blocks.
const uint8_t* level_bits(const gfx_base_texture* t, uint32_t face, uint32_t level, const gl_format& f,
                          std::vector<uint8_t>& scratch) {
  const uint8_t* src = t->cpu_.data(face, level);
  // This pointer leads straight into the system copy; the decoded one below leads into scratch and
  // is good only until scratch changes or goes. A null pointer passes through, and an allocating
  // upload then makes the level without contents.
  if (!f.decode_dxt || !src) return src;
  uint32_t w = t->level_width(level), h = t->level_height(level);
  uint32_t block_bytes = t->format_ == FMT_DXT1 ? 8 : 16;
  // Blocks cover 4 x 4 texels, so partial ones round up. A 6 x 5 level has 2 x 2 blocks; in DXT1
  // the block at (1, 1) starts at byte (1 * 2 + 1) * 8 = 24.
  uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  scratch.assign(static_cast<size_t>(w) * h * 4, 0);
  uint32_t texels[16];
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      // A block that does not decode keeps the zeros scratch was filled with, so it shows as
      // transparent black rather than stale memory.
      if (!dxt_decode_block(t->format_, src + (static_cast<size_t>(by) * bw + bx) * block_bytes, texels)) continue;
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          uint32_t px = bx * 4 + x, py = by * 4 + y;
          // Edge blocks reach past the level. At 6 x 5, texel (1, 0) of block (1, 1) lands at (5,
          // 4), byte (4 * 6 + 5) * 4 = 116, the last texel of the 120 bytes; its neighbour at x =
          // 6 is dropped, as it would be written past the end.
          if (px < w && py < h) std::memcpy(&scratch[(static_cast<size_t>(py) * w + px) * 4], &texels[y * 4 + x], 4);
        }
    }
  return scratch.data();
}

// With allocate set, the level's storage is defined anew; otherwise the texels are replaced within
// storage that must already exist. The texture must be bound on the active unit first. GL copies
// client memory before the call returns, so scratch may die with this function.
void upload_level(gl_backend* gl, gfx_base_texture* t, const gl_format& f, uint32_t face, uint32_t level,
                  bool allocate) {
  std::vector<uint8_t> scratch;
  const uint8_t* bits = t->has_cpu_ ? level_bits(t, face, level, f, scratch) : nullptr;
  GLenum target = gl_texture_target(t);
  // The six face targets are consecutive values, so face 2 is GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
  // Parameters and binding use the cube target, but images are given per face.
  GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
  GLsizei w = static_cast<GLsizei>(t->level_width(level)), h = static_cast<GLsizei>(t->level_height(level));
  GLsizei d = static_cast<GLsizei>(t->level_depth(level));
  GLint l = static_cast<GLint>(level);
  if (f.compressed) {
    GLsizei size = bits ? static_cast<GLsizei>(t->cpu_.levels[level].size) : 0;
    if (target == GL_TEXTURE_3D) {
      if (allocate || !bits)
        glCompressedTexImage3D(image, l, f.internal_format, w, h, d, 0, size, bits);
      else
        glCompressedTexSubImage3D(image, l, 0, 0, 0, w, h, d, f.internal_format, size, bits);
    } else {
      if (allocate || !bits)
        glCompressedTexImage2D(image, l, f.internal_format, w, h, 0, size, bits);
      else
        glCompressedTexSubImage2D(image, l, 0, 0, w, h, f.internal_format, size, bits);
    }
    return;
  }
  if (target == GL_TEXTURE_3D) {
    if (allocate)
      glTexImage3D(image, l, gl_texture_internal_format(gl, f), w, h, d, 0, f.format, f.type, bits);
    else if (bits)
      glTexSubImage3D(image, l, 0, 0, 0, w, h, d, f.format, f.type, bits);
  } else {
    if (allocate)
      glTexImage2D(image, l, gl_texture_internal_format(gl, f), w, h, 0, f.format, f.type, bits);
    else if (bits)
      glTexSubImage2D(image, l, 0, 0, w, h, f.format, f.type, bits);
  }
}

}  // namespace

hresult gl_create_texture(gl_backend* gl, gfx_base_texture* t) {
  gl_format f;
  // An unsupported format is turned down before any GL object exists, so there is nothing to undo.
  if (!gl_format_of(gl, t->format_, &f)) return D3DERR_INVALIDCALL;
  gl_make_current(gl, gl->window);
  glGenTextures(1, &t->gl_name_);
  GLenum target = gl_texture_target(t);
  bind_for_change(gl, target, t->gl_name_);
  // GL expects a chain down to 1 x 1 unless told otherwise, and a shorter one is incomplete and
  // does not sample properly. A 256 x 256 texture with 3 levels therefore stops at level 2.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t->levels_ - 1));
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle.data());
  // Compressed uploads need a whole image per level: allocate with contents.
  bool compressed = f.compressed;
  for (uint32_t face = 0; face < t->faces_; ++face)
    for (uint32_t level = 0; level < t->levels_; ++level) {
      if (compressed && !t->has_cpu_) continue;
      upload_level(gl, t, f, face, level, true);
    }
  // Every level with a system copy has just gone up, so the next gl_upload_texture has nothing to
  // repeat.
  t->dirty_.fill(0);
  if (t->usage_ & USAGE_AUTOGENMIPMAP) {
    // 1000 is GL's own default for the last level. It lifts the limit set above, so that
    // glGenerateMipmap fills the whole chain even when the texture declares a single level.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    glGenerateMipmap(target);
  }
  // GL keeps an error until it is asked for, so one check covers all the calls above. On failure
  // gl_name_ stays set, and gl_delete_texture can still free the object.
  if (glGetError() != GL_NO_ERROR) {
    platform_log("gfx: texture %ux%u of format %u could not be made", t->width_, t->height_, t->format_);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Runs with whatever context is current: unlike creation, it does not call gl_make_current. With
// no dirty level it returns before any binding.
void gl_upload_texture(gl_backend* gl, gfx_base_texture* t) {
  if (!t->gl_name_) return;
  bool any = false;
  for (uint16_t d : t->dirty_) any = any || d;
  if (!any) return;
  gl_format f;
  if (!gl_format_of(gl, t->format_, &f)) return;
  bind_for_change(gl, gl_texture_target(t), t->gl_name_);
  // Each face has a 16-bit mask with one bit per level: 0x5 sends levels 0 and 2. The bound of 16
  // keeps the shift within that mask.
  for (uint32_t face = 0; face < t->faces_; ++face)
    for (uint32_t level = 0; level < t->levels_ && level < 16; ++level)
      if (t->dirty_[face] & (1u << level)) upload_level(gl, t, f, face, level, false);
  t->dirty_.fill(0);
  if (t->usage_ & USAGE_AUTOGENMIPMAP) glGenerateMipmap(gl_texture_target(t));
}

// Frees the system copy only when GL can hand the same bytes back through gl_read_texture. Dynamic
// textures, render targets, depth textures and those outside the managed pool keep theirs.
void gl_release_texture_copy(gl_backend* gl, gfx_base_texture* t) {
  if (t->cpu_released_ || t->cpu_kept_ || g_gfx_keep_texture_copies || !t->gl_name_) return;
  if (t->pool_ != POOL_MANAGED || (t->usage_ & USAGE_DYNAMIC) || t->render_target_ || t->depth_stencil_) return;
  // An entry of zero or more marks a level of that face as locked, and its bytes are still in use.
  for (int locked : t->locked_level_)
    if (locked >= 0) return;
  // A dirty level's newest texels exist in the system copy alone, so freeing it now would lose
  // them.
  for (uint16_t d : t->dirty_)
    if (d) return;
  // Signed bytes come back from GL as -127 where -128 went in; DXT blocks
  // decoded on upload cannot come back as blocks.
  gl_format f;
  if (t->format_ == FMT_V8U8 || !gl_format_of(gl, t->format_, &f) || f.decode_dxt) {
    // The answer depends on the format and driver, not on the moment, so it is remembered and
    // later calls return at the first test.
    t->cpu_kept_ = true;
    return;
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // The level layout in cpu_ stays, and gl_read_texture needs it to place the levels again.
  std::vector<uint8_t>().swap(t->cpu_.bytes);
  t->cpu_released_ = true;
}

// Refills the system copy from GL, in the same format and type the upload used, so the bytes fall
// where they were. Decoded DXT is refused, since GL holds no blocks for it. cpu_released_ is left
// as it is, for the caller to update.
hresult gl_read_texture(gl_backend* gl, gfx_base_texture* t) {
  gl_format f;
  if (!t->gl_name_ || !gl_format_of(gl, t->format_, &f) || f.decode_dxt) return D3DERR_INVALIDCALL;
  image& img = t->cpu_;
  img.bytes.assign(img.face_size * img.faces, 0);
  gl_make_current(gl, gl->window);
  const GLenum target = gl_texture_target(t);
  bind_for_change(gl, target, t->gl_name_);
  for (uint32_t face = 0; face < t->faces_; ++face)
    for (uint32_t level = 0; level < t->levels_ && level < img.levels.size(); ++level) {
      const GLenum image_target = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      uint8_t* out = img.data(face, level);
      if (f.compressed)
        glGetCompressedTexImage(image_target, static_cast<GLint>(level), out);
      else
        glGetTexImage(image_target, static_cast<GLint>(level), f.format, f.type, out);
    }
  if (glGetError() != GL_NO_ERROR) {
    platform_log("gfx: texture %ux%u of format %u could not be read back", t->width_, t->height_, t->format_);
    return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// A texture with one level has nothing to generate. Clearing the flag keeps gl_apply_samplers from
// rebuilding the chain at every draw until it is set again.
void gl_generate_mips(gl_backend* gl, gfx_base_texture* t) {
  if (!t->gl_name_ || t->levels_ < 2) return;
  gl_make_current(gl, gl->window);
  bind_for_change(gl, gl_texture_target(t), t->gl_name_);
  glGenerateMipmap(gl_texture_target(t));
  t->gl_mips_dirty_ = false;
}

hresult gl_create_surface(gl_backend* gl, gfx_surface* s) {
  gl_format f;
  // Block formats are refused, decoded or not: a surface is made without contents, as a
  // renderbuffer or a one-level texture.
  if (!gl_format_of(gl, s->format_, &f) || f.compressed || f.decode_dxt) return D3DERR_INVALIDCALL;
  gl_make_current(gl, gl->window);
  GLsizei w = static_cast<GLsizei>(s->width_), h = static_cast<GLsizei>(s->height_);
  GLsizei samples = 0;
  // The numbered types are used as sample counts directly, while the non-maskable type asks for 4.
  // The driver's limit then applies: 8 samples with a limit of 4 becomes 4, and a limit of 0 turns
  // multisampling off.
  if (s->multisample_ >= MULTISAMPLE_2_SAMPLES) samples = static_cast<GLsizei>(s->multisample_);
  else if (s->multisample_ == MULTISAMPLE_NONMASKABLE) samples = 4;
  if (samples > gl->max_samples) samples = gl->max_samples;
  if (s->depth_ || samples > 0) {
    // Depth buffers and multisampled pictures are renderbuffers.
    glGenRenderbuffers(1, &s->gl_name_);
    glBindRenderbuffer(GL_RENDERBUFFER, s->gl_name_);
    if (samples > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f.internal_format, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, f.internal_format, w, h);
    // Textures and renderbuffers have separate name spaces, so gl_delete_surface relies on this
    // flag to call the right delete function.
    s->gl_is_renderbuffer_ = true;
  } else {
    glGenTextures(1, &s->gl_name_);
    bind_for_change(gl, GL_TEXTURE_2D, s->gl_name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle.data());
    glTexImage2D(GL_TEXTURE_2D, 0, gl_texture_internal_format(gl, f), w, h, 0, f.format, f.type, nullptr);
  }
  if (glGetError() != GL_NO_ERROR) {
    platform_log("gfx: surface %ux%u of format %u could not be made", s->width_, s->height_, s->format_);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// When set, gl_create_buffer fills the driver's store at once instead of leaving it to the first
// upload.
bool g_gfx_buffer_store_at_creation = false;

hresult gl_create_buffer(gl_backend* gl, gfx_buffer* b) {
  gl_make_current(gl, gl->window);
  glGenBuffers(1, &b->gl_name_);
  // Bound once, so that the object exists (with an empty store) from now.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->gl_name_);
  b->gl_size_ = 0;
  // The driver's store is made at the first draw, with the contents the
  // buffer has by then: a buffer never drawn (a patch out of view, a list
  // left empty) holds only its system copy, not a second one in the driver.
  b->dirty_first_ = 0;
  // The dirty range is half open, from dirty_first_ up to but not including dirty_last_, so this
  // marks the whole buffer.
  b->dirty_last_ = b->size_;
  if (g_gfx_buffer_store_at_creation) gl_upload_buffer(gl, b);
  return glGetError() == GL_NO_ERROR ? S_OK : E_OUTOFMEMORY;
}

void gl_upload_buffer(gl_backend*, gfx_buffer* b) {
  if (!b->gl_name_) return;
  // gl_size_ is the size of the driver's store. It differs from size_ after creation or
  // gl_drop_buffer_store, and the buffer must then be sent whole, whatever the dirty range says.
  const bool no_store = b->gl_size_ != b->size_;
  if (b->dirty_first_ >= b->dirty_last_ && !no_store) return;
  // Copy-side binding point: the element binding belongs to the vertex array.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->gl_name_);
  if (no_store || (b->dirty_first_ == 0 && b->dirty_last_ >= b->size_)) {
    // The whole buffer: a fresh store, so draws still reading the old one need not wait.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b->size_), b->data_.data(),
                 (b->usage_ & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // Counts the change in size rather than the size: the first store of 4096 bytes adds 4096, and
    // replacing it later adds 0.
    gfx_live().buffer_store_bytes += static_cast<int64_t>(b->size_) - static_cast<int64_t>(b->gl_size_);
    b->gl_size_ = b->size_;
  } else {
    // Only the changed part goes: with a range of 256 to 512 in a 1024-byte buffer, 256 bytes are
    // written at offset 256.
    glBufferSubData(GL_COPY_WRITE_BUFFER, b->dirty_first_, b->dirty_last_ - b->dirty_first_,
                    b->data_.data() + b->dirty_first_);
  }
  b->dirty_first_ = b->dirty_last_ = 0;
}

// Leaves the driver's store as the only holder of the contents, until gl_read_buffer fetches them.
// Buffers that are locked, dynamic, in system memory or have changes not yet uploaded keep their
// copy.
void gl_release_buffer_copy(gl_backend*, gfx_buffer* b) {
  if (b->cpu_released_ || b->cpu_kept_ || g_gfx_keep_buffer_copies || !b->gl_name_ || b->locked_) return;
  if (b->pool_ == POOL_SYSTEMMEM || (b->usage_ & USAGE_DYNAMIC) || b->dirty_first_ < b->dirty_last_) return;
  // Without a full store in the driver, the system copy is the only one there is.
  if (b->gl_size_ != b->size_) return;
  gfx_live().buffer_copy_bytes -= static_cast<int64_t>(b->data_.size());
  std::vector<uint8_t>().swap(b->data_);
  b->cpu_released_ = true;
}

// The reverse of gl_release_buffer_copy: the driver's memory goes and the system copy stays, so it
// must be complete and unlocked. The GL name survives with an empty store, and marking everything
// dirty makes the next gl_upload_buffer rebuild it.
void gl_drop_buffer_store(gl_backend* gl, gfx_buffer* b) {
  if (!b->gl_name_ || !b->gl_size_ || b->cpu_released_ || b->locked_ || b->data_.size() != b->size_) return;
  gl_make_current(gl, gl->window);
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->gl_name_);
  glBufferData(GL_COPY_WRITE_BUFFER, 0, nullptr, GL_STATIC_DRAW);
  gfx_live().buffer_store_bytes -= b->gl_size_;
  b->gl_size_ = 0;
  b->dirty_first_ = 0;
  b->dirty_last_ = b->size_;
}

hresult gl_read_buffer(gl_backend* gl, gfx_buffer* b) {
  // A store that was never made, or was dropped, has nothing to read.
  if (!b->gl_name_ || b->gl_size_ != b->size_) return D3DERR_INVALIDCALL;
  // Must come before the assign, which changes data_.size(): a released copy adds the full size,
  // one still present adds 0.
  gfx_live().buffer_copy_bytes += static_cast<int64_t>(b->size_) - static_cast<int64_t>(b->data_.size());
  b->data_.assign(b->size_, 0);
  gl_make_current(gl, gl->window);
  glBindBuffer(GL_COPY_READ_BUFFER, b->gl_name_);
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(b->size_), b->data_.data());
  if (glGetError() != GL_NO_ERROR) {
    platform_log("gfx: buffer of %u bytes could not be read back", b->size_);
    return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

namespace {

// GL may give a deleted name to the next object made. If the cache still held it, binding the new
// texture would be skipped as already done. 0xFFFFFFFF stands for no known texture and forces the
// next bind through.
void forget_texture(gl_backend* gl, GLuint name) {
  gl_forget_framebuffers(gl, name);
  for (auto& t : gl->cache.bound_texture)
    if (t == name) t = 0xFFFFFFFFu;
}

}  // namespace

void gl_delete_texture(gl_backend* gl, gfx_base_texture* t) {
  if (!t->gl_name_) return;
  gl_make_current(gl, gl->window);
  GLuint name = t->gl_name_;
  forget_texture(gl, name);
  glDeleteTextures(1, &name);
  t->gl_name_ = 0;
}

void gl_delete_surface(gl_backend* gl, gfx_surface* s) {
  // A texture level's GL object is its texture's.
  if (!s->gl_name_ || s->container_) return;
  gl_make_current(gl, gl->window);
  GLuint name = s->gl_name_;
  // A renderbuffer is never bound to a texture unit, so only the framebuffers that use it have to
  // be forgotten.
  if (s->gl_is_renderbuffer_) {
    gl_forget_framebuffers(gl, name);
    glDeleteRenderbuffers(1, &name);
  } else {
    forget_texture(gl, name);
    glDeleteTextures(1, &name);
  }
  s->gl_name_ = 0;
}

void gl_delete_buffer(gl_backend* gl, gfx_buffer* b) {
  if (!b->gl_name_) return;
  gl_make_current(gl, gl->window);
  GLuint name = b->gl_name_;
  // As with textures, a reused name must not match the cache, or a new buffer would be taken for
  // one already bound.
  if (gl->cache.array_buffer == name) gl->cache.array_buffer = 0xFFFFFFFFu;
  if (gl->cache.element_buffer == name) gl->cache.element_buffer = 0xFFFFFFFFu;
  if (gl->cache.attrib_buffer == name) gl->cache.attrib_buffer = 0xFFFFFFFFu;
  glDeleteBuffers(1, &name);
  gfx_live().buffer_store_bytes -= b->gl_size_;
  b->gl_size_ = 0;
  b->gl_name_ = 0;
}

// ---------------------------------------------------------------- samplers

namespace {

GLenum address_mode(gl_backend* gl, uint32_t mode) {
  switch (mode) {
    case TADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE:
      // Mirrored repeat gives the same picture for coordinates from -1 to 1; beyond that it goes
      // on repeating where the clamp would hold the edge.
      return gl->mirror_clamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default:
      return GL_REPEAT;
  }
}

// GL folds the minifying and mip filters into one value. Anisotropic counts as linear here, its
// degree being set separately: anisotropic with point mips gives GL_LINEAR_MIPMAP_NEAREST. Without
// mips, or with the mip filter off, only the base level is read.
GLenum min_filter(uint32_t min, uint32_t mip, bool has_mips) {
  bool linear = min == TEXF_LINEAR || min == TEXF_ANISOTROPIC;
  if (!has_mips || mip == TEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == TEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

void gl_apply_samplers(gl_backend* gl, gfx_device* device) {
  const gfx_state& st = device->state_;
  // Uploads and mip generation bind their texture to unit 0: all of them
  // go before any unit is bound for the draw, or unit 0 would sample the
  // last texture brought up to date on a later unit.
  for (uint32_t unit = 0; unit < max_samplers; ++unit) {
    gfx_base_texture* t = st.textures[unit];
    if (!t) continue;
    if (t->has_cpu_) {
      // The upload comes first, because gl_release_texture_copy refuses a texture that still has
      // dirty levels.
      gl_upload_texture(gl, t);
      gl_release_texture_copy(gl, t);
    }
    // A drawn-to texture's lower levels are rebuilt only when this unit's mip filter would read
    // them; otherwise the flag stays set for a later draw.
    if (t->render_target_ && t->gl_mips_dirty_ && t->levels_ > 1 && st.sampler[unit][SAMP_MIPFILTER] != TEXF_NONE)
      gl_generate_mips(gl, t);
  }
  for (uint32_t unit = 0; unit < max_samplers; ++unit) {
    gfx_base_texture* t = st.textures[unit];
    if (!t) {
      // A program that samples a unit without a texture reads (0, 0, 0, 1)
      // as under Direct3D, not what an earlier draw left bound there.
      gl_bind_texture(gl, unit, GL_TEXTURE_2D, 0);
      continue;
    }
    gl_bind_texture(gl, unit, gl_texture_target(t), t->gl_name_);
    const auto& v = st.sampler[unit];
    gl_sampler_cache& c = gl->sampler_cache[unit];
    bool has_mips = t->levels_ > 1 || (t->usage_ & USAGE_AUTOGENMIPMAP);
    // Sampler objects keep their parameters, so an unchanged unit needs no calls. has_mips belongs
    // to the comparison because the minifying filter depends on it: the same states with another
    // texture may need a different filter.
    if (c.valid && c.values == v && c.had_mips == has_mips) continue;
    GLuint s = gl->samplers[unit];
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(address_mode(gl, v[SAMP_ADDRESSU])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(address_mode(gl, v[SAMP_ADDRESSV])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, static_cast<GLint>(address_mode(gl, v[SAMP_ADDRESSW])));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                        v[SAMP_MAGFILTER] == TEXF_POINT || v[SAMP_MAGFILTER] == TEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(min_filter(v[SAMP_MINFILTER], v[SAMP_MIPFILTER], has_mips)));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, gfx_bits_float(v[SAMP_MIPMAPLODBIAS]));
    // Direct3D's maximum mip level names the most detailed level allowed, which is the lowest
    // level of detail in GL: 2 keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(v[SAMP_MAXMIPLEVEL]));
    uint32_t b = v[SAMP_BORDERCOLOR];
    // The colour is packed as alpha, red, green, blue from the top byte down, while GL wants red
    // first: 0xFF804000 becomes about (0.50, 0.25, 0, 1).
    float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                       (b >> 24) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    if (gl->anisotropic) {
      float a = v[SAMP_MINFILTER] == TEXF_ANISOTROPIC ? static_cast<float>(v[SAMP_MAXANISOTROPY]) : 1.0f;
      // GL rejects values below 1, so a state of 0 becomes 1; a request for 16 on a driver that
      // allows 8 becomes 8.
      if (a < 1) a = 1;
      if (a > gl->max_anisotropy) a = gl->max_anisotropy;
      glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
    }
    c.values = v;
    c.valid = true;
    c.had_mips = has_mips;
  }
}
