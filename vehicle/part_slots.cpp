// The vehicle's 140 animated part slots: the frames of its models that move
// (control surfaces, sticks, propellers, rotors, wheels, sails, doors,
// lights), found by name once per model load so that the animation and the
// cockpit controls need not search the model each frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"

namespace {

// Slot number: the text a model part's name contains.
constexpr const char* slot_names[vehicle_part_slot_count] = {
    "elevatorl", "elevatorr", "elevatorm", "elevatort", "rudderl",  "rudderr",  "rudderm",  "ruddert",
    "aileronl",  "aileronr",  "ailerontl", "ailerontr", "elevonl",  "elevonr",  "stickl",   "stickr",
    "wheell",    "wheelr",    "yokel",     "yoker",     "yokepl",   "yokepr",   "stwheel",  "stwheer",
    "spropl",    "spropr",    "sproptl",   "sproptr",   "fpropl",   "fpropr",   "fproptl",  "fproptr",
    "srotorl",   "frotorl",   "strotorl",  "ftrotorl",  "srotorr",  "frotorr",  "strotorr", "ftrotorr",
    "srotor",    "frotor",    "strotor",   "ftrotor",   "pedalr",   "pedall",   "pedaltr",  "pedaltl",
    "thrott",    "throt1",    "throt2",    "pthrot",    "flexwing", "parawing", "handlel",  "handler",
    "brakel",    "braker",    "brakeh",    "cableh",    "flapl",    "flapr",    "flaptl",   "flaptr",
    "spoill",    "spoilr",    "spoiltl",   "spoiltr",   "string",   "radarl",   "radarr",   "vtaill",
    "vtailr",    "collect",   "flamel",    "flamer",    "flamem",   "flameu",   "flamed",   "burnerh",
    "canopyh",   "flapsh",    "trimh",     "gearh",     "pcable",   "ppitch",   "pitch",    "pmixt",
    "mixt",      "steer",     "steer1",    "steer2",    "steer3",   "wheel1",   "wheel2",   "wheel3",
    "wheel4",    "wheel5",    "wheel6",    "wheel7",    "wheel8",   "sailb",    "sailb2",   "sailb3",
    "sailbl",    "sailb2l",   "sailb3l",   "sailbr",    "sailb2r",  "sailb3r",  "sailbf",   "sailb2f",
    "sailb3f",   "sails",     "sails2",    "sails3",    "sailsl",   "sailsl2",  "sailsl3",  "sailsr",
    "sailsr2",   "sailsr3",   "sailsf",    "sailsf2",   "sailsf3",  "spin",     "doorl",    "doorr",
    "pdoorl",    "pdoorr",    "sweepl",    "sweepr",    "foldl",    "foldr",    "reversel", "reverser",
    "lightsl",   "lightsr",   "lightsm",   "lightst",
};

// Slot groups of the component merge: a part that finds its own slot taken
// goes to the first empty slot of its group, in the order given.
constexpr int max_group_size = 8;
struct slot_group {
  int count;
  int slots[max_group_size];
};
constexpr slot_group slot_groups[] = {
    {4, {0, 1, 2, 3}},         {4, {4, 5, 6, 7}},         {2, {8, 10}},          {2, {9, 11}},
    {2, {14, 15}},             {2, {16, 17}},             {2, {22, 23}},         {4, {24, 25, 26, 27}},
    {4, {28, 29, 30, 31}},     {3, {40, 32, 36}},         {3, {41, 33, 37}},     {3, {42, 34, 38}},
    {3, {43, 35, 39}},         {2, {56, 57}},             {4, {60, 61, 62, 63}}, {4, {64, 65, 66, 67}},
    {5, {74, 75, 77, 78, 76}}, {4, {89, 90, 91, 92}},     {8, {93, 94, 95, 96, 97, 98, 99, 100}},
    {3, {101, 102, 103}},      {3, {104, 105, 106}},      {3, {107, 108, 109}},  {3, {110, 111, 112}},
    {3, {113, 114, 115}},      {3, {116, 117, 118}},      {3, {119, 120, 121}},  {3, {122, 123, 124}},
};

// Texts a slot's part must not contain: "pitch" is also in "ppitch", "mixt"
// in "pmixt", "doorl" and "doorr" in the passenger doors.
const char* excluded_text(int slot) {
  switch (slot) {
    case 86: return "ppitch";
    case 88: return "pmixt";
    case 126: return "pdoorl";
    case 127: return "pdoorr";
    default: return nullptr;
  }
}

constexpr int first_wheel_slot = 93;
constexpr int last_wheel_slot = 100;
// A wheel part farther than this from every wheel element turns with none, m.
constexpr float wheel_match_distance = 1.0f;

const slot_group* group_of(int slot) {
  for (const slot_group& g : slot_groups)
    for (int k = 0; k < g.count; ++k)
      if (g.slots[k] == slot) return &g;
  return nullptr;
}

}  // namespace

