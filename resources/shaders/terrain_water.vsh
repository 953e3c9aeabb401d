// A flat water vertex: the patch position pressed onto the water plane
// (y = 0 in the patch's place), through c0..c3 (transposed); bump texture
// coordinates are the position times c4.x. Kept among the terrain's
// resources; the water is drawn through the water effect.
void vs_main() {
  vec4 p = vec4(a_position.x, 0.0, a_position.z, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_tex0 = vec4(a_position.xz * vc[4].x, 0.0, 0.0);
}
