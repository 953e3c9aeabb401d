// The sonar's picture of what lies below: position through c0..c3 (world x
// picture view x projection, transposed); texture coordinate 0 the
// altitude, (x, y, z, 1) . c4, in every component; 1 the normal in world
// axes (c5..c7, the world matrix transposed) without its east component,
// normalised, so that slopes facing north and south stand out; 2 the
// object's own texture coordinate.
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  v_tex0 = vec4(dot(p, vc[4]));
  vec3 n = vec3(0.0, dot(a_normal, vc[6].xyz), dot(a_normal, vc[7].xyz));
  float len = length(n);
  v_tex1 = vec4(len > 0.0 ? n / len : vec3(0.0), 0.0);
  v_tex2 = vec4(a_tex0.xy, 0.0, 0.0);
}
