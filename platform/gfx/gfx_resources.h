#pragma once
// Reference-counted objects of the graphics device: textures (2D, cube,
// volume), surfaces and volumes, vertex and index buffers, shaders.
//
// Ownership follows Direct3D 9: every object starts with one reference held
// by its creator; release at zero destroys it. A resource holds a reference on
// its device, so a device released before its resources lives on until the
// last of them goes. A surface or volume that is a level of a texture shares
// the texture's count (add_ref on it keeps the texture alive).
//
// Storage: every lockable resource keeps its contents in system memory as
// Direct3D lays them out (rows tight, row 0 the top, texels byte for byte as
// the format defines); unlock marks what changed and the GL device uploads it
// before the next draw that needs it. Render targets and depth buffers of a GL
// device live only on the GL side.
//
// A managed texture of a GL device gives its system copy up once it has been
// drawn (GL never loses its textures): the first lock, copy or mip rebuild
// after that reads the levels back from GL into a fresh copy, and that copy
// then stays, since a texture locked again is one its owner rewrites. Dynamic
// textures, ones locked or changed since their upload, and formats that GL
// does not give back byte for byte (V8U8, DXT without the driver's S3TC)
// keep their copy throughout.
//
// Vertex and index buffers of a GL device do the same: a buffer that is not
// dynamic gives its system copy up once a draw has uploaded it, and the first
// lock after that (or a mesh helper that reads the vertices, or a recorded
// draw) reads the whole buffer back from GL byte for byte into a fresh copy,
// which then stays. Dynamic buffers and ones in system memory keep theirs.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/image/image.h"
#include "platform/result.h"

class gfx_device;
class gfx_surface;
class canvas;
class gfx_volume;

// Test switch: every texture keeps its system copy after upload, so that
// tests can draw with both and compare.
extern bool g_gfx_keep_texture_copies;
// The same for vertex and index buffers.
extern bool g_gfx_keep_buffer_copies;
// Test switch: a GL device gives every vertex and index buffer its driver
// store when the buffer is made, as it once did, not at its first draw.
extern bool g_gfx_buffer_store_at_creation;

class gfx_object {
 public:
  gfx_object(const gfx_object&) = delete;
  gfx_object& operator=(const gfx_object&) = delete;
  virtual ~gfx_object() = default;
  virtual uint32_t add_ref();
  // Returns the count left; at 0 the object is gone, unless the device still
  // has it bound (then it goes when unbound).
  virtual uint32_t release();
  uint32_t ref_count() const { return refs_; }
  // Bindings of the device (set_texture, set_stream_source...) keep an
  // object alive without counting as a reference the caller must release,
  // and without keeping the device alive.
  virtual void bind_ref() { ++bind_refs_; }
  virtual void unbind_ref();

 protected:
  gfx_object() = default;
  // Called when the last reference goes: returns the object whose reference
  // this one held (its device), which release lets go of afterwards.
  virtual gfx_object* detach_owner() { return nullptr; }
  uint32_t refs_ = 1;
  uint32_t bind_refs_ = 0;
};

class gfx_resource : public gfx_object {
 public:
  uint32_t add_ref() override;
  uint32_t get_type() const { return type_; }
  uint32_t get_pool() const { return pool_; }
  uint32_t get_usage() const { return usage_; }
  // Adds a reference to the device.
  hresult get_device(gfx_device** out) const;

  // Layer internals.
  gfx_device* device_ = nullptr;
  bool holds_device_ = false;
  uint32_t type_ = 0;
  uint32_t pool_ = POOL_MANAGED;
  uint32_t usage_ = 0;
  uint32_t gl_name_ = 0;  // GL object of a GL device, 0 when none
  ~gfx_resource() override = default;

 protected:
  // `hold` false for the device's own objects (its back buffer), which the
  // device deletes itself.
  gfx_resource(gfx_device* device, uint32_t type, uint32_t pool, uint32_t usage, bool hold = true);
  gfx_object* detach_owner() override;
};

// ---------------------------------------------------------------- textures

