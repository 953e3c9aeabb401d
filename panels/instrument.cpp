// Instruments and their needles: reading instrument.cfg and building the
// dial and needle models under the panel frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "panels/panel.h"
#include "panels/panel_tokens.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene_graph/mesh.h"

namespace {

// A mesh under `parent` scaled by `scale` with the model at `path`; it casts
// and receives no shadow (a dial or needle lies on the board).
mesh* load_part_model(frame* parent, float scale, const char* path) {
  // Null comes back when the mesh could not be created; both callers ignore the result, so a
  // missing model leaves the rest of the instrument standing.
  mesh* m = nullptr;
  if (create_mesh(parent, &m) != S_OK || !m) return nullptr;
  m->scale_by(scale, scale, scale);
  m->load(path);
  m->casts_shadow = false;
  m->receives_shadow = false;
  return m;
}

bool is_in(int32_t type, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes)
    if (c == type) return true;
  return false;
}

// Owning re-attachment of needle `child` under needle `parent`'s frame.
void chain_needles(instrument& i, int32_t parent, int32_t child) {
  // Each call passes a child index above its parent's, so this one bound covers both array
  // accesses.
  if (child >= i.needle_count) return;
  needle* a = i.needles[static_cast<size_t>(parent)];
  needle* b = i.needles[static_cast<size_t>(child)];
  if (a && b && a->frame && b->frame) a->frame->add_child(b->frame, false);
}

// Needle 0 read over a fixed range: gain over the new range's width.
void set_needle_range(needle* n, float min_value, float max_value) {
  n->min_value = min_value;
  n->max_value = max_value;
  // The angles stay as read, so only the slope changes: a sweep of 5 over a width of 500 gives
  // 0.01 per unit. The two values must differ, since nothing here guards the division.
  n->gain = (n->max_angle - n->min_angle) / (max_value - min_value);
}

// Gauges whose lamps (every needle from `first` on) light themselves.
constexpr int32_t lamp_types[] = {1,  2,  3,  30, 32, 33, 36, 53, 60, 61, 80, 81, 82,
                                  83, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95};

void light_lamps(instrument& i) {
  // -1 means no lamps. Type 84 is absent from the table, so its 0 survives the loop and needle 0
  // lights up too; listed types start at needle 1.
  int32_t first = -1;
  if (i.type == 84) first = 0;
  for (int32_t t : lamp_types)
    if (t == i.type) first = 1;
  if (first < 0) return;
  for (int32_t k = first; k < i.needle_count; ++k) {
    needle* n = i.needles[static_cast<size_t>(k)];
    // The model is the mesh that load_model put under the needle's frame. The type test below must
    // precede the cast, because children are plain frames to the compiler.
    if (!n || !n->frame || n->frame->child_count < 1) continue;
    frame* model = n->frame->children[0];
    if (model && model->type == frame_type_mesh) static_cast<mesh*>(model)->set_self_lit(true, false);
  }
}

}  // namespace

bool is_instrument_folder_name(const char* name) {
  // Strictly less, so that the terminator still fits in the name array.
  return name && std::strlen(name) < static_cast<size_t>(instrument_name_size) && is_safe_file_name(name);
}

void needle::load_model(frame_node* parent, int32_t index, const char* folder) {
  if (!parent) return;
  // Drops the frame of an earlier load, so loading again does not leave two needles on the dial.
  delete_frame(frame);
  if (!create_frame(parent, &frame, "needle_frame")) return;
  char path[300];
  std::snprintf(path, sizeof path, "%s\\needle%d.x", folder, index);
  load_part_model(frame, scale, path);
  frame->set_position(x, y, z);
}

instrument::~instrument() { release_needles(); }

void instrument::release_needles() {
  // Walks the whole array rather than needle_count, so the slots are null afterwards whatever the
  // count said.
  for (needle*& n : needles) {
    delete n;
    n = nullptr;
  }
  needle_count = 0;
  delete_frame(frame);
}

bool read_needle_cfg(needle* n, FILE* file) {
  if (!n || !file || std::ferror(file) || std::feof(file)) return false;
  // This order is the order of the numbers in the file.
  float* const fields[] = {&n->x, &n->y, &n->z, &n->scale, &n->min_value, &n->max_value, &n->min_angle, &n->max_angle};
  for (float* f : fields) *f = read_number_entry(file);
  const float range = n->max_value - n->min_value;
  // Values 0..200 over angles 0..4 give 0.02 per unit. An empty range would divide by zero and
  // takes 1 instead; the next line catches a gain spoilt by unusable numbers.
  n->gain = std::fabs(range) > 0 ? (n->max_angle - n->min_angle) / range : 1.0f;
  if (!std::isfinite(n->gain)) n->gain = 1.0f;
  return true;
}

