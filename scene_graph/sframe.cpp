// Animated frame hierarchies: the node tree and its records, creation and
// release, and loading a file's frames, meshes and animations.
#include "scene_graph/sframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math.h"
#include "platform/xfile/xfile.h"
#include "scene_graph/model_file.h"
#include "scene_graph/owned_frames.h"
#include "scene_graph/shared_models.h"

namespace {

constexpr const char* source_name = "sframe";
// Box corners a model's box starts from before its meshes widen it.
constexpr float box_start = 1000000.0f;
// A node is "centred" when its first mesh's box centre lies this close to
// the model origin (m).
constexpr float centred_distance = 0.1f;

mat4 identity() { return mat4_identity(); }

// A new last child of `parent` with the file object's name; null when
// allocation fails.
shierarchy_node* add_node(shierarchy_node* parent, const x_object& o, bool is_animation) {
  auto* node = new (std::nothrow) shierarchy_node;
  if (!node) return nullptr;
  node->is_animation = is_animation;
  node->name = o.name;
  // From here the tree owns the node, so a caller that fails later need not delete it: it goes
  // with the model.
  parent->add_child(node);
  return node;
}

// Deletes a chain of nodes linked by first child and sibling without
// recursion, so that long sibling lists cannot exhaust the stack.
void delete_node_chain(shierarchy_node* first) {
  std::vector<shierarchy_node*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    shierarchy_node* n = pending.back();
    pending.pop_back();
    if (n->first_child) pending.push_back(n->first_child);
    if (n->sibling) pending.push_back(n->sibling);
    // Both links are cleared before the delete, because the node's destructor would otherwise
    // delete the child and sibling that are already pending here.
    n->first_child = nullptr;
    n->sibling = nullptr;
    delete n;
  }
}

// The flat values of one data object, read in order with every read
// checked against what is left.
class value_cursor {
 public:
  // Keeps a reference to the object's values, not a copy, so the parsed file must outlive the
  // cursor.
  explicit value_cursor(const x_object& object) : values_(object.values) {}
  size_t left() const { return values_.size() - at_; }
  // Accepts only values the file wrote as integers and that fit 32 unsigned bits; a real or a
  // string fails without being consumed.
  bool read_uint(uint32_t* out) {
    if (at_ >= values_.size() || values_[at_].kind != x_value_kind::integer) return false;
    double v = values_[at_++].number;
    if (v < 0 || v > 4294967295.0) return false;
    *out = static_cast<uint32_t>(v);
    return true;
  }
  // Integers are accepted as well as reals, so a coordinate written without a decimal point still
  // reads; only strings and the end of the data fail.
  bool read_real(float* out) {
    if (at_ >= values_.size() || values_[at_].kind == x_value_kind::string) return false;
    *out = static_cast<float>(values_[at_++].number);
    return true;
  }

 private:
  const std::vector<x_value>& values_;
  size_t at_ = 0;
};

// Key list layouts: values per key after the time and the value count.
uint32_t key_values(uint32_t type) {
  // Zero marks an unknown type, which load_animation refuses. No layout may exceed 16 values, the
  // size of the buffer there.
  switch (type) {
    case x_key_rotation:
      return 4;
    case x_key_scale:
    case x_key_position:
      return 3;
    case x_key_matrix:
      return 16;
    default:
      return 0;
  }
}

// Goes through a signed integer, so times from 2^31 up turn negative (4294967295 becomes -1) and
// cannot lengthen anim_length.
float key_time(uint32_t time) { return static_cast<float>(static_cast<int32_t>(time)); }

}  // namespace

// ---------------------------------------------------------------- records