class gfx_base_texture : public gfx_resource {
 public:
  uint32_t get_level_count() const { return levels_; }
  pixel_format get_format() const { return format_; }
  // Rebuilds levels 1.. from level 0 (a box filter), as auto-generated mips.
  void generate_mip_sub_levels();
  hresult set_autogen_filter_type(uint32_t filter);

  // Layer internals.
  pixel_format format_ = FMT_UNKNOWN;
  uint32_t width_ = 0, height_ = 0, depth_ = 1;
  uint32_t levels_ = 1;
  uint32_t faces_ = 1;
  bool has_cpu_ = false;  // contents kept in `cpu_`
  image cpu_;
  // Bit (face * 16 + level) set for every level whose CPU copy is newer than GL.
  std::array<uint16_t, 6> dirty_{};
  bool render_target_ = false;
  bool depth_stencil_ = false;
  bool gl_mips_dirty_ = false;  // a render target drawn since its mips were made
  std::array<int, 6> locked_level_{-1, -1, -1, -1, -1, -1};
  std::vector<gfx_surface*> surfaces_;  // face-major, one per face and level
  std::vector<gfx_volume*> volumes_;
  // The system copy given up after upload (its levels' layout stays in
  // `cpu_`), and kept for good once brought back.
  bool cpu_released_ = false;
  bool cpu_kept_ = false;
  // Brings a given-up system copy back from GL; false when there is no copy.
  bool restore_cpu();

  hresult lock_level(uint32_t face, uint32_t level, gfx_locked_rect* out, const win_rect* rect, uint32_t flags);
  hresult unlock_level(uint32_t face, uint32_t level);
  hresult lock_volume(uint32_t level, gfx_locked_box* out, const gfx_box* box, uint32_t flags);
  uint32_t level_width(uint32_t level) const;
  uint32_t level_height(uint32_t level) const;
  uint32_t level_depth(uint32_t level) const;
  void mark_dirty(uint32_t face, uint32_t level);

 protected:
  ~gfx_base_texture() override;

 protected:
  gfx_base_texture(gfx_device* device, uint32_t type, uint32_t pool, uint32_t usage);
};

class gfx_texture : public gfx_base_texture {
 public:
  hresult get_level_desc(uint32_t level, gfx_surface_desc* out) const;
  // Adds a reference (to the texture).
  hresult get_surface_level(uint32_t level, gfx_surface** out);
  hresult lock_rect(uint32_t level, gfx_locked_rect* out, const win_rect* rect, uint32_t flags) {
    return lock_level(0, level, out, rect, flags);
  }
  hresult unlock_rect(uint32_t level) { return unlock_level(0, level); }

  gfx_texture(gfx_device* device, uint32_t pool, uint32_t usage) : gfx_base_texture(device, RTYPE_TEXTURE, pool, usage) {}
};

class gfx_cube_texture : public gfx_base_texture {
 public:
  hresult get_level_desc(uint32_t level, gfx_surface_desc* out) const;
  hresult get_cube_map_surface(uint32_t face, uint32_t level, gfx_surface** out);
  hresult lock_rect(uint32_t face, uint32_t level, gfx_locked_rect* out, const win_rect* rect, uint32_t flags) {
    return lock_level(face, level, out, rect, flags);
  }
  hresult unlock_rect(uint32_t face, uint32_t level) { return unlock_level(face, level); }

  gfx_cube_texture(gfx_device* device, uint32_t pool, uint32_t usage)
      : gfx_base_texture(device, RTYPE_CUBETEXTURE, pool, usage) {}
};

class gfx_volume_texture : public gfx_base_texture {
 public:
  hresult get_level_desc(uint32_t level, gfx_volume_desc* out) const;
  hresult get_volume_level(uint32_t level, gfx_volume** out);
  hresult lock_box(uint32_t level, gfx_locked_box* out, const gfx_box* box, uint32_t flags) {
    return lock_volume(level, out, box, flags);
  }
  hresult unlock_box(uint32_t level) { return unlock_level(0, level); }

  gfx_volume_texture(gfx_device* device, uint32_t pool, uint32_t usage)
      : gfx_base_texture(device, RTYPE_VOLUMETEXTURE, pool, usage) {}
};

