// .x model files (text, binary and compressed): the bytes go through the
// parser, the typed model and the vertex form, then into a mesh on a null
// device, as a model load does after reading the file into memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_mesh.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/gfx/gfx_skin.h"
#include "platform/xfile/xfile.h"

namespace {
gfx_device* device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  device = fuzz_null_device(64, 64);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  x_file file;
  if (!x_file_parse(data, size, "fuzz.x", file)) return 0;
  for (const x_object& o : file.objects) {
    for (const x_value& v : o.values)
      if (v.kind == x_value_kind::string) (void)file.string_of(v);
  }
  x_scene scene;
  if (!x_scene_from_file(file, scene)) return 0;
  // The whole file joined into one mesh, as a static model or a skinned
  // model's bounding box is made.
  gfx_mesh* joined = nullptr;
  std::vector<uint32_t> adjacency;
  std::vector<gfx_x_material> materials;
  if (gfx_load_mesh_from_x_scene(scene, MESH_SYSTEMMEM, device, &adjacency, &materials, &joined) == S_OK && joined)
    joined->release();
  // Each mesh on its own, as a hierarchy loads its frames' meshes: ordered
  // for drawing, and with its skin when it has one.
  for (const x_mesh& source : scene.meshes) {
    gfx_mesh* mesh = nullptr;
    adjacency.clear();
    materials.clear();
    if (gfx_load_mesh_from_x_mesh(source, MESH_SYSTEMMEM, device, &adjacency, &materials, &mesh) != S_OK || !mesh)
      continue;
    if (!source.skin_weights.empty()) {
      x_vertex_mesh form;
      x_make_vertex_mesh(source, form);
      gfx_skin_info* skin = nullptr;
      if (gfx_create_skin_info_from_x(source, form.source_vertex, &skin) == S_OK && skin) {
        gfx_blended_mesh_info info;
        gfx_mesh* blended = nullptr;
        if (gfx_convert_to_blended_mesh(skin, mesh, MESH_MANAGED, &info, &blended) == S_OK && blended)
          blended->release();
        skin->release();
      }
    }
    std::vector<uint32_t> reordered;
    mesh->optimize_inplace(MESHOPT_COMPACT | MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE, &adjacency, &reordered, nullptr,
                           nullptr);
    mesh->release();
  }
  return 0;
}
