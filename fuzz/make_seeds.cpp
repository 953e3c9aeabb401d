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
#include "tests/devices/support_virtual_joysticks.h"
#include "fuzz/fuzz_support.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene/settings_file.h"
#include "terrain/texture_map_file.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

// Set once by main, as an absolute path. It has to be absolute because font_seeds later moves the
// process into a private working folder; a relative root would send the seeds after that into the
// private folder.
std::filesystem::path out_root;
// Goes from true to false and is not set back. A failure is noted here instead of ending the run,
// so the other seeds are still made, and main turns the flag into its exit status.
bool all_written = true;

// The one way to the disk for a seed held in memory. It makes the target's folder on demand, so a
// new target needs no setup elsewhere, and an existing folder is no error. On failure it prints
// the target and name and clears all_written, but returns normally.
void put(const std::string& target, const std::string& name, const void* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(out_root / target, ec);
  // Binary mode keeps CR LF pairs and raw bytes as given, which matters since several seeds differ
  // just in their line ends. Truncation lets the program run again over an old corpus without
  // leaving tails of longer files.
  std::ofstream out(out_root / target / name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (ec || !out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    all_written = false;
  }
}

// An empty vector is allowed and gives an empty file, which is what a caller that goes on after a
// failed writer may store.
void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  put(target, name, bytes.data(), bytes.size());
}

// Writes the characters without a terminating zero. A literal passed here becomes a std::string
// that stops at the first zero byte, so seeds that hold zeros go through put with a size instead.
void put_text(const std::string& target, const std::string& name, const std::string& text) {
  put(target, name, text.data(), text.size());
}

// ---------------------------------------------------------------- models

// A frame with a textured, coloured quad and a skinned triangle under a child
// frame, and one animation set with every key type.
x_scene sample_scene() {
  // Frames are added parent first, because x_add_frame returns the index that the child and the
  // meshes need to name their frame.
  x_scene scene;
  uint32_t root = x_add_frame(scene, "Hull", x_none, mat4_translation(1, 2, 3));
  uint32_t mast = x_add_frame(scene, "Mast", root, mat4_identity());

  x_mesh quad;
  quad.name = "Deck";
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  // One normal serves the whole quad: the second index list of its face is 0 at each of the four
  // corners, while the first list runs over the four positions.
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
  // One entry per face, an index into materials. The quad has a single face, so a single 0 picks
  // the wood.
  quad.face_materials = {0};
  x_add_mesh(scene, quad, root);

  x_mesh sail;
  sail.name = "Sail";
  sail.positions = {{0, 0, 0}, {0, 4, 0}, {2, 0, 0}};
  x_mesh_add_face(sail, {0, 1, 2});
  sail.skin_header = {true, 2, 2, 2};
  // The two bones share the triangle so that the weights of a vertex add up to 1: vertex 0 is
  // wholly Hull's, vertex 1 wholly Mast's, and vertex 2 has 0.5 from both. The bone names must
  // match the frame names given above.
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
  // Key times are in ticks, and the scene runs at 4800 ticks a second, so the second rotation key
  // stands at one second and the second position key, at 2400, at half a second. The rotation goes
  // from the identity to a quarter turn about z: 0.7071 is both the sine and the cosine of 45
  // degrees, half the angle.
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

// Sends one scene through the four forms of the writer, so the corpora of the three targets start
// from the same content in different encodings. Both compressed forms share one folder and
// therefore need different file names.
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

image gradient(pixel_format format, image_resource_type type, uint32_t width, uint32_t height, uint32_t depth,
               uint32_t levels) {
  // The pattern is always drawn in A8R8G8B8, where a texel is one 32-bit word, and converted at
  // the end. That way the drawing loop needs no case for block-compressed or 16-bit formats.
  image argb;
  image_create(argb, type, FMT_A8R8G8B8, width, height, depth, levels);
  // The loops run to the counts of the created image and not to the arguments: argb_mips.dds asks
  // for 0 levels, and a loop up to that argument would fill nothing.
  for (uint32_t f = 0; f < argb.faces; ++f)
    for (uint32_t l = 0; l < argb.mip_levels; ++l) {
      auto* texels = reinterpret_cast<uint32_t*>(argb.data(f, l));
      const image_level& lv = argb.levels[l];
      // A level's size is in bytes, hence the division by 4. Alpha stays 0x80 and the low 24 bits
      // depend on texel, face and level, so that faces and levels differ: texel 3 of face 1, level
      // 1 gives 111 + 50 + 90 = 251, or 0x800000FB. For the small pictures made here the sum stays
      // below 65536, which leaves red at 0.
      for (size_t i = 0; i < lv.size / 4; ++i)
        texels[i] = 0x80000000u | (static_cast<uint32_t>(i * 37 + f * 50 + l * 90) & 0xFFFFFFu);
    }
  // The drawing format itself needs no conversion.
  if (format == FMT_A8R8G8B8) return argb;
  image converted;
  image_convert(argb, format, converted);
  return converted;
}

// Fills two corpora: "image_dds" with DDS files of several formats and shapes, and "image" with
// the other picture formats, the TGA files being put together byte by byte.
void picture_seeds() {
  struct dds_seed {
    const char* name;
    pixel_format format;
    image_resource_type type;
    // Depth is above 1 for the two volume seeds alone. Levels is handed to image_create as it
    // stands, and may be 0.
    uint32_t width, height, depth, levels;
  };
  // Square sides that are powers of two, and sides that are odd, a single
  // column and not powers of two, some with part of a chain, so that the
  // chain builder meets each kind of halving from the start.
  const dds_seed dds[] = {
      {"argb_mips.dds", FMT_A8R8G8B8, image_resource_type::texture, 8, 8, 1, 0},
      {"dxt1.dds", FMT_DXT1, image_resource_type::texture, 8, 8, 1, 2},
      {"dxt5.dds", FMT_DXT5, image_resource_type::texture, 8, 8, 1, 1},
      {"l8.dds", FMT_L8, image_resource_type::texture, 4, 4, 1, 1},
      {"r5g6b5.dds", FMT_R5G6B5, image_resource_type::texture, 4, 4, 1, 1},
      {"a4r4g4b4.dds", FMT_A4R4G4B4, image_resource_type::texture, 4, 4, 1, 1},
      {"cube.dds", FMT_A8R8G8B8, image_resource_type::cube_texture, 4, 4, 1, 1},
      {"volume.dds", FMT_A8R8G8B8, image_resource_type::volume_texture, 4, 4, 4, 1},
      {"odd_part_chain.dds", FMT_A8R8G8B8, image_resource_type::texture, 13, 7, 1, 2},
      {"column_part_chain.dds", FMT_A8R8G8B8, image_resource_type::texture, 1, 12, 1, 2},
      {"wide_dxt1.dds", FMT_DXT1, image_resource_type::texture, 20, 6, 1, 1},
      {"odd_volume.dds", FMT_A8R8G8B8, image_resource_type::volume_texture, 6, 5, 3, 1},
  };
  // A picture that can't be encoded marks the run as failed, but the loop goes on to the next one.
  // With a side halved and rounded down from level to level, 13 x 7 is followed by 6 x 3, and 1 x
  // 12 by 1 x 6.
  for (const dds_seed& s : dds) {
    std::vector<uint8_t> bytes;
    if (image_write_memory(gradient(s.format, s.type, s.width, s.height, s.depth, s.levels), image_file_format::dds,
                           bytes) != S_OK)
      all_written = false;
    put("image_dds", s.name, bytes);
  }

  // These pictures are named locals because the table below holds pointers to them; they have to
  // outlive the loop that reads it.
  const image small = gradient(FMT_A8R8G8B8, image_resource_type::texture, 4, 4, 1, 1);
  const image grey = gradient(FMT_L8, image_resource_type::texture, 4, 4, 1, 1);
  const image odd = gradient(FMT_A8R8G8B8, image_resource_type::texture, 5, 3, 1, 1);
  const image row = gradient(FMT_A8R8G8B8, image_resource_type::texture, 9, 1, 1, 1);
  const image wide = gradient(FMT_A8R8G8B8, image_resource_type::texture, 12, 6, 1, 1);
  struct file_seed {
    const char* name;
    const image* picture;
    image_file_format format;
  };
  // The same 4 x 4 picture goes into three formats, while the 5 x 3 and 9 x 1 ones give the PNG
  // reader odd rows and a single row.
  const file_seed files[] = {
      {"argb.bmp", &small, image_file_format::bmp}, {"argb.png", &small, image_file_format::png},
      {"grey.png", &grey, image_file_format::png},  {"argb.jpg", &small, image_file_format::jpg},
      {"odd.png", &odd, image_file_format::png},    {"row.png", &row, image_file_format::png},
      {"wide.bmp", &wide, image_file_format::bmp},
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
    // Builds the header of a 2 x 2 picture: width and height are the little-endian pairs at bytes
    // 12 and 14. Callers must therefore append exactly four texels. In the descriptor 0x20 puts
    // the origin at the top left, and the 8 in 0x28 is the number of alpha bits.
    return std::vector<uint8_t>{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, bits, descriptor};
  };
  std::vector<uint8_t> tga = tga_header(2, 24, 0x20);
  // Four texels of three bytes, blue first: red, green, blue, white. TGA rows have no padding, so
  // the file is 18 + 12 = 30 bytes long.
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}) tga.push_back(v);
  put("image", "rgb24.tga", tga);
  tga = tga_header(3, 8, 0x20);
  // One byte a texel, from black to white in steps of 85.
  for (uint8_t v : {0, 85, 170, 255}) tga.push_back(v);
  put("image", "grey8.tga", tga);
  // Run-length: one run of 3 texels, then one raw texel; 32 bit with alpha.
  tga = tga_header(10, 32, 0x28);
  // In a packet's first byte the top bit marks a run and the low seven bits hold the length less
  // one: 0x82 repeats one texel 3 times, and 0x00 brings 1 raw texel. Together they make the four
  // texels of the 2 x 2 picture, and the run crosses from the first row into the second.
  for (uint8_t v : {0x82, 10, 20, 30, 40, 0x00, 50, 60, 70, 80}) tga.push_back(v);
  put("image", "rle32.tga", tga);
}

