// The texture editor's view of the edit grid: every pixel takes its ground
// texture from the layer of the volume named by the vertex's texture index
// (tex1.x, 0 to 7), tiled once every ten matrix cells: tex0 is the vertex's
// grid column and row, g_ViewPosition.xy the window origin in grid units
// and g_ViewPosition.z a tenth of the step (matrix cells per grid unit).
// g_LightDir points toward the light, in grid axes.
parameter vector g_LightDir
parameter vector g_LightAmbient
parameter vector g_LightDiffuse
parameter matrix g_mWorldViewProjection
parameter matrix g_mWorld
parameter vector g_ViewPosition
parameter texture g_VolumeTexture volume

technique RenderScene
  pass vertex=grid_vs pixel=grid_ps

@vertex
void grid_vs() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = g_mWorldViewProjection * p;
  v_tex0 = vec4((a_tex0.xy + g_ViewPosition.xy) * g_ViewPosition.z, 0.0, 0.0);
  v_tex1 = vec4(a_tex1.x, 0.0, 0.0, 0.0);
  v_tex2 = vec4(a_normal, 0.0);
}
@pixel
vec4 grid_ps() {
  // Eight layers: the centre of layer k lies at (k + 0.5) / 8.
  float layer = (floor(v_tex1.x + 0.5) + 0.5) / 8.0;
  vec3 colour = texture(g_VolumeTexture, vec3(v_tex0.xy, layer)).rgb;
  vec3 n = normalize(v_tex2.xyz);
  float light = max(dot(n, normalize(g_LightDir.xyz)), 0.0);
  return vec4(colour * (g_LightAmbient.rgb + g_LightDiffuse.rgb * light), 1.0);
}
