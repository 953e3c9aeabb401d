#pragma once
// The node of the scene graph and the base class of everything that exists in
// the 3D world. A frame holds a transform relative to its parent, the derived
// world transform, its children, bounding volumes, culling distances and a
// few built-in behaviours (motion, spin, windsock, wind vane, riding on the
// sea) that the per-step update runs without subclass code.
//
// Geometry: row-vector matrices (p' = p * M), left-handed, y up. The rows of a
// transform are the right, up and forward axes and the position. Lengths are
// metres relative to the floating origin, angles radians.
//
// Ownership: a parent releases every child and deletes the `owned` ones; a
// child it does not own (one that another record hangs into the tree and
// deletes itself) is left without a parent. A frame may also be held as a
// shared child by other frames (one loaded model drawn in many places);
// holders only count themselves in `share_count` and never delete it. A
// frame leaves the tree from inside an update by setting `remove_pending`;
// its parent removes it in its next update. Anything else that points at a
// frame it does not own holds a `watch_ref`, which reads null once the frame
// is destroyed (scene_graph/watch_ref.h).
//
// Main thread only.
#include <cstdint>

#include "platform/math/math_types.h"
#include "scene_graph/watch_ref.h"

constexpr int frame_name_size = 128;
// The child list grows in blocks of this many slots, so roots holding
// thousands of objects reallocate rarely.
constexpr int32_t frame_child_block = 256;

// Type codes written by each constructor. 0 is also `robot` and `sprinkle`;
// 10, 13 and 14 are unused.
constexpr int32_t frame_type_plain = 0;
constexpr int32_t frame_type_mesh = 1;
constexpr int32_t frame_type_light = 2;
constexpr int32_t frame_type_camera = 3;
constexpr int32_t frame_type_array = 4;
constexpr int32_t frame_type_decal = 5;
constexpr int32_t frame_type_visual = 6;
constexpr int32_t frame_type_hierarchy = 7;
constexpr int32_t frame_type_skinned_mesh = 8;
constexpr int32_t frame_type_animated_hierarchy = 9;
constexpr int32_t frame_type_smoke = 11;
constexpr int32_t frame_type_wake = 12;
constexpr int32_t frame_type_body = 15;
constexpr int32_t frame_type_ejector = 16;
constexpr int32_t frame_type_flame = 17;
constexpr int32_t frame_type_trail = 18;
constexpr int32_t frame_type_floater = 19;
constexpr int32_t frame_type_blinker = 20;
constexpr int32_t frame_type_sound = 21;
constexpr int32_t frame_type_ground_weapon = 22;
constexpr int32_t frame_type_animal = 23;
constexpr int32_t frame_type_mesh_array = 24;

struct rigid_body;

