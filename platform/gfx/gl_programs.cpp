// Programs of the GL side: compiled per state key, cached, and given only the
// uniforms whose device counters moved since the program last saw them.
#include <cmath>
#include <string>

#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gl_internal.h"
#include "platform/log.h"
#include "platform/math/math.h"

namespace {

// Returns 0 on failure, with the failed shader already deleted, so a caller only has to test the
// result and never cleans up after a bad compile.
GLuint compile(GLenum type, const std::string& source) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed and filled to one byte less than its size, so the text stays terminated even when the
    // driver writes nothing or cuts a long log short.
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    platform_log("gfx: %s program does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "pixel", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLint location(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

// Needs a linked program, since locations are settled by linking. They then hold for the program's
// whole life, so the upload code never looks a name up again.
void find_locations(gl_program& g) {
  GLuint p = g.program;
  g.wvp = location(p, "u_wvp");
  g.wv = location(p, "u_wv");
  g.normal_matrix = location(p, "u_normal_matrix");
  g.world = location(p, "u_world");
  g.pos_fixup = location(p, "u_pos_fixup");
  g.viewport = location(p, "u_viewport");
  g.tex_matrix = location(p, "u_tex_matrix");
  g.clip_planes = location(p, "u_clip_planes");
  g.light_position = location(p, "u_light_position");
  g.light_direction = location(p, "u_light_direction");
  g.light_diffuse = location(p, "u_light_diffuse");
  g.light_specular = location(p, "u_light_specular");
  g.light_ambient = location(p, "u_light_ambient");
  g.light_attenuation = location(p, "u_light_attenuation");
  g.light_spot = location(p, "u_light_spot");
  g.material_diffuse = location(p, "u_material_diffuse");
  g.material_ambient = location(p, "u_material_ambient");
  g.material_specular = location(p, "u_material_specular");
  g.material_emissive = location(p, "u_material_emissive");
  g.material_power = location(p, "u_material_power");
  g.global_ambient = location(p, "u_global_ambient");
  g.fog_params = location(p, "u_fog_params");
  g.fog_color = location(p, "u_fog_color");
  g.texture_factor = location(p, "u_texture_factor");
  g.alpha_ref = location(p, "u_alpha_ref");
  g.point_params = location(p, "u_point_params");
  g.bump_matrix = location(p, "u_bump_matrix");
  g.stage_constant = location(p, "u_stage_constant");
  g.vs_constants = location(p, "vc");
  g.ps_constants = location(p, "pc");
  g.palette = location(p, "u_palette");
  g.view = location(p, "u_view");
  g.view_projection = location(p, "u_vp");
  g.instanced = location(p, "u_instanced");
}

// Reads the source as a C string, so the text ends at the first zero byte even if the container
// holds more after it.
std::string shader_text(const gfx_shader* s) { return std::string(s->source_.data()); }

}  // namespace

// Looks the key up and builds the program on a miss. A null shader pointer in the key selects
// generated source for that stage, so user and fixed-function stages can be mixed freely. The
// returned pointer stays owned by the table and is valid until gl_drop_programs or
// gl_delete_shader removes its entry; its ok flag tells whether it linked.
gl_program* gl_program_for(gl_backend* gl, gfx_device* device, const program_key& key) {
  auto found = gl->programs.find(key);
  if (found != gl->programs.end()) return found->second.get();
  auto program = std::make_unique<gl_program>();
  const auto* vs = static_cast<const gfx_shader*>(key.vertex_shader);
  const auto* ps = static_cast<const gfx_shader*>(key.pixel_shader);
  std::string vs_source = vs ? user_vertex_prefix() + shader_text(vs) +
                                   user_vertex_suffix(key.clip_mask, gl->clip_control, vs->entry_)
                             : uber_vertex_source(key.vs, gl->clip_control);
  std::string ps_source = ps ? user_pixel_prefix() + shader_text(ps) + user_pixel_suffix(key.alpha_func, ps->entry_)
                             : uber_pixel_source(key.ps);
  // Both stages are compiled even when the first fails, so one attempt logs the errors of both.
  GLuint v = compile(GL_VERTEX_SHADER, vs_source);
  GLuint f = compile(GL_FRAGMENT_SHADER, ps_source);
  if (v && f) {
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) {
      program->program = p;
      program->ok = true;
    } else {
      char log[1024] = {};
      glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
      platform_log("gfx: programs do not link: %s", log);
      glDeleteProgram(p);
    }
  }
  // Shaders attached to a linked program are only marked for deletion here and go away with it.
  // After a failed compile or link nothing holds them, and they are freed at once.
  if (v) glDeleteShader(v);
  if (f) glDeleteShader(f);
  if (program->ok) {
    find_locations(*program);
    // Only the generated vertex stage declares its palette from the key. The size is kept because
    // the upload needs it as its matrix count.
    if (!vs) program->palette_size = uber_blend_palette_size(key.vs);
    // glUniform calls write to the program in use, so it has to be bound before its sampler units
    // are set. The cache is told as well, or it would still name the program bound before.
    glUseProgram(program->program);
    gl->cache.program = program->program;
    // Samplers of the texture stages by unit.
    for (int i = 0; i < 8; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "s%d", i);
      GLint loc = location(program->program, name);
      if (loc >= 0) {
        glUniform1i(loc, i);
        // A stage the linker dropped has location -1 and gets no bit. A program sampling only s0
        // and s2 ends with the mask 5.
        program->sampler_units |= 1u << i;
      }
    }
    // One parameter block serves the whole program: the vertex shader's if it has one, otherwise
    // the pixel shader's.
    const gfx_param_block* params = vs && vs->params_ ? vs->params_ : (ps ? ps->params_ : nullptr);
    if (params) {
      program->params = params;
      for (const gfx_param& prm : params->params) {
        GLint loc = location(program->program, prm.name);
        // Pushed for every parameter, also when the location is -1, because gl_upload_uniforms
        // pairs locations with parameters by index.
        program->param_locations.push_back(loc);
        if (prm.kind == PARAM_TEXTURE && loc >= 0 && prm.unit >= 0) {
          glUniform1i(loc, prm.unit);
          // The mask has one bit per sampler unit, so a unit past the last is left out of it.
          if (static_cast<uint32_t>(prm.unit) < max_samplers) program->sampler_units |= 1u << prm.unit;
        }
      }
    }
  }
  (void)device;
  gl_program* raw = program.get();
  // A program that failed is stored too, with ok false. The next request for the same key finds it
  // instead of compiling and logging the same errors again.
  gl->programs.emplace(key, std::move(program));
  ++gfx_live().programs;
  ++gfx_live().programs_linked;
  return raw;
}

