#pragma once
// The system object in place of the Direct3D object: adapter facts (display
// mode, identifier, capabilities, format and multisample support) and device
// creation. One adapter (0), the hardware device type.
//
// Test hooks make creation and reset fail with chosen codes, fake the
// capability report and the supported formats, so that the application
// object's fallback paths can be tested; gfx_reset_test_hooks restores them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_types.h"
#include "platform/result.h"

class gfx_system : public gfx_object {
 public:
  uint32_t get_adapter_count() const { return 1; }
  hresult get_adapter_identifier(uint32_t adapter, uint32_t flags, gfx_adapter_identifier* out) const;
  hresult get_adapter_display_mode(uint32_t adapter, gfx_display_mode* out) const;
  // Full-screen modes: with SDL video, display 0's modes of 24 or 32 bits,
  // one per size and refresh rate, at most gfx_max_listed_modes, all listed
  // as X8R8G8B8; without it a fixed table of sizes up to the desktop's.
  uint32_t get_adapter_mode_count(uint32_t adapter, pixel_format format) const;
  hresult enum_adapter_modes(uint32_t adapter, pixel_format format, uint32_t mode, gfx_display_mode* out) const;
  hresult get_device_caps(uint32_t adapter, uint32_t device_type, gfx_caps* out) const;
  // S_OK when a resource of that type and usage can have the format.
  hresult check_device_format(uint32_t adapter, uint32_t device_type, pixel_format adapter_format, uint32_t usage,
                              uint32_t resource_type, pixel_format format) const;
  hresult check_device_multisample_type(uint32_t adapter, uint32_t device_type, pixel_format format, bool windowed,
                                        uint32_t multisample, uint32_t* quality_levels) const;
  hresult check_depth_stencil_match(uint32_t adapter, uint32_t device_type, pixel_format adapter_format,
                                    pixel_format render_target_format, pixel_format depth_format) const;
  // The device on `focus_window` (or params->device_window). A window without
  // a system window (headless) gives a null device.
  hresult create_device(uint32_t adapter, uint32_t device_type, hwnd focus_window, uint32_t behaviour_flags,
                        gfx_present_parameters* params, gfx_device** out);
  // The same on an SDL_Window* directly (tests that make their own windows).
  hresult create_device_on_native(void* sdl_window, uint32_t behaviour_flags, gfx_present_parameters* params,
                                  gfx_device** out);

  gfx_system() = default;
  // Creation without the test hooks' failures; a null `sdl_window` makes a
  // null device.
  hresult make_device(void* sdl_window, hwnd focus_window, uint32_t behaviour_flags, gfx_present_parameters* params,
                      gfx_device** out);
};

// Direct3DCreate9: null only when the hooks say so.
gfx_system* gfx_create_system(uint32_t sdk_version);

// The GL renderer that draws on this machine, as its driver names it (e.g.
// "llvmpipe (LLVM 15.0.6, 256 bits)"): the test hooks' name when they give
// one, else asked once of a context on a hidden window; empty without a
// display.
std::string gfx_adapter_renderer();
// Mesa's software rasterisers: llvmpipe, softpipe and swrast.
bool gfx_is_software_renderer(const std::string& renderer);
// Whether the adapter offers multisampling: not on a software rasteriser
// unless KORRIN_SOFTWARE_MSAA=1 is set (see gfx_device.h).
bool gfx_adapter_offers_multisampling();
// Whether the adapter draws shadows at a cost a frame bears: not on a
// software rasteriser, where the shadow cascades and the lookups of every
// shaded pixel in them cost about a tenth of the processor's work of a
// frame for a few shaded pixels, unless KORRIN_SOFTWARE_SHADOWS=1 is set.
bool gfx_adapter_offers_shadows();

// Windowed present parameters: a back buffer of width x height in X8R8G8B8
// with a D24S8 depth buffer, on `window` (null: the focus window).
gfx_present_parameters gfx_windowed_present_parameters(uint32_t width, uint32_t height, hwnd window = nullptr);

// The adapter's local video memory in megabytes, as the driver's memory-info
// extension reports it; 0 when it reports nothing (or for a null device).
uint32_t gfx_video_memory_mb(const gfx_device* device);

// One display mode as the display reports it: size, refresh rate (Hz, 0 when
// unknown) and bits per pixel.
struct gfx_reported_mode {
  uint32_t width = 0, height = 0, refresh_rate = 0, bits = 0;
};
// At most this many full-screen modes are listed.
constexpr uint32_t gfx_max_listed_modes = 128;

struct gfx_test_hooks {
  bool fail_create_system = false;
  // The next `create_device_failures` creations fail with `create_device_result`.
  uint32_t create_device_failures = 0;
  hresult create_device_result = D3DERR_NOTAVAILABLE;
  uint32_t reset_failures = 0;
  hresult reset_result = D3DERR_DEVICELOST;
  // Answer of test_cooperative_level while not S_OK.
  hresult cooperative_level = S_OK;
  // Every device made is a null device.
  bool force_null_device = false;
  bool fake_caps = false;
  gfx_caps caps;
  // Formats check_device_format refuses (FMT_UNKNOWN entries are unused).
  std::array<pixel_format, 16> refused_formats{};
  bool refuse_multisample = false;
  // Non-empty: the renderer name the adapter reports in place of the real one.
  std::string renderer;
  uint32_t texture_memory_mb = 0;  // 0: the real amount (or 256 on a null device)
  uint32_t video_memory_mb = 0;    // 0: the real amount (0 on a null device)
  gfx_display_mode display_mode;   // width 0: the desktop's mode (1280 x 1024 without display)
  // Display 0's mode list stands in for the one the display reports.
  bool fake_display_modes = false;
  std::vector<gfx_reported_mode> display_modes;
  // Count of devices created and resets tried since the last reset of the hooks.
  uint32_t devices_created = 0;
  uint32_t resets_tried = 0;
};

gfx_test_hooks& gfx_hooks();
void gfx_reset_test_hooks();
bool gfx_refuse_format(pixel_format format);
