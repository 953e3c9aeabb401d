#pragma once
// Animated frame hierarchies: a frame carrying a model from a .x file as a
// tree of nodes with their own matrices and meshes, and the file's keyframe
// animations, which it plays itself by rewriting the node matrices as its
// animation time moves. Animated scenery objects, crew figures, gear and
// other moving parts of vehicles use it; owners either let it run
// (`animate`, looping or driven by the camera distance) or set its time.
//
// Times are in the file's key time units (ticks); `anim_speed` is ticks per
// second of simulation time. Node matrices are row-vector matrices: a
// node's `combined` = its `local_matrix` x the parent's combined x its
// `post_matrix`, the root's parent being the frame's `world`.
//
// Key evaluation (one animation at time t): the time is wrapped by the time
// of the list's last key; the key pair around it is found and the values
// interpolated (rotations along the shorter arc). Rotation keys are stored
// as files write them, the conjugate of the rotation they turn the node by.
// Matrix keys are not interpolated: the nearer key is taken. A node
// animated by rotation only keeps the translation of its file matrix.
//
// Drawing reads the application's `shadow_mode` (2: each subset drawn again
// as the sea-floor caustics, additively, from scene_graph/caustics_pass.h)
// and the world's
// `transparency_pass` (1 opaque subsets only, 2 half-transparent only).
// Untextured subsets of alpha 0.9 or less above water are glass, drawn with
// the reflection map.
//
// Textures come from the texture cache and go back to it when the model is
// freed. The loaded model is freed when the frame is released (or a later
// load replaces it). Scrambled ".xx" files are unscrambled in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_mesh.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;
struct shared_model_key;
struct x_file;

// Key records; the time is the file's key time, compared and converted to
// float as a signed integer.
struct rotation_key {
  uint32_t time = 0;
  float x = 0, y = 0, z = 0, w = 1;
};

struct scale_key {
  uint32_t time = 0;
  float x = 1, y = 1, z = 1;
};

struct position_key {
  uint32_t time = 0;
  float x = 0, y = 0, z = 0;
};

struct matrix_key {
  uint32_t time = 0;
  mat4 matrix;
};

// One Mesh object of the file, with its materials and textures (one per
// material, null for none) and its box in model space. Owns the device
// mesh, the textures (cache references) and the rest of the list.
struct shierarchy_mesh {
  gfx_mesh* mesh = nullptr;
  std::vector<gfx_material> materials;
  std::vector<gfx_texture*> textures;
  uint32_t material_count = 0;
  std::string name;
  vec3 box_min, box_max;
  float radius = 0;
  shierarchy_mesh* next = nullptr;
  // `mesh` is held with the shared models (scene_graph/shared_models.h).
  bool shared = false;

  shierarchy_mesh() = default;
  shierarchy_mesh(const shierarchy_mesh&) = delete;
  shierarchy_mesh& operator=(const shierarchy_mesh&) = delete;
  ~shierarchy_mesh();
};

// A frame of the file, an animation set, or one animation. A node owns its
// meshes, its first child and its sibling (so a parent's whole child chain
// goes with it).
struct shierarchy_node {
  shierarchy_mesh* meshes = nullptr;
  mat4 local_matrix;
  mat4 post_matrix;
  mat4 file_matrix;
  mat4 combined;
  std::vector<position_key> position_keys;
  std::vector<rotation_key> rotation_keys;
  std::vector<scale_key> scale_keys;
  std::vector<matrix_key> matrix_keys;
  shierarchy_node* next_animation = nullptr;  // the model's animation list (not owned)
  shierarchy_node* target = nullptr;          // the node an animation drives (not owned)
  shierarchy_node* sibling = nullptr;
  shierarchy_node* first_child = nullptr;
  bool is_animation = false;
  std::string name;  // empty when unnamed

  shierarchy_node();
  shierarchy_node(const shierarchy_node&) = delete;
  shierarchy_node& operator=(const shierarchy_node&) = delete;
  ~shierarchy_node();

  // A new child: the first child when there is none, else right after it.
  void add_child(shierarchy_node* child);
  // Every node's local matrix back to its file matrix and its post matrix
  // to identity, over the subtree and the siblings.
  void reset_matrices();
  // This animation's keys at time t into its target's local matrix.
  void evaluate_track(float t);
};

// One loaded file: its tree and the list of its animations. Deleting a
// model deletes its tree and the models after it.
struct shierarchy_model {
  shierarchy_node* root = nullptr;
  std::string name;
  shierarchy_node* animations = nullptr;
  shierarchy_model* next = nullptr;

  shierarchy_model() = default;
  shierarchy_model(const shierarchy_model&) = delete;
  shierarchy_model& operator=(const shierarchy_model&) = delete;
  ~shierarchy_model();

  // Depth first from the root (a node, then its first child's subtree,
  // then its sibling's), exact name; null when none.
  shierarchy_node* find_node(const char* name) const;
};

class SHierarchy : public frame {
 public:
  char folder[frame_name_size] = {};
  bool animate = false;
  bool unlit = false;
  float anim_time = 0;
  float anim_speed = 30.0f;
  float trigger_distance = 0;
  float min_draw_distance = 0;
  float last_time = 0;
  float anim_length = 0;
  float time_threshold = 0.01f;
  shierarchy_model* current_model = nullptr;
  shierarchy_model* models = nullptr;

  SHierarchy();
  ~SHierarchy() override;

  // 0 on success; E_FAIL when the file (or its ".xx" form) is missing or
  // the path is too long; the reader's code when the file is refused (the
  // model loaded before stays).
  hresult load(const char* path);
  // Evaluates the animations at t when t moved by more than
  // `time_threshold` since the last evaluation, then the node matrices.
  void set_time(float t);
  // Depth first in the current model: a node whose name contains the text
  // and whose first mesh's box centre lies within 0.1 of the model origin.
  shierarchy_node* find_centred_node(const char* text);

  void release() override;
  void render() override;
  void update_world() override;
  void update() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // Loading pieces, on the parsed file.
  hresult load_frames(const x_file& file, uint32_t object, shierarchy_model* model, shierarchy_node* parent,
                      uint32_t depth);
  hresult load_animation_set(const x_file& file, uint32_t object, shierarchy_model* model,
                             shierarchy_node* parent);
  hresult load_animation(const x_file& file, uint32_t object, shierarchy_model* model, shierarchy_node* parent);
  hresult load_mesh_container(const x_file& file, uint32_t object, shierarchy_node* parent);
  // The file's key while a load shares its device meshes, else null.
  const shared_model_key* share_ = nullptr;
  // Unlinks the model from `models` and deletes it.
  void drop_model(shierarchy_model* model);
  void update_frames(shierarchy_node* node, const mat4& parent_matrix);
  // Box and radius of every model, around the frame's position.
  void compute_model_box();
  void add_to_box(const shierarchy_node* node, vec3* lo, vec3* hi) const;
  void draw_node(const shierarchy_node* node);
  void draw_mesh(const shierarchy_mesh* m);
};

// Allocation and deletion: 0, or E_FAIL when out of memory (out null).
hresult create_shierarchy(frame* parent, SHierarchy** out);
// Detaches, releases and deletes; nulls the reference.
hresult delete_shierarchy(SHierarchy*& ref);
