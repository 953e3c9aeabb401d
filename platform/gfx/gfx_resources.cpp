// Reference counting, system-memory storage and lock/unlock of the device's
// resources.
#include "platform/gfx/gfx_resources.h"

#include <cstring>
#include <unordered_set>

#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gl_backend.h"

// ---------------------------------------------------------------- objects

uint32_t gfx_object::add_ref() { return ++refs_; }

// Drops one caller reference. At zero the object gives up its hold on the device, and it is
// deleted unless bindings still count on it; then the last unbind_ref deletes it.
uint32_t gfx_object::release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  gfx_object* owner = detach_owner();
  // Once the owner (the device) is let go of, this object may already be
  // gone through the owner's destructor: touch nothing after it.
  if (bind_refs_ == 0) delete this;
  // Comes after the delete because the destructors still use the device to free GL objects; owner
  // is a local since the members may be gone by now.
  if (owner) owner->release();
  return 0;
}

// The counterpart of release: whichever of the two counts reaches zero last deletes the object. A
// call with no binding left does nothing.
void gfx_object::unbind_ref() {
  if (bind_refs_ == 0) return;
  if (--bind_refs_ == 0 && refs_ == 0) delete this;
}

gfx_resource::gfx_resource(gfx_device* device, uint32_t type, uint32_t pool, uint32_t usage, bool hold)
    : device_(device), type_(type), pool_(pool), usage_(usage) {
  // With hold false the object takes no device reference. Surfaces and volumes inside a texture
  // pass that, as the texture's own reference already keeps the device.
  if (device_ && hold) {
    device_->add_ref();
    holds_device_ = true;
  }
  if (device_ && hold && pool == POOL_DEFAULT && type != 0) ++device_->default_pool_objects_;
}

// An object kept alive only by bindings has already let go of the device, so the first new
// reference takes the device again. Without that, a caller could hold an object whose device is
// gone.
uint32_t gfx_resource::add_ref() {
  if (refs_ == 0 && device_ && !holds_device_) {
    device_->add_ref();
    holds_device_ = true;
  }
  return gfx_object::add_ref();
}

// Passes the device reference on to release, which drops it once the object is dealt with; null
// means there was none to drop.
gfx_object* gfx_resource::detach_owner() {
  if (device_ && pool_ == POOL_DEFAULT && type_ != 0 && device_->default_pool_objects_ > 0)
    --device_->default_pool_objects_;
  if (!holds_device_) return nullptr;
  holds_device_ = false;
  return device_;
}

hresult gfx_resource::get_device(gfx_device** out) const {
  if (!out || !device_) return D3DERR_INVALIDCALL;
  device_->add_ref();
  *out = device_;
  return S_OK;
}

// ---------------------------------------------------------------- textures

gfx_base_texture::gfx_base_texture(gfx_device* device, uint32_t type, uint32_t pool, uint32_t usage)
    : gfx_resource(device, type, pool, usage) {
  ++gfx_live().textures;
  // Counts creations; the destructor lowers textures but not this.
  ++gfx_live().textures_made;
}

gfx_base_texture::~gfx_base_texture() {
  --gfx_live().textures;
  // Deleted directly, as the levels keep no count of their own: their add_ref and release go to
  // this texture.
  for (gfx_surface* s : surfaces_) delete s;
  for (gfx_volume* v : volumes_) delete v;
  if (device_ && device_->backend_) gl_delete_texture(device_->backend_, this);
}

// Halves per level and stops at 1, so a texture 5 wide has widths 5, 2, 1 and stays at 1 for
// further levels.
uint32_t gfx_base_texture::level_width(uint32_t level) const {
  uint32_t w = width_ >> level;
  return w ? w : 1;
}
uint32_t gfx_base_texture::level_height(uint32_t level) const {
  uint32_t h = height_ >> level;
  return h ? h : 1;
}
uint32_t gfx_base_texture::level_depth(uint32_t level) const {
  uint32_t d = depth_ >> level;
  return d ? d : 1;
}