// ---------------------------------------------------------------- profile images

// A boat's cached side view: a hull drawn on clear texels, in the size the
// loader keeps (256 x 256) in two stored forms, and one of another size that
// the loader refuses.
image drawn_profile(uint32_t size) {
  // Draws row by row: rows above the deck are skipped, and each row below it is filled from a
  // fixed stern column to a bow column that moves back with depth.
  image argb;
  image_create(argb, image_resource_type::texture, FMT_A8R8G8B8, size, size, 1, 1);
  for (uint32_t y = 0; y < size; ++y) {
    // The pitch is in bytes, so it is added before the cast to 32-bit texels.
    auto* row = reinterpret_cast<uint32_t*>(argb.data(0, 0) + y * argb.levels[0].row_pitch);
    // Deck at two thirds of the height, the keel rising toward the bow.
    const uint32_t deck = size * 2 / 3, keel = size - 1;
    if (y < deck || y > keel) continue;
    // For size 256 the deck is row 170 and the keel row 255. The bow column is 255 at the deck,
    // and 255 - 85 * 256 / 172 = 129 at the keel. The subtracted part is less than half the size,
    // so the unsigned result can't wrap, and the + 1 keeps the divisor above zero.
    const uint32_t bow = size - 1 - (y - deck) * size / (2 * (keel - deck + 1));
    // Starts a sixteenth of the width in, column 16 of 256. The bow is at most size - 1, so the
    // inclusive bound stays inside the row.
    for (uint32_t x = size / 16; x <= bow; ++x) row[x] = 0xFFB03020u;
  }
  return argb;
}

void profile_image_seeds() {
  const image hull = drawn_profile(256);
  struct profile_seed {
    const char* name;
    pixel_format format;
    uint32_t size;
  };
  const profile_seed seeds[] = {
      {"hull_dxt1.dds", FMT_DXT1, 256}, {"hull_l8.dds", FMT_L8, 256}, {"small_argb.dds", FMT_A8R8G8B8, 16}};
  // The 256 drawing is made once and shared by the two stored forms; the 16 x 16 one is drawn when
  // its turn comes. A8R8G8B8 is the format of the drawing and skips the conversion.
  for (const profile_seed& s : seeds) {
    const image source = s.size == 256 ? hull : drawn_profile(s.size);
    image stored;
    if (s.format == FMT_A8R8G8B8)
      stored = source;
    else if (image_convert(source, s.format, stored) != S_OK)
      all_written = false;
    std::vector<uint8_t> bytes;
    if (image_write_memory(stored, image_file_format::dds, bytes) != S_OK) all_written = false;
    put("profile_image", s.name, bytes);
  }
}

// ---------------------------------------------------------------- font cache

