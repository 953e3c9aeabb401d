// Design mode's object creation: a name (a model or definition file, or a
// keyword in brackets) becomes a new object under the "objects" root at the
// ground point the camera looks at; clones of the selected objects; and the
// look point's position on the clipboard.
//
// Words in the name choose the kind: the first row of the kind table whose
// word the name contains builds the object. File names are lowered first so
// their words match whatever their case; keywords keep theirs.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "effects/ground_weapon.h"
#include "effects/smoke.h"
#include "effects/sound.h"
#include "ocean_sky/floater.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"

namespace {

// Makes scene objects from a name or from objects already selected. create_design_object finds the
// look point, packs it with the name, sea height and camera heading into a site and hands that to
// the builder of the first matching kind_table row; the frame that comes back is named, updated
// and selected. clone_selection looks through plain holders to the real object, and clone_of picks
// a copier by its frame type. Builders and copiers return null when the frame cannot be created.
// view_ground_point serves both creation and the clipboard copy.
constexpr const char* light_look = "graphics\\light.dds";
constexpr const char* smoke_look = "graphics\\smoke.dds";
constexpr const char* beam_model = "graphics\\beam.x";
// The look point is found in this many passes over the ground under it.
constexpr int ground_point_passes = 3;
// The least downward share of the view the look point divides by: looking
// up, it lies at most ten camera heights away.
constexpr float least_look_down = 0.1f;
// A new light hangs this high above the point, m.
constexpr float light_height = 50.0f;
// Patches and runways are draped this big before their scale, m; roads and
// tracks this wide and long.
constexpr float patch_side = 100.0f;
constexpr float road_width = 10.0f;
constexpr float road_length = 120.0f;
constexpr float track_bed_height = 1.0f;

// Case counts, and the word may lie anywhere in the name, a folder part of the path included.
bool has(const char* name, const char* word) { return std::strstr(name, word) != nullptr; }

// Where and how the object is made.
struct site {
  frame* root;
  // Points into create_design_object's own buffer, so it holds just until that function returns.
  const char* name;
  vec3 at;        // the look point
  float sea;      // the sea surface, world m
  float heading;  // the camera's, rad
};

// Rows of lights and roads run across the view.
float across_view(const site& s) { return s.heading + 0.5f * math_pi; }

// Hands the frame back so that a builder can place and return it in one statement. The world
// matrix is not updated here: create_design_object does that after the build, and a builder that
// needs it sooner calls update_world itself.
frame* placed(frame* f, vec3 at) {
  f->set_position(at.x, at.y, at.z);
  return f;
}

// Both values become float before the division; an integer quotient would be 0 for anything below
// random_max.
float random_fraction() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

frame* make_smoke(const site& s, bool fire) {
  smoke* e = nullptr;
  if (create_smoke(s.root, &e) != S_OK) return nullptr;
  e->rise_speed = 5.0f;
  e->start_size = 1.0f;
  e->growth = 0.5f;
  e->max_spacing = 0.1f;
  e->is_fire = fire;
  if (!fire) e->set_colour(255, 255, 255);
  e->init(smoke_look);
  return placed(e, s.at);
}
frame* make_fire(const site& s) { return make_smoke(s, true); }
frame* make_plain_smoke(const site& s) { return make_smoke(s, false); }

// The common start of the blinking and the coloured light; the caller still has to load the
// texture and place the decal.
decal* new_light_decal(const site& s) {
  decal* d = nullptr;
  if (create_decal(s.root, &d) != S_OK) return nullptr;
  d->width = d->height = 2.0f;
  d->sways = false;
  d->light_mode = true;
  return d;
}

frame* make_blink(const site& s) {
  decal* d = new_light_decal(s);
  if (!d) return nullptr;
  d->blinks = true;
  d->load(light_look);
  return placed(d, s.at);
}

frame* make_beam(const site& s) {
  mesh* m = nullptr;
  if (create_mesh(s.root, &m) != S_OK) return nullptr;
  m->load(beam_model);
  m->set_self_lit(true, true);
  m->set_spin(0, 1, 0, 1);
  m->skip_mirror_pass = true;
  return placed(m, s.at);
}

frame* make_light_decal(const site& s) {
  decal* d = new_light_decal(s);
  if (!d) return nullptr;
  d->load(light_look);
  apply_named_colour(s.name, nullptr, d);
  return placed(d, s.at);
}

frame* make_light_array(const site& s) {
  array* a = nullptr;
  if (create_array(s.root, &a) != S_OK) return nullptr;
  a->count = 64;
  a->width = a->height = 2.0f;
  a->radius = 100.0f;
  a->sways = false;
  a->light_mode = true;
  placed(a, s.at);
  a->load(light_look);
  return a;
}

frame* make_light(const site& s) {
  light* l = nullptr;
  if (create_light(s.root, &l) != S_OK) return nullptr;
  return placed(l, {s.at.x, s.at.y + light_height, s.at.z});
}

frame* make_path(const site& s) {
  array* a = nullptr;
  if (create_array(s.root, &a) != S_OK) return nullptr;
  a->width = a->height = 1.0f;
  a->light_mode = true;
  a->sways = false;
  a->draw_all = true;
  a->load(light_look);
  apply_named_colour(s.name, a, nullptr);
  // The row matches on "[Path" without a closing bracket, which leaves room for a variant: "[Path
  // Strobe]" builds here and sets strobe. Bracketed names keep their case, so these words must be
  // typed exactly so.
  a->strobe = has(s.name, "Strobe]");
  a->vasi = has(s.name, "VASI]");
  placed(a, s.at);
  // Heading, spacing and length are the first, second and fourth values after the array, as
  // clone_array passes them back: a row 20 long with a light at every 1.
  g_scene.place_light_row(a, across_view(s), 1.0f, 0, 20.0f, 0);
  return a;
}

// Weapons and blinker definitions stand on the sea, never in it.
vec3 above_sea(const site& s) { return {s.at.x, std::max(s.at.y, s.sea), s.at.z}; }

frame* make_ground_weapon(const site& s) {
  ground_weapon* w = nullptr;
  if (create_ground_weapon(s.root, &w) != S_OK) return nullptr;
  w->load(s.name);
  w->compute_box();
  const vec3 at = above_sea(s);
  // Lifts the model by the depth of its box below its origin, so that its underside meets the
  // surface: with box_min.y at -1.5 and the surface at 20, the origin goes to 21.5. compute_box
  // must have run on the loaded model first.
  return placed(w, {at.x, at.y - w->box_min.y, at.z});
}

frame* make_blinker(const site& s) {
  blinker* b = nullptr;
  if (create_blinker(s.root, &b) != S_OK) return nullptr;
  b->load(s.name, 1, 1, 1);
  return placed(b, above_sea(s));
}

frame* make_array(const site& s) {
  array* a = nullptr;
  if (create_array(s.root, &a) != S_OK) return nullptr;
  if (has(s.name, "fixed")) a->sways = false;
  if (has(s.name, "water")) a->is_dry = false;
  a->width = a->height = 10.0f;
  placed(a, s.at);
  // "line" gives a row 200 long at a spacing of 10, laid after the load; other names set a count
  // of 64 and a radius of 100 before it.
  if (has(s.name, "line")) {
    a->draw_all = true;
    a->load(s.name);
    g_scene.place_light_row(a, across_view(s), 10.0f, 0, 200.0f, 0);
  } else {
    a->count = 64;
    a->radius = 100.0f;
    a->load(s.name);
  }
  return a;
}

frame* make_decal(const site& s) {
  decal* d = nullptr;
  if (create_decal(s.root, &d) != S_OK) return nullptr;
  d->width = d->height = 10.0f;
  if (has(s.name, "fixed")) d->sways = false;
  d->load(s.name);
  return placed(d, s.at);
}

frame* make_surface(const site& s, bool runway) {
  visual* v = nullptr;
  if (create_visual(s.root, &v) != S_OK) return nullptr;
  v->is_patch = !runway;
  v->is_runway = runway;
  // Turns the 100 m square into a strip 500 m by 20 m.
  if (runway) v->set_scale(5.0f, 5.0f, 0.2f);
  placed(v, s.at);
  g_scene.drape_surface_object(v, s.name, 0, patch_side, patch_side, 0);
  v->rotate_parent_axes(-0.5f * math_pi - s.heading, 0, 0);
  // Comes after the turn, because the turned surface covers other ground than the one it was
  // draped on.
  v->conform_to_ground();
  return v;
}
frame* make_patch(const site& s) { return make_surface(s, false); }
frame* make_runway(const site& s) { return make_surface(s, true); }

frame* make_road(const site& s) {
  visual* v = nullptr;
  if (create_visual(s.root, &v) != S_OK) return nullptr;
  v->is_road = true;
  placed(v, s.at);
  // The heading goes into the drape call itself, so no turn follows as in make_surface.
  g_scene.drape_surface_object(v, s.name, across_view(s), road_width, road_length, 0);
  return v;
}

frame* make_track(const site& s) {
  visual* v = nullptr;
  if (create_visual(s.root, &v) != S_OK) return nullptr;
  placed(v, s.at);
  g_scene.drape_track_object(v, s.name, across_view(s), road_width, road_length, 0, track_bed_height);
  return v;
}

frame* make_group(const site& s) {
  hierarchy* g = nullptr;
  if (create_hierarchy(s.root, &g) != S_OK) return nullptr;
  if (has(s.name, "fixed")) g->ground_flag = false;
  g->load(s.name);
  placed(g, s.at);
  g->update_world();
  // The children's world positions follow from the group's, so it is placed and updated before
  // they are dropped.
  g->drop_children_to_ground();
  return g;
}

frame* make_animation(const site& s) {
  SHierarchy* a = nullptr;
  if (create_shierarchy(s.root, &a) != S_OK) return nullptr;
  a->load(s.name);
  a->animate = true;
  // A random start keeps several copies of one model from moving in step. It needs the length, so
  // it follows the load.
  a->anim_time = a->anim_length * random_fraction();
  placed(a, s.at);
  // The robot counts its positions from where the model stands.
  if (has(s.name, "robo")) g_scene.attach_robot(a);
  return a;
}

frame* make_float(const site& s) {
  floater* f = nullptr;
  if (create_floater(s.root, &f) != S_OK) return nullptr;
  mesh* m = nullptr;
  // If the mesh cannot be created, the floater is still returned, without a model.
  if (create_mesh(f, &m) == S_OK) m->load(s.name);
  // Over land too: it rides the sea.
  placed(f, {s.at.x, s.sea, s.at.z});
  f->compute_box();
  f->compute_radius();
  f->floating = true;
  return f;
}

frame* make_mesh(const site& s) {
  mesh* m = nullptr;
  if (create_mesh(s.root, &m) != S_OK) return nullptr;
  m->load(s.name);
  placed(m, s.at);
  m->update_world();
  dress_model(g_scene, m, s.name);
  return m;
}

frame* make_sound(const site& s) {
  sound* snd = nullptr;
  if (create_sound(s.root, &snd) != S_OK) return nullptr;
  snd->load(s.name);
  return placed(snd, s.at);
}

// Pairs a word with its builder. Since the first match wins, the table's order is part of its
// meaning: "crossroads.x" contains "road" and becomes a road, because ".x" is tested later. A new
// word must therefore stand before the shorter or more general ones that its names also contain.
// "[LightArray]" and "[Light]" cannot be confused, as the closing bracket is part of the word.
struct kind_row {
  const char* word;
  frame* (*build)(const site&);
};

// Tested in this order; the first word the name contains decides.
constexpr kind_row kind_table[] = {
    {"[Fire]", make_fire},
    {"[Smoke]", make_plain_smoke},
    {"[Blink]", make_blink},
    {"[Beam]", make_beam},
    {"[Decal", make_light_decal},
    {"[LightArray]", make_light_array},
    {"[Light]", make_light},
    {"[Path", make_path},
    {".wpn", make_ground_weapon},
    {".def", make_blinker},
    {"array", make_array},
    {"decal", make_decal},
    {"patch", make_patch},
    {"runway", make_runway},
    {"road", make_road},
    {"track", make_track},
    {"group", make_group},
    {"anim", make_animation},
    {"float", make_float},
    {".x", make_mesh},
    {".wav", make_sound},
};

// ---- Clones.

void copy_local(frame* to, const frame* from) {
  // This matrix is relative to the parent, so the copy lands on the original when their parents
  // stand alike. The scaled flag has to go along with the matrix it describes.
  to->local = from->local;
  to->scaled = from->scaled;
  to->update_world();
}

// Settings come from `source` and the placement from `selected`, which may be a plain holder above
// it. The other copiers with these two parameters split them the same way.
frame* clone_smoke(const smoke* source, const frame* selected) {
  smoke* e = nullptr;
  if (create_smoke(g_scene.objects, &e) != S_OK) return nullptr;
  e->rise_speed = source->rise_speed;
  e->start_size = source->start_size;
  e->growth = source->growth;
  e->max_spacing = source->max_spacing;
  e->is_fire = source->is_fire;
  e->colour_r = source->colour_r;
  e->colour_g = source->colour_g;
  e->colour_b = source->colour_b;
  e->init(smoke_look);
  copy_local(e, selected);
  return e;
}

frame* clone_light(const light* source, const frame* selected) {
  light* l = nullptr;
  if (create_light(g_scene.objects, &l) != S_OK) return nullptr;
  l->d3d_light = source->d3d_light;
  copy_local(l, selected);
  return l;
}

frame* clone_visual(const visual* source, const frame* selected) {
  visual* v = nullptr;
  if (create_visual(g_scene.objects, &v) != S_OK) return nullptr;
  // Placed before draping, as in the builders, so that the surface is laid at its final place.
  copy_local(v, selected);
  const auto& p = source->shape;
  v->is_patch = source->is_patch;
  v->is_runway = source->is_runway;
  if (source->is_track) {
    g_scene.drape_track_object(v, source->name, p[0], p[1], p[2], p[3], p[4]);
  } else if (source->is_road) {
    v->is_road = true;
    g_scene.drape_surface_object(v, source->name, p[0], p[1], p[2], p[3]);
  } else {
    // Patches and runways are draped afresh at heading 0 and the standard size; their turn and
    // scale come with the matrix copied above.
    g_scene.drape_surface_object(v, source->name, 0, patch_side, patch_side, 0);
  }
  v->conform_to_ground();
  return v;
}

frame* clone_hierarchy(const hierarchy* source, const frame* selected) {
  hierarchy* g = nullptr;
  if (create_hierarchy(g_scene.objects, &g) != S_OK) return nullptr;
  g->load(source->name);
  copy_local(g, selected);
  // The children are not dropped to the ground here as make_group does.
  g->ground_flag = source->ground_flag;
  return g;
}

frame* clone_skinned(const CSkinnedMesh* source, const frame* selected) {
  CSkinnedMesh* m = nullptr;
  if (create_skinned_mesh(g_scene.objects, &m) != S_OK) return nullptr;
  m->load(source->name);
  copy_local(m, selected);
  m->animate = true;
  m->anim_time = m->period_ticks * random_fraction();
  return m;
}

frame* clone_blinker(const frame* source, const frame* selected) {
  blinker* b = nullptr;
  if (create_blinker(g_scene.objects, &b) != S_OK) return nullptr;
  b->load(source->name, 1, 1, 1);
  copy_local(b, selected);
  b->compute_box();
  b->compute_radius();
  return b;
}

frame* clone_floater(const frame* source, const frame* selected) {
  // The floater's first child is its model and supplies the file name, so a floater without
  // children cannot be copied.
  const frame* model = source->child_count > 0 ? source->children[0] : nullptr;
  if (!model) return nullptr;
  floater* f = nullptr;
  if (create_floater(g_scene.objects, &f) != S_OK) return nullptr;
  mesh* m = nullptr;
  if (create_mesh(f, &m) == S_OK) {
    m->load(model->name);
    // Keeps the model's own offset inside the floater; the floater itself is placed below.
    copy_local(m, model);
  }
  f->set_name(model->name);
  copy_local(f, selected);
  f->compute_box();
  f->compute_radius();
  f->floating = true;
  return f;
}

frame* clone_mesh(const frame* source, const frame* selected) {
  mesh* m = nullptr;
  if (create_mesh(g_scene.objects, &m) != S_OK) return nullptr;
  m->load(source->name);
  // The world matrix: a mesh under a tile container lands at the same place
  // under "objects".
  m->local = selected->world;
  m->scaled = true;
  m->update_world();
  // These behaviours are worked out again from the file name, not copied from the source's flags.
  if (has(source->name, "windsock")) m->windsock = true;
  if (has(source->name, "windvane")) m->wind_vane = true;
  if (has(source->name, "spinner")) m->set_spin(0, 0, 1, 1);
  if (has(source->name, "surface")) m->conform_to_ground();
  return m;
}

frame* clone_array(const array* source) {
  array* a = nullptr;
  if (create_array(source->parent, &a) != S_OK) return nullptr;
  a->count = source->count;
  a->width = source->width;
  a->height = source->height;
  a->radius = source->radius;
  a->material = source->material;
  a->light_mode = source->light_mode;
  a->sways = source->sways;
  a->is_dry = source->is_dry;
  a->strobe = source->strobe;
  a->vasi = source->vasi;
  a->draw_all = source->draw_all;
  vec3 at = source->world_position();
  // The copy goes under the source's own parent, not under "objects", so the world position has to
  // be turned into that parent's terms.
  if (source->parent) source->parent->world_to_local(&at);
  a->set_position(at.x, at.y, at.z);
  a->update_world();
  // A light's name is its keyword, such as "[Path Strobe]", and no texture file. The shared light
  // texture is loaded instead and the name is put back afterwards, so that the copy can itself be
  // cloned.
  a->load(source->light_mode ? light_look : source->name);
  if (source->light_mode) a->set_name(source->name);
  a->material = source->material;
  if (source->draw_all)
    g_scene.place_light_row(a, source->row_heading, source->row_spacing, 0, source->row_length, 0);
  return a;
}

frame* clone_decal(const decal* source) {
  decal* d = nullptr;
  if (create_decal(g_scene.objects, &d) != S_OK) return nullptr;
  d->width = source->width;
  d->height = source->height;
  d->light_mode = source->light_mode;
  d->sways = source->sways;
  d->has_night_texture = source->has_night_texture;
  d->load(source->light_mode ? light_look : source->name);
  if (source->light_mode) d->set_name(source->name);
  d->material = source->material;
  const vec3 at = source->world_position();
  d->set_position(at.x, at.y, at.z);
  return d;
}

// A copy of the source object, or null for the kinds that are not copied.
frame* clone_of(const frame* source, const frame* selected) {
  // The casts below are unchecked: a type value must be paired with the class that carries it.
  switch (source->type) {
    case frame_type_smoke:
      return clone_smoke(static_cast<const smoke*>(source), selected);
    case frame_type_light:
      return clone_light(static_cast<const light*>(source), selected);
    case frame_type_visual:
      return clone_visual(static_cast<const visual*>(source), selected);
    case frame_type_hierarchy:
      return clone_hierarchy(static_cast<const hierarchy*>(source), selected);
    case frame_type_skinned_mesh:
      return clone_skinned(static_cast<const CSkinnedMesh*>(source), selected);
    case frame_type_blinker:
      return clone_blinker(source, selected);
    case frame_type_floater:
      return clone_floater(source, selected);
    case frame_type_mesh:
      return clone_mesh(source, selected);
    case frame_type_array:
      return clone_array(static_cast<const array*>(source));
    case frame_type_decal:
      return clone_decal(static_cast<const decal*>(source));
    default:
      return nullptr;
  }
}

}  // namespace

