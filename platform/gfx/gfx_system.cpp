// The system object: adapter facts, format support, device creation, and
// the test hooks.
#include "platform/gfx/gfx_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gl_backend.h"

namespace {

// The one hooks object behind gfx_hooks() and this file's own checks, constructed at its first
// use.
gfx_test_hooks& hooks_storage() {
  static gfx_test_hooks hooks;
  return hooks;
}

// What a device without GL reports: a modest adapter of the program's era.
gfx_caps null_caps() {
  gfx_caps c;
  c.device_type = DEVTYPE_HAL;
  c.raster_caps = PRASTERCAPS_DITHER | PRASTERCAPS_ZTEST | PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE |
                  PRASTERCAPS_MIPMAPLODBIAS | PRASTERCAPS_FOGRANGE | PRASTERCAPS_ANISOTROPY | PRASTERCAPS_WFOG |
                  PRASTERCAPS_ZFOG | PRASTERCAPS_SCISSORTEST;
  c.texture_caps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP |
                   PTEXTURECAPS_VOLUMEMAP | PTEXTURECAPS_MIPMAP | PTEXTURECAPS_MIPVOLUMEMAP |
                   PTEXTURECAPS_MIPCUBEMAP;
  // Operation n has bit n - 1, so the 26 operations TOP_DISABLE to TOP_LERP fill bits 0 to 25.
  // TOP_BUMPENVMAP, 22, is bit 21, which is TEXOPCAPS_BUMPENVMAP.
  c.texture_op_caps = 0x03FFFFFFu;  // every operation, bump mapping included
  c.max_texture_width = c.max_texture_height = 8192;
  c.max_volume_extent = 2048;
  c.max_texture_blend_stages = max_texture_stages;
  c.max_simultaneous_textures = max_texture_stages;
  c.max_active_lights = max_active_lights;
  c.max_user_clip_planes = max_clip_planes;
  c.max_vertex_blend_matrices = 4;
  // An index and not a count: a palette of 32 matrices gives 31, and callers add 1 to get the
  // slots back.
  c.max_vertex_blend_matrix_index = gfx_blend_palette_size - 1;
  c.max_vertex_index = 0x00FFFFFFu;
  c.max_streams = 1;
  c.max_primitive_count = 0x00FFFFFFu;
  c.max_point_size = 64;
  c.vertex_shader_version = vertex_shader_version(3, 0);
  c.max_vertex_shader_const = 256;
  c.pixel_shader_version = pixel_shader_version(3, 0);
  c.num_simultaneous_rts = 1;
  return c;
}

// The formats accepted for depth use, both as a resource and paired with a render target.
bool is_depth_format(pixel_format f) { return f == FMT_D16 || f == FMT_D24X8 || f == FMT_D24S8; }

// Shared by the checks for resource format, multisampling and depth pairing, so a format added
// here becomes available to all three.
bool is_render_target_format(pixel_format f) {
  switch (f) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_R5G6B5:
    case FMT_A1R5G5B5:
    case FMT_X1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_R32F:
    case FMT_A32B32G32R32F:
      return true;
    default:
      return false;
  }
}

}  // namespace

gfx_test_hooks& gfx_hooks() { return hooks_storage(); }

std::string gfx_adapter_renderer() {
  // The hooks' name is looked at on each call and never stored, so a test can change or clear it
  // without disturbing the probed name.
  if (!hooks_storage().renderer.empty()) return hooks_storage().renderer;
  static std::string probed;
  static bool asked = false;
  // The probe needs SDL video. A call made before it is up returns an empty name without setting
  // `asked`, so a later call still gets to probe.
  if (asked || !SDL_WasInit(SDL_INIT_VIDEO)) return probed;
  // A context of its own on a hidden window; the context current before
  // (a device's) is made current again, so its owner's cache stays true.
  SDL_Window* before_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext before_context = SDL_GL_GetCurrentContext();
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      SDL_GL_MakeCurrent(window, context);
      const char* name = gl_current_renderer_name();
      // Copied while the context still exists, since the driver owns the string. A null name is
      // stored as empty and still counts as asked.
      probed = name ? name : "";
      asked = true;
      // The context is detached before it is deleted, and deleted before its window goes.
      SDL_GL_MakeCurrent(nullptr, nullptr);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  if (before_context) SDL_GL_MakeCurrent(before_window, before_context);
  return probed;
}

