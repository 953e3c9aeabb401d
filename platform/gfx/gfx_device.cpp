// Device life cycle: swap chain, scene brackets, clear, present, reset,
// cooperative level, and the null device.
#include "platform/gfx/gfx_device.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/gfx/gfx_system.h"
#include "platform/gfx/gl_backend.h"
#include "platform/log.h"

namespace {

// Full screen in the desktop's own mode is the desktop's full screen; any
// other mode is asked of the display, and a display that refuses it leaves
// the desktop's mode (logged). Present scales the back buffer to the window.
void apply_full_screen(SDL_Window* w, const gfx_present_parameters& p) {
  // The flags are read once, before any change, so both the windowed branch and the final fallback
  // judge the window by the state it came in with.
  const uint32_t flags = SDL_GetWindowFlags(w);
  if (p.windowed) {
    // SDL's desktop full-screen flag contains the plain full-screen bit, so this one test catches
    // a window in either kind of full screen. A window already windowed is left untouched.
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
    return;
  }
  SDL_DisplayMode desktop{};
  const bool desktop_known = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
  // An unreadable desktop mode counts as a match, so no mode switch is tried blind. A refresh rate
  // of 0 on either side matches too. With a 1920 x 1080 desktop, a 1920 x 1080 back buffer at rate
  // 0 stays on the desktop's mode, while 1280 x 720 goes on to ask the display.
  const bool desktop_mode =
      !desktop_known || (desktop.w == static_cast<int>(p.back_buffer_width) &&
                         desktop.h == static_cast<int>(p.back_buffer_height) &&
                         (p.full_screen_refresh_rate == 0 || desktop.refresh_rate == 0 ||
                          desktop.refresh_rate == static_cast<int>(p.full_screen_refresh_rate)));
  if (!desktop_mode) {
    SDL_DisplayMode mode{};
    mode.format = desktop.format;
    mode.w = static_cast<int>(p.back_buffer_width);
    mode.h = static_cast<int>(p.back_buffer_height);
    mode.refresh_rate = static_cast<int>(p.full_screen_refresh_rate);
    if (SDL_SetWindowDisplayMode(w, &mode) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) return;
    platform_log("Full-screen mode %u x %u x %u hz refused (%s): the desktop's mode is kept", p.back_buffer_width,
                 p.back_buffer_height, p.full_screen_refresh_rate, SDL_GetError());
  }
  // Both bits must be compared: a plain non-zero test would also accept a window in exclusive full
  // screen, which shares one of them.
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace

gfx_device::gfx_device() = default;

// The order matters. Bindings go first so that the state holds no pointer to a deleted surface,
// the swap chain goes while the backend it is released through still exists, and the reference on
// the system object is given up last.
gfx_device::~gfx_device() {
  unbind_all();
  release_swap_chain();
  if (backend_) gl_backend_destroy(backend_);
  backend_ = nullptr;
  if (system_) system_->release();
}

// Builds the back buffer and optional depth surface from params_ and binds both. Unknown formats
// are replaced by defaults, the back buffer's in params_ itself, which is how reset can report it
// to the caller. On failure the surfaces made so far stay in their members, and the next
// release_swap_chain deletes them.
hresult gfx_device::init_swap_chain() {
  if (params_.back_buffer_width == 0 || params_.back_buffer_height == 0) return D3DERR_INVALIDCALL;
  if (native_window_) apply_full_screen(static_cast<SDL_Window*>(native_window_), params_);
  if (params_.back_buffer_format == FMT_UNKNOWN) params_.back_buffer_format = FMT_X8R8G8B8;
  back_buffer_ = new gfx_surface(this, POOL_DEFAULT, USAGE_RENDERTARGET, params_.back_buffer_format,
                                 params_.back_buffer_width, params_.back_buffer_height, params_.multisample_type, true);
  back_buffer_->lockable_ = (params_.flags & PRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  if (params_.enable_auto_depth_stencil) {
    pixel_format depth =
        params_.auto_depth_stencil_format == FMT_UNKNOWN ? FMT_D24S8 : params_.auto_depth_stencil_format;
    auto_depth_ = new gfx_surface(this, POOL_DEFAULT, USAGE_DEPTHSTENCIL, depth, params_.back_buffer_width,
                                  params_.back_buffer_height, params_.multisample_type, true);
  }
  if (backend_) {
    hresult r = gl_create_swap_chain(backend_, this);
    if (failed(r)) return r;
  } else {
    // Without GL the back buffer keeps a system copy that clears fill.
    if (failed(image_create(back_buffer_->cpu_, image_resource_type::texture, back_buffer_->format_,
                            back_buffer_->width_, back_buffer_->height_, 1, 1)))
      return E_OUTOFMEMORY;
    back_buffer_->has_cpu_ = true;
  }
  // Both slots are emptied before the setters run, so neither can see a surface of an earlier swap
  // chain. Without an automatic depth surface, auto_depth_ is null and the device starts with no
  // depth target.
  state_.render_target = nullptr;
  state_.depth_stencil = nullptr;
  set_render_target(0, back_buffer_);
  set_depth_stencil_surface(auto_depth_);
  return S_OK;
}

// The surfaces are deleted outright, not released by reference count, so a pointer got from
// get_back_buffer must not be used after a reset. Nulling the members makes a second call
// harmless, as when a failed reset is followed by the destructor.
void gfx_device::release_swap_chain() {
  if (backend_) gl_release_swap_chain(backend_, this);
  delete back_buffer_;
  delete auto_depth_;
  back_buffer_ = nullptr;
  auto_depth_ = nullptr;
}

// ---------------------------------------------------------------- device

hresult gfx_device::test_cooperative_level() const {
  // A result set in the test hooks wins over the device's real condition. Otherwise a lost device
  // reports that it can be reset, whereas present reports the same device as lost.
  if (gfx_hooks().cooperative_level != S_OK) return gfx_hooks().cooperative_level;
  return lost_ ? D3DERR_DEVICENOTRESET : S_OK;
}

// The size comes from the hook, then from GL, then from a fixed 256 MB for a null device.
uint32_t gfx_device::get_available_texture_mem() const {
  uint32_t mb = gfx_hooks().texture_memory_mb;
  if (mb == 0) mb = backend_ ? gl_texture_memory_mb(backend_) : 256;
  // The byte count must fit 32 bits: 4096 MB would wrap to 0. The cap 0xFFF00000 is exactly 4095
  // MB, so larger amounts report that; 256 MB gives 268435456.
  return mb >= 4095 ? 0xFFF00000u : mb * 1048576u;
}

// Gives 0 when neither the hook nor a GL backend can tell, including for a null device pointer, so
// callers must take 0 as unknown.
uint32_t gfx_video_memory_mb(const gfx_device* device) {
  if (gfx_hooks().video_memory_mb != 0) return gfx_hooks().video_memory_mb;
  return device && device->backend_ ? gl_video_memory_mb(device->backend_) : 0;
}

hresult gfx_device::get_direct3d(gfx_system** out) const {
  if (!out || !system_) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and has to release it.
  system_->add_ref();
  *out = system_;
  return S_OK;
}

hresult gfx_device::get_device_caps(gfx_caps* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = gfx_hooks().fake_caps ? gfx_hooks().caps : caps_;
  return S_OK;
}

hresult gfx_device::get_display_mode(uint32_t swap_chain, gfx_display_mode* out) const {
  if (!out || swap_chain != 0) return D3DERR_INVALIDCALL;
  // The system object answers for the first adapter. A device without one describes its back
  // buffer as the display, at 60 Hz.
  if (system_) return system_->get_adapter_display_mode(0, out);
  *out = gfx_display_mode{params_.back_buffer_width, params_.back_buffer_height, 60, FMT_X8R8G8B8};
  return S_OK;
}

// Refusals come before anything is torn down, so they leave the old swap chain in place but mark
// the device lost; presents then fail until a reset succeeds. A null argument is rejected before
// the attempt is counted and changes nothing.
hresult gfx_device::reset(gfx_present_parameters* params) {
  if (!params) return D3DERR_INVALIDCALL;
  gfx_test_hooks& hooks = gfx_hooks();
  ++hooks.resets_tried;
  if (default_pool_objects_ > 0) {
    platform_log("gfx: reset refused, %u default-pool resources are still held", default_pool_objects_);
    lost_ = true;
    return D3DERR_INVALIDCALL;
  }
  // Tests can make the next few resets fail: each attempt that gets this far uses up one and
  // returns the chosen result.
  if (hooks.reset_failures > 0) {
    --hooks.reset_failures;
    lost_ = true;
    return hooks.reset_result;
  }
  in_scene_ = false;
  // Unbinding has to precede the release, or the state would keep pointing at the deleted
  // surfaces.
  unbind_all();
  release_swap_chain();
  gfx_present_parameters p = *params;
  // In windowed mode a zero dimension is taken from the client area, each on its own: 0 x 480 on
  // an 800 x 600 window becomes 800 x 480. If no window answers, or in full screen, the zero stays
  // and init_swap_chain rejects it.
  if (p.windowed && (p.back_buffer_width == 0 || p.back_buffer_height == 0)) {
    win_rect rc;
    hwnd w = p.device_window ? p.device_window : focus_window_;
    if (w && get_client_rect(w, &rc)) {
      if (p.back_buffer_width == 0) p.back_buffer_width = static_cast<uint32_t>(rc.right - rc.left);
      if (p.back_buffer_height == 0) p.back_buffer_height = static_cast<uint32_t>(rc.bottom - rc.top);
    }
  }
  params_ = p;
  hresult r = init_swap_chain();
  if (failed(r)) {
    lost_ = true;
    return r;
  }
  *params = params_;
  set_default_state();
  lost_ = false;
  return S_OK;
}

hresult gfx_device::present(const win_rect*, const win_rect*, hwnd dest_window, const void*) {
  if (lost_) return D3DERR_DEVICELOST;
  if (gfx_hooks().cooperative_level != S_OK) return D3DERR_DEVICELOST;
  if (!backend_) return S_OK;
  void* target = native_window_;
  // A given window replaces the device's own entirely. If it has no native window, nothing is
  // shown and the call succeeds; there is no fall back to the device window.
  if (dest_window) target = native_window(dest_window);
  if (!target) return S_OK;  // a headless window shows nothing
  return gl_present(backend_, this, target);
}

// Unlike present, this does not consult the cooperative-level hook, just the device's own lost
// flag.
hresult gfx_device::present_to_native(void* sdl_window) {
  if (lost_) return D3DERR_DEVICELOST;
  if (!backend_ || !sdl_window) return S_OK;
  return gl_present(backend_, this, sdl_window);
}

hresult gfx_device::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t, gfx_surface** out) {
  if (!out || swap_chain != 0 || index != 0 || !back_buffer_) return D3DERR_INVALIDCALL;
  *out = back_buffer_;
  // The reference added here belongs to the caller.
  back_buffer_->add_ref();
  return S_OK;
}

hresult gfx_device::get_front_buffer_data(hwnd window, gfx_surface* dest) {
  return get_front_buffer_data_native(window ? native_window(window) : native_window_, dest);
}

hresult gfx_device::get_front_buffer_data_native(void* sdl_window, gfx_surface* dest) {
  // The picture is written straight into the surface's system copy, so a surface without one is
  // refused. A null device or a missing window is an error here, whereas presenting to it
  // succeeds.
  if (!dest || dest->format() != FMT_A8R8G8B8 || !dest->cpu_bits()) return D3DERR_INVALIDCALL;
  if (!backend_ || !sdl_window) return D3DERR_INVALIDCALL;
  return gl_read_window(backend_, sdl_window, dest->width(), dest->height(), dest->cpu_bits(), dest->cpu_pitch());
}

hresult gfx_device::begin_scene() {
  // Scenes do not nest: a second begin without an end fails and leaves the first scene open. A
  // reset that gets past its refusals closes an open scene.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return S_OK;
}

hresult gfx_device::end_scene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return S_OK;
}

namespace {

// Fills a rectangle of a system copy with an ARGB colour in the copy's format.
void fill_cpu(uint8_t* bits, uint32_t pitch, pixel_format format, const win_rect& r, uint32_t color) {
  uint32_t bpp = pixel_format_bits(format) / 8;
  if (bpp == 0 || pixel_format_is_dxt(format)) return;
  // The colour is converted once into a single texel, then copied to each pixel. Sixteen bytes
  // hold a texel of up to 128 bits.
  uint8_t texel[16] = {};
  if (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8)
    std::memcpy(texel, &color, 4);
  else if (!pixels_from_argb(format, &color, 1, texel))
    return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // With a pitch of 256 and 4 bytes a pixel, left 10 and top 2 start at byte 2 * 256 + 10 * 4 =
    // 552.
    uint8_t* row = bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(r.left) * bpp;
    for (int32_t x = r.left; x < r.right; ++x, row += bpp) std::memcpy(row, texel, bpp);
  }
}

// The part of `r` inside a target of w x h; false when nothing is left.
bool clip_rect(win_rect& r, uint32_t w, uint32_t h) {
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > static_cast<int32_t>(w)) r.right = static_cast<int32_t>(w);
  if (r.bottom > static_cast<int32_t>(h)) r.bottom = static_cast<int32_t>(h);
  return r.right > r.left && r.bottom > r.top;
}

}  // namespace

