// GLSL of the fixed-function pipeline, generated for one state key, and the
// frame around user and effect programs.
//
// Matrices arrive as the device holds them (row-major, row vectors); GL reads
// them column-major, so `M * v` in GLSL is Direct3D's `v * M`.
//
// Varyings shared by every vertex and pixel program: v_color0 (diffuse),
// v_color1 (specular), v_tex0..v_tex7 (coordinates of texture stage i),
// v_fog (vertex fog factor, or the fog distance for per-pixel fog).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gfx/gl_internal.h"

namespace {

// Formats one piece of text and appends it to s. The buffer holds 512 bytes including the
// terminator, and vsnprintf drops what does not fit, so one call must stay below that after its
// arguments are expanded. The printf attribute lets the compiler check the arguments against the
// format.
void add(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& s, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  s += line;
}

// The pixel source makes the same choice from its own key, and the flat setting has to agree on
// both sides for the two stages to link under GLSL 3.30.
const char* varyings_out(bool flat) {
  return flat ? "flat out vec4 v_color0;\nflat out vec4 v_color1;\n" : "out vec4 v_color0;\nout vec4 v_color1;\n";
}

// Declares all eight coordinate sets whatever the stage count, so the interface between the stages
// keeps one shape; dir is "out" for vertex programs and "in" for pixel programs.
void add_tex_varyings(std::string& s, const char* dir) {
  for (int i = 0; i < 8; ++i) add(s, "%s vec4 v_tex%d;\n", dir, i);
  add(s, "%s float v_fog;\n", dir);
}

// The locations are a contract with the vertex array setup. The per-instance attributes continue
// at 13 and 14, so a new entry here must not take those.
const char* attributes =
    "layout(location = 0) in vec4 a_position;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "layout(location = 2) in vec4 a_diffuse;\n"
    "layout(location = 3) in vec4 a_specular;\n"
    "layout(location = 4) in float a_psize;\n"
    "layout(location = 5) in vec4 a_tex0;\n"
    "layout(location = 6) in vec4 a_tex1;\n"
    "layout(location = 7) in vec4 a_tex2;\n"
    "layout(location = 8) in vec4 a_tex3;\n"
    "layout(location = 9) in vec4 a_tex4;\n"
    "layout(location = 10) in vec4 a_tex5;\n"
    "layout(location = 11) in vec4 a_tex6;\n"
    "layout(location = 12) in vec4 a_tex7;\n";

// The per-instance stream (draw_primitive_up_instanced): position and
// alpha, then the world matrix's second row and the fog density; programs
// see u_instanced.x = 1 in an instanced draw, 0 otherwise.
const char* instance_attributes =
    "layout(location = 13) in vec4 a_inst0;\n"
    "layout(location = 14) in vec4 a_inst1;\n"
    "uniform vec4 u_instanced;\n";

// Direct3D's half-pixel centre and, without clip control, its clip space
// turned into GL's (y up, depth -1..1).
void add_position_fixup(std::string& s, bool clip_control) {
  // The offset is scaled by w so that the perspective divide cancels it: an offset of 0.01 at w =
  // 4 adds 0.04 and comes out as 0.01 again.
  s += "  gl_Position.xy += u_pos_fixup.xy * gl_Position.w;\n";
  // A depth of 0 becomes -w and a depth of w becomes w. The y flip follows the half-pixel shift,
  // so the shift is applied in Direct3D's orientation and flipped with the position.
  if (!clip_control) s += "  gl_Position.y = -gl_Position.y;\n  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";
}

// A material colour by its source: 0 material, 1 vertex diffuse, 2 vertex specular.
std::string material_source(const ff_vertex_key& k, uint8_t source, const char* material) {
  // vdiff and vspecular are locals of the generated main. A source that names a colour the
  // vertices lack falls back to the material uniform.
  if (k.color_vertex && source == MCS_COLOR1 && k.has_diffuse) return "vdiff";
  if (k.color_vertex && source == MCS_COLOR2 && k.has_specular) return "vspecular";
  return material;
}

}  // namespace

