// Draw calls: checks as Direct3D makes them, recording, then the GL draw.
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_backend.h"

namespace {

// Checks a draw against the bound state or the caller's arrays, records it if recording is on, and
// passes it to GL as a gl_draw_call. The order is the same throughout: refuse bad input before any
// side effect, record next, and only then look for a backend, so a device without one still
// validates and records. Draws from bound buffers also check that the range they use fits. Draws
// from user memory unbind the stream, and the indexed one the indices too, after recording.
bool valid_type(uint32_t type) { return type >= PT_POINTLIST && type <= PT_TRIANGLEFAN; }

// A draw needs a vertex format or a vertex shader to read its vertices by.
bool has_vertex_layout(const gfx_state& s) { return s.fvf != 0 || s.vertex_shader; }

// The GL call of a draw from the bound stream.
gl_draw_call stream_call(const gfx_state& s, uint32_t type, uint32_t vertex_count) {
  gl_draw_call call;
  call.primitive_type = type;
  call.vertex_count = vertex_count;
  call.stride = s.stream_stride;
  call.buffer = s.stream;
  call.buffer_offset = s.stream_offset;
  return call;
}

}  // namespace

hresult gfx_device::draw_primitive(uint32_t type, uint32_t start_vertex, uint32_t count) {
  if (!valid_type(type) || count == 0) return D3DERR_INVALIDCALL;
  if (!state_.stream || state_.stream_stride == 0) return D3DERR_INVALIDCALL;
  if (!has_vertex_layout(state_)) return D3DERR_INVALIDCALL;
  uint32_t n = primitive_vertex_count(type, count);
  // Worked out in 64 bits so that a huge start_vertex cannot wrap and pass. From vertex 10, two
  // listed triangles use 6 vertices; at stride 32 and offset 0 the stream must hold 16 * 32 = 512
  // bytes.
  uint64_t end = state_.stream_offset + (static_cast<uint64_t>(start_vertex) + n) * state_.stream_stride;
  if (end > state_.stream->size()) return D3DERR_INVALIDCALL;
  if (recording_) {
    // Recording needs the vertex bytes in system memory. If they are not there the draw is
    // refused, even though GL might not need them.
    const uint8_t* bytes = state_.stream->cpu_data();
    if (!bytes) return D3DERR_INVALIDCALL;
    record_draw(gfx_draw_kind::primitive, type, count, bytes + state_.stream_offset, start_vertex, n,
                state_.stream_stride, nullptr, 0, 0, 0, start_vertex, 0, 0, 0);
  }
  if (!backend_) return S_OK;
  gl_draw_call call = stream_call(state_, type, n);
  // The stream offset already travels in buffer_offset, so only the start vertex goes here.
  call.first_vertex = static_cast<int32_t>(start_vertex);
  return gl_draw(backend_, this, call);
}

namespace {
// Set while a plain indexed draw goes through the instanced one: its record
// leaves out the vertex program constants, which only the instanced draws
// (one instance too) are read for.
thread_local bool plain_indexed_draw = false;
}  // namespace

hresult gfx_device::draw_indexed_primitive(uint32_t type, int32_t base_vertex, uint32_t min_index,
                                           uint32_t num_vertices, uint32_t start_index, uint32_t count) {
  // Raised around the shared path so that it can tell this call from a direct instanced draw with
  // one instance.
  plain_indexed_draw = true;
  const hresult r = draw_indexed_primitive_instanced(type, base_vertex, min_index, num_vertices, start_index, count, 1);
  // Must be cleared before returning, or the next direct instanced draw on this thread would be
  // recorded without its instance count and constants.
  plain_indexed_draw = false;
  return r;
}

hresult gfx_device::draw_indexed_primitive_instanced(uint32_t type, int32_t base_vertex, uint32_t min_index,
                                                     uint32_t num_vertices, uint32_t start_index, uint32_t count,
                                                     uint32_t instance_count) {
  if (instance_count == 0) return D3DERR_INVALIDCALL;
  if (!valid_type(type) || count == 0 || num_vertices == 0) return D3DERR_INVALIDCALL;
  if (!state_.stream || !state_.indices || state_.stream_stride == 0) return D3DERR_INVALIDCALL;
  if (!has_vertex_layout(state_)) return D3DERR_INVALIDCALL;
  uint32_t n = primitive_vertex_count(type, count);
  uint32_t index_size = state_.indices->index_size();
  // Bounds the index bytes: starting at index 30 and reading 6 indices of 2 bytes needs 72 bytes.
  if ((static_cast<uint64_t>(start_index) + n) * index_size > state_.indices->size())
    return D3DERR_INVALIDCALL;
  // base_vertex may be negative as long as the lowest vertex used is not: -5 with a min_index of 5
  // gives 0.
  int64_t first = static_cast<int64_t>(base_vertex) + min_index;
  // For a negative first this unsigned value means nothing, but the next line refuses that case on
  // its own. The range comes from min_index and num_vertices, not from reading the indices, so
  // callers must state it truthfully.
  uint64_t end = state_.stream_offset + static_cast<uint64_t>(first + num_vertices) * state_.stream_stride;
  if (first < 0 || end > state_.stream->size()) return D3DERR_INVALIDCALL;
  if (recording_) {
    const uint8_t* vertex_bytes = state_.stream->cpu_data();
    const uint8_t* index_bytes = state_.indices->cpu_data();
    if (!vertex_bytes || !index_bytes) return D3DERR_INVALIDCALL;
    // The recorded vertices start at the stream offset and the indices at start_index, so the
    // record gets pointers to the data this draw uses.
    const uint8_t* base = vertex_bytes + state_.stream_offset;
    const uint8_t* indices = index_bytes + static_cast<size_t>(start_index) * index_size;
    record_draw(gfx_draw_kind::indexed, type, count, base, static_cast<uint32_t>(first), num_vertices,
                state_.stream_stride, indices, index_size, n, base_vertex, 0, min_index, num_vertices, start_index);
    // The last entry belongs to this draw only while the running count equals the list's length;
    // otherwise the list is left alone so that another draw's record is not altered.
    if (!plain_indexed_draw && !recorded_.empty() && recorded_count_ == recorded_.size()) {
      recorded_.back().instance_count = instance_count;
      recorded_.back().vs_constants.assign(state_.vs_constants.begin(), state_.vs_constants.end());
    }
  }
  if (!backend_) return S_OK;
  gl_draw_call call = stream_call(state_, type, n);
  // GL gets the base vertex itself, not first: the indices already include min_index, which serves
  // only the checks and the record.
  call.first_vertex = base_vertex;
  call.instance_count = instance_count;
  call.index_buffer = state_.indices;
  // In bytes, not indices: a start_index of 30 with 2-byte indices gives 60.
  call.index_offset = start_index * index_size;
  call.index_size = index_size;
  return gl_draw(backend_, this, call);
}