// Empties the table and everything that refers into it. The context must be current first, as the
// deletions act on whichever context is.
void gl_drop_programs(gl_backend* gl) {
  gl_make_current(gl, gl->window);
  for (auto& entry : gl->programs)
    if (entry.second->program) glDeleteProgram(entry.second->program);
  // Taken before the clear, while the size still tells how many entries go. Failed programs were
  // counted when stored, so they are subtracted too.
  gfx_live().programs -= static_cast<int64_t>(gl->programs.size());
  gl->programs.clear();
  // The table owned the program this points to, so the pointer would dangle after the clear.
  gl->current_program = nullptr;
  gl->cache.program = 0;
  // GL keeps a deleted program alive while it is in use; unbinding it lets the last one really go,
  // and makes GL agree with the zero in the cache.
  glUseProgram(0);
  gl->applied_state_serial = 0;
}

// Removes each program built from this shader in either stage. Keys hold the shader's bare
// address, so an entry left behind could be matched by a later shader allocated at the same place.
void gl_delete_shader(gl_backend* gl, gfx_shader* shader) {
  gl_make_current(gl, gl->window);
  for (auto it = gl->programs.begin(); it != gl->programs.end();) {
    if (it->first.vertex_shader == shader || it->first.pixel_shader == shader) {
      if (gl->current_program == it->second.get()) gl->current_program = nullptr;
      // GL may hand the same program name out again. A stale name here could make a new program
      // look as if it were already bound.
      if (gl->cache.program == it->second->program) gl->cache.program = 0;
      if (it->second->program) glDeleteProgram(it->second->program);
      // Erasing destroys the gl_program, so its GL name is deleted before this. The iterator
      // returned is the next entry, which is why only the other branch steps forward.
      it = gl->programs.erase(it);
      --gfx_live().programs;
    } else {
      ++it;
    }
  }
  gl->applied_state_serial = 0;
}

