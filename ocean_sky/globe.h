#pragma once
// The earth seen from high above (the far view of the frame render), in the
// least form the scene calls: no buffers, textures or draws yet.
struct globe {
  // Buffers and shaders of the globe.
  void init_device_objects();
  // Every buffer and texture.
  void release();
  // Only the earth textures; they load again when next drawn.
  void release_textures();
  void render_atmosphere();
  void render_globe();
  // Per frame above the globe altitude: the visible cap for the camera.
  void update();
};