bool read_instrument_cfg(instrument* i, const char* folder) {
  FILE* file = open_folder_file(folder, "instrument.cfg", true);
  if (!file) return false;
  if (i->type <= 100) {
    const int32_t count = truncate_to_int32(read_number_entry(file));
    i->needle_count = 0;
    // The count comes from the file, so it is clamped to the array's capacity; a negative one
    // yields no needles.
    for (int32_t k = 0; k < std::clamp(count, 0, instrument_needle_capacity); ++k) {
      auto* n = new (std::nothrow) needle;
      if (!n) break;
      i->needles[static_cast<size_t>(k)] = n;
      // Raised needle by needle, so after a failed allocation the count still matches the slots
      // filled.
      i->needle_count = k + 1;
      read_needle_cfg(n, file);
      // Sizes and offsets in the file are relative to the instrument: needle scale 0.5 on an
      // instrument of scale 0.2 becomes 0.1. load_model relies on this having been done.
      n->scale *= i->scale;
      n->x *= i->scale;
      n->y *= i->scale;
      n->z *= i->scale;
    }
  } else {
    i->text_x = read_number_entry(file);
    i->text_y = read_number_entry(file);
    i->text_spare = read_number_entry(file);
    i->text_size = read_number_entry(file);
    int32_t bytes[5];
    // The first three numbers fill bits 16, 8 and 0 upward, the fourth the top byte: 255, 128, 0,
    // 255 gives 0xFFFF8000. The fifth is the bold switch.
    for (int32_t& b : bytes) b = truncate_to_int32(read_number_entry(file));
    // Each channel is one byte; a value beyond 255 would spill into the
    // next channel, alpha included.
    i->colour = static_cast<uint32_t>(bytes[3] & 255) << 24 | static_cast<uint32_t>(bytes[0] & 255) << 16 |
                static_cast<uint32_t>(bytes[1] & 255) << 8 | static_cast<uint32_t>(bytes[2] & 255);
    i->bold = bytes[4] > 0;
    i->text_size *= i->scale;
    i->text_x *= i->scale;
    i->text_y *= i->scale;
    i->text_spare *= i->scale;
  }
  std::fclose(file);
  return true;
}

void load_instrument(instrument* i, frame_node* parent, struct panel* p) {
  if (!i) return;
  // Releasing first makes a repeated load start empty; without a parent the instrument then stays
  // empty.
  i->release_needles();
  i->panel = p;
  if (!parent) return;
  char folder[256];
  std::snprintf(folder, sizeof folder, "instruments\\%s", i->name);
  if (!is_instrument_folder_name(i->name)) {
    g_app.log_message("Failed to load %s", folder);
    return;
  }
  utilities::find_in_vehicle_folder(folder);
  if (!create_frame(parent, &i->frame, i->name)) return;
  // Page instruments need only the bare frame: no cfg, dial or needles.
  if (i->type > 200) return;

  if (!read_instrument_cfg(i, folder)) {
    // Without a readable cfg the instrument becomes type 0 with no needles, yet its dial is still
    // loaded and placed below.
    i->type = 0;
    i->needle_count = 0;
  }
  char path[300];
  std::snprintf(path, sizeof path, "%s\\dial.x", folder);
  load_part_model(i->frame, i->scale, path);
  i->frame->set_position(i->x, i->y, i->z);
  i->frame->set_rotation(i->beta, i->alfa, i->gama);
  for (int32_t k = 0; k < i->needle_count; ++k)
    if (needle* n = i->needles[static_cast<size_t>(k)]) n->load_model(i->frame, k, folder);

  const bool surface = g_world.panel_for_surface_vehicle != 0;
  // Chaining needs the needle frames, so it follows the loop that loads them. Three-needle types
  // nest 0, 1, 2, each inside the one before.
  if (is_in(i->type, {15, 44, 45})) chain_needles(*i, 0, 1);
  if (is_in(i->type, {27, 29, 63})) {
    chain_needles(*i, 0, 1);
    chain_needles(*i, 1, 2);
  }
  if (is_in(i->type, {41, 42, 43}) && !surface) chain_needles(*i, 0, 1);

  if (surface) {
    // The type changes only now, after the cfg was read and needles chained under the original
    // code.
    if (i->type == 13) i->type = 12;
    if (i->type == 18 && i->needle_count >= 1) {
      i->type = 62;
      // The ball of a boat stays level with the world, not with the hull.
      if (needle* n = i->needles[0]; n && n->frame) n->frame->position_only = true;
    }
  }
  // Small instruments get ten times their scale: 0.2 gives 2, while 0.25 stays 0.25.
  i->motion_scale = i->scale < 0.25f ? 10.0f * i->scale : i->scale;

  if (needle* n = i->needles[0]; n && i->needle_count > 0) {
    // Overrides the gain from the cfg, so it must come after reading: a maximum of 100 is widened
    // to 500, and the same sweep then gives a fifth of the gain.
    if (is_in(i->type, {1, 2, 3}) && n->max_value < 500.0f) set_needle_range(n, 0, 500.0f);
    if (is_in(i->type, {9, 41, 42, 43}) && n->max_value > 2.0f) set_needle_range(n, 0, 1.0f);
  }
  // Comes last because it reaches into the loaded needle models.
  light_lamps(*i);
}
