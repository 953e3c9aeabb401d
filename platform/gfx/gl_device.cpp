// GL side of the device (being written): every entry reports that GL is
// not available yet, so only null devices are made.
#include "platform/gfx/gl_backend.h"

gl_backend* gl_backend_create(void*, const gfx_present_parameters&, gfx_caps*, hresult* result) {
  if (result) *result = D3DERR_NOTAVAILABLE;
  return nullptr;
}
void gl_backend_destroy(gl_backend*) {}
uint32_t gl_texture_memory_mb(gl_backend*) { return 0; }
bool gl_has_s3tc(gl_backend*) { return false; }
const char* gl_renderer_name(gl_backend*) { return ""; }
hresult gl_create_swap_chain(gl_backend*, gfx_device*) { return E_NOTIMPL; }
void gl_release_swap_chain(gl_backend*, gfx_device*) {}
hresult gl_create_texture(gl_backend*, gfx_base_texture*) { return E_NOTIMPL; }
hresult gl_create_surface(gl_backend*, gfx_surface*) { return E_NOTIMPL; }
hresult gl_create_buffer(gl_backend*, gfx_buffer*) { return E_NOTIMPL; }
void gl_delete_resource(gl_backend*, gfx_resource*) {}
void gl_delete_shader(gl_backend*, gfx_shader*) {}
void gl_upload_texture(gl_backend*, gfx_base_texture*) {}
void gl_upload_buffer(gl_backend*, gfx_buffer*) {}
void gl_generate_mips(gl_backend*, gfx_base_texture*) {}
hresult gl_draw(gl_backend*, gfx_device*, const gl_draw_call&) { return E_NOTIMPL; }
hresult gl_clear(gl_backend*, gfx_device*, uint32_t, const win_rect*, uint32_t, uint32_t, float, uint32_t) {
  return E_NOTIMPL;
}
hresult gl_present(gl_backend*, gfx_device*, void*) { return E_NOTIMPL; }
hresult gl_read_surface(gl_backend*, gfx_surface*, const win_rect*, uint8_t*, uint32_t) { return E_NOTIMPL; }
hresult gl_stretch_rect(gl_backend*, gfx_surface*, const win_rect&, gfx_surface*, const win_rect&, uint32_t) {
  return E_NOTIMPL;
}
hresult gl_color_fill(gl_backend*, gfx_device*, gfx_surface*, const win_rect&, uint32_t) { return E_NOTIMPL; }
hresult gl_write_surface(gl_backend*, gfx_surface*, const win_rect&, const uint8_t*, uint32_t) { return E_NOTIMPL; }