class frame {
 public:
  // The fields every per-frame walk reads (culling, the per-step update, the
  // render and box walks) come first, then `world`, aligned to start the
  // second 64-byte line: the culling walk touches only those two lines and
  // the update adds `local` and the motion fields that follow. Scattered
  // through the record they cost four or five lines a frame, and a walk over
  // a large scene is bound by the lines it streams from memory.
  frame* parent = nullptr;
  // Slots 0 .. child_count - 1 hold the children in order; a slot may be null
  // for a moment while the list is being changed.
  // The first block of slots is allocated when the first child comes: most
  // frames are leaves, and 2 KB of empty slots each would spread a large
  // scene over many times the memory the walks have to stream through.
  frame** children = nullptr;
  int32_t child_count = 0;
  int32_t share_count = 0;
  float camera_distance = 0;
  float radius = 0;
  float max_view_distance = 1000000.0f;
  float min_view_distance = -1.0f;
  bool active = true;
  bool visible = true;
  bool never_cull = false;
  bool night_only = false;
  bool remove_pending = false;
  bool show_box = false;
  // Contributes to the parent's box; when clear the frame keeps its own box.
  bool in_bounds = true;
  bool inverse_stale = true;
  // The parent moves only the origin; the orientation stays the local one.
  bool position_only = false;
  bool moving = false;
  bool spinning = false;
  bool windsock = false;
  bool wind_vane = false;
  bool floating = false;
  bool has_previous = false;
  bool owned = false;
  // The designer's tools have changed it since it was made: the object
  // files then write it as it stands, not as the line it was read from.
  bool edited_in_design = false;
  alignas(64) mat4 world;
  mat4 local;
  // World position at the end of the previous step and the move since then.
  vec3 previous_position;
  vec3 displacement;
  // Built-in motion in the frame's own axes, m/s.
  vec3 motion_velocity;
  // Built-in spin, rad/s, about `spin_axis` (own axes).
  float spin_rate = 0;
  vec3 spin_axis;
  // Filtered noise that makes windsocks and vanes flutter.
  vec3 wind_jitter;
  float wind_jitter_gain = 0.05f;
  int32_t type = frame_type_plain;
  // Ray picks that hit this frame report the pick owner instead (the parts of
  // a weapon's model point to the weapon).
  frame* pick_owner = nullptr;
  int32_t child_capacity = frame_child_block;
  // Valid only while `inverse_stale` is clear; for a camera it is the view.
  mat4 inverse_world;
  int32_t damage = 0;
  // Box of the subtree in the frame's own axes, scaled by its own scale.
  vec3 box_min, box_max;
  // Box and radius of the frame's own geometry, set by the model loaders.
  vec3 local_box_min, local_box_max;
  float local_radius = 0;
  bool pickable = true;
  bool not_selectable = false;
  // The axes carry a scale that the rotation setters keep.
  bool scaled = false;
  bool casts_shadow = true;
  bool receives_shadow = true;
  // A frame of the situation that stands among the scenery's objects (a
  // vehicle's dock anchor, an animal): the object files never hold it.
  bool not_saved = false;
  // The vehicle component this frame came with (panel, pilot and flame
  // frames; 0 the vehicle's own), and the wheel element a wheel part turns
  // with.
  int32_t component_number = 0;
  rigid_body* linked_element = nullptr;
  // Object name; loaded models keep their file path here. Last, after
  // everything the walks read.
  char name[frame_name_size] = {};
  // The references that holders other than the parent keep to this frame.
  watch_list watchers;

  frame();
  frame(const frame&) = delete;
  frame& operator=(const frame&) = delete;