// Builds main as a chain of text in which later parts use locals declared by earlier ones: each
// transform path leaves gl_Position, eye and n, which lighting, fog, texture generation and point
// size then read. Renaming a local in one path means renaming it in all of them.
std::string uber_vertex_source(const ff_vertex_key& k, bool clip_control) {
  std::string s = "#version 330 core\n";
  s += attributes;
  s += "uniform mat4 u_wvp;\nuniform mat4 u_wv;\nuniform mat4 u_world;\nuniform mat3 u_normal_matrix;\n";
  s += "uniform vec4 u_pos_fixup;\nuniform vec4 u_viewport;\n";
  s += "uniform mat4 u_tex_matrix[8];\nuniform vec4 u_clip_planes[6];\n";
  s += "uniform vec4 u_light_position[8];\nuniform vec4 u_light_direction[8];\nuniform vec4 u_light_diffuse[8];\n";
  s += "uniform vec4 u_light_specular[8];\nuniform vec4 u_light_ambient[8];\nuniform vec4 u_light_attenuation[8];\n";
  s += "uniform vec4 u_light_spot[8];\n";
  s += "uniform vec4 u_material_diffuse;\nuniform vec4 u_material_ambient;\nuniform vec4 u_material_specular;\n";
  s += "uniform vec4 u_material_emissive;\nuniform float u_material_power;\nuniform vec4 u_global_ambient;\n";
  s += "uniform vec4 u_fog_params;\nuniform vec4 u_point_params[2];\n";
  s += uber_blend_declarations(k);
  if (k.instanced) s += "layout(location = 13) in vec4 a_inst0;\nlayout(location = 14) in vec4 a_inst1;\nuniform mat4 u_view;\nuniform mat4 u_vp;\n";
  s += varyings_out(k.flat);
  add_tex_varyings(s, "out");
  if (k.clip_mask) s += "out float gl_ClipDistance[6];\n";
  s += "void main() {\n";
  // Missing vertex colours read as opaque white for diffuse and as zero, alpha included, for
  // specular.
  s += k.has_diffuse ? "  vec4 vdiff = a_diffuse;\n" : "  vec4 vdiff = vec4(1.0);\n";
  s += k.has_specular ? "  vec4 vspecular = a_specular;\n" : "  vec4 vspecular = vec4(0.0);\n";
  if (k.rhw) {
    // Pre-transformed: x, y in target pixels, z the depth, w the reciprocal of the eye w.
    s += "  float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n";
    // Maps target pixels to -1..1 with y turned up: with a viewport at 0 and 800 wide, x = 400
    // gives 0, and the top row gives y = 1.
    s += "  vec2 ndc = vec2((a_position.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,\n"
         "                  1.0 - (a_position.y - u_viewport.y) / u_viewport.w * 2.0);\n";
    // Multiplying by w here is undone by the divide, so the pixel stays put while the varyings are
    // still interpolated with perspective. With a_position.w = 0.5, w is 2, and an ndc of 0.25 is
    // written as 0.5 and divided back to 0.25.
    s += "  gl_Position = vec4(ndc * w, a_position.z * w, w);\n";
    s += "  vec3 eye = vec3(0.0, 0.0, w);\n  vec3 n = vec3(0.0, 0.0, -1.0);\n";
    s += "  v_color0 = vdiff;\n  v_color1 = vspecular;\n";
    // Vertex fog takes its ready factor from the specular alpha, and pixel fog takes w as its
    // distance. A factor of 1 means no fog.
    s += k.fog == 1 ? "  v_fog = vspecular.a;\n" : (k.fog == 2 ? "  v_fog = w;\n" : "  v_fog = 1.0;\n");
  } else {
    // Instancing wins over matrix blending when a key has both.
    if (k.instanced) {
      // The device's world matrix with the instance's second row and
      // translation (GLSL columns are Direct3D's rows).
      s += "  vec4 pos = vec4(a_position.xyz, 1.0);\n";
      s += "  mat4 inst = mat4(u_world[0], vec4(a_inst1.xyz, 0.0), u_world[2], vec4(a_inst0.xyz, 1.0));\n";
      s += "  vec4 inst_world = inst * pos;\n";
      s += "  gl_Position = u_vp * inst_world;\n";
      s += "  vec3 eye = (u_view * inst_world).xyz;\n";
      // Without a normal n is zero, so every light's diffuse term becomes 0; the normalisation
      // below skips that case.
      s += k.has_normal ? "  vec3 n = mat3(u_view) * (mat3(inst) * a_normal);\n" : "  vec3 n = vec3(0.0);\n";
      // Has to precede the colour output, which reads vdiff either directly or as a material
      // source.
      s += "  vdiff.a *= a_inst0.w;\n";
    } else if (k.blend_matrices) {
      // The inserted text must supply the same locals as the other paths, and blended_world as
      // well, which the clip planes read.
      s += uber_blend_transform(k);
    } else {
      s += "  vec4 pos = vec4(a_position.xyz, 1.0);\n";
      s += "  gl_Position = u_wvp * pos;\n";
      s += "  vec3 eye = (u_wv * pos).xyz;\n";
      s += k.has_normal ? "  vec3 n = u_normal_matrix * a_normal;\n" : "  vec3 n = vec3(0.0);\n";
    }
    // The test keeps a zero normal from being divided by its zero length.
    if (k.normalize) s += "  if (dot(n, n) > 0.0) n = normalize(n);\n";
    if (k.lighting) {
      s += "  vec3 to_eye = ";
      // Eye space looks along +z, so a viewer at infinity lies in the fixed direction -z.
      s += k.local_viewer ? "-normalize(eye);\n" : "vec3(0.0, 0.0, -1.0);\n";
      s += "  vec3 diff = vec3(0.0);\n  vec3 specular_sum = vec3(0.0);\n  vec3 amb = vec3(0.0);\n";
      std::string md = material_source(k, k.diffuse_source, "u_material_diffuse");
      std::string ma = material_source(k, k.ambient_source, "u_material_ambient");
      std::string ms = material_source(k, k.specular_source, "u_material_specular");
      std::string me = material_source(k, k.emissive_source, "u_material_emissive");
      // The first empty slot ends the list, so lights must be packed from 0: with slots 0 and 2
      // set and slot 1 empty, only light 0 is emitted.
      for (int i = 0; i < 8 && k.light_type[i]; ++i) {
        // Each light gets its own GLSL block, which lets the names l, att and dist repeat.
        add(s, "  {\n");
        if (k.light_type[i] == LIGHT_DIRECTIONAL) {
          // l points from the surface to the light, hence the negated direction; distance plays no
          // part.
          add(s, "    vec3 l = -u_light_direction[%d].xyz;\n    float att = 1.0;\n", i);
        } else {
          add(s, "    vec3 d = u_light_position[%d].xyz - eye;\n    float dist = length(d);\n", i);
          // A vertex exactly at the light gets a zero direction instead of a division by zero.
          add(s, "    vec3 l = dist > 0.0 ? d / dist : vec3(0.0);\n");
          // a.w is the range, and x, y, z are the constant, linear and quadratic terms. With (1,
          // 0, 0.25) and a distance of 2, att = 1 / (1 + 1) = 0.5; past the range it is 0.
          add(s,
              "    vec4 a = u_light_attenuation[%d];\n"
              "    float att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6);\n",
              i);
          if (k.light_type[i] == LIGHT_SPOT) {
            // sp.x and sp.y bound the inner and outer cone as cosines, and sp.z is the falloff
            // exponent. With 0.9, 0.7 and an exponent of 1, rho = 0.8 gives half the light. The
            // max calls guard equal bounds and a negative base.
            add(s,
                "    vec4 sp = u_light_spot[%d];\n"
                "    float rho = dot(-u_light_direction[%d].xyz, l);\n"
                "    float cone = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0), sp.z));\n"
                "    att *= cone;\n",
                i, i);
          }
        }
        add(s, "    float ndl = max(dot(n, l), 0.0);\n");
        add(s, "    diff += att * ndl * u_light_diffuse[%d].rgb;\n", i);
        // The light's ambient share depends on attenuation but not on the normal, so surfaces
        // facing away receive it too.
        add(s, "    amb += att * u_light_ambient[%d].rgb;\n", i);
        // Highlights appear only where the light reaches the front of the surface. A power of 0 is
        // handled apart because GLSL leaves pow(0, 0) undefined.
        if (k.specular_enable)
          add(s,
              "    if (ndl > 0.0) {\n"
              "      vec3 h = normalize(l + to_eye);\n"
              "      float ndh = max(dot(n, h), 0.0);\n"
              "      specular_sum += att * (u_material_power > 0.0 ? pow(ndh, u_material_power) : 1.0) * u_light_specular[%d].rgb;\n"
              "    }\n",
              i);
        add(s, "  }\n");
      }
      add(s, "  vec4 mdiff = %s;\n", md.c_str());
      // Emissive, plus ambient times the global and per-light ambient, plus diffuse times the
      // light sum. Alpha comes from the diffuse source alone and is not lit.
      add(s,
          "  v_color0 = vec4(clamp(%s.rgb + %s.rgb * (u_global_ambient.rgb + amb) + mdiff.rgb * diff, 0.0, 1.0), "
          "mdiff.a);\n",
          me.c_str(), ma.c_str());
      if (k.specular_enable)
        add(s, "  v_color1 = vec4(clamp(%s.rgb * specular_sum, 0.0, 1.0), %s.a);\n", ms.c_str(), ms.c_str());
      else
        s += "  v_color1 = vec4(0.0);\n";
    } else {
      s += "  v_color0 = vdiff;\n  v_color1 = vspecular;\n";
    }
    if (k.fog == 1) {
      // Range fog uses the true distance from the eye; otherwise the depth along the view axis is
      // enough.
      s += k.range_fog ? "  float fd = length(eye);\n" : "  float fd = abs(eye.z);\n";
      // u_fog_params holds start in x, end in y and density in z. With start 10 and end 50, a
      // distance of 20 gives (50 - 20) / 40 = 0.75.
      if (k.vertex_fog_mode == FOG_LINEAR)
        s += "  v_fog = (u_fog_params.y - fd) / max(u_fog_params.y - u_fog_params.x, 1e-6);\n";
      else if (k.vertex_fog_mode == FOG_EXP2)
        s += "  v_fog = exp(-(fd * u_fog_params.z) * (fd * u_fog_params.z));\n";
      else
        s += k.instanced ? "  v_fog = exp(-fd * (a_inst1.w > 0.0 ? a_inst1.w : u_fog_params.z));\n"
                         : "  v_fog = exp(-fd * u_fog_params.z);\n";
      // Clamped per vertex, so that the interpolated value is a blend of valid factors.
      s += "  v_fog = clamp(v_fog, 0.0, 1.0);\n";
    } else if (k.fog == 2) {
      // Reads gl_Position while its depth is still in Direct3D's range; after the fixup z / w
      // could have another scale.
      s += k.fog_uses_w ? "  v_fog = gl_Position.w;\n" : "  v_fog = gl_Position.z / gl_Position.w;\n";
      // The pixel stage multiplies the distance by the device's density.
      if (k.instance_fog)
        s += "  if (a_inst1.w > 0.0 && u_fog_params.z > 0.0) v_fog *= a_inst1.w / u_fog_params.z;\n";
    } else {
      s += "  v_fog = 1.0;\n";
    }
    if (k.clip_mask) {
      // Each transform path names its world position differently, so the choice here must follow
      // the same order as the branches above.
      s += k.instanced ? "  vec4 world_pos = inst_world;\n"
                       : (k.blend_matrices ? "  vec4 world_pos = blended_world;\n" : "  vec4 world_pos = u_world * pos;\n");
      // A vertex on the positive side of a plane gets a positive distance and is kept. Only planes
      // set in the mask are written.
      for (int i = 0; i < 6; ++i)
        if (k.clip_mask & (1 << i)) add(s, "  gl_ClipDistance[%d] = dot(world_pos, u_clip_planes[%d]);\n", i, i);
    }
  }
  // Texture coordinates of each stage.
  for (int st = 0; st < 8; ++st) {
    // Stages past the count still write their varying, since it is declared for all eight and
    // would otherwise be undefined.
    if (st >= k.stage_count) {
      add(s, "  v_tex%d = vec4(0.0);\n", st);
      continue;
    }
    uint8_t gen = k.tex_gen[st];
    uint8_t src = k.tex_source[st];
    add(s, "  {\n    vec4 c;\n");
    if (gen == 0) {
      // A stage that names a set the vertices lack reads (0, 0), padded like a two-component set.
      if (src >= k.tex_count) {
        s += "    c = vec4(0.0, 0.0, 1.0, 0.0);\n";
      } else {
        // Direct3D pads a set with 1 after its last component, then zeros,
        // which puts a 2-D texture matrix's translation in its third row.
        switch (k.tex_size[src]) {
          case 1:
            add(s, "    c = vec4(a_tex%d.x, 1.0, 0.0, 0.0);\n", src);
            break;
          case 3:
            add(s, "    c = vec4(a_tex%d.xyz, 1.0);\n", src);
            break;
          case 4:
            add(s, "    c = a_tex%d;\n", src);
            break;
          default:
            add(s, "    c = vec4(a_tex%d.xy, 1.0, 0.0);\n", src);
            break;
        }
      }
    } else if (gen == 1) {
      s += "    c = vec4(n, 1.0);\n";
    } else if (gen == 2) {
      s += "    c = vec4(eye, 1.0);\n";
    } else {
      // e runs from the eye to the vertex, and a viewer at infinity gives +z for every vertex.
      s += k.local_viewer ? "    vec3 e = normalize(eye);\n" : "    vec3 e = vec3(0.0, 0.0, 1.0);\n";
      s += "    vec3 nn = dot(n, n) > 0.0 ? normalize(n) : n;\n";
      // Reflects e about the normal: e = (0, 0, 1) and nn = (0, 0, -1) have a dot product of -1,
      // so r = (0, 0, -1), straight back to the viewer.
      s += "    vec3 r = e - 2.0 * dot(nn, e) * nn;\n";
      // Generator 3 passes the reflection vector on; higher values map its x and y from -1..1 to
      // 0..1 with y flipped, so (0, 0, -1) lands in the middle at (0.5, 0.5).
      if (gen == 3)
        s += "    c = vec4(r, 1.0);\n";
      else
        s += "    c = vec4(r.x * 0.5 + 0.5, -r.y * 0.5 + 0.5, 1.0, 0.0);\n";
    }
    // Only the low three bits decide whether the matrix applies; other flags in the value do not
    // switch it on.
    if (k.tex_transform[st] & 7) add(s, "    c = u_tex_matrix[%d] * c;\n", st);
    add(s, "    v_tex%d = c;\n  }\n", st);
  }
  // Point size.
  s += k.has_psize ? "  float ps = a_psize;\n" : "  float ps = u_point_params[0].x;\n";
  // Shrinks points with distance from the eye. With factors (0, 0, 1), a distance of 2, a size of
  // 1 and a scale of 600, the result is 600 * sqrt(1 / 4) = 300. Pre-transformed vertices skip
  // this.
  if (k.point_scale && !k.rhw)
    s += "  float de = length(eye);\n"
         "  vec4 pc = u_point_params[1];\n"
         "  ps = u_point_params[0].w * ps * sqrt(1.0 / max(pc.x + pc.y * de + pc.z * de * de, 1e-6));\n";
  // The limits apply after scaling, so they also bound sizes supplied per vertex.
  s += "  gl_PointSize = clamp(ps, u_point_params[0].y, u_point_params[0].z);\n";
  // Must stay last, because fog and generated coordinates above rely on the position before it is
  // adjusted.
  add_position_fixup(s, clip_control);
  s += "}\n";
  return s;
}