hresult gfx_device::clear(uint32_t rect_count, const win_rect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) {
  // Count and pointer must agree: either both are given or neither is. No rectangles means the
  // whole viewport.
  if ((rect_count > 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
  if (!(flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !state_.depth_stencil) return D3DERR_INVALIDCALL;
  // Of the depth formats, just D24S8 is accepted for a stencil clear.
  if ((flags & CLEAR_STENCIL) && state_.depth_stencil && state_.depth_stencil->format() != FMT_D24S8)
    return D3DERR_INVALIDCALL;
  gfx_surface* target = state_.render_target;
  // A colour target is required even when just depth or stencil is cleared.
  if (!target) return D3DERR_INVALIDCALL;
  if (backend_) return gl_clear(backend_, this, rect_count, rects, flags, color, z, stencil);
  // From here on the device is a null one. Depth and stencil clears have passed their checks and
  // succeed without touching any memory.
  if (flags & CLEAR_TARGET) {
    uint8_t* bits = target->cpu_bits();
    if (bits) {
      const gfx_viewport& vp = state_.viewport;
      win_rect view{static_cast<int32_t>(vp.x), static_cast<int32_t>(vp.y), static_cast<int32_t>(vp.x + vp.width),
                    static_cast<int32_t>(vp.y + vp.height)};
      if (rect_count == 0) {
        if (clip_rect(view, target->width(), target->height()))
          fill_cpu(bits, target->cpu_pitch(), target->format(), view, color);
      }
      for (uint32_t i = 0; i < rect_count; ++i) {
        win_rect r = rects[i];
        // Each rectangle is cut to the viewport, then to the target. With a viewport from 100 to
        // 300, a rectangle from 0 to 150 fills 100 to 150.
        if (r.left < view.left) r.left = view.left;
        if (r.top < view.top) r.top = view.top;
        if (r.right > view.right) r.right = view.right;
        if (r.bottom > view.bottom) r.bottom = view.bottom;
        if (clip_rect(r, target->width(), target->height()))
          fill_cpu(bits, target->cpu_pitch(), target->format(), r, color);
      }
      // A surface that is a level of a texture reports the change to that texture, by face and
      // level.
      if (target->container_) target->container_->mark_dirty(target->face_, target->level_);
    }
  }
  return S_OK;
}

hresult gfx_device::color_fill(gfx_surface* surface, const win_rect* rect, uint32_t color) {
  if (!surface) return D3DERR_INVALIDCALL;
  win_rect r = rect ? *rect : win_rect{0, 0, static_cast<int32_t>(surface->width()),
                                       static_cast<int32_t>(surface->height())};
  // A rectangle partly outside is trimmed, but one wholly outside is an error, unlike in clear,
  // which skips it.
  if (!clip_rect(r, surface->width(), surface->height())) return D3DERR_INVALIDCALL;
  uint8_t* bits = surface->cpu_bits();
  // The system copy is preferred even when GL is present; the GL fill serves surfaces that have
  // none.
  if (bits) {
    fill_cpu(bits, surface->cpu_pitch(), surface->format(), r, color);
    if (surface->container_) surface->container_->mark_dirty(surface->face_, surface->level_);
    return S_OK;
  }
  if (!backend_) return S_OK;
  return gl_color_fill(backend_, this, surface, r, color);
}

// Nothing is evicted; callers simply get success.
hresult gfx_device::evict_managed_resources() { return S_OK; }

// ---------------------------------------------------------------- recording

void gfx_device::set_recording(bool on) { recording_ = on; }

void gfx_device::clear_recording() {
  recorded_.clear();
  recorded_count_ = 0;
}

// Takes a snapshot of the draw and the state it depends on, so later state changes do not alter
// the record.
void gfx_device::record_draw(gfx_draw_kind kind, uint32_t type, uint32_t count, const uint8_t* vertices,
                             uint32_t first, uint32_t vertex_count, uint32_t stride, const void* indices,
                             uint32_t index_size, uint32_t index_count, int32_t base_vertex, uint32_t start_vertex,
                             uint32_t min_index, uint32_t num_vertices, uint32_t start_index) {
  // Counting comes before the limit check, so the count keeps rising after the list is full.
  ++recorded_count_;
  if (recorded_.size() >= max_recorded_draws) return;
  gfx_recorded_draw d;
  d.kind = kind;
  d.primitive_type = type;
  d.primitive_count = count;
  d.fvf = state_.fvf;
  d.stride = stride;
  d.base_vertex = base_vertex;
  d.start_vertex = start_vertex;
  d.min_index = min_index;
  d.num_vertices = num_vertices;
  d.start_index = start_index;
  if (vertices && vertex_count > 0) {
    // Copying starts at vertex `first`: with a stride of 24 and first 3, at byte 72. The stored
    // vertices therefore begin at index 0 of the record.
    const uint8_t* from = vertices + static_cast<size_t>(first) * stride;
    d.vertices.assign(from, from + static_cast<size_t>(vertex_count) * stride);
  }
  d.vertex_count = vertex_count;
  d.index_size = index_size;
  if (indices && index_size) {
    d.indices.resize(index_count);
    for (uint32_t i = 0; i < index_count; ++i) {
      // Indices of 2 bytes are widened, so readers of a record meet one index type; any other
      // non-zero size is read as 4 bytes. memcpy is used because the caller's memory may be
      // unaligned.
      if (index_size == 2) {
        uint16_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(indices) + 2 * i, 2);
        d.indices[i] = v;
      } else {
        std::memcpy(&d.indices[i], static_cast<const uint8_t*>(indices) + 4 * i, 4);
      }
    }
  }
  d.render_states = state_.render;
  for (uint32_t i = 0; i < 4; ++i) {
    d.stage_states[i] = state_.stage[i];
    d.sampler_states[i] = state_.sampler[i];
    d.textures[i] = state_.textures[i];
    d.texture_transforms[i] = state_.texture_transform[i];
  }
  d.world = state_.world;
  // Entry 0 is the ordinary world matrix and entry i is blend_worlds[i - 1], so the list is
  // indexed as the palette is. It stays empty when blending is off.
  if (state_.render[RS_VERTEXBLEND] != VBF_DISABLE) {
    d.blend_matrices.reserve(gfx_blend_palette_size);
    d.blend_matrices.push_back(state_.world);
    d.blend_matrices.insert(d.blend_matrices.end(), state_.blend_worlds.begin(), state_.blend_worlds.end());
  }
  d.view = state_.view;
  d.projection = state_.projection;
  d.material = state_.material;
  // The record keeps the first 32 lights, one bit each.
  for (uint32_t i = 0; i < 32; ++i)
    if (light_enabled_[i]) d.enabled_lights |= 1u << i;
  d.vertex_shader = state_.vertex_shader;
  d.pixel_shader = state_.pixel_shader;
  d.render_target = state_.render_target;
  d.viewport = state_.viewport;
  // The vertex shader has precedence: when one is bound, its effect parameters are recorded and
  // the pixel shader's are not looked at.
  const gfx_shader* program = state_.vertex_shader ? static_cast<const gfx_shader*>(state_.vertex_shader)
                                                   : static_cast<const gfx_shader*>(state_.pixel_shader);
  if (program && program->params_) d.effect_params = program->params_->params;
  recorded_.push_back(std::move(d));
}

// ---------------------------------------------------------------- null device

hresult gfx_create_null_device(uint32_t width, uint32_t height, gfx_device** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
  gfx_present_parameters p = gfx_windowed_present_parameters(width, height);
  gfx_system* system = gfx_create_system(32);
  if (!system) return D3DERR_NOTAVAILABLE;
  hresult r = system->make_device(nullptr, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &p, out);
  // The local reference is dropped whether or not the device was made, so a failed creation does
  // not leak the system object.
  system->release();  // the device keeps its own reference
  return r;
}
