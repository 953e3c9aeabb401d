// The terrain effect: the land of the near patches lit by the sun with the
// three shadow cascades or without them, the sea floor under water with
// the caustic pattern, the sea floor for the chart's picture, and the foam
// line along the shores for the shore map.
//
// Patch vertices carry the position (altitude above the datum; g_mWorld
// lifts them by the floating origin), the normal, the coordinate into the
// land volume texture (u, v and the rule's slice) and the earth-curvature
// drop at the vertex (m, taken off the height). The normal volumes
// (g_BumpTexture, g_DenseBumpTexture) hold a rule's bumps in its slice;
// the dense volumes repeat dense_scale times a metre. Shadow
// maps hold the light-space depth (z / w) in red; 0 where nothing was
// drawn. g_LightDir is the direction the light travels; positions are in
// world axes (floating-origin metres).
parameter texture g_VolumeTexture volume
parameter texture g_VolumeDense volume
parameter vector g_LightDir
parameter vector g_LightAmbient
parameter vector g_LightDiffuse
parameter vector FogColor
parameter float fog_air
parameter float fog_max
parameter float fog_alt
parameter vector g_ViewPosition
parameter vector g_WindDir
parameter float dense_alt
parameter float dense_scale
parameter texture g_ShadowTexture0 2d
parameter texture g_ShadowTexture1 2d
parameter texture g_ShadowTexture2 2d
parameter texture g_BumpTexture volume
parameter texture g_DenseBumpTexture volume
parameter float water_alt
parameter texture g_CausticTexture 2d
parameter texture g_ShadowTexture3 2d
parameter matrix g_mShadowViewProjection3
parameter matrix g_mShadowViewProjection0
parameter matrix g_mShadowViewProjection1
parameter matrix g_mShadowViewProjection2
parameter matrix g_mWorldViewProjection
parameter matrix g_mWorld
parameter matrix cau_mat
// Tint of the deep floor in the chart's picture, by its alpha (0: none).
parameter vector DeepColor

// Above water with the shadow cascades.
technique ShadedScene
  pass vertex=land_vs pixel=shaded_ps

// Above water without shadows.
technique SimpleScene
  pass vertex=land_vs pixel=simple_ps

// The sea floor seen under water.
technique BottomScene
  pass vertex=land_vs pixel=bottom_ps

// The sea floor in the chart instrument's picture.
technique BottomSceneMap
  pass vertex=land_vs pixel=bottom_map_ps

// The foam line where the waves meet the land.
technique ShoresScene
  pass vertex=land_vs pixel=shores_ps

@common
// A position seen through a shadow map: 1 lit, 0 in shadow, -1 outside the
// map. A texel that holds 0 had no caster drawn into it.
float shadow_term(sampler2D map, vec4 p) {
  if (p.w <= 0.0) return -1.0;
  vec3 q = p.xyz / p.w;
  vec2 uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || q.z > 1.0) return -1.0;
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
void land_vs() {
  vec4 p = vec4(a_position.x, a_position.y - a_tex1.x, a_position.z, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = a_tex0;
  v_tex1 = g_mWorld * p;
  vec3 n = mat3(g_mWorld) * a_normal;
  v_tex2 = vec4(length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0), 0.0);
  v_tex3 = a_tex1;
  v_tex4 = g_mShadowViewProjection0 * p;
  v_tex5 = g_mShadowViewProjection1 * p;
  v_tex6 = g_mShadowViewProjection2 * p;
  v_tex7 = g_mShadowViewProjection3 * p;
}

@pixel
float view_distance() { return distance(v_tex1.xyz, g_ViewPosition.xyz); }

// Near the camera and while it is low, the dense detail volume and its
// bumps roughen the land: 1 close by, 0 from ten times dense_alt away.
float detail_weight() {
  float reach = max(10.0 * dense_alt, 1.0);
  return clamp(1.0 - view_distance() / reach, 0.0, 1.0);
}

// The dense volume's coordinate: world metres times dense_scale, in the
// rule's slice.
vec3 dense_coordinate() {
  float scale = dense_scale > 0.0 ? dense_scale : 1.0;
  return vec3(v_tex1.xz * scale, v_tex0.z);
}

vec3 land_colour() {
  vec3 base = texture(g_VolumeTexture, v_tex0.xyz).rgb;
  float w = detail_weight();
  if (w > 0.0) {
    vec3 detail = texture(g_VolumeDense, dense_coordinate()).rgb;
    base = mix(base, clamp(base * detail * 2.0, 0.0, 1.0), w);
  }
  return base;
}

