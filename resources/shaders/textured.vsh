// A textured quad: position through c0..c3 (transposed), texture
// coordinate 0 passed on, tinted by c4.
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_tex0 = a_tex0;
  v_color0 = vc[4];
}
