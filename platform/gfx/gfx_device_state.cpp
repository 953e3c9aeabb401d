// Device states: render, texture-stage and sampler states, transforms,
// material, lights, clip planes, viewport, bindings. Setters keep Direct3D's
// checks and count changes so the GL side knows what to apply again.
#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_state_filter.h"
#include "platform/math/math.h"

namespace {

// Render states whose values the shaders read as uniforms.
bool is_uniform_state(uint32_t s) {
  // set_render_state raises material_serial_ for the states listed here, on top of state_serial_.
  // A state that becomes a uniform must be added to this list, or a change of it leaves
  // material_serial_ as it was.
  switch (s) {
    case RS_FOGCOLOR:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
    case RS_TEXTUREFACTOR:
    case RS_ALPHAREF:
    case RS_AMBIENT:
    case RS_POINTSIZE:
    case RS_POINTSIZE_MIN:
    case RS_POINTSIZE_MAX:
    case RS_POINTSCALE_A:
    case RS_POINTSCALE_B:
    case RS_POINTSCALE_C:
      return true;
    default:
      return false;
  }
}

// True when the slot changed.
template <typename T>
bool swap_binding(T*& slot, T* value) {
  if (slot == value) return false;
  // The new object gets its reference before the old one loses its own, and the slot already holds
  // the new pointer when unbind_ref runs, so nothing set off by that call can find the old pointer
  // in the slot.
  if (value) value->bind_ref();
  T* old = slot;
  slot = value;
  if (old) old->unbind_ref();
  return true;
}

// The getters of bindings that may be empty: the caller gets its own
// reference, or null.
template <typename T>
hresult hand_out(T* bound, T** out) {
  *out = bound;
  // The caller's reference is taken with add_ref, while the slot keeps its own through bind_ref.
  // The two are given back separately, so a later unbind does not use up the caller's reference.
  if (bound) bound->add_ref();
  return S_OK;
}

}  // namespace

