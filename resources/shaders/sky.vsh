// The sky dome: position through c0..c3 (world x view x projection,
// transposed); the dome point itself goes to the pixel program.
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_tex0 = vec4(a_position.xyz, 1.0);
  v_color0 = a_diffuse;
}
