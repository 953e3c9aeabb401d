// The hierarchy loader of skinned meshes: a parsed model file's frames and
// meshes built through an allocator, and its animation controller.
#include <new>

#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math.h"
#include "platform/xfile/xfile.h"
#include "scene_graph/skinned_mesh.h"

namespace {

// Turns the scene's frame and mesh indices into objects made by the allocator. It keeps references
// to the scene and owns nothing itself, so the scene must outlive it.
struct hierarchy_builder {
  const x_scene& scene;
  uint32_t options;
  gfx_device* device;
  allocate_hierarchy* alloc;

  hresult make_container(uint32_t index, skinned_mesh_container** out) {
    *out = nullptr;
    // Indices come from the parsed file, so they are checked before use.
    if (index >= scene.meshes.size()) return D3DXERR_INVALIDDATA;
    const x_mesh& source = scene.meshes[index];
    gfx_mesh* mesh = nullptr;
    std::vector<uint32_t> adjacency;
    std::vector<gfx_x_material> materials;
    hresult r = gfx_load_mesh_from_x_mesh(source, options, device, &adjacency, &materials, &mesh);
    if (r != S_OK) return r;
    gfx_skin_info* skin = nullptr;
    if (!source.skin_weights.empty()) {
      // The device mesh has the vertices in the order the vertex form
      // gives them: the skin follows the same copies.
      x_vertex_mesh form;
      x_make_vertex_mesh(source, form);
      r = gfx_create_skin_info_from_x(source, form.source_vertex, &skin);
      if (r != S_OK) {
        mesh->release();
        return r;
      }
    }
    // Unnamed meshes and empty material lists are passed as null. The arrays are locals that end
    // with this call, and the mesh and skin references are given up right after it whatever the
    // result, so the allocator must copy or reference what it keeps.
    r = alloc->CreateMeshContainer(source.name.empty() ? nullptr : source.name.c_str(), mesh,
                                   materials.empty() ? nullptr : materials.data(),
                                   static_cast<uint32_t>(materials.size()), adjacency.data(), skin, out);
    mesh->release();
    if (skin) skin->release();
    return r;
  }

  // Containers of a list of meshes, in order, onto the frame.
  hresult add_containers(skinned_frame* f, const std::vector<uint32_t>& meshes) {
    // Holds the address of the link to fill next, so appending needs no special case for an empty
    // list. A container is linked only once it was made successfully.
    skinned_mesh_container** tail = &f->mesh_container;
    while (*tail) tail = &(*tail)->next;
    for (uint32_t m : meshes) {
      skinned_mesh_container* c = nullptr;
      hresult r = make_container(m, &c);
      if (r != S_OK) return r;
      *tail = c;
      tail = &c->next;
    }
    return S_OK;
  }

  // The frame and its subtree, linked at *link before its parts are made,
  // so a failure leaves everything made reachable for the clean-up.
  hresult make_frame(uint32_t index, skinned_frame** link, uint32_t depth) {
    // Root frames start at depth 0. The limit also ends the recursion if a frame is listed among
    // its own descendants.
    if (index >= scene.frames.size() || depth > x_max_depth) return D3DXERR_INVALIDDATA;
    const x_frame& source = scene.frames[index];
    skinned_frame* f = nullptr;
    hresult r = alloc->CreateFrame(source.name.empty() ? nullptr : source.name.c_str(), &f);
    if (r != S_OK) return r;
    f->transformation = source.transform;
    *link = f;
    r = add_containers(f, source.meshes);
    if (r != S_OK) return r;
    // For children A and B, A goes into first_child and B into A's sibling: after each success the
    // link moves to the sibling of the frame just made.
    skinned_frame** child = &f->first_child;
    for (uint32_t c : source.children) {
      r = make_frame(c, child, depth + 1);
      if (r != S_OK) return r;
      child = &(*child)->sibling;
    }
    return S_OK;
  }
};

// Resolves a frame name to the address of that frame's own matrix, which is valid only while the
// frame lives.
struct frame_lookup : anim_frame_lookup {
  skinned_frame* root;
  explicit frame_lookup(skinned_frame* r) : root(r) {}
  mat4* find_output(const std::string& name) override {
    skinned_frame* f = find_skinned_frame(root, name.c_str());
    return f ? &f->transformation : nullptr;
  }
};

}  // namespace

// Depth first with an explicit stack instead of recursion. The sibling is pushed before the first
// child, so the child's subtree is searched first: a root with children A and C, where A has child
// B, is visited as root, A, B, C. Among equal names the first in that order wins, and unnamed
// frames never match.
skinned_frame* find_skinned_frame(skinned_frame* root, const char* name) {
  if (!name) return nullptr;
  std::vector<skinned_frame*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    skinned_frame* f = pending.back();
    pending.pop_back();
    if (f->name && std::string_view(f->name) == name) return f;
    if (f->sibling) pending.push_back(f->sibling);
    if (f->first_child) pending.push_back(f->first_child);
  }
  return nullptr;
}

// Also destroys the siblings of the root passed in; a null root does nothing. Each frame's links
// are read onto the stack before the frame is destroyed, since they cannot be read afterwards.
void destroy_frame_hierarchy(skinned_frame* root, allocate_hierarchy* alloc) {
  std::vector<skinned_frame*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    skinned_frame* f = pending.back();
    pending.pop_back();
    if (f->sibling) pending.push_back(f->sibling);
    if (f->first_child) pending.push_back(f->first_child);
    skinned_mesh_container* c = f->mesh_container;
    while (c) {
      skinned_mesh_container* next = c->next;
      alloc->DestroyMeshContainer(c);
      c = next;
    }
    // The allocator gets a frame without links, so its DestroyFrame cannot reach containers
    // already destroyed or frames still waiting on the stack.
    f->mesh_container = nullptr;
    f->sibling = f->first_child = nullptr;
    alloc->DestroyFrame(f);
  }
}

// Builds the tree under one extra unnamed frame, which holds the meshes outside any frame and has
// the root frames as children, so a file with several roots still gives a single tree. The outputs
// are set only on success; a failure past the argument checks leaves both null.
hresult load_mesh_hierarchy(const x_scene& scene, uint32_t options, gfx_device* device, allocate_hierarchy* alloc,
                            skinned_frame** root, anim_controller** controller) {
  if (!root || !controller || !alloc) return D3DERR_INVALIDCALL;
  *root = nullptr;
  *controller = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  hierarchy_builder builder{scene, options, device, alloc};
  skinned_frame* top = nullptr;
  hresult r = alloc->CreateFrame(nullptr, &top);
  if (r != S_OK) return r;
  r = builder.add_containers(top, scene.root_meshes);
  skinned_frame** child = &top->first_child;
  // The test of r in the condition skips the frames altogether when the root meshes failed.
  for (size_t i = 0; r == S_OK && i < scene.root_frames.size(); ++i) {
    r = builder.make_frame(scene.root_frames[i], child, 0);
    if (r == S_OK) child = &(*child)->sibling;
  }
  if (r != S_OK) {
    destroy_frame_hierarchy(top, alloc);
    return r;
  }
  // A scene without animation sets succeeds with a null controller, so callers must expect one.
  if (!scene.animation_sets.empty()) {
    auto* c = new (std::nothrow) anim_controller;
    if (!c) {
      destroy_frame_hierarchy(top, alloc);
      return E_OUTOFMEMORY;
    }
    // The lookup searches the finished tree, so this has to come after all frames are linked.
    frame_lookup lookup(top);
    build_anim_controller(scene, lookup, *c);
    *controller = c;
  }
  *root = top;
  return S_OK;
}
