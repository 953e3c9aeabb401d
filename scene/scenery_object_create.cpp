// The factory of scenery objects: one instance of the object tables becomes
// its frame under one of its tile's four frames (anchor, transp, road,
// runway), chosen by words in its name. Models are shared: the first
// instance of a model name loads the entry's prototype, every instance is a
// plain frame holding it as a shared child.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "effects/smoke.h"
#include "effects/sound.h"
#include "ocean_sky/floater.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"

namespace {

// One array shows at most this many elements; more would only be a
// mistyped number.
constexpr int32_t element_limit = 65536;
// Size of a ground patch or runway before its scale, m.
constexpr float patch_side = 100.0f;
constexpr const char* light_look = "graphics\\light.dds";
constexpr const char* smoke_texture_file = "graphics\\smoke.dds";
constexpr const char* beam_model = "graphics\\beam.x";

bool has(const char* name, const char* word) { return std::strstr(name, word) != nullptr; }

int32_t bounded_count(float value, const char* name) {
  const float n = std::max(0.0f, value);
  if (n > static_cast<float>(element_limit)) {
    g_app.log_message("%s: more than %d elements, cut", name, element_limit);
    return element_limit;
  }
  return static_cast<int32_t>(n);
}

}  // namespace

void apply_named_colour(const char* name, array* a, decal* d) {
  struct named {
    const char* word;
    int32_t r, g, b;
  };
  static constexpr named colours[] = {
      {"Red]", 255, 0, 0}, {"Green]", 0, 255, 0}, {"Blue]", 0, 0, 255}, {"White]", 255, 255, 255}};
  for (const named& c : colours) {
    if (!has(name, c.word)) continue;
    if (a) a->set_color(c.r, c.g, c.b, 255);
    if (d) d->set_color(c.r, c.g, c.b, 255);
  }
}

namespace {

// A light array of a runway or road, under the transp tile.
array* new_light_array(frame* transp, float size, int32_t r, int32_t g, int32_t b) {
  array* a = nullptr;
  if (create_array(transp, &a) != S_OK) return nullptr;
  a->width = a->height = size;
  a->light_mode = true;
  a->sways = false;
  a->load(light_look);
  a->set_color(r, g, b, 255);
  a->night_only = true;
  return a;
}

}  // namespace

namespace {

// The behaviours a model shared by many copies can carry itself; a robot
// moves its copy, so it goes on each copy's own frame.
void dress_shared_model(mesh* m, const char* name) {
  if (has(name, "windsock")) m->windsock = true;
  if (has(name, "windvane")) m->wind_vane = true;
  if (has(name, "surface")) m->conform_to_ground();
  if (has(name, "spin")) m->set_spin(0, 0, 1, 1);
  if (has(name, "night")) m->set_self_lit(true, false);
}

}  // namespace

void dress_model(scene& s, mesh* m, const char* name) {
  dress_shared_model(m, name);
  if (has(name, "robo")) s.attach_robot(m);
}

namespace {

// The entry's shared model: one mesh, or a day and a night mesh under one
// frame when the file has a night variant (one mesh in design mode).
frame* make_prototype(const char* name) {
  char night[utilities::variant_size] = {};
  std::snprintf(night, sizeof night, "%s", name);
  const bool has_night = std::strlen(name) < sizeof night && utilities::find_night_variant(night, sizeof night);
  if (!has_night || g_world.design_mode) {
    mesh* m = nullptr;
    if (new_mesh(&m) != S_OK) return nullptr;
    m->load(name);
    dress_shared_model(m, name);
    return m;
  }
  frame* holder = nullptr;
  if (!create_frame(nullptr, &holder, name)) return nullptr;
  mesh* day = nullptr;
  mesh* dark = nullptr;
  if (create_mesh(holder, &day) == S_OK) {
    day->load(name);
    day->hidden_by_night = true;
    dress_shared_model(day, name);
  }
  if (create_mesh(holder, &dark) == S_OK) {
    dark->load(night);
    dark->hidden_by_day = true;
    dark->set_self_lit(true, false);
    dress_shared_model(dark, name);
  }
  holder->compute_box();
  holder->compute_radius();
  return holder;
}

void refresh_bounds(frame* f) {
  f->compute_box();
  f->compute_radius();
}

}  // namespace

