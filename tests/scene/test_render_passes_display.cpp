// The off-screen passes and previews on a real device (Xvfb): pixels and
// floats read back from their targets, with small fixtures (a box and a
// flat ground patch written as .x files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene/render_passes.h"
#include "scene/scene_render.h"
#include "scene_graph/mesh.h"
#include "ocean_sky/wake.h"
#include "support_scene.h"
#include "terrain/terrain.h"
#include "vehicle/vehicle.h"

namespace {

// Writes small .x models, runs a render pass or preview on a real device, and checks the texels,
// grid cells or device state read back from its target. The fixture brings up window, device, work
// folder and effects in that order. A pass test then requests the targets it needs, hangs its
// models under g_scene and places the camera before it runs the pass. Passes take their input from
// g_app, g_world and g_scene, so a test's stack objects stay reachable from those globals until
// TearDown or the test itself unhooks them. Preview tests instead compare device snapshots taken
// before and after the call.
constexpr uint32_t window_size = 512;

lresult passes_plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

x_material white_material() {
  x_material m;
  m.diffuse = {1, 1, 1, 1};
  m.power = 10;
  m.specular = {0, 0, 0, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

// An axis-aligned box with outward faces and flat normals.
void add_box(x_mesh& m, vec3 lo, vec3 hi) {
  // The bits of the corner's index choose its side: bit 0 for x, bit 1 for y, bit 2 for z. Corner
  // 5 (binary 101) is at hi.x, lo.y, hi.z.
  vec3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  // Corners run clockwise seen from outside in left-handed axes, so the cross product of the first
  // two edges points along the normal in the same row of normals. Changing one table without the
  // other turns a face inward or lights it wrongly.
  const int sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {4, 0, 1, 5}, {2, 6, 7, 3}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int s = 0; s < 6; ++s) {
    // The counts are taken before anything is pushed, so the face indices also hold when the mesh
    // already has geometry. Sides share no vertices: a box adds 24 positions and 6 normals.
    auto base = static_cast<uint32_t>(m.positions.size());
    auto n = static_cast<uint32_t>(m.normals.size());
    for (int k = 0; k < 4; ++k) m.positions.push_back(c[sides[s][k]]);
    m.texcoords.insert(m.texcoords.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
    m.normals.push_back(normals[s]);
    x_mesh_add_face(m, {base, base + 1, base + 2, base + 3}, {n, n, n, n});
    m.face_materials.push_back(0);
  }
}

// A level patch at height 0 facing up.
void add_ground(x_mesh& m, float x0, float z0, float x1, float z1) {
  // The corners go west side first, then east, clockwise from above, which makes the face look up
  // like its normal.
  auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}});
  m.texcoords.insert(m.texcoords.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
  auto n = static_cast<uint32_t>(m.normals.size());
  m.normals.push_back({0, 1, 0});
  x_mesh_add_face(m, {base, base + 1, base + 2, base + 3}, {n, n, n, n});
  m.face_materials.push_back(0);
}

// Both builders give their faces material 0, which is the white material appended here to a copy,
// so the mesh passed in must have no materials of its own. A failed write ends just this helper;
// the calling test runs on.
void write_mesh(const char* path, const x_mesh& m) {
  x_scene s;
  x_mesh copy = m;
  copy.materials.push_back(white_material());
  x_add_mesh(s, std::move(copy), x_none);
  std::vector<uint8_t> bytes = x_write_scene(s, x_write_format::text);
  ASSERT_TRUE(fs_write_file_atomic(path, bytes.data(), bytes.size())) << path;
}

// The result is never null: a failed load records a failure and returns the mesh as it is. The
// caller owns it, and a test that hangs it under a stack frame takes it off again before either is
// destroyed.
std::unique_ptr<mesh> load_mesh(const char* path) {
  auto m = std::make_unique<mesh>();
  EXPECT_TRUE(m->load(path)) << path;
  return m;
}

// The texels of a texture's top level as A8R8G8B8, top row first.
std::vector<uint32_t> passes_texels(gfx_texture* t, uint32_t* width) {
  // A null texture or a failed conversion gives an empty vector and leaves *width untouched, so
  // callers set their width beforehand.
  std::vector<uint32_t> out;
  image raw, img;
  if (!t || gfx_texture_to_image(t, raw) != S_OK || image_convert(raw, FMT_A8R8G8B8, img) != S_OK) return out;
  *width = img.levels[0].width;
  const uint32_t h = img.levels[0].height;
  out.resize(static_cast<size_t>(*width) * h);
  // Copied row by row because an image row may be padded: row_pitch can exceed width * 4, while
  // the result is packed tight.
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * *width], img.data(0, 0) + y * img.levels[0].row_pitch, *width * 4);
  return out;
}

