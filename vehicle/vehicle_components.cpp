// Components: a vehicle assembled from parts, each a model with its own
// elements file ("vehicles\<vehicle>\components\<name>.x" and ".cfg", or
// the shared "components\<name>.x" and ".cfg"). The component models hang
// under the vehicle's model; the elements and flames a component brought
// carry its 1-based number, so it can be moved and removed as a whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/vehicle.h"

namespace {

// The model's path when "<folder><name>.x" or its ".xx" form exists.
bool model_exists(const std::string& folder, const char* name, std::string* model, std::string* cfg) {
  std::string base = folder + name;
  char buffer[utilities::path_size];
  if (base.size() + 4 >= sizeof buffer) return false;
  std::snprintf(buffer, sizeof buffer, "%s.x", base.c_str());
  if (!utilities::file_exists_alt(buffer, sizeof buffer, ".xx", nullptr)) return false;
  *model = base + ".x";
  *cfg = base + ".cfg";
  return true;
}

bool lies_under(const frame* f, const frame* top) {
  for (; f; f = f->parent)
    if (f == top) return true;
  return false;
}

}  // namespace

void vehicle::add_component(const char* name, float x, float y, float z) {
  if (!name || !model_frame) return;
  // The name becomes part of two paths.
  if (!is_safe_file_name(name) || std::strlen(name) >= sizeof frame_node::name) {
    g_app.log_message("Component name refused on %s", vehicle_name);
    return;
  }
  if (component_count < 0 || component_count >= vehicle_component_capacity) {
    g_app.log_message("Too many components on %s", vehicle_name);
    return;
  }
  std::string model_path, cfg_path;
  if (!model_exists(std::string("vehicles\\") + vehicle_name + "\\components\\", name, &model_path, &cfg_path) &&
      !model_exists("components\\", name, &model_path, &cfg_path))
    return;

  const int32_t first_element = element_count, first_flame = flame_count;
  read_elements(cfg_path.c_str());

  if (component_count == 0) {
    // From the first component on the vehicle's model is the set of its
    // components; the part slots pointed into the model that goes.
    part_slots.fill(nullptr);
    if (model) delete_hierarchy(model);
    model = nullptr;
    if (create_hierarchy(model_frame, &model) != S_OK || !model) {
      model = nullptr;
      return;
    }
  }
  hierarchy* h = nullptr;
  if (create_hierarchy(model, &h) != S_OK || !h) return;
  if (!h->load(model_path.c_str())) g_app.log_message("Failed to load %s", model_path.c_str());
  // The components file is written from these names.
  h->set_name(name);
  h->set_position(x, y, z);
  components[static_cast<size_t>(component_count++)] = h;

  for (int32_t i = std::max(first_element, 0); i < element_count && i < vehicle_element_capacity; ++i) {
    rigid_body* e = element_list[static_cast<size_t>(i)];
    if (!e) continue;
    e->component_link = component_count;
    e->move_by(x, y, z);
  }
  for (int32_t i = std::max(first_flame, 0); i < flame_count && i < vehicle_effect_capacity; ++i) {
    flame_components[static_cast<size_t>(i)] = component_count;
    if (flame* f = flames[static_cast<size_t>(i)]) {
      f->component_number = component_count;
      f->move_by(x, y, z);
    }
  }
  // The component's file may name a pilot and a panel: they sit where it does.
  load_pilot(x, y, z);
  attach_panel(x, y, z);
  if (view_frame) view_frame->set_position(camera_x, camera_y, camera_z);
}