hresult gfx_device::draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  if (!valid_type(type) || count == 0 || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (!has_vertex_layout(state_)) return D3DERR_INVALIDCALL;
  uint32_t n = primitive_vertex_count(type, count);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  // Recording comes before the stream is unbound, while the device state is still what the caller
  // set up for this draw.
  if (recording_)
    record_draw(gfx_draw_kind::primitive_up, type, count, bytes, 0, n, stride, nullptr, 0, 0, 0, 0, 0, 0, 0);
  // Direct3D leaves no stream bound after a draw from user memory.
  set_stream_source(0, nullptr, 0, 0);
  if (!backend_) return S_OK;
  gl_draw_call call;
  call.primitive_type = type;
  call.vertex_count = n;
  call.stride = stride;
  // GL is given the caller's own pointer, so the vertices must stay valid until this call returns.
  call.user_vertices = bytes;
  call.user_vertex_count = n;
  return gl_draw(backend_, this, call);
}

hresult gfx_device::draw_primitive_up_instanced(uint32_t type, uint32_t count, const void* vertices, uint32_t stride,
                                                const gfx_instance* instances, uint32_t instance_count) {
  if (!valid_type(type) || count == 0 || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (!instances || instance_count == 0) return D3DERR_INVALIDCALL;
  if (!has_vertex_layout(state_)) return D3DERR_INVALIDCALL;
  uint32_t n = primitive_vertex_count(type, count);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  if (recording_) {
    // Recorded first as an ordinary draw from user memory; the instance data is then added to that
    // entry.
    record_draw(gfx_draw_kind::primitive_up, type, count, bytes, 0, n, stride, nullptr, 0, 0, 0, 0, 0, 0, 0);
    if (!recorded_.empty() && recorded_count_ == recorded_.size()) {
      recorded_.back().instance_count = instance_count;
      // Copies the instances, so the record does not depend on the caller's array after the call.
      recorded_.back().instances.assign(instances, instances + instance_count);
    }
  }
  // Unbinds as the draw without instances does, and before the backend test, so the device state
  // ends up the same with or without GL.
  set_stream_source(0, nullptr, 0, 0);
  if (!backend_) return S_OK;
  gl_draw_call call;
  call.primitive_type = type;
  call.vertex_count = n;
  call.stride = stride;
  call.user_vertices = bytes;
  call.user_vertex_count = n;
  call.instance_count = instance_count;
  call.user_instances = instances;
  return gl_draw(backend_, this, call);
}

hresult gfx_device::draw_indexed_primitive_up(uint32_t type, uint32_t min_index, uint32_t num_vertices,
                                              uint32_t count, const void* indices, pixel_format index_format,
                                              const void* vertices, uint32_t stride) {
  if (!valid_type(type) || count == 0 || num_vertices == 0 || !indices || !vertices || stride == 0)
    return D3DERR_INVALIDCALL;
  // The indices come as an untyped pointer, so this format is all that tells their width; the
  // choice of 4 or 2 bytes below relies on only these two getting through.
  if (index_format != FMT_INDEX16 && index_format != FMT_INDEX32) return D3DERR_INVALIDCALL;
  if (!has_vertex_layout(state_)) return D3DERR_INVALIDCALL;
  uint32_t n = primitive_vertex_count(type, count);
  uint32_t index_size = index_format == FMT_INDEX32 ? 4 : 2;
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  if (recording_)
    record_draw(gfx_draw_kind::indexed_up, type, count, bytes, min_index, num_vertices, stride, indices, index_size,
                n, 0, 0, min_index, num_vertices, 0);
  set_stream_source(0, nullptr, 0, 0);
  // The index buffer is dropped along with the stream, so a later draw from bound buffers has to
  // set both again.
  set_indices(nullptr);
  if (!backend_) return S_OK;
  gl_draw_call call;
  call.primitive_type = type;
  call.vertex_count = n;
  call.stride = stride;
  // The stream gets vertices from min_index on; the base vertex takes it back.
  call.user_vertices = bytes + static_cast<size_t>(min_index) * stride;
  // Only the stated range is handed over, counted from min_index and not from the start of the
  // array.
  call.user_vertex_count = num_vertices;
  // With a min_index of 100 and a stride of 16 the pointer moves on 1600 bytes, and index 105 less
  // 100 finds entry 5 of what was handed over.
  call.first_vertex = -static_cast<int32_t>(min_index);
  call.user_indices = indices;
  call.index_size = index_size;
  return gl_draw(backend_, this, call);
}