// ---------------------------------------------------------------- surfaces

// A surface is a level (and face) of a texture, or stands alone: the back
// buffer, a render target, a depth-stencil buffer or an off-screen plain
// surface.
class gfx_surface : public gfx_resource {
 public:
  // A texture level counts on its texture; the device's own surfaces count
  // on the device.
  uint32_t add_ref() override;
  uint32_t release() override;
  void bind_ref() override;
  void unbind_ref() override;
  hresult get_desc(gfx_surface_desc* out) const;
  hresult lock_rect(gfx_locked_rect* out, const win_rect* rect, uint32_t flags);
  hresult unlock_rect();
  // A drawing context on the surface's pixels (GetDC): a canvas holding a
  // copy of them as 0xFFRRGGBB, written back in the surface's own format by
  // release_dc, which ends it. One context at a time; refused
  // (D3DERR_INVALIDCALL) for formats other than R5G6B5, X8R8G8B8 and
  // A8R8G8B8, and while the surface is locked.
  hresult get_dc(canvas** out);
  hresult release_dc(canvas* dc);
  // The texture this surface is a level of, or null; no reference is added.
  gfx_base_texture* container() const { return container_; }

  // Layer internals.
  gfx_base_texture* container_ = nullptr;
  uint32_t face_ = 0, level_ = 0;
  // Standalone storage.
  pixel_format format_ = FMT_UNKNOWN;
  uint32_t width_ = 0, height_ = 0;
  uint32_t multisample_ = MULTISAMPLE_NONE;
  bool lockable_ = false;
  bool render_target_ = false;
  bool depth_ = false;
  bool device_owned_ = false;
  bool has_cpu_ = false;
  image cpu_;           // standalone contents (one level)
  bool locked_ = false;
  bool gl_is_renderbuffer_ = false;
  std::unique_ptr<canvas> dc_;  // while a context is out

  // A surface of its own: a render target or a depth buffer as `usage` says,
  // else a plain surface.
  gfx_surface(gfx_device* device, uint32_t pool, uint32_t usage, pixel_format format, uint32_t width, uint32_t height,
              uint32_t multisample = MULTISAMPLE_NONE, bool device_owned = false);
  // A level of a texture.
  gfx_surface(gfx_base_texture* container, uint32_t face, uint32_t level);
  ~gfx_surface() override;
  uint32_t width() const;
  uint32_t height() const;
  pixel_format format() const;
  // Contents in system memory (a texture's level or the own copy), or null.
  uint8_t* cpu_bits();
  uint32_t cpu_pitch() const;
};

class gfx_volume : public gfx_resource {
 public:
  uint32_t add_ref() override;
  uint32_t release() override;
  void bind_ref() override;
  void unbind_ref() override;
  hresult get_desc(gfx_volume_desc* out) const;
  hresult lock_box(gfx_locked_box* out, const gfx_box* box, uint32_t flags);
  hresult unlock_box();

  gfx_base_texture* container_ = nullptr;
  uint32_t level_ = 0;
  gfx_volume(gfx_base_texture* container, uint32_t level);
};

// ---------------------------------------------------------------- buffers

class gfx_buffer : public gfx_resource {
 public:
  hresult get_desc(gfx_buffer_desc* out) const;
  // size 0 locks from offset to the end.
  hresult lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
  hresult unlock();

  // Layer internals.
  std::vector<uint8_t> data_;
  uint32_t format_ = 0;
  bool locked_ = false;
  // Byte range newer than the GL copy; empty when first >= last.
  uint32_t dirty_first_ = 0, dirty_last_ = 0;
  uint32_t gl_size_ = 0;
  // Size in bytes, which `data_` no longer tells once the copy is given up.
  uint32_t size_ = 0;
  bool cpu_released_ = false;
  bool cpu_kept_ = false;
  uint32_t size() const { return size_; }
  // The system copy, brought back from GL first when it was given up; null
  // when it cannot be.
  uint8_t* cpu_data();

