// The application object's graphics device: creation with a software
// fallback, presentation parameters, the adapter report, the default states,
// resets and the render-target helpers.
#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/globals.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr uint32_t sdk_version = 32;
constexpr uint32_t bytes_per_mb = 1048576;

// Direct3D's shader version word to major x 10 + minor (30 for 3.0).
int32_t shader_version_number(uint32_t version) {
  // The masks keep the low two bytes and drop the high word, which marks the shader kind. A pixel
  // shader word of 0xFFFF0104 gives 1 * 10 + 4 = 14.
  return static_cast<int32_t>(((version >> 8) & 0xFF) * 10 + (version & 0xFF));
}

const char* can_do(uint8_t flag) { return flag ? "Can do" : "Cant do"; }

}  // namespace

// Expects no system object or device to be held, as release_device leaves it, because both
// pointers are overwritten. When both attempts fail the system object stays in `direct3d`, and
// release_device still has to let it go.
bool d3d_application::create_device() {
  direct3d = gfx_create_system(sdk_version);
  if (!direct3d) return false;
  // Needs `direct3d` for its adapter queries and `main_window` for the back buffer size, and has
  // to run before the creation that reads `present_parameters`.
  build_present_parameters();
  // The multithreaded flag is added only in the call, so `behaviour_flags` keeps telling just the
  // kind of vertex processing.
  hresult r = direct3d->create_device(adapter, device_type, main_window, behaviour_flags | CREATE_MULTITHREADED,
                                      &present_parameters, &device);
  if (!check_hr(r, "d3d_app", __LINE__)) {
    // Skinned meshes need mixed processing; an adapter without it still
    // runs everything else in software.
    behaviour_flags = CREATE_SOFTWARE_VERTEXPROCESSING;
    r = direct3d->create_device(adapter, device_type, main_window, behaviour_flags | CREATE_MULTITHREADED,
                                &present_parameters, &device);
    if (!check_hr(r, "d3d_app", __LINE__)) return false;
  }
  // Runs once the device exists, because the capabilities and the free texture memory are then
  // read from the device itself.
  log_adapter_caps();
  return true;
}

// Rebuilds the whole record from the current options, window and adapter, for the first creation
// and again for each resize. It also settles `can_fsaa`, `can_shadows` and `can_shadow_volume`,
// which the adapter report prints later. Without a system object everything keeps its old value.
void d3d_application::build_present_parameters() {
  if (!direct3d) return;
  // An option the adapter cannot meet is switched off, and the settings
  // file later stores it off.
  can_fsaa = direct3d->check_device_multisample_type(0, DEVTYPE_HAL, FMT_A8R8G8B8, false, MULTISAMPLE_4_SAMPLES,
                                                     nullptr) == S_OK;
  use_anti_aliasing = use_anti_aliasing && can_fsaa;
  can_shadows = gfx_adapter_offers_shadows() ? 1 : 0;

  gfx_present_parameters& p = present_parameters;
  // Starting from zero drops what an earlier full-screen setup left behind: Direct3D refuses a
  // windowed device whose refresh rate is not 0.
  p = zeroed_present_parameters();
  p.windowed = windowed != 0;
  // Direct3D allows multisampling with the discard swap effect only.
  p.swap_effect = SWAPEFFECT_DISCARD;
  p.enable_auto_depth_stencil = true;
  // A first choice without stencil bits; the search at the end replaces it when the adapter has a
  // matching format with them.
  p.auto_depth_stencil_format = want_stencil ? FMT_D24X8 : FMT_D16;
  p.device_window = main_window;
  p.multisample_type = use_anti_aliasing ? MULTISAMPLE_4_SAMPLES : MULTISAMPLE_NONE;
  p.back_buffer_count = 0;
  if (windowed) {
    // In a window the back buffer takes the desktop's format, so the adapter's current mode
    // overwrites `display_mode` here. The depth format checks below then use the same format.
    direct3d->get_adapter_display_mode(adapter, &display_mode);
    win_rect client{};
    get_client_rect(main_window, &client);
    // The clamp keeps a negative extent from turning into a huge unsigned number. A size of 0, as
    // from a minimised window, makes Direct3D take the size from the window.
    p.back_buffer_width = static_cast<uint32_t>(std::max(client.right - client.left, 0));
    p.back_buffer_height = static_cast<uint32_t>(std::max(client.bottom - client.top, 0));
    p.back_buffer_format = display_mode.format;
  } else {
    p.back_buffer_width = display_mode.width;
    p.back_buffer_height = display_mode.height;
    p.back_buffer_format = display_mode.format;
    p.full_screen_refresh_rate = display_mode.refresh_rate;
  }
  p.presentation_interval = use_vertical_sync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;

  // A depth buffer with stencil bits makes shadow volumes possible.
  can_shadow_volume = 0;
  if (want_stencil) {
    // Tried in order of preference, 8 stencil bits before 4. A format counts only if the adapter
    // offers it as a depth surface and can pair it with the back buffer format. The discard flag
    // leaves the depth contents undefined after a present, so they cannot be carried into the next
    // frame.
    for (pixel_format format : {FMT_D24S8, FMT_D24X4S4}) {
      if (direct3d->check_device_format(adapter, device_type, display_mode.format, USAGE_DEPTHSTENCIL, RTYPE_SURFACE,
                                        format) == S_OK &&
          direct3d->check_depth_stencil_match(adapter, device_type, display_mode.format, display_mode.format,
                                              format) == S_OK) {
        p.auto_depth_stencil_format = format;
        p.flags |= PRESENTFLAG_DISCARD_DEPTHSTENCIL;
        can_shadow_volume = 1;
        break;
      }
    }
  }
}