const char* part_slot_name(int32_t slot) {
  return slot >= 0 && slot < vehicle_part_slot_count ? slot_names[slot] : nullptr;
}

void vehicle::fill_part_slots(hierarchy* h) {
  if (!h) return;
  for (int slot = 0; slot < vehicle_part_slot_count; ++slot) {
    frame_node*& s = part_slots[static_cast<size_t>(slot)];
    if (s) continue;
    char name[frame_name_size];
    std::strcpy(name, slot_names[slot]);
    char excluded[frame_name_size] = {};
    const char* ex = excluded_text(slot);
    if (ex) std::strcpy(excluded, ex);
    s = h->find_mesh(name, ex ? excluded : nullptr);
  }
}

void vehicle::bind_part_slots() {
  if (component_count <= 0) {
    fill_part_slots(model);
    return;
  }
  std::array<frame_node*, vehicle_part_slot_count> merged{};
  const int32_t n = std::min(component_count, vehicle_component_capacity);
  for (int32_t c = 0; c < n; ++c) {
    part_slots.fill(nullptr);
    fill_part_slots(components[static_cast<size_t>(c)]);
    for (int a = 0; a < vehicle_part_slot_count; ++a) {
      frame_node* part = part_slots[static_cast<size_t>(a)];
      frame_node*& into = merged[static_cast<size_t>(a)];
      if (!part || into == part) continue;
      if (!into) {
        into = part;
        continue;
      }
      // Taken by an earlier component: the first free slot of the group,
      // and none for a slot outside every group.
      if (const slot_group* g = group_of(a)) {
        for (int k = 0; k < g->count; ++k) {
          frame_node*& free_slot = merged[static_cast<size_t>(g->slots[k])];
          if (!free_slot) {
            free_slot = part;
            break;
          }
        }
      }
    }
  }
  part_slots = merged;
}

void vehicle::set_part_visible(int32_t slot, bool visible) {
  if (slot < 0 || slot >= vehicle_part_slot_count) return;
  if (frame_node* f = part_slots[static_cast<size_t>(slot)]) f->active = visible;
}

void vehicle::match_wheel_slots(rigid_body* const* elements, int32_t count) {
  if (main_element && frame) {
    main_element->local = frame->local;
    main_element->update_world(nullptr);
  }
  for (int s = first_wheel_slot; s <= last_wheel_slot; ++s)
    if (frame_node* f = part_slots[static_cast<size_t>(s)]) f->linked_element = nullptr;
  if (!elements) return;
  for (int32_t i = 0; i < count; ++i) {
    rigid_body* e = elements[i];
    if (!e || e->kind != element_wheel) continue;
    const vec3 p{e->world.m[3][0], e->world.m[3][1], e->world.m[3][2]};
    float best = wheel_match_distance;
    for (int s = first_wheel_slot; s <= last_wheel_slot; ++s) {
      frame_node* f = part_slots[static_cast<size_t>(s)];
      if (!f) continue;
      // Horizontal distance: a wheel part sits above or below its contact.
      const float dx = f->world_x() - p.x, dz = f->world_z() - p.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      if (d < best) {
        f->linked_element = e;
        best = d;
      }
    }
  }
}

void vehicle::sync_body_matrices() {
  if (main_element && frame) {
    main_element->local = frame->local;
    main_element->update_world(nullptr);
  }
  // The ejected pilot hangs in the world's own roots, which the shift has
  // moved; its body follows, or its next step would put the frame back
  // where the world used to be.
  if (ejector && ejector->body) {
    ejector->body->local = ejector->local;
    ejector->body->update_world(nullptr);
  }
}
