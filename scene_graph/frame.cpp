// The frame node: construction, child list, world matrix, transforms and
// accessors.
#include "scene_graph/frame.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "platform/math/math.h"
#include "platform/random.h"

// Builds a tree of frames in which a child's world matrix is its local matrix times its parent's
// world. Position, rotation and scale changes write the local matrix and then call update_world,
// which carries the result down the child lists and marks the cached inverse stale. Queries that
// go from world to local space rebuild that inverse when they need it. A frame has one parent
// pointer but can also be listed by other frames as a shared child; share_count records those
// extra holders and decides which release frees it.
frame* current_parent = nullptr;

namespace {

// Rows 0, 1 and 2 hold the right, up and forward axes, row 3 the position. Vectors multiply from
// the left, which is why a local matrix stands before its parent's in each product.
vec3 row_of(const mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// Leaves the fourth column alone, so a matrix that began as the identity stays affine.
void set_row(mat4& m, int r, vec3 v) {
  m.m[r][0] = v.x;
  m.m[r][1] = v.y;
  m.m[r][2] = v.z;
}

// The file part of a path: after the last backslash.
const char* file_part(const char* path) {
  // Only a backslash separates: "a\b.x" gives "b.x", while "a/b.x" comes back whole.
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

}  // namespace

frame::frame() {
  local = mat4_identity();
  world = local;
  // Matches the identity world, so the inverse is usable before the first update_world.
  inverse_world = local;
  // Each windsock flutters on its own: the jitter starts anywhere in
  // [-0.5, 0.5].
  wind_jitter.x = 0.5f * random_signed_unit();
  wind_jitter.y = 0.5f * random_signed_unit();
  wind_jitter.z = 0.5f * random_signed_unit();
}

frame::~frame() {
  // Before anything is taken apart: no holder may reach a frame half gone.
  watchers.let_go();
  // Needs the child array, so it runs before the array is freed.
  release_children();
  delete[] children;
}

void frame::release() { release_children(); }

// Gives up this frame's hold on each child. The array itself stays allocated with a count of zero,
// so the frame can take children again, and a second call finds nothing to do.
void frame::release_children() {
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    // No further holder is counted, so this is the last one. A child marked as owned is deleted;
    // another belongs to someone else and just loses its parent pointer.
    if (c->share_count < 1) {
      c->release();
      if (c->owned)
        delete c;
      else
        c->parent = nullptr;
    } else {
      // Another holder remains. With a parent and one sharer the count is 1: the first of them to
      // release lowers it to 0, and the second then frees the child.
      --c->share_count;
    }
  }
  for (int32_t i = 0; i < child_count; ++i) children[i] = nullptr;
  child_count = 0;
}

// Recomputes this frame's world and then its children's. Returning early also skips the whole
// subtree, so children of a switched-off frame keep their old worlds too.
void frame::update_world() {
  // An inactive frame keeps its old world; a night-only one keeps its
  // matrices current while switched off.
  if (!active && !night_only) return;
  if (!parent) {
    world = local;
  } else if (position_only) {
    // The position goes through the parent, but the axes stay as in local. Under a parent at (100,
    // 0, 0) scaled by 2, a child at (0, 0, 5) lands at (100, 0, 10) without growing.
    world = local;
    vec3 p = vec3_transform_coord(row_of(local, 3), parent->world);
    set_row(world, 3, p);
  } else {
    world = local * parent->world;
  }
  // Must follow the frame's own world, which the children read through their parent pointer. A
  // shared child also reads its own parent here, not this frame.
  for (int32_t i = 0; i < child_count; ++i)
    if (frame* c = children[i]) c->update_world();
  inverse_stale = true;
}

// Puts a shared child under this frame for the moment, since its parent pointer names another
// holder or none. The child's next update_world replaces this placement.
void frame::place_shared_child(frame* child) const {
  child->world = child->local * world;
  // The inverse kept from the copy placed before would test points there.
  child->inverse_stale = true;
}

// ---------------------------------------------------------------- child list

bool frame::grow_children() {
  // Without an array the old capacity doesn't count, and the first one gets a single block.
  int32_t capacity = children ? child_capacity + frame_child_block : frame_child_block;
  frame** grown = new (std::nothrow) frame*[capacity]();
  if (!grown) return false;
  // The old array is freed only after the copy, so a failed allocation leaves the list as it was.
  for (int32_t i = 0; i < child_count; ++i) grown[i] = children[i];
  delete[] children;
  children = grown;
  child_capacity = capacity;
  return true;
}

// Closes the gaps while keeping the order: [a, null, b] becomes [a, b, null] with a count of 2.
// The write index never passes the read index, so it works in place.
void frame::compact_children() {
  int32_t kept = 0;
  for (int32_t i = 0; i < child_count; ++i)
    if (children[i]) children[kept++] = children[i];
  for (int32_t i = kept; i < child_count; ++i) children[i] = nullptr;
  child_count = kept;
}

void frame::add_child(frame* child, bool shared) {
  if (!child) return;
  // An unshared child leaves its old parent first, so it never has two. One already listed here as
  // this frame's own moves to the end.
  if (!shared && child->parent) child->parent->remove_child(child);
  if ((!children || child_count >= child_capacity) && !grow_children()) return;
  children[child_count++] = child;
  if (shared)
    ++child->share_count;
  else
    child->parent = this;
  update_world();
}

void frame::remove_child(frame* child) {
  if (!child) return;
  for (int32_t i = 0; i < child_count; ++i) {
    if (children[i] != child) continue;
    children[i] = nullptr;
    child->parent = nullptr;
    // With no parent the child's world becomes its local matrix, so it moves to wherever its local
    // position lies in world coordinates.
    child->update_world();
  }
  compact_children();
}

void frame::detach() {
  if (parent) parent->remove_child(this);
}

// Puts the child at the head of the list, ahead of its siblings in each walk over the children.
// One already listed is taken out first, so it moves rather than appearing twice. No world matrix
// is recomputed here.
void frame::insert_child_first(frame* child) {
  if (!child) return;
  for (int32_t i = 0; i < child_count; ++i)
    if (children[i] == child) children[i] = nullptr;
  compact_children();
  // A full list grows as add_child would grow it.
  if ((!children || child_count >= child_capacity) && !grow_children()) return;
  // Shifts from the end downward, so each entry is copied before it is overwritten.
  for (int32_t i = child_count; i > 0; --i) children[i] = children[i - 1];
  children[0] = child;
  ++child_count;
  child->parent = this;
}

void frame::insert_child_last(frame* child) {
  if (!child) return;
  for (int32_t i = 0; i < child_count; ++i)
    if (children[i] == child) children[i] = nullptr;
  compact_children();
  if ((!children || child_count >= child_capacity) && !grow_children()) return;
  children[child_count++] = child;
  child->parent = this;
}

frame* frame::root() {
  frame* f = this;
  while (f->parent) f = f->parent;
  return f;
}

// Depth first, this frame before its children, and the first match wins. The text may stand
// anywhere in the file part, with case mattering; folder names don't count. The exclusion rejects
// a single frame, whose children are still searched.
frame* frame::find_by_name(const char* text, const char* exclusion) {
  if (!text) return nullptr;
  const char* file = file_part(name);
  if (std::strstr(file, text) && (!exclusion || !std::strstr(file, exclusion))) return this;
  for (int32_t i = 0; i < child_count; ++i)
    if (frame* c = children[i])
      if (frame* found = c->find_by_name(text, exclusion)) return found;
  return nullptr;
}

// Unlike find_by_name this compares the whole name, folders included, and goes on after a match,
// so the whole subtree is covered.
void frame::apply_effect_by_name(float factor_a, float factor_b, const char* texture_file, const char* text) {
  if (!text) return;
  if (std::strstr(name, text)) set_effect(factor_a, factor_b, texture_file);
  for (int32_t i = 0; i < child_count; ++i)
    if (frame* c = children[i]) c->apply_effect_by_name(factor_a, factor_b, texture_file, text);
}

void frame::set_visible(bool flag) {
  if (active == flag) return;
  active = flag;
  // Switching on brings the matrices up to date after changes made while the frame was off.
  // Switching off returns early in update_world unless the frame is night-only.
  update_world();
}

void frame::set_name(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // Longer names are cut to leave room for the terminating zero; a null text gives an empty name.
  if (n >= sizeof name) n = sizeof name - 1;
  if (n) std::memcpy(name, text, n);
  name[n] = 0;
}

// ---------------------------------------------------------------- creation

void attach_created_frame(frame* parent, frame* created, const char* name) {
  if (parent) parent->add_child(created);
  created->set_name(name);
  // Lets release_children delete the frame when its last holder lets go.
  created->owned = true;
}

bool create_frame(frame* parent, frame** out, const char* name) {
  frame* f = new (std::nothrow) frame;
  *out = f;
  if (!f) return false;
  attach_created_frame(parent, f, name);
  return true;
}

// Detaches first, so that the parent's list doesn't keep a pointer to the deleted frame. The
// caller's pointer is cleared, and a second call with it returns false.
bool delete_frame(frame*& f) {
  if (!f) return false;
  f->detach();
  f->release();
  delete f;
  f = nullptr;
  return true;
}

// ---------------------------------------------------------------- transforms

void frame::set_position(float x, float y, float z) {
  set_row(local, 3, {x, y, z});
  update_world();
}

// Moves along the parent's axes, whatever way the frame itself is turned.
void frame::move_by(float dx, float dy, float dz) {
  local.m[3][0] += dx;
  local.m[3][1] += dy;
  local.m[3][2] += dz;
  update_world();
}

void frame::move_children_by(float dx, float dy, float dz) {
  for (int32_t i = 0; i < child_count; ++i)
    if (frame* c = children[i]) c->move_by(dx, dy, dz);
}

// The translation stands before local, so the step follows the frame's own axes and their scale.
// With a forward row of (1, 0, 0), dz = 5 adds 5 to x; were that row (2, 0, 0), it would add 10.
void frame::move_own_axes(float dx, float dy, float dz) {
  local = mat4_translation(dx, dy, dz) * local;
  update_world();
}

void frame::set_rotation(float yaw, float pitch, float roll) {
  mat4 r = mat4_rotation_yaw_pitch_roll(yaw, pitch, roll);
  for (int row = 0; row < 3; ++row) {
    // The new axes have unit length, so a scaled frame's old row lengths are carried over. Without
    // the flag they count as 1, which also keeps rounding from building up.
    float length = scaled ? vec3_length(row_of(local, row)) : 1.0f;
    set_row(local, row, row_of(r, row) * length);
  }
  update_world();
}

void frame::rotate_parent_axes(float yaw, float pitch, float roll) {
  // Multiplying on the right swings the position about the parent's origin as well, so it is saved
  // and put back: the frame turns on the spot.
  vec3 position = row_of(local, 3);
  local = local * mat4_rotation_yaw_pitch_roll(yaw, pitch, roll);
  set_row(local, 3, position);
  update_world();
}

// Multiplying on the left turns the axes and leaves the position row as it was, so nothing has to
// be restored.
void frame::rotate_own_axes(float yaw, float pitch, float roll) {
  local = mat4_rotation_yaw_pitch_roll(yaw, pitch, roll) * local;
  update_world();
}

void frame::set_orientation(vec3 direction, vec3 up) {
  up = vec3_normalize(up);
  direction = vec3_normalize(direction);
  // A zero vector falls back to world up or, for the direction, to forward along z.
  if (vec3_length_sq(up) == 0) up = {0, 1, 0};
  if (vec3_length_sq(direction) == 0) direction = {0, 0, 1};
  if (up.x == direction.x && up.y == direction.y && up.z == direction.z) up = {0, 1, 0};
  vec3 right = vec3_normalize(vec3_cross(up, direction));
  // A direction straight along the up vector leaves no plane to turn in:
  // keep the old axes rather than write zero rows.
  if (vec3_length_sq(right) == 0) {
    update_world();
    return;
  }
  // Rebuilds up square to the other two axes, so the given up needs only to be roughly right.
  // Direction (0, 0, 1) with up (0, 1, 0) gives right (1, 0, 0) and the same up again.
  up = vec3_normalize(vec3_cross(direction, right));
  const vec3 axes[3] = {right, up, direction};
  for (int row = 0; row < 3; ++row) {
    float length = scaled ? vec3_length(row_of(local, row)) : 1.0f;
    set_row(local, row, axes[row] * length);
  }
  update_world();
}

void frame::look_at(const frame* target) {
  if (!target) return;
  vec3 from = parent ? world_position() : row_of(local, 3);
  vec3 d = vec3_normalize(target->world_position() - from);
  vec3 right = vec3_normalize(vec3_cross({0, 1, 0}, d));
  vec3 up = vec3_normalize(vec3_cross(d, right));
  // Under a parent the wanted axes are set in world space, then multiplied by the parent's inverse
  // to find the local matrix that update_world turns back into them.
  if (parent) {
    set_row(world, 0, right);
    set_row(world, 1, up);
    set_row(world, 2, d);
    mat4 parent_inverse = parent->world;
    mat4_inverse(parent_inverse, parent->world);
    local = world * parent_inverse;
  } else {
    set_row(local, 0, right);
    set_row(local, 1, up);
    set_row(local, 2, d);
  }
  update_world();
}

// Multiplies the present scale, where set_scale replaces it: scaling by 2 and then by 3 gives 6
// here but 3 there. The position is untouched.
void frame::scale_by(float sx, float sy, float sz) {
  if (sx == 1.0f && sy == 1.0f && sz == 1.0f) return;
  local = mat4_scaling(sx, sy, sz) * local;
  scaled = true;
  update_world();
  compute_box();
  compute_radius();
}

void frame::set_scale(float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int row = 0; row < 3; ++row) {
    vec3 axis = row_of(local, row);
    // Dividing by the present length makes the result independent of the old scale: an axis of
    // length 2 set to 3 is multiplied by 1.5.
    set_row(local, row, axis * (s[row] / vec3_length(axis)));
  }
  scaled = true;
  update_world();
}