namespace {

// Turns a stage argument into GLSL: the selected register, then its modifiers, then the swizzle.
// TA_TEXTURE with TA_COMPLEMENT on the colour side gives "(vec4(1.0) - tex).rgb".
std::string arg_expression(uint8_t arg, int stage, bool alpha) {
  std::string v;
  switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE:
      v = "diffuse";
      break;
    case TA_CURRENT:
      v = "current";
      break;
    case TA_TEXTURE:
      v = "tex";
      break;
    case TA_TFACTOR:
      v = "u_texture_factor";
      break;
    case TA_SPECULAR:
      v = "specular";
      break;
    case TA_TEMP:
      v = "temp";
      break;
    case TA_CONSTANT: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "u_stage_constant[%d]", stage);
      v = buf;
      break;
    }
    default:
      v = "current";
      break;
  }
  // Replication comes before the complement, so with both flags the result is one minus alpha in
  // every channel.
  if (arg & TA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  if (arg & TA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return v + (alpha ? ".a" : ".rgb");
}

// One operation on rgb (alpha false) or a; empty for DISABLE.
std::string op_expression(uint8_t op, int stage, bool alpha, uint8_t a0, uint8_t a1, uint8_t a2) {
  // All three arguments are built even when the operation uses fewer. The returned text has no
  // outer brackets, so the caller must place it where that does no harm, as an argument of clamp.
  std::string x0 = arg_expression(a0, stage, alpha), x1 = arg_expression(a1, stage, alpha),
              x2 = arg_expression(a2, stage, alpha);
  const char* sw = alpha ? ".a" : ".rgb";
  // A factor of 1 selects the first argument and 0 the second; 0.25 takes a quarter of the first
  // and three quarters of the second.
  auto blend = [&](const std::string& factor) { return x1 + " * " + factor + " + " + x2 + " * (1.0 - " + factor + ")"; };
  switch (op) {
    case TOP_SELECTARG1:
      return x1;
    case TOP_SELECTARG2:
      return x2;
    case TOP_MODULATE:
      return x1 + " * " + x2;
    case TOP_MODULATE2X:
      return x1 + " * " + x2 + " * 2.0";
    case TOP_MODULATE4X:
      return x1 + " * " + x2 + " * 4.0";
    case TOP_ADD:
      return x1 + " + " + x2;
    // Subtracting 0.5 makes mid grey the neutral value: 0.7 + 0.5 - 0.5 leaves 0.7.
    case TOP_ADDSIGNED:
      return x1 + " + " + x2 + " - 0.5";
    case TOP_ADDSIGNED2X:
      return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case TOP_SUBTRACT:
      return x1 + " - " + x2;
    // Approaches white without passing it: 0.5 and 0.5 give 1.0 - 0.25 = 0.75.
    case TOP_ADDSMOOTH:
      return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case TOP_BLENDDIFFUSEALPHA:
      return blend("diffuse.a");
    case TOP_BLENDTEXTUREALPHA:
      return blend("tex.a");
    case TOP_BLENDFACTORALPHA:
      return blend("u_texture_factor.a");
    // The first argument counts as already multiplied by its alpha, so only the second is
    // weighted.
    case TOP_BLENDTEXTUREALPHAPM:
      return x1 + " + " + x2 + " * (1.0 - tex.a)";
    case TOP_BLENDCURRENTALPHA:
      return blend("current.a");
    case TOP_PREMODULATE:
      return x1;
    // The four mixed operations combine the colour and alpha of the first argument, which has
    // meaning for rgb only; on the alpha side they pass that argument through.
    case TOP_MODULATEALPHA_ADDCOLOR:
      return alpha ? x1 : x1 + " + " + arg_expression(a1, stage, true) + " * " + x2;
    case TOP_MODULATECOLOR_ADDALPHA:
      return alpha ? x1 : x1 + " * " + x2 + " + " + arg_expression(a1, stage, true);
    case TOP_MODULATEINVALPHA_ADDCOLOR:
      return alpha ? x1 : "(1.0 - " + arg_expression(a1, stage, true) + ") * " + x2 + " + " + x1;
    case TOP_MODULATEINVCOLOR_ADDALPHA:
      return alpha ? x1 : "(vec3(1.0) - " + x1 + ") * " + x2 + " + " + arg_expression(a1, stage, true);
    // Expands both colours from 0..1 to -1..1 before the dot product, so (0.5, 0.5, 1) with itself
    // gives 1. The arguments are rebuilt as rgb because the alpha side needs the three-component
    // product too.
    case TOP_DOTPRODUCT3: {
      std::string d = "dot((" + arg_expression(a1, stage, false) + " - 0.5) * 2.0, (" +
                      arg_expression(a2, stage, false) + " - 0.5) * 2.0)";
      return alpha ? d : "vec3(" + d + ")";
    }
    case TOP_MULTIPLYADD:
      return x0 + " + " + x1 + " * " + x2;
    // The extra argument is the weight: 1 gives the first argument and 0 the second.
    case TOP_LERP:
      return x0 + " * " + x1 + " + (" + (alpha ? "1.0" : "vec3(1.0)") + " - " + x0 + ") * " + x2;
    // An operation not listed keeps the running value.
    default:
      return std::string("current") + sw;
  }
}

const char* sampler_type(uint8_t kind) {
  return kind == 2 ? "samplerCube" : (kind == 3 ? "sampler3D" : "sampler2D");
}

// value is GLSL text pasted into the comparison, and func indexes the operator table, so the CMP_
// values must keep the table's order.
void add_alpha_test(std::string& s, uint8_t func, const char* value) {
  static const char* ops[9] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
  // A test that always passes, or a value outside the range, emits no code.
  if (func < CMP_NEVER || func >= CMP_ALWAYS) return;
  // Direct3D compares 8-bit alpha values.
  if (func == CMP_NEVER)
    add(s, "  discard;\n");
  else
    add(s, "  if (!(floor(clamp(%s, 0.0, 1.0) * 255.0 + 0.5) %s u_alpha_ref)) discard;\n", value, ops[func]);
}

}  // namespace

