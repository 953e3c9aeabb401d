// Writes the seed corpora of the fuzz targets into <folder>/<target>/: files
// made by the project's own writers (models, pictures, the font cache, the
// settings file) and small hand-written texts. Run from the fuzzing build:
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "vehicle/vehicle.h"
#include "app/d3d_font.h"
#include "app/globals.h"
#include "devices/controls.h"
#include "fuzz/fuzz_support.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene/settings_file.h"
#include "vehicle/vehicle.h"

namespace {

std::filesystem::path out_root;
bool all_written = true;

void put(const std::string& target, const std::string& name, const void* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(out_root / target, ec);
  std::ofstream out(out_root / target / name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (ec || !out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    all_written = false;
  }
}

void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  put(target, name, bytes.data(), bytes.size());
}

void put_text(const std::string& target, const std::string& name, const std::string& text) {
  put(target, name, text.data(), text.size());
}

// ---------------------------------------------------------------- models

// A frame with a textured, coloured quad and a skinned triangle under a child
// frame, and one animation set with every key type.
x_scene sample_scene() {
  x_scene scene;
  uint32_t root = x_add_frame(scene, "Hull", x_none, mat4_translation(1, 2, 3));
  uint32_t mast = x_add_frame(scene, "Mast", root, mat4_identity());

  x_mesh quad;
  quad.name = "Deck";
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  quad.normals = {{0, 1, 0}};
  quad.texcoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}};
  x_mesh_add_face(quad, {0, 1, 2, 3}, {0, 0, 0, 0});
  x_material wood;
  wood.diffuse = {0.6f, 0.4f, 0.2f, 1};
  wood.power = 8;
  wood.specular = {1, 1, 1, 1};
  wood.texture_file = "deck.bmp";
  quad.materials = {wood};
  quad.face_materials = {0};
  x_add_mesh(scene, quad, root);

  x_mesh sail;
  sail.name = "Sail";
  sail.positions = {{0, 0, 0}, {0, 4, 0}, {2, 0, 0}};
  x_mesh_add_face(sail, {0, 1, 2});
  sail.skin_header = {true, 2, 2, 2};
  x_skin_weights a;
  a.bone_name = "Hull";
  a.vertices = {0, 2};
  a.weights = {1, 0.5f};
  a.offset = mat4_identity();
  x_skin_weights b;
  b.bone_name = "Mast";
  b.vertices = {1, 2};
  b.weights = {1, 0.5f};
  b.offset = mat4_translation(0, -1, 0);
  sail.skin_weights = {a, b};
  x_add_mesh(scene, sail, mast);

  x_animation_set set;
  set.name = "Sway";
  x_animation anim;
  anim.name = "MastSway";
  anim.target = "Mast";
  anim.rotation_keys = {{0, {0, 0, 0, 1}}, {4800, {0, 0, 0.7071f, 0.7071f}}};
  anim.scale_keys = {{0, {1, 1, 1}}};
  anim.position_keys = {{0, {0, 0, 0}}, {2400, {0, 1, 0}}};
  anim.matrix_keys = {{0, mat4_identity()}};
  anim.has_options = true;
  anim.open = true;
  set.animations = {anim};
  scene.animation_sets = {set};
  scene.ticks_per_second = 4800;
  scene.has_ticks_per_second = true;
  return scene;
}

void model_seeds() {
  const x_scene scene = sample_scene();
  put("xfile_text", "sample.x", x_write_scene(scene, x_write_format::text));
  put("xfile_binary", "sample.x", x_write_scene(scene, x_write_format::binary));
  put("xfile_compressed", "sample_text.x", x_write_scene(scene, x_write_format::compressed_text));
  put("xfile_compressed", "sample_binary.x", x_write_scene(scene, x_write_format::compressed_binary));
  // What the writer never writes: template declarations, references,
  // sloppy separators, a header with 64-bit floats.
  put_text("xfile_text", "templates_and_references.x",
           "xof 0303txt 0064\n"
           "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
           "Material Red { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
           "  Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
           "    MeshMaterialList { 1; 1; 0;; {Red} }\n"
           "    MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n"
           "    MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n"
           "    VertexDuplicationIndices { 3; 3; 0, 1, 2; }\n"
           "  }\n"
           "}\n"
           "AnimTicksPerSecond { 30; }\n"
           "Animation Loose { {Root} AnimationKey { 2; 1; 0;3;0.0,1.0,0.0;;; } AnimationOptions { 1; 0; } }\n");
}