void d3d_application::log_adapter_caps() {
  if (!direct3d) return;
  device_caps = zeroed_caps();
  // The device's own report holds what its driver offers; the system object
  // only knows the adapter in general.
  if (device)
    device->get_device_caps(&device_caps);
  else
    direct3d->get_device_caps(adapter, device_type, &device_caps);
  const gfx_caps& c = device_caps;
  // Table fog needs a depth source as well, so the table bit counts only together with z or w fog.
  can_table_fog = (c.raster_caps & PRASTERCAPS_FOGTABLE) && (c.raster_caps & (PRASTERCAPS_ZFOG | PRASTERCAPS_WFOG));
  can_vertex_fog = (c.raster_caps & PRASTERCAPS_FOGVERTEX) != 0;
  // The comparison is needed because the flag is a single byte: storing the masked value itself
  // would cut off a bit above the low eight and leave 0.
  can_bump_maps = (c.texture_op_caps & TEXOPCAPS_BUMPENVMAP) != 0;
  max_texture_size = static_cast<int32_t>(std::min(c.max_texture_width, c.max_texture_height));
  max_volume_size = static_cast<int32_t>(c.max_volume_extent);
  max_textures = static_cast<int32_t>(c.max_simultaneous_textures);
  max_stages = static_cast<int32_t>(c.max_texture_blend_stages);
  texture_memory_mb = device ? static_cast<int32_t>(device->get_available_texture_mem() / bytes_per_mb) : 0;
  can_volume_textures = (c.texture_caps & PTEXTURECAPS_VOLUMEMAP) != 0;
  max_clip_planes = static_cast<int32_t>(c.max_user_clip_planes);
  max_active_lights = static_cast<int32_t>(c.max_active_lights);
  vertex_shader_version = shader_version_number(c.vertex_shader_version);
  pixel_shader_version = shader_version_number(c.pixel_shader_version);
  // Both versions must be at least 1.1, that is 11 or more; an adapter without shaders reports 0.
  can_shaders = vertex_shader_version > 10 && pixel_shader_version > 10;
  gfx_display_mode mode = display_mode;
  if (device) device->get_display_mode(0, &mode);
  can_a8r8g8b8 =
      direct3d->check_device_format(adapter, device_type, mode.format, 0, RTYPE_TEXTURE, FMT_A8R8G8B8) == S_OK;
  can_v8u8 = direct3d->check_device_format(adapter, device_type, mode.format, 0, RTYPE_TEXTURE, FMT_V8U8) == S_OK;
  // Indices of 16 bits end at 65535, so a larger highest index means that 32-bit ones are
  // accepted.
  can_32bit_indices = c.max_vertex_index >= 65536;

  query_video_memory();

  gfx_adapter_identifier id;
  direct3d->get_adapter_identifier(adapter, 0, &id);
  static const char* const rule = "------------------------------------------------";
  log_message("");
  log_message(rule);
  log_message("Adapter is %s", id.description);
  log_message("Texture memory = %d MB", texture_memory_mb);
  log_message("Video memory = %d MB", video_memory_mb);
  log_message("");
  log_message("Max texture size = %d", max_texture_size);
  log_message("Max volume size = %d", max_volume_size);
  log_message("Max textures = %d", max_textures);
  log_message("Max stages = %d", max_stages);
  log_message("Max clip planes = %d", max_clip_planes);
  log_message("Max active lights = %d", max_active_lights);
  log_message("");
  log_message("Vertex Shader Version = %d", vertex_shader_version);
  log_message("Pixel Shader Version = %d", pixel_shader_version);
  log_message("");
  log_message("Adapter %s A8R8G8B8", can_do(can_a8r8g8b8));
  log_message("Adapter %s V8U8", can_do(can_v8u8));
  log_message("");
  log_message("Adapter %s VertexFog", can_do(can_vertex_fog));
  log_message("Adapter %s TableFog", can_do(can_table_fog));
  log_message("Adapter %s BumpMaps", can_do(can_bump_maps));
  log_message("Adapter %s Shaders", can_do(can_shaders));
  log_message("Adapter %s VolumeTex", can_do(can_volume_textures));
  log_message("Adapter %s ShadowVolume", can_do(can_shadow_volume));
  log_message("Adapter %s 32BitIndexBuffers", can_do(can_32bit_indices));
  log_message("Adapter %s FullSceneAntiAliasing", can_do(can_fsaa));
  log_message(rule);
  log_message("");
  if (!can_shadows) {
    log_message("Shadows are left out on a software rasteriser (KORRIN_SOFTWARE_SHADOWS=1 draws them)");
    log_message("");
  }

  // Large volume textures only where the memory can hold them; the report
  // above shows what the adapter itself allows.
  int32_t memory = std::min(texture_memory_mb, video_memory_mb);
  // With 256 MB of texture memory and 4096 MB of video memory the smaller counts, so an extent of
  // 2048 is cut to 512. From 512 MB upwards the cap is 1024. An adapter limit below the cap stays
  // as it is.
  max_volume_size = std::min(max_volume_size, memory < 512 ? 512 : 1024);
}

