// The mesh effect: near models and ground pieces lit by the sun with three
// shadow cascades (and a fourth, far region), an optional bump and
// reflection variant, flat ground pieces, the underwater variant with
// caustics, and the depth and height passes.
//
// Matrices take the model's own positions: g_mWorld places them, the
// g_mShadowViewProjection0..3 take them into the light's clip space of each
// shadow region, g_mWorldViewProjection into the camera's. Shadow maps hold
// the light-space depth (z / w) in their red channel, as PrepareShadow
// writes it, never below a smallest positive depth: a map texel of 0 or
// less holds no caster (the passes clear to 0) and shades nothing. Directions and positions given by the scene are in world axes
// (floating-origin metres); g_LightDir is the direction the light travels.
//
// Varyings: v_tex0 texture coordinate, v_tex1 world position, v_tex2
// normal, v_tex3 tangent, v_tex4 binormal (world axes), v_tex5..7 the
// position in shadow regions 0..2, v_color1 in region 3.
parameter matrix g_mShadowViewProjection0
parameter matrix g_mShadowViewProjection1
parameter matrix g_mShadowViewProjection2
parameter matrix g_mShadowViewProjection3
parameter matrix g_mWorldViewProjection
parameter matrix g_mWorld
parameter bool is_flat
parameter bool use_shadow
parameter vector MaterialColor
parameter texture g_MeshTexture 2d
parameter texture g_BumpTexture 2d
parameter float g_alpha
parameter texture g_ReflectTexture cube
parameter float bump_scale
parameter float reflect_scale
parameter vector g_ambient
parameter vector FogColor
parameter float fog_air
parameter float fog_max
parameter float fog_alt
parameter vector3 g_LightDir
parameter vector g_LightAmbient
parameter vector g_LightDiffuse
parameter vector3 g_ViewPosition
parameter texture g_ShadowTexture0 2d
parameter texture g_ShadowTexture1 2d
parameter texture g_ShadowTexture2 2d
parameter float water_alt
parameter matrix cau_mat
parameter texture g_CausticTexture 2d
parameter texture g_ShadowTexture3 2d

// The main pass with shadows: the technique the scene selects by default.
technique MeshUseShadow
  pass vertex=mesh_vs pixel=shadowed_ps

// With the set-effect bump map and reflection.
technique MeshUseShadow2
  pass vertex=mesh_vs pixel=bumped_ps

// Flat ground pieces: lit as level ground, the bump map as fine relief.
technique MeshUseShadow3
  pass vertex=mesh_vs pixel=flat_ps

// Under water: the sea's caustic pattern over everything below the surface.
technique MeshCasutic
  pass vertex=mesh_vs pixel=caustic_ps

// Depth of the shadow casters as the light sees them.
technique PrepareShadow
  pass vertex=depth_vs pixel=depth_ps

// World height of the surfaces below plus 5000 m, for the height grids.
technique PrepareHeight
  pass vertex=height_vs pixel=height_ps

@common
// A position seen through a shadow map: 1 lit, 0 in shadow; -1 outside
// the map.
float shadow_term(sampler2D map, vec4 p) {
  if (p.w <= 0.0) return -1.0;
  vec3 q = p.xyz / p.w;
  vec2 uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || q.z > 1.0) return -1.0;
  // A small bias against self-shadowing acne; four taps soften the edge.
  vec2 texel = 1.0 / vec2(textureSize(map, 0));
  float lit = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * texel;
    float caster = texture(map, uv + o).r;
    lit += (caster <= 0.0 || q.z - 0.002 <= caster) ? 0.25 : 0.0;
  }
  return lit;
}

@vertex
void mesh_vs() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = a_tex0;
  v_tex1 = g_mWorld * p;
  v_tex2 = vec4(normalize(mat3(g_mWorld) * a_normal), 0.0);
  v_tex3 = vec4(mat3(g_mWorld) * a_tex1.xyz, 0.0);
  v_tex4 = vec4(mat3(g_mWorld) * a_tex2.xyz, 0.0);
  v_tex5 = g_mShadowViewProjection0 * p;
  v_tex6 = g_mShadowViewProjection1 * p;
  v_tex7 = g_mShadowViewProjection2 * p;
  v_color1 = g_mShadowViewProjection3 * p;
}