// Looks for the names anywhere in the string, so "llvmpipe (LLVM 15.0.6, 256 bits)" matches. The
// search is case-sensitive, and an empty name, as when there is no display, does not count as
// software.
bool gfx_is_software_renderer(const std::string& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (renderer.find(name) != std::string::npos) return true;
  return false;
}

bool gfx_adapter_offers_multisampling() {
  // The variable is read on each call and only the exact value "1" counts; with it the renderer is
  // not probed at all.
  const char* wanted = std::getenv("KORRIN_SOFTWARE_MSAA");
  if (wanted && std::strcmp(wanted, "1") == 0) return true;
  return !gfx_is_software_renderer(gfx_adapter_renderer());
}

bool gfx_adapter_offers_shadows() {
  // Independent of the multisampling variable, so either feature can be turned on alone on a
  // software rasteriser.
  const char* wanted = std::getenv("KORRIN_SOFTWARE_SHADOWS");
  if (wanted && std::strcmp(wanted, "1") == 0) return true;
  return !gfx_is_software_renderer(gfx_adapter_renderer());
}

// Puts back every default at once, the counters devices_created and resets_tried included.
void gfx_reset_test_hooks() { hooks_storage() = gfx_test_hooks{}; }

bool gfx_refuse_format(pixel_format format) {
  // Unused entries of refused_formats hold FMT_UNKNOWN; without this test they would make an
  // unknown format count as refused.
  if (format == FMT_UNKNOWN) return false;
  for (pixel_format f : hooks_storage().refused_formats)
    if (f == format) return true;
  return false;
}

gfx_system* gfx_create_system(uint32_t) {
  if (hooks_storage().fail_create_system) return nullptr;
  return new gfx_system();
}

// Fields not set here keep their defaults: no multisampling, SWAPEFFECT_DISCARD and the default
// presentation interval.
gfx_present_parameters gfx_windowed_present_parameters(uint32_t width, uint32_t height, hwnd window) {
  gfx_present_parameters p;
  p.back_buffer_width = width;
  p.back_buffer_height = height;
  p.back_buffer_format = FMT_X8R8G8B8;
  p.windowed = true;
  p.enable_auto_depth_stencil = true;
  p.auto_depth_stencil_format = FMT_D24S8;
  p.device_window = window;
  return p;
}

// The strings are fixed and need no device; vendor_id and device_id stay 0 from the reset of the
// record.
hresult gfx_system::get_adapter_identifier(uint32_t adapter, uint32_t, gfx_adapter_identifier* out) const {
  if (!out || adapter != 0) return D3DERR_INVALIDCALL;
  *out = gfx_adapter_identifier{};
  std::snprintf(out->driver, sizeof out->driver, "%s", "OpenGL 3.3 core");
  std::snprintf(out->description, sizeof out->description, "%s", "OpenGL device");
  std::snprintf(out->device_name, sizeof out->device_name, "%s", "display0");
  return S_OK;
}

hresult gfx_system::get_adapter_display_mode(uint32_t adapter, gfx_display_mode* out) const {
  if (!out || adapter != 0) return D3DERR_INVALIDCALL;
  const gfx_test_hooks& h = hooks_storage();
  // Three sources in order: the hooks' mode when its width is not 0, the SDL desktop of display 0,
  // and the fixed 1280 x 1024 at 60 Hz when SDL has nothing usable.
  if (h.display_mode.width != 0) {
    *out = h.display_mode;
    return S_OK;
  }
  *out = gfx_display_mode{1280, 1024, 60, FMT_X8R8G8B8};
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    out->width = static_cast<uint32_t>(mode.w);
    out->height = static_cast<uint32_t>(mode.h);
    // SDL gives 0 for an unknown rate; 60 takes its place so that callers get a usable number.
    out->refresh_rate = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 60;
  }
  return S_OK;
}

