// The graphics device against plain GL on the same scene: thousands of small
// quads from user memory per frame, each with its own world matrix, the
// texture changing every 8 quads and blending every 64, as the overlay and
// the scenery arrays draw. Both paths draw into a picture of the same size
// and wait for it at the end of each frame. Prints the median frame time of
// both and their ratio; run under xvfb-run where there is no display.
//
// The plain path is what a careful hand-written GL renderer does: one
// program, one streaming buffer written without synchronisation, a uniform
// per quad, texture and blend calls only when they change.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

#include "bench_support.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"

namespace {

constexpr int picture = 512;
constexpr int quads_per_frame = 4000;
// A quad takes 4 * 24 = 96 bytes, so a frame streams 384,000 bytes and the buffer lasts for almost
// 11 frames.
constexpr uint32_t stream_bytes = 4u << 20;

// The field order is fixed by two readers: the FVF flags in device_frame and the attribute offsets
// 0, 12 and 16 in open_plain_scene. A change here has to be made in both.
struct vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Quad i of the frame: a small square placed on a grid through its world matrix.
vertex quad_vertices[4] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                           {0.03f, 0, 0.5f, 0xFFFFFFFF, 1, 0},
                           {0, -0.03f, 0.5f, 0xFFFFFFFF, 0, 1},
                           {0.03f, -0.03f, 0.5f, 0xC0FFFFFF, 1, 1}};

// Lays the quads out in rows of 64, starting at the top left. Quad 130 is in column 2 of row 2, at
// (-0.94, 0.94). Neither path sets a view or projection, so these are already clip coordinates,
// and a quad of 0.03 covers about 7.7 of the 512 pixels.
mat4 world_of(int i) {
  mat4 m = mat4_identity();
  m.m[3][0] = -1.0f + 0.03f * static_cast<float>(i % 64);
  m.m[3][1] = 1.0f - 0.03f * static_cast<float>((i / 64) % 64);
  return m;
}

// ---------------------------------------------------------------- device path

struct device_scene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  gfx_device* device = nullptr;
  gfx_texture* textures[2] = {};
  gfx_texture* target = nullptr;
  gfx_surface* target_surface = nullptr;
  gfx_surface* corner = nullptr;       // 1 x 1 render target
  gfx_surface* corner_copy = nullptr;  // and its system-memory copy
};
device_scene dev_scene;

// Opens the window, device, textures and read-back surfaces, and returns false when the window or
// the device cannot be had. What it creates through the device is released at the end of main.
bool open_device_scene() {
  device_scene& s = dev_scene;
  s.window = SDL_CreateWindow("bench device", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s.window) return false;
  gfx_system* system = gfx_create_system(32);
  gfx_present_parameters p;
  p.back_buffer_width = picture;
  p.back_buffer_height = picture;
  p.presentation_interval = PRESENT_INTERVAL_IMMEDIATE;
  hresult r = system->create_device_on_native(s.window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &s.device);
  // Our reference is dropped before the result is checked, so the failure path gives it up as
  // well.
  system->release();
  if (failed(r)) return false;
  // Creating the plain scene later makes another context current; this handle lets bm_device and
  // the clean-up in main switch back.
  s.context = SDL_GL_GetCurrentContext();
  for (int t = 0; t < 2; ++t) {
    s.device->create_texture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &s.textures[t]);
    gfx_locked_rect lr;
    s.textures[t]->lock_rect(0, &lr, nullptr, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // A checkerboard of opaque and half-transparent texels. Adding t shifts it by one texel,
        // so the second texture is the first with its two colours exchanged.
        uint32_t c = ((x + y + t) & 1) ? 0xFFFF8040u : 0x80204080u;
        // Rows are stepped by the pitch the lock returned, which may be larger than the 32 bytes
        // of eight texels.
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &c, 4);
      }
    s.textures[t]->unlock_rect(0);
  }
  s.device->create_texture(picture, picture, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &s.target);
  // This is a reference of its own, released separately from the texture.
  s.target->get_surface_level(0, &s.target_surface);
  s.device->create_render_target(1, 1, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &s.corner);
  s.device->create_offscreen_plain_surface(1, 1, FMT_A8R8G8B8, POOL_SYSTEMMEM, &s.corner_copy);
  return true;
}

