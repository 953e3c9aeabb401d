// A draw on the GL side: the program for the state key, the GL states the
// render states ask for (only those that changed), vertex attributes, and
// the stream buffers for vertices and indices from user memory.
#include <algorithm>
#include <cstring>

#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gl_internal.h"

namespace {

// Turns one draw call and the device's current state into GL calls. gl_draw first checks whether
// the backend still holds this device's state; if not, build_key condenses the state into a
// program key and apply_render_states sends the rest. The helpers share gl_state_cache, a mirror
// of what GL holds, so code that changes a mirrored GL state must update the cache too, or a later
// draw will skip a call it needs. Program and render states come first, then uniforms, vertex
// data, instances or indices, and last the draw. A stream buffer must be bound before stream_write
// maps it and unmapped before GL draws from it.
GLenum compare_func(uint32_t f) {
  switch (f) {
    case CMP_NEVER:
      return GL_NEVER;
    case CMP_LESS:
      return GL_LESS;
    case CMP_EQUAL:
      return GL_EQUAL;
    case CMP_LESSEQUAL:
      return GL_LEQUAL;
    case CMP_GREATER:
      return GL_GREATER;
    case CMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case CMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// Values outside the list fall back to GL_ONE, so the result is a usable GL factor for any input.
GLenum blend_factor(uint32_t b) {
  switch (b) {
    case BLEND_ZERO:
      return GL_ZERO;
    case BLEND_ONE:
      return GL_ONE;
    case BLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    // resolve_both looks only at the source factor, so a "both" value given as the destination
    // arrives here unresolved and is treated as its plain alpha factor.
    case BLEND_SRCALPHA:
    case BLEND_BOTHSRCALPHA:
      return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA:
    case BLEND_BOTHINVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

// The "both" factors set the destination from the source.
void resolve_both(uint32_t& src, uint32_t& dst) {
  if (src == BLEND_BOTHSRCALPHA) {
    src = BLEND_SRCALPHA;
    dst = BLEND_INVSRCALPHA;
  } else if (src == BLEND_BOTHINVSRCALPHA) {
    src = BLEND_INVSRCALPHA;
    dst = BLEND_SRCALPHA;
  }
}

GLenum blend_op(uint32_t op) {
  switch (op) {
    case BLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN:
      return GL_MIN;
    case BLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// The naming is crossed between the two APIs: GL_INCR and GL_DECR clamp at the ends of the range,
// so they serve the SAT operations, while plain INCR and DECR need the _WRAP forms. With 8 stencil
// bits, incrementing 255 stays at 255 under INCRSAT and goes to 0 under INCR.
GLenum stencil_op(uint32_t op) {
  switch (op) {
    case STENCILOP_ZERO:
      return GL_ZERO;
    case STENCILOP_REPLACE:
      return GL_REPLACE;
    case STENCILOP_INCRSAT:
      return GL_INCR;
    case STENCILOP_DECRSAT:
      return GL_DECR;
    case STENCILOP_INVERT:
      return GL_INVERT;
    case STENCILOP_INCR:
      return GL_INCR_WRAP;
    case STENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// Triangle lists have no case of their own; they take the default.
GLenum primitive_mode(uint32_t type) {
  switch (type) {
    case PT_POINTLIST:
      return GL_POINTS;
    case PT_LINELIST:
      return GL_LINES;
    case PT_LINESTRIP:
      return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

// The cache is an int and not a bool, so a value other than 0 or 1 matches neither state and
// forces the GL call.
void enable(GLenum cap, int& cached, bool on) {
  if (cached == static_cast<int>(on)) return;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  cached = on ? 1 : 0;
}

// 0 means no texture, 1 a texture that is neither cube nor volume, 2 a cube, 3 a volume. The
// number goes into the stage key, so binding a different kind of texture to a fixed-function stage
// changes the program key.
uint8_t texture_kind(const gfx_base_texture* t) {
  if (!t) return 0;
  if (t->type_ == RTYPE_CUBETEXTURE) return 2;
  if (t->type_ == RTYPE_VOLUMETEXTURE) return 3;
  return 1;
}

// The program key of the current state.
void build_key(gl_backend*, gfx_device* d, bool points, bool instanced, program_key& key) {
  std::memset(&key, 0, sizeof key);
  const gfx_state& st = d->state_;
  const auto& r = st.render;
  key.vertex_shader = st.vertex_shader;
  key.pixel_shader = st.pixel_shader;
  uint8_t alpha_func = 0;
  // An alpha test that always passes gets the same 0 as no test at all, so both share a program.
  if (r[RS_ALPHATESTENABLE] && r[RS_ALPHAFUNC] != CMP_ALWAYS) alpha_func = static_cast<uint8_t>(r[RS_ALPHAFUNC]);
  uint8_t clip_mask = static_cast<uint8_t>(r[RS_CLIPPLANEENABLE] & 0x3F);
  bool fog_on = r[RS_FOGENABLE] != 0;
  uint8_t table_fog = fog_on ? static_cast<uint8_t>(r[RS_FOGTABLEMODE]) : 0;
  uint8_t vertex_fog = fog_on ? static_cast<uint8_t>(r[RS_FOGVERTEXMODE]) : 0;
  // Flat shading enters the key only when both stages are fixed function, and it is then set in
  // both halves so that they agree.
  bool flat = r[RS_SHADEMODE] == SHADE_FLAT && !st.vertex_shader && !st.pixel_shader;
  if (st.pixel_shader) {
    key.alpha_func = alpha_func;
  } else {
    ff_pixel_key& p = key.ps;
    uint8_t count = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      const auto& s = st.stage[i];
      // The first disabled stage ends the chain, even if later ones are set up. With stages 0 and
      // 1 active and 2 disabled, count ends at 2 and stage 3 is never looked at.
      if (s[TSS_COLOROP] == TOP_DISABLE) break;
      ff_stage_key& k = p.stages[i];
      k.color_op = static_cast<uint8_t>(s[TSS_COLOROP]);
      k.color_arg0 = static_cast<uint8_t>(s[TSS_COLORARG0]);
      k.color_arg1 = static_cast<uint8_t>(s[TSS_COLORARG1]);
      k.color_arg2 = static_cast<uint8_t>(s[TSS_COLORARG2]);
      k.alpha_op = static_cast<uint8_t>(s[TSS_ALPHAOP]);
      k.alpha_arg0 = static_cast<uint8_t>(s[TSS_ALPHAARG0]);
      k.alpha_arg1 = static_cast<uint8_t>(s[TSS_ALPHAARG1]);
      k.alpha_arg2 = static_cast<uint8_t>(s[TSS_ALPHAARG2]);
      k.result_temp = s[TSS_RESULTARG] == TA_TEMP ? 1 : 0;
      k.texture_kind = texture_kind(st.textures[i]);
      uint32_t ttf = s[TSS_TEXTURETRANSFORMFLAGS];
      // The flags hold a coordinate count in the low three bits and the projection bit above them.
      // A count of 3 with projection gives coord_count 3 and projected 1 here, and 3 | 8 = 11 in
      // v.tex_transform further down.
      k.projected = (ttf & TTFF_PROJECTED) ? 1 : 0;
      k.coord_count = static_cast<uint8_t>(ttf & 7);
      count = static_cast<uint8_t>(i + 1);
    }
    p.stage_count = count;
    p.specular_add = r[RS_SPECULARENABLE] ? 1 : 0;
    // Table fog wins over vertex fog when both are set. Pre-transformed vertices with fog on and
    // no mode named still get mode 1, the same as vertex fog; the vertex half below makes the same
    // choice through l.rhw, and the two must stay in step.
    if (table_fog)
      p.fog_mode = table_fog == FOG_EXP ? 2 : (table_fog == FOG_EXP2 ? 3 : 4);
    else if (vertex_fog || (fog_on && (st.fvf & FVF_POSITION_MASK) == FVF_XYZRHW))
      p.fog_mode = 1;
    p.alpha_func = alpha_func;
    p.point_sprite = points && r[RS_POINTSPRITEENABLE] ? 1 : 0;
    p.flat = flat ? 1 : 0;
  }
  // A vertex shader needs nothing from the vertex format in the key, so key.vs stays zero,
  // including its instanced flag. Clip planes still matter and go into the key's own clip_mask.
  if (st.vertex_shader) {
    key.clip_mask = clip_mask;
    return;
  }
  ff_vertex_key& v = key.vs;
  fvf_layout l = fvf_decode(st.fvf);
  v.rhw = l.rhw ? 1 : 0;
  v.has_normal = l.normal >= 0;
  v.has_diffuse = l.diffuse >= 0;
  v.has_specular = l.specular >= 0;
  v.has_psize = l.psize >= 0;
  v.tex_count = static_cast<uint8_t>(l.tex_count);
  for (uint32_t i = 0; i < 8; ++i) v.tex_size[i] = l.tex_size[i];
  // Pre-transformed vertices are never lit, whatever RS_LIGHTING says.
  v.lighting = (r[RS_LIGHTING] && !l.rhw) ? 1 : 0;
  if (v.lighting) {
    v.specular_enable = r[RS_SPECULARENABLE] ? 1 : 0;
    v.local_viewer = r[RS_LOCALVIEWER] ? 1 : 0;
    v.color_vertex = r[RS_COLORVERTEX] ? 1 : 0;
    v.diffuse_source = static_cast<uint8_t>(r[RS_DIFFUSEMATERIALSOURCE]);
    v.ambient_source = static_cast<uint8_t>(r[RS_AMBIENTMATERIALSOURCE]);
    v.specular_source = static_cast<uint8_t>(r[RS_SPECULARMATERIALSOURCE]);
    v.emissive_source = static_cast<uint8_t>(r[RS_EMISSIVEMATERIALSOURCE]);
    // Enabled lights are packed without gaps, up to eight. With lights 0, 2 and 5 on, their types
    // land in slots 0, 1 and 2, so a slot number is not a light index. Enabled lights beyond the
    // eighth are left out.
    uint32_t n = 0;
    for (uint32_t i = 0; i < max_stored_lights && n < 8; ++i)
      if (d->light_enabled_[i]) v.light_type[n++] = static_cast<uint8_t>(d->lights_[i].type);
  } else {
    v.local_viewer = r[RS_LOCALVIEWER] ? 1 : 0;
  }
  v.normalize = r[RS_NORMALIZENORMALS] ? 1 : 0;
  if (table_fog) {
    v.fog = 2;
    // Perspective projections fog by eye depth (w), others by the depth value.
    v.fog_uses_w = st.projection.m[2][3] != 0 || l.rhw ? 1 : 0;
  } else if (vertex_fog || (fog_on && l.rhw)) {
    v.fog = 1;
    v.vertex_fog_mode = vertex_fog;
    v.range_fog = r[RS_RANGEFOGENABLE] ? 1 : 0;
  }
  // With a pixel shader key.ps was not filled and its stage_count is 0, so all eight coordinate
  // sets are described instead.
  uint8_t stages = st.pixel_shader ? 8 : key.ps.stage_count;
  v.stage_count = stages;
  for (uint32_t i = 0; i < stages; ++i) {
    uint32_t tci = st.stage[i][TSS_TEXCOORDINDEX];
    // One state packs two values: the low bits pick the vertex's coordinate set, the bits from 16
    // up the way coordinates are generated. 0x20001 gives source 1 and generation 2.
    v.tex_source[i] = static_cast<uint8_t>(tci & 7);
    v.tex_gen[i] = static_cast<uint8_t>((tci >> 16) & 7);
    uint32_t ttf = st.stage[i][TSS_TEXTURETRANSFORMFLAGS];
    v.tex_transform[i] = static_cast<uint8_t>((ttf & 7) | ((ttf & TTFF_PROJECTED) ? 8 : 0));
  }
  // Clip planes don't apply to pre-transformed vertices; apply_render_states switches the GL side
  // off under the same condition.
  v.clip_mask = l.rhw ? 0 : clip_mask;
  v.point_scale = points && r[RS_POINTSCALEENABLE] ? 1 : 0;
  v.flat = flat ? 1 : 0;
  // Blending asks for as many weights as the state names, at most what the
  // vertices carry; indexed blending needs their index bytes.
  uint32_t blend = r[RS_VERTEXBLEND];
  if (!l.rhw && (blend == VBF_0WEIGHTS || (blend >= VBF_1WEIGHTS && blend <= VBF_3WEIGHTS))) {
    // The last weight is implied by the others, so there is one matrix more than weights.
    // VBF_2WEIGHTS gives 3 matrices, or 2 if the vertices carry a single weight; VBF_0WEIGHTS
    // gives 1. A blend_matrices of 0 means no blending.
    uint32_t weights = blend == VBF_0WEIGHTS ? 0 : std::min(blend, l.weight_count);
    v.blend_matrices = static_cast<uint8_t>(weights + 1);
    v.blend_indexed = r[RS_INDEXEDVERTEXBLENDENABLE] && l.blend_indices >= 0 ? 1 : 0;
  }
  // The instance stream takes the attributes of blending, which it stands
  // in for.
  if (instanced && !l.rhw) {
    v.instanced = 1;
    v.blend_matrices = 0;
    v.blend_indexed = 0;
    v.instance_fog = table_fog == FOG_EXP || table_fog == FOG_EXP2 ? 1 : 0;
  }
}

// Compares each wanted value with the cache and calls GL only on a difference, so running it again
// is cheap. Detail states of a feature that is off, such as blend factors or stencil operations,
// are neither sent nor cached; they are compared afresh once the feature is on.
void apply_render_states(gl_backend* gl, gfx_device* d) {
  const gfx_state& st = d->state_;
  const auto& r = st.render;
  gl_state_cache& c = gl->cache;

  gl_bind_draw_framebuffer(gl, gl_framebuffer_for(gl, st.render_target, st.depth_stencil));
  const gfx_viewport& vp = st.viewport;
  std::array<int, 4> view{static_cast<int>(vp.x), static_cast<int>(vp.y), static_cast<int>(vp.width),
                          static_cast<int>(vp.height)};
  if (c.viewport != view) {
    glViewport(view[0], view[1], view[2], view[3]);
    c.viewport = view;
  }
  if (c.depth_near != vp.min_z || c.depth_far != vp.max_z) {
    glDepthRange(vp.min_z, vp.max_z);
    c.depth_near = vp.min_z;
    c.depth_far = vp.max_z;
  }

  // Without a depth surface both the depth test and the stencil test are forced off, whatever the
  // render states ask for.
  bool has_depth = st.depth_stencil != nullptr;
  enable(GL_DEPTH_TEST, c.depth_test, has_depth && r[RS_ZENABLE] != ZB_FALSE);
  int write = r[RS_ZWRITEENABLE] ? 1 : 0;
  if (c.depth_write != write) {
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    c.depth_write = write;
  }
  GLenum zf = compare_func(r[RS_ZFUNC]);
  if (c.depth_func != zf) {
    glDepthFunc(zf);
    c.depth_func = zf;
  }

  bool blend = r[RS_ALPHABLENDENABLE] != 0;
  enable(GL_BLEND, c.blend, blend);
  if (blend) {
    uint32_t src = r[RS_SRCBLEND], dst = r[RS_DESTBLEND];
    resolve_both(src, dst);
    // Alpha follows the colour factors and operation unless separate alpha blending is on. The
    // colour pair is already resolved here, so only a separately given alpha pair needs
    // resolve_both again.
    uint32_t src_a = src, dst_a = dst, op_a = r[RS_BLENDOP];
    if (r[RS_SEPARATEALPHABLENDENABLE]) {
      src_a = r[RS_SRCBLENDALPHA];
      dst_a = r[RS_DESTBLENDALPHA];
      op_a = r[RS_BLENDOPALPHA];
      resolve_both(src_a, dst_a);
    }
    GLenum s = blend_factor(src), t = blend_factor(dst), sa = blend_factor(src_a), ta = blend_factor(dst_a);
    if (c.blend_src != s || c.blend_dst != t || c.blend_src_alpha != sa || c.blend_dst_alpha != ta) {
      glBlendFuncSeparate(s, t, sa, ta);
      c.blend_src = s;
      c.blend_dst = t;
      c.blend_src_alpha = sa;
      c.blend_dst_alpha = ta;
    }
    GLenum e = blend_op(r[RS_BLENDOP]), ea = blend_op(op_a);
    if (c.blend_eq != e || c.blend_eq_alpha != ea) {
      glBlendEquationSeparate(e, ea);
      c.blend_eq = e;
      c.blend_eq_alpha = ea;
    }
    if (c.blend_color != r[RS_BLENDFACTOR]) {
      vec4 f = gl_argb_vec(r[RS_BLENDFACTOR]);
      glBlendColor(f.x, f.y, f.z, f.w);
      c.blend_color = r[RS_BLENDFACTOR];
    }
  }

  // Cull modes name the winding on screen, y down. Pictures here keep row 0
  // at the top with window y growing downwards, and GL judges winding in
  // window coordinates, so its counter-clockwise (front) is the screen's
  // counter-clockwise, in the window and in textures alike.
  uint32_t cull = r[RS_CULLMODE];
  enable(GL_CULL_FACE, c.cull, cull == CULL_CW || cull == CULL_CCW);
  if (cull == CULL_CW || cull == CULL_CCW) {
    GLenum face = cull == CULL_CCW ? GL_FRONT : GL_BACK;  // front face stays GL_CCW
    if (c.cull_face != face) {
      glCullFace(face);
      c.cull_face = face;
    }
  }
  GLenum fill = r[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : (r[RS_FILLMODE] == FILL_POINT ? GL_POINT : GL_FILL);
  if (c.polygon_mode != fill) {
    glPolygonMode(GL_FRONT_AND_BACK, fill);
    c.polygon_mode = fill;
  }

  bool scissor = r[RS_SCISSORTESTENABLE] != 0;
  enable(GL_SCISSOR_TEST, c.scissor, scissor);
  if (scissor) {
    // The state stores edges while GL takes a corner and a size: left 10 and right 110 become x 10
    // and width 100.
    std::array<int, 4> box{st.scissor.left, st.scissor.top, st.scissor.right - st.scissor.left,
                           st.scissor.bottom - st.scissor.top};
    if (c.scissor_box != box) {
      glScissor(box[0], box[1], box[2], box[3]);
      c.scissor_box = box;
    }
  }

  // Only D24S8 among the depth formats is taken to have stencil bits, so with another format the
  // test stays off.
  bool stencil = r[RS_STENCILENABLE] && has_depth && st.depth_stencil->format() == FMT_D24S8;
  enable(GL_STENCIL_TEST, c.stencil, stencil);
  if (stencil) {
    GLenum f = compare_func(r[RS_STENCILFUNC]);
    GLint ref = static_cast<GLint>(r[RS_STENCILREF]);
    if (c.stencil_func != f || c.stencil_ref != ref || c.stencil_mask != r[RS_STENCILMASK]) {
      glStencilFunc(f, ref, r[RS_STENCILMASK]);
      c.stencil_func = f;
      c.stencil_ref = ref;
      c.stencil_mask = r[RS_STENCILMASK];
    }
    GLenum fail = stencil_op(r[RS_STENCILFAIL]), zfail = stencil_op(r[RS_STENCILZFAIL]),
           pass = stencil_op(r[RS_STENCILPASS]);
    if (c.stencil_fail != fail || c.stencil_zfail != zfail || c.stencil_pass != pass) {
      glStencilOp(fail, zfail, pass);
      c.stencil_fail = fail;
      c.stencil_zfail = zfail;
      c.stencil_pass = pass;
    }
    if (c.stencil_write_mask != r[RS_STENCILWRITEMASK]) {
      glStencilMask(r[RS_STENCILWRITEMASK]);
      c.stencil_write_mask = r[RS_STENCILWRITEMASK];
    }
  }

  uint32_t mask = r[RS_COLORWRITEENABLE] & 0xF;
  if (c.color_mask != mask) {
    glColorMask(mask & COLORWRITE_RED ? GL_TRUE : GL_FALSE, mask & COLORWRITE_GREEN ? GL_TRUE : GL_FALSE,
                mask & COLORWRITE_BLUE ? GL_TRUE : GL_FALSE, mask & COLORWRITE_ALPHA ? GL_TRUE : GL_FALSE);
    c.color_mask = mask;
  }
  enable(GL_MULTISAMPLE, c.multisample, r[RS_MULTISAMPLEANTIALIAS] != 0);

  // Both biases are floats kept as raw bits in integer render states, so they must be
  // reinterpreted, not converted.
  float bias = gfx_bits_float(r[RS_DEPTHBIAS]), slope = gfx_bits_float(r[RS_SLOPESCALEDEPTHBIAS]);
  bool offset = bias != 0 || slope != 0;
  enable(GL_POLYGON_OFFSET_FILL, c.polygon_offset, offset);
  if (offset && (c.depth_bias != bias || c.slope_bias != slope)) {
    // Direct3D's bias is in depth units; GL's in steps of a 24-bit buffer.
    glPolygonOffset(slope, bias * 16777215.0f);
    c.depth_bias = bias;
    c.slope_bias = slope;
  }

  uint32_t clip = r[RS_CLIPPLANEENABLE] & 0x3F;
  if ((st.fvf & FVF_POSITION_MASK) == FVF_XYZRHW && !st.vertex_shader) clip = 0;
  if (c.clip_enabled != clip) {
    // Only planes whose bit differs are switched. Going from 0b011 to 0b110 turns plane 0 off and
    // plane 2 on and leaves plane 1 alone. A cached value of all ones stands for an unknown state,
    // and then each plane is set.
    for (uint32_t i = 0; i < max_clip_planes; ++i) {
      bool on = (clip >> i) & 1;
      if (c.clip_enabled == 0xFFFFFFFFu || (((c.clip_enabled >> i) & 1) != on)) {
        if (on)
          glEnable(GL_CLIP_DISTANCE0 + i);
        else
          glDisable(GL_CLIP_DISTANCE0 + i);
      }
    }
    c.clip_enabled = clip;
  }
  gl_apply_samplers(gl, d);
  // The target's contents are about to change, so the texture that owns the surface, if there is
  // one, is flagged.
  if (st.render_target && st.render_target->container_) st.render_target->container_->gl_mips_dirty_ = true;
}

// Points the attributes at one interleaved buffer laid out by the FVF. Locations are fixed: 0
// position, 1 normal, 2 diffuse, 3 specular, 4 point size, 5 to 12 texture coordinates, 13 blend
// weights, 14 blend indices. The four values compared first fully decide the set-up, so code that
// alters these attributes elsewhere must spoil one of them, as the instanced path in gl_draw does.
void setup_attributes(gl_backend* gl, GLuint buffer, uintptr_t offset, uint32_t fvf, uint32_t stride) {
  gl_state_cache& c = gl->cache;
  if (c.attrib_buffer == buffer && c.attrib_offset == offset && c.attrib_fvf == fvf && c.attrib_stride == stride)
    return;
  // glVertexAttribPointer records the buffer bound at that moment, so this bind has to come before
  // the pointers are set.
  if (c.array_buffer != buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    c.array_buffer = buffer;
  }
  fvf_layout l = fvf_decode(fvf);
  uint32_t enabled = 0;
  auto ptr = [&](GLuint index, GLint size, GLenum type, GLboolean norm, int32_t at) {
    glVertexAttribPointer(index, size, type, norm, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset + static_cast<uintptr_t>(at)));
    enabled |= 1u << index;
  };
  ptr(0, l.rhw || (fvf & FVF_POSITION_MASK) == FVF_XYZW ? 4 : 3, GL_FLOAT, GL_FALSE, 0);
  if (l.normal >= 0) ptr(1, 3, GL_FLOAT, GL_FALSE, l.normal);
  // Direct3D colours lie in memory as blue, green, red, alpha. GL_BGRA as the size swaps them
  // back, and GL accepts it for bytes only when they are normalised.
  if (l.diffuse >= 0) ptr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse);
  if (l.specular >= 0) ptr(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular);
  if (l.psize >= 0) ptr(4, 1, GL_FLOAT, GL_FALSE, l.psize);
  for (uint32_t i = 0; i < l.tex_count; ++i) ptr(5 + i, l.tex_size[i], GL_FLOAT, GL_FALSE, l.tex_offset[i]);
  // Weights follow the three position floats directly, hence byte 12.
  if (l.weight_count > 0) ptr(13, static_cast<GLint>(std::min(l.weight_count, 4u)), GL_FLOAT, GL_FALSE, 12);
  if (l.blend_indices >= 0) ptr(14, 4, GL_UNSIGNED_BYTE, GL_FALSE, l.blend_indices);
  // The exclusive or leaves just the arrays to switch. With 0 and 2 wanted and 0 and 1 enabled
  // before, 0b101 ^ 0b011 = 0b110: array 1 goes off, array 2 goes on.
  uint32_t changed = enabled ^ c.attrib_enabled;
  for (GLuint i = 0; i < 15; ++i)
    if (changed & (1u << i)) {
      if (enabled & (1u << i))
        glEnableVertexAttribArray(i);
      else
        glDisableVertexAttribArray(i);
    }
  c.attrib_enabled = enabled;
  c.attrib_buffer = buffer;
  c.attrib_offset = offset;
  c.attrib_fvf = fvf;
  c.attrib_stride = stride;
}

// Room for `bytes` in a stream buffer at a multiple of `align`; orphans the
// store when full so draws still reading the old one never wait.
uint8_t* stream_write(gl_stream& s, GLenum target, uint32_t bytes, uint32_t align, uint32_t* offset) {
  // Rounds up by division because a vertex stride need not be a power of two. Offset 100 with
  // align 24 gives 123 / 24 * 24 = 120.
  uint32_t at = (s.offset + align - 1) / align * align;
  if (bytes > s.size) {
    // Doubles until the request fits: a 1024-byte store asked for 3000 bytes grows to 4096. The
    // larger store is new, so writing starts at 0.
    uint32_t size = s.size;
    while (size < bytes) size *= 2;
    glBufferData(target, size, nullptr, GL_STREAM_DRAW);
    gfx_live().stream_bytes += static_cast<int64_t>(size) - s.size;
    s.size = size;
    at = 0;
  } else if (at + bytes > s.size) {
    glBufferData(target, s.size, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  void* p = glMapBufferRange(target, at, bytes, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                                   GL_MAP_INVALIDATE_RANGE_BIT);
  s.offset = at + bytes;
  *offset = at;
  return static_cast<uint8_t*>(p);
}

}  // namespace

// Returns D3DERR_INVALIDCALL if there is no usable program or a stream can't be mapped. The state
// may already have been applied and recorded by then, which is harmless to the next draw because
// the cache matches what GL was told.
hresult gl_draw(gl_backend* gl, gfx_device* d, const gl_draw_call& call) {
  gl_make_current(gl, gl->window);
  ++d->counters_.draws;
  const gfx_state& st = d->state_;
  bool points = call.primitive_type == PT_POINTLIST;
  const bool instanced = call.user_instances != nullptr;
  // The device is compared as well as the serial, since two devices can reach the same number.
  // Points and instancing come from the call and not from the state, so an unchanged serial
  // doesn't prove that the key still fits.
  if (gl->applied_device != d || gl->applied_state_serial != d->state_serial_ ||
      gl->current_key.vs.instanced != (instanced && !d->state_.vertex_shader && !fvf_decode(d->state_.fvf).rhw ? 1 : 0) ||
      gl->current_key.vs.point_scale != (points && st.render[RS_POINTSCALEENABLE] ? 1 : 0) ||
      gl->current_key.ps.point_sprite != (points && st.render[RS_POINTSPRITEENABLE] && !st.pixel_shader ? 1 : 0)) {
    ++d->counters_.state_changes;
    program_key key;
    build_key(gl, d, points, instanced, key);
    // Many state changes don't touch the key, so the program is looked up only when the key really
    // differs or none is set yet.
    if (!gl->current_program || !program_key_equal()(key, gl->current_key)) {
      gl->current_program = gl_program_for(gl, d, key);
      gl->current_key = key;
    }
    apply_render_states(gl, d);
    gl->applied_state_serial = d->state_serial_;
    gl->applied_device = d;
  } else {
    gl_apply_samplers(gl, d);  // contents of bound textures may have changed
  }
  gl_program* p = gl->current_program;
  if (!p || !p->ok) return D3DERR_INVALIDCALL;
  // When this returns true the render states are applied again, before the program is bound and
  // the uniforms are uploaded.
  if (gl_scenes_settle_for(gl, d, p->sampler_units)) apply_render_states(gl, d);
  if (gl->cache.program != p->program) {
    glUseProgram(p->program);
    gl->cache.program = p->program;
    ++d->counters_.program_switches;
  }
  gl_upload_uniforms(gl, d, p);
  // With a vertex shader the key doesn't record instancing, so one program can serve both kinds of
  // draw and the flag has to be set for each. A negative location means that the program has no
  // such uniform.
  if (p->instanced >= 0) glUniform4f(p->instanced, instanced ? 1.0f : 0.0f, 0, 0, 0);

  // Vertices.
  GLint first = call.first_vertex;
  if (call.user_vertices) {
    uint32_t bytes = call.user_vertex_count * call.stride;
    if (gl->cache.array_buffer != gl->vertex_stream.buffer) {
      glBindBuffer(GL_ARRAY_BUFFER, gl->vertex_stream.buffer);
      gl->cache.array_buffer = gl->vertex_stream.buffer;
    }
    uint32_t at = 0;
    uint8_t* dst = stream_write(gl->vertex_stream, GL_ARRAY_BUFFER, bytes, call.stride, &at);
    if (!dst) return D3DERR_INVALIDCALL;
    std::memcpy(dst, call.user_vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    // Offsets are whole vertices, so the attribute set-up stays at 0 and the
    // draw starts at the vertex the data went to.
    setup_attributes(gl, gl->vertex_stream.buffer, 0, st.fvf, call.stride);
    // With stride 24 and data at byte 120 the draw starts 5 vertices further on. Because the
    // buffer offset stays 0, the next draw with the same format and stride finds its attributes
    // already set up.
    first += static_cast<GLint>(at / call.stride);
  } else {
    // Counted before the upload. The min keeps an empty range from wrapping below zero: first 64
    // and last 0 give 0 - 0.
    d->counters_.buffer_upload_bytes += call.buffer->dirty_last_ - std::min(call.buffer->dirty_first_, call.buffer->dirty_last_);
    gl_upload_buffer(gl, call.buffer);
    gl_release_buffer_copy(gl, call.buffer);
    setup_attributes(gl, call.buffer->gl_name_, call.buffer_offset, st.fvf, call.stride);
  }

  GLenum mode = primitive_mode(call.primitive_type);
  GLsizei count = static_cast<GLsizei>(call.vertex_count);
  // Widened before multiplying so large instanced draws don't overflow 32 bits. An instance count
  // of 0 counts as 1.
  const uint64_t vertices = static_cast<uint64_t>(call.vertex_count) * std::max(call.instance_count, 1u);
  gl->vertices += vertices;
  // A full chunk goes to the rasteriser's threads before this draw is binned.
  gl_scenes_count_vertices(gl, vertices);
  // Must follow setup_attributes, since it takes over locations 13 and 14. Rebinding
  // GL_ARRAY_BUFFER doesn't disturb the vertex pointers, which keep the buffer they were set with.
  // This path draws without indices.
  if (instanced) {
    // The per-instance stream goes into its own buffer, so that orphaning
    // it never drops the vertices just written.
    const uint32_t bytes = call.instance_count * static_cast<uint32_t>(sizeof(gfx_instance));
    glBindBuffer(GL_ARRAY_BUFFER, gl->instance_stream.buffer);
    gl->cache.array_buffer = gl->instance_stream.buffer;
    uint32_t at = 0;
    uint8_t* dst = stream_write(gl->instance_stream, GL_ARRAY_BUFFER, bytes, sizeof(gfx_instance), &at);
    if (!dst) return D3DERR_INVALIDCALL;
    std::memcpy(dst, call.user_instances, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    // Each instance is read as two groups of four floats, 16 bytes apart. A divisor of 1 advances
    // them once per instance, not once per vertex.
    for (GLuint i = 0; i < 2; ++i) {
      glVertexAttribPointer(13 + i, 4, GL_FLOAT, GL_FALSE, sizeof(gfx_instance),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(at) + 16u * i));
      glVertexAttribDivisor(13 + i, 1);
      glEnableVertexAttribArray(13 + i);
    }
    glDrawArraysInstanced(mode, first, count, static_cast<GLsizei>(call.instance_count));
    // setup_attributes never touches divisors, so one left at 1 would make later blend weights
    // advance per instance.
    for (GLuint i = 0; i < 2; ++i) {
      glVertexAttribDivisor(13 + i, 0);
      glDisableVertexAttribArray(13 + i);
    }
    // Attributes 13 and 14 are blending's again: the next set-up redoes them.
    gl->cache.attrib_enabled &= ~(3u << 13);
    // A value that no stream or vertex buffer is expected to match makes the early return in
    // setup_attributes miss, so the pointers are set anew.
    gl->cache.attrib_buffer = 0xFFFFFFFFu;
    return S_OK;
  }
  if (call.index_size == 0) {
    glDrawArrays(mode, first, count);
  } else {
    GLenum type = call.index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    uintptr_t offset = call.index_offset;
    GLuint ib;
    if (call.user_indices) {
      ib = gl->index_stream.buffer;
      if (gl->cache.element_buffer != ib) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
        gl->cache.element_buffer = ib;
      }
      // In an indexed draw vertex_count is the number of indices.
      uint32_t bytes = call.vertex_count * call.index_size;
      uint32_t at = 0;
      // Aligning to 4 suits both index widths: after three 16-bit indices, 6 bytes, the next write
      // starts at 8.
      uint8_t* dst = stream_write(gl->index_stream, GL_ELEMENT_ARRAY_BUFFER, bytes, 4, &at);
      if (!dst) return D3DERR_INVALIDCALL;
      std::memcpy(dst, call.user_indices, bytes);
      glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
      offset = at;
    } else {
      d->counters_.buffer_upload_bytes +=
          call.index_buffer->dirty_last_ - std::min(call.index_buffer->dirty_first_, call.index_buffer->dirty_last_);
      gl_upload_buffer(gl, call.index_buffer);
      gl_release_buffer_copy(gl, call.index_buffer);
      ib = call.index_buffer->gl_name_;
      if (gl->cache.element_buffer != ib) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
        gl->cache.element_buffer = ib;
      }
    }
    // The start vertex is passed as the base added to each index. With first at 5, index 2 reads
    // vertex 7, so indices counted from 0 find vertices streamed to the middle of the buffer
    // without being rewritten.
    if (call.instance_count > 1)
      glDrawElementsInstancedBaseVertex(mode, count, type, reinterpret_cast<const void*>(offset),
                                        static_cast<GLsizei>(call.instance_count), first);
    else
      glDrawElementsBaseVertex(mode, count, type, reinterpret_cast<const void*>(offset), first);
  }
  return S_OK;
}