// Counts texels whose alpha is not 0, so it measures a model's picture only when the background
// was cleared to transparent.
size_t covered(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels)
    if (p >> 24) ++n;
  return n;
}

// How many columns of a 256-wide picture hold something.
size_t columns(const std::vector<uint32_t>& pixels) {
  // The row length is fixed at 256, so a picture of another width would mix its columns; the
  // thumbnail test checks the width for that reason. A column stops at its first covered texel,
  // and an empty picture counts 0.
  size_t n = 0;
  for (size_t x = 0; x < 256; ++x) {
    bool any = false;
    for (size_t y = 0; y * 256 + x < pixels.size() && !any; ++y) any = (pixels[y * 256 + x] >> 24) != 0;
    if (any) ++n;
  }
  return n;
}

// What a preview must put back: transforms, viewport, light 0, clip plane 0 and its switch, the
// render target, and the program's own no_culling flag, which is not device state.
struct device_state {
  mat4 world, view, projection;
  gfx_viewport viewport;
  gfx_light light;
  float clip[4];
  uint32_t clip_on;
  gfx_surface* target;
  uint8_t all_frames;
};

device_state take_state(gfx_device* d) {
  device_state s{};
  d->get_transform(TS_WORLD, &s.world);
  d->get_transform(TS_VIEW, &s.view);
  d->get_transform(TS_PROJECTION, &s.projection);
  d->get_viewport(&s.viewport);
  d->get_light(0, &s.light);
  d->get_clip_plane(0, s.clip);
  d->get_render_state(RS_CLIPPLANEENABLE, &s.clip_on);
  d->get_render_target(0, &s.target);
  // The reference got with the target is dropped at once. The pointer is kept for comparing
  // addresses and is not dereferenced later.
  if (s.target) s.target->release();
  s.all_frames = g_app.no_culling;
  return s;
}

// Matrices, light and clip plane are compared byte for byte, so a value recomputed with a slightly
// different rounding fails too: the state has to be saved and restored. Of the viewport, width and
// height are compared.
void expect_same_state(const device_state& a, const device_state& b, const char* what) {
  EXPECT_EQ(std::memcmp(&a.world, &b.world, sizeof a.world), 0) << what;
  EXPECT_EQ(std::memcmp(&a.view, &b.view, sizeof a.view), 0) << what;
  EXPECT_EQ(std::memcmp(&a.projection, &b.projection, sizeof a.projection), 0) << what;
  EXPECT_EQ(a.viewport.width, b.viewport.width) << what;
  EXPECT_EQ(a.viewport.height, b.viewport.height) << what;
  EXPECT_EQ(std::memcmp(&a.light, &b.light, sizeof a.light), 0) << what;
  EXPECT_EQ(std::memcmp(a.clip, b.clip, sizeof a.clip), 0) << what;
  EXPECT_EQ(a.clip_on, b.clip_on) << what;
  EXPECT_EQ(a.target, b.target) << what;
  EXPECT_EQ(a.all_frames, b.all_frames) << what;
}

// Tests move the camera by assigning camera_world, since the world's view globals point at this
// member. TearDown also runs after a skipped SetUp, so it has to cope with a window, device or
// folder that was not made.
struct passes_display : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::unique_ptr<temp_work_folder> folder;
  mat4 camera_world = mat4_identity();

  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    reset_setting_owners();
    window_class cls;
    cls.proc = passes_plain_proc;
    std::strcpy(cls.class_name, "passes_display");
    register_class(cls);
    window = create_window(0, "passes_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, window_size, window_size,
                           nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(window_size, window_size, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, 0, &p, &device);
    system->release();
    // A null device counts as no device, and the test is skipped. g_app.device is still unset
    // here, which tells TearDown that there are no world resources to release, though it still
    // releases the device itself.
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.device = device;
    g_app.present_parameters = p;
    folder = std::make_unique<temp_work_folder>();
    g_world.load_effects();
    ASSERT_NE(g_world.mesh_effect, nullptr);
    // Untextured subsets of effect draws sample the world's white texture.
    g_app.create_filled_texture(&g_world.white_texture, 32, 32, true, 0xFFFFFFFFu);
    // This is a pointer into the fixture, which is destroyed after the test; TearDown puts the
    // neutral pointers back so the next test does not read freed memory.
    g_world.view_globals.world = &camera_world;
    g_app.set_default_states(true);
  }
  void TearDown() override {
    // The frames, step table and vehicle these globals may point at were local to the test body
    // and are gone by now, so they are cleared before any release code could follow them.
    g_world.view_globals = neutral_view_pointers();
    g_scene.roads = g_scene.objects = nullptr;
    g_pass_steps = nullptr;
    g_scene.draw_steps = nullptr;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    g_world.waves_on = 0;
    g_world.camera_above_water = 1;
    g_app.use_curvature = 1;
    terrain& land = g_scene.terrain;
    // The terrain is a member of the global scene: without this reset, the land of the shore map
    // test would still be there for the tests after it.
    land.release_grids();
    land.elevations.reset();
    land.texture_map.reset();
    land.levelled_map.reset();
    land.rows = land.cols = 0;
    land.grid_offset = {};
    // Effects, textures and targets belong to the device, so they go before its last release here,
    // and the window it draws into is destroyed after it.
    if (g_app.device) {
      g_world.release_resources();
      g_world.release_effects();
      g_app.release_cached_textures();
    }
    g_app.device = nullptr;
    if (device) device->release();
    folder.reset();
    if (window) destroy_window(window);
    unregister_class("passes_display");
    reset_setting_owners();
  }
};