void frame::reset_transform() {
  local = mat4_identity();
  // Set before update_world, which would otherwise skip a switched-off frame. Parent and children
  // are kept.
  active = true;
  moving = false;
  spinning = false;
  scaled = false;
  motion_velocity = {};
  spin_rate = 0;
  update_world();
}

void frame::set_spin(float ax, float ay, float az, float rate) {
  spin_axis = {ax, ay, az};
  spin_rate = rate;
  // The flag follows the rate, so a rate of 0 stops the spin while the axis is still stored.
  spinning = rate != 0;
}

void frame::set_velocity(float vx, float vy, float vz) {
  motion_velocity = {vx, vy, vz};
  moving = vx != 0 || vy != 0 || vz != 0;
}

// ---------------------------------------------------------------- accessors

void frame::local_to_world(vec3* out, vec3 p) const { *out = vec3_transform_coord(p, world); }
float frame::local_to_world_x(float a, float b, float c) const { return transform_point_x({a, b, c}, world); }
float frame::local_to_world_y(float a, float b, float c) const { return transform_point_y({a, b, c}, world); }
float frame::local_to_world_z(float a, float b, float c) const { return transform_point_z({a, b, c}, world); }

// Rotates and scales by the world matrix but leaves out its translation, as suits directions and
// velocities.
float frame::direction_to_world_x(float a, float b, float c) const {
  return a * world.m[0][0] + b * world.m[1][0] + c * world.m[2][0];
}
float frame::direction_to_world_y(float a, float b, float c) const {
  return a * world.m[0][1] + b * world.m[1][1] + c * world.m[2][1];
}
float frame::direction_to_world_z(float a, float b, float c) const {
  return a * world.m[0][2] + b * world.m[1][2] + c * world.m[2][2];
}