namespace {

// Full-screen sizes offered, largest last; those above the desktop are left out.
constexpr uint32_t mode_sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
                                      {1366, 768},  {1600, 900},  {1680, 1050}, {1920, 1080}, {1920, 1200},
                                      {2560, 1440}, {3840, 2160}};

}  // namespace

namespace {

// The modes display 0 reports (or the hooks' list); false without SDL video.
bool reported_modes(std::vector<gfx_reported_mode>& out) {
  const gfx_test_hooks& h = hooks_storage();
  // Comes before the SDL test, so a test can supply a mode list without a display. An empty list
  // counts as reported too.
  if (h.fake_display_modes) {
    out = h.display_modes;
    return true;
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const int n = SDL_GetNumDisplayModes(0);
  // An error makes listed_modes fall back to the fixed table, while a count of 0 is a valid report
  // that yields no modes.
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    // A negative rate is raised to 0 before the cast, which would otherwise turn it into a huge
    // number.
    out.push_back({static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h),
                   static_cast<uint32_t>(std::max(m.refresh_rate, 0)), SDL_BITSPERPIXEL(m.format)});
  }
  return true;
}

// The full-screen modes offered in `format`, in the display's order.
std::vector<gfx_display_mode> listed_modes(const gfx_system& system, pixel_format format) {
  std::vector<gfx_display_mode> list;
  std::vector<gfx_reported_mode> reported;
  if (reported_modes(reported)) {
    // Reported modes are offered under this one format, whatever their bit depth; other formats
    // get an empty list.
    if (format != FMT_X8R8G8B8) return list;
    for (const gfx_reported_mode& m : reported) {
      // Modes of 24 and 32 bits become the same row. A display reporting 1920 x 1080 at 60 Hz in
      // both depths is listed once, because the loop below drops the second.
      if ((m.bits != 24 && m.bits != 32) || m.width == 0 || m.height == 0) continue;
      const gfx_display_mode row{m.width, m.height, m.refresh_rate, FMT_X8R8G8B8};
      bool listed = false;
      for (const gfx_display_mode& l : list)
        listed = listed || (l.width == row.width && l.height == row.height && l.refresh_rate == row.refresh_rate);
      if (listed) continue;
      // Tested after the duplicate check, so only a new row can end the listing at the limit.
      if (list.size() == gfx_max_listed_modes) break;
      list.push_back(row);
    }
    return list;
  }
  // Without a reported list, 16-bit modes are offered as well, from the fixed table.
  if (format != FMT_X8R8G8B8 && format != FMT_R5G6B5) return list;
  gfx_display_mode desktop;
  system.get_adapter_display_mode(0, &desktop);
  // Both sides must fit: a 1366 x 768 desktop keeps 1280 x 720 but leaves out 1280 x 1024. Every
  // row takes the desktop's refresh rate.
  for (const auto& m : mode_sizes)
    if (m[0] <= desktop.width && m[1] <= desktop.height)
      list.push_back(gfx_display_mode{m[0], m[1], desktop.refresh_rate, format});
  return list;
}

}  // namespace

uint32_t gfx_system::get_adapter_mode_count(uint32_t adapter, pixel_format format) const {
  if (adapter != 0) return 0;
  // The list is rebuilt here and in enum_adapter_modes; an index below this count is good for the
  // same format as long as the display's modes stay the same.
  return static_cast<uint32_t>(listed_modes(*this, format).size());
}

hresult gfx_system::enum_adapter_modes(uint32_t adapter, pixel_format format, uint32_t index,
                                       gfx_display_mode* out) const {
  if (!out || adapter != 0) return D3DERR_INVALIDCALL;
  const std::vector<gfx_display_mode> list = listed_modes(*this, format);
  if (index >= list.size()) return D3DERR_INVALIDCALL;
  *out = list[index];
  return S_OK;
}

hresult gfx_system::get_device_caps(uint32_t adapter, uint32_t, gfx_caps* out) const {
  // Answered without a device, from the fixed record or the hooks' one. A device made on a window
  // keeps its own copy, which gl_backend_create is given to fill in.
  if (!out || adapter != 0) return D3DERR_INVALIDCALL;
  *out = hooks_storage().fake_caps ? hooks_storage().caps : null_caps();
  return S_OK;
}