std::string uber_pixel_source(const ff_pixel_key& k) {
  std::string s = "#version 330 core\n";
  s += k.flat ? "flat in vec4 v_color0;\nflat in vec4 v_color1;\n" : "in vec4 v_color0;\nin vec4 v_color1;\n";
  add_tex_varyings(s, "in");
  s += "uniform vec4 u_texture_factor;\nuniform vec4 u_fog_color;\nuniform vec4 u_fog_params;\n";
  s += "uniform float u_alpha_ref;\nuniform vec4 u_bump_matrix[8];\nuniform vec4 u_stage_constant[8];\n";
  // A sampler exists only for a textured stage, and its name carries the stage number that the
  // lookups below use.
  for (int i = 0; i < k.stage_count; ++i)
    if (k.stages[i].texture_kind) add(s, "uniform %s s%d;\n", sampler_type(k.stages[i].texture_kind), i);
  s += "out vec4 frag_color;\n";
  s += "void main() {\n";
  s += "  vec4 diffuse = v_color0;\n  vec4 specular = v_color1;\n";
  // current starts as the diffuse colour, so a key with no stages outputs exactly that.
  s += "  vec4 current = diffuse;\n  vec4 temp = vec4(0.0);\n  vec4 tex;\n  vec2 bump = vec2(0.0);\n";
  for (int i = 0; i < k.stage_count; ++i) {
    const ff_stage_key& st = k.stages[i];
    add(s, "  // stage %d\n", i);
    if (k.point_sprite)
      s += "  {\n    vec4 c = vec4(gl_PointCoord, 0.0, 1.0);\n";
    else
      add(s, "  {\n    vec4 c = v_tex%d;\n", i);
    // bump was filled by the stage just before; stages that follow any other operation ignore it.
    if (i > 0 && (k.stages[i - 1].color_op == TOP_BUMPENVMAP || k.stages[i - 1].color_op == TOP_BUMPENVMAPLUMINANCE))
      s += "    c.xy += bump;\n";
    if (st.texture_kind == 0) {
      // A stage without texture reads opaque white: modulating by it keeps
      // the lit or vertex colour (and alpha, under an alpha modulate).
      s += "    tex = vec4(1.0);\n";
    } else if (st.texture_kind == 1) {
      // Divides by the last coordinate in use: for a count of 3, c = (2, 4, 2, 1) samples at (1,
      // 2).
      if (st.projected && st.coord_count >= 2) {
        const char* q = st.coord_count == 2 ? "y" : (st.coord_count == 3 ? "z" : "w");
        add(s, "    tex = texture(s%d, c.xy / c.%s);\n", i, q);
      } else {
        add(s, "    tex = texture(s%d, c.xy);\n", i);
      }
    } else {
      if (st.projected && st.coord_count == 4)
        add(s, "    tex = texture(s%d, c.xyz / c.w);\n", i);
      else
        add(s, "    tex = texture(s%d, c.xyz);\n", i);
    }
    s += "  }\n";
    if (st.color_op == TOP_BUMPENVMAP || st.color_op == TOP_BUMPENVMAPLUMINANCE) {
      // du, dv through the stage's 2x2 matrix offset the next stage's lookup.
      add(s, "  bump = vec2(tex.r * u_bump_matrix[%d].x + tex.g * u_bump_matrix[%d].z,\n"
             "              tex.r * u_bump_matrix[%d].y + tex.g * u_bump_matrix[%d].w);\n",
          i, i, i, i);
      // A bump stage yields only the offset, so current and temp pass through unchanged.
      continue;
    }
    // Colour and alpha go into separate locals before the register is written, so both expressions
    // see the values from before this stage.
    std::string rgb = op_expression(st.color_op, i, false, st.color_arg0, st.color_arg1, st.color_arg2);
    std::string a = st.alpha_op == TOP_DISABLE
                        ? std::string("current.a")
                        : op_expression(st.alpha_op, i, true, st.alpha_arg0, st.alpha_arg1, st.alpha_arg2);
    const char* dest = st.result_temp ? "temp" : "current";
    // Every stage saturates its result: 0.8 * 0.9 doubled is 1.44 and is stored as 1, so a later
    // stage cannot recover the excess.
    add(s, "  {\n    vec3 rgb = clamp(%s, 0.0, 1.0);\n", rgb.c_str());
    add(s, "    float a = clamp(%s, 0.0, 1.0);\n", a.c_str());
    add(s, "    %s = vec4(rgb, a);\n  }\n", dest);
  }
  // Specular joins after the last stage and before fog, so fog covers the highlight as well; alpha
  // is left alone.
  if (k.specular_add) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  // Mode 1 takes the factor computed per vertex; the others treat v_fog as a distance and work out
  // the factor per pixel.
  if (k.fog_mode) {
    if (k.fog_mode == 1)
      s += "  float f = v_fog;\n";
    else if (k.fog_mode == 2)
      s += "  float f = exp(-v_fog * u_fog_params.z);\n";
    else if (k.fog_mode == 3)
      s += "  float f = exp(-(v_fog * u_fog_params.z) * (v_fog * u_fog_params.z));\n";
    else
      s += "  float f = (u_fog_params.y - v_fog) / max(u_fog_params.y - u_fog_params.x, 1e-6);\n";
    // A factor of 1 keeps the pixel and 0 gives pure fog colour. Alpha stays out of it, so the
    // alpha test below sees the stage result.
    s += "  current.rgb = mix(u_fog_color.rgb, current.rgb, clamp(f, 0.0, 1.0));\n";
  }
  add_alpha_test(s, k.alpha_func, "current.a");
  s += "  frag_color = current;\n}\n";
  return s;
}

