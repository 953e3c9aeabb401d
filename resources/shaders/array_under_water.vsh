// Elements of an object array seen under water. c0..c3 the camera's view x
// projection and c12..c15 the element's placement, both transposed (one
// column a register); c4 the sun's direction, c5 its diffuse and c6 its
// ambient colour; c7.xyz the camera; c16 = (visibility, 1, 2.3 / visibility,
// e); c17.x the square root of the element's depth below the surface
// (c17.z the sea level, from which an instanced draw finds each element's);
// c18..c21 the caustics texture matrix and c22..c25 the caustics
// projection, transposed.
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
  // Light through the water: weaker the deeper the element stands.
  float depth = u_instanced.x > 0.5 ? max(vc[17].z - a_inst0.y, 0.0) : vc[17].x * vc[17].x;
  float through = exp(-depth * vc[16].z * 0.5);
  float sun = max(dot(n, -vc[4].xyz), 0.0);
  v_color0 = vec4(vc[6].rgb + vc[5].rgb * sun * through, 1.0);
  v_tex0 = a_tex0;
  // The caustic pattern falls straight down from the surface.
  vec4 c = vec4(dot(world, vc[22]), dot(world, vc[23]), dot(world, vc[24]), dot(world, vc[25]));
  v_tex1 = vec4(dot(c, vc[18]), dot(c, vc[19]), through, 0.0);
  v_fog = exp(-distance(world.xyz, vc[7].xyz) * vc[16].z);
}
