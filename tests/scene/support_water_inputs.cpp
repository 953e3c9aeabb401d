// The four-input water effect: the text as the program shipped it, and the
// swap that puts it, with the sea's 44-byte vertices it reads, in the
// world's place.
#include "support_water_inputs.h"

#include <cstring>

#include "app/globals.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_effect.h"
#include "scene/world_effects.h"

namespace {

// The pixel programs differ only in the two flags they pass to water(), the vertex programs in
// what they put in v_tex3: its z tells water() whether y holds a ground depth (flat tiles) or the
// unused -1 of the wave mesh. With sea_bottom 0.5, 2 units of depth leave exp(-1), about 0.37, of
// the shallow colour. At fog_distance the fog factor is exp(-2.3), about 0.1, so nine tenths of
// the pixel is fog. Anything typed between the raw string's delimiters becomes part of the
// effect's text.
const char four_input_text[] = R"fx(// The water effect: the sea surface (the wave mesh) and the flat water
// tiles, each with or without the reflection and refraction maps, seen
// from above or from under the surface.
//
// The wave mesh's vertices carry their position, normal and foam (texture
// coordinate 1, u). The flat water tiles are land patches: their vertex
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
  pass vertex=flat_vs pixel=refref_ps

technique FlatReflectScene
  pass vertex=flat_vs pixel=reflect_ps

technique FlatRefractScene
  pass vertex=flat_vs pixel=refract_ps

technique FlatShadedScene
  pass vertex=flat_vs pixel=shaded_ps

@common
@vertex
// v_tex0 world position, v_tex1 normal, v_tex2 clip position, v_tex3 =
// (foam, depth of the ground below, flat flag, bump scale).
void wave_vs() {
  vec4 place = tile_places > 0.5 ? vc[gl_InstanceID] : vec4(0.0, 0.0, bump_scale, 0.0);
  vec4 p = vec4(a_position.x + place.x, a_position.y, a_position.z + place.y, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = g_mWorld * p;
  vec3 n = mat3(g_mWorld) * a_normal;
  v_tex1 = vec4(length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0), 0.0);
  v_tex2 = gl_Position;
  v_tex3 = vec4(a_tex1.x, -1.0, 0.0, place.z);
}

void flat_vs() {
  vec4 p = vec4(a_position.x, 0.0, a_position.z, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = g_mWorld * p;
  v_tex1 = vec4(0.0, 1.0, 0.0, 0.0);
  v_tex2 = gl_Position;
  v_tex3 = vec4(0.0, tide_alt - a_position.y, 1.0, bump_scale);
}

@pixel
vec2 screen_uv() { return vec2(v_tex2.x / v_tex2.w * 0.5 + 0.5, 0.5 - v_tex2.y / v_tex2.w * 0.5); }

// Two layers of the bump texture drifting apart tilt the surface.
vec3 rippled(vec3 n) {
  vec2 uv = v_tex0.xz * bump_resolution * v_tex3.w;
  vec3 a = texture(g_BumpTexture, uv + vec2(bump_time, 0.37 * bump_time)).rgb * 2.0 - 1.0;
  vec3 b = texture(g_BumpTexture, 1.93 * uv - vec2(0.61 * bump_time, bump_time)).rgb * 2.0 - 1.0;
  vec2 slope = 0.5 * (a.xy + b.xy) * bump_strength;
  return normalize(n + vec3(slope.x, 0.0, slope.y));
}

vec4 water(bool with_reflection, bool with_refraction) {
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
  if (v_tex3.z > 0.5) {
    // Flat water shows its floor where it is shallow.
    float clear = exp(-max(v_tex3.y, 0.0) * sea_bottom);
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
  float foam = clamp(v_tex3.x + texture(g_FoamMap, uv).r, 0.0, 1.0);
  if (foam > 0.0) {
    float pattern = texture(g_FoamTexture, (w.xz - g_FoamPosition.xz) * 0.05).r;
    colour = mix(colour, g_LightAmbient.rgb + g_LightDiffuse.rgb, clamp(foam * pattern, 0.0, 1.0));
  }
  float f = exp(-2.3 * dist / max(fog_distance, 1.0));
  return vec4(mix(FogColor.rgb, colour, f), 1.0);
}

vec4 refref_ps() { return water(true, true); }
vec4 reflect_ps() { return water(true, false); }
vec4 refract_ps() { return water(false, true); }
vec4 shaded_ps() { return water(false, false); }
)fx";

// Every value and texture of `from` that `to` declares by the same name and kind.
void copy_parameters(gfx_effect* from, gfx_effect* to) {
  // params_.params and textures_ run in step: entry i of the one belongs to entry i of the other.
  for (size_t i = 0; i < from->params_.params.size(); ++i) {
    const gfx_param& p = from->params_.params[i];
    // Looked up by name because the two effects may declare their parameters in a different order,
    // so a handle of one means nothing in the other.
    const gfx_handle h = to->get_parameter_by_name(gfx_handle{}, p.name);
    // Handle ids count from one, so id 3 is params[2]; the test for an empty handle has to come
    // first, or id 0 would index before the start. A name the target lacks, or declares as another
    // kind, is passed over and keeps the target's own value.
    if (!h || to->params_.params[h.id - 1].kind != p.kind) continue;
    // A texture is held in textures_ and not among the parameter's floats, so it needs its own
    // call. The size of a value is given in bytes: 4 floats are 16.
    if (p.kind == PARAM_TEXTURE)
      to->set_texture(h, from->textures_[i]);
    else
      to->set_value(h, p.value.data(), p.floats * static_cast<uint32_t>(sizeof(float)));
  }
}

// Fills the world's handle table in the order of water_effect_parameters, which the users of
// water_handles index by. It has to run each time g_world.water_effect changes, since handles
// fetched from one effect may point at other parameters in the next.
void take_handles(gfx_effect* e) {
  for (size_t i = 0; i < water_effect_parameters.size(); ++i)
    g_world.water_handles[i] = e->get_parameter_by_name(gfx_handle{}, water_effect_parameters[i]);
}

}  // namespace

// Builds the second effect completely, values and technique included, before the world is pointed
// at it, so a failure on the way leaves the world's water as it was.
four_input_water_effect::four_input_water_effect() {
  world_ = g_world.water_effect;
  // With no water effect or no device old_ stays null, which makes ok() false and the destructor
  // do nothing.
  if (!world_ || !g_app.device) return;
  // The size less one leaves the string's closing zero out of the text.
  if (gfx_create_effect_from_text(g_app.device, four_input_text, sizeof four_input_text - 1, &old_) != S_OK) {
    // Cleared whatever the failed call left there, as both ok() and the destructor go by this
    // pointer alone.
    old_ = nullptr;
    return;
  }
  copy_parameters(world_, old_);
  // The technique is carried over by name, since the same id may stand for another technique in
  // the other effect. The world's effect must have a current technique here: its id, counted from
  // one, picks the name.
  old_->set_technique(old_->get_technique_by_name(
      world_->techniques_[world_->get_current_technique().id - 1].name));
  // The effect, its handles and the vertex flag change together, with no drawing in between.
  // wave_vs reads the foam from a_tex1, which the 44-byte vertices carry, so this effect must not
  // draw the sea without the flag.
  g_world.water_effect = old_;
  take_handles(old_);
  g_sea_wide_vertices = true;
}

// Undoes the swap. The object must end while the world's effect is still alive, as world_ is a
// plain pointer kept from the constructor and is written to here.
four_input_water_effect::~four_input_water_effect() {
  if (!old_) return;
  g_sea_wide_vertices = false;
  // Parameters set during the swap went to old_, so they are copied back for the world's effect to
  // go on with the latest ones. Only values and textures return, not the technique.
  copy_parameters(old_, world_);
  g_world.water_effect = world_;
  take_handles(world_);
  // Released last, once neither the world's pointer nor its handles refer to it.
  old_->release();
}
