// Turning a folder under "vehicles" into a vehicle of the scene and taking
// it apart again: the definition, the shared textures, the type's builder
// (which makes the frames and loads the model files here), the viewpoint
// camera and the sounds; the two images cached in the folder (the deck seen
// from above, the hull's side outline), the instrument panel and the
// rebinding of the part slots after the component set changed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/image/image.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/pov_camera.h"
#include "scene_graph/shared_models.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "devices/sound_buffer.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_load.h"

namespace {

constexpr float math_pi_f = 3.14159265358979f;
// The mass frame's culling radius is at least this, m.
constexpr float smallest_frame_radius = 5.0f;
// Side of the cached deck and profile images, texels.
constexpr uint32_t cached_image_size = 256;
// The viewpoint camera starts this far above the horizon, rad.
constexpr float pov_start_pitch = 0.5f;
constexpr float cabin_light_range = 50.0f;   // m
constexpr float burner_light_range = 100.0f;  // m
// The wing animation state of a closed canopy.
constexpr int32_t wing_closed_state = 8;

std::string folder_file(const vehicle& v, const char* file) {
  return std::string("vehicles\\") + v.vehicle_name + "\\" + file;
}

// The path under its own name or its scrambled ".xx" form, as found; empty
// when neither exists.
std::string found_file(const vehicle& v, const char* file) {
  const std::string path = folder_file(v, file);
  char buffer[utilities::path_size];
  if (path.size() >= sizeof buffer) return {};
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  if (!utilities::file_exists_alt(buffer, ".xx", nullptr)) return {};
  return buffer;
}

// Restores [full_color] and clears the current object folder whichever way
// the load leaves.
struct load_scope {
  uint8_t kept_full_color = g_app.full_color;
  ~load_scope() {
    g_app.full_color = kept_full_color;
    std::memset(g_world.current_vehicle_folder, 0, sizeof g_world.current_vehicle_folder);
  }
};

gfx_texture* as_texture(void* p) { return static_cast<gfx_texture*>(p); }

void release_cached(void*& slot) {
  gfx_texture* t = as_texture(slot);
  if (t) g_app.release_texture(&t);
  slot = nullptr;
}

void* load_cached(const std::string& path, int32_t type) {
  gfx_texture* t = nullptr;
  g_app.load_texture(path.c_str(), &t, type, true);
  return t;
}

// Deck images read from a folder's "deck.dds", one texture per path shared
// by the vehicles of the folder. Each holder has a reference of its own; the
// list keeps one more while there are holders. Images drawn during a load
// stay the vehicle's own.
struct shared_deck {
  std::string path;
  gfx_texture* texture = nullptr;
  int32_t holders = 0;
};

std::vector<shared_deck>& shared_decks() {
  static std::vector<shared_deck> decks;
  return decks;
}

// The deck image of the file at `path` with a reference for the caller:
// the one another vehicle holds, else read. Null when it cannot be read.
gfx_texture* take_deck_texture(const std::string& path) {
  for (shared_deck& d : shared_decks()) {
    if (d.path != path) continue;
    ++d.holders;
    d.texture->add_ref();
    return d.texture;
  }
  gfx_texture* t = nullptr;
  if (!g_app.load_texture(path.c_str(), &t, 0, false) || !t) return nullptr;
  t->add_ref();
  shared_decks().push_back({path, t, 1});
  return t;
}

// A file drawn afresh is read afresh: the list lets go of the older image
// (its holders keep theirs).
void forget_deck_texture(const std::string& path) {
  auto& decks = shared_decks();
  for (size_t i = 0; i < decks.size(); ++i) {
    if (decks[i].path != path) continue;
    decks[i].texture->release();
    decks.erase(decks.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

// Gives back the caller's reference; the last holder takes the list's too.
void release_deck_texture(void*& slot) {
  gfx_texture* t = as_texture(slot);
  slot = nullptr;
  if (!t) return;
  auto& decks = shared_decks();
  for (size_t i = 0; i < decks.size(); ++i) {
    if (decks[i].texture != t) continue;
    if (--decks[i].holders == 0) {
      t->release();
      decks.erase(decks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    break;
  }
  t->release();
}

// An animated model child of the body frame, loaded and scaled; null when
// the file is missing. `ok` tells whether the loader accepted the file.
SHierarchy* load_animated(vehicle& v, const char* file, bool* ok = nullptr) {
  if (ok) *ok = false;
  const std::string path = found_file(v, file);
  if (path.empty() || !v.model_frame) return nullptr;
  SHierarchy* h = nullptr;
  if (create_shierarchy(v.model_frame, &h) != S_OK || !h) return nullptr;
  const hresult r = h->load(path.c_str());
  if (ok) *ok = r >= 0;
  if (v.scale_factor != 0) h->scale_by(v.scale_factor, v.scale_factor, v.scale_factor);
  return h;
}

hierarchy* load_side_model(vehicle& v, const char* file) {
  const std::string path = found_file(v, file);
  if (path.empty()) return nullptr;
  g_world.print_status("Loading %s", fs_native_path(path).c_str());
  hierarchy* h = nullptr;
  if (create_hierarchy(v.model_frame, &h) != S_OK || !h) return nullptr;
  if (!h->load(path.c_str())) g_app.log_message("Failed to load %s", path.c_str());
  if (v.scale_factor != 0) h->scale_by(v.scale_factor, v.scale_factor, v.scale_factor);
  // Drawn only when the drawing step chooses it.
  h->active = false;
  return h;
}

void delete_model(SHierarchy*& h) {
  if (!h) return;
  frame* f = h;
  delete_frame(f);
  h = nullptr;
}

template <typename T>
void delete_frame_as(T*& p) {
  if (!p) return;
  frame* f = p;
  delete_frame(f);
  p = nullptr;
}

// Recomputes the body frame's radius and box without the pilot, smoke and
// view frames, whose contents (a figure, effects, the eye) are no hull.
void compute_body_box(vehicle& v) {
  frame* excluded[] = {v.pilot_frame, v.effects_frame, v.view_frame};
  for (frame* f : excluded)
    if (f) f->active = false;
  v.model_frame->compute_radius();
  v.model_frame->compute_box();
  v.read_box();
  for (frame* f : excluded)
    if (f) f->active = true;
}

}  // namespace

bool is_plain_vehicle_folder(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  return n > 0 && n < static_cast<size_t>(vehicle_name_size) && is_safe_file_name(name);
}

float vehicle_size_of(vec3 box_min, vec3 box_max, float span) {
  const float size = std::max(box_max.x - box_min.x, box_max.z - box_min.z);
  return span > size ? span : size;
}

bool vehicle_size_acceptable(float size) {
  // A size that is no number fails the comparison and is refused too.
  return size <= largest_vehicle_size;
}

float profile_entry(int32_t column, float z_min, float z_max) {
  return z_min + static_cast<float>(column) * (z_max - z_min) / static_cast<float>(cached_image_size - 1);
}

bool scan_profile(const uint32_t* texels, uint32_t pitch_texels, float z_min, float z_max, float* outline) {
  if (!texels || !outline) return false;
  for (uint32_t r = 0; r < cached_image_size; ++r) {
    const uint32_t* row = texels + static_cast<size_t>(r) * pitch_texels;
    for (int32_t c = static_cast<int32_t>(cached_image_size) - 1; c >= 0; --c) {
      if (row[c] == 0) continue;
      outline[cached_image_size - 1 - r] = profile_entry(c, z_min, z_max);
      break;
    }
  }
  return true;
}

bool vehicle::load(const char* folder, int32_t index) {
  load_scope scope;
  // Vehicles of one folder hold one copy of each model's device mesh.
  model_share_scope sharing;
  if (!is_plain_vehicle_folder(folder)) {
    g_app.log_message("Failed to load %s", folder ? folder : "");
    return false;
  }
  vehicle_index = index;
  std::memcpy(vehicle_name, folder, std::strlen(folder) + 1);
  std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "vehicles\\%s", folder);
  if (!load_vehicle_cfg()) return false;

  if (is_full_color) g_app.full_color = 1;
  const std::string rope = found_file(*this, "rope.bmp");
  rope_texture = rope.empty() ? load_cached("graphics\\rope.dds", 0) : load_cached(rope, 1);
  const std::string chain = found_file(*this, "chain_a.bmp");
  chain_texture = chain.empty() ? load_cached("graphics\\rope.dds", 0) : load_cached(chain, 1);
  light_texture = load_cached("graphics\\light.dds", 0);
  build_for_type();
  g_app.full_color = scope.kept_full_color;

  if (!frame || !vehicle_size_acceptable(model_size)) {
    g_app.log_message("Failed to load %s", vehicle_name);
    char text[status_text_size];
    std::snprintf(text, sizeof text, "Failed to load %s", vehicle_name);
    g_world.set_status_text(text);
    release();
    return false;
  }

  auto* camera = new (std::nothrow) pov_camera;
  if (camera) {
    camera->owned = true;
    camera->target = view_camera;
    camera->distance = model_size;
    camera->look_pitch = pov_start_pitch;
    camera->look_heading = math_pi_f;
    chase_camera = camera;
  }
  load_sounds();
  return true;
}

void vehicle::load_model_files() {
  if (!model_frame) return;
  read_smokes();
  read_flames();
  read_components();

  if (component_count <= 0) {
    hierarchy* h = nullptr;
    if (create_hierarchy(model_frame, &h) == S_OK && h) {
      model = h;
      std::string path;
      for (const char* file : {"vehicle.x", "plane.x", "boat.x"}) {
        path = found_file(*this, file);
        if (!path.empty()) break;
      }
      if (path.empty()) path = folder_file(*this, "body.x");
      g_world.print_status("Loading %s", fs_native_path(path).c_str());
      const bool simple = path.find("boat.x") != std::string::npos && (g_app.use_simple_mesh || is_simple_mesh);
      // A missing main model leaves the model empty without a word; one
      // that exists and cannot be read is reported.
      const bool exists = fs_exists(path) || path.find(".xx") != std::string::npos;
      const bool loaded = simple ? model->mesh::load(path.c_str()) : model->load(path.c_str());
      if (!loaded && exists) g_app.log_message("Failed to load %s", path.c_str());
      simple_model = load_side_model(*this, "simple.x");
      broken_model = load_side_model(*this, "broken.x");
      const std::string lights = found_file(*this, "lights.x");
      mesh* m = nullptr;
      if (!lights.empty() && create_mesh(model, &m) == S_OK && m) {
        if (m->load(lights.c_str())) m->set_self_lit(true, false);
        part_slots[vehicle_part_slot_count - 1] = m;
      }
    }
  }
  if (model && scale_factor != 0) model->scale_by(scale_factor, scale_factor, scale_factor);

  compute_body_box(*this);

  if (type == vehicle_car)
    read_car_parts();
  else if (type == vehicle_boat || type == vehicle_submarine)
    read_parts();

  bind_part_slots();
  init_part_slots();
  load_profile_image();
  load_deck_texture();

  model_size = model ? vehicle_size_of(model->box_min, model->box_max, wing_span) : std::max(wing_span, 0.0f);
  if (frame) frame->radius = std::max(0.5f * model_size, smallest_frame_radius);

  if (!g_app.controls_delay)
    controls_delay = 0;
  else if (controls_delay == 0)
    controls_delay = std::sqrt(std::max(model_size, 1.0f));

  if (!found_file(*this, "gear.x").empty()) {
    bool ok = false;
    gear_model = load_animated(*this, "gear.x", &ok);
    has_gear = ok ? 1 : 0;
  }
  for (int32_t i = 0; i < vehicle_extra_animation_count; ++i) {
    char file[16];
    if (i == 0)
      std::snprintf(file, sizeof file, "anim.x");
    else
      std::snprintf(file, sizeof file, "anim_%d.x", i);
    animation_models[static_cast<size_t>(i)] = load_animated(*this, file);
  }
  engine_model = load_animated(*this, "engine.x");
  wheels_model = load_animated(*this, "wheels.x");

  if (wing_frame) {
    const std::string wing = found_file(*this, "wing.x");
    CSkinnedMesh* w = nullptr;
    if (!wing.empty() && create_skinned_mesh(wing_frame, &w) == S_OK && w) {
      wing_figure.mesh = w;
      if (w->load(wing.c_str()) >= 0) {
        if (scale_factor != 0) w->scale_by(scale_factor, scale_factor, scale_factor);
        uint32_t set = 0;
        if (w->animation_set_count() > 0 && w->find_animation_set("close", &set)) {
          w->set_animation(set);
          wing_figure.state = wing_closed_state;
        }
      }
    }
  }

  create_water_effects();
  load_pilot(0, 0, 0);
  load_crew();
  attach_panel(0, 0, 0);
  read_lights();
  load_stores();
  read_views();
  read_trails();
  read_cables();

  if (effects_frame && create_flame(effects_frame, &exhaust_flame) == S_OK && exhaust_flame) {
    exhaust_flame->smokes = true;
    exhaust_flame->cone_offset = 0;
    exhaust_flame->build();
  }
  if (is_hot_air && view_frame) {
    light* l = nullptr;
    if (create_light(view_frame, &l) == S_OK && l) {
      l->set_range(burner_light_range);
      burner_light = l;
    }
  }
  if (view_frame) {
    light* l = nullptr;
    if (create_light(view_frame, &l) == S_OK && l) {
      l->set_color(1.0f, 0.75f, 0.5f);
      l->set_specular(0, 0, 0);
      l->set_range(cabin_light_range);
      // A new vehicle's lights master is off: the cabin light shines once
      // the switches are applied (situation, lights page, received state).
      // Left on, a vehicle added outside a situation lit what was near it
      // by day until its switches were next applied.
      l->active = false;
      cabin_light = l;
    }
  }
}

void vehicle::attach_panel(float dx, float dy, float dz) {
  if (!panel_name[0]) return;
  delete panel;
  panel = new (std::nothrow) struct panel;
  if (panel) {
    panel->scale = panel_scale;
    std::snprintf(panel->name, sizeof panel->name, "%s", panel_name);
    panel->x = panel_x + dx;
    panel->y = panel_y + dy;
    panel->z = panel_z + dz;
    panel->alfa = panel_alfa;
    panel->beta = panel_beta;
    panel->gama = panel_gama;
    g_world.panel_for_surface_vehicle = is_surface_vehicle() ? 1 : 0;
    panel->load(frame);
    bind_panel_gauges(panel);
    if (panel->frame) panel->frame->component_number = component_count;
  }
  std::memset(panel_name, 0, sizeof panel_name);
}

void vehicle::load_deck_texture() {
  if (!g_app.hide_water && !hide_water) return;
  if (!model_frame) return;
  const std::string path = folder_file(*this, "deck.dds");
  gfx_texture* t = nullptr;
  if (fs_exists(path)) {
    if (model_sharing_open())
      t = take_deck_texture(path);
    else if (!g_app.load_texture(path.c_str(), &t, 0, false))
      t = nullptr;
    if (t) {
      deck_texture = t;
      return;
    }
  }
  forget_deck_texture(path);
  if (!g_app.device) return;
  const float h = std::max(model_frame->box_max.y - model_frame->box_min.y, 1.0f);
  const float level = (boat_alt + deck_alt) / h;
  gfx_texture* drawn = nullptr;
  g_world.render_object_thumbnail(model_frame, &drawn, level);
  if (!drawn) return;
  if (failed(gfx_save_texture_to_file(path.c_str(), image_file_format::dds, drawn))) {
    // A folder we may not write to: the drawn image serves this run.
    g_app.log_message("Failed to save %s", path.c_str());
    deck_texture = drawn;
    return;
  }
  drawn->release();
  if (g_app.load_texture(path.c_str(), &t, 0, false)) deck_texture = t;
}

void vehicle::delete_deck_cache() {
  release_deck_texture(deck_texture);
  const std::string path = folder_file(*this, "deck.dds");
  forget_deck_texture(path);
  fs_set_read_only(path, false);
  fs_delete_file(path);
}

bool profile_from_image(const image& picture, float z_min, float z_max, float* outline) {
  // Another size or an unreadable form would be read past its rows.
  if (picture.width != cached_image_size || picture.height != cached_image_size || picture.levels.empty())
    return false;
  image texels;
  if (failed(image_convert(picture, FMT_A8R8G8B8, texels)) || texels.levels.empty()) return false;
  const uint8_t* bits = texels.data(0, 0);
  if (!bits) return false;
  std::vector<uint32_t> rows(static_cast<size_t>(cached_image_size) * cached_image_size);
  for (uint32_t r = 0; r < cached_image_size; ++r)
    std::memcpy(rows.data() + static_cast<size_t>(r) * cached_image_size,
                bits + static_cast<size_t>(r) * texels.levels[0].row_pitch, cached_image_size * 4);
  return scan_profile(rows.data(), cached_image_size, z_min, z_max, outline);
}

void vehicle::load_profile_image() {
  if (type != vehicle_boat && type != vehicle_submarine) return;
  if (!model_frame) return;
  const std::string path = folder_file(*this, "profile.dds");
  const float z_min = model_frame->box_min.z, z_max = model_frame->box_max.z;
  image stored;
  const bool cached = fs_exists(path);
  if (cached && !failed(image_read_file(path.c_str(), stored))) {
    // A file of another size is refused and kept as it is.
    if (!profile_from_image(stored, z_min, z_max, hull_outline.data()))
      g_app.log_message("Wrong size of %s", path.c_str());
  } else {
    // A side view not drawn yet is no failure: it is drawn and written now.
    if (cached) g_app.log_message("Failed to load %s", path.c_str());
    gfx_surface* surface = nullptr;
    if (g_app.device) g_world.render_object_to_surface(model_frame, &surface);
    if (surface) {
      image drawn;
      if (!failed(gfx_surface_to_image(surface, drawn))) {
        // A folder that cannot take the file: the drawn image serves this
        // run.
        if (failed(image_write_file(path.c_str(), drawn, image_file_format::dds)))
          g_app.log_message("Failed to save %s", path.c_str());
        profile_from_image(drawn, z_min, z_max, hull_outline.data());
      }
      surface->release();
    }
  }
  if (model) {
    const float width = std::max(model->box_max.x - model->box_min.x, 1.0f);
    const float length = std::max(model->box_max.z - model->box_min.z, 1.0f);
    // A hull this wide for its length under sail is taken for two hulls.
    if (width / length > 0.4f && has_sails) has_catamaran = 1;
  }
}

void vehicle::rebuild_parts() {
  part_slots.fill(nullptr);
  part_rest_matrices.fill(mat4{});
  if (model_frame) compute_body_box(*this);
  bind_part_slots();
  init_part_slots();
  classify_elements();
  if (crashed) reset_motion();
}

void vehicle::release() {
  // Stations may be given to a vehicle without frames (a record being
  // filled); they go whatever else it has.
  release_weapon_stations();
  if (!frame) return;
  crew_count = 0;
  for (crew_member*& c : crew) {
    delete c;
    c = nullptr;
  }
  // The ejected pilot may hang in any tree, the vehicle's own included.
  delete_frame_as(ejector);
  if (chase_camera) {
    chase_camera->detach();
    chase_camera->target = nullptr;
    delete chase_camera;
    chase_camera = nullptr;
  }
  delete_model(gear_model);
  delete_model(parachute_model);
  for (SHierarchy*& a : animation_models) delete_model(a);
  delete_model(engine_model);
  delete_model(wheels_model);
  delete_frame_as(wing_figure.mesh);
  delete_frame_as(pilot_figure.mesh);
  delete panel;
  panel = nullptr;
  // Lines of other vehicles were cleared by the scene before; nothing of
  // the tree is reachable from the frames.
  clear_elements();
  parachute_element = crew_mass_element = nullptr;
  spare_element = vert_stab_2 = body_drag_2 = hull_element_2 = nullptr;
  smoke_count = flame_count = trail_count = 0;
  // Smokes, flames and trails are owned children of the smoke frame and go
  // with the frame tree below.
  smokes.fill(nullptr);
  flames.fill(nullptr);
  trails.fill(nullptr);
  release_cached(rope_texture);
  release_cached(chain_texture);
  release_cached(light_texture);
  release_deck_texture(deck_texture);
  delete_frame_as(cabin_light);
  delete_frame_as(burner_light);
  light_frames.fill(nullptr);
  light_count = 0;
  delete_frame_as(exhaust_flame);
  // Sprays and wakes are children of the smoke frame and go with the tree.
  bow_spray = splash = nullptr;
  wake_left = wake_right = stern_spray = water_sprinkle = nullptr;
  stern_wake = propeller_wake = bow_thruster_wake = stern_thruster_wake = nullptr;
  components.fill(nullptr);
  component_count = selected_component = 0;
  part_slots.fill(nullptr);
  model = nullptr;
  simple_model = broken_model = nullptr;
  // A frame riding on the vehicle's viewpoint without belonging to it (the
  // scene's camera) leaves it before the vehicle's frames go.
  if (view_frame) {
    for (int32_t i = view_frame->child_count - 1; i >= 0; --i) {
      frame_node* c = view_frame->children[i];
      if (c && !c->owned && c->share_count < 1) view_frame->remove_child(c);
    }
  }
  model_frame = wing_frame = pilot_frame = view_frame = view_camera = effects_frame = nullptr;
  delete_frame(frame);
  for (size_t i = 0; i < sound_buffers.size(); ++i) {
    // The 3D interface is part of the buffer here; the buffer goes with it.
    sound_3d[i] = nullptr;
    if (sound_buffers[i]) sound_buffers[i]->release();
    sound_buffers[i] = nullptr;
  }
}