void vehicle::remove_component() {
  const int32_t n = selected_component;
  if (n < 1 || n > component_count || n > vehicle_component_capacity) return;

  hierarchy*& h = components[static_cast<size_t>(n - 1)];
  for (frame_node*& slot : part_slots)
    if (slot && lies_under(slot, h)) slot = nullptr;
  delete_hierarchy(h);
  for (int32_t k = n - 1; k + 1 < component_count; ++k)
    components[static_cast<size_t>(k)] = components[static_cast<size_t>(k + 1)];
  components[static_cast<size_t>(component_count - 1)] = nullptr;
  component_count = std::max(component_count - 1, 0);

  // Each element the component brought leaves the tree on its own: what
  // hangs below it (another component's elements put into its sub-frame)
  // takes its place, and every slot that pointed at it is cleared.
  int32_t kept = 0;
  const int32_t count = std::clamp(element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < count; ++i) {
    rigid_body* e = element_list[static_cast<size_t>(i)];
    if (e && e->component_link == n && e != main_element) {
      forget_element(e);
      e->detach();
      delete e;
      continue;
    }
    // A main element that came with the component stays: the whole tree
    // hangs from it.
    if (e && e->component_link == n) e->component_link = 0;
    if (e && e->component_link > n) --e->component_link;
    element_list[static_cast<size_t>(kept++)] = e;
  }
  for (int32_t i = kept; i < count; ++i) element_list[static_cast<size_t>(i)] = nullptr;
  element_count = kept;
  selected_element = 0;

  int32_t flames_kept = 0;
  const int32_t fcount = std::clamp(flame_count, 0, vehicle_effect_capacity);
  for (int32_t i = 0; i < fcount; ++i) {
    flame* f = flames[static_cast<size_t>(i)];
    int32_t c = flame_components[static_cast<size_t>(i)];
    if (c == n) {
      delete_flame(f);
      continue;
    }
    if (c > n) --c;
    if (f) f->component_number = c;
    flames[static_cast<size_t>(flames_kept)] = f;
    flame_components[static_cast<size_t>(flames_kept)] = c;
    ++flames_kept;
  }
  for (int32_t i = flames_kept; i < fcount; ++i) {
    flames[static_cast<size_t>(i)] = nullptr;
    flame_components[static_cast<size_t>(i)] = 0;
  }
  flame_count = flames_kept;

  if (panel && panel->frame && panel->frame->component_number == n) {
    delete panel;
    panel = nullptr;
  }
  if (pilot_frame && pilot_frame->component_number == n && pilot_figure.mesh) delete_skinned_mesh(pilot_figure.mesh);
  selected_component = 0;
}

void vehicle::clear_components() {
  for (int32_t i = 0; i < vehicle_component_capacity; ++i) {
    hierarchy*& h = components[static_cast<size_t>(i)];
    if (!h) continue;
    for (frame_node*& slot : part_slots)
      if (slot && lies_under(slot, h)) slot = nullptr;
    delete_hierarchy(h);
  }
  const int32_t count = std::clamp(element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < count; ++i)
    if (rigid_body* e = element_list[static_cast<size_t>(i)]) e->component_link = 0;
  // The elements stay in the tree; only the list forgets them.
  selected_element = 0;
  element_count = 0;
  element_list.fill(nullptr);
  selected_component = 0;
  component_count = 0;
  for (flame*& f : flames) delete_flame(f);
  flame_components.fill(0);
  flame_count = 0;
  for (smoke*& s : smokes) delete_smoke(s);
  smoke_count = 0;
}

void vehicle::move_last_component(float dx, float dy, float dz) {
  const int32_t k = selected_component;
  if (k < 1 || k > component_count || k > vehicle_component_capacity) return;
  if (hierarchy* h = components[static_cast<size_t>(k - 1)]) h->move_by(dx, dy, dz);
  const int32_t count = std::clamp(element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < count; ++i) {
    rigid_body* e = element_list[static_cast<size_t>(i)];
    if (e && e->component_link == k) e->move_by(dx, dy, dz);
  }
  if (panel && panel->frame && panel->frame->component_number == k) panel->frame->move_by(dx, dy, dz);
  if (pilot_frame && pilot_frame->component_number == k) pilot_frame->move_by(dx, dy, dz);
  const int32_t fcount = std::clamp(flame_count, 0, vehicle_effect_capacity);
  for (int32_t i = 0; i < fcount; ++i) {
    flame* f = flames[static_cast<size_t>(i)];
    if (f && flame_components[static_cast<size_t>(i)] == k) f->move_by(dx, dy, dz);
  }
}
