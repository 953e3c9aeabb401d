/*
 * Helpers that carry no state between calls and leave buffers and ownership to the caller. A
 * loader lower-cases the path, reads the bytes, then boxes the vertices and converts the
 * materials.
 */
#include "scene_graph/model_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"

namespace {

constexpr float min_diffuse_alpha = 0.01f;
constexpr float min_box_diagonal = 0.01f;  // m

}  // namespace

void lower_case(char* text) {
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

void model_folder_of(const char* path, char* folder, size_t size, const char* no_folder) {
  if (size == 0) return;
  const char* slash = std::strrchr(path, '\\');
  const char* from = slash ? path : no_folder;
  size_t n = slash ? static_cast<size_t>(slash - path) : std::strlen(no_folder);
  // Leaves room for the terminator: a folder buffer of 8 bytes takes at most 7 characters.
  n = std::min(n, size - 1);
  std::memcpy(folder, from, n);
  folder[n] = 0;
}

model_read read_model_file(char* file, size_t size, std::vector<uint8_t>& bytes) {
  if (!utilities::file_exists_alt(file, size, ".xx", nullptr)) return model_read::missing;
  // The name is examined after the lookup, which may have changed it to the scrambled form.
  bool read = std::strstr(file, ".xx") ? utilities::read_unscrambled(file, bytes) : fs_read_whole_file(file, bytes);
  return read ? model_read::read : model_read::unreadable;
}

void model_box(const uint8_t* vertices, uint32_t count, uint32_t stride, vec3* lo, vec3* hi) {
  compute_bounding_box(vertices, count, stride, *lo, *hi);
  if (vec3_length(*hi - *lo) >= min_box_diagonal) return;
  *lo = {};
  *hi = {};
  for (uint32_t v = 0; v < count; ++v) {
    vec3 p;
    std::memcpy(&p, vertices + static_cast<size_t>(v) * stride, sizeof p);
    *lo = vec3_minimize(*lo, p);
    *hi = vec3_maximize(*hi, p);
  }
}

gfx_material prepare_file_material(const gfx_x_material& source, const char* folder, gfx_texture** texture) {
  gfx_material m = source.material;
  // Copied before the limit is applied, so a file alpha of 0 gives diffuse alpha 0.01 but ambient
  // alpha 0.
  m.ambient = m.diffuse;
  m.diffuse.a = std::max(m.diffuse.a, min_diffuse_alpha);
  // Without a texture name `texture` is not written, so the caller must set it beforehand.
  if (!source.texture_file.empty()) g_app.load_mesh_texture(folder, source.texture_file.c_str(), texture, true);
  return m;
}