hresult gfx_system::check_device_format(uint32_t adapter, uint32_t, pixel_format, uint32_t usage,
                                        uint32_t resource_type, pixel_format format) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // Refusal by the hooks comes first, so it holds for each usage and resource type.
  if (gfx_refuse_format(format)) return D3DERR_NOTAVAILABLE;
  // The usage bits decide before the resource type does, and with both bits set the depth test
  // wins.
  if (usage & USAGE_DEPTHSTENCIL) return is_depth_format(format) ? S_OK : D3DERR_NOTAVAILABLE;
  if (usage & USAGE_RENDERTARGET) return is_render_target_format(format) ? S_OK : D3DERR_NOTAVAILABLE;
  // For plain resources a format will do when its bits per pixel are known, that is not 0.
  // Volumes, vertex buffers and index buffers on their own are not answered for.
  if (resource_type == RTYPE_VOLUMETEXTURE || resource_type == RTYPE_CUBETEXTURE || resource_type == RTYPE_TEXTURE ||
      resource_type == RTYPE_SURFACE)
    return pixel_format_bits(format) != 0 ? S_OK : D3DERR_NOTAVAILABLE;
  return D3DERR_NOTAVAILABLE;
}

hresult gfx_system::check_device_multisample_type(uint32_t adapter, uint32_t, pixel_format format, bool,
                                                  uint32_t multisample, uint32_t* quality_levels) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // Cleared before the checks, so a refused type reports no quality levels; a supported one
  // reports 1.
  if (quality_levels) *quality_levels = 0;
  // No multisampling passes without a look at the format or the hooks.
  if (multisample == MULTISAMPLE_NONE) {
    if (quality_levels) *quality_levels = 1;
    return S_OK;
  }
  // The renderer is asked last: it may create a hidden window and a context, which the cheaper
  // refusals avoid.
  if (hooks_storage().refuse_multisample || gfx_refuse_format(format) || !is_render_target_format(format) ||
      !gfx_adapter_offers_multisampling())
    return D3DERR_NOTAVAILABLE;
  // Only 2 samples, 4 samples and the non-maskable type are offered; MULTISAMPLE_8_SAMPLES ends
  // here.
  if (multisample != MULTISAMPLE_2_SAMPLES && multisample != MULTISAMPLE_4_SAMPLES &&
      multisample != MULTISAMPLE_NONMASKABLE)
    return D3DERR_NOTAVAILABLE;
  if (quality_levels) *quality_levels = 1;
  return S_OK;
}

hresult gfx_system::check_depth_stencil_match(uint32_t adapter, uint32_t, pixel_format, pixel_format rt_format,
                                              pixel_format depth_format) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // The depth format must be one of the depth formats and the colour format a render target;
  // beyond that any pair matches.
  if (gfx_refuse_format(depth_format) || !is_depth_format(depth_format) || !is_render_target_format(rt_format))
    return D3DERR_NOTAVAILABLE;
  return S_OK;
}

hresult gfx_system::create_device(uint32_t adapter, uint32_t device_type, hwnd focus_window, uint32_t flags,
                                  gfx_present_parameters* params, gfx_device** out) {
  if (!out || !params || adapter != 0) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device_type != DEVTYPE_HAL && device_type != DEVTYPE_REF) return D3DERR_INVALIDCALL;
  gfx_test_hooks& h = hooks_storage();
  // Counts down per call: with 2 set, two creations return create_device_result and the third goes
  // on. Calls with invalid arguments return earlier and use up none.
  if (h.create_device_failures > 0) {
    --h.create_device_failures;
    return h.create_device_result;
  }
  // The window in the parameters wins over the focus window; at least one is needed, even for a
  // null device.
  hwnd window = params->device_window ? params->device_window : focus_window;
  if (!window) return D3DERR_INVALIDCALL;
  // A null native window, forced by the hooks or found for a headless window, leads to a device
  // without a GL backend.
  void* native = h.force_null_device ? nullptr : native_window(window);
  return make_device(native, focus_window, flags, params, out);
}

