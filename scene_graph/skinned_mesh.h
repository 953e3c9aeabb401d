#pragma once
// Skinned meshes: a frame carrying a model from a .x file whose meshes bend
// with a hierarchy of bones (figures, animals, flexible wings), and the
// file's animation sets played by an animation controller with two
// blendable tracks (scene_graph/animation_controller.h). Owners pick a set,
// blend two, set the track time from their own state, or let the object
// run its time like an animated hierarchy.
//
// The model is built through `CAllocateHierarchy`, the allocator the
// hierarchy loader (load_mesh_hierarchy) calls for every frame and mesh of
// the file. A mesh with skin weights becomes a blended mesh of bone
// combinations (platform/gfx/gfx_skin.h): a combination whose bones fit the
// device's blend palette is drawn with the device's indexed vertex
// blending; the others are blended in software and drawn ready-placed.
//
// Bone matrices: a frame's `combined` = its `transformation` x the parent's
// combined, the root's parent being the object's `world`; a bone's blend
// matrix = its offset from the skin x the combined matrix of the frame of
// its name. Times: `anim_time` in ticks, the tracks in seconds;
// `ticks_per_second` is the source rate of the set asked about last.
//
// Drawing, animating and the frame matrices need a controller (a file
// without animation sets loads but is not drawn); the model itself is
// freed whenever the object is released. The half-transparent round
// (`transparency_pass` 2) draws no skinned model. Textures come from the
// texture cache and go back to it with the model. Scrambled ".xx" files are
// unscrambled in memory.
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_mesh_x.h"
#include "platform/gfx/gfx_skin.h"
#include "platform/result.h"
#include "scene_graph/animation_controller.h"
#include "scene_graph/frame.h"

class gfx_texture;
struct x_scene;
struct skinned_mesh_container;

// One frame of the file: name (private copy, null when unnamed), its
// matrix relative to the parent, its first mesh container, the next frame
// of the same parent, its first child, and its world matrix.
struct skinned_frame {
  char* name = nullptr;
  mat4 transformation;
  skinned_mesh_container* mesh_container = nullptr;
  skinned_frame* sibling = nullptr;
  skinned_frame* first_child = nullptr;
  mat4 combined;
};

// The only kind of mesh data the loader gives: a plain mesh.
constexpr uint32_t mesh_data_plain = 1;

// One mesh of the file. `mesh` is the drawable mesh: the loaded mesh
// itself without skin, else the blended mesh made from `source_mesh`.
struct skinned_mesh_container {
  char* name = nullptr;
  uint32_t mesh_type = mesh_data_plain;
  gfx_mesh* mesh = nullptr;
  std::vector<gfx_x_material> materials;  // texture names cleared once loaded
  uint32_t material_count = 0;
  std::vector<uint32_t> adjacency;  // three entries a face of the loaded mesh
  gfx_skin_info* skin_info = nullptr;
  skinned_mesh_container* next = nullptr;
  std::vector<gfx_texture*> textures;  // one per material, null for none
  gfx_mesh* source_mesh = nullptr;
  uint32_t attribute_groups = 0;  // bone combinations
  uint32_t influences = 0;        // slots of each combination
  uint32_t vertex_influences = 0;  // weights a vertex blends (the blend state)
  std::vector<gfx_bone_combination> bone_combinations;
  std::vector<const mat4*> bone_matrix_pointers;  // per bone, the combined matrix of its frame
  std::vector<mat4> bone_offsets;                 // per bone, from the skin
  uint32_t first_software_group = 0;
};

// What the hierarchy loader calls to make and free frames and containers.
class allocate_hierarchy {
 public:
  virtual ~allocate_hierarchy() = default;
  virtual hresult CreateFrame(const char* name, skinned_frame** out) = 0;
  // The container takes its own references on the mesh and the skin
  // information (null without skin); materials may be null when count is 0.
  virtual hresult CreateMeshContainer(const char* name, gfx_mesh* mesh, const gfx_x_material* materials,
                                      uint32_t material_count, const uint32_t* adjacency, gfx_skin_info* skin,
                                      skinned_mesh_container** out) = 0;
  virtual hresult DestroyFrame(skinned_frame* frame) = 0;
  virtual hresult DestroyMeshContainer(skinned_mesh_container* container) = 0;
};