shierarchy_mesh::~shierarchy_mesh() {
  for (gfx_texture*& t : textures) g_app.release_texture(&t);
  // The sharing table is told first, while this record's own reference still keeps the mesh alive;
  // the reference itself is given up in the next step.
  if (mesh && shared) drop_shared_model(mesh);
  if (mesh) mesh->release();
  // The rest of the list, one at a time.
  shierarchy_mesh* rest = next;
  // Each record is cut from the list before it is deleted, so its destructor finds no next and a
  // long list does not recurse.
  next = nullptr;
  while (rest) {
    shierarchy_mesh* following = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

shierarchy_node::shierarchy_node()
    : local_matrix(identity()), post_matrix(identity()), file_matrix(identity()), combined(identity()) {}

// Deletes the later siblings as well as the children, so a node deleted by itself must first be
// unlinked from its sibling chain.
shierarchy_node::~shierarchy_node() {
  delete meshes;
  delete_node_chain(first_child);
  delete_node_chain(sibling);
}

// The first child keeps its place and each later one is linked directly behind it: adding A, B, C
// gives the order A, C, B. A child added to a parent that already has one loses its own sibling
// link, so it must come in unattached.
void shierarchy_node::add_child(shierarchy_node* child) {
  if (!first_child) {
    first_child = child;
  } else {
    child->sibling = first_child->sibling;
    first_child->sibling = child;
  }
}

// Returns the nodes to the pose read from the file. The walk follows the siblings of the starting
// node too, so the whole tree is covered from the root, and a start further down also resets the
// siblings linked after it. The combined matrices are left as they are.
void shierarchy_node::reset_matrices() {
  std::vector<shierarchy_node*> pending{this};
  while (!pending.empty()) {
    shierarchy_node* n = pending.back();
    pending.pop_back();
    n->local_matrix = n->file_matrix;
    n->post_matrix = identity();
    if (n->first_child) pending.push_back(n->first_child);
    if (n->sibling) pending.push_back(n->sibling);
  }
}

// Takes the models linked behind this one along, each unlinked before its delete so that the
// destructors do not nest. To delete a single model, clear its next first, as drop_model does.
shierarchy_model::~shierarchy_model() {
  delete_node_chain(root);
  shierarchy_model* rest = next;
  next = nullptr;
  while (rest) {
    shierarchy_model* following = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

// Depth-first search for an exact, case-sensitive name; with duplicates the first node met wins.
// Animation nodes are in the same tree and can match too.
shierarchy_node* shierarchy_model::find_node(const char* text) const {
  if (!text || !root) return nullptr;
  std::vector<shierarchy_node*> pending{root};
  while (!pending.empty()) {
    shierarchy_node* n = pending.back();
    pending.pop_back();
    if (n->name == text) return n;
    // Sibling pushed first: the first child's subtree is searched before it.
    if (n->sibling) pending.push_back(n->sibling);
    if (n->first_child) pending.push_back(n->first_child);
  }
  return nullptr;
}

// ---------------------------------------------------------------- object

SHierarchy::SHierarchy() {
  type = frame_type_animated_hierarchy;
  set_name("anim");
}

SHierarchy::~SHierarchy() { SHierarchy::release(); }

// May run twice, once by an explicit call and again from the destructor: models is nulled after
// the delete, so the second run finds no model to free.
void SHierarchy::release() {
  frame::release();
  // The models go with the frame: nothing else holds them.
  delete models;
  models = nullptr;
  current_model = nullptr;
}

hresult create_shierarchy(frame* parent, SHierarchy** out) { return create_owned_frame(parent, out); }

hresult delete_shierarchy(SHierarchy*& ref) { return delete_owned_frame(ref); }

vec3 frame::local_to_world_direction(vec3 v) const {
  return {direction_to_world_x(v.x, v.y, v.z), direction_to_world_y(v.x, v.y, v.z),
          direction_to_world_z(v.x, v.y, v.z)};
}

void SHierarchy::drop_model(shierarchy_model* model) {
  if (!model) return;
  // Walks the links rather than the models, so the head of the list and a model further down are
  // unlinked in the same way.
  for (shierarchy_model** link = &models; *link; link = &(*link)->next) {
    if (*link != model) continue;
    *link = model->next;
    // Without this the model's destructor would delete all the models behind it.
    model->next = nullptr;
    delete model;
    break;
  }
  if (current_model == model) current_model = nullptr;
}

// Finds a node whose name contains the text and whose mesh is centred. Only the head of the node's
// mesh list is tested, and its box is in the mesh's own coordinates, without the node's matrices.
// A box from (-1, -1, -1) to (1, 1, 1.1) has its centre at z = 0.05 and passes.
shierarchy_node* SHierarchy::find_centred_node(const char* text) {
  if (!current_model || !text) return nullptr;
  std::vector<shierarchy_node*> pending{current_model->root};
  while (!pending.empty()) {
    shierarchy_node* n = pending.back();
    pending.pop_back();
    if (!n) continue;
    if (n->meshes && n->name.find(text) != std::string::npos) {
      vec3 centre = (n->meshes->box_min + n->meshes->box_max) * 0.5f;
      if (vec3_length(centre) <= centred_distance) return n;
    }
    if (n->sibling) pending.push_back(n->sibling);
    if (n->first_child) pending.push_back(n->first_child);
  }
  return nullptr;
}

// ---------------------------------------------------------------- loading

hresult SHierarchy::load(const char* path) {
  char file[utilities::variant_size];
  if (!path || std::strlen(path) >= sizeof file) return E_FAIL;
  std::strcpy(file, path);
  lower_case(file);
  // Set before the variant search gets the buffer, so the name, and the folder taken from it, come
  // from the path that was asked for.
  set_name(file);
  unlit = utilities::find_night_variant(file, sizeof file);

  model_folder_of(name, folder, sizeof folder, ".");

  std::vector<uint8_t> bytes;
  if (read_model_file(file, sizeof file, bytes) != model_read::read) return E_FAIL;
  x_file parsed;
  if (!x_file_parse(bytes.data(), bytes.size(), file, parsed)) return D3DXERR_INVALIDDATA;

  auto* model = new (std::nothrow) shierarchy_model;
  if (!model) return E_OUTOFMEMORY;
  // An unnamed root collects all the top-level objects of the file, which may be several.
  model->root = new (std::nothrow) shierarchy_node;
  if (!model->root) {
    delete model;
    return E_OUTOFMEMORY;
  }
  shared_model_key key;
  if (model_sharing_open()) {
    key = shared_model_key_of(file, bytes.data(), bytes.size());
    key.form = 1;
    // share_ points at a local variable, so it must be null again before this function returns;
    // the loop below therefore leaves by break and not by return.
    share_ = &key;
  }
  hresult r = S_OK;
  for (uint32_t object : parsed.roots) {
    r = load_frames(parsed, object, model, model->root, 0);
    if (r != S_OK) break;
  }
  share_ = nullptr;
  if (r != S_OK) {
    delete model;
    return r;
  }
  // The new model replaces the current one only; other models in the list remain and still count
  // in the box.
  drop_model(current_model);
  model->next = models;
  models = model;
  current_model = model;
  // The box is computed from the world position and the nodes' combined matrices, so the world
  // update has to come first.
  update_world();
  compute_model_box();
  return S_OK;
}

// Spans the meshes of all models, then subtracts the world position to make the corners relative
// to the frame. The radius is the longer of the two corner vectors: corners (-1, -2, -2) and (1,
// 1, 1) give 3.
void SHierarchy::compute_model_box() {
  vec3 lo{box_start, box_start, box_start}, hi{-box_start, -box_start, -box_start};
  for (shierarchy_model* m = models; m; m = m->next) add_to_box(m->root, &lo, &hi);
  vec3 at = world_position();
  box_min = local_box_min = lo - at;
  box_max = local_box_max = hi - at;
  local_radius = radius = std::max(vec3_length(box_min), vec3_length(box_max));
}

void SHierarchy::add_to_box(const shierarchy_node* node, vec3* lo, vec3* hi) const {
  // Siblings are looped over and only children recurse, so stack use grows with the nesting and
  // not with the number of siblings.
  for (; node; node = node->sibling) {
    for (const shierarchy_mesh* m = node->meshes; m; m = m->next) {
      *lo = vec3_minimize(*lo, vec3_transform_coord(m->box_min, node->combined));
      *hi = vec3_maximize(*hi, vec3_transform_coord(m->box_max, node->combined));
    }
    add_to_box(node->first_child, lo, hi);
  }
}

// Turns one file object into nodes, meshes or animations under `parent`, calling itself for the
// children of a Frame. Data objects inside a Frame apply to that frame's node, which is passed
// down as their parent. On an error the nodes already added stay in the tree, and load deletes the
// whole model.
hresult SHierarchy::load_frames(const x_file& file, uint32_t object, shierarchy_model* model,
                                shierarchy_node* parent, uint32_t depth) {
  if (object >= file.objects.size() || depth > x_max_depth) return D3DXERR_INVALIDDATA;
  const x_object& o = file.objects[object];
  if (o.is_reference) {
    // A frame may use a Mesh the file defines elsewhere; other references
    // are not followed (a reference to an enclosing frame would loop).
    uint32_t mesh = file.find_named(o.name, "Mesh");
    return mesh == x_none ? S_OK : load_mesh_container(file, mesh, parent);
  }
  const std::string& kind = o.template_name;
  if (kind == "Mesh") return load_mesh_container(file, object, parent);
  if (kind == "FrameTransformMatrix") {
    value_cursor in(o);
    mat4 m;
    for (int i = 0; i < 16; ++i)
      if (!in.read_real(&m.m[i / 4][i % 4])) return D3DXERR_INVALIDDATA;
    // Values 12 to 14 land in row 3, the translation. file_matrix keeps a second copy because
    // reset_matrices restores local_matrix from it.
    parent->local_matrix = parent->file_matrix = m;
    return S_OK;
  }
  if (kind == "AnimationSet") {
    // The result is not passed on, here and for a single Animation below: a malformed animation
    // ends its own loading, while the model still loads with what was read until then.
    load_animation_set(file, object, model, parent);
    return S_OK;
  }
  if (kind == "Animation") {
    load_animation(file, object, model, parent);
    return S_OK;
  }
  // Templates not handled above are skipped without an error.
  if (kind != "Frame") return S_OK;
  shierarchy_node* node = add_node(parent, o, false);
  if (!node) return E_OUTOFMEMORY;
  for (uint32_t child : o.children) {
    hresult r = load_frames(file, child, model, node, depth + 1);
    if (r != S_OK) return r;
  }
  return S_OK;
}

hresult SHierarchy::load_animation_set(const x_file& file, uint32_t object, shierarchy_model* model,
                                       shierarchy_node* parent) {
  const x_object& o = file.objects[object];
  shierarchy_node* set = add_node(parent, o, true);
  if (!set) return E_OUTOFMEMORY;
  for (uint32_t child : o.children) {
    const x_object& part = file.objects[child];
    if (part.is_reference || part.template_name != "Animation") continue;
    hresult r = load_animation(file, child, model, set);
    if (r != S_OK) return r;
  }
  return S_OK;
}

// Adds an animation node to the tree and to the model's animation list, newest first, then fills
// it from the children. The list only links nodes that the tree owns.
hresult SHierarchy::load_animation(const x_file& file, uint32_t object, shierarchy_model* model,
                                   shierarchy_node* parent) {
  const x_object& o = file.objects[object];
  shierarchy_node* animation = add_node(parent, o, true);
  if (!animation) return E_OUTOFMEMORY;
  animation->next_animation = model->animations;
  model->animations = animation;

  for (uint32_t child : o.children) {
    const x_object& part = file.objects[child];
    if (part.is_reference) {
      if (part.name.empty()) return E_INVALIDARG;
      // Searches what has been loaded so far, so the file must define the frame before an
      // animation that refers to it.
      shierarchy_node* target = model->find_node(part.name.c_str());
      if (!target) return E_INVALIDARG;
      animation->target = target;
    } else if (part.template_name == "Frame") {
      if (animation->target) return E_INVALIDARG;
      hresult r = load_frames(file, child, model, animation, 1);
      if (r != S_OK) return r;
    } else if (part.template_name == "AnimationKey") {
      value_cursor in(part);
      uint32_t type = 0, count = 0;
      if (!in.read_uint(&type) || !in.read_uint(&count)) return E_INVALIDARG;
      uint32_t values = key_values(type);
      if (values == 0) return E_INVALIDARG;
      bool present = type == x_key_rotation   ? !animation->rotation_keys.empty()
                     : type == x_key_scale    ? !animation->scale_keys.empty()
                     : type == x_key_position ? !animation->position_keys.empty()
                                              : !animation->matrix_keys.empty();
      // One key list of each kind is allowed per animation; an earlier list with no keys does not
      // count as present.
      if (present) return E_INVALIDARG;
      // The count must fit the values the object holds before anything is
      // sized by it.
      if (count > in.left() / (2 + values)) return E_INVALIDARG;
      // A rotation key takes 6 values (time, value count and 4 numbers), so 60 values left after
      // the type and count admit at most 10 keys.
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t time = 0, n = 0;
        float v[16];
        // Each key repeats its value count, which must agree with the layout of the list's type.
        if (!in.read_uint(&time) || !in.read_uint(&n) || n != values) return E_INVALIDARG;
        for (uint32_t i = 0; i < values; ++i)
          if (!in.read_real(&v[i])) return E_INVALIDARG;
        switch (type) {
          case x_key_rotation:
            // The file stores the quaternion's w first; the key record takes it last.
            animation->rotation_keys.push_back({time, v[1], v[2], v[3], v[0]});
            break;
          case x_key_scale:
            animation->scale_keys.push_back({time, v[0], v[1], v[2]});
            break;
          case x_key_position:
            animation->position_keys.push_back({time, v[0], v[1], v[2]});
            break;
          default: {
            matrix_key key;
            key.time = time;
            std::memcpy(&key.matrix.m[0][0], v, sizeof v);
            animation->matrix_keys.push_back(key);
          }
        }
        // One length serves the whole hierarchy: the latest key time of any animation, in the
        // file's own time units.
        anim_length = std::max(anim_length, key_time(time));
      }
    }
  }
  return S_OK;
}

// Produces one mesh record on the node, from a mesh already shared under the same key or from a
// fresh load. Whichever way it came, `loaded` is given back alike: dropped from sharing when
// share_ is set, then released.
hresult SHierarchy::load_mesh_container(const x_file& file, uint32_t object, shierarchy_node* parent) {
  x_mesh source;
  if (!x_mesh_from_object(file, object, source)) return D3DXERR_INVALIDDATA;
  shared_model_key key;
  if (share_) {
    key = *share_;
    // The object index tells apart the meshes of one file, which otherwise have the same key.
    key.object = object;
  }
  gfx_mesh* loaded = nullptr;
  std::vector<gfx_x_material> file_materials;
  const shared_model* found = share_ ? take_shared_model(key) : nullptr;
  if (found) {
    loaded = found->mesh;
    file_materials = found->materials;
  } else {
    std::vector<uint32_t> adjacency;
    hresult r =
        gfx_load_mesh_from_x_mesh(source, MESH_SYSTEMMEM, g_app.device, &adjacency, &file_materials, &loaded);
    if (r != S_OK) return r;
    std::vector<uint32_t> reordered;
    // Done before the mesh is entered for sharing, so later users get it already compacted and
    // sorted by material and skip this step. It also lets the failure path simply release a mesh
    // that nobody else knows of.
    r = loaded->optimize_inplace(MESHOPT_COMPACT | MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE, &adjacency, &reordered,
                                 nullptr, nullptr);
    if (r != S_OK) {
      loaded->release();
      return r;
    }
    if (share_) enter_shared_model(key, loaded, {}, file_materials, {}, {});
  }

  auto* m = new (std::nothrow) shierarchy_mesh;
  if (!m) {
    if (share_) drop_shared_model(loaded);
    loaded->release();
    return E_OUTOFMEMORY;
  }
  m->mesh = loaded;
  // Recorded for the destructor, which runs after share_ has been cleared.
  m->shared = share_ != nullptr;
  m->name = source.name;
  if (!file_materials.empty()) {
    m->material_count = static_cast<uint32_t>(file_materials.size());
    m->materials.resize(m->material_count);
    m->textures.assign(m->material_count, nullptr);
    for (uint32_t i = 0; i < m->material_count; ++i)
      m->materials[i] = prepare_file_material(file_materials[i], folder, &m->textures[i]);
  } else {
    // A mesh without materials gets one grey one, so the material and texture lists always have
    // material_count entries, at least one.
    gfx_material grey;
    grey.diffuse = grey.ambient = grey.specular = {0.5f, 0.5f, 0.5f, 0};
    m->materials = {grey};
    m->textures = {nullptr};
    m->material_count = 1;
  }

  gfx_vertex_buffer* buffer = nullptr;
  // A failure here does not fail the load: the record just keeps the box and radius it was
  // constructed with.
  if (g_app.check_hr(loaded->get_vertex_buffer(&buffer), source_name, __LINE__)) {
    void* data = nullptr;
    // Read only: the buffer may be shared with other models.
    if (g_app.check_hr(buffer->lock(0, 0, &data, LOCK_NOSYSLOCK | LOCK_READONLY), source_name, __LINE__)) {
      uint32_t stride = loaded->get_num_bytes_per_vertex();
      uint32_t count = loaded->get_num_vertices();
      compute_bounding_box(data, count, stride, m->box_min, m->box_max);
      vec3 centre;
      compute_bounding_sphere(data, count, stride, centre, m->radius);
      buffer->unlock();
    }
    // Gives back the reference that get_vertex_buffer handed out, whether or not the lock
    // succeeded.
    buffer->release();
  }
  // Put at the head, so the mesh loaded last is the one find_centred_node looks at.
  m->next = parent->meshes;
  parent->meshes = m;
  return S_OK;
}