// Row 256, column 256 of a 512 x 512 grid: the cell at the grid's centre, under the camera when
// the level was last drawn. It reads 0 until the first draw.
float grid_centre(size_t level) {
  const auto& g = g_world.height_grids[level];
  return g[256 * 512 + 256];
}

TEST_F(passes_display, a_box_top_reads_back_as_5000_plus_its_height_and_redraws_only_after_64_and_256_m) {
  // The request creates the height surfaces, so it has to come before the pass is run.
  g_world.request_render_passes(pass_height_maps);
  ASSERT_NE(g_world.height_surfaces[0], nullptr);
  x_mesh m;
  // The box is 40 m wide with its top at 3 m, so the centre cell lies well inside it and must read
  // 5000 + 3.
  add_box(m, {-20, 0, -20}, {20, 3, 20});
  write_mesh("box.x", m);
  auto box = load_mesh("box.x");
  frame roads;
  roads.add_child(box.get(), true);
  g_scene.roads = &roads;
  // Within 64 m of the stored centre (0 at start) nothing is drawn.
  camera_world = mat4_translation(60, 50, 0);
  g_scene.render_height_maps();
  EXPECT_EQ(grid_centre(0), 0.0f);
  box->set_position(300, 0, 0);
  box->update_world();
  // 300 m from the stored centre 0 is past both limits, 64 m and 256 m, so the next call draws
  // both levels.
  camera_world = mat4_translation(300, 50, 0);

  g_scene.render_height_maps();
  EXPECT_NEAR(grid_centre(0), 5003.0f, 0.01f);
  EXPECT_NEAR(grid_centre(1), 5003.0f, 0.01f);
  EXPECT_FLOAT_EQ(g_world.height_origin[0].x, 300.0f);
  // The w of the origin is half the grid's width in metres. Level 0 spans 256 m over 512 cells,
  // 0.5 m a cell, and level 1 spans 1024 m, 2 m a cell; 128 cells are thus 64 m and 256 m.
  EXPECT_FLOAT_EQ(g_world.height_origin[0].w, 128.0f);
  EXPECT_FLOAT_EQ(g_world.height_origin[1].w, 512.0f);

  // The box rises; the grids change only once the centre moved 128 cells.
  box->set_position(360, 2, 0);
  box->update_world();
  camera_world = mat4_translation(360, 50, 0);
  g_scene.render_height_maps();
  EXPECT_NEAR(grid_centre(0), 5003.0f, 0.01f) << "60 m: level 0 kept";
  box->set_position(370, 2, 0);
  box->update_world();
  // Level 0 is still centred on 300, so this is 70 m off and over its limit. Level 1 keeps 300 as
  // its centre, which is why the last step to 560 counts as 260 m for it.
  camera_world = mat4_translation(370, 50, 0);
  g_scene.render_height_maps();
  EXPECT_NEAR(grid_centre(0), 5005.0f, 0.01f) << "70 m: level 0 redrawn";
  EXPECT_NEAR(grid_centre(1), 5003.0f, 0.01f) << "level 1 kept until 256 m";
  box->set_position(560, 2, 0);
  box->update_world();
  camera_world = mat4_translation(560, 50, 0);
  g_scene.render_height_maps();
  EXPECT_NEAR(grid_centre(1), 5005.0f, 0.01f) << "260 m: level 1 redrawn";
  // The box is taken off while both objects are alive, as the frame is destroyed before the mesh.
  roads.remove_child(box.get());
}

// Draws the ground patch from straight above through the main shadowed
// draw and reads back two pixels: one in the box's shadow, one beside it.
struct ground_view {
  // Colours as 0xRRGGBB with the alpha masked off. Both are 0 when the back buffer could not be
  // read.
  uint32_t shadowed, beside;
};

