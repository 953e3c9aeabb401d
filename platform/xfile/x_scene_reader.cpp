// The typed model from the data tree: frames, meshes, animation sets.
#include "platform/log.h"
#include "platform/math/math.h"
#include "platform/xfile/x_values.h"

namespace {

// Turns the parsed data tree into an x_scene. x_scene_from_file hands each root object to
// read_top, which picks a reader by template name: frames recurse through read_frame, meshes go
// through mesh_for, and animations land in their set or in loose. Parts refer to each other by
// index into the scene's vectors, since those vectors grow during the read and would leave
// pointers stale. A reader that returns false ends its root object, and x_scene_from_file then
// decides whether the whole read fails.
struct scene_reader {
  const x_file& file;
  x_scene& scene;
  x_bad_parts bad_parts;
  // x_none marks an object not read yet. The vector is sized to the file's object count up front,
  // so object indices need no growth here.
  std::vector<uint32_t> mesh_of_object;  // per data object, its mesh once read
  x_animation_set loose;                 // animations outside any set

  // The mesh of a Mesh object, read on first use (a frame may refer to a
  // Mesh that the file defines elsewhere).
  bool mesh_for(uint32_t object, uint32_t& out) {
    if (mesh_of_object[object] == x_none) {
      x_mesh mesh;
      if (!x_mesh_from_object(file, object, mesh)) {
        if (bad_parts == x_bad_parts::refuse_file) return false;
        // A mesh that fails still takes a slot, cleared of whatever the failed read left in it, so
        // the frame that uses it keeps a valid index.
        mesh = x_mesh{};
        mesh.name = file.objects[object].name;
        mesh.unreadable = true;
      }
      mesh_of_object[object] = static_cast<uint32_t>(scene.meshes.size());
      scene.meshes.push_back(std::move(mesh));
    }
    out = mesh_of_object[object];
    return true;
  }

