// Design mode's state on the world object: the selection, the hidden and
// ignored side lists, the design click and the rectangle selection.
//
// The lists point into the scene's object roots and own nothing. Each entry
// is a reference that reads null once its object is destroyed, by this
// mode, by a vehicle letting go of its dock anchors or by a scenery unload;
// the lists close over such gaps before they are counted or walked. The
// scene still empties them when the objects unload: a new scenery starts
// with nothing selected.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "design/design_pages.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "platform/win/win.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"

namespace {

// A ray pick reports hits nearer than this, m.
constexpr float no_hit_distance = 1000000.0f;

// The roots picks and rectangles search, in this order.
std::array<frame*, 5> pick_roots() {
  return {g_scene.anchors, g_scene.transps, g_scene.runways, g_scene.roads, g_scene.objects};
}

bool key_down(int vk) { return get_key_state(vk) < 0; }

// True when `f` is `ancestor` or lies in its subtree.
bool within(const frame* f, const frame* ancestor) {
  for (; f; f = f->parent)
    if (f == ancestor) return true;
  return false;
}

using design_list = std::array<watch_ref<frame>, selection_capacity>;

int32_t index_in(const design_list& list, int32_t count, const frame* f) {
  for (int32_t i = 0; i < std::clamp(count, 0, selection_capacity); ++i)
    if (list[static_cast<size_t>(i)] == f) return i;
  return -1;
}

// Closes the list over the entries whose objects have gone, keeping the
// order.
void drop_gone(design_list& list, int32_t& count) {
  int32_t kept = 0;
  for (int32_t i = 0; i < std::clamp(count, 0, selection_capacity); ++i)
    if (frame* f = list[static_cast<size_t>(i)]) list[static_cast<size_t>(kept++)] = f;
  for (int32_t i = kept; i < selection_capacity; ++i) list[static_cast<size_t>(i)] = nullptr;
  count = kept;
}

bool append(design_list& list, int32_t& count, frame* f) {
  drop_gone(list, count);
  if (!f || count >= selection_capacity || index_in(list, count, f) >= 0) return false;
  list[static_cast<size_t>(count++)] = f;
  return true;
}

void empty(design_list& list, int32_t& count) {
  for (watch_ref<frame>& entry : list) entry = nullptr;
  count = 0;
}

void notify_page(page_handler page) {
  if (gui_window* w = g_gui.find_page(page)) page(w, event_selection_changed);
}

// The open design pages answer "selection changed" by showing the current
// object.
void notify_design_pages() {
  for (page_handler page : {object_design_page, objects_management_page}) notify_page(page);
}

frame* top_frame(frame* f) {
  while (f && f->parent) f = f->parent;
  return f;
}

// The live object of the entry `step` (+1 or -1) places from the entry
// showing `f`, stepping over entries that are deleted or not loaded; null
// when `f` is no entry's object or no live object lies that way.
frame* entry_beside(const frame* f, int32_t step) {
  const scene& s = g_scene;
  if (!f || !s.object_frames || !s.object_mesh_index) return nullptr;
  const int32_t count = std::clamp(s.object_count, 0, s.object_table_size);
  int32_t at = -1;
  for (int32_t i = 0; i < count && at < 0; ++i)
    if (s.object_frames[i] == f) at = i;
  if (at < 0) return nullptr;
  for (int32_t i = at + step; i >= 0 && i < count; i += step)
    if (s.object_mesh_index[i] >= 0 && s.object_frames[i]) return s.object_frames[i];
  return nullptr;
}

// The selectable sibling `step` places from `f` under its top frame; null at
// either end or when `f` is not a child of it.
frame* child_beside(frame* f, int32_t step) {
  frame* top = top_frame(f);
  if (!top || top == f) return nullptr;
  for (int32_t i = 0; i < top->child_count; ++i) {
    if (top->children[i] != f) continue;
    for (int32_t j = i + step; j >= 0 && j < top->child_count; j += step)
      if (top->children[j] && !top->children[j]->not_selectable) return top->children[j];
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void scene_proxie::add_to_selection(frame* f) {
  if (!f || f->not_selectable || is_selected(f)) return;
  if (!append(selection, selection_count, f)) return;
  f->show_box = true;
  current_design_object = f;
  if (design_mode) format_status_text("%d objects selected", selection_count);
}

bool scene_proxie::is_selected(const frame* f) const {
  return f && index_in(selection, selection_count, f) >= 0;
}

bool scene_proxie::remove_from_selection(frame* f) {
  drop_gone(selection, selection_count);
  const int32_t at = f ? index_in(selection, selection_count, f) : -1;
  if (at < 0) return false;
  f->show_box = false;
  current_design_object = nullptr;
  std::copy(selection.begin() + at + 1, selection.begin() + selection_count, selection.begin() + at);
  selection_count = std::max(0, selection_count - 1);
  selection[static_cast<size_t>(selection_count)] = nullptr;
  if (design_mode) format_status_text("%d objects selected", selection_count);
  return true;
}

void scene_proxie::clear_selection() {
  for (int32_t i = 0; i < std::clamp(selection_count, 0, selection_capacity); ++i)
    if (frame* f = selection[static_cast<size_t>(i)]) f->hide_boxes();
  current_design_object = nullptr;
  empty(selection, selection_count);
  if (design_mode) format_status_text("%d objects selected", selection_count);
}

void scene_proxie::replace_in_selection(frame* old_frame, frame* new_frame) {
  const int32_t at = old_frame ? index_in(selection, selection_count, old_frame) : -1;
  if (at < 0 || !new_frame) return;
  old_frame->show_box = false;
  new_frame->show_box = true;
  selection[static_cast<size_t>(at)] = new_frame;
  current_design_object = new_frame;
}

bool scene_proxie::hide_object(frame* f) {
  if (!append(hidden_objects, hidden_count, f)) return false;
  f->active = false;
  return true;
}

bool scene_proxie::ignore_object(frame* f) {
  if (!append(ignored_objects, ignored_count, f)) return false;
  f->pickable = false;
  return true;
}

void scene_proxie::show_hidden_objects() {
  for (int32_t i = 0; i < std::clamp(hidden_count, 0, selection_capacity); ++i)
    if (frame* f = hidden_objects[static_cast<size_t>(i)]) f->active = true;
  empty(hidden_objects, hidden_count);
}

void scene_proxie::reset_ignored_objects() {
  for (int32_t i = 0; i < std::clamp(ignored_count, 0, selection_capacity); ++i)
    if (frame* f = ignored_objects[static_cast<size_t>(i)]) f->pickable = true;
  empty(ignored_objects, ignored_count);
}

void scene_proxie::clear_design_lists() {
  if (selection_count == 0 && hidden_count == 0 && ignored_count == 0) return;
  empty(selection, selection_count);
  empty(hidden_objects, hidden_count);
  empty(ignored_objects, ignored_count);
  current_design_object = nullptr;
}

void scene_proxie::delete_selection() {
  if (!design_mode || selection_count <= 0) return;
  const int32_t n = std::clamp(selection_count, 0, selection_capacity);
  for (int32_t i = 0; i < n; ++i) {
    frame* f = selection[static_cast<size_t>(i)];
    if (!f) continue;
    // An object inside another selected one goes with it.
    bool inside_other = false;
    for (int32_t j = 0; j < n && !inside_other; ++j)
      inside_other = j != i && selection[static_cast<size_t>(j)] && f != selection[static_cast<size_t>(j)] &&
                     within(f, selection[static_cast<size_t>(j)]);
    if (inside_other) continue;
    g_scene.forget_picked_object(f);
    delete_frame(f);
  }
  current_design_object = nullptr;
  empty(selection, selection_count);
  drop_gone(hidden_objects, hidden_count);
  drop_gone(ignored_objects, ignored_count);
}

void scene_proxie::pick_design_object(int32_t x, int32_t y) {
  if (key_down(VK_SHIFT)) return;
  const frame* before = current_design_object;
  const bool ctrl = key_down(VK_CONTROL);
  frame* hit = nullptr;
  vec3 direction, origin;
  if (screen_ray(static_cast<float>(x), static_cast<float>(y), true, &direction, &origin)) {
    direction = vec3_normalize(direction);
    nearest_distance = no_hit_distance;
    pick_nearest = 1;
    float distance = 0;
    for (frame* root : pick_roots())
      if (root) root->intersect_ray(direction, origin, &hit, &distance);
    pick_nearest = 0;
  }
  if (hit) {
    if (ctrl) {
      if (remove_from_selection(hit)) return;
      add_to_selection(hit);
    } else {
      if (is_selected(hit)) return;
      clear_selection();
      add_to_selection(hit);
    }
  } else if (!ctrl) {
    clear_selection();
  }
  if (current_design_object != before) notify_design_pages();
}

void scene_proxie::select_if_in_window(frame* f) {
  if (!f) return;
  const vec3 p = f->world_position();
  const mat4& m = g_designer.view_projection;
  const float tx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float ty = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float tz = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  // Behind the camera (or on its plane) the division would mirror the
  // point into the rectangle.
  if (!(tz > 0)) return;
  const float sx = tx / tz, sy = ty / tz;
  const auto& w = selection_window;
  if (w[0] < sx && sx < w[2] && w[1] < sy && sy < w[3]) add_to_selection(f);
}

void scene_proxie::select_objects_in_window() {
  const mouse& m = g_scene.pointer;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  screen_to_clip(static_cast<float>(m.press_x), static_cast<float>(m.press_y), &x1, &y1);
  screen_to_clip(std::trunc(static_cast<float>(m.press_x) + m.move_x),
                 std::trunc(static_cast<float>(m.press_y) + m.move_y), &x2, &y2);
  if (x1 > x2) swap_floats(x1, x2);
  if (y1 > y2) swap_floats(y1, y2);
  selection_window = {x1, y1, x2, y2};
  g_designer.view_projection = mat4_multiply(*view_globals.view, *view_globals.projection);
  // The roots' objects, never a root itself (an empty root would count as
  // an object without children).
  for (frame* root : pick_roots()) {
    if (!root || !root->active || !root->pickable) continue;
    for (int32_t i = 0; i < root->child_count; ++i)
      if (frame* f = root->children[i]) f->select_in_window();
  }
  if (design_mode) format_status_text("%d objects selected", selection_count);
}

bool scene_proxie::step_selection(int32_t step) {
  frame* first = selection_count > 0 ? selection[0] : nullptr;
  if (design_mode != 0 && first) {
    if (frame* next = entry_beside(first, step)) {
      clear_selection();
      add_to_selection(next);
      notify_page(objects_management_page);
      return true;
    }
    // The first selected object is an entry's, but none lies that way.
    for (int32_t i = 0; g_scene.object_frames && i < std::clamp(g_scene.object_count, 0, g_scene.object_table_size); ++i)
      if (g_scene.object_frames[i] == first) return false;
  }
  frame* next = child_beside(current_design_object, step);
  if (!next) return false;
  clear_selection();
  add_to_selection(next);
  if (step > 0) notify_page(object_design_page);
  notify_page(objects_management_page);
  return true;
}

void scene_proxie::select_next_object() { step_selection(1); }
void scene_proxie::select_previous_object() { step_selection(-1); }

void scene_proxie::send_selection_back() {
  for (int32_t i = 0; i < std::clamp(selection_count, 0, selection_capacity); ++i) {
    frame* f = selection[static_cast<size_t>(i)];
    frame* top = top_frame(f);
    if (!f || top == f) continue;
    // A deeper object leaves its parent's list before it joins the top's.
    if (f->parent != top) f->detach();
    top->insert_child_first(f);
    f->update_world();
  }
}

void scene_proxie::bring_selection_front() {
  for (int32_t i = 0; i < std::clamp(selection_count, 0, selection_capacity); ++i) {
    frame* f = selection[static_cast<size_t>(i)];
    frame* top = top_frame(f);
    // An object that is its own top frame would become its own child.
    if (!f || top == f) continue;
    top->add_child(f);
  }
}

namespace {

// Hide and Ignore: each selected object goes on its list (its flag
// cleared); one that finds the list full keeps its flag.
void list_selection(scene_proxie& w, bool (scene_proxie::*put)(frame*), bool frame::*flag, const char* full_text) {
  bool full = false;
  for (int32_t i = 0; i < std::clamp(w.selection_count, 0, selection_capacity); ++i) {
    frame* f = w.selection[static_cast<size_t>(i)];
    if (f && !(w.*put)(f) && f->*flag) full = true;
  }
  w.clear_selection();
  if (full) w.set_status_text(full_text);
}

}  // namespace

void scene_proxie::hide_selection() {
  list_selection(*this, &scene_proxie::hide_object, &frame::active, "The list of hidden objects is full");
}

void scene_proxie::ignore_selection() {
  list_selection(*this, &scene_proxie::ignore_object, &frame::pickable, "The list of ignored objects is full");
}
