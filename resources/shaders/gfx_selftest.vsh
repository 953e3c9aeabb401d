// Position through the matrix in vc[0..3] (its transpose, one row per
// register, as vertex programs take matrices), colour from the vertex
// scaled by vc[4].
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_color0 = a_diffuse * vc[4];
  v_tex0 = a_tex0;
}