void create_scenery_object_frame(frame* anchor, frame* transp, frame* road, frame* runway, int32_t kind, float x,
                                 float z, int32_t entry) {
  g_scene.create_scenery_object(anchor, transp, road, runway, kind, x, z, entry);
}

void scene::create_scenery_object(frame* anchor, frame* transp, frame* road, frame* runway, int32_t kind, float x,
                                  float z, int32_t entry) {
  if (!anchor || !transp || !road || !runway) return;
  if (kind < 0 || kind >= std::clamp(mesh_count, 0, mesh_table_capacity)) return;
  const auto& placement = mesh_placements[static_cast<size_t>(kind)];
  if (placement[5] == 0) return;
  const char* name = mesh_names[static_cast<size_t>(kind)].data();
  float p[5];
  const bool own_copy = entry >= indexed_object_count && entry >= 0 && entry < object_count && object_records;
  for (size_t k = 0; k < 5; ++k) p[k] = own_copy ? object_records[static_cast<size_t>(entry)].params[k] : placement[k];
  for (float v : p)
    if (!std::isfinite(v)) {
      g_app.log_message("%s: not a number, not placed", name);
      return;
    }
  if (!std::isfinite(x) || !std::isfinite(z)) return;

  float ground = terrain.ground_altitude(x + anchor->world_x(), z + anchor->world_z());
  if (imported_scenery) ground = std::max(ground, g_world.water_level - g_world.origin_offset.y);
  const float h = ground + p[0] - anchor->world_y();
  const bool lights_allowed = !has(name, "dark") && !g_world.design_mode;
  frame* made = nullptr;
  // Set by the kinds that place their frame themselves.
  bool placed = false;
  bool robot_wanted = false;

  if (has(name, "[Fire]") || has(name, "[Smoke]")) {
    smoke* e = nullptr;
    if (create_smoke(transp, &e) != S_OK) return;
    // The size p1 (m) sets the whole plume: puffs of that half-width rising
    // at five of them a second and growing by half of one.
    e->is_fire = has(name, "[Fire]");
    e->rise_speed = 5.0f * p[1];
    e->start_size = p[1];
    e->growth = 0.5f * p[1];
    e->max_spacing = 0.1f * p[1];
    if (!e->is_fire) e->set_colour(p[2], p[3], p[4]);
    e->init(smoke_texture_file);
    e->set_name(name);
    made = e;
  } else if (has(name, "[Light]")) {
    light* l = nullptr;
    if (create_light(anchor, &l) != S_OK) return;
    l->set_range(p[1]);
    l->set_color(p[2], p[3], p[4]);
    l->set_name(name);
    l->night_only = true;
    made = l;
  } else if (has(name, "[Path")) {
    array* a = nullptr;
    if (create_array(transp, &a) != S_OK) return;
    a->width = a->height = p[4];
    a->sways = false;
    a->light_mode = true;
    a->draw_all = true;
    a->load(light_look);
    a->set_name(name);
    apply_named_colour(name, a, nullptr);
    a->strobe = has(name, "Strobe]");
    a->vasi = has(name, "VASI]");
    a->set_position(x, h, z);
    place_light_row(a, p[1], p[2], 0, p[3], 0);
    a->night_only = true;
    placed = true;
    made = a;
  } else if (has(name, "[LightArray]")) {
    array* a = nullptr;
    if (create_array(transp, &a) != S_OK) return;
    a->count = bounded_count(p[1], name);
    a->width = a->height = 2.0f;
    a->radius = p[0];
    a->sways = false;
    a->light_mode = true;
    a->set_color(truncate_to_int32(p[2]), truncate_to_int32(p[3]), truncate_to_int32(p[4]), 255);
    a->load(light_look);
    a->set_name(name);
    a->night_only = true;
    made = a;
  } else if (has(name, "[Blink]")) {
    decal* d = nullptr;
    if (create_decal(transp, &d) != S_OK) return;
    d->width = d->height = p[1];
    d->sways = false;
    d->light_mode = true;
    d->blinks = true;
    d->set_color(truncate_to_int32(p[2]), truncate_to_int32(p[3]), truncate_to_int32(p[4]), 255);
    d->load(light_look);
    d->set_name(name);
    made = d;
  } else if (has(name, "[Beam]")) {
    mesh* m = nullptr;
    if (create_mesh(transp, &m) != S_OK) return;
    m->load(beam_model);
    m->set_scale(p[2], p[3], p[4]);
    m->set_self_lit(true, true);
    m->set_spin(0, 1, 0, 1);
    m->hidden_by_day = true;
    m->skip_mirror_pass = true;
    made = m;
  } else if (has(name, "[Decal")) {
    decal* d = nullptr;
    if (create_decal(transp, &d) != S_OK) return;
    d->width = d->height = p[1];
    d->sways = false;
    d->light_mode = true;
    d->set_color(truncate_to_int32(p[2]), truncate_to_int32(p[3]), truncate_to_int32(p[4]), 255);
    apply_named_colour(name, nullptr, d);
    d->load(light_look);
    d->set_name(name);
    made = d;
  } else if (has(name, "array")) {
    array* a = nullptr;
    if (create_array(transp, &a) != S_OK) return;
    if (has(name, "line")) {
      a->draw_all = true;
      a->width = a->height = p[4];
      a->load(name);
      a->set_position(x, h, z);
      place_light_row(a, p[1], p[2], 0, p[3], 0);
      placed = true;
    } else {
      a->count = bounded_count(p[1], name);
      a->width = p[2];
      a->height = p[3];
      a->radius = p[4];
      a->is_dry = terrain.array_is_dry && !has(name, "water");
      if (has(name, "fixed")) a->sways = false;
      // The elements are scattered round the frame's place at load.
      a->set_position(x, h, z);
      a->load(name);
    }
    made = a;
  } else if (has(name, "decal")) {
    decal* d = nullptr;
    if (create_decal(transp, &d) != S_OK) return;
    d->width = p[2];
    d->height = p[3];
    d->load(name);
    if (has(name, "fixed")) d->sways = false;
    made = d;
  } else if (has(name, "patch") || has(name, "runway")) {
    const bool is_runway = has(name, "runway") && !has(name, "patch");
    visual* v = nullptr;
    if (create_visual(is_runway ? runway : anchor, &v) != S_OK) return;
    v->is_patch = !is_runway;
    v->is_runway = is_runway;
    v->set_scale(p[2], p[3], p[4]);
    v->set_position(x, h, z);
    drape_surface_object(v, name, 0, patch_side, patch_side, 0);
    v->set_rotation(p[1], 0, 0);
    v->conform_to_ground();
    refresh_bounds(v);
    anchor->compute_radius();
    if (is_runway && lights_allowed) {
      if (array* a = new_light_array(transp, 1.0f, 255, 255, 165)) {
        a->set_position(x, h, z);
        place_runway_lights(a, -p[1], 100.0f * p[4], 0, 100.0f * p[2], 0);
      }
    }
    placed = true;
    made = v;
  } else if (has(name, "road")) {
    visual* v = nullptr;
    if (create_visual(road, &v) != S_OK) return;
    v->is_road = true;
    v->set_position(x, h, z);
    drape_surface_object(v, name, p[1], p[2], p[3], p[4]);
    if (lights_allowed) {
      if (array* a = new_light_array(transp, 2.0f, 255, 127, 0)) {
        a->set_position(x, h, z);
        place_light_row(a, p[1], p[2], 0.5f * p[2], p[3], p[4]);
      }
    }
    placed = true;
    made = v;
  } else if (has(name, "track")) {
    visual* v = nullptr;
    if (create_visual(anchor, &v) != S_OK) return;
    v->set_position(x, h, z);
    drape_track_object(v, name, p[1], p[2], p[3], p[4], p[0]);
    placed = true;
    made = v;
  } else if (has(name, "group")) {
    hierarchy* g = nullptr;
    if (create_hierarchy(anchor, &g) != S_OK) return;
    g->load(name);
    if (has(name, "fixed")) g->ground_flag = false;
    g->set_scale(p[2], p[3], p[4]);
    g->set_rotation(p[1], 0, 0);
    // A group's height counts from its tile frame, not from the ground.
    g->set_position(x, p[0], z);
    g->drop_children_to_ground();
    refresh_bounds(g);
    record_object_frame(entry, g);
    return;
  } else if (has(name, "anim")) {
    SHierarchy* a = nullptr;
    if (create_shierarchy(anchor, &a) != S_OK) return;
    a->load(name);
    a->animate = true;
    a->anim_time = a->anim_length * static_cast<float>(random_next()) / static_cast<float>(random_max);
    a->set_scale(p[2], p[2], p[2]);
    a->anim_speed = p[3];
    a->trigger_distance = p[4];
    a->set_rotation(p[1], 0, 0);
    // The robot is attached once the model stands in its place: its script
    // counts its positions from there.
    robot_wanted = has(name, "robo");
    made = a;
  } else if (has(name, ".def")) {
    blinker* b = nullptr;
    if (create_blinker(transp, &b) != S_OK) return;
    b->load(name, 1, 1, 1);
    b->set_scale(p[2], p[3], p[4]);
    b->set_rotation(p[1], 0, 0);
    const float y = b->floats ? g_world.water_level - g_world.origin_offset.y - anchor->world_y() : h;
    b->set_position(x, y, z);
    record_object_frame(entry, b);
    return;
  } else if (has(name, "float")) {
    floater* f = nullptr;
    if (create_floater(anchor, &f) != S_OK) return;
    mesh* m = nullptr;
    if (create_mesh(f, &m) == S_OK) {
      m->load(name);
      m->set_scale(p[2], p[3], p[4]);
    }
    f->set_name(name);
    f->draught_setting = p[3];
    f->six_point = true;
    f->set_rotation(p[1], 0, 0);
    refresh_bounds(f);
    made = f;
  } else if (has(name, ".wav")) {
    sound* snd = nullptr;
    if (create_sound(anchor, &snd) != S_OK) return;
    snd->load(name);
    snd->set_scale(p[2], p[3], p[4]);
    snd->set_rotation(p[1], 0, 0);
    // The scale widens the audible range and the full-volume zone.
    refresh_bounds(snd);
    made = snd;
  } else {
    frame*& prototype = meshes[static_cast<size_t>(kind)];
    if (!prototype) prototype = make_prototype(name);
    frame* f = nullptr;
    if (!create_frame(anchor, &f, name)) return;
    f->set_scale(p[2], p[3], p[4]);
    f->set_rotation(p[1], 0, 0);
    f->set_position(x, h, z);
    if (prototype) f->add_child(prototype, true);
    refresh_bounds(f);
    // The copies share the model: each runs its robot on its own frame,
    // counting from where it stands.
    if (has(name, "robo")) attach_robot(f);
    record_object_frame(entry, f);
    return;
  }
  if (!placed) made->set_position(x, h, z);
  if (robot_wanted) attach_robot(made);
  record_object_frame(entry, made);
}

void scene::record_object_frame(int32_t entry, frame* f) {
  if (object_frames && entry >= 0 && entry < object_count) object_frames[static_cast<size_t>(entry)] = f;
}