// ---------------------------------------------------------------- pictures

image gradient(pixel_format format, image_resource_type type, uint32_t size, uint32_t depth, uint32_t levels) {
  image argb;
  image_create(argb, type, FMT_A8R8G8B8, size, size, depth, levels);
  for (uint32_t f = 0; f < argb.faces; ++f)
    for (uint32_t l = 0; l < argb.mip_levels; ++l) {
      auto* texels = reinterpret_cast<uint32_t*>(argb.data(f, l));
      const image_level& lv = argb.levels[l];
      for (size_t i = 0; i < lv.size / 4; ++i)
        texels[i] = 0x80000000u | (static_cast<uint32_t>(i * 37 + f * 50 + l * 90) & 0xFFFFFFu);
    }
  if (format == FMT_A8R8G8B8) return argb;
  image converted;
  image_convert(argb, format, converted);
  return converted;
}

void picture_seeds() {
  struct dds_seed {
    const char* name;
    pixel_format format;
    image_resource_type type;
    uint32_t size, depth, levels;
  };
  const dds_seed dds[] = {
      {"argb_mips.dds", FMT_A8R8G8B8, image_resource_type::texture, 8, 1, 0},
      {"dxt1.dds", FMT_DXT1, image_resource_type::texture, 8, 1, 2},
      {"dxt5.dds", FMT_DXT5, image_resource_type::texture, 8, 1, 1},
      {"l8.dds", FMT_L8, image_resource_type::texture, 4, 1, 1},
      {"r5g6b5.dds", FMT_R5G6B5, image_resource_type::texture, 4, 1, 1},
      {"a4r4g4b4.dds", FMT_A4R4G4B4, image_resource_type::texture, 4, 1, 1},
      {"cube.dds", FMT_A8R8G8B8, image_resource_type::cube_texture, 4, 1, 1},
      {"volume.dds", FMT_A8R8G8B8, image_resource_type::volume_texture, 4, 4, 1},
  };
  for (const dds_seed& s : dds) {
    std::vector<uint8_t> bytes;
    if (image_write_memory(gradient(s.format, s.type, s.size, s.depth, s.levels), image_file_format::dds, bytes) != S_OK)
      all_written = false;
    put("image_dds", s.name, bytes);
  }

  const image small = gradient(FMT_A8R8G8B8, image_resource_type::texture, 4, 1, 1);
  const image grey = gradient(FMT_L8, image_resource_type::texture, 4, 1, 1);
  struct file_seed {
    const char* name;
    const image* picture;
    image_file_format format;
  };
  const file_seed files[] = {
      {"argb.bmp", &small, image_file_format::bmp}, {"argb.png", &small, image_file_format::png},
      {"grey.png", &grey, image_file_format::png},  {"argb.jpg", &small, image_file_format::jpg},
  };
  for (const file_seed& s : files) {
    std::vector<uint8_t> bytes;
    if (image_write_memory(*s.picture, s.format, bytes, 75) != S_OK) all_written = false;
    put("image", s.name, bytes);
  }

  // TGA, which the image layer reads but does not write: an 18-byte header
  // (no id, no colour map; type 2 true colour, 3 grey, 10 run-length true
  // colour; origin at the top left), then the texels as B, G, R (, A).
  auto tga_header = [](uint8_t type, uint8_t bits, uint8_t descriptor) {
    return std::vector<uint8_t>{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, bits, descriptor};
  };
  std::vector<uint8_t> tga = tga_header(2, 24, 0x20);
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}) tga.push_back(v);
  put("image", "rgb24.tga", tga);
  tga = tga_header(3, 8, 0x20);
  for (uint8_t v : {0, 85, 170, 255}) tga.push_back(v);
  put("image", "grey8.tga", tga);
  // Run-length: one run of 3 texels, then one raw texel; 32 bit with alpha.
  tga = tga_header(10, 32, 0x28);
  for (uint8_t v : {0x82, 10, 20, 30, 40, 0x00, 50, 60, 70, 80}) tga.push_back(v);
  put("image", "rle32.tga", tga);
}

// ---------------------------------------------------------------- font cache