bool g_gfx_keep_texture_copies = false;

// Makes the system-memory copy readable, fetching it from GL if it was released. False means there
// is no copy to use; after a failed read the released flag stays set, so the next call tries
// again.
bool gfx_base_texture::restore_cpu() {
  if (!has_cpu_) return false;
  if (!cpu_released_) return true;
  cpu_kept_ = true;
  if (!device_ || !device_->backend_ || failed(gl_read_texture(device_->backend_, this))) return false;
  cpu_released_ = false;
  return true;
}

// One bit per level in a 16-bit mask for each face: levels 0 and 2 give 1 + 4 = 5. Levels from 16
// up do not fit and are ignored.
void gfx_base_texture::mark_dirty(uint32_t face, uint32_t level) {
  if (face < dirty_.size() && level < 16) dirty_[face] = static_cast<uint16_t>(dirty_[face] | (1u << level));
}

hresult gfx_base_texture::lock_level(uint32_t face, uint32_t level, gfx_locked_rect* out, const win_rect* rect,
                                     uint32_t flags) {
  if (!out || face >= faces_ || level >= levels_ || !has_cpu_) return D3DERR_INVALIDCALL;
  // One lock at a time per face, with -1 for none, so two faces may be locked together but not two
  // levels of one face.
  if (locked_level_[face] >= 0) return D3DERR_INVALIDCALL;
  if (!restore_cpu()) return D3DERR_INVALIDCALL;
  uint8_t* base = cpu_.data(face, level);
  if (!base) return D3DERR_INVALIDCALL;
  const image_level& l = cpu_.levels[level];
  uint32_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<uint32_t>(rect->right) > l.width || static_cast<uint32_t>(rect->bottom) > l.height)
      return D3DERR_INVALIDCALL;
    // DXT data is addressed in 4x4 blocks of 8 or 16 bytes, and row_pitch spans one row of blocks.
    // For DXT1 with left 8 and top 4 the offset is one row_pitch plus 2 * 8 = 16 bytes.
    if (pixel_format_is_dxt(format_)) {
      uint32_t block = format_ == FMT_DXT1 ? 8 : 16;
      offset = static_cast<uint32_t>(rect->top / 4) * l.row_pitch + static_cast<uint32_t>(rect->left / 4) * block;
    } else {
      offset = static_cast<uint32_t>(rect->top) * l.row_pitch +
               static_cast<uint32_t>(rect->left) * (pixel_format_bits(format_) / 8);
    }
  }
  out->pitch = static_cast<int32_t>(l.row_pitch);
  out->bits = base + offset;
  locked_level_[face] = static_cast<int>(level);
  // Marked at lock time and for the whole level, whatever the rectangle; a read-only lock leaves
  // the mask alone, so writing through it goes unnoticed.
  if (!(flags & LOCK_READONLY)) mark_dirty(face, level);
  return S_OK;
}

hresult gfx_base_texture::unlock_level(uint32_t face, uint32_t level) {
  if (face >= faces_ || locked_level_[face] != static_cast<int>(level)) return D3DERR_INVALIDCALL;
  locked_level_[face] = -1;
  return S_OK;
}