  // ---------------------------------------------------------------- virtual
  // The order is the order of the operations' slots; subclasses override
  // the ones their models need.
  virtual ~frame();
  // Releases the device resources of the subtree and empties the child list;
  // owned children are deleted, shared ones only lose one holder.
  virtual void release();
  // Culls, then draws the children; the base draws only boxes.
  virtual void render();
  virtual void update_world();
  virtual void render_chart();
  virtual void render_height();
  virtual void render_sonar();
  // The culling test of `render` without drawing; returns this frame.
  virtual frame* update_visibility();
  virtual frame* compute_box();
  virtual frame* compute_radius();
  // The per-step update: behaviours, motion tracking, children.
  virtual void update();
  // Moves world-space data by the origin shift of this step; the base only
  // passes the call on.
  virtual void shift_origin();
  // Draws the direct children of one type code; returns the child count.
  virtual int32_t render_type(int32_t type_code);
  // Switches night-only frames by the night flag; returns `active`.
  virtual bool update_active();
  virtual bool hit_point(float x, float y, float z, frame** out);
  virtual bool hit_frame(frame* other, frame** out);
  virtual bool hit_vector(vec3 point, frame** out);
  // Ray pick. `direction` is a unit vector in world axes. In first-hit mode
  // true on a hit; in nearest-hit mode (the world's `pick_nearest`) the walk
  // visits everything and the caller reads `out` and `nearest_distance`.
  virtual bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance);
  // Raises *height to the surface of the subtree's geometry under (x, z).
  virtual void height_below(float x, float z, float* height, frame** out);
  // Set or clear `show_box` on the subtree; return the child count.
  virtual int32_t show_boxes();
  virtual int32_t hide_boxes();
  virtual void set_effect(float factor_a, float factor_b, const char* texture_file);
  virtual void apply_volume();
  virtual void stop_sounds();

  // ---------------------------------------------------------------- children
  void add_child(frame* child, bool shared = false);
  void remove_child(frame* child);
  void detach();
  void insert_child_first(frame* child);
  void insert_child_last(frame* child);
  frame* root();
  // This frame or the first descendant (depth first) whose file name part
  // contains `text` and not `exclusion` (when given).
  frame* find_by_name(const char* text, const char* exclusion = nullptr);
  void apply_effect_by_name(float factor_a, float factor_b, const char* texture_file, const char* text);
  void set_visible(bool flag);
  // Copies a name, cut to the field's size.
  void set_name(const char* text);

  // ---------------------------------------------------------------- transform
  void set_position(float x, float y, float z);
  // Along the parent's axes.
  void move_by(float dx, float dy, float dz);
  void move_children_by(float dx, float dy, float dz);
  // Along the frame's own axes.
  void move_own_axes(float dx, float dy, float dz);
  void set_rotation(float yaw, float pitch, float roll);
  // Rotation about the parent's axes through the frame's origin.
  void rotate_parent_axes(float yaw, float pitch, float roll);
  void rotate_own_axes(float yaw, float pitch, float roll);
  void set_orientation(vec3 direction, vec3 up);
  void look_at(const frame* target);
  void scale_by(float sx, float sy, float sz);
  void set_scale(float sx, float sy, float sz);
  void reset_transform();
  void set_spin(float ax, float ay, float az, float rate);
  void set_velocity(float vx, float vy, float vz);

  // ---------------------------------------------------------------- accessors
  vec3 world_position() const { return {world.m[3][0], world.m[3][1], world.m[3][2]}; }
  float world_x() const { return world.m[3][0]; }
  float world_y() const { return world.m[3][1]; }
  float world_z() const { return world.m[3][2]; }
  float local_x() const { return local.m[3][0]; }
  float local_y() const { return local.m[3][1]; }
  float local_z() const { return local.m[3][2]; }
  vec3 world_right() const { return {world.m[0][0], world.m[0][1], world.m[0][2]}; }
  vec3 up_axis() const { return {world.m[1][0], world.m[1][1], world.m[1][2]}; }
  vec3 world_forward() const { return {world.m[2][0], world.m[2][1], world.m[2][2]}; }
  float forward_x() const { return local.m[2][0]; }
  float forward_y() const { return local.m[2][1]; }
  float forward_z() const { return local.m[2][2]; }
  void local_to_world(vec3* out, vec3 p) const;
  float local_to_world_x(float a, float b, float c) const;
  float local_to_world_y(float a, float b, float c) const;
  float local_to_world_z(float a, float b, float c) const;
  float direction_to_world_x(float a, float b, float c) const;
  float direction_to_world_y(float a, float b, float c) const;
  float direction_to_world_z(float a, float b, float c) const;
  // v in world axes: turned by `world` without its translation.
  vec3 local_to_world_direction(vec3 v) const;
  // In place, through the inverse world matrix (recomputed when stale).
  void world_to_local(vec3* p);
  void world_to_local_direction(vec3* v);
  void local_position_of(const frame* other, vec3* out);
  // World axes, m/s: the displacement of the last frame over the frame's
  // simulated time, inside a vehicle's control steps as outside them.
  vec3 velocity() const;
  float velocity_x() const;
  float velocity_y() const;
  float velocity_z() const;
  float speed() const;
  // The other frame's velocity relative to this one, in this frame's axes.
  void relative_velocity(const frame* other, vec3* out);
  float axis_length_x() const;
  float axis_length_y() const;
  float axis_length_z() const;
  // The other frame's world position minus this frame's.
  void offset_to(const frame* other, vec3* out) const;
  // Recomputes `inverse_world` when stale.
  const mat4& inverse_world_matrix();

  // ---------------------------------------------------------------- behaviours, culling, picking
  void track_motion();
  bool in_view() const;
  // `update_visibility` of this frame and every descendant, depth first,
  // with the camera, the object range and the culling switches read once
  // for the whole walk. Shared children are tested in their holder's place.
  void update_subtree_visibility();
  bool intersect_hull(vec3 direction, vec3 origin, frame** out, float* distance);
  bool intersect_box(vec3 direction, vec3 origin, frame** out, float* distance);
  void select_in_window();

 protected:
  // Distance and view tests on `camera_distance`, which the caller has set.
  bool passes_culling() const;
  // The point lies within radius + the world's hit margin of the frame's
  // origin on every axis: the precheck of the point tests, cheaper than a
  // sphere and enough to cut subtrees.
  bool near_on_each_axis(float x, float y, float z) const;
  // The world of a shared child is its local in this frame's place.
  void place_shared_child(frame* child) const;
  // A special pass (chart, height, sonar) over the children of an active
  // frame, shared ones placed first; no culling.
  void pass_to_children(void (frame::*pass)());
  // The ray pick of a frame taken as a ball of `radius` around its origin,
  // the distance to the origin being the hit's (lights, skinned figures);
  // then the children, as the base pick.
  bool intersect_ray_ball(vec3 direction, vec3 origin, frame** out, float* distance);

 private:
  bool grow_children();
  void compact_children();
  void release_children();
  // Windsock and vane: turn `target` (this frame, or the holder of a shared
  // model) into the wind, with this frame's jitter.
  void apply_windsock(frame* target);
  void apply_wind_vane(frame* target);
};