vec3 scene_proxie::view_ground_point(bool water_aware) {
  const mat4& eye = *view_globals.world;
  const vec3 f{eye.m[2][0], eye.m[2][1], eye.m[2][2]};
  const vec3 c{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  // World heights are counted from the shifted origin: with water_level 0 and an offset of 500 the
  // sea lies at -500.
  const float sea = water_level - origin_offset.y;
  float h = water_aware ? std::min(g_scene.ground_below, g_scene.sea_below) : g_scene.ground_below;
  float x = c.x, z = c.z;
  for (int pass = 0; pass < ground_point_passes; ++pass) {
    // Follows the view down to height h, then takes the ground height there for the next pass.
    // With the eye 100 above h and f at 0.8 across and -0.5 down, t is 200 and x moves 160; if the
    // ground there is 10 higher, the next pass gives t 180 and x 144.
    const float t = (c.y - h) / std::max(-f.y, least_look_down);
    x = c.x + t * f.x;
    z = c.z + t * f.z;
    ground_altitude(x, z, &h);
    if (water_aware) h = std::max(h, sea);
  }
  // h was read at this very x and z, so the point lies on the surface even where the passes have
  // not settled on the exact line of sight.
  return {x, h, z};
}

void scene_proxie::create_design_object(const char* given) {
  if (!given) return;
  // A cut name would name another file.
  if (std::strlen(given) >= frame_name_size) {
    set_status_text("Name too long");
    return;
  }
  char name[frame_name_size];
  std::snprintf(name, sizeof name, "%s", given);
  if (!has(name, "[") && !has(name, "]"))
    for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // The old selection goes even when nothing is made afterwards, as with a name that no row
  // matches; a name that is too long returns earlier and keeps it.
  clear_selection();
  if (!g_scene.objects) return;
  const site s{g_scene.objects, name, view_ground_point(objects_above_water), water_level - origin_offset.y,
               *view_globals.heading};
  for (const kind_row& row : kind_table) {
    if (!has(name, row.word)) continue;
    frame* made = row.build(s);
    if (!made) return;
    // Named after the build, because a builder may have loaded another file than the name, as the
    // lights do.
    made->set_name(name);
    made->update_world();
    add_to_selection(made);
    return;
  }
}

void scene_proxie::clone_selection() {
  if (!design_mode) return;
  const int32_t n = std::clamp(selection_count, 0, selection_capacity);
  for (int32_t i = 0; i < n; ++i) {
    frame* selected = selection[static_cast<size_t>(i)];
    if (!selected) continue;
    // A plain holder stands for the model it holds.
    const frame* source = selected;
    // Goes down through first children until something other than a plain frame is found. A plain
    // frame without children ends the walk too, and clone_of returns null for it.
    while (source->type == frame_type_plain && source->child_count > 0 && source->children[0])
      source = source->children[0];
    // The copy takes its original's place in the selection, so cloning again copies the copy. A
    // kind that is not copied leaves its original selected.
    if (frame* copy = clone_of(source, selected)) replace_in_selection(selected, copy);
  }
}

void scene_proxie::copy_view_position() {
  const vec3 p = view_ground_point(camera_above_water != 0);
  float east = 0, north = 0;
  world_to_geo(&east, &north, p.x, p.z);
  char text[64];
  // East comes first, then three spaces and north: 7.5 and 46.25 give "7.500000   46.250000".
  std::snprintf(text, sizeof text, "%f   %f", east, north);
  utilities::copy_to_clipboard(text);
  format_status_text("Position ( %8.6f, %8.6f ) copied to clipboard", east, north);
}