vec3 land_normal() {
  vec3 n = normalize(v_tex2.xyz);
  vec3 coarse = texture(g_BumpTexture, v_tex0.xyz).rgb * 2.0 - 1.0;
  vec3 fine = texture(g_DenseBumpTexture, dense_coordinate()).rgb * 2.0 - 1.0;
  vec2 tilt = 0.15 * coarse.xy + 0.25 * detail_weight() * fine.xy;
  return normalize(n + vec3(tilt.x, 0.0, tilt.y));
}

vec3 lit(vec3 colour, vec3 n, float shadow) {
  float sun = max(dot(n, -normalize(g_LightDir.xyz)), 0.0) * shadow;
  return colour * (g_LightAmbient.rgb + g_LightDiffuse.rgb * sun);
}

// Exponential fog with the layer: fog_air inside it, up to fog_max above
// its top, and for a line of sight that crosses the top a visibility by
// the share of the line inside the layer.
vec3 fogged_in_air(vec3 colour) {
  float top = fog_alt;
  float he = v_tex1.y, hc = g_ViewPosition.y;
  float high = max(fog_max, fog_air);
  float visibility;
  if (min(he, hc) >= top) {
    visibility = high;
  } else if (max(he, hc) <= top) {
    visibility = fog_air;
  } else {
    float h = abs(he - hc);
    float inside = max(min(h, top - min(he, hc)), 1.0);
    visibility = min(fog_air * h / inside, high);
  }
  float f = exp(-2.3 * view_distance() / max(visibility, 1.0));
  return mix(FogColor.rgb, colour, f);
}

// Under water fog_air holds the water's visibility.
vec3 fogged_in_water(vec3 colour) {
  float f = exp(-2.3 * view_distance() / max(fog_air, 1.0));
  return mix(FogColor.rgb, colour, f);
}

float cascade_shadow() {
  float s = shadow_term(g_ShadowTexture0, v_tex4);
  if (s < 0.0) s = shadow_term(g_ShadowTexture1, v_tex5);
  if (s < 0.0) s = shadow_term(g_ShadowTexture2, v_tex6);
  return s < 0.0 ? 1.0 : s;
}

vec3 floor_colour(bool caustics) {
  vec3 n = land_normal();
  float shadow = shadow_term(g_ShadowTexture3, v_tex7);
  if (shadow < 0.0) shadow = 1.0;
  vec3 colour = lit(land_colour(), n, shadow);
  float depth = water_alt - v_tex1.y;
  if (caustics && depth > 0.0) {
    vec2 uv = (cau_mat * vec4(v_tex1.xyz, 1.0)).xy;
    float strength = clamp(1.0 - depth / 30.0, 0.0, 1.0) * max(n.y, 0.0) * shadow;
    colour += texture(g_CausticTexture, uv).rgb * strength * g_LightDiffuse.rgb;
  }
  return colour;
}

vec4 shaded_ps() { return vec4(fogged_in_air(lit(land_colour(), land_normal(), cascade_shadow())), 1.0); }

vec4 simple_ps() { return vec4(fogged_in_air(lit(land_colour(), land_normal(), 1.0)), 1.0); }

vec4 bottom_ps() { return vec4(fogged_in_water(floor_colour(true)), 1.0); }

vec4 bottom_map_ps() {
  vec3 colour = floor_colour(false);
  float depth = max(water_alt - v_tex1.y, 0.0);
  return vec4(mix(colour, DeepColor.rgb, clamp(depth / 200.0, 0.0, 1.0) * DeepColor.a), 1.0);
}

// White where the land meets the water line, strongest on shores the wind
// blows onto, broken up by the bump texture. The band reaches 1.5 m either
// side of the troughs (the shore map's draw leaves out land below it).
vec4 shores_ps() {
  float foam = clamp(1.0 - abs(v_tex1.y - water_alt) / 1.5, 0.0, 1.0);
  vec3 n = normalize(v_tex2.xyz);
  vec2 wind = g_WindDir.xz;
  float onshore = 0.5;
  if (dot(wind, wind) > 0.0 && dot(n.xz, n.xz) > 0.0)
    onshore = 0.5 + 0.5 * max(dot(normalize(n.xz), -normalize(wind)), 0.0);
  float breakup = 0.6 + 0.4 * texture(g_BumpTexture, vec3(v_tex1.xz * 0.05, v_tex0.z)).r;
  float a = foam * onshore * breakup;
  return vec4(a, a, a, a);
}
