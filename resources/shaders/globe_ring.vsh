// The atmosphere ring: position through c0..c3 (ring x view x projection,
// transposed); the colour dimmed on the night side: the direction from the
// ring point (through c8..c11, the ring's world matrix transposed) toward
// the globe's centre c4 against the light direction c5.xyz, plus c5.w.
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  vec3 world = vec3(dot(p, vc[8]), dot(p, vc[9]), dot(p, vc[10]));
  vec3 inward = vc[4].xyz - world;
  float shade = (length(inward) > 0.0 ? dot(normalize(inward), vc[5].xyz) : 0.0) + vc[5].w;
  v_color0 = vec4(a_diffuse.rgb * shade, a_diffuse.a);
}