// The frames and meshes of a parsed file through the allocator, under an
// unnamed root frame (top-level meshes on the root, top-level frames its
// children, in file order), meshes in `options`' pool; and a controller
// with the file's animation sets (null when it has none). On failure
// everything made is destroyed and both outputs are null.
hresult load_mesh_hierarchy(const x_scene& scene, uint32_t options, gfx_device* device, allocate_hierarchy* alloc,
                            skinned_frame** root, anim_controller** controller);
// Destroys the frames and containers of a hierarchy through the allocator.
void destroy_frame_hierarchy(skinned_frame* root, allocate_hierarchy* alloc);
// Depth first: the frame itself, its children, then its siblings.
skinned_frame* find_skinned_frame(skinned_frame* root, const char* name);

class CSkinnedMesh : public frame {
 public:
  bool animate = false;
  float anim_time = 0;
  float anim_speed = 30.0f;
  float trigger_distance = 0;
  float min_draw_distance = 0;
  float period = 1.0f;
  float period_ticks = 100.0f;
  float ticks_per_second = 4800.0f;
  skinned_frame* root = nullptr;
  anim_controller* controller = nullptr;

  CSkinnedMesh();
  ~CSkinnedMesh() override;

  // 0 on success; E_FAIL when the file (or its ".xx" form) is missing or
  // the path too long; the loader's code otherwise.
  hresult load(const char* path);

  void set_animation(uint32_t set);
  void blend_animations(uint32_t set_a, uint32_t set_b, float weight_a, float weight_b);
  void set_track_weight(uint32_t track, float weight);
  void set_time(float seconds);
  void set_track_positions(float seconds_a, float seconds_b);
  void set_ticks(float ticks);
  void advance_time(float seconds);
  // Seconds; also stores the set's ticks per second.
  float get_period(uint32_t set);
  bool find_animation_set(const char* name, uint32_t* out);
  bool animation_set_name(uint32_t index, const char** out);
  uint32_t animation_set_count() const;
  double global_time() const;
  double track_position(uint32_t track) const;
  void set_track_position(uint32_t track, float seconds);

  void release() override;
  void render() override;
  void update_world() override;
  void update() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  hresult setup_bone_pointers(skinned_frame* frame);
  void update_frame_matrices(skinned_frame* frame, const mat4* parent_matrix);
  void draw_frame(skinned_frame* frame);
  void draw_mesh_container(skinned_mesh_container* container, skinned_frame* frame);
  hresult generate_skinned_mesh(skinned_mesh_container* container);
  // Box and radius from every mesh of the file joined in place; false (unit
  // box, radius 1) when there is no mesh to measure.
  bool compute_box_from_file(const x_scene& scene);
  // Bone combinations with at most this many bones are blended by the
  // device (its palette), the others in software.
  static uint32_t device_blend_limit();

 private:
  // Vertices of software-blended combinations, reused from draw to draw.
  std::vector<uint8_t> blend_scratch_;
  std::vector<uint32_t> index_scratch_;
  void destroy_model();
};

class CAllocateHierarchy : public allocate_hierarchy {
 public:
  CSkinnedMesh* owner = nullptr;
  char folder[120] = {};

  hresult CreateFrame(const char* name, skinned_frame** out) override;
  hresult CreateMeshContainer(const char* name, gfx_mesh* mesh, const gfx_x_material* materials,
                              uint32_t material_count, const uint32_t* adjacency, gfx_skin_info* skin,
                              skinned_mesh_container** out) override;
  hresult DestroyFrame(skinned_frame* frame) override;
  hresult DestroyMeshContainer(skinned_mesh_container* container) override;
};

hresult create_skinned_mesh(frame* parent, CSkinnedMesh** out);
hresult delete_skinned_mesh(CSkinnedMesh*& ref);
