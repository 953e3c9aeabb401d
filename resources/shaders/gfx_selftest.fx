// A small effect of the graphics device's own tests: a tinted, textured
// mesh in two techniques, one of them adding blending by render state.
parameter matrix g_mWorldViewProjection
parameter vector MaterialColor
parameter float g_alpha
parameter texture g_MeshTexture 2d

technique Plain
  pass vertex=plain_vs pixel=plain_ps

technique Blended
  pass vertex=plain_vs pixel=plain_ps
  state 27 1
  state 19 5
  state 20 6

@common
@vertex
void plain_vs() {
  gl_Position = g_mWorldViewProjection * vec4(a_position.xyz, 1.0);
  v_tex0 = a_tex0;
}
@pixel
vec4 plain_ps() {
  vec4 c = MaterialColor * texture(g_MeshTexture, v_tex0.xy);
  return vec4(c.rgb, c.a * g_alpha);
}