void device_frame() {
  gfx_device* d = dev_scene.device;
  d->set_render_target(0, dev_scene.target_surface);
  d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  d->begin_scene();
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZENABLE, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  for (int i = 0; i < quads_per_frame; ++i) {
    mat4 w = world_of(i);
    d->set_transform(TS_WORLD, &w);
    // The device is handed the texture and the blend state for each quad, repeats included, while
    // plain_frame filters repeats itself. The cost of redundant calls is therefore part of the
    // device time.
    d->set_texture(0, dev_scene.textures[(i / 8) & 1]);
    d->set_render_state(RS_ALPHABLENDENABLE, (i / 64) & 1);
    d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad_vertices, sizeof(vertex));
  }
  d->end_scene();
}

void device_finish() {
  // Waiting for the picture the way the system would: read a render target back.
  win_rect corner{0, 0, 1, 1};
  // Shrinks the read-back to one pixel, so the copy to system memory costs little beyond the wait
  // for the drawing.
  dev_scene.device->stretch_rect(dev_scene.target_surface, &corner, dev_scene.corner, nullptr, TEXF_NONE);
  dev_scene.device->get_render_target_data(dev_scene.corner, dev_scene.corner_copy);
}

void bm_device(benchmark::State& state) {
  // Both scenes live on this thread with a context each, so the right one has to be current before
  // the first call; the switch is not timed.
  SDL_GL_MakeCurrent(dev_scene.window, dev_scene.context);
  for (auto _ : state) {
    device_frame();
    device_finish();
  }
  state.SetItemsProcessed(state.iterations() * quads_per_frame);
}

// ---------------------------------------------------------------- plain GL path

struct plain_scene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, fbo = 0, colour = 0;
  GLuint textures[2] = {};
  GLint world = -1;
  // Next free byte of the vertex buffer. It is kept from frame to frame, so a new frame does not
  // write over data the previous one may still be drawing from.
  uint32_t offset = 0;
};
plain_scene gl_scene;

// The locations 0, 2 and 5 have to match the glVertexAttribPointer calls in open_plain_scene.
const char* plain_vs =
    "#version 330 core\n"
    "layout(location = 0) in vec3 p;\nlayout(location = 2) in vec4 c;\nlayout(location = 5) in vec2 t;\n"
    "uniform mat4 world;\nout vec4 vc;\nout vec2 vt;\n"
    "void main() { gl_Position = world * vec4(p, 1.0); vc = c; vt = t; }\n";
const char* plain_fs =
    "#version 330 core\nin vec4 vc;\nin vec2 vt;\nuniform sampler2D s0;\nout vec4 o;\n"
    "void main() { o = vc * texture(s0, vt); }\n";

GLuint compile(GLenum type, const char* text) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

