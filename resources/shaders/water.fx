// The water effect: the sea surface (the wave mesh) and the flat water
// tiles, each with or without the reflection and refraction maps, seen
// from above or from under the surface.
//
// The wave mesh's vertices carry their position, normal and foam (texture
// coordinate 0, u). The flat water tiles are land patches: their vertex
// heights are the ground's altitude, so the tile program lays them flat on
// the water and keeps the depth of the ground below it. The reflection
// and refraction maps and the shore foam map are pictures of the camera's
// own view, sampled where the pixel lies on the screen. g_LightDir is the
// direction the light travels; positions are in world axes.
//
// The sea's tiles come as instanced draws (tile_places 1): instance i is
// moved by (vc[i].x, 0, vc[i].y) from g_mWorld's place and has the bump
// scale vc[i].z; every other draw has bump_scale.
parameter float bump_strength
parameter float bump_resolution
parameter float bump_time
parameter float bump_scale
parameter float k_phong
parameter texture g_FoamTexture 2d
parameter texture g_BumpTexture 2d
parameter texture g_Refraction 2d
parameter texture g_Reflection 2d
parameter texture g_FoamMap 2d
parameter vector g_LightDir
parameter vector g_LightAmbient
parameter vector g_LightDiffuse
parameter vector DeepColor
parameter vector ShallowColor
parameter vector SkyColor
parameter vector FogColor
parameter float fog_distance
parameter float k_fresnell
parameter float p_fresnell
parameter float e_fresnell
parameter float k_cos
parameter vector g_ViewPosition
parameter vector g_FoamPosition
parameter float sea_bottom
parameter float tide_alt
parameter matrix g_mWorldViewProjection
parameter matrix g_mWorld
parameter float tile_places

technique RefRefScene
  pass vertex=wave_vs pixel=refref_ps

technique ReflectScene
  pass vertex=wave_vs pixel=reflect_ps

technique RefractScene
  pass vertex=wave_vs pixel=refract_ps

technique ShadedScene
  pass vertex=wave_vs pixel=shaded_ps

technique FlatRefRefScene
  pass vertex=flat_vs pixel=flat_refref_ps

technique FlatReflectScene
  pass vertex=flat_vs pixel=flat_reflect_ps

technique FlatRefractScene
  pass vertex=flat_vs pixel=flat_refract_ps

technique FlatShadedScene
  pass vertex=flat_vs pixel=flat_shaded_ps

@common
@vertex
// Two inputs a pixel: the rasteriser keeps a set of interpolation
// coefficients per input for every triangle it bins, and the sea hands it
// millions. v_tex0 = world position and, in w, the wave's foam or the flat
// water's depth of the ground below; v_tex1 = normal and, in w, the bump
// scale. The screen position comes from gl_FragCoord.
void wave_vs() {
  vec4 place = tile_places > 0.5 ? vc[gl_InstanceID] : vec4(0.0, 0.0, bump_scale, 0.0);
  vec4 p = vec4(a_position.x + place.x, a_position.y, a_position.z + place.y, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = vec4((g_mWorld * p).xyz, a_tex0.x);
  vec3 n = mat3(g_mWorld) * a_normal;
  v_tex1 = vec4(length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0), place.z);
}

void flat_vs() {
  vec4 p = vec4(a_position.x, 0.0, a_position.z, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = vec4((g_mWorld * p).xyz, tide_alt - a_position.y);
  v_tex1 = vec4(0.0, 1.0, 0.0, bump_scale);
}

@pixel
// Where the pixel lies in the viewport, 0..1 from the top left, measured
// to the pixel's centre as the vertex's clip position would give it (the
// device shifts the picture by half a pixel against GL's centres).
vec2 screen_uv() { return (gl_FragCoord.xy - u_viewport.xy - 0.5) / u_viewport.zw; }

// Two layers of the bump texture drifting apart tilt the surface.
vec3 rippled(vec3 n) {
  vec2 uv = v_tex0.xz * bump_resolution * v_tex1.w;
  vec3 a = texture(g_BumpTexture, uv + vec2(bump_time, 0.37 * bump_time)).rgb * 2.0 - 1.0;
  vec3 b = texture(g_BumpTexture, 1.93 * uv - vec2(0.61 * bump_time, bump_time)).rgb * 2.0 - 1.0;
  vec2 slope = 0.5 * (a.xy + b.xy) * bump_strength;
  return normalize(n + vec3(slope.x, 0.0, slope.y));
}

vec4 water(bool with_reflection, bool with_refraction, bool flat_water) {
  vec3 w = v_tex0.xyz;
  vec3 eye = g_ViewPosition.xyz - w;
  float dist = length(eye);
  vec3 v = dist > 0.0 ? eye / dist : vec3(0.0, 1.0, 0.0);
  vec3 n = normalize(v_tex1.xyz);
  // Seen from under water the surface faces down.
  if (dot(v, n) < 0.0) n = -n;
  n = rippled(n);
  float c = max(dot(n, v), k_cos);
  // More of the sky is mirrored the flatter the line of sight; under
  // water (p_fresnell above 1) the surface turns into a mirror sooner.
  float exponent = max(e_fresnell / (2.0 * max(p_fresnell, 0.01)), 0.5);
  float fresnel = clamp(k_fresnell * pow(clamp(1.0 - c, 0.0, 1.0), exponent), 0.0, 1.0);

  vec2 uv = screen_uv();
  vec2 shift = 0.03 * n.xz;
  vec3 reflected = with_reflection ? texture(g_Reflection, uv + shift).rgb : SkyColor.rgb;
  vec3 body;
  if (flat_water) {
    // Flat water shows its floor where it is shallow.
    float clear = exp(-max(v_tex0.w, 0.0) * sea_bottom);
    body = mix(DeepColor.rgb, ShallowColor.rgb, clear);
  } else {
    body = mix(ShallowColor.rgb, DeepColor.rgb, c);
  }
  if (with_refraction) body = mix(texture(g_Refraction, uv - shift).rgb, body, 0.25);

  vec3 colour = mix(body, reflected, fresnel);
  vec3 mirrored = reflect(normalize(g_LightDir.xyz), n);
  colour += pow(max(dot(mirrored, v), 0.0), max(k_phong, 1.0)) * g_LightDiffuse.rgb;

  // Foam of the breaking waves and of the shore map, in the foam texture's
  // pattern, lit like everything else.
  float foam = clamp((flat_water ? 0.0 : v_tex0.w) + texture(g_FoamMap, uv).r, 0.0, 1.0);
  if (foam > 0.0) {
    float pattern = texture(g_FoamTexture, (w.xz - g_FoamPosition.xz) * 0.05).r;
    colour = mix(colour, g_LightAmbient.rgb + g_LightDiffuse.rgb, clamp(foam * pattern, 0.0, 1.0));
  }
  float f = exp(-2.3 * dist / max(fog_distance, 1.0));
  return vec4(mix(FogColor.rgb, colour, f), 1.0);
}

vec4 refref_ps() { return water(true, true, false); }
vec4 reflect_ps() { return water(true, false, false); }
vec4 refract_ps() { return water(false, true, false); }
vec4 shaded_ps() { return water(false, false, false); }
vec4 flat_refref_ps() { return water(true, true, true); }
vec4 flat_reflect_ps() { return water(true, false, true); }
vec4 flat_refract_ps() { return water(false, true, true); }
vec4 flat_shaded_ps() { return water(false, false, true); }
