// A land patch vertex: position through c0..c3 (world x view x projection,
// transposed) lowered by the earth-curvature drop of texture coordinate 1;
// texture coordinate 0 (u, v, slice) passed on; the normal in v_tex1. The
// land is drawn through the terrain effect; this program is kept among the
// resources the terrain loads.
void vs_main() {
  vec4 p = vec4(a_position.x, a_position.y - a_tex1.x, a_position.z, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_tex0 = a_tex0;
  v_tex1 = vec4(a_normal, 0.0);
}