// The prefix goes ahead of the user's text because #version must come first. The #line directive
// makes compiler messages count from the user's own lines.
std::string user_vertex_prefix() {
  std::string s = "#version 330 core\n";
  s += attributes;
  s += "uniform vec4 vc[256];\nuniform vec4 u_pos_fixup;\nuniform vec4 u_clip_planes[6];\n";
  s += instance_attributes;
  s += varyings_out(false);
  add_tex_varyings(s, "out");
  s += "#line 1\n";
  return s;
}

// Closes the user's text with a main that sets every varying to a default, then calls the entry,
// so a program may write only the varyings it needs. A null or empty entry means vs_main.
std::string user_vertex_suffix(uint8_t clip_mask, bool clip_control, const char* entry) {
  std::string s = "\n";
  if (clip_mask) s += "out float gl_ClipDistance[6];\n";
  s += "void main() {\n  v_color0 = vec4(1.0);\n  v_color1 = vec4(0.0);\n";
  for (int i = 0; i < 8; ++i) add(s, "  v_tex%d = vec4(0.0);\n", i);
  s += "  v_fog = 1.0;\n";
  add(s, "  %s();\n", entry && entry[0] ? entry : "vs_main");
  // Clip planes of programmable vertex processing are in clip space.
  for (int i = 0; i < 6; ++i)
    if (clip_mask & (1 << i)) add(s, "  gl_ClipDistance[%d] = dot(gl_Position, u_clip_planes[%d]);\n", i, i);
  // Follows the clip distances, which need the position as the user's program left it.
  add_position_fixup(s, clip_control);
  s += "}\n";
  return s;
}