  bool read_frame(uint32_t object, uint32_t parent, uint32_t& out);
  bool read_animation(const x_object& object, x_animation& animation);
  bool read_key_list(const x_object& object, x_animation& animation);
  bool read_top(uint32_t object);
};

// Appends the frame before it reads the children, so a parent's index is lower than those of its
// descendants. A failure part way leaves the frames added so far in the scene.
bool scene_reader::read_frame(uint32_t object, uint32_t parent, uint32_t& out) {
  const x_object& source = file.objects[object];
  uint32_t index = static_cast<uint32_t>(scene.frames.size());
  // This reference holds only until a child frame is appended, which may move the vector; the loop
  // below therefore goes through scene.frames[index].
  x_frame& frame = scene.frames.emplace_back();
  frame.name = source.name;
  frame.transform = mat4_identity();
  frame.parent = parent;
  if (parent == x_none)
    scene.root_frames.push_back(index);
  else
    scene.frames[parent].children.push_back(index);
  out = index;
  for (uint32_t child : source.children) {
    const x_object& part = file.objects[child];
    uint32_t target = child;
    if (part.is_reference) {
      target = file.find_named(part.name);
      // A frame may refer to a Mesh and to nothing else. Any other target fails the read, whatever
      // bad_parts says.
      if (target == x_none || file.objects[target].template_name != "Mesh")
        return x_fail(file, "frame \"%s\" refers to \"%s\", which is no mesh of the file", source.name.c_str(),
                      part.name.c_str());
    }
    const std::string& kind = file.objects[target].template_name;
    if (kind == "FrameTransformMatrix") {
      x_value_reader in(file, part);
      // The count is checked before anything is read, so a matrix that is skipped leaves the
      // identity set above.
      if (in.left() != 16) {
        if (bad_parts == x_bad_parts::refuse_file)
          return x_fail(file, "transform of frame \"%s\" holds %zu values", source.name.c_str(), in.left());
        platform_log("x file %s: transform of frame \"%s\" holds %zu values; ignored", file.label.c_str(),
                     source.name.c_str(), in.left());
        continue;
      }
      mat4 m;
      if (!in.read_matrix(m, "frameMatrix")) return false;
      scene.frames[index].transform = m;
    } else if (kind == "Mesh") {
      uint32_t mesh = 0;
      // Two frames that refer to one Mesh object get the same mesh index, because mesh_for reads
      // it once.
      if (!mesh_for(target, mesh)) return false;
      scene.frames[index].meshes.push_back(mesh);
    } else if (kind == "Frame") {
      uint32_t child_frame = 0;
      // Passing child is the same as passing target here: a reference that reaches this point
      // names a Mesh, so a Frame is defined in place.
      if (!read_frame(child, index, child_frame)) return false;
    }
  }
  return true;
}

struct key_layout {
  uint32_t type;
  uint32_t values;
  const char* name;
};
constexpr key_layout key_layouts[] = {
    {x_key_rotation, 4, "rotation"},
    {x_key_scale, 3, "scale"},
    {x_key_position, 3, "position"},
    {x_key_matrix, 16, "matrix"},
};

// Reads one AnimationKey: type, key count, then time, value count and values per key. An unknown
// type or a second list of the same type is logged and skipped with true; malformed data returns
// false.
bool scene_reader::read_key_list(const x_object& object, x_animation& animation) {
  x_value_reader in(file, object);
  uint32_t type = 0, count = 0;
  if (!in.read_uint(type, "keyType") || !in.read_uint(count, "nKeys")) return false;
  const key_layout* layout = nullptr;
  for (const key_layout& k : key_layouts)
    if (k.type == type) layout = &k;
  if (!layout) {
    platform_log("x file %s: animation \"%s\": key type %u skipped", file.label.c_str(), animation.name.c_str(), type);
    return true;
  }
  // The last arm can only be the matrix type, since the layout lookup has turned away the unknown
  // ones. A first list with no keys does not count as present.
  size_t present = type == x_key_rotation   ? animation.rotation_keys.size()
                   : type == x_key_scale    ? animation.scale_keys.size()
                   : type == x_key_position ? animation.position_keys.size()
                                            : animation.matrix_keys.size();
  if (present > 0) {
    platform_log("x file %s: animation \"%s\": second %s key list skipped", file.label.c_str(), animation.name.c_str(),
                 layout->name);
    return true;
  }
  // Each key takes its time and value count besides the values: 10 rotation keys need 10 * (2 + 4)
  // = 60 values.
  if (!in.room(count, 2 + layout->values, "nKeys")) return false;
  float v[16];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t time = 0, values = 0;
    if (!in.read_uint(time, "time") || !in.read_uint(values, "nValues")) return false;
    // This check also keeps read_reals within v, since no layout has more than 16 values.
    if (values != layout->values)
      return x_fail(file, "animation \"%s\": %s key %u has %u values, not %u", animation.name.c_str(), layout->name, i,
                    values, layout->values);
    if (!in.read_reals(v, values, "values")) return false;
    switch (type) {
      case x_key_rotation:
        // The file stores w first and quat takes it last: 1, 0, 0, 0 becomes quat{0, 0, 0, 1}.
        animation.rotation_keys.push_back({time, quat{v[1], v[2], v[3], v[0]}});
        break;
      case x_key_scale:
        animation.scale_keys.push_back({time, vec3{v[0], v[1], v[2]}});
        break;
      case x_key_position:
        animation.position_keys.push_back({time, vec3{v[0], v[1], v[2]}});
        break;
      default: {
        x_matrix_key& key = animation.matrix_keys.emplace_back();
        key.time = time;
        // Values fill the matrix row by row; k = 6 goes to m[1][2].
        for (int k = 0; k < 16; ++k) key.matrix.m[k / 4][k % 4] = v[k];
      }
    }
  }
  return true;
}

bool scene_reader::read_animation(const x_object& object, x_animation& animation) {
  animation.name = object.name;
  for (uint32_t child : object.children) {
    const x_object& part = file.objects[child];
    if (part.is_reference) {
      // The first name found becomes the target; later references and inline frames do not replace
      // it.
      if (animation.target.empty()) animation.target = part.name;
    } else if (part.template_name == "AnimationKey") {
      if (!read_key_list(part, animation)) return false;
    } else if (part.template_name == "AnimationOptions") {
      x_value_reader in(file, part);
      uint32_t open = 0, quality = 0;
      if (!in.read_uint(open, "openclosed") || !in.read_uint(quality, "positionquality")) return false;
      animation.has_options = true;
      // Only 1 means open, and below only 0 means spline positions; other integers are accepted
      // and give false.
      animation.open = open == 1;
      animation.spline_positions = quality == 0;
    } else if (part.template_name == "Frame") {
      uint32_t frame = 0;
      // A frame defined inside an animation joins the scene as a root frame.
      if (!read_frame(child, x_none, frame)) return false;
      if (animation.target.empty()) animation.target = part.name;
    }
  }
  return true;
}