// ---------------------------------------------------------------- uniforms

namespace {

// Inverse transpose of the upper 3x3 (3x3 row-major out).
void normal_matrix(const mat4& m, std::array<float, 9>& out) {
  // The translation row is left out, since normals must not move with the object.
  float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2], d = m.m[1][0], e = m.m[1][1], f = m.m[1][2], g = m.m[2][0],
        h = m.m[2][1], i = m.m[2][2];
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // A flattened matrix has no inverse; the result is then all zeros instead of infinities. For a
  // scale of 2 along x, det is 2 and A is 1, so out[0] is 0.5 while out[4] is 2 * 0.5 = 1.
  float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // Cofactor matrix / det is the inverse transpose.
  out[0] = A * inv;
  out[1] = B * inv;
  out[2] = C * inv;
  out[3] = -(b * i - c * h) * inv;
  out[4] = (a * i - c * g) * inv;
  out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv;
  out[7] = -(a * f - c * d) * inv;
  out[8] = (a * e - b * d) * inv;
}

// A light's position in camera space (w 1) and its unit direction (w 0).
vec4 camera_point(const mat4& view, vec3 p) {
  vec4 r = vec3_transform(p, view);
  r.w = 1;
  return r;
}

vec4 camera_direction(const mat4& view, vec3 d) {
  // Normalised after the transform, so that a scale in the view matrix does not change the length.
  vec3 r = vec3_normalize(vec3_transform_normal(d, view));
  return vec4{r.x, r.y, r.z, 0};
}

vec4 color_vec(const color4& c) { return vec4{c.r, c.g, c.b, c.a}; }

void uniform4(GLint loc, const vec4& v) {
  if (loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
}

// The products are shared by all programs and computed once per transform change. When two
// programs draw after one change, the first call multiplies and the second returns at once, though
// each still uploads for itself.
void update_derived(gl_backend* gl, gfx_device* d) {
  if (gl->derived_transform_serial == d->transform_serial_) return;
  const gfx_state& st = d->state_;
  // Row-vector order: world first, then view, then projection. Swapping the operands would give a
  // different transform.
  gl->wv = mat4_multiply(st.world, st.view);
  gl->wvp = mat4_multiply(gl->wv, st.projection);
  gl->vp = mat4_multiply(st.view, st.projection);
  normal_matrix(gl->wv, gl->normal_matrix);
  gl->derived_transform_serial = d->transform_serial_;
}

}  // namespace