void font_seeds() {
  // From here on relative paths lead into a private folder, where the font cache is saved and
  // where the later generators put their working files.
  fuzz_enter_private_folder("korrin_seed_font");
  gfx_device* device = nullptr;
  // The null device lets a font be built without a window or a graphics card. Without a device
  // there is nothing to build on, so no font seed is written and the run counts as failed.
  if (gfx_create_null_device(640, 480, &device) != S_OK) {
    all_written = false;
    return;
  }
  // Put in place before a font is constructed. At the end it is cleared before the device is
  // released, so g_app is not left with a dangling pointer. The fonts live inside the loop body
  // and are gone by then.
  g_app.device = device;
  // The cache files are read back from this folder, so it is made before the first save.
  std::filesystem::create_directory("graphics");
  for (const auto& [name, height, flags] :
       {std::tuple{"plain16", 16u, 0u}, std::tuple{"bold24", 24u, font_flag_bold | font_flag_italic}}) {
    texture_font font("NULL", height, flags);
    std::vector<uint8_t> bytes;
    // The three steps depend on each other and the test stops at the first that fails: build the
    // font, save its cache, read the saved file back. A failure here skips the seed, where most
    // other generators would still write what they have.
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
  virtual_joysticks pads;
  // The pad is attached before init_devices, so that it is there when the devices are set up.
  pads.attach("Pad One");
  g_controls.init_devices(true);
  g_controls.command_count = 4;
  std::vector<uint8_t> bytes;
  // The program's writer makes a file on disk, not bytes in memory, so the seed is written into
  // the working folder and read back from there.
  if (!write_settings_file("qorn.ini") || !fs_read_whole_file("qorn.ini", bytes)) all_written = false;
  put("settings", "session.ini", bytes);
  // g_controls is global and outlives the virtual pads, so its devices are let go while the pads
  // still exist.
  g_controls.release_devices();
  // Counts and rows agree here: one joystick with one name, two joystick actions with two rows,
  // two keyboard actions with two rows. Line ends are mixed.
  put_text("settings", "few_keys.ini",
           "1\t[window_mode]\r\n800\t[window_width]\n0.5\t[sound_volume]\n1\t[joysticks_num]\nPad One\n"
           "2\t[joystick_actions]\n0 3\n1 4\n2\t[kbd_actions]\n0\t65\n1\t66\n");
}

// Uses a controls object of its own, so the bindings changed here stay out of g_controls.
void controls_scheme_seeds() {
  // A scheme saved with two joysticks connected and some bindings changed,
  // and one written without joysticks.
  virtual_joysticks pads;
  pads.attach("Pad One");
  pads.attach("Pad Two", 3, 12, 0);
  controls c;
  c.init_devices(false);
  // The changed entries cover a role source, an action button, scales on two axes and a key.
  c.role_source[5] = 256 + 8;
  c.action_button[19] = 256 + 12;
  c.axis_scale[1][0] = -0.5f;
  c.axis_scale[7][1] = 0.333333f;
  c.assign_key(93, 768 + 'K');
  std::vector<uint8_t> bytes;
  if (!c.write_file("two.cfg") || !fs_read_whole_file("two.cfg", bytes)) all_written = false;
  put("controls_scheme", "two_joysticks.cfg", bytes);
  // The same object is written twice, and the release between the two is what makes the second
  // file one without joysticks.
  c.release_devices();
  if (!c.write_file("defaults.cfg") || !fs_read_whole_file("defaults.cfg", bytes)) all_written = false;
  put("controls_scheme", "defaults.cfg", bytes);
  // Counts that promise more than follows: 9 joysticks with one name, 70 joystick actions with two
  // rows, 3 keyboard actions with two rows. 65537 does not fit in 16 bits, and -1 is negative.
  put_text("controls_scheme", "odd.cfg",
           "9\t[joysticks_num]\nPad One\n70\t[joystick_actions]\n1 2\n65537 -1\n3\t[kbd_actions]\n300 4\n0\t1023\r\n");
}

// Texts for the many small line-based readers. The well-formed files give the fuzzer the keys and
// layouts to start from, and the odd ones vary separators, case, line ends and order.
void text_seeds() {
  put_text("scenery_header", "extents.hdr",
           "left_map_x = 10.0\nlower_map_y = 59.0\nright_map_x = 11.5\nupper_map_y = 59.5\ncell_size = 30\n");
  // Has an exponent, a word in place of a number, and a key parted from its equals sign by a line
  // end.
  put_text("scenery_header", "odd.hdr", "left_map_x=-1e3\r\nupper_map_y = north\nright_map_x\n= 4\n");
  put_text("scenery_header", "designer.hdr",
           "file_title             = has_depth\ndata_format            = int16\nmap_projection         = Lat/Lon\n"
           "left_map_x             = 5.000000\nlower_map_y            = 43.000000\n"
           "right_map_x            = 5.100000\nupper_map_y            = 43.100000\n"
           "number_of_rows         = 16\nnumber_of_columns      = 12\nelev_m_unit            = meters\n"
           "elev_m_minimum         = -40\nelev_m_maximum         = 120\nelev_m_missing_flag    = -9999\n");
  {
    std::vector<uint8_t> matrix;
    // 24 rows of 40 heights, two bytes each with the low byte first, 1920 bytes in all. The
    // product of the distances from column 20 and row 12 makes the saddle: the first cell is (-20)
    // * (-12) - 30 = 210, and both middle lines lie at -30. The heights run from -258 to 210, well
    // inside an int16_t.
    for (int k = 0; k < 24 * 40; ++k) {
      const int16_t h = static_cast<int16_t>((k % 40 - 20) * (k / 40 - 12) - 30);
      matrix.push_back(static_cast<uint8_t>(h & 0xFF));
      matrix.push_back(static_cast<uint8_t>((h >> 8) & 0xFF));
    }
    put("elevation_matrix", "saddle.bin", matrix);
    uint8_t cells[13 * 8];
    // The 104 cells count from 0 to 16 and start again. As 17 does not divide into the rows, the
    // pattern shifts from one row to the next.
    for (int k = 0; k < 13 * 8; ++k) cells[k] = static_cast<uint8_t>(k % 17);
    put("texture_map", "txt.bmp", texture_map_bitmap(cells, 13, 8));
  }
  // Two tables, each led by its number of rows: three texture rows, then two object rows. The
  // colours are given once with 0x and once as a bare hexadecimal digit.
  put_text("scenery_txt", "rules.txt",
           "3\t256\n-10000\t0\t0\t100\t1\tsea.jpg\n1\t4\t0\t0.1\t0.5\tsand.jpg\n1\t10000\t0\t100\t1\tgrass.jpg\n"
           "\n2\n2\t3\t150\t200\t0x00000006\tbush.x\n1\t1\t50\t9000\tc\tpalm.x\n\n// description\n");
  // Mixes the kinds of names an object line can have: models, a group file, a picture and names in
  // brackets. One line stops after the third field, and the last has a second name where a number
  // would stand.
  put_text("object_files", "objects.txt",
           "// Imported Scenery\ncommon\\hut.x\t10.005\t50.005\t0\t0.5\t1\t1\t1\n"
           "g.txt\t10.004\t50.004\t0\t1.5708\t2\t2\t2\nabs_g.txt\t0\t0\n"
           "runway_a.jpg\t10.006\t50.006\t0\t1\t10\t0.3\t1\n[Blink]\t10.002\t50.003\t3\t1\t255\t128\t0\n"
           "[Path]\t10.001\t50.001\t0\t0\t10\t100\t1\nhut.x\tbig.x\n");
  // Names that climb out through "..", one that starts at the root and one with a drive prefix,
  // next to a plain one.
  put_text("object_files", "leaving_names.txt",
           "common\\hut.x\t10.005\t50.005\n[Red]\\..\\..\\x_array.dds\t10.005\t50.005\t0\t5\t1\t1\t9\n"
           "common\\..\\g.txt\t10.004\t50.004\n/tmp/hut.x\t10\t50\nc:hut.def\t10\t50\n");
  {
    // Groups naming groups: g1 to g6 name the next eight times each, g7
    // holds four objects, and the object file names g1 twice.
    std::string chain = "g1.txt\t10.004\t50.004\t0\t0\t1\t1\t1\ng1.txt\t10.004\t50.004\t0\t0\t1\t1\t1\n";
    // Form feeds part the texts: the object file comes first, then g1 to g7. The file has just 54
    // lines, yet expanded in full it stands for 2 * 8^6 * 4 = 2,097,152 objects, which exercises
    // whatever bound the reader puts on nesting.
    for (int k = 1; k <= 6; ++k) {
      chain += '\f';
      for (int n = 0; n < 8; ++n) chain += "g" + std::to_string(k + 1) + ".txt\t0\t0\t0\t0\t1\t1\t1\n";
    }
    // The last link of the chain, g7, holds objects and no further group, so the chain ends.
    chain += "\fcommon\\hut.x\t1\t2\ncommon\\hut.x\t3\t4\ncommon\\hut.x\t5\t6\ncommon\\hut.x\t7\t8\n";
    put_text("object_files", "group_chain.txt", chain);
  }
  put_text("object_index", "tile_objects.txt",
           "\n[object_index]\n\ncommon\\tree.x\t0\t0\t1\t1\t1\nroad_x.jpg\t0\t0\t8\t100\t0\n\n[object_list]\n\n"
           "100.5\t200.25\t0\n300\t40\t1\n");
  // Parted by spaces instead of tabs and without section lines; the tile size stands inside a
  // comment line.
  put_text("object_index", "grass.txt",
           "// trees\n// tile size = 694.5\ncommon\\tree.x 0.25 0.5 0 0 1 1 1\nroad_x.jpg 0.5 0.5 0 0 8 100 0\n");
  put_text("scenery_places", "navaids.txt",
           "// Trallis - NavAids File \n// \n// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
           "// ----\t----\t----\t----\t-----\t---\t----- \n\nADF\tSBY\t375.00\t10.005\t50.005\t0\t100000\n"
           "ILS\tIABC\t110.30\t10.002\t50.003\t283.00\t100000\n");
  put_text("scenery_places", "locations.txt", "10.005000   50.005000   1.571\n10.006   50.002   0.5\n");
  put_text("scenery_places", "titles.txt", "10.005000   50.005000   Harbour\n10.001 50.009     Hill\n");
  put_text("vehicle_cfg", "boat.cfg",
           "boat\t[type]\n12.5\t[boat_length]\n1\t[has_sails]\ninboard amphib\t[engine_type]\n2\t[num_props]\n");
  // CR LF line ends, with empty lines after the last key.
  put_text("vehicle_cfg", "jet.cfg", "airplane\t[type]\r\n30\t[wing_span]\r\njet\t[engine_type]\r\n\r\n\r\n");
  {
    // Every key, as the vehicle designer writes the file.
    auto full = std::make_unique<vehicle>();
    std::snprintf(full->pilot_name, sizeof full->pilot_name, "skipper");
    // write_vehicle_cfg opens its file itself and does not pass through put, so the folder is made
    // here. The path starts from the absolute out_root because the working folder has changed by
    // now.
    std::filesystem::create_directories(out_root / "vehicle_cfg");
    write_vehicle_cfg(*full, (out_root / "vehicle_cfg" / "full.cfg").string().c_str());
  }
  // The key for the mass comes twice, in different case and with different values, and one line
  // has a comment behind its key.
  put_text("vehicle_cfg", "comments.cfg", "// a sloop\n2500\t[mass] // kg\n-1\t[doors_angle]\n5\t[Mass]\n");
  // Several value and key pairs share a line here, and the keys have no brackets.
  put_text("panel", "bridge.cfg",
           "3 panel_number\n0.5 panel_scale\n-0.2\tpanel_x 0.1 panel_y 2 panel_z\n0.1 panel_alfa 0.2 panel_beta "
           "0.3 panel_gama\nWheelhouse panel_name\n");
  // The web text target takes its paragraph limit from the first byte: 5 % 16 - 1 = 4. The page
  // has three paragraph marks, so it stays within that limit.
  put_text("web_text", "paragraphs.txt",
           "\x05Wind <b>NW</b> 12 kn<p>Sea state 3\nvisibility good<p>Tide &amp; current<br>falling<p>end");
  // Starts with '<', which is 60, so the target's limit is 60 % 16 - 1 = 11.
  put_text("web_text", "doctype.txt", "<!DOCTYPE html><html><body>page</body></html>");
  // A full profile as the vehicle designer writes it, and a short one.
  std::string profile = "Throttle, Efficiency\r\n";
  char row[48];
  // 21 rows from -1 to 1 in steps of 0.1. Reverse throttle is given 0.6 of the forward efficiency:
  // i = 0 gives "-1.0, 0.600", i = 5 gives "-0.5, 0.300" and i = 15 gives "0.5, 0.500".
  for (int i = 0; i < 21; ++i) {
    const float t = -1 + 0.1f * static_cast<float>(i);
    std::snprintf(row, sizeof row, "%.1f, %.3f\r\n", t, t < 0 ? 0.6f * -t : t);
    profile += row;
  }
  put_text("profile", "full.csv", profile);
  // Three rows only, with bare LF, blanks around the numbers, a plus sign and an exponent.
  put_text("profile", "short.csv", "Throttle, Efficiency\n-1, 0.5\n-0.9,0.45\n  -0.8 ,  +4e-1\n");
  put_text("text_file", "marker_crlf.txt", "Harbour notes@\r\nKeep\tclear of\tthe pier.\r\n\tSlow ahead\r\n");
  put_text("text_file", "marker_lf.txt", "Title@\nabc\tdef\n\t\tx\n");
  // The light, fog and sky tags have seven rows each, whose last number climbs through 50, 60, 80,
  // 160, 180, 190 and 240. The two high_ tags have one row of three numbers.
  put_text("color_map", "built_in.txt",
           "16 32 48 255 50 [light]\n255 127 63 0 60 [light]\n255 255 255 0 80 [light]\n255 255 255 0 160 [light]\n"
           "255 127 63 0 180 [light]\n16 32 48 255 190 [light]\n16 32 48 255 240 [light]\n"
           "31 63 95 127 50 [fog]\n255 127 0 127 60 [fog]\n225 240 255 127 80 [fog]\n225 240 255 127 160 [fog]\n"
           "255 127 0 127 180 [fog]\n31 63 95 127 190 [fog]\n31 63 95 127 240 [fog]\n"
           "0 0 0 255 50 [sky]\n31 91 127 255 60 [sky]\n116 195 255 80 80 [sky]\n116 195 255 80 160 [sky]\n"
           "31 91 127 255 180 [sky]\n0 0 0 255 190 [sky]\n0 0 0 255 240 [sky]\n"
           "127 165 225 [high_fog]\n0 0 0 [high_sky]\n");
  // The leading count matches the three rows, which are parted by tabs in two cases and by blanks
  // in the third.
  put_text("star_map", "three.txt", "3\n2.50\t12.000\t-45.500\n7\t359.9\t89.9\n2 0 0\n");
  // The coordinates are the ones the weather target passes along with the answer, 52.5 and 13.4.
  put_text("weather_answer", "full.json",
           "{\"coord\":{\"lon\":13.4,\"lat\":52.5},\"weather\":[{\"id\":501,\"main\":\"Rain\","
           "\"description\":\"moderate rain\"}],\"main\":{\"temp\":11.2,\"pressure\":1012},"
           "\"visibility\":8000,\"wind\":{\"speed\":6.2,\"deg\":240,\"gust\":9.8},\"clouds\":{\"all\":75},"
           "\"dt\":1700000000,\"timezone\":3600,\"name\":\"Bahrain\",\"cod\":200}");
}

// ---------------------------------------------------------------- sounds

// A RIFF WAVE image: PCM of the given layout, a LIST chunk of odd size
// before the data, and a data chunk announcing `announced` bytes of which
// `present` follow.
std::vector<uint8_t> wav_seed(uint16_t channels, uint16_t bits, uint32_t announced, uint32_t present) {
  // The file is built front to back with its RIFF size left at 0, which is filled in once the
  // length is known.
  std::vector<uint8_t> out;
  auto u16 = [&out](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // Low half first, and u16 puts the low byte first, so numbers come out little-endian on any
  // host.
  auto u32 = [&u16](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Reads exactly four characters, so the text must have at least three before its terminating
  // zero.
  auto id = [&out](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  // Bytes in one sample frame: 2 for 16-bit mono and for 8-bit stereo, 1 for 8-bit mono. The byte
  // rate below is this times the sample rate, such as 22050 * 2 = 44100.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  id("RIFF");
  u32(0);
  id("WAVE");
  id("fmt ");
  u32(16);
  u16(1);
  u16(channels);
  u32(22050);
  u32(22050 * align);
  u16(align);
  u16(bits);
  id("LIST");
  // The chunk size says 3 but four bytes follow: id also copies the terminating zero of "abc", and
  // that is the pad byte RIFF asks for after a chunk of odd size. Without it the data chunk would
  // start on an odd offset.
  u32(3);
  id("abc");
  id("data");
  u32(announced);
  for (uint32_t i = 0; i < present; ++i) out.push_back(static_cast<uint8_t>(i * 37));
  // The RIFF size leaves out its own 8-byte head. With 64 bytes of samples the file is 56 + 64 =
  // 120 bytes long, so 112 is written over the zero at offset 4.
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
  return out;
}

// Two files whose data is complete, and one that announces 200 bytes but holds 10, so the reader
// meets a cut data chunk from the start.
void sound_seeds() {
  put("wav", "mono16.wav", wav_seed(1, 16, 64, 64));
  put("wav", "stereo8.wav", wav_seed(2, 8, 64, 64));
  put("wav", "short.wav", wav_seed(1, 8, 200, 10));
}

// Elements files as the designer writes them and as people edit them; the
// companion files; one state record.
void vehicle_file_seeds() {
  // An "[element]" line opens a part, and the keys after it belong to that part. An "end" element
  // stands before the balloon, with more parts after it.
  put_text("elements_file", "boat.cfg",
           "body\t[element]\n2100\t[mass]\n1200\t[i_xx]\n\nwing\t[element]\n0\t[x]\n2\t[y]\n0.1\t[alfa]\n"
           "main\t[control]\n\nframe\t[element]\n0\t[z]\n\nmotor\t[element]\njetab\t[motor_type]\n2\t[flame_diam]\n"
           "1200\t[flame_temp]\n1\t[flame_active]\n\nend\t[element]\n\nballoon\t[element]\n1\t[is_hot_air]\n"
           "mrotor\t[element]\n1\t[rotor_powered]\nmass\t[element]\n75\t[mass]\n");
  // Names and keys in mixed case, CR LF line ends, a comment and a number with an exponent.
  put_text("elements_file", "keys.cfg",
           "Body [Element]\r\n// comment\r\nskipper\t[pilot_name]\r\n3\t[panel_x]\r\nPointWing\t[element]\r\n"
           "1e-3\t[kt]\r\nenginerudder\t[control]\r\n");
  put_text("parts_lights", "boat_parts.cfg",
           "0 [prop_x] -0.45 [prop_y] -2.6 [prop_z] 0 [prop_dx] 0 [prop_dy] 1 [prop_dz]\n"
           "0 [rudder_x] -2.95 [rudder_z] 1 [attach_props] 0.35 [helm_x] 2 [sailb_y]\n");
  // The wheel count of 6 matches the six rows that follow.
  put_text("parts_lights", "car_parts.cfg",
           "-0.35 [x_st] 1 [y_st] 6 [n_wheels]\n-0.8 x 0.32 y 1.35 z 1 s\n0.8 x 0.32 y 1.35 z 1 s\n"
           "-0.8 x 0.32 y -1.3 z 0 s\n0.8 x 0.32 y -1.3 z 0 s\n0 x 0 y 0 z 1 s\n0 x 0 y 0 z 0 s\n");
  // Four lights announced and four given, with kinds and colours joined by underscores in the
  // names and only a key or two for each light.
  put_text("parts_lights", "lights.cfg",
           "4\t[lights_num]\nRed_port\t[light_name]\n-1\t[light_x]\nWhite_Source\t[light_name]\n0.5\t[light_scale]\n"
           "Green_Fore_Flat\t[light_name]\n1\t[light_x]\nBeam_Strobe_Blinker\t[light_name]\n3\t[light_z]\n");
  put_text("companion_files", "views.cfg", "2\n0.5 1 -1\n-0.25 1.5 2\n");
  put_text("companion_files", "trails.cfg", "1\t[trails_num]\n\n2\t[trail_x]\n1\t[trail_y]\n0\t[trail_z]\n0.5\t[diameter]\n");
  // Two opposite corners: the first row is the lower one on every axis.
  put_text("companion_files", "box.cfg", "-1.00 -0.50 -3.00\n 2.50  1.25  4.00\n");
  put_text("companion_files", "components.cfg",
           "// vehicle components file\n// component name, x, y, z\n\nhull\t0.50\t0.00\t0.00\nmast 0 0 1\n");
  put_text("vehicle_effect_files", "flames.cfg", "2 flames\n1 x 0 y -3 z 0.6 d 2100 t 1 s\n-1 x 0 y -3 z 0.6 d 0 t 0 s\n");
  // The second smoke gives just two of its keys, one of them a negative colour.
  put_text("vehicle_effect_files", "smokes.cfg",
           "2\t[smokes_num]\n0\t[smoke_x]\n6\t[smoke_y]\n-2\t[smoke_z]\n90\t[smoke_r]\n90\t[smoke_g]\n90\t[smoke_b]\n"
           "1.5\t[smoke_s]\n-200\t[smoke_r]\n0.5\t[smoke_s]\n");
  // The second row has a file name that starts in the parent folder.
  put_text("vehicle_effect_files", "effects.cfg", "2\nsail 0.5 0.25 canvas.dds\nhull 1 0 ..\\x.dds\n");
  put_text("vehicle_effect_files", "pilot0.cfg",
           "helmsman\n0.5\t[x_pos]\n1\t[auto_loop]\n0\t[steer0]\n2\t[steer1]\n3\t[loop0]\n5\t[loop1]\n"
           "1\t[reefb0]\n2\t[reefb1]\n2\t[delay]\n");
  std::string cables;
  for (int i = 0; i < 16; ++i) cables += "-1.00  1.00  5.10\n";
  put_text("companion_files", "cables.cfg", cables);
  // One record is reused for three seeds, so what is set for one stays for the next unless it is
  // put back.
  vehicle_state_record r;
  r.time = 1000;
  r.position = {10, 2, -30};
  r.throttle = 0.5f;
  r.gear_down = 1;
  r.selected_station = 2;
  uint8_t bytes[vehicle_state_record_bytes];
  encode_state_record(r, bytes);
  put("state_record", "record.bin", bytes, sizeof bytes);
  // A waypoint a hundred million before the first, as a peer once sent.
  r.target_waypoint = -100000000;
  // Encoding again overwrites the same buffer, which is safe to reuse because put has already
  // written the earlier bytes to disk.
  encode_state_record(r, bytes);
  put("state_record", "waypoint_before_first.bin", bytes, sizeof bytes);
  // Both thrusters far past their ends, as a peer once sent the tug.
  r.target_waypoint = 0;
  // The waypoint was put back to 0 first, so this seed differs from record.bin in the thrusters
  // only. 3e38 is close to the largest float, about 3.4e38, so merely doubling it overflows to
  // infinity.
  r.aim_bearing_or_bow_thruster = r.aim_elevation_or_stern_thruster = 3e38f;
  encode_state_record(r, bytes);
  put("state_record", "thrusters_past_their_ends.bin", bytes, sizeof bytes);
}

// Replays of the fuzz target's vehicle "Skiff": an empty one and one with a
// record, a track point and a trail point.
void replay_seeds() {
  // Layout: a name field of 40 bytes, a count, that many records of 132 bytes, then two lists,
  // each a count followed by 12 bytes per point. The same count is used three times, so the empty
  // replay has 40 + 3 * 4 = 52 bytes and the other 52 + 132 + 2 * 12 = 208.
  auto replay = [](int32_t count) {
    std::vector<uint8_t> out(40, 0);
    // Copies the five letters alone; the zeros already in the field end the name.
    std::memcpy(out.data(), "Skiff", 5);
    auto put_count = [&out](int32_t n) {
      // The cast to unsigned comes before the shift, so a negative count would also be split into
      // plain bytes, low byte first.
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
    };
    put_count(count);
    for (int32_t i = 0; i < count; ++i)
      for (int b = 0; b < 132; ++b) out.push_back(static_cast<uint8_t>(i + b));
    for (int list = 0; list < 2; ++list) {
      put_count(count);
      for (int32_t i = 0; i < count * 12; ++i) out.push_back(static_cast<uint8_t>(i));
    }
    return out;
  };
  put("replay", "empty.rpl", replay(0));
  put("replay", "one.rpl", replay(1));
}

// Records of one sender 200 ms apart, each behind its key byte (odd: the
// target's boat): six, three whose last names a waypoint a hundred million
// before the first (fewer than fill the buffer, so that the vehicle takes
// the last at once), and a sound state followed by the same with both
// thrusters far past their ends, as a peer once sent the tug.
void remote_record_seeds() {
  // Name, number of records, then the waypoint and thruster values that only the last record gets.
  const std::tuple<const char*, int32_t, int32_t, float> seeds[] = {
      {"six.bin", 6, 0, 0.0f},
      {"waypoint_before_first.bin", 3, -100000000, 0.0f},
      {"thrusters_past_their_ends.bin", 2, 0, 3e38f}};
  for (const auto& [name, count, last_waypoint, last_thrusters] : seeds) {
    std::vector<uint8_t> out;
    for (int32_t k = 0; k < count; ++k) {
      vehicle_state_record r;
      r.time = 5000 + 200 * k;
      // Position and velocity agree: 2 units every 200 ms is 10 units a second, so the records
      // describe one steady run.
      r.position = {2.0f * static_cast<float>(k), 0, 0};
      r.velocity = {10, 0, 0};
      // The records before the last stay ordinary, so the extreme value arrives after a normal
      // state.
      r.target_waypoint = k == count - 1 ? last_waypoint : 0;
      if (k == count - 1) r.aim_bearing_or_bow_thruster = r.aim_elevation_or_stern_thruster = last_thrusters;
      // The key byte in front of each record, so one entry takes 1 + vehicle_state_record_bytes
      // bytes.
      out.push_back(1);
      uint8_t bytes[vehicle_state_record_bytes];
      encode_state_record(r, bytes);
      out.insert(out.end(), bytes, bytes + sizeof bytes);
    }
    put("remote_record", name, out);
  }
}

// Netplay payloads as the session builds them: a chat, a vehicle list, a
// relayed vehicle state and a player table.
void netplay_payload_seeds() {
  // One buffer of the largest payload size serves every message. encode_payload fills it and
  // returns the length used, and being an argument of put it has finished before put reads the
  // buffer.
  uint8_t bytes[netplay_max_payload];
  text_payload chat{make_header(netplay_chat, 2), "ahoy"};
  put("netplay_payload", "chat.bin", bytes, encode_payload(chat, bytes));
  vehicle_list_payload list;
  list.header = netplay_vehicle_list;
  list.count = 2;
  // The lengths 6 and 5 count the terminating zero of the names. Both names are needed, as count
  // says 2.
  std::memcpy(list.names[0].data(), "Skiff", 6);
  std::memcpy(list.names[1].data(), "Kite", 5);
  put("netplay_payload", "list.bin", bytes, encode_payload(list, bytes));
  vehicle_state_payload state;
  state.header = make_header(netplay_vehicle_state, 1);
  state.index = 1;
  state.record.time = 5000;
  put("netplay_payload", "state.bin", bytes, encode_payload(state, bytes));
  // The state seeds reuse one payload: the waypoint is changed for this one and put back to 0
  // before the thrusters are set, so that each file has one extreme value.
  state.record.target_waypoint = -100000000;
  put("netplay_payload", "state_waypoint_before_first.bin", bytes, encode_payload(state, bytes));
  state.record.target_waypoint = 0;
  state.record.aim_bearing_or_bow_thruster = state.record.aim_elevation_or_stern_thruster = 3e38f;
  put("netplay_payload", "state_thrusters_past_their_ends.bin", bytes, encode_payload(state, bytes));
  player_table_payload table;
  table.header = netplay_player_table;
  // Must agree with the number of slots filled below.
  table.count = 2;
  table.slots[0] = {0x0100007fu, 2502, "harbour"};
  table.slots[1] = {0x0200000au, 40000, "alice"};
  put("netplay_payload", "table.bin", bytes, encode_payload(table, bytes));
}

// Situations written by the editor's writer: one with two vehicles, an
// animal, docks, a tow and the older blocks appended by hand.
void situation_seeds() {
  situation s;
  // Fills the whole situation first; the lines after it change only what this seed is about, so
  // the call has to stay ahead of them.
  default_situation(s);
  s.vehicle_count = 2;
  s.own_index = 0;
  std::memcpy(s.vehicle_name[0].data(), "Skiff", 6);
  std::memcpy(s.vehicle_name[1].data(), "Kite", 5);
  std::memcpy(s.script_name[1].data(), "loop", 5);
  // Two waypoints, of which the second is set here. The next waypoint, index 1, lies within that
  // count.
  s.waypoint_count[0] = 2;
  s.vehicle_waypoint[0][1] = vec3{1, 2, 3};
  s.vehicle_next_waypoint[0] = 1;
  s.vehicle_docks_pos[0][2] = vec3{1.5f, 0, -2};
  s.vehicle_traffic[1] = vec3{500, 1000, 6};
  s.tow[0] = situation_tow{1, 0};
  s.animal_count = 1;
  std::memcpy(s.animal_name[0].data(), "Gull", 5);
  // A failure leaves the function at once, so the hand-written situation seeds below are then not
  // made either.
  if (!write_situation(s, "written.txt", "notes")) {
    all_written = false;
    return;
  }
  std::string text;
  fs_read_whole_file("written.txt", text);
  put_text("situation", "written.txt", text);
  // Every value of a vehicle at the ends of what the reader takes, on two
  // vehicles, as a file once gave them.
  std::string extremes = "\r\n// Korrin Situation File\r\n\r\n";
  // One pass for each vehicle: the first gets the positive value under every key, the second the
  // negative one. The name line opens the vehicle's block.
  for (const char* value : {"899999", "-899999"}) {
    extremes += std::string("Harbour Tug\t[vehicle_name]\r\n");
    for (const char* key :
         {"vehicle_east", "vehicle_north", "vehicle_alt", "vehicle_beta", "vehicle_speed", "vehicle_rpm",
          "vehicle_fuel", "vehicle_reefb", "vehicle_reefs", "vehicle_beta_sb", "vehicle_beta_ss", "vehicle_apspeed",
          "vehicle_apheading", "vehicle_next_waypoint", "vehicle_script_pos", "vehicle_replay_pos",
          "vehicle_dock_flags", "vehicle_auto_flags", "vehicle_other_flags", "vehicle_light_flags",
          "vehicle_envelope_heat", "vehicle_envelope_volume", "vehicle_ballast"})
      extremes += std::string(value) + "\t[" + key + "]\r\n";
    // These two keys take three numbers on a line; the docks line after them takes a leading 3 and
    // then three numbers.
    for (const char* key : {"vehicle_waypoint", "vehicle_traffic"})
      extremes += std::string(value) + "\t" + value + "\t" + value + "\t[" + key + "]\r\n";
    extremes += std::string("3\t") + value + "\t" + value + "\t" + value + "\t[vehicle_docks_pos]\r\n\r\n";
  }
  put_text("situation", "vehicle_values_at_the_ends.txt", extremes + "@\r\n");
  put_text("situation", "blocks.txt",
           "\r\n1\t[num_vehicles]\r\nSkiff\r\nx\r\ny\r\n1\t[east]\r\n\r\n0\t[private_waypoints]\r\n"
           "1 count 1 a 2 b 3 c\r\n1\t[num_animals]\r\nGull\r\n1\t0\t0\t1\t[precipitation]\r\n@\r\n");
}

// Blinker definitions: a plain light, a floating buoy with its model rows,
// a sector light whose bearings wrap, and sector colours far outside a
// byte.
void blinker_definition_seeds() {
  // A count of time rows and the rows, a count of sectors and the rows, then a 0 where no model
  // follows. The floating buoy instead has no sectors, and a 1 with the model's name and its rows.
  put_text("blinker_definition", "plain.def", "2\n0.5 1\n4.0 0\n1\n0 255 0 0\n0\n");
  put_text("blinker_definition", "float.def",
           "2\n0.5 1\n3.0 0\n0\n1\ncommon\\buoy_float\n0 0 0\n0.6 0.6 0.6\n0 2.2 0\n1.5 1.5 1.5\n");
  // The bearings -0.5 and 7.0 lie outside one turn, which is 0 to about 6.283 in radians.
  put_text("blinker_definition", "sectors.def",
           "4\n0.5 1\n1.5 0\n2.0 1\n10.0 0\n3\n-0.5 0 255 0\n3.3 255 255 255\n7.0 255 0 0\n0\n");
  // Besides being far from 0 to 255, 1e10 and -1e10 don't fit in a 32-bit integer either, while
  // 300.5 and -0.5 have fractions.
  put_text("blinker_definition", "wide_colours.def", "2\n0.5 1\n4.0 0\n2\n0 1e10 -1e10 300.5\n3.0 -0.5 65536 2e9\n0\n");
}

// A router's root description, as a gateway serves it.
void gateway_description_seeds() {
  put_text("gateway_description", "router.xml",
           "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\r\n"
           "<specVersion><major>1</major><minor>0</minor></specVersion>\r\n<device>\r\n"
           "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>\r\n"
           "<friendlyName>Harbour Router</friendlyName>\r\n<manufacturer>Quay Works</manufacturer>\r\n"
           "<modelName>QW-1</modelName>\r\n<modelNumber>1.0</modelNumber>\r\n"
           "<serialNumber>0001</serialNumber>\r\n<presentationURL>http://192.168.1.1/</presentationURL>\r\n"
           "</device>\r\n</root>\r\n");
  // An entity next to a CDATA section, an empty element, a name given twice, and a root element
  // that is not closed.
  put_text("gateway_description", "odd.xml",
           "<root><device><friendlyName>&amp;<![CDATA[x]]></friendlyName><modelName></modelName>"
           "<friendlyName>second</friendlyName></device>");
}

// Older files met at start-up: an older aircraft file, a sound list and a
// small 8-bit bitmap.
void older_files_seeds() {
  // The glider type is given twice, first 0 and then 2, and one key is in capitals.
  put_text("older_files", "plane.cfg",
           "500 [MASS]\n2 [has_engine]\n500 [hp]\n2 [eng_type]\n0 [glider_type]\n2 [glider_type]\n");
  put_text("older_files", "radio.txt", "1.5 2.5 3 4 5 6 7 8\r\nHorn.WAV\r\n9 8 7 6 5 4 0.25 2\nbell.wav\n");
  uint8_t cells[32 * 32];
  // The 1024 cells use the values 0 to 6 only.
  for (int k = 0; k < 32 * 32; ++k) cells[k] = static_cast<uint8_t>(k % 7);
  put("older_files", "obj.bmp", texture_map_bitmap(cells, 32, 32));
}

// weapon.cfg of each kind and a stores.cfg naming the target's weapon.
void weapon_files_seeds() {
  // The first two bytes also steer the weapon target: an odd first byte limits the ammunition, an
  // odd second byte sets the vehicle's scale to 0.5. "80" is even in both. The files that begin
  // with "1" and a tab are odd in both, so changing the order of keys in a seed can change what it
  // exercises.
  put_text("weapon_files", "gun.cfg",
           "800\t[launch_vel]\n0\t[fixed_rotation]\n0\t[fixed_elevation]\n-1\t[beta_base_min]\n"
           "1\t[beta_base_max]\n0.5\t[reload_time]\n");
  put_text("weapon_files", "water_cannon.cfg",
           "1\t[water_cannon]\n40\t[launch_vel]\n30\t[salvo_rate]\n0.4\t[water_width]\n3\t[burn_time]\n"
           "6\t[time_max]\n0\t[fixed_rotation]\n0.3\t[gama_base]\n-0.5\t[gama_base_min]\n0.8\t[gama_base_max]\n");
  put_text("weapon_files", "rocket.cfg",
           "2\t[mass]\n30\t[launch_vel]\n2\t[burn_time]\n80\t[thrust]\n1\t[weapon_guided]\n6\t[time_max]\n");
  // A reload time that is hugely negative, beside a small number of rounds.
  put_text("weapon_files", "water_bomb.cfg", "1\t[water_bomb]\n2\t[max_rounds]\n-1e30\t[reload_time]\n");
  put_text("weapon_files", "laser.cfg", "1\t[LASER_weapon]\n0.05\t[laser_width]\n0.15\t[burn_time]\n");
  // Two stations announced and two given. Both name "gun" because that is the weapon folder the
  // target writes its input to.
  put_text("weapon_files", "stores.cfg",
           "2\t[stations]\ngun\t[weapon]\n0\t[x]\n4.3\t[y]\n3.5\t[z]\n"
           "gun\t[weapon]\n1.2\t[x]\n4.3\t[y]\n0.6\t[z]\n");
}

void animal_cfg_seeds() {
  put_text("animal_cfg", "gull.cfg",
           "20\t[min_alt]\n60\t[max_alt]\n6\t[min_vel]\n12\t[max_vel]\n2.5\t[fps]\n0.4\t[homing_constant]\n"
           "0.02\t[min_angle_flap]\n8\t[change_time]\n");
  put_text("animal_cfg", "seal.cfg",
           "0\t[min_alt]\n0\t[max_alt]\n1\t[min_vel]\n2\t[max_vel]\n2\t[fps]\n30\t[rmin]\n200\t[rmax]\n"
           "10\t[change_time]\n0.5\t[loiter_prob]\n1\t[night]\n");
  // Heights below zero, a change time of 1e30 that is practically never reached, and keys in mixed
  // case.
  put_text("animal_cfg", "fish.cfg", "-3 [MIN_ALT]\r\n-1 [max_alt]\r\n1e30 [change_time]\r\n0.3 [scale]\r\n");
}

void robot_script_seeds() {
  // Ends with a jump back to step 0, so the script has no end of its own.
  put_text("robot_script", "ferry.txt",
           "on_water\nset_speed 6\nset_fps 10\nmove 0 0 420 0\nmove 0 0 30 3.1416\nwait 15\n"
           "set_sound horn2.wav\nplay\nwait 3\nset_frame 2\nstop\ngoto 0\n");
  // Changes its surface from ground to road to air on the way and jumps back to step 1 instead of
  // the start.
  put_text("robot_script", "crane.txt",
           "on_ground\nset_position 1 0 2 0.5\nmove 2 0 0 1.57\nplay_loop\nwait 1\non_road\non_air\ngoto 1\n");
}

void vehicle_script_seeds() {
  // Includes "until" conditions on time and on distance, and words that take several arguments.
  put_text("vehicle_script", "patrol.txt",
           "verbal on\ntakeoff\nengage all range 2 fire 1\nuntil time 2\nfly heading 90\ndone\n"
           "until distance 1\nturn left\nlights on\nprint Harbour Patrol\nland\nstay\n");
  put_text("vehicle_script", "harbour.txt",
           "engine on\nhorn\nwait 2\nmoveby 0.1 0.2\nanchor\nthrusters on\ngear down\nrandom 3\n"
           "restart\n");
}

void trackers_seeds() {
  // Name and address on alternate lines, two trackers in all.
  put_text("trackers", "trackers.txt",
           "Harbour tracker\r\nhttp://tracker.example/list\r\nSecond\r\nhttps://other.example/x\r\n");
  // Rows of ten fields parted by tabs, inside a page. The last field of the second row, 99999, is
  // above 65535 and does not fit in 16 bits.
  put_text("trackers", "listing.html",
           "<html><pre>\n1\t2\t3\t12:00\t0\t127.0.0.1\t6\tBay\tHarbour\t2502\n"
           "1\t2\t3\t13:00\t0\tquay.example\t6\tBay\tPier\t99999\n\n</pre></html>");
}

void older_objects_seeds() {
  put_text("older_objects", "objects.txt",
           "// older list\nTower 1 2 3 1 1 1 1\nGroup.txt 10 20 0 0.5 1 1 1\nRoadAsphalt 0 0 1 2 3 4 5\n"
           "LightArray5 1 1 1 1 1 1 9\nBlink1 1 1 0 0 1 1 1\nSphere 0 0 10 2 1 1 1\n");
  // The count of 2 matches the two rows, and the names have no file extension.
  put_text("older_objects", "set.def", "2\nHouse 0.5 0.25 0.1 0 1 1 1\nFloat_buoy 0 0 0 0 3 3 3\n");
}

}  // namespace

// Font matching (the font cache's seeds) leaves fontconfig's caches for the
// life of the process. The program is run by hand, without the suppression
// file the fuzz runs are given, so it tells the leak check itself, by the
// library's name only.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its fixed name. Nothing in the program calls it, so
  // the attributes above keep the symbol in place and visible.
  return "leak:libfontconfig.so\n";
}

// Returns 2 for a wrong call, 1 when something could not be made or written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  // Resolved against the folder the program was started in, which is why it comes before any
  // generator runs.
  out_root = std::filesystem::absolute(argv[1], ec);
  fuzz_quiet_logs();
  model_seeds();
  picture_seeds();
  profile_image_seeds();
  font_seeds();  // enters a private working folder, used by the rest too
  // This and several later generators write working files under plain names such as "qorn.ini",
  // "two.cfg" and "written.txt". Moved ahead of font_seeds, they would leave those in the folder
  // the program was started from.
  settings_seeds();
  controls_scheme_seeds();
  text_seeds();
  sound_seeds();
  vehicle_file_seeds();
  replay_seeds();
  remote_record_seeds();
  netplay_payload_seeds();
  situation_seeds();
  blinker_definition_seeds();
  gateway_description_seeds();
  older_files_seeds();
  weapon_files_seeds();
  animal_cfg_seeds();
  robot_script_seeds();
  vehicle_script_seeds();
  trackers_seeds();
  older_objects_seeds();
  return all_written ? 0 : 1;
}