// Packs the channels as 0xAARRGGBB whatever the argument order. For r 1, g 0.5, b 0, a 1 the green
// channel is 0.5 * 255 + 0.5 = 128, and the result is 0xFFFF8000.
uint32_t gfx_color_argb(float r, float g, float b, float a) {
  auto channel = [](float v) -> uint32_t {
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast to an integer.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Resets values only: textures, buffers, shaders and targets stay bound, and unbind_all is the
// method that drops those. It writes straight into state_ and the light arrays, past the setters
// and their checks.
void gfx_device::set_default_state() {
  gfx_state& s = state_;
  // States not named below start at zero, so a new state needs a line here only when its default
  // is something else.
  s.render.fill(0);
  auto& r = s.render;
  // The depth test starts enabled only when the device was created with its own depth buffer.
  r[RS_ZENABLE] = params_.enable_auto_depth_stencil ? ZB_TRUE : ZB_FALSE;
  r[RS_FILLMODE] = FILL_SOLID;
  r[RS_SHADEMODE] = SHADE_GOURAUD;
  r[RS_ZWRITEENABLE] = 1;
  r[RS_LASTPIXEL] = 1;
  r[RS_SRCBLEND] = BLEND_ONE;
  r[RS_DESTBLEND] = BLEND_ZERO;
  r[RS_CULLMODE] = CULL_CCW;
  r[RS_ZFUNC] = CMP_LESSEQUAL;
  r[RS_ALPHAFUNC] = CMP_ALWAYS;
  // The array holds 32-bit words, so a float state goes in as its bits, 1.0f being 0x3F800000.
  // Assigning the float directly would convert it to the integer 1.
  r[RS_FOGEND] = gfx_float_bits(1.0f);
  r[RS_FOGDENSITY] = gfx_float_bits(1.0f);
  r[RS_STENCILFAIL] = STENCILOP_KEEP;
  r[RS_STENCILZFAIL] = STENCILOP_KEEP;
  r[RS_STENCILPASS] = STENCILOP_KEEP;
  r[RS_STENCILFUNC] = CMP_ALWAYS;
  r[RS_STENCILMASK] = 0xFFFFFFFFu;
  r[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  r[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  r[RS_CLIPPING] = 1;
  r[RS_LIGHTING] = 1;
  r[RS_COLORVERTEX] = 1;
  r[RS_LOCALVIEWER] = 1;
  r[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
  r[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
  r[RS_POINTSIZE] = gfx_float_bits(1.0f);
  r[RS_POINTSIZE_MIN] = gfx_float_bits(1.0f);
  r[RS_POINTSCALE_A] = gfx_float_bits(1.0f);
  r[RS_MULTISAMPLEANTIALIAS] = 1;
  r[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  r[RS_POINTSIZE_MAX] = gfx_float_bits(64.0f);
  r[RS_COLORWRITEENABLE] = 0xF;
  r[RS_BLENDOP] = BLENDOP_ADD;
  r[RS_BLENDFACTOR] = 0xFFFFFFFFu;
  r[RS_SRCBLENDALPHA] = BLEND_ONE;
  r[RS_DESTBLENDALPHA] = BLEND_ZERO;
  r[RS_BLENDOPALPHA] = BLENDOP_ADD;
  for (uint32_t i = 0; i < max_texture_stages; ++i) {
    auto& t = s.stage[i];
    t.fill(0);
    // Only stage 0 starts active: its color is texture times current, while its alpha is the
    // texture's alone, because TOP_SELECTARG1 ignores the second argument. The later stages start
    // disabled.
    t[TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
    t[TSS_COLORARG1] = TA_TEXTURE;
    t[TSS_COLORARG2] = TA_CURRENT;
    t[TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    t[TSS_ALPHAARG1] = TA_TEXTURE;
    t[TSS_ALPHAARG2] = TA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
    t[TSS_TEXCOORDINDEX] = i;
    t[TSS_COLORARG0] = TA_CURRENT;
    t[TSS_ALPHAARG0] = TA_CURRENT;
    t[TSS_RESULTARG] = TA_CURRENT;
  }
  for (auto& smp : s.sampler) {
    smp.fill(0);
    smp[SAMP_ADDRESSU] = TADDRESS_WRAP;
    smp[SAMP_ADDRESSV] = TADDRESS_WRAP;
    smp[SAMP_ADDRESSW] = TADDRESS_WRAP;
    smp[SAMP_MAGFILTER] = TEXF_POINT;
    smp[SAMP_MINFILTER] = TEXF_POINT;
    smp[SAMP_MIPFILTER] = TEXF_NONE;
    smp[SAMP_MAXANISOTROPY] = 1;
  }
  s.world = s.view = s.projection = mat4_identity();
  for (auto& m : s.blend_worlds) m = mat4_identity();
  for (auto& t : s.texture_transform) t = mat4_identity();
  s.material = gfx_material{};
  s.clip_planes.fill(vec4{});
  s.fvf = 0;
  s.vs_constants.fill(vec4{});
  s.ps_constants.fill(vec4{});
  lights_.fill(gfx_light{});
  // With these flags cleared, get_light and get_light_enable fail for an index until set_light or
  // light_enable fills it again.
  light_set_.fill(false);
  light_enabled_.fill(false);
  // The real back buffer decides the size when there is one; the creation parameters stand in
  // before it exists.
  uint32_t w = back_buffer_ ? back_buffer_->width() : params_.back_buffer_width;
  uint32_t h = back_buffer_ ? back_buffer_->height() : params_.back_buffer_height;
  s.viewport = gfx_viewport{0, 0, w, h, 0, 1};
  s.scissor = win_rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  // The setters were bypassed, so every counter they would have raised goes up here. A new counter
  // needs its line too, or whoever compares it would go on using values from before the reset.
  ++state_serial_;
  ++transform_serial_;
  ++light_serial_;
  ++material_serial_;
  ++clip_serial_;
  ++texture_matrix_serial_;
  ++vs_const_serial_;
  ++ps_const_serial_;
}

// Gives back the binding reference of each slot; empty slots pass through swap_binding untouched.
// Afterwards there is no render target, so set_viewport fails until one is set. The casts are
// needed because the template cannot deduce its type from a bare nullptr.
void gfx_device::unbind_all() {
  for (auto& t : state_.textures) swap_binding(t, static_cast<gfx_base_texture*>(nullptr));
  swap_binding(state_.stream, static_cast<gfx_vertex_buffer*>(nullptr));
  swap_binding(state_.indices, static_cast<gfx_index_buffer*>(nullptr));
  swap_binding(state_.vertex_shader, static_cast<gfx_vertex_shader*>(nullptr));
  swap_binding(state_.pixel_shader, static_cast<gfx_pixel_shader*>(nullptr));
  swap_binding(state_.render_target, static_cast<gfx_surface*>(nullptr));
  swap_binding(state_.depth_stencil, static_cast<gfx_surface*>(nullptr));
  ++state_serial_;
}

namespace {
// One switch for the whole process: it covers all devices, and effect parameters as well, which
// read it through gfx_state_filtering.
bool filtering = true;

// True when filtering is on and `value` already holds `bytes` of `next`.
bool holds_already(const void* value, const void* next, size_t bytes) {
  // Compares bytes and not numbers, so 0.0f and -0.0f count as a change, while a NaN with the same
  // bits does not.
  return filtering && std::memcmp(value, next, bytes) == 0;
}
}  // namespace

// Turning this off makes transforms, the material and shader constants get stored and counted on
// each call. Render, texture-stage and sampler states, the vertex format and most bindings compare
// for themselves and still skip equal values.
void gfx_set_state_filtering(bool on) { filtering = on; }
bool gfx_state_filtering() { return filtering; }

// ---------------------------------------------------------------- transforms

hresult gfx_device::set_transform(uint32_t id, const mat4* matrix) {
  // Each branch below raises the counter for what depends on that matrix, so a new kind of
  // transform has to choose its counters with the same care. A refused id changes nothing.
  if (!matrix) return D3DERR_INVALIDCALL;
  if (id == TS_WORLD) {
    if (holds_already(&state_.world, matrix, sizeof(mat4))) return S_OK;
    state_.world = *matrix;
    ++transform_serial_;
  } else if (id == TS_VIEW) {
    if (holds_already(&state_.view, matrix, sizeof(mat4))) return S_OK;
    state_.view = *matrix;
    ++transform_serial_;
    ++light_serial_;  // lights are applied in camera space
  } else if (id == TS_PROJECTION) {
    if (holds_already(&state_.projection, matrix, sizeof(mat4))) return S_OK;
    state_.projection = *matrix;
    ++transform_serial_;
    ++state_serial_;  // the fog coordinate depends on the kind of projection
  } else if (id >= TS_TEXTURE0 && id < TS_TEXTURE0 + max_texture_stages) {
    if (holds_already(&state_.texture_transform[id - TS_TEXTURE0], matrix, sizeof(mat4))) return S_OK;
    state_.texture_transform[id - TS_TEXTURE0] = *matrix;
    ++texture_matrix_serial_;
  } else if (id > TS_WORLD && id < ts_world_matrix(gfx_blend_palette_size)) {
    // World matrix 0 lives in state_.world and not in this array, hence the extra 1 in the index:
    // TS_WORLD + 1 is element 0 and TS_WORLD + 3 is element 2.
    if (holds_already(&state_.blend_worlds[id - TS_WORLD - 1], matrix, sizeof(mat4))) return S_OK;
    state_.blend_worlds[id - TS_WORLD - 1] = *matrix;
    ++transform_serial_;
  } else if (id > TS_WORLD && id < 512) {
    return S_OK;  // beyond the palette: accepted, as Direct3D does, and unused
  } else {
    return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// Follows the same id ranges as set_transform, and the two must change together. World matrices
// beyond the palette are never stored, so they read back as identity whatever was set. On failure
// the output is left untouched.
hresult gfx_device::get_transform(uint32_t id, mat4* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  if (id == TS_WORLD)
    *out = state_.world;
  else if (id == TS_VIEW)
    *out = state_.view;
  else if (id == TS_PROJECTION)
    *out = state_.projection;
  else if (id >= TS_TEXTURE0 && id < TS_TEXTURE0 + max_texture_stages)
    *out = state_.texture_transform[id - TS_TEXTURE0];
  else if (id > TS_WORLD && id < ts_world_matrix(gfx_blend_palette_size))
    *out = state_.blend_worlds[id - TS_WORLD - 1];
  else if (id > TS_WORLD && id < 512)
    *out = mat4_identity();
  else
    return D3DERR_INVALIDCALL;
  return S_OK;
}

hresult gfx_device::multiply_transform(uint32_t id, const mat4* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  mat4 current;
  hresult r = get_transform(id, &current);
  if (failed(r)) return r;
  // The given matrix is the first factor and the stored one the second. Matrix products depend on
  // order, so swapping them would change the result.
  mat4 product = mat4_multiply(*matrix, current);
  // Storing through set_transform raises the right counters for the id. Beyond the palette the
  // product is accepted and dropped.
  return set_transform(id, &product);
}

// ---------------------------------------------------------------- viewport, material, lights

hresult gfx_device::set_viewport(const gfx_viewport* vp) {
  // A render target must be bound, because its size is the limit for the rectangle. When the call
  // is refused the previous viewport stays in force.
  if (!vp || !state_.render_target) return D3DERR_INVALIDCALL;
  // The sums are done in 64 bits so they cannot wrap. With x 0xFFFFFFFF and width 2, a 32-bit sum
  // would be 1 and pass the test; here it is 4294967297 and is refused.
  uint64_t right = static_cast<uint64_t>(vp->x) + vp->width;
  uint64_t bottom = static_cast<uint64_t>(vp->y) + vp->height;
  if (vp->width == 0 || vp->height == 0 || right > state_.render_target->width() ||
      bottom > state_.render_target->height())
    return D3DERR_INVALIDCALL;
  state_.viewport = *vp;
  ++transform_serial_;  // the half-pixel offset follows the viewport size
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_viewport(gfx_viewport* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.viewport;
  return S_OK;
}

hresult gfx_device::set_material(const gfx_material* m) {
  if (!m) return D3DERR_INVALIDCALL;
  // An equal material leaves material_serial_ alone, so setting the same one for many draws costs
  // no new upload by that counter.
  if (holds_already(&state_.material, m, sizeof *m)) return S_OK;
  state_.material = *m;
  ++material_serial_;
  return S_OK;
}

hresult gfx_device::get_material(gfx_material* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.material;
  return S_OK;
}

hresult gfx_device::set_light(uint32_t index, const gfx_light* light) {
  if (!light || index >= max_stored_lights) return D3DERR_INVALIDCALL;
  // The range test relies on LIGHT_POINT being the lowest light type and LIGHT_DIRECTIONAL the
  // highest.
  if (light->type < LIGHT_POINT || light->type > LIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  lights_[index] = *light;
  light_set_[index] = true;
  ++light_serial_;
  if (light_enabled_[index]) ++state_serial_;  // the light's type is part of the shader key
  return S_OK;
}

hresult gfx_device::get_light(uint32_t index, gfx_light* out) const {
  if (!out || index >= max_stored_lights || !light_set_[index]) return D3DERR_INVALIDCALL;
  *out = lights_[index];
  return S_OK;
}

hresult gfx_device::light_enable(uint32_t index, bool enable) {
  if (index >= max_stored_lights) return D3DERR_INVALIDCALL;
  // Comes before the limit, so enabling a light that is already on succeeds even when all active
  // places are taken. Disabling one that is off also ends here, without creating a default light.
  if (light_enabled_[index] == enable) return S_OK;
  if (enable) {
    // Counts the lights already on, not including this one. The check stands before the default
    // light is stored, so a refused call leaves the slot as it was.
    uint32_t active = 0;
    for (bool e : light_enabled_) active += e ? 1 : 0;
    if (active >= max_active_lights) return D3DERR_INVALIDCALL;
    if (!light_set_[index]) {
      // Direct3D's default light: white, directional, along +z.
      gfx_light def;
      def.type = LIGHT_DIRECTIONAL;
      def.diffuse = color4{1, 1, 1, 0};
      def.direction = vec3{0, 0, 1};
      lights_[index] = def;
      // From here on the default light counts as set, and get_light returns it like one the caller
      // supplied.
      light_set_[index] = true;
    }
  }
  light_enabled_[index] = enable;
  ++light_serial_;
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_light_enable(uint32_t index, bool* out) const {
  if (!out || index >= max_stored_lights || !light_set_[index]) return D3DERR_INVALIDCALL;
  *out = light_enabled_[index];
  return S_OK;
}

hresult gfx_device::set_clip_plane(uint32_t index, const float* p) {
  if (!p || index >= max_clip_planes) return D3DERR_INVALIDCALL;
  // Copies the four floats, so the caller's array need not outlive the call. Planes are not
  // compared: setting the same one again still raises clip_serial_.
  state_.clip_planes[index] = vec4{p[0], p[1], p[2], p[3]};
  ++clip_serial_;
  return S_OK;
}

hresult gfx_device::get_clip_plane(uint32_t index, float* out) const {
  if (!out || index >= max_clip_planes) return D3DERR_INVALIDCALL;
  const vec4& p = state_.clip_planes[index];
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  out[3] = p.w;
  return S_OK;
}

// ---------------------------------------------------------------- states

hresult gfx_device::set_render_state(uint32_t id, uint32_t value) {
  // Only the array bound is checked. An id inside it that has no meaning, or an odd value, is
  // stored and can be read back.
  if (id >= render_state_count) return D3DERR_INVALIDCALL;
  if (state_.render[id] == value) return S_OK;
  state_.render[id] = value;
  ++state_serial_;
  if (is_uniform_state(id)) ++material_serial_;
  // The mask of enabled planes counts as clip data too, so it raises the same counter as the
  // planes themselves.
  if (id == RS_CLIPPLANEENABLE) ++clip_serial_;
  return S_OK;
}

hresult gfx_device::get_render_state(uint32_t id, uint32_t* out) const {
  if (!out || id >= render_state_count) return D3DERR_INVALIDCALL;
  *out = state_.render[id];
  return S_OK;
}

hresult gfx_device::set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= max_texture_stages || type >= texture_stage_state_count) return D3DERR_INVALIDCALL;
  uint32_t& slot = state_.stage[stage][type];
  if (slot == value) return S_OK;
  slot = value;
  ++state_serial_;
  // The range test relies on the four bump matrix entries having consecutive numbers. Like the
  // uniform render states, these values raise material_serial_ as well as state_serial_.
  if ((type >= TSS_BUMPENVMAT00 && type <= TSS_BUMPENVMAT11) || type == TSS_BUMPENVLSCALE ||
      type == TSS_BUMPENVLOFFSET || type == TSS_CONSTANT)
    ++material_serial_;
  return S_OK;
}

hresult gfx_device::get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* out) const {
  if (!out || stage >= max_texture_stages || type >= texture_stage_state_count) return D3DERR_INVALIDCALL;
  *out = state_.stage[stage][type];
  return S_OK;
}

hresult gfx_device::set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value) {
  if (sampler >= max_samplers || type >= sampler_state_count) return D3DERR_INVALIDCALL;
  uint32_t& slot = state_.sampler[sampler][type];
  if (slot == value) return S_OK;
  slot = value;
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* out) const {
  if (!out || sampler >= max_samplers || type >= sampler_state_count) return D3DERR_INVALIDCALL;
  *out = state_.sampler[sampler][type];
  return S_OK;
}

hresult gfx_device::set_scissor_rect(const win_rect* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  // The rectangle is stored as given, without a check against the target. set_render_target
  // replaces it, so a scissor of one's own has to be set after the target.
  state_.scissor = *rect;
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_scissor_rect(win_rect* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.scissor;
  return S_OK;
}

hresult gfx_device::set_texture(uint32_t stage, gfx_base_texture* texture) {
  // The limit is the number of samplers and not of texture stages, since each sampler has one
  // texture slot.
  if (stage >= max_samplers) return D3DERR_INVALIDCALL;
  if (swap_binding(state_.textures[stage], texture)) ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_texture(uint32_t stage, gfx_base_texture** out) const {
  if (!out || stage >= max_samplers) return D3DERR_INVALIDCALL;
  return hand_out(state_.textures[stage], out);
}

// ---------------------------------------------------------------- geometry bindings

hresult gfx_device::set_fvf(uint32_t fvf) {
  // Zero means no vertex format and skips the decoder; other values must decode as valid before
  // they are stored.
  if (fvf != 0 && !fvf_decode(fvf).valid) return D3DERR_INVALIDCALL;
  if (state_.fvf == fvf) return S_OK;
  state_.fvf = fvf;
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_fvf(uint32_t* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.fvf;
  return S_OK;
}

hresult gfx_device::set_stream_source(uint32_t stream, gfx_vertex_buffer* buffer, uint32_t offset, uint32_t stride) {
  // One stream: vertex formats here are flexible vertex formats.
  if (stream != 0) return D3DERR_INVALIDCALL;
  // No counter goes up for the buffer, offset or stride, so a draw must read them from state_ and
  // cannot rely on state_serial_ to notice a change. A null buffer unbinds, and offset and stride
  // are stored all the same.
  swap_binding(state_.stream, buffer);
  state_.stream_offset = offset;
  state_.stream_stride = stride;
  return S_OK;
}

hresult gfx_device::get_stream_source(uint32_t stream, gfx_vertex_buffer** out, uint32_t* offset,
                                      uint32_t* stride) const {
  // All three outputs are required, even when the caller wants only the buffer. With nothing bound
  // the call succeeds and hands out null.
  if (!out || !offset || !stride || stream != 0) return D3DERR_INVALIDCALL;
  *offset = state_.stream_offset;
  *stride = state_.stream_stride;
  return hand_out(state_.stream, out);
}

hresult gfx_device::set_indices(gfx_index_buffer* buffer) {
  // As with the stream, no counter records a new index buffer.
  swap_binding(state_.indices, buffer);
  return S_OK;
}

hresult gfx_device::get_indices(gfx_index_buffer** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  return hand_out(state_.indices, out);
}

// ---------------------------------------------------------------- shaders

hresult gfx_device::set_vertex_shader(gfx_vertex_shader* shader) {
  // Null is accepted and unbinds the shader. Setting the one already bound takes no reference and
  // raises no counter.
  if (swap_binding(state_.vertex_shader, shader)) ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_vertex_shader(gfx_vertex_shader** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  return hand_out(state_.vertex_shader, out);
}

hresult gfx_device::set_pixel_shader(gfx_pixel_shader* shader) {
  if (swap_binding(state_.pixel_shader, shader)) ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_pixel_shader(gfx_pixel_shader** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  return hand_out(state_.pixel_shader, out);
}

hresult gfx_device::set_vertex_shader_constant_f(uint32_t start, const float* data, uint32_t count) {
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow. With 256 registers and start 250, a count of 6 fits and 7 is refused.
  if (!data || start > state_.vs_constants.size() || count > state_.vs_constants.size() - start)
    return D3DERR_INVALIDCALL;
  if (holds_already(&state_.vs_constants[start], data, count * sizeof(vec4))) return S_OK;
  // count is in registers of four floats, so data must hold count * 4 of them. The whole run is
  // copied and counted once, even if a single register differs.
  std::memcpy(static_cast<void*>(&state_.vs_constants[start]), data, count * sizeof(vec4));
  ++vs_const_serial_;
  return S_OK;
}

hresult gfx_device::get_vertex_shader_constant_f(uint32_t start, float* out, uint32_t count) const {
  if (!out || start > state_.vs_constants.size() || count > state_.vs_constants.size() - start)
    return D3DERR_INVALIDCALL;
  std::memcpy(out, &state_.vs_constants[start], count * sizeof(vec4));
  return S_OK;
}

hresult gfx_device::set_pixel_shader_constant_f(uint32_t start, const float* data, uint32_t count) {
  // Pixel constants have their own array and counter, so changing them does not mark the vertex
  // constants as changed.
  if (!data || start > state_.ps_constants.size() || count > state_.ps_constants.size() - start)
    return D3DERR_INVALIDCALL;
  if (holds_already(&state_.ps_constants[start], data, count * sizeof(vec4))) return S_OK;
  std::memcpy(static_cast<void*>(&state_.ps_constants[start]), data, count * sizeof(vec4));
  ++ps_const_serial_;
  return S_OK;
}

hresult gfx_device::get_pixel_shader_constant_f(uint32_t start, float* out, uint32_t count) const {
  if (!out || start > state_.ps_constants.size() || count > state_.ps_constants.size() - start)
    return D3DERR_INVALIDCALL;
  std::memcpy(out, &state_.ps_constants[start], count * sizeof(vec4));
  return S_OK;
}

// ---------------------------------------------------------------- targets

hresult gfx_device::set_render_target(uint32_t index, gfx_surface* surface) {
  // Null is refused, so a target can be replaced here but not removed; unbind_all does that.
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  if (!surface->render_target_) return D3DERR_INVALIDCALL;
  swap_binding(state_.render_target, surface);
  // As Direct3D: a new target takes a viewport over all of it.
  state_.viewport = gfx_viewport{0, 0, surface->width(), surface->height(), 0, 1};
  // Viewport and scissor are reset even when the same surface is set again. Callers that want
  // their own must set them after the target.
  state_.scissor = win_rect{0, 0, static_cast<int32_t>(surface->width()), static_cast<int32_t>(surface->height())};
  ++transform_serial_;
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_render_target(uint32_t index, gfx_surface** out) {
  if (!out || index != 0) return D3DERR_INVALIDCALL;
  *out = state_.render_target;
  // Unlike the getters that use hand_out, an empty slot is an error here, though the output has
  // been set to null by then.
  if (!*out) return D3DERR_NOTFOUND;
  (*out)->add_ref();
  return S_OK;
}

hresult gfx_device::set_depth_stencil_surface(gfx_surface* surface) {
  // Null is allowed and means drawing without a depth buffer; any other surface must have been
  // made as one.
  if (surface && !surface->depth_) return D3DERR_INVALIDCALL;
  swap_binding(state_.depth_stencil, surface);
  ++state_serial_;
  return S_OK;
}

hresult gfx_device::get_depth_stencil_surface(gfx_surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.depth_stencil;
  if (!*out) return D3DERR_NOTFOUND;
  (*out)->add_ref();
  return S_OK;
}