hresult gfx_base_texture::lock_volume(uint32_t level, gfx_locked_box* out, const gfx_box* box, uint32_t flags) {
  if (!out || level >= levels_ || !has_cpu_ || type_ != RTYPE_VOLUMETEXTURE) return D3DERR_INVALIDCALL;
  // Volumes use face 0 alone, so slot 0 holds the lock state for all their levels.
  if (locked_level_[0] >= 0) return D3DERR_INVALIDCALL;
  if (!restore_cpu()) return D3DERR_INVALIDCALL;
  uint8_t* base = cpu_.data(0, level);
  if (!base) return D3DERR_INVALIDCALL;
  const image_level& l = cpu_.levels[level];
  size_t offset = 0;
  if (box) {
    if (box->right <= box->left || box->bottom <= box->top || box->back <= box->front || box->right > l.width ||
        box->bottom > l.height || box->back > l.depth)
      return D3DERR_INVALIDCALL;
    // Slices, then rows, then pixels: front 2, top 3, left 5 in a 32-bit format give 2 *
    // slice_pitch + 3 * row_pitch + 20.
    offset = static_cast<size_t>(box->front) * l.slice_pitch + static_cast<size_t>(box->top) * l.row_pitch +
             static_cast<size_t>(box->left) * (pixel_format_bits(format_) / 8);
  }
  out->row_pitch = static_cast<int32_t>(l.row_pitch);
  out->slice_pitch = static_cast<int32_t>(l.slice_pitch);
  out->bits = base + offset;
  locked_level_[0] = static_cast<int>(level);
  if (!(flags & LOCK_READONLY)) mark_dirty(0, level);
  return S_OK;
}

// Rebuilds levels 1 and up. With a usable system copy the work is done there and those levels are
// marked dirty on each face; otherwise GL makes them from its own copy.
void gfx_base_texture::generate_mip_sub_levels() {
  if (levels_ < 2) return;
  if (has_cpu_ && restore_cpu()) {
    if (succeeded(image_generate_mips(cpu_, D3DX_FILTER_BOX, 0)))
      for (uint32_t f = 0; f < faces_; ++f)
        for (uint32_t l = 1; l < levels_; ++l) mark_dirty(f, l);
  } else if (device_ && device_->backend_) {
    gl_generate_mips(device_->backend_, this);
  }
}

hresult gfx_base_texture::set_autogen_filter_type(uint32_t filter) {
  return filter <= TEXF_ANISOTROPIC ? S_OK : D3DERR_INVALIDCALL;
}

static void fill_surface_desc(const gfx_base_texture& t, uint32_t level, gfx_surface_desc* out) {
  out->format = t.format_;
  out->type = RTYPE_SURFACE;
  out->usage = t.usage_;
  out->pool = t.pool_;
  out->multisample_type = MULTISAMPLE_NONE;
  out->multisample_quality = 0;
  out->width = t.level_width(level);
  out->height = t.level_height(level);
}

hresult gfx_texture::get_level_desc(uint32_t level, gfx_surface_desc* out) const {
  if (!out || level >= levels_) return D3DERR_INVALIDCALL;
  fill_surface_desc(*this, level, out);
  return S_OK;
}

// The caller's reference is counted on the texture, so holding one level keeps the whole texture
// alive.
hresult gfx_texture::get_surface_level(uint32_t level, gfx_surface** out) {
  if (!out || level >= levels_ || level >= surfaces_.size()) return D3DERR_INVALIDCALL;
  *out = surfaces_[level];
  (*out)->add_ref();
  return S_OK;
}

hresult gfx_cube_texture::get_level_desc(uint32_t level, gfx_surface_desc* out) const {
  if (!out || level >= levels_) return D3DERR_INVALIDCALL;
  fill_surface_desc(*this, level, out);
  return S_OK;
}

hresult gfx_cube_texture::get_cube_map_surface(uint32_t face, uint32_t level, gfx_surface** out) {
  if (!out || face >= 6 || level >= levels_) return D3DERR_INVALIDCALL;
  // Surfaces lie face by face: with 4 levels, face 2 level 1 is 2 * 4 + 1 = 9.
  size_t i = static_cast<size_t>(face) * levels_ + level;
  if (i >= surfaces_.size()) return D3DERR_INVALIDCALL;
  *out = surfaces_[i];
  (*out)->add_ref();
  return S_OK;
}