void font_seeds() {
  fuzz_enter_private_folder("korrin_seed_font");
  gfx_device* device = nullptr;
  if (gfx_create_null_device(640, 480, &device) != S_OK) {
    all_written = false;
    return;
  }
  g_app.device = device;
  std::filesystem::create_directory("graphics");
  for (const auto& [name, height, flags] :
       {std::tuple{"plain16", 16u, 0u}, std::tuple{"bold24", 24u, font_flag_bold | font_flag_italic}}) {
    texture_font font("NULL", height, flags);
    std::vector<uint8_t> bytes;
    if (!font.font_create(1.0f) || !font.font_save_cache(name) ||
        !fs_read_whole_file(std::string("graphics\\") + name + ".ddx", bytes)) {
      all_written = false;
      continue;
    }
    put("font_cache", std::string(name) + ".ddx", bytes);
  }
  g_app.device = nullptr;
  device->release();
}

// ---------------------------------------------------------------- texts

void settings_seeds() {
  // The session's file with one joystick connected, so that both joystick
  // blocks are written.
  g_controls.joystick_count = 1;
  std::strcpy(g_controls.joystick_names[0].data(), "Pad One");
  g_controls.command_count = 4;
  std::vector<uint8_t> bytes;
  if (!write_settings_file("qorn.ini") || !fs_read_whole_file("qorn.ini", bytes)) all_written = false;
  put("settings", "session.ini", bytes);
  put_text("settings", "few_keys.ini",
           "1\t[window_mode]\r\n800\t[window_width]\n0.5\t[sound_volume]\n1\t[joysticks_num]\nPad One\n"
           "2\t[joystick_actions]\n0 3\n1 4\n2\t[kbd_actions]\n0\t65\n1\t66\n");
}

void text_seeds() {
  put_text("scenery_header", "extents.hdr",
           "left_map_x = 10.0\nlower_map_y = 59.0\nright_map_x = 11.5\nupper_map_y = 59.5\ncell_size = 30\n");
  put_text("scenery_header", "odd.hdr", "left_map_x=-1e3\r\nupper_map_y = north\nright_map_x\n= 4\n");
  put_text("vehicle_cfg", "boat.cfg",
           "boat\t[type]\n12.5\t[boat_length]\n1\t[has_sails]\ninboard amphib\t[engine_type]\n2\t[num_props]\n");
  put_text("vehicle_cfg", "jet.cfg", "airplane\t[type]\r\n30\t[wing_span]\r\njet\t[engine_type]\r\n\r\n\r\n");
  {
    // Every key, as the vehicle designer writes the file.
    auto full = std::make_unique<vehicle>();
    std::snprintf(full->pilot_name, sizeof full->pilot_name, "skipper");
    std::filesystem::create_directories(out_root / "vehicle_cfg");
    write_vehicle_cfg(*full, (out_root / "vehicle_cfg" / "full.cfg").string().c_str());
  }
  put_text("vehicle_cfg", "comments.cfg", "// a sloop\n2500\t[mass] // kg\n-1\t[doors_angle]\n5\t[Mass]\n");
  put_text("panel", "bridge.cfg",
           "3 panel_number\n0.5 panel_scale\n-0.2\tpanel_x 0.1 panel_y 2 panel_z\n0.1 panel_alfa 0.2 panel_beta "
           "0.3 panel_gama\nWheelhouse panel_name\n");
  put_text("web_text", "paragraphs.txt",
           "\x05Wind <b>NW</b> 12 kn<p>Sea state 3\nvisibility good<p>Tide &amp; current<br>falling<p>end");
  put_text("web_text", "doctype.txt", "<!DOCTYPE html><html><body>page</body></html>");
  // A full profile as the vehicle designer writes it, and a short one.
  std::string profile = "Throttle, Efficiency\r\n";
  char row[48];
  for (int i = 0; i < 21; ++i) {
    const float t = -1 + 0.1f * static_cast<float>(i);
    std::snprintf(row, sizeof row, "%.1f, %.3f\r\n", t, t < 0 ? 0.6f * -t : t);
    profile += row;
  }
  put_text("profile", "full.csv", profile);
  put_text("profile", "short.csv", "Throttle, Efficiency\n-1, 0.5\n-0.9,0.45\n  -0.8 ,  +4e-1\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  out_root = std::filesystem::absolute(argv[1], ec);
  fuzz_quiet_logs();
  model_seeds();
  picture_seeds();
  font_seeds();  // enters a private working folder, used by the rest too
  settings_seeds();
  text_seeds();
  return all_written ? 0 : 1;
}