// The parent that is updating a shared child; the child applies its
// behaviours to it, since one shared model serves many parents.
extern frame* current_parent;

// Allocates a plain frame, attaches it to `parent` (owning) when given, names
// it and marks it owned. False, with *out null, when allocation fails.
bool create_frame(frame* parent, frame** out, const char* name);
// The last steps of `create_frame`, for a frame of any kind allocated by the
// caller: attach `created` (owning) to `parent` when given, name it and mark
// it owned.
void attach_created_frame(frame* parent, frame* created, const char* name);
// Detaches, releases and destroys the frame whether or not it is owned, and
// nulls the pointer. False for a null pointer.
bool delete_frame(frame*& f);
// The same through a holder's reference; false when it reads null (the frame
// has gone already).
template <class kind>
bool delete_frame(watch_ref<kind>& ref) {
  frame* f = ref.get();
  ref = nullptr;
  return delete_frame(f);
}

// Angles of a frame's world matrix.
float frame_heading(const frame* f);
float frame_pitch(const frame* f);
float frame_roll(const frame* f);

void transform_point(vec3* out, vec3 p, const mat4& m);
float transform_point_x(vec3 p, const mat4& m);
float transform_point_y(vec3 p, const mat4& m);
float transform_point_z(vec3 p, const mat4& m);
void transform_direction(vec3* out, vec3 v, const mat4& m);
void matrix_right(vec3* out, const mat4& m);
void matrix_up(vec3* out, const mat4& m);
void matrix_forward(vec3* out, const mat4& m);
void matrix_position(vec3* out, const mat4& m);
void matrix_add_translation(mat4* m, vec3 v);

// Inside the active camera's view cone (used by the panels).
bool point_in_view_cone(float x, float y, float z);
// One-sided ray-triangle test. On a hit *out is minus the distance along the
// ray to the triangle's plane, so hits in front of the origin are negative.
bool intersect_ray_triangle(vec3 origin, vec3 direction, vec3 a, vec3 b, vec3 c, float* out);