void d3d_application::query_video_memory() { video_memory_mb = static_cast<int32_t>(gfx_video_memory_mb(device)); }

// A device reset puts these states back to Direct3D's own defaults, so they have to be set again
// after one. The options are read at the time of the call: a later change of `fog_distance` or
// `wireframe` does not reach the device by itself.
void d3d_application::set_default_states(bool normal_cull) {
  if (!device) return;
  gfx_device* d = device;
  for (uint32_t s = 0; s < 8; ++s) {
    d->set_sampler_state(s, SAMP_MINFILTER, TEXF_LINEAR);
    d->set_sampler_state(s, SAMP_MAGFILTER, TEXF_LINEAR);
    // The bias travels as the bits of a float; its initial -2.0 picks mip levels two steps sharper
    // than normal.
    d->set_sampler_state(s, SAMP_MIPMAPLODBIAS, mip_lod_bias);
  }
  d->set_render_state(RS_MULTISAMPLEANTIALIAS, use_anti_aliasing ? 1 : 0);
  d->set_render_state(RS_SHADEMODE, SHADE_GOURAUD);
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_ALPHABLENDENABLE, 1);
  d->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  // With the reference value 1 below, the test drops just the pixels whose alpha is 0, so fully
  // transparent parts write no depth and hide nothing behind them.
  d->set_render_state(RS_ALPHATESTENABLE, 1);
  d->set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  d->set_render_state(RS_ALPHAREF, 1);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_SPECULARENABLE, 0);
  d->set_render_state(RS_DITHERENABLE, 1);
  d->set_render_state(RS_FOGTABLEMODE, FOG_EXP);
  d->set_render_state(RS_FOGVERTEXMODE, FOG_NONE);
  // Exponential fog falls to a tenth at the visibility distance.
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / fog_distance));
  d->set_render_state(RS_FOGCOLOR, fog_colour);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_render_state(RS_FILLMODE, wireframe ? FILL_WIREFRAME : FILL_SOLID);

  // At stage 0 the current colour is the lit vertex colour, so the texture is multiplied by the
  // lighting.
  d->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
  d->set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  d->set_texture_stage_state(0, TSS_COLORARG2, TA_CURRENT);
  d->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  d->set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  d->set_texture_stage_state(0, TSS_ALPHAARG2, TA_CURRENT);
  for (uint32_t stage = 1; stage <= 3; ++stage) {
    d->set_texture_stage_state(stage, TSS_COLOROP, TOP_DISABLE);
    d->set_texture_stage_state(stage, TSS_ALPHAOP, TOP_DISABLE);
  }

  // Mirrored passes (reflections) see every triangle the other way round.
  cull_normal = normal_cull ? CULL_CCW : CULL_CW;
  // The two modes are kept opposite, but only `cull_normal` is sent to the device; a mirrored pass
  // has to set `cull_mirrored` itself.
  cull_mirrored = normal_cull ? CULL_CW : CULL_CCW;
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(cull_normal));
}