hresult gfx_volume_texture::get_level_desc(uint32_t level, gfx_volume_desc* out) const {
  if (!out || level >= levels_) return D3DERR_INVALIDCALL;
  out->format = format_;
  out->type = RTYPE_VOLUME;
  out->usage = usage_;
  out->pool = pool_;
  out->width = level_width(level);
  out->height = level_height(level);
  out->depth = level_depth(level);
  return S_OK;
}

hresult gfx_volume_texture::get_volume_level(uint32_t level, gfx_volume** out) {
  if (!out || level >= volumes_.size()) return D3DERR_INVALIDCALL;
  *out = volumes_[level];
  (*out)->add_ref();
  return S_OK;
}

// ---------------------------------------------------------------- surfaces

gfx_surface::gfx_surface(gfx_device* device, uint32_t pool, uint32_t usage, pixel_format format, uint32_t width,
                         uint32_t height, uint32_t multisample, bool device_owned)
    : gfx_resource(device, RTYPE_SURFACE, pool, usage, !device_owned),
      format_(format),
      width_(width),
      height_(height),
      multisample_(multisample),
      render_target_((usage & USAGE_RENDERTARGET) != 0),
      depth_((usage & USAGE_DEPTHSTENCIL) != 0),
      device_owned_(device_owned) {}

// A view of one texture level. Size and format are not copied here; the accessors ask the
// container.
gfx_surface::gfx_surface(gfx_base_texture* container, uint32_t face, uint32_t level)
    : gfx_resource(container->device_, RTYPE_SURFACE, container->pool_, container->usage_, false),
      container_(container),
      face_(face),
      level_(level) {
  render_target_ = container->render_target_;
  depth_ = container->depth_stencil_;
}

gfx_surface::~gfx_surface() {
  if (device_ && device_->backend_) gl_delete_surface(device_->backend_, this);
}

// Three kinds of lifetime: a texture level counts on its texture, a device-owned surface on the
// device, any other on itself. release must take the same branches, or a count would leak or fall
// too early.
uint32_t gfx_surface::add_ref() {
  if (container_) return container_->add_ref();
  if (device_owned_) return device_ ? device_->add_ref() : 0;
  return gfx_resource::add_ref();
}

uint32_t gfx_surface::release() {
  if (container_) return container_->release();
  if (device_owned_) return device_ ? device_->release() : 0;
  return gfx_resource::release();
}

// A device-owned surface counts no bindings, and unbind_ref skips it likewise, so the pair stays
// balanced.
void gfx_surface::bind_ref() {
  if (container_)
    container_->bind_ref();
  else if (!device_owned_)
    gfx_resource::bind_ref();
}

void gfx_surface::unbind_ref() {
  if (container_)
    container_->unbind_ref();
  else if (!device_owned_)
    gfx_resource::unbind_ref();
}

uint32_t gfx_surface::width() const { return container_ ? container_->level_width(level_) : width_; }
uint32_t gfx_surface::height() const { return container_ ? container_->level_height(level_) : height_; }
pixel_format gfx_surface::format() const { return container_ ? container_->format_ : format_; }

uint8_t* gfx_surface::cpu_bits() {
  // May read the texture back from GL, so a null here can also mean that the read failed.
  if (container_) return container_->restore_cpu() ? container_->cpu_.data(face_, level_) : nullptr;
  return has_cpu_ ? cpu_.data(0, 0) : nullptr;
}

uint32_t gfx_surface::cpu_pitch() const {
  if (container_) return level_ < container_->cpu_.levels.size() ? container_->cpu_.levels[level_].row_pitch : 0;
  return cpu_.levels.empty() ? 0 : cpu_.levels[0].row_pitch;
}

hresult gfx_surface::get_desc(gfx_surface_desc* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  if (container_) {
    fill_surface_desc(*container_, level_, out);
    return S_OK;
  }
  out->format = format_;
  out->type = RTYPE_SURFACE;
  out->usage = usage_;
  out->pool = pool_;
  out->multisample_type = multisample_;
  out->multisample_quality = 0;
  out->width = width_;
  out->height = height_;
  return S_OK;
}