// Leaves the program, vertex array, vertex buffer, viewport and blend function set in the context.
// plain_frame relies on them and binds just the framebuffer and the textures.
bool open_plain_scene() {
  plain_scene& s = gl_scene;
  s.window = SDL_CreateWindow("bench plain", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s.window) return false;
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) return false;
  SDL_GL_MakeCurrent(s.window, s.context);
  s.program = glCreateProgram();
  glAttachShader(s.program, compile(GL_VERTEX_SHADER, plain_vs));
  glAttachShader(s.program, compile(GL_FRAGMENT_SHADER, plain_fs));
  glLinkProgram(s.program);
  glUseProgram(s.program);
  s.world = glGetUniformLocation(s.program, "world");
  glUniform1i(glGetUniformLocation(s.program, "s0"), 0);
  glGenVertexArrays(1, &s.vao);
  // A core profile context has no default vertex array, so one must be bound before the attribute
  // pointers are set.
  glBindVertexArray(s.vao);
  glGenBuffers(1, &s.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, stream_bytes, nullptr, GL_STREAM_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vertex), nullptr);
  // Reads the colour's bytes as blue, green, red, alpha, which is how 0xAARRGGBB lies in
  // little-endian memory: 0xC0FFFFFF gives white with an alpha of 0.75.
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(vertex), reinterpret_cast<void*>(12));
  glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(vertex), reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(2);
  glEnableVertexAttribArray(5);
  glGenTextures(2, s.textures);
  for (int t = 0; t < 2; ++t) {
    uint32_t texels[64];
    // The same pattern as in open_device_scene, with i % 8 as x and i / 8 as y, so both paths
    // sample equal texels.
    for (int i = 0; i < 64; ++i) texels[i] = ((i % 8 + i / 8 + t) & 1) ? 0xFFFF8040u : 0x80204080u;
    glBindTexture(GL_TEXTURE_2D, s.textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With a single level uploaded, this limit keeps the texture complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  glGenTextures(1, &s.colour);
  glBindTexture(GL_TEXTURE_2D, s.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture, picture, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &s.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.colour, 0);
  // The viewport starts out at the size of the 64 x 64 window, so it has to be widened to the
  // picture.
  glViewport(0, 0, picture, picture);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Collects errors from all the calls above. A program that did not link shows up too, because
  // glUseProgram then raises an error.
  return glGetError() == GL_NO_ERROR;
}

void plain_frame() {
  plain_scene& s = gl_scene;
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Neither value can match -1, so the first quad sets texture and blending whatever the last
  // frame left behind.
  int bound = -1, blend = -1;
  for (int i = 0; i < quads_per_frame; ++i) {
    mat4 w = world_of(i);
    // No transpose is needed: the translation in m[3] lies at elements 12 to 14, where GL expects
    // the fourth column.
    glUniformMatrix4fv(s.world, 1, GL_FALSE, &w.m[0][0]);
    int t = (i / 8) & 1;
    if (t != bound) {
      glBindTexture(GL_TEXTURE_2D, s.textures[t]);
      bound = t;
    }
    int b = (i / 64) & 1;
    if (b != blend) {
      if (b)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      blend = b;
    }
    // When the next quad would not fit, new storage is requested, and draws already issued keep
    // the old contents. This happens after 43,690 quads, which fill 4,194,240 of the 4,194,304
    // bytes.
    if (s.offset + sizeof quad_vertices > stream_bytes) {
      glBufferData(GL_ARRAY_BUFFER, stream_bytes, nullptr, GL_STREAM_DRAW);
      s.offset = 0;
    }
    // Unsynchronised mapping does not wait for the GPU, so it is correct only while no range is
    // written twice in the same storage. The advancing offset and the renewal above ensure that.
    void* dst = glMapBufferRange(GL_ARRAY_BUFFER, s.offset, sizeof quad_vertices,
                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    std::memcpy(dst, quad_vertices, sizeof quad_vertices);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    // Selects the quad by its first vertex instead of moving the attribute pointers: offset 96 is
    // vertex 4. The offset must stay a multiple of the vertex size.
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(s.offset / sizeof(vertex)), 4);
    s.offset += sizeof quad_vertices;
  }
}

void plain_finish() {
  uint32_t pixel = 0;
  // Reading into client memory returns once the drawing is done, so the frame's rendering falls
  // inside the timed loop.
  glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
  benchmark::DoNotOptimize(pixel);
}

void bm_plain_gl(benchmark::State& state) {
  SDL_GL_MakeCurrent(gl_scene.window, gl_scene.context);
  for (auto _ : state) {
    plain_frame();
    plain_finish();
  }
  state.SetItemsProcessed(state.iterations() * quads_per_frame);
}

}  // namespace

int main(int argc, char** argv) {
  // A frame takes tens of milliseconds under a software rasteriser: a
  // second a repetition gives each one a few dozen frames.
  if (!bench_initialize(argc, argv, {.repetitions = 9, .min_seconds = 1.0, .warm_up_seconds = 1.0})) return 1;
  // A machine without a display ends with exit code 0, so it does not count as a failed run.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::printf("bench_gfx: no display (%s); run it under xvfb-run\n", SDL_GetError());
    return 0;
  }
  // These attributes apply to contexts created afterwards, so they come before both scenes are
  // opened.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  if (!open_device_scene() || !open_plain_scene()) {
    std::printf("bench_gfx: no OpenGL 3.3 device\n");
    return 0;
  }
  // Registered here, once the scenes exist, because the benchmark functions use them without
  // checking. The names must match those passed to print_ratio.
  benchmark::RegisterBenchmark("device_small_draws", bm_device)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_gl_small_draws", bm_plain_gl)->Unit(benchmark::kMillisecond);
  // Wall time, because waiting for the GPU takes time in the frame without necessarily using the
  // CPU.
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d quads a frame, median frame time on the wall:\n", quads_per_frame);
  summary.print_ratio("device against plain GL", "device_small_draws", "plain_gl_small_draws",
                      "(target at most 1.30)");
  // The plain scene's context may still be current, so the device's own is restored before its
  // objects are released; the device itself goes last.
  SDL_GL_MakeCurrent(dev_scene.window, dev_scene.context);
  dev_scene.corner->release();
  dev_scene.corner_copy->release();
  dev_scene.target_surface->release();
  dev_scene.target->release();
  for (gfx_texture* t : dev_scene.textures) t->release();
  dev_scene.device->release();
  return 0;
}