void d3d_application::reset_cull_mode() {
  cull_normal = CULL_CCW;
  cull_mirrored = CULL_CW;
  if (device) device->set_render_state(RS_CULLMODE, CULL_CCW);
}

// The device goes before the system object that made it. Clearing both pointers makes a second
// call do nothing.
void d3d_application::release_device() {
  if (device) device->release();
  device = nullptr;
  if (direct3d) direct3d->release();
  direct3d = nullptr;
}

// True can also mean that the reset was put off or that there is no device yet. While the left
// button is down, `reset_pending` stays 1 and the device keeps its old size.
bool d3d_application::resize_device() {
  // While a border is dragged the main loop asks again every frame, so the
  // device is reset once, when the button comes up.
  if (get_async_key_state(VK_LBUTTON) & 0x8000) {
    reset_pending = 1;
    return true;
  }
  reset_pending = 0;
  if (!device) return true;
  // The client area may have changed, and the reset uses whatever this record holds.
  build_present_parameters();
  return reset_lost_device();
}

// Resets with `present_parameters` as last built. Direct3D refuses a reset while objects of the
// default pool are alive, so the scene gives them up first and makes them again only after
// success.
bool d3d_application::reset_lost_device() {
  if (!device) return false;
  g_scene.release_world_device_objects();
  if (check_hr(device->reset(&present_parameters), "scene_proxie", __LINE__)) {
    g_scene.restore_world_device_objects();
    return true;
  }
  // Without a device nothing can go on: end in the normal exit order.
  halted = 1;
  // This only queues the quit message; the caller gets false and still returns to the message
  // loop.
  post_quit_message(0);
  return false;
}

bool d3d_application::create_render_to_surface(gfx_render_to_surface** slot, uint32_t width, uint32_t height,
                                               pixel_format format) {
  if (!slot) return false;
  // An object in the slot is kept even if its size or format differs from the request, so a new
  // size needs the old object released and the slot cleared first.
  if (*slot) return true;
  if (!device) return false;
  hresult r = gfx_create_render_to_surface(device, width, height, format, true, FMT_D16, slot);
  // A null slot lets the next call try again instead of taking a leftover pointer for a finished
  // object.
  if (failed(r)) *slot = nullptr;
  return check_hr(r, "d3d_app", __LINE__);
}

bool d3d_application::create_render_target(gfx_surface** slot, uint32_t width, uint32_t height,
                                           pixel_format format) {
  if (!slot) return false;
  if (*slot) return true;
  if (!device) return false;
  hresult r = device->create_render_target(width, height, format, MULTISAMPLE_NONE, 0, true, slot);
  if (failed(r)) *slot = nullptr;
  return check_hr(r, "d3d_app", __LINE__);
}

bool d3d_application::create_render_target_texture(gfx_texture** slot, uint32_t width, uint32_t height,
                                                   pixel_format format) {
  if (!slot) return false;
  if (*slot) return true;
  if (!device) return false;
  // Render-target textures must live in the default pool, so the holder has to release this one
  // before a device reset and create it again afterwards.
  hresult r = device->create_texture(width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, slot);
  if (failed(r)) *slot = nullptr;
  return check_hr(r, "d3d_app", __LINE__);
}

bool d3d_application::create_filled_texture(gfx_texture** slot, uint32_t width, uint32_t height, bool fill,
                                            uint32_t colour) {
  if (!slot) return false;
  if (*slot) return true;
  if (!device) return false;
  // The managed pool keeps a system memory copy, so this texture survives a device reset. A
  // failure is returned without a log line.
  if (device->create_texture(width, height, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, slot) != S_OK) {
    *slot = nullptr;
    return false;
  }
  if (fill) {
    gfx_locked_rect locked;
    if ((*slot)->lock_rect(0, &locked, nullptr, 0) == S_OK) {
      for (uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by the pitch, which can be wider than the pixels: at width 100 and
        // pitch 512, row 3 starts at byte 1536, not 1200.
        uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        for (uint32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, &colour, 4);
      }
      (*slot)->unlock_rect(0);
    }
  }
  return true;
}