hresult gfx_surface::lock_rect(gfx_locked_rect* out, const win_rect* rect, uint32_t flags) {
  // Shares the texture's per-face lock, so a level locked through its surface cannot be locked
  // through the texture as well.
  if (container_) return container_->lock_level(face_, level_, out, rect, flags);
  if (!out || locked_) return D3DERR_INVALIDCALL;
  if (!has_cpu_) {
    // A lockable render target of a GL device: its contents come back from GL.
    if (!lockable_ || !device_ || !device_->backend_) return D3DERR_INVALIDCALL;
    // A temporary copy: has_cpu_ stays false, which tells unlock_rect to write it back and drop
    // it.
    if (failed(image_create(cpu_, image_resource_type::texture, format_, width_, height_, 1, 1)))
      return E_OUTOFMEMORY;
    if (failed(gl_read_surface(device_->backend_, this, nullptr, cpu_.data(0, 0), cpu_.levels[0].row_pitch)))
      return D3DERR_INVALIDCALL;
  }
  const image_level& l = cpu_.levels[0];
  uint32_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<uint32_t>(rect->right) > width_ || static_cast<uint32_t>(rect->bottom) > height_)
      return D3DERR_INVALIDCALL;
    offset = static_cast<uint32_t>(rect->top) * l.row_pitch +
             static_cast<uint32_t>(rect->left) * (pixel_format_bits(format_) / 8);
  }
  out->pitch = static_cast<int32_t>(l.row_pitch);
  out->bits = cpu_.data(0, 0) + offset;
  locked_ = true;
  return S_OK;
}