ground_view draw_ground(mesh& ground) {
  gfx_device* d = g_app.device;
  // 64 m square around (0, 32) seen from above.
  const mat4 view = mat4_translation(0, -100, -32) * mat4_rotation_x(-0.5f * math_pi);
  // 64 m over 512 pixels is 0.125 m a pixel. The eye is 100 m up, so the ground lies at depth 100,
  // between the planes at 1 and 200.
  const mat4 projection = mat4_ortho_lh(64, 64, 1, 200);
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d->begin_scene();
  g_scene.set_mesh_shader_constants();
  // Both flags hold for this one render and are set to fixed values after it, not to what they
  // were before.
  g_app.shadow_mode = 1;
  g_app.no_culling = 1;
  ground.render();
  g_app.no_culling = 0;
  g_app.shadow_mode = 3;
  d->end_scene();
  std::vector<uint32_t> pixels;
  gfx_surface* rt = nullptr;
  image raw, img;
  // The back buffer is read straight after the scene ends, with no present in between that could
  // change its contents.
  if (d->get_back_buffer(0, 0, 0, &rt) == S_OK) {
    if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
      auto at = [&](float x, float z) {
        // The point (2, 34) gives column (2 / 64 + 0.5) * 512 = 272 and row (0.5 - 2 / 64) * 512 =
        // 240. Row 0 is the north edge, hence the minus for z.
        const int col = static_cast<int>((x / 64.0f + 0.5f) * window_size);
        const int row = static_cast<int>((0.5f - (z - 32.0f) / 64.0f) * window_size);
        uint32_t p = 0;
        std::memcpy(&p, img.data(0, 0) + row * img.levels[0].row_pitch + col * 4, 4);
        return p & 0xFFFFFF;
      };
      rt->release();
      // The light moves 1 m in x and in z for each metre it falls, so the box's top, 2 m up over x
      // -1 to 1 and z 31 to 33, throws its shadow on x 1 to 3 and z 33 to 35. (2, 34) is the
      // middle of that, and (-8, 26) lies on the side the light comes from.
      return {at(2.0f, 34.0f), at(-8.0f, 26.0f)};
    }
    rt->release();
  }
  return {0, 0};
}