// Expects p to be the program in use, since glUniform writes there. GL stores uniforms per
// program, so each one remembers the serials it last saw and catches up group by group. A serial
// is recorded even if the program uses none of the group's uniforms, which spares the check until
// the next change.
void gl_upload_uniforms(gl_backend* gl, gfx_device* d, gl_program* p) {
  const gfx_state& st = d->state_;
  if (p->transform != d->transform_serial_) {
    ++d->counters_.uniform_uploads;
    update_derived(gl, d);
    // The row-major matrices go up untransposed, so GLSL sees their rows as columns, and matrix
    // times vector there equals vector times matrix here.
    if (p->wvp >= 0) glUniformMatrix4fv(p->wvp, 1, GL_FALSE, &gl->wvp.m[0][0]);
    if (p->wv >= 0) glUniformMatrix4fv(p->wv, 1, GL_FALSE, &gl->wv.m[0][0]);
    if (p->world >= 0) glUniformMatrix4fv(p->world, 1, GL_FALSE, &st.world.m[0][0]);
    if (p->normal_matrix >= 0) glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, gl->normal_matrix.data());
    if (p->view >= 0) glUniformMatrix4fv(p->view, 1, GL_FALSE, &st.view.m[0][0]);
    if (p->view_projection >= 0) glUniformMatrix4fv(p->view_projection, 1, GL_FALSE, &gl->vp.m[0][0]);
    if (p->palette >= 0) gl_upload_blend_palette(p->palette, st, p->palette_size);
    // Half a pixel of the viewport, in clip units: Direct3D's pixel centres.
    const gfx_viewport& vp = st.viewport;
    // An empty viewport counts as one pixel, which avoids a division by zero below.
    float w = vp.width ? static_cast<float>(vp.width) : 1.0f, h = vp.height ? static_cast<float>(vp.height) : 1.0f;
    // Clip space is 2 units wide, so at a width of 1280 a pixel is 2/1280 and half of it 1/1280.
    // The y term is negative because clip space points up while Direct3D's rows run down.
    if (p->pos_fixup >= 0) glUniform4f(p->pos_fixup, 1.0f / w, -1.0f / h, 0, 0);
    if (p->viewport >= 0)
      glUniform4f(p->viewport, static_cast<float>(vp.x), static_cast<float>(vp.y), w, h);
    p->transform = d->transform_serial_;
  }
  if (p->light != d->light_serial_) {
    ++d->counters_.uniform_uploads;
    if (p->light_position >= 0 || p->light_direction >= 0) {
      std::array<vec4, 8> pos{}, dir{}, diff{}, specular{}, amb{}, att{}, spot{};
      uint32_t n = 0;
      for (uint32_t i = 0; i < max_stored_lights && n < 8; ++i) {
        // Enabled lights are packed without gaps, in index order, as the key's light types are.
        // With lights 0 and 3 enabled, light 3 fills slot 1. Slots past the last stay zero, and
        // enabled lights after the eighth are not uploaded.
        if (!d->light_enabled_[i]) continue;
        const gfx_light& l = d->lights_[i];
        pos[n] = camera_point(st.view, l.position);
        dir[n] = camera_direction(st.view, l.direction);
        diff[n] = color_vec(l.diffuse);
        specular[n] = color_vec(l.specular);
        amb[n] = color_vec(l.ambient);
        // A directional light has no range, so it gets one that no distance reaches.
        att[n] = vec4{l.attenuation0, l.attenuation1, l.attenuation2, l.type == LIGHT_DIRECTIONAL ? 1e30f : l.range};
        // The angles span the whole cone, so half of each is measured from the axis. A phi of 60
        // degrees gives cos 30, about 0.866.
        spot[n] = vec4{std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), l.falloff, 0};
        ++n;
      }
      auto put = [](GLint loc, const std::array<vec4, 8>& a) {
        if (loc >= 0) glUniform4fv(loc, 8, &a[0].x);
      };
      put(p->light_position, pos);
      put(p->light_direction, dir);
      put(p->light_diffuse, diff);
      put(p->light_specular, specular);
      put(p->light_ambient, amb);
      put(p->light_attenuation, att);
      put(p->light_spot, spot);
    }
    p->light = d->light_serial_;
  }
  if (p->material != d->material_serial_) {
    ++d->counters_.uniform_uploads;
    const gfx_material& m = st.material;
    uniform4(p->material_diffuse, color_vec(m.diffuse));
    uniform4(p->material_ambient, color_vec(m.ambient));
    uniform4(p->material_specular, color_vec(m.specular));
    uniform4(p->material_emissive, color_vec(m.emissive));
    if (p->material_power >= 0) glUniform1f(p->material_power, m.power);
    // These render states travel with the material group, so a change to one of them reaches a
    // program only when material_serial_ moves.
    const auto& r = st.render;
    uniform4(p->global_ambient, gl_argb_vec(r[RS_AMBIENT]));
    uniform4(p->fog_color, gl_argb_vec(r[RS_FOGCOLOR]));
    uniform4(p->fog_params,
             vec4{gfx_bits_float(r[RS_FOGSTART]), gfx_bits_float(r[RS_FOGEND]), gfx_bits_float(r[RS_FOGDENSITY]), 0});
    uniform4(p->texture_factor, gl_argb_vec(r[RS_TEXTUREFACTOR]));
    // Passed in the 0 to 255 range and not scaled to 1: a reference of 0x80 arrives as 128.
    if (p->alpha_ref >= 0) glUniform1f(p->alpha_ref, static_cast<float>(r[RS_ALPHAREF] & 0xFF));
    if (p->point_params >= 0) {
      float vp_h = static_cast<float>(st.viewport.height);
      float params[8] = {gfx_bits_float(r[RS_POINTSIZE]),    gfx_bits_float(r[RS_POINTSIZE_MIN]),
                         gfx_bits_float(r[RS_POINTSIZE_MAX]), vp_h,
                         gfx_bits_float(r[RS_POINTSCALE_A]), gfx_bits_float(r[RS_POINTSCALE_B]),
                         gfx_bits_float(r[RS_POINTSCALE_C]), 0};
      // The eight floats fill an array of two vec4: sizes and viewport height first, then the
      // three scale factors.
      glUniform4fv(p->point_params, 2, params);
    }
    if (p->bump_matrix >= 0 || p->stage_constant >= 0) {
      std::array<vec4, 8> bump{}, constant{};
      for (int i = 0; i < 8; ++i) {
        const auto& s = st.stage[i];
        bump[i] = vec4{gfx_bits_float(s[TSS_BUMPENVMAT00]), gfx_bits_float(s[TSS_BUMPENVMAT01]),
                       gfx_bits_float(s[TSS_BUMPENVMAT10]), gfx_bits_float(s[TSS_BUMPENVMAT11])};
        constant[i] = gl_argb_vec(s[TSS_CONSTANT]);
      }
      if (p->bump_matrix >= 0) glUniform4fv(p->bump_matrix, 8, &bump[0].x);
      if (p->stage_constant >= 0) glUniform4fv(p->stage_constant, 8, &constant[0].x);
    }
    p->material = d->material_serial_;
  }
  if (p->clip != d->clip_serial_) {
    ++d->counters_.uniform_uploads;
    if (p->clip_planes >= 0) glUniform4fv(p->clip_planes, 6, &st.clip_planes[0].x);
    p->clip = d->clip_serial_;
  }
  if (p->texmat != d->texture_matrix_serial_) {
    ++d->counters_.uniform_uploads;
    if (p->tex_matrix >= 0) glUniformMatrix4fv(p->tex_matrix, 8, GL_FALSE, &st.texture_transform[0].m[0][0]);
    p->texmat = d->texture_matrix_serial_;
  }
  if (p->vs_const != d->vs_const_serial_) {
    ++d->counters_.uniform_uploads;
    // The whole register file goes up in one call, which relies on the vec4 elements lying packed
    // one after another.
    if (p->vs_constants >= 0) glUniform4fv(p->vs_constants, 256, &st.vs_constants[0].x);
    p->vs_const = d->vs_const_serial_;
  }
  if (p->ps_const != d->ps_const_serial_) {
    ++d->counters_.uniform_uploads;
    if (p->ps_constants >= 0) glUniform4fv(p->ps_constants, 32, &st.ps_constants[0].x);
    p->ps_const = d->ps_const_serial_;
  }
  // The serial belongs to the parameter block, not to the device, so parameter changes are tracked
  // apart from the device's state.
  if (p->params && p->params_serial != p->params->serial) {
    ++d->counters_.uniform_uploads;
    const auto& list = p->params->params;
    // Walks parameters and locations in step, and stops at the shorter list should the block have
    // grown since the link.
    for (size_t i = 0; i < list.size() && i < p->param_locations.size(); ++i) {
      GLint loc = p->param_locations[i];
      if (loc < 0) continue;
      const gfx_param& prm = list[i];
      const float* v = prm.value.data();
      switch (prm.kind) {
        case PARAM_FLOAT:
          glUniform1f(loc, v[0]);
          break;
        case PARAM_VECTOR2:
          glUniform2f(loc, v[0], v[1]);
          break;
        case PARAM_VECTOR3:
          glUniform3f(loc, v[0], v[1], v[2]);
          break;
        case PARAM_VECTOR4:
          glUniform4f(loc, v[0], v[1], v[2], v[3]);
          break;
        case PARAM_MATRIX:
          glUniformMatrix4fv(loc, 1, GL_FALSE, v);
          break;
        case PARAM_BOOL:
        case PARAM_INT:
          // Values are held as floats whatever their kind, so whole numbers and booleans are
          // converted back here.
          glUniform1i(loc, static_cast<GLint>(v[0]));
          break;
        // Texture parameters have no value to send here; their unit was set once, when the program
        // was linked.
        default:
          break;
      }
    }
    p->params_serial = p->params->serial;
  }
}