hresult gfx_surface::unlock_rect() {
  if (container_) return container_->unlock_level(face_, level_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (!has_cpu_ && device_ && device_->backend_) {
    // Write back what the caller changed in the render target's copy.
    win_rect all{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    // The whole surface goes back, whatever rectangle or flags the lock had.
    gl_write_surface(device_->backend_, this, all, cpu_.data(0, 0), cpu_.levels[0].row_pitch);
    // Dropped so that the next lock reads afresh what has been drawn since.
    cpu_.clear();
  }
  return S_OK;
}

// ---------------------------------------------------------------- volumes

gfx_volume::gfx_volume(gfx_base_texture* container, uint32_t level)
    : gfx_resource(container->device_, RTYPE_VOLUME, container->pool_, container->usage_, false),
      container_(container),
      level_(level) {}

// A volume has no lifetime of its own; all four counting calls act on the texture, which deletes
// it.
uint32_t gfx_volume::add_ref() { return container_->add_ref(); }
uint32_t gfx_volume::release() { return container_->release(); }
void gfx_volume::bind_ref() { container_->bind_ref(); }
void gfx_volume::unbind_ref() { container_->unbind_ref(); }

hresult gfx_volume::get_desc(gfx_volume_desc* out) const {
  return static_cast<gfx_volume_texture*>(container_)->get_level_desc(level_, out);
}
hresult gfx_volume::lock_box(gfx_locked_box* out, const gfx_box* box, uint32_t flags) {
  return container_->lock_volume(level_, out, box, flags);
}
hresult gfx_volume::unlock_box() { return container_->unlock_level(0, level_); }

// ---------------------------------------------------------------- buffers

gfx_live_counts& gfx_live() {
  // Built on first use, so constructors of globals in other sources can count already.
  static gfx_live_counts counts;
  return counts;
}

namespace {

std::unordered_set<gfx_buffer*>& buffers_alive() {
  // Never destroyed: an object a global holds may go at the program's end,
  // after the set would have.
  static auto* buffers = new std::unordered_set<gfx_buffer*>;
  return *buffers;
}

// One buffer more (+1) or fewer (-1) in the live counts and the set.
void count_live_buffer(gfx_buffer& b, int64_t step) {
  // Runs at both ends of a buffer's life, and the sizes must match then for the totals to return
  // to zero. Code that resizes data_ in between has to book the difference in buffer_copy_bytes.
  gfx_live_counts& live = gfx_live();
  (b.type_ == RTYPE_INDEXBUFFER ? live.index_buffers : live.vertex_buffers) += step;
  live.buffer_bytes += step * static_cast<int64_t>(b.size_);
  live.buffer_copy_bytes += step * static_cast<int64_t>(b.data_.size());
  if (step > 0)
    buffers_alive().insert(&b);
  else
    buffers_alive().erase(&b);
}

}  // namespace

void gfx_for_each_buffer(const std::function<void(gfx_buffer*)>& visit) {
  // The visitor must not create or delete buffers: either changes the set being walked. The order
  // is unspecified.
  for (gfx_buffer* b : buffers_alive()) visit(b);
}

gfx_buffer::gfx_buffer(gfx_device* device, uint32_t type, uint32_t size, uint32_t usage, uint32_t format,
                       uint32_t pool)
    : gfx_resource(device, type, pool, usage), data_(size), format_(format), size_(size) {
  count_live_buffer(*this, +1);
}

gfx_buffer::~gfx_buffer() {
  count_live_buffer(*this, -1);
  if (device_ && device_->backend_) gl_delete_buffer(device_->backend_, this);
}

hresult gfx_buffer::get_desc(gfx_buffer_desc* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  out->format = format_;
  out->type = type_;
  out->usage = usage_;
  out->pool = pool_;
  out->size = size_;
  return S_OK;
}

bool g_gfx_keep_buffer_copies = false;

// Returns the system copy, read back from GL first if it was released; null when that fails. A
// buffer of size 0 may give null too, since an empty vector need not have storage to point at.
uint8_t* gfx_buffer::cpu_data() {
  if (cpu_released_) {
    cpu_kept_ = true;
    if (!device_ || !device_->backend_ || failed(gl_read_buffer(device_->backend_, this))) return nullptr;
    cpu_released_ = false;
  }
  return data_.data();
}

hresult gfx_buffer::lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  if (!out || locked_) return D3DERR_INVALIDCALL;
  uint32_t total = size_;
  if (offset > total) return D3DERR_INVALIDCALL;
  // Size 0 asks for the rest: offset 40 of 100 locks 60 bytes.
  if (size == 0) size = total - offset;
  // Compared by subtraction, because offset + size could wrap around in 32 bits and pass.
  if (size > total - offset) return D3DERR_INVALIDCALL;
  uint8_t* bytes = cpu_data();
  if (!bytes && total > 0) return D3DERR_INVALIDCALL;
  *out = bytes + offset;
  locked_ = true;
  if (!(flags & LOCK_READONLY) && size > 0) {
    // An empty range has first at or past last, so it is replaced, not extended. Otherwise the
    // range grows to cover both: 0..16 and 64..80 become 0..80, with the gap included.
    if (dirty_first_ >= dirty_last_) {
      dirty_first_ = offset;
      dirty_last_ = offset + size;
    } else {
      if (offset < dirty_first_) dirty_first_ = offset;
      if (offset + size > dirty_last_) dirty_last_ = offset + size;
    }
  }
  return S_OK;
}

hresult gfx_buffer::unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return S_OK;
}

// ---------------------------------------------------------------- shaders

gfx_shader::gfx_shader(gfx_device* device, bool pixel, int id, const char* source, size_t size)
    : gfx_resource(device, 0, POOL_MANAGED, 0), pixel_(pixel), id_(id), source_(source, source + size) {
  // Ends the text with a zero, so that it can be used as a C string though size need not count
  // one.
  source_.push_back(0);
}

gfx_shader::~gfx_shader() {
  if (device_ && device_->backend_) gl_delete_shader(device_->backend_, this);
}