// Inverts at most once per change of the world matrix, however many queries follow. Code that
// writes world directly must set inverse_stale itself, or the old inverse is returned.
const mat4& frame::inverse_world_matrix() {
  if (inverse_stale) {
    // A frame scaled by 0 has no inverse; the old one is used as it is.
    mat4_inverse(inverse_world, world);
    inverse_stale = false;
  }
  return inverse_world;
}

void frame::world_to_local(vec3* p) { transform_point(p, *p, inverse_world_matrix()); }

void frame::world_to_local_direction(vec3* v) { transform_direction(v, *v, inverse_world_matrix()); }

void frame::local_position_of(const frame* other, vec3* out) {
  transform_point(out, other->world_position(), inverse_world_matrix());
}

// Over the whole frame's time, not a control step's: asked by a vehicle's
// script or lines inside its steps, the step's share read the frame's
// movement as made in one step (16 times the speed at x16).
vec3 frame::velocity() const { return displacement * (1.0f / g_world.whole_frame_time()); }
float frame::velocity_x() const { return displacement.x / g_world.whole_frame_time(); }
float frame::velocity_y() const { return displacement.y / g_world.whole_frame_time(); }
float frame::velocity_z() const { return displacement.z / g_world.whole_frame_time(); }
float frame::speed() const { return vec3_length(displacement) / g_world.whole_frame_time(); }

