#pragma once
// Meshes from .x model files and back: the loader that turns the typed model
// of platform/xfile into one device mesh with its materials and adjacency,
// and the writer of a mesh as a .x file.
//
// Loading a whole file joins every mesh in it into one: the top-level
// meshes first, then the meshes of the frame tree depth first, each moved
// by the transforms of the frames above it. Subsets are the materials of
// all meshes in that order; a mesh without a material list adds one
// opaque white material for its faces when the file has materials
// elsewhere, and none when it has none at all (the result then has no
// materials). The vertex layout has a position and, when any mesh of the
// file has them, normals, vertex colours and one set of texture
// coordinates. Indices are 16-bit unless the vertices need 32.
//
// Failures: D3DXERR_INVALIDDATA for a file the reader refuses (it logs why),
// D3DXERR_LOADEDMESHASNODATA for a file without faces, E_FAIL for a file
// that cannot be read; *out stays null.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_mesh.h"
#include "platform/xfile/x_writer.h"
#include "platform/xfile/xfile.h"

// A material of a model file: the device material (ambient left 0) and the
// texture file named by the file, empty when none.
struct gfx_x_material {
  gfx_material material;
  std::string texture_file;
};

hresult gfx_load_mesh_from_x_scene(const x_scene& scene, uint32_t options, gfx_device* device,
                                   std::vector<uint32_t>* adjacency, std::vector<gfx_x_material>* materials,
                                   gfx_mesh** out);
// One Mesh object of a file (the hierarchy loader reads them one by one).
hresult gfx_load_mesh_from_x_mesh(const x_mesh& mesh, uint32_t options, gfx_device* device,
                                  std::vector<uint32_t>* adjacency, std::vector<gfx_x_material>* materials,
                                  gfx_mesh** out);
// A whole file image; the label names it in log lines.
hresult gfx_load_mesh_from_x_memory(const void* data, size_t size, const char* label, uint32_t options,
                                    gfx_device* device, std::vector<uint32_t>* adjacency,
                                    std::vector<gfx_x_material>* materials, gfx_mesh** out);

// The mesh as one Mesh object with its normals, first texture coordinate
// set and material list, ready for x_write_scene.
bool gfx_mesh_to_x_scene(gfx_mesh* mesh, const gfx_x_material* materials, uint32_t material_count, x_scene& out);
// Written as a file in the given form, replacing the file atomically.
hresult gfx_save_mesh_to_x(const char* path, gfx_mesh* mesh, const gfx_x_material* materials, uint32_t material_count,
                           x_write_format format);
