#pragma once
// A frame that carries one static model from a .x file: the device mesh in
// the 56-byte model layout, one material and texture per subset, and the
// drawing and query operations the scene uses on it.
//
// Drawing reads the application's `shadow_mode` (0 shadow-map pass, 1 main
// pass with shadow cascades, 2 pass without shadows, 3 plain) and the
// world's `transparency_pass` (0 every subset, 1 opaque round, 2
// half-transparent round). Near meshes draw through the world's mesh
// effect, far ones (radius + 512 m and beyond) and special ones (glowing,
// self-lit, draped) through the fixed-function pipeline. Without a mesh
// effect the effect draws fall back to the fixed-function draw.
//
// Queries (point, ray, ground height) read the vertex positions from the
// device mesh with its own vertex size and index size, in the mesh's own
// axes; ray distances come back in world units.
//
// Textures come from the application's texture cache and go back to it at
// release. Release may run twice.
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_mesh_x.h"
#include "scene_graph/frame.h"

class gfx_texture;
struct shared_model_key;

// Subsets whose diffuse alpha lies strictly between these are drawn in the
// half-transparent round.
constexpr float half_transparent_low = 0.05f;
constexpr float half_transparent_high = 0.75f;
// Untextured subsets up to this alpha are glass: drawn with the reflection
// map, and they keep the mesh from casting a shadow.
constexpr float glass_alpha_limit = 0.9f;
// Beyond radius + this many metres a mesh draws fixed-function.
constexpr float effect_range_margin = 512.0f;

inline bool is_half_transparent(float alpha) { return alpha > half_transparent_low && alpha < half_transparent_high; }
// A subset of this diffuse alpha is drawn in the world's current
// transparency round.
bool in_transparency_round(float alpha);

struct mesh : frame {
  gfx_mesh* d3dx_mesh = nullptr;
  // Three neighbouring faces a face, as the loader found them.
  std::vector<uint32_t> adjacency;
  // The loader's materials with their texture file names.
  std::vector<gfx_x_material> material_buffer;
  // One per subset: ambient = diffuse, diffuse alpha at least 0.01.
  std::vector<gfx_material> materials;
  std::vector<gfx_texture*> textures;
  // Bump or normal map of the set-effect operation.
  gfx_texture* effect_texture = nullptr;
  uint32_t material_count = 0;
  int32_t impostor_time = 0;              // ms of the frame clock
  float impostor_heading = 1000000.0f;    // rad; 1000000 before the first picture
  gfx_texture** impostor_slot = nullptr;  // a slot of the world's impostor table
  bool fixed_function = false;            // = glow || self_lit || draped
  bool has_effect = false;
  bool draped = false;
  bool self_lit = false;
  bool glow = false;
  bool hidden_by_day = false;
  bool hidden_by_night = false;
  // Left out, with its children, of the pass that draws the world mirrored
  // in the water: a beam of light stands in the air, and its mirror image
  // would stand as a solid cone under the surface.
  bool skip_mirror_pass = false;
  float bump_scale = 0;     // 0..1
  float reflect_scale = 0;  // 0..1
  // `d3dx_mesh` is held with the shared models (scene_graph/shared_models.h):
  // read-only, given back there at release.
  bool geometry_shared = false;

  mesh();
  ~mesh() override;

  // Loads a .x file, or its scrambled ".xx" form when only that exists.
  // The frame's name becomes the lower-cased path (at most 127 characters;
  // a longer path is refused). False when the file is missing, unreadable
  // or has no materials.
  bool load(const char* path);
  // Loads one Mesh object of a file already read; textures are looked up
  // in `texture_folder`.
  // With `share` (a file's key with the object's place) the device mesh
  // comes from, or goes to, the shared models while sharing is open.
  bool load_from_x_object(const x_mesh& object, const char* texture_folder,
                          const shared_model_key* share = nullptr);
  void conform_to_ground();
  // Sets both flags here and on every mesh child.
  void set_self_lit(bool lit, bool glowing);
  void update_shadow_flag();
  void create_impostor();
  void update_impostor();
  // Every subset with its material and texture at `matrix`, no filter.
  void draw_at(const mat4& matrix);
  // The effect draw without shadow lookup at `matrix`.
  void draw_with_effect(const mat4& matrix);
  bool save(const char* file_name);
  void translate_vertices(float dx, float dy, float dz);

  void release() override;
  void render() override;
  void render_chart() override;
  void render_height() override;
  void render_sonar() override;
  bool hit_point(float x, float y, float z, frame** out) override;
  bool hit_frame(frame* other, frame** out) override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;
  void height_below(float x, float z, float* height, frame** out) override;
  void set_effect(float factor_a, float factor_b, const char* texture_file) override;

  // The draws that `render` chooses between.
  void draw_fixed_function();
  void draw_special();
  void draw_glow();
  void draw_effect_unshadowed();
  void draw_effect_shadowed();
  void draw_shadow_pass();
  void draw_height_pass();
  // The point lies on a face (within the world's hit margin).
  bool contains_point(float x, float y, float z);

  bool loaded() const { return d3dx_mesh && material_count > 0; }
  // Hidden by the time of day.
  bool hidden_now() const;
  // The subset is drawn in the current transparency round.
  bool passes_transparency_filter(uint32_t subset) const;

 protected:
  // Materials, textures, boxes, the model layout, normals, tangents and the
  // optimisation of a freshly loaded mesh; takes over `loaded`.
  void prepare(gfx_mesh* loaded, const char* texture_folder);
  // What the loader returned: checked, then kept or given back.
  struct loaded_model {
    gfx_mesh* mesh = nullptr;
    std::vector<uint32_t> adjacency;
    std::vector<gfx_x_material> materials;
  };
  bool take_loaded(hresult result, loaded_model& model, const char* texture_folder);
  void release_mesh_data();
  // The shared entry's mesh in place of a load; false when there is none.
  bool take_shared(const shared_model_key& key, const char* texture_folder);
  // Materials and textures of `material_buffer`.
  void prepare_materials(const char* texture_folder);
  // A device mesh of its own before its vertices are rewritten.
  void make_geometry_private();
  // The effect draw of the subsets that pass the filter, inside Begin/End.
  void draw_effect_subsets();
};

// Allocation and deletion: 0, or E_FAIL when out of memory (out null).
hresult new_mesh(mesh** out);
hresult create_mesh(frame* parent, mesh** out);
hresult delete_mesh(mesh*& m);