void depth_vs() {
  gl_Position = g_mWorldViewProjection * vec4(a_position.xyz, 1.0);
  v_tex0 = gl_Position;
}

void height_vs() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex1 = g_mWorld * p;
}

@pixel
// The nearest region whose map holds the point decides.
float shadow_at() {
  if (!use_shadow) return 1.0;
  float s = shadow_term(g_ShadowTexture0, v_tex5);
  if (s < 0.0) s = shadow_term(g_ShadowTexture1, v_tex6);
  if (s < 0.0) s = shadow_term(g_ShadowTexture2, v_tex7);
  if (s < 0.0) s = shadow_term(g_ShadowTexture3, v_color1);
  return s < 0.0 ? 1.0 : s;
}

vec3 fogged(vec3 colour) {
  if (fog_air <= 0.0) return colour;
  float d = distance(v_tex1.xyz, g_ViewPosition);
  // Visibilities (a tenth left): fog_air in the fog layer, fog_max above
  // its top.
  float visibility = v_tex1.y < fog_alt ? fog_air : max(fog_max, fog_air);
  float f = exp(-2.3 * d / visibility);
  return mix(FogColor.rgb, colour, f);
}

vec4 lit(vec3 n, float shadow) {
  vec4 base = MaterialColor * texture(g_MeshTexture, v_tex0.xy);
  float diffuse = max(dot(n, -normalize(g_LightDir)), 0.0) * shadow;
  vec3 light = g_LightAmbient.rgb + g_ambient.rgb + g_LightDiffuse.rgb * diffuse;
  return vec4(fogged(base.rgb * light), base.a);
}

vec3 surface_normal() {
  return is_flat ? vec3(0.0, 1.0, 0.0) : normalize(v_tex2.xyz);
}

vec4 shadowed_ps() {
  return lit(surface_normal(), shadow_at());
}

vec4 bumped_ps() {
  vec3 n = normalize(v_tex2.xyz);
  vec3 t = normalize(v_tex3.xyz - n * dot(v_tex3.xyz, n) + vec3(1e-6, 0.0, 0.0));
  vec3 b = cross(n, t);
  vec3 m = texture(g_BumpTexture, v_tex0.xy).rgb * 2.0 - 1.0;
  vec3 bumped = normalize(t * m.x + b * m.y + n * max(m.z, 0.05));
  n = normalize(mix(n, bumped, bump_scale));
  vec4 c = lit(n, shadow_at());
  vec3 eye = normalize(v_tex1.xyz - g_ViewPosition);
  vec3 sky = texture(g_ReflectTexture, reflect(eye, n)).rgb;
  return vec4(mix(c.rgb, fogged(sky), reflect_scale), c.a);
}

vec4 flat_ps() {
  vec3 relief = texture(g_BumpTexture, v_tex1.xz * 0.25).rgb * 2.0 - 1.0;
  vec3 n = normalize(vec3(0.0, 1.0, 0.0) + vec3(relief.x, 0.0, relief.y) * 0.2);
  return lit(n, shadow_at());
}

vec4 caustic_ps() {
  vec4 c = lit(surface_normal(), 1.0);
  float depth = water_alt - v_tex1.y;
  if (depth > 0.0) {
    vec2 uv = (cau_mat * vec4(v_tex1.xyz, 1.0)).xy;
    float strength = clamp(1.0 - depth / 30.0, 0.0, 1.0);
    c.rgb += texture(g_CausticTexture, uv).rgb * strength * max(dot(surface_normal(), vec3(0.0, 1.0, 0.0)), 0.0);
  }
  return c;
}

vec4 depth_ps() {
  // A caster on the light's near plane still counts as one.
  float z = max(v_tex0.z / v_tex0.w, 1.0e-7);
  return vec4(z, z, z, 1.0);
}

// The height grids hold 5000 m above the world height, so that 0 (the
// cleared texel) lies far below any surface.
vec4 height_ps() {
  float h = v_tex1.y + 5000.0;
  return vec4(h, h, h, 1.0);
}