 protected:
  ~gfx_buffer() override;
  gfx_buffer(gfx_device* device, uint32_t type, uint32_t size, uint32_t usage, uint32_t format, uint32_t pool);
};

class gfx_vertex_buffer : public gfx_buffer {
 public:
  gfx_vertex_buffer(gfx_device* device, uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool)
      : gfx_buffer(device, RTYPE_VERTEXBUFFER, size, usage, fvf, pool) {}
};

class gfx_index_buffer : public gfx_buffer {
 public:
  gfx_index_buffer(gfx_device* device, uint32_t size, uint32_t usage, pixel_format format, uint32_t pool)
      : gfx_buffer(device, RTYPE_INDEXBUFFER, size, usage, format, pool) {}
  uint32_t index_size() const { return format_ == FMT_INDEX32 ? 4 : 2; }
};

// ---------------------------------------------------------------- shaders

// Values of named uniforms (an effect's parameters) that programs made from
// an effect's passes upload when `serial` moves.
struct gfx_param {
  char name[64] = {};
  uint32_t kind = 0;   // gfx_param_kind
  uint32_t floats = 0;  // float count for numeric kinds
  std::array<float, 16> value{};
  int32_t unit = -1;    // texture unit of a texture parameter
};
enum gfx_param_kind : uint32_t {
  PARAM_FLOAT = 1,
  PARAM_VECTOR2 = 2,
  PARAM_VECTOR3 = 3,
  PARAM_VECTOR4 = 4,
  PARAM_MATRIX = 5,
  PARAM_BOOL = 6,
  PARAM_INT = 7,
  PARAM_TEXTURE = 8,
};
struct gfx_param_block {
  std::vector<gfx_param> params;
  uint32_t serial = 1;
};

// A vertex or pixel program in GLSL, registered among the resources under the
// id the system gives it. The source defines `void vs_main()` (vertex) or
// `vec4 ps_main()` (pixel); the device adds the declarations in front
// (attributes, the shared varyings, constants `vc[256]`/`pc[32]` by register
// number, samplers `s0`..`s7` of the texture stages) and the `main` around it
// (pixel-centre offset, clip planes, alpha test). See gfx_shaders.cpp.
class gfx_shader : public gfx_resource {
 public:
  bool is_pixel() const { return pixel_; }
  int resource_id() const { return id_; }

  // Layer internals.
  bool pixel_ = false;
  int id_ = 0;
  std::vector<char> source_;  // zero-terminated
  char entry_[64] = {};  // entry function; empty for vs_main/ps_main
  const gfx_param_block* params_ = nullptr;  // effect parameters, null for plain programs
  gfx_shader(gfx_device* device, bool pixel, int id, const char* source, size_t size);
  ~gfx_shader() override;
};

class gfx_vertex_shader : public gfx_shader {
 public:
  gfx_vertex_shader(gfx_device* device, int id, const char* source, size_t size)
      : gfx_shader(device, false, id, source, size) {}
};

class gfx_pixel_shader : public gfx_shader {
 public:
  gfx_pixel_shader(gfx_device* device, int id, const char* source, size_t size)
      : gfx_shader(device, true, id, source, size) {}
};

// Byte layout of a flexible vertex format.
struct fvf_layout {
  bool valid = false;
  bool rhw = false;
  uint32_t stride = 0;
  uint32_t blend_weights = 0;  // betas after the position, the index word included
  // Of those, the weights (floats) and the byte offset of the four palette
  // indices (FVF_LASTBETA_UBYTE4: the last beta), -1 when absent.
  uint32_t weight_count = 0;
  int32_t blend_indices = -1;
  int32_t normal = -1, psize = -1, diffuse = -1, specular = -1;  // byte offsets, -1 when absent
  uint32_t tex_count = 0;
  std::array<int32_t, 8> tex_offset{};
  std::array<uint8_t, 8> tex_size{};  // floats per set, 1..4
};
fvf_layout fvf_decode(uint32_t fvf);
uint32_t fvf_stride(uint32_t fvf);
uint32_t primitive_vertex_count(uint32_t primitive_type, uint32_t primitive_count);