// Declares the same smooth varyings as the user vertex prefix, so the two prefixes must change
// together.
std::string user_pixel_prefix() {
  std::string s = "#version 330 core\n";
  s += "in vec4 v_color0;\nin vec4 v_color1;\n";
  add_tex_varyings(s, "in");
  s += "uniform vec4 pc[32];\nuniform float u_alpha_ref;\nout vec4 frag_color;\n";
  // The viewport in pixels (x, y, width, height; row 0 the top, as
  // gl_FragCoord counts here): a pixel program finds its place on the
  // screen without a varying for it.
  s += "uniform vec4 u_viewport;\n";
  s += "#line 1\n";
  return s;
}

// The entry must return the colour as a vec4; main applies the alpha test to it and writes
// frag_color. A null or empty name means ps_main.
std::string user_pixel_suffix(uint8_t alpha_func, const char* entry) {
  std::string s = "\nvoid main() {\n";
  add(s, "  vec4 c = %s();\n", entry && entry[0] ? entry : "ps_main");
  add_alpha_test(s, alpha_func, "c.a");
  s += "  frag_color = c;\n}\n";
  return s;
}

// Mixes in every raw byte of the key by XOR and multiply, with unsigned wraparound. Padding bytes
// count too, so a key must have them set to a fixed value before its fields are filled, or equal
// states hash apart.
size_t program_key_hash::operator()(const program_key& k) const {
  const auto* p = reinterpret_cast<const unsigned char*>(&k);
  size_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Compares the same bytes that the hash reads, so keys that are equal here also share a hash.
bool program_key_equal::operator()(const program_key& a, const program_key& b) const {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
