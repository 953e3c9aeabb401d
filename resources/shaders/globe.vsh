// The globe's cap: position through c0..c3 (globe x view x projection,
// transposed); c8..c11 hold globe x view, transposed. Out: the earth
// texture pair, the normal and the direction from the camera in view space,
// the limb factor (1 at the edge of the disc, smaller where the surface
// faces the camera) and the texture pair repeated 64 and 256 times.
void vs_main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  vec3 normal = normalize(vec3(dot(a_normal, vc[8].xyz), dot(a_normal, vc[9].xyz), dot(a_normal, vc[10].xyz)));
  vec3 toward = normalize(vec3(dot(p, vc[8]), dot(p, vc[9]), dot(p, vc[10])));
  v_tex0 = vec4(a_tex0.xy, 0.0, 1.0);
  v_tex1 = vec4(normal, 0.0);
  v_tex2 = vec4(toward, 0.0);
  v_tex3 = vec4(max(0.1, exp(1.5 * dot(toward, normal))));
  v_tex4 = vec4(64.0 * a_tex0.xy, 0.0, 1.0);
  v_tex5 = vec4(256.0 * a_tex0.xy, 0.0, 1.0);
  v_color0 = vec4(1.0);
}