TEST_F(passes_display, a_cascade_darkens_the_ground_behind_a_box_along_the_light_and_an_empty_one_nothing) {
  g_world.request_render_passes(pass_shadow_cascades);
  ASSERT_NE(g_world.shadow_maps[0], nullptr);
  x_mesh b, g;
  add_box(b, {-1, 0, 31}, {1, 2, 33});
  add_ground(g, -32, 0, 32, 64);
  write_mesh("box.x", b);
  write_mesh("ground.x", g);
  auto box = load_mesh("box.x");
  auto ground = load_mesh("ground.x");
  ground->update_world();
  box->update_world();
  frame objects;
  objects.add_child(box.get(), true);
  // Just the box is put among the objects. The ground is not a caster, and the box is not drawn in
  // the ground picture, so a dark pixel there is its shadow and not the box.
  g_scene.objects = &objects;
  g_world.shadows_near = 1;
  g_world.sun_light_record.direction = {0.577f, -0.577f, 0.577f};

  g_scene.update_shadow_cascades(true);
  const ground_view with_box = draw_ground(*ground);
  // With the caster gone the cascades are drawn again, otherwise the old shadow would still be in
  // the maps.
  objects.remove_child(box.get());
  g_scene.update_shadow_cascades(true);
  const ground_view empty = draw_ground(*ground);

  auto green = [](uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
  // Shows that the ground is lit at all, which the comparison with the shadowed point needs to
  // mean anything.
  EXPECT_GT(green(with_box.beside), 40) << std::hex << with_box.beside;
  EXPECT_LT(green(with_box.shadowed) + 20, green(with_box.beside))
      << std::hex << with_box.shadowed << " " << with_box.beside;
  // Gives a reference picture without the shadow lookup. The switch is put back at once because
  // the effect is shared through g_world.
  g_world.mesh_effect->set_bool("use_shadow", false);
  const ground_view unshadowed = draw_ground(*ground);
  g_world.mesh_effect->set_bool("use_shadow", true);
  // Fog differs by a step between the two points; a shadow by far more.
  auto close = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  EXPECT_TRUE(close(empty.shadowed, unshadowed.shadowed)) << "an empty map (all 0) darkens nothing " << std::hex
                                                           << empty.shadowed << " " << unshadowed.shadowed;
  EXPECT_TRUE(close(empty.beside, unshadowed.beside)) << std::hex << empty.beside << " " << unshadowed.beside;
  EXPECT_TRUE(close(with_box.beside, unshadowed.beside)) << "no caster beside the box";
}

TEST_F(passes_display, thumbnails_fit_the_model_and_leave_the_device_as_they_found_it) {
  fs_create_directories("common");
  // A rod 2 m long: its picture stays inside the thumbnail at both zooms.
  x_mesh m;
  add_box(m, {-1, -0.1f, -0.1f}, {1, 0.1f, 0.1f});
  write_mesh("common/box.x", m);
  // The defaults are set before the snapshot, so the comparison starts from a known state and not
  // from whatever loading left behind.
  g_app.set_default_states(true);
  const device_state before = take_state(device);

  gfx_texture* slot = nullptr;
  // The file was written with a forward slash and is asked for with a backslash, so both must lead
  // to the same file.
  g_world.render_mesh_thumbnail("common\\box.x", &slot, 1.0f);
  expect_same_state(before, take_state(device), "thumbnail");
  ASSERT_NE(slot, nullptr);
  uint32_t w = 0;
  const size_t at_1 = columns(passes_texels(slot, &w));
  EXPECT_EQ(w, 256u);
  // A floor for the divisor below: a nearly empty picture would make the ratio meaningless.
  EXPECT_GT(at_1, 40u);
  g_world.render_mesh_thumbnail("common\\box.x", &slot, 0.5f);
  ASSERT_NE(slot, nullptr);
  const size_t at_half = columns(passes_texels(slot, &w));
  // Twice as large: twice as many columns.
  EXPECT_NEAR(static_cast<double>(at_half) / static_cast<double>(at_1), 2.0, 0.1);

  g_world.render_mesh_thumbnail("common\\missing.x", &slot, 1.0f);
  EXPECT_EQ(slot, nullptr) << "a missing file leaves the slot empty, not the last model";
  // The slot is already null from the missing file, so its staying null means that no picture was
  // made.
  g_world.render_mesh_thumbnail("common\\box.x", &slot, 0.0f);
  EXPECT_EQ(slot, nullptr) << "a zoom of 0 is refused";
}

TEST_F(passes_display, a_flat_model_fits_as_one_metre_and_the_deck_view_is_clipped_at_the_cut) {
  x_mesh flat;
  add_box(flat, {-0.5f, 0, -0.5f}, {0.5f, 0.2f, 0.5f});
  write_mesh("flat.x", flat);
  x_mesh tall;
  add_box(tall, {-0.5f, 0, -0.5f}, {0.5f, 1.0f, 0.5f});
  write_mesh("tall.x", tall);
  gfx_texture* a = nullptr;
  gfx_texture* b = nullptr;
  g_world.render_mesh_thumbnail("flat.x", &a, 1.0f);
  g_world.render_mesh_thumbnail("tall.x", &b, 1.0f);
  uint32_t w = 0;
  // Fitted by the largest extent (1 m for both), the flat one is drawn
  // smaller, not stretched.
  EXPECT_LT(covered(passes_texels(a, &w)), covered(passes_texels(b, &w)));
  a->release();
  b->release();

  auto deck = load_mesh("tall.x");
  // This preview is given a mesh already in memory instead of a path, and its box is worked out
  // before the calls.
  deck->compute_box();
  const device_state before = take_state(device);
  gfx_texture* whole = nullptr;
  gfx_texture* cut = nullptr;
  g_world.render_object_thumbnail(deck.get(), &whole, 0.75f);
  g_world.render_object_thumbnail(deck.get(), &cut, -0.25f);
  expect_same_state(before, take_state(device), "deck view");
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(cut, nullptr);
  const size_t whole_px = covered(passes_texels(whole, &w)), cut_px = covered(passes_texels(cut, &w));
  EXPECT_GT(whole_px, 10000u) << "the deck seen from above";
  EXPECT_LT(cut_px, whole_px / 4) << "cut below the deck: the top is clipped away";
  // A reload releases the old texture first.
  gfx_texture* old = whole;
  // The extra reference keeps the old texture alive past the reload. The release below returns 0
  // only if the slot's own reference was dropped meanwhile; a leak would leave 1.
  old->add_ref();
  g_world.render_object_thumbnail(deck.get(), &whole, 0.75f);
  EXPECT_EQ(old->release(), 0u);
  whole->release();
  cut->release();
}

TEST_F(passes_display, the_object_picture_is_saved_as_jpeg_and_an_empty_box_gives_no_infinite_scale) {
  x_mesh m;
  add_box(m, {-1, 0, -1}, {1, 2, 1});
  write_mesh("boat.x", m);
  auto model = load_mesh("boat.x");
  const device_state before = take_state(device);
  g_world.save_object_picture(model.get(), "vehicle.jpg", 128, 128);
  expect_same_state(before, take_state(device), "picture");
  image img;
  ASSERT_EQ(image_read_file("vehicle.jpg", img), S_OK);
  EXPECT_EQ(img.levels[0].width, 128u);
  frame empty;
  // A frame without a mesh has no extent to divide by when the picture is scaled. The call must
  // still get through and write its file.
  g_world.save_object_picture(&empty, "empty.jpg", 64, 64);
  EXPECT_TRUE(fs_exists("empty.jpg"));

  gfx_surface* side = nullptr;
  g_world.render_object_to_surface(model.get(), &side);
  expect_same_state(before, take_state(device), "side view");
  ASSERT_NE(side, nullptr);
  side->release();
}

TEST_F(passes_display, a_pass_without_its_target_or_with_a_failed_begin_draws_nothing) {
  const device_state before = take_state(device);
  // No passes were requested in this test, so the targets do not exist; these calls must return
  // before they change any device state.
  g_scene.render_reflection_map();
  g_scene.render_refraction_map();
  g_scene.render_shore_map();
  g_scene.render_view_texture();
  g_scene.update_shadow_cascades(true);
  expect_same_state(before, take_state(device), "missing targets");
  // A renderer smaller than its texture cannot begin: logged, skipped.
  gfx_texture* big = nullptr;
  gfx_render_to_surface* small = nullptr;
  ASSERT_EQ(device->create_texture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &big), S_OK);
  ASSERT_EQ(gfx_create_render_to_surface(device, 32, 32, FMT_A8R8G8B8, true, FMT_D16, &small), S_OK);
  bool ran = false;
  // The drawing is handed over as a callback that runs only after a successful begin. On failure
  // the result is false and the callback is skipped, so a caller's draws cannot land in the wrong
  // target.
  EXPECT_FALSE(draw_into_texture(big, small, [&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(log_count("render_passes line"), 1);
  big->release();
  small->release();
}

TEST_F(passes_display, pictures_with_and_without_alpha_replace_the_slot) {
  gfx_texture* slot = nullptr;
  g_scene.render_picture(&slot, 64, 32, true);
  ASSERT_NE(slot, nullptr);
  gfx_surface_desc desc;
  slot->get_level_desc(0, &desc);
  EXPECT_EQ(desc.format, FMT_A8R8G8B8);
  EXPECT_EQ(desc.width, 64u);
  gfx_texture* first = slot;
  // Held past the replacement so that the release count can tell whether render_picture let go of
  // the first texture.
  first->add_ref();
  g_scene.render_picture(&slot, 32, 32, false);
  EXPECT_EQ(first->release(), 0u) << "the first picture was released";
  slot->get_level_desc(0, &desc);
  EXPECT_EQ(desc.format, FMT_X8R8G8B8);
  slot->release();
}

// The frame render's calls into the sky, land, sea and vehicles, drawing
// nothing: the water maps then hold only the test's own objects.
void no_sky(bool) {}
void no_step() {}
void no_precipitation(emitter) {}
void no_terrain(bool) {}
void no_vehicle(vehicle*, vehicle_draw, bool) {}
void no_wait(uint32_t) {}
// The entries are matched to the members of world_draw_steps by position, so a member added or
// moved there needs the same change here. No entry is null, so the frame render can call them
// without a step missing.
const world_draw_steps quiet_steps{no_sky,   no_step, no_step, no_step, no_precipitation, no_step, no_step, no_step,
                                   no_terrain, no_step, no_step, no_step, no_vehicle,       no_step, no_wait};

// Where a world point lands in a texture of the camera's view, in texels.
void project(vec3 p, uint32_t size, int* col, int* row) {
  // inverse_world serves as the view matrix, so it must be up to date with the camera. Row vectors
  // are used, hence view before projection.
  const mat4 m = g_scene.inverse_world * g_scene.projection;
  // The transform divides by w, giving -1 to 1 across the view. Nothing is clamped: a caller that
  // indexes texels with the result must pass a point in view.
  const vec3 c = vec3_transform_coord(p, m);
  *col = static_cast<int>((c.x * 0.5f + 0.5f) * static_cast<float>(size));
  *row = static_cast<int>((0.5f - c.y * 0.5f) * static_cast<float>(size));
}

TEST_F(passes_display, the_water_maps_mirror_the_world_above_and_show_the_world_below_in_the_water_fog) {
  g_world.request_render_passes(pass_water_maps);
  ASSERT_NE(g_world.reflection_texture, nullptr);
  ASSERT_NE(g_world.refraction_texture, nullptr);
  g_scene.draw_steps = &quiet_steps;
  x_mesh b;
  // The middle of the box is 6.5 m above the water at z 60. Mirrored at height 0 it stands at -6.5
  // m, which is where the reflection is looked for.
  add_box(b, {-2, 5, 58}, {2, 8, 62});
  write_mesh("box.x", b);
  auto box = load_mesh("box.x");
  box->update_world();
  frame objects;
  objects.add_child(box.get(), true);
  g_scene.objects = &objects;
  // The camera 10 m above the water, looking north.
  g_scene.reset_transform();
  g_scene.set_position(0, 10, 0);
  g_scene.update_world();
  // The order matters: the position reaches the world matrix in update_world, the inverse is taken
  // from that, and then the globals are bound. The passes and project() both depend on the result.
  mat4_inverse(g_scene.inverse_world, g_scene.world);
  g_scene.bind_view_globals();
  // No scene update runs here to work out the camera's heights, so they are set by hand to agree
  // with its position.
  g_world.camera_height = g_world.camera_height_above_sea = 10;
  g_world.camera_altitude = 10;
  g_world.camera_above_water = 1;

  g_scene.render_reflection_map();
  uint32_t w = 0;
  const std::vector<uint32_t> mirrored = passes_texels(g_world.reflection_texture, &w);
  ASSERT_FALSE(mirrored.empty());
  const uint32_t sky = g_app.clear_colour & 0xFFFFFF;
  int col = 0, row = 0;
  // The mirror point is projected with the ordinary camera, because the reflection is looked up at
  // the place on screen where the mirrored object appears.
  project({0, -6.5f, 60}, w, &col, &row);
  EXPECT_NE(mirrored[static_cast<size_t>(row) * w + static_cast<size_t>(col)] & 0xFFFFFF, sky)
      << "the box at its mirror point below the water";
  project({0, 6.5f, 60}, w, &col, &row);
  EXPECT_EQ(mirrored[static_cast<size_t>(row) * w + static_cast<size_t>(col)] & 0xFFFFFF, sky)
      << "nothing where the box itself stands";

  // Switched to the under-water side just to read its fog colour, then back, so that the
  // refraction pass starts from the camera's own side and has to make the change itself.
  g_scene.set_fog_and_light(false);
  const uint32_t water_fog = g_app.clear_colour & 0xFFFFFF;
  g_scene.set_fog_and_light(true);
  g_scene.render_refraction_map();
  const std::vector<uint32_t> below = passes_texels(g_world.refraction_texture, &w);
  ASSERT_FALSE(below.empty());
  EXPECT_NE(water_fog, sky);
  // The middle texel of the top row, where no object is drawn and the clear colour shows.
  EXPECT_EQ(below[w / 2] & 0xFFFFFF, water_fog) << "the under-water fog colour";
  EXPECT_EQ(g_app.clear_colour & 0xFFFFFF, sky) << "the fog of the camera's side comes back";
  objects.remove_child(box.get());
  // The scene is global, so the quiet steps and the raised camera are undone here for the tests
  // that follow.
  g_scene.draw_steps = nullptr;
  g_scene.reset_transform();
  g_scene.update_world();
}

// The shore map seen straight down on (x, 0, 480) from 400 m, north up:
// x 0 to 1024 of the map spans about 437 m, the centre column at x.
struct shore_view {
  // The view globals are given the addresses of these two matrices, so the shore_view must outlive
  // every render made with it.
  mat4 view, projection;
  void look_down_on(float x, mat4& camera) {
    const vec3 eye{x, 400.0f, 480.0f};
    // North serves as the up direction because the view is straight down: the usual y axis would
    // be parallel to it and leave the picture's turn undefined.
    view = mat4_look_at_lh(eye, {x, 0.0f, 480.0f}, {0.0f, 0.0f, 1.0f});
    // An angle of 1 radian from 400 m covers 2 * 400 * tan(0.5), about 437 m, or 0.43 m a texel at
    // 1024.
    projection = mat4_perspective_fov_lh(1.0f, 1.0f, 10.0f, 2000.0f);
    camera = mat4_translation(eye.x, eye.y, eye.z);
    g_world.view_globals.view = &view;
    g_world.view_globals.projection = &projection;
  }
};

uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }

TEST_F(passes_display, the_shore_map_holds_a_foam_line_where_the_land_meets_the_wave_troughs) {
  g_world.request_render_passes(pass_water_maps);
  ASSERT_NE(g_world.shore_map, nullptr);
  ASSERT_NE(g_world.terrain_effect, nullptr);
  terrain& land = g_scene.terrain;
  // 30 m cells, the south-west corner at the world origin; the ground rises
  // 1 m a cell eastwards, so altitude = x / 30 - 32 m. Troughs 1 m below
  // the sea level put the foam line at x = 930 m.
  land.rows = land.cols = 64;
  land.elevations.reset(new int16_t[64 * 64]);
  // Column 32 is at sea level and column 31 at -1 m, the height of the troughs, which is x = 31 *
  // 30 = 930 m.
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) land.elevations[static_cast<size_t>(r * 64 + c)] = static_cast<int16_t>(c - 32);
  land.texture_map.reset(new uint8_t[64 * 64]());
  land.levelled_map.reset(new uint8_t[64 * 64]());
  land.create_patch_grids();
  // Half of 64 cells of 30 m is 960 m; this shift puts the south-west corner at the origin.
  land.grid_offset = {960.0f, 0.0f, 960.0f};
  land.wave_height = 1.0f;
  // Curvature would lower the ground with distance and move the foam line off the centre column.
  // TearDown turns it on again.
  g_app.use_curvature = 0;
  land.update_patches();
  g_world.water_level = 0.0f;
  shore_view eye;
  eye.look_down_on(930.0f, camera_world);
  g_world.camera_above_water = 1;

  g_scene.render_shore_map();
  uint32_t w = 0;
  const std::vector<uint32_t> map = passes_texels(g_world.shore_map, &w);
  ASSERT_EQ(w, 1024u);
  // Row 512 is the line z = 480, and column 512 is the x looked down on.
  auto at = [&](int col) { return map[512 * 1024 + static_cast<size_t>(col)]; };
  // The foam (a, a, a, a) lands blended by its own alpha: a^2, about 0.09
  // on the line with no wind and no bump texture.
  EXPECT_GT(red(at(512)), 15u) << "foam on the line " << std::hex << at(512);
  EXPECT_GT(at(512) >> 24, 15u) << "the foam's alpha " << std::hex << at(512);
  // These columns are about 48 and 22 m west and 25 and 46 m east of the line.
  for (int col : {400, 460, 570, 620})
    EXPECT_LT(red(at(col)), red(at(512))) << "the foam fades off the line at " << col;
  // 150 m either side the ground is 5 m above or below the troughs.
  EXPECT_EQ(at(160), 0u) << "no foam out at sea " << std::hex << at(160);
  EXPECT_EQ(at(864), 0u) << "no foam up the land " << std::hex << at(864);

  // Under water the land's foam is not drawn.
  g_world.camera_above_water = 0;
  // The same map is drawn again without clearing it here, so a 0 also shows that the pass wipes
  // the earlier foam.
  g_scene.render_shore_map();
  EXPECT_EQ(passes_texels(g_world.shore_map, &w)[512 * 1024 + 512], 0u);

}

TEST_F(passes_display, a_wake_ribbon_is_drawn_into_the_shore_map_while_the_waves_are_on) {
  g_world.request_render_passes(pass_water_maps);
  ASSERT_NE(g_world.shore_map, nullptr);
  shore_view eye;
  eye.look_down_on(0.0f, camera_world);
  g_world.camera_above_water = 1;
  auto boat = std::make_unique<vehicle>();
  frame smoke;
  boat->effects_frame = &smoke;
  wake* trail = nullptr;
  // The wake is created under the frame the boat holds as effects_frame, which is the only link
  // set up here between the vehicle in the scene and its ribbon.
  ASSERT_EQ(create_wake(&smoke, &trail), S_OK);
  trail->init(true);
  ASSERT_NE(trail->ribbon_vertices, nullptr);
  // Two segments: a strip 20 m wide from z 400 to 560 along x = 0.
  void* p = nullptr;
  ASSERT_EQ(trail->ribbon_vertices->lock(0, 0, &p, 0), S_OK);
  auto* v = static_cast<wake_vertex*>(p);
  // Vertices come in pairs across the strip, west then east, and the pairs follow one another
  // northward.
  v[0].position = {-10, 0, 400};
  v[1].position = {10, 0, 400};
  v[2].position = {-10, 0, 560};
  v[3].position = {10, 0, 560};
  trail->ribbon_vertices->unlock();
  trail->segment_count = 2;
  trail->segment_length = 10.0f;
  g_scene.vehicles[0] = boat.get();
  g_scene.vehicle_count = 1;

  struct wave_case {
    uint8_t waves_on;
    bool drawn;
  };
  // The case that draws comes first, so the second also proves that the ribbon of the first does
  // not stay in the map.
  for (const wave_case c : {wave_case{1, true}, wave_case{0, false}}) {
    g_world.waves_on = c.waves_on;
    g_scene.render_shore_map();
    uint32_t w = 0;
    const std::vector<uint32_t> map = passes_texels(g_world.shore_map, &w);
    ASSERT_EQ(w, 1024u);
    // Column 512 is x = 0, the middle of the strip. Column 200 is 312 texels or about 133 m west,
    // far outside its 10 m half width.
    const uint32_t on = map[512 * 1024 + 512], beside = map[512 * 1024 + 200];
    if (c.drawn) {
      EXPECT_GT(red(on), 200u) << "the ribbon " << std::hex << on;
    } else {
      EXPECT_EQ(on, 0u) << "a flat sea draws its wakes in the normal passes " << std::hex << on;
    }
    EXPECT_EQ(beside, 0u) << "nothing beside the ribbon " << std::hex << beside;
  }
  // The boat leaves the scene before its wake is deleted, so the scene has no path left to a freed
  // ribbon.
  g_scene.vehicles[0] = nullptr;
  g_scene.vehicle_count = 0;
  delete_wake(trail);
}

}  // namespace
