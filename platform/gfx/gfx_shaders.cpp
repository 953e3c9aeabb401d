// Vertex and pixel programs from the resources compiled into the program
// (type "SHADER", by the ids the system gives them) or from text.
#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/win/resource.h"

namespace {

template <typename T>
hresult make(gfx_device* device, int id, const char* text, size_t size, T** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!text || size == 0) return D3DERR_INVALIDCALL;
  *out = new T(device, id, text, size);
  return S_OK;
}

// The shader text of resource "SHADER" `id`; D3DERR_NOTFOUND (and a null
// shader) when the program has no such resource.
template <typename T>
hresult make_from_resource(gfx_device* device, int id, T** out) {
  const resource_entry* r = find_resource("SHADER", id);
  if (!r) {
    if (out) *out = nullptr;
    return D3DERR_NOTFOUND;
  }
  return make(device, id, reinterpret_cast<const char*>(r->data), r->size, out);
}

}  // namespace

hresult gfx_device::create_vertex_shader_from_resource(int id, gfx_vertex_shader** out) {
  return make_from_resource(this, id, out);
}

hresult gfx_device::create_pixel_shader_from_resource(int id, gfx_pixel_shader** out) {
  return make_from_resource(this, id, out);
}

hresult gfx_device::create_vertex_shader_from_source(const char* source, gfx_vertex_shader** out) {
  return make(this, 0, source, source ? std::strlen(source) : 0, out);
}

hresult gfx_device::create_pixel_shader_from_source(const char* source, gfx_pixel_shader** out) {
  return make(this, 0, source, source ? std::strlen(source) : 0, out);
}