// The difference is taken in world axes, then turned into this frame's own. For an unrotated,
// unscaled frame moving at (0, 0, 20) and another at (0, 0, 30) the result is (0, 0, 10).
void frame::relative_velocity(const frame* other, vec3* out) {
  transform_direction(out, other->velocity() - velocity(), inverse_world_matrix());
}

// Measured on the local matrix, so a parent's scale is not included.
float frame::axis_length_x() const { return vec3_length(row_of(local, 0)); }
float frame::axis_length_y() const { return vec3_length(row_of(local, 1)); }
float frame::axis_length_z() const { return vec3_length(row_of(local, 2)); }

void frame::offset_to(const frame* other, vec3* out) const { *out = other->world_position() - world_position(); }

// Angle of the forward axis in the horizontal plane: 0 along +z, pi/2 along +x.
float frame_heading(const frame* f) { return std::atan2(f->world.m[2][0], f->world.m[2][2]); }

// Positive when the forward axis points up. The square root is never negative, so the result stays
// within [-pi/2, pi/2].
float frame_pitch(const frame* f) {
  const mat4& w = f->world;
  return std::atan2(w.m[2][1], std::sqrt(w.m[2][0] * w.m[2][0] + w.m[2][2] * w.m[2][2]));
}

// Compares the heights of the right and up axes; positive when the right side is raised.
float frame_roll(const frame* f) { return std::atan2(f->world.m[0][1], f->world.m[1][1]); }

// The point comes in by value and the result is complete before it is stored, so out may point to
// the source, as world_to_local relies on.
void transform_point(vec3* out, vec3 p, const mat4& m) {
  *out = {transform_point_x(p, m), transform_point_y(p, m), transform_point_z(p, m)};
}

float transform_point_x(vec3 p, const mat4& m) {
  return p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
}
float transform_point_y(vec3 p, const mat4& m) {
  return p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
}
float transform_point_z(vec3 p, const mat4& m) {
  return p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
}

void transform_direction(vec3* out, vec3 v, const mat4& m) { *out = vec3_transform_normal(v, m); }

void matrix_right(vec3* out, const mat4& m) { *out = row_of(m, 0); }
void matrix_up(vec3* out, const mat4& m) { *out = row_of(m, 1); }
void matrix_forward(vec3* out, const mat4& m) { *out = row_of(m, 2); }
void matrix_position(vec3* out, const mat4& m) { *out = row_of(m, 3); }

// Shifts the position row directly, so v is in the space the matrix maps into, not along its own
// axes.
void matrix_add_translation(mat4* m, vec3 v) {
  m->m[3][0] += v.x;
  m->m[3][1] += v.y;
  m->m[3][2] += v.z;
}
