// The arrays of the array rules of scenery.txt: one camera-following field
// of plants or small objects per rule, standing on the rule's textures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "terrain/array.h"
#include "terrain/terrain.h"

namespace {

// The array of rule i with its fields set and its look loaded; null when
// it could not be made.
array* make_rule_array(terrain& t, int32_t i) {
  array* a = nullptr;
  if (::create_array(nullptr, &a) != S_OK || !a) return nullptr;
  const size_t k = static_cast<size_t>(i);
  const array_rule& rule = t.array_rules[k];
  a->width = rule.width;
  a->height = rule.height;
  a->radius = rule.array_size;
  // Counts beyond the bound of an array, or not numbers, are cut.
  const float n = std::min(rule.elements, static_cast<float>(std::min(t.max_array_elements, array_element_limit)));
  a->count = n >= 1 ? static_cast<int32_t>(n) : 0;
  a->follows_camera = true;
  a->texture_bits = t.array_texture_bits[k];
  const char* model = t.array_names[k].data();
  if (std::strstr(model, "fixed")) a->sways = false;
  char path[260] = {};
  utilities::find_resource_file(path, sizeof path, model);
  a->load(path);
  return a;
}

bool in_range(const terrain& t, int32_t i) { return i >= 0 && i < std::clamp(t.array_count, 0, max_array_rules); }

}  // namespace

void terrain::create_arrays(bool scatter) {
  const int32_t n = std::clamp(array_count, 0, max_array_rules);
  for (int32_t i = 0; i < n; ++i) {
    frame* old = arrays[static_cast<size_t>(i)];
    delete_array(&old);
    array* a = make_rule_array(*this, i);
    arrays[static_cast<size_t>(i)] = a;
    if (!a) continue;
    a->coverage_check_distance = cell_size;
    g_world.attach_to_effects(a);
  }
  if (scatter) scatter_arrays();
}

void terrain::create_array(int32_t i) {
  if (!in_range(*this, i)) return;
  frame* old = arrays[static_cast<size_t>(i)];
  delete_array(&old);
  array* a = make_rule_array(*this, i);
  arrays[static_cast<size_t>(i)] = a;
  if (!a) return;
  g_world.attach_to_managed(a);
  a->reground_follow();
}

void terrain::update_array(int32_t i) {
  if (!in_range(*this, i)) return;
  array* a = arrays[static_cast<size_t>(i)];
  if (!a) return;
  const array_rule& rule = array_rules[static_cast<size_t>(i)];
  a->width = rule.width;
  a->height = rule.height;
  a->radius = rule.array_size;
  const float n = std::min(rule.elements, static_cast<float>(std::min(max_array_elements, array_element_limit)));
  a->count = n >= 1 ? static_cast<int32_t>(n) : 0;
  a->follows_camera = true;
  a->texture_bits = array_texture_bits[static_cast<size_t>(i)];
  a->scatter_elements();
  a->build_quad();
  a->reground_follow();
}

void terrain::reload_array_model(int32_t i) {
  if (!in_range(*this, i)) return;
  array* a = arrays[static_cast<size_t>(i)];
  if (!a) return;
  char path[260] = {};
  utilities::find_resource_file(path, sizeof path, array_names[static_cast<size_t>(i)].data());
  a->reload_look(path);
}

int32_t terrain::scatter_arrays() {
  const int32_t n = std::clamp(array_count, 0, max_array_rules);
  for (int32_t i = 0; i < n; ++i)
    if (array* a = arrays[static_cast<size_t>(i)]) a->scatter_elements();
  return array_count;
}

void terrain::remove_arrays() {
  // Every slot, not only those of the rules in use: a table read again may
  // hold fewer rules than the arrays made from the last one.
  for (array*& a : arrays) {
    frame* f = a;
    delete_array(&f);
    a = nullptr;
  }
  array_count = 0;
}