// Uses up the same failure count as create_device, but requires a native window and passes no
// focus window on.
hresult gfx_system::create_device_on_native(void* sdl_window, uint32_t flags, gfx_present_parameters* params,
                                            gfx_device** out) {
  if (!out || !params || !sdl_window) return D3DERR_INVALIDCALL;
  *out = nullptr;
  gfx_test_hooks& h = hooks_storage();
  if (h.create_device_failures > 0) {
    --h.create_device_failures;
    return h.create_device_result;
  }
  return make_device(h.force_null_device ? nullptr : sdl_window, nullptr, flags, params, out);
}

hresult gfx_system::make_device(void* sdl_window, hwnd focus_window, uint32_t flags, gfx_present_parameters* params,
                                gfx_device** out) {
  if (!out || !params) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Worked on as a copy: the caller's parameters change only on success, when the sizes filled in
  // here are written back.
  gfx_present_parameters p = *params;
  // Only windowed devices take missing sizes from the window; a full-screen request with a zero
  // side fails below.
  if (p.windowed && (p.back_buffer_width == 0 || p.back_buffer_height == 0)) {
    int w = 0, h = 0;
    if (sdl_window) {
      SDL_GetWindowSize(static_cast<SDL_Window*>(sdl_window), &w, &h);
    } else {
      // Without an SDL window the client area of the device window, or else of the focus window,
      // gives the size.
      win_rect rc;
      hwnd window = p.device_window ? p.device_window : focus_window;
      if (window && get_client_rect(window, &rc)) {
        w = rc.right - rc.left;
        h = rc.bottom - rc.top;
      }
    }
    // Each side is filled on its own: a width of 800 and height of 0 on a 1024 x 600 window give
    // 800 x 600.
    if (p.back_buffer_width == 0) p.back_buffer_width = w > 0 ? static_cast<uint32_t>(w) : 0;
    if (p.back_buffer_height == 0) p.back_buffer_height = h > 0 ? static_cast<uint32_t>(h) : 0;
  }
  if (p.back_buffer_width == 0 || p.back_buffer_height == 0) return D3DERR_INVALIDCALL;
  // An unknown back buffer format is checked as X8R8G8B8, since FMT_UNKNOWN is no render target
  // format and would be refused.
  if (p.multisample_type != MULTISAMPLE_NONE &&
      failed(check_device_multisample_type(0, DEVTYPE_HAL, p.back_buffer_format == FMT_UNKNOWN ? FMT_X8R8G8B8
                                                                                              : p.back_buffer_format,
                                           p.windowed, p.multisample_type, nullptr)))
    return D3DERR_INVALIDCALL;
  if (p.enable_auto_depth_stencil && gfx_refuse_format(p.auto_depth_stencil_format)) return D3DERR_INVALIDCALL;

  auto* d = new gfx_device();
  // The device keeps a pointer to this system, so a reference is taken for it before the pointer
  // is stored.
  add_ref();
  d->system_ = this;
  d->params_ = p;
  d->focus_window_ = focus_window;
  d->behaviour_flags_ = flags;
  d->native_window_ = sdl_window;
  // The starting capabilities; a null device keeps them, and the backend receives them by pointer.
  d->caps_ = null_caps();
  if (sdl_window) {
    hresult r = S_OK;
    d->backend_ = gl_backend_create(sdl_window, p, &d->caps_, &r);
    if (!d->backend_) {
      d->release();
      // A missing backend must not look like success, so a result that is no failure code is
      // replaced by D3DERR_NOTAVAILABLE.
      return failed(r) ? r : D3DERR_NOTAVAILABLE;
    }
  }
  // Needs the parameters and the backend set above; on failure the device is released and `out`
  // stays null.
  hresult r = d->init_swap_chain();
  if (failed(r)) {
    d->release();
    return r;
  }
  d->set_default_state();
  *params = d->params_;
  // Counts finished devices only; failed attempts return before this.
  ++hooks_storage().devices_created;
  *out = d;
  return S_OK;
}
