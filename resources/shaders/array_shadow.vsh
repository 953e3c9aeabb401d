// Elements of an object array in the main pass with shadows. c0..c3 the
// camera's view x projection and c12..c15 the element's placement, both
// transposed; c4 the sun's direction, c5 its diffuse and c6 its ambient
// colour; c7 = (camera x, y, z, shadow depth of view); c8.x = 1 / radius^2
// of an array that follows the camera (0 otherwise); c16 = (visibility,
// 1, 2.3 / visibility, e); c20..c23 the shadow map's view x projection,
// transposed.
void vs_main() {
  vec4 local = vec4(a_position.xyz, 1.0);
  vec4 c12 = vc[12], c13 = vc[13], c14 = vc[14];
  if (u_instanced.x > 0.5) {
    // An instanced draw: c12..c15 hold the heading rotation; the element's
    // second row and position come with the instance.
    c12.yw = vec2(a_inst1.x, a_inst0.x);
    c13.yw = vec2(a_inst1.y, a_inst0.y);
    c14.yw = vec2(a_inst1.z, a_inst0.z);
  }
  vec4 world = vec4(dot(local, c12), dot(local, c13), dot(local, c14), dot(local, vc[15]));
  gl_Position = vec4(dot(world, vc[0]), dot(world, vc[1]), dot(world, vc[2]), dot(world, vc[3]));
  vec3 n = vec3(dot(a_normal, c12.xyz), dot(a_normal, c13.xyz), dot(a_normal, c14.xyz));
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
  float sun = max(dot(n, -vc[4].xyz), 0.0);
  vec3 offset = world.xyz - vc[7].xyz;
  // Arrays that follow the camera fade out toward their edge.
  float fade = clamp(1.0 - dot(offset, offset) * vc[8].x, 0.0, 1.0);
  v_color0 = vec4(vc[6].rgb, fade);
  v_color1 = vec4(vc[5].rgb * sun, 0.0);
  v_tex0 = a_tex0;
  v_tex1 = vec4(dot(world, vc[20]), dot(world, vc[21]), dot(world, vc[22]), dot(world, vc[23]));
  v_fog = exp(-length(offset) * vc[16].z);
}