bool scene_reader::read_top(uint32_t index) {
  const x_object& object = file.objects[index];
  const std::string& kind = object.template_name;
  // References at the top level and templates not handled below are passed over without an error.
  if (object.is_reference) return true;
  if (kind == "Frame") {
    uint32_t frame = 0;
    return read_frame(index, x_none, frame);
  }
  if (kind == "Mesh") {
    uint32_t mesh = 0;
    if (!mesh_for(index, mesh)) return false;
    scene.root_meshes.push_back(mesh);
    return true;
  }
  if (kind == "AnimationSet") {
    x_animation_set& set = scene.animation_sets.emplace_back();
    set.name = object.name;
    for (uint32_t child : object.children) {
      const x_object& part = file.objects[child];
      if (part.is_reference || part.template_name != "Animation") continue;
      // read_animation may add frames, not sets, so the set stays in place.
      if (!read_animation(part, scene.animation_sets.back().animations.emplace_back())) return false;
    }
    return true;
  }
  if (kind == "Animation") return read_animation(object, loose.animations.emplace_back());
  if (kind == "AnimTicksPerSecond") {
    x_value_reader in(file, object);
    // read_uint writes its output only on success, so a failure leaves both the rate and its flag
    // as they were.
    if (!in.read_uint(scene.ticks_per_second, "AnimTicksPerSecond")) return false;
    scene.has_ticks_per_second = true;
  }
  return true;
}

}  // namespace

// A linear search; when frames share a name, the one read first wins.
uint32_t x_scene::find_frame(std::string_view name) const {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].name == name) return static_cast<uint32_t>(i);
  return x_none;
}

uint32_t x_scene::find_mesh(std::string_view name) const {
  for (size_t i = 0; i < meshes.size(); ++i)
    if (meshes[i].name == name) return static_cast<uint32_t>(i);
  return x_none;
}

bool x_scene_from_file(const x_file& file, x_scene& out, x_bad_parts bad_parts) {
  out = x_scene{};
  scene_reader reader{file, out, bad_parts, std::vector<uint32_t>(file.objects.size(), x_none), {}};
  for (uint32_t root : file.roots) {
    // These sizes are the rollback point: a failed animation object is cut off again by the
    // resizes below. Frames it defined inline stay in the scene.
    size_t sets = out.animation_sets.size();
    size_t loose = reader.loose.animations.size();
    if (reader.read_top(root)) continue;
    // A model read for its parts has no use for its animations: one that
    // cannot be read is dropped, with what of it was read, and the parts
    // stay.
    const std::string& kind = file.objects[root].template_name;
    bool animation = kind == "AnimationSet" || kind == "Animation" || kind == "AnimTicksPerSecond";
    // A failed Frame or Mesh root ends the read in either mode, and out then holds what was read
    // before it.
    if (bad_parts == x_bad_parts::refuse_file || !animation) return false;
    out.animation_sets.resize(sets);
    reader.loose.animations.resize(loose);
    platform_log("x file %s: %s \"%s\" ignored", file.label.c_str(), kind.c_str(), file.objects[root].name.c_str());
  }
  // Animations found outside a set are gathered into one extra set, placed after the file's own
  // sets.
  if (!reader.loose.animations.empty()) out.animation_sets.push_back(std::move(reader.loose));
  return true;
}

bool x_scene_parse(const void* data, size_t size, const char* label, x_scene& out, x_bad_parts bad_parts) {
  x_file file;
  // Cleared before parsing, so a parse failure leaves an empty scene and not the caller's old one.
  out = x_scene{};
  return x_file_parse(data, size, label, file) && x_scene_from_file(file, out, bad_parts);
}

bool x_scene_load(const char* path, x_scene& out) {
  x_file file;
  out = x_scene{};
  return x_file_load(path, file) && x_scene_from_file(file, out);
}
