// The panel folder's files: panel.cfg (the board's offset and scale, then
// the instruments with their places) and effects.cfg (bump and reflection
// maps on the board's parts).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "panels/panel.h"
#include "panels/panel_tokens.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene_graph/frame.h"

namespace {

constexpr size_t token_size = 128;

// The instrument's field that an instrument key sets; null for other keys.
float* instrument_field(instrument& i, const char* key) {
  const struct {
    const char* key;
    float instrument::*field;
  } fields[] = {{"[xpos]", &instrument::x},     {"[ypos]", &instrument::y},     {"[zpos]", &instrument::z},
                {"[alfa]", &instrument::alfa},  {"[beta]", &instrument::beta},  {"[gama]", &instrument::gama},
                {"[scale]", &instrument::scale}};
  for (const auto& f : fields)
    if (key_is(key, f.key)) return &(i.*f.field);
  return nullptr;
}

// Reads the instrument entries after [instruments]; returns the last index
// filled, -1 for none.
int32_t read_instrument_entries(panel& p, FILE* file) {
  char value[token_size];
  char key[token_size];
  int32_t index = -1;
  instrument* current = nullptr;
  while (read_value_and_key(file, value, sizeof value, key, sizeof key)) {
    if (key_is(key, "[name]")) {
      if (index + 1 >= p.instrument_count) break;
      // The name becomes a folder path: one plain name, or the instrument
      // is left out.
      if (!is_instrument_folder_name(value)) {
        g_app.log_message("Failed to load %s", value);
        current = nullptr;
        continue;
      }
      current = new (std::nothrow) instrument;
      if (!current) break;
      ++index;
      p.instruments[static_cast<size_t>(index)] = current;
      // Checked to fit above.
      std::memcpy(current->name, value, std::strlen(value) + 1);
      instrument_type_from_name(current);
      continue;
    }
    if (current)
      if (float* f = instrument_field(*current, key)) *f = token_number(value);
  }
  return index;
}

}  // namespace

bool read_panel_cfg(struct panel* p, const char* folder) {
  if (!p) return false;
  FILE* file = open_folder_file(folder, "panel.cfg", true);
  if (!file) return false;
  char value[token_size];
  char key[token_size];
  bool instruments_follow = false;
  while (!instruments_follow && read_value_and_key(file, value, sizeof value, key, sizeof key)) {
    const float v = token_number(value);
    if (key_is(key, "[xpos]")) {
      p->xpos = v;
    } else if (key_is(key, "[ypos]")) {
      p->ypos = v;
    } else if (key_is(key, "[zpos]")) {
      p->zpos = v;
    } else if (key_is(key, "[scale]")) {
      p->cfg_scale = v;
      p->scale *= v;
    } else if (key_is(key, "[instruments]")) {
      // A negative count would index before the instrument array.
      p->instrument_count = std::clamp(truncate_to_int32(v), 0, panel_instrument_capacity);
      instruments_follow = true;
    }
  }
  const int32_t last = instruments_follow ? read_instrument_entries(*p, file) : -1;
  std::fclose(file);
  p->instrument_count = std::min(p->instrument_count, last + 1);
  for (int32_t k = 0; k < p->instrument_count; ++k) {
    instrument* i = p->instruments[static_cast<size_t>(k)];
    i->x *= p->scale;
    i->y *= p->scale;
    i->z *= p->scale;
    i->scale *= p->scale;
  }
  return true;
}

void panel::load_effects(const char* folder) {
  FILE* file = open_folder_file(folder, "effects.cfg", false);
  if (!file) return;
  char token[token_size];
  const int32_t count = read_token(file, token, sizeof token) ? token_whole_number(token) : 0;
  for (int32_t k = 0; k < count; ++k) {
    char part[token_size], a[token_size], b[token_size], texture[token_size];
    if (!read_token(file, part, sizeof part) || !read_token(file, a, sizeof a) || !read_token(file, b, sizeof b) ||
        !read_token(file, texture, sizeof texture))
      break;
    char texture_path[300];
    std::snprintf(texture_path, sizeof texture_path, "%s\\%s", folder ? folder : "", texture);
    if (!is_safe_file_name(texture)) {
      g_app.log_message("Failed to load %s", texture_path);
      continue;
    }
    if (frame) frame->apply_effect_by_name(token_number(b), token_number(a), texture_path, part);
  }
  std::fclose(file);
}

bool panel::save(const char* folder) const {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\panel.cfg", folder ? folder : "");
  // Places are kept multiplied by the scale; without a usable scale they
  // cannot be written back in the file's units.
  fs_atomic_file out;
  if (!std::isfinite(scale) || scale == 0 || !out.open(path)) {
    g_app.log_message("Failed to save %s", path);
    return false;
  }
  FILE* f = out.file();
  auto put = [f](float value, const char* key) {
    char number[32];
    format_number(number, sizeof number, value);
    std::fprintf(f, "%s\t%s\n", number, key);
  };
  put(xpos, "[xpos]");
  put(ypos, "[ypos]");
  put(zpos, "[zpos]");
  put(cfg_scale, "[scale]");
  std::fprintf(f, "%d\t[instruments]\n\n", instrument_count);
  for (int32_t k = 0; k < instrument_count; ++k) {
    const instrument* i = instruments[static_cast<size_t>(k)];
    if (!i) continue;
    std::fprintf(f, "%s\t[name]\n", i->name);
    put(i->x / scale, "[xpos]");
    put(i->y / scale, "[ypos]");
    put(i->z / scale, "[zpos]");
    put(i->scale / scale, "[scale]");
    put(i->alfa, "[alfa]");
    put(i->beta, "[beta]");
    put(i->gama, "[gama]\n");
  }
  if (out.commit()) return true;
  g_app.log_message("Failed to save %s", path);
  return false;
}
