// The people on a vehicle: the pilot figure (a skinned mesh from the
// shared "pilots" folder) whose pose follows the controls as hands and feet
// would, and who runs, lies prone in flight and stands up on landing when
// flying a hang glider or a para glider; the para glider's canopy, which
// folds when the wing collapses; and up to 24 crew figures (animated
// hierarchies named by "pilot<n>.cfg" files) that each show the frame of
// their animation matching the helm, the throttle, a sheet or a reef, or
// loop an idle animation.
//
// Times are seconds of the scene's smoothed frame time, clock values
// milliseconds. A set shown "at a fraction" is put at that fraction of its
// period, the fraction kept within 0.01 to 0.99 so it never sits on a
// set's wrap point.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"
#include "vehicle/vehicle_state.h"

namespace {

// Words of a crew file longer than this end the file.
constexpr size_t crew_word_limit = 63;
// Change of a source that moves a driver: helm and throttle, sheets, reefs.
constexpr float steer_change = 0.02f, sheet_change = 0.1f, reef_change = 0.01f;
// A reef run closes at most this much of the difference.
constexpr float reef_step = 0.2f;
// Foot-launched pilots: landed within this long of the last ground contact
// (ms); running faster than this (m/s).
constexpr int32_t landed_ms = 1000;
constexpr float run_speed = 0.25f;
// Scales forward speed into progress of the run set: at 5 m/s the product is 1, so a 0.1 s frame
// with a period of 2 advances the set by 0.1 / 2 = 0.05.
constexpr float run_rate = 0.2f;
// The para wing folds below this angle, rad.
constexpr float wing_collapse_angle = -1.25f;
// Other pilots: control changes that move the hand, and the lag rate (1/s).
constexpr float stick_move = 0.2f, throttle_move = 0.1f;
// Each frame closes 2 * dt of the gap between a control and its lagged copy, so a 0.05 s frame
// closes a tenth of it.
constexpr float pilot_lag_rate = 2.0f;
// Lagged controls in the vehicle's crew animation values.
constexpr size_t lag_roll = 0, lag_pitch = 1, lag_yaw = 2, lag_throttle = 3;

// Paired entry by entry with the positions table in find_pilot_animations. The template there
// checks that the lengths match but not the order, so a name moved here must be moved there too.
constexpr const char* pilot_set_names[] = {"stop", "run", "prone", "pull", "left", "stand", "push", "right"};

bool same_word(const char* a, const char* b) {
  // The casts keep tolower within its defined range, since a plain char may be negative.
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter word, so this is true only when both ended together:
  // "pull" does not match "pulled".
  return *a == *b;
}

// Fills entries of a set table from a figure's controller: each set whose
// name matches one looked for, later ones winning. False without a
// controller.
template <size_t N, size_t M>
bool scan_sets(CSkinnedMesh* mesh, const char* const (&names)[N], const int32_t (&positions)[N],
               std::array<int32_t, M>& index, std::array<float, M>& period) {
  if (!mesh || !mesh->controller) return false;
  const uint32_t count = mesh->animation_set_count();
  for (uint32_t s = 0; s < count; ++s) {
    const char* name = nullptr;
    // Sets without a name cannot be matched and are passed over.
    if (!mesh->animation_set_name(s, &name) || !name) continue;
    for (size_t k = 0; k < N; ++k) {
      if (!same_word(name, names[k])) continue;
      const size_t at = static_cast<size_t>(positions[k]);
      index[at] = static_cast<int32_t>(s);
      period[at] = mesh->get_period(s);
    }
  }
  // True says that there was a controller to scan, not that every name was found. Entries whose
  // name is absent keep the index and period they had.
  return true;
}

float fraction(float f) { return std::clamp(f, 0.01f, 0.99f); }

// A figure's set and period by name position.
struct figure_sets {
  // Held by reference, so the helper must not outlive the figure; the blends and poses act on that
  // figure's own mesh.
  vehicle_figure& f;
  uint32_t set(int32_t k) const { return static_cast<uint32_t>(f.set_index[static_cast<size_t>(k)]); }
  float period(int32_t k) const { return f.set_period[static_cast<size_t>(k)]; }
  void blend(int32_t a, int32_t b) const { f.mesh->blend_animations(set(a), set(b), 0.5f, 0.5f); }
  void play(int32_t k) const { f.mesh->set_animation(set(k)); }
  // Track 0 shows set a at fraction fa with weight wa, track 1 set b.
  void pose(int32_t a, float fa, float wa, int32_t b, float fb, float wb) const {
    // Only weights and times are written here; which sets the tracks play was settled by the last
    // blend. The pair passed in must be that same pair in the same order, or the times would be
    // scaled by the wrong periods.
    f.mesh->set_track_weight(0, wa);
    f.mesh->set_track_weight(1, wb);
    f.mesh->set_track_positions(fraction(fa) * period(a), fraction(fb) * period(b));
  }
};

// At most `limit` to the first value, then at least the range's first.
float clamp_to_range(float x, float first, float last) { return std::max(std::min(x, last), first); }

bool is_path_safe_name(const char* name) {
  const size_t n = std::strlen(name);
  // The strict comparison leaves room for the terminating zero in a buffer of vehicle_name_size
  // characters.
  return n > 0 && n < vehicle_name_size && is_safe_file_name(name);
}

// The first of the paths that exists, also in its ".xx" form.
bool find_model(char (&path)[utilities::path_size], std::initializer_list<std::string> candidates) {
  for (const std::string& c : candidates) {
    // A path that would not fit with its terminating zero is passed over instead of cut, since a
    // cut path could name a different file. The candidates are tried in the order given, so the
    // first has priority.
    if (c.size() >= sizeof path) continue;
    std::snprintf(path, sizeof path, "%s", c.c_str());
    if (utilities::file_exists_alt(path, ".xx", nullptr)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- set scans

bool vehicle::find_pilot_animations() {
  static constexpr int32_t positions[] = {figure_stop, figure_run,   figure_prone, figure_pull,
                                          figure_left, figure_stand, figure_push,  figure_right};
  return scan_sets(pilot_figure.mesh, pilot_set_names, positions, pilot_figure.set_index, pilot_figure.set_period);
}

// Fills only the three entries that animate_para_wing uses. The names and positions below pair up
// by place, so both lists change together.
bool vehicle::find_wing_animations() {
  static constexpr const char* names[] = {"pull", "left", "close"};
  static constexpr int32_t positions[] = {figure_pull, figure_left, figure_close};
  return scan_sets(wing_figure.mesh, names, positions, wing_figure.set_index, wing_figure.set_period);
}

// Fills the ejector's own tables, which are indexed by the ejector_ positions and not by the
// figure_ ones the pilot and the wing use.
bool ejector::find_animations() {
  static constexpr const char* names[] = {"stand", "left", "stop"};
  static constexpr int32_t positions[] = {ejector_stand, ejector_left, ejector_stop};
  return scan_sets(figure, names, positions, set_index, set_period);
}

// ---------------------------------------------------------------- loading

void vehicle::load_pilot(float dx, float dy, float dz) {
  // The name works as a request that is used up: it is cleared on refusal and after a load, so a
  // repeated call without a new name returns here and leaves the present figure alone.
  if (!pilot_name[0]) return;
  // Checked before the name goes into a path and before the old figure is deleted, so a refused
  // name costs the vehicle nothing.
  if (!is_path_safe_name(pilot_name)) {
    g_app.log_message("Pilot name %.39s refused", pilot_name);
    std::memset(pilot_name, 0, sizeof pilot_name);
    return;
  }
  if (pilot_figure.mesh) delete_skinned_mesh(pilot_figure.mesh);
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "pilots\\%s\\pilot.x", pilot_name);
  utilities::find_in_vehicle_folder(path);
  if (pilot_frame && utilities::file_exists_alt(path, ".xx", nullptr) &&
      create_skinned_mesh(pilot_frame, &pilot_figure.mesh) == S_OK && pilot_figure.mesh) {
    pilot_figure.mesh->load(path);
    // State 0 tells the animation methods that no blend has been set up yet; their first step from
    // it picks the sets that fit the situation.
    if (find_pilot_animations()) {
      pilot_figure.mesh->set_animation(static_cast<uint32_t>(pilot_figure.set_index[figure_stop]));
      pilot_figure.state = 0;
    }
  }
  // The frame is scaled and placed even when no figure was loaded. A pilot_scale of 0 means no
  // scaling, as it would otherwise shrink the frame to nothing.
  if (pilot_frame) {
    if (pilot_scale != 0) pilot_frame->scale_by(pilot_scale, pilot_scale, pilot_scale);
    pilot_frame->set_position(pilot_x + dx, pilot_y + dy, pilot_z + dz);
    // Takes the count as it stands now, so the number depends on how many components were added
    // before this call.
    pilot_frame->component_number = component_count;
  }
  std::memset(pilot_name, 0, sizeof pilot_name);
}

// Reads the model's name, then pairs of words with the value before its key. Only an unreadable
// file, a missing name or a refused name gives false; a bad pair merely ends the reading, and the
// pairs before it stay in force. The caller must set scale first, because the positions are
// multiplied by it at the end.
bool crew_member::read_crew_animation(const char* path) {
  std::string text;
  if (!path || read_vehicle_file(path, text) != file_read::ok) return false;
  word_reader words{text};
  std::string_view w;
  if (!words.next(&w)) return false;
  // The name becomes part of model paths: one plain name that fits whole.
  const std::string model_name(w);
  if (model_name.size() >= sizeof name || !is_safe_file_name(model_name)) {
    g_app.log_message("Crew model name %.39s... refused in %s", model_name.c_str(), path);
    return false;
  }
  // The size check above guarantees that the name fits with its terminating zero, which the extra
  // byte copies.
  std::memcpy(name, model_name.c_str(), model_name.size() + 1);

  struct key_target {
    const char* key;
    float* value;
  };
  // These stand-alone values start from the present settings, so a key the file leaves out keeps
  // its setting through the conversions after the loop.
  float delay_s = static_cast<float>(delay) / 1000.0f, loop_value = auto_loop, hide_value = auto_hide;
  // The file's number is a hundred times the stored one: 2 in the file is stored as 0.02, and
  // animate multiplies by 100 again. Dividing here and multiplying after the loop keeps an
  // unmentioned scale as it was.
  float throttle_file = scale_throt / 0.01f;
  const key_target keys[] = {
      {"[x_pos]", &x_pos},
      {"[y_pos]", &y_pos},
      {"[z_pos]", &z_pos},
      {"[alfa]", &alfa},
      {"[fps]", &fps},
      {"[fps_rpm]", &fps_rpm},
      {"[loop0]", &range_first[crew_loop]},
      {"[loop1]", &range_last[crew_loop]},
      {"[steer0]", &range_first[crew_steer]},
      {"[steer1]", &range_last[crew_steer]},
      {"[throt0]", &range_first[crew_throttle]},
      {"[throt1]", &range_last[crew_throttle]},
      {"[sailb0]", &range_first[crew_main_sheet]},
      {"[sailb1]", &range_last[crew_main_sheet]},
      {"[sails0]", &range_first[crew_jib_sheet]},
      {"[sails1]", &range_last[crew_jib_sheet]},
      {"[reefb0]", &range_first[crew_main_reef]},
      {"[reefb1]", &range_last[crew_main_reef]},
      {"[reefs0]", &range_first[crew_jib_reef]},
      {"[reefs1]", &range_last[crew_jib_reef]},
      {"[delay]", &delay_s},
      {"[auto_loop]", &loop_value},
      {"[auto_hide]", &hide_value},
      {"[scale_steer]", &scale_steer},
      {"[scale_throt]", &throttle_file},
      {"[scale_sailb]", &scale_sailb},
      {"[scale_sails]", &scale_sails},
  };
  std::string_view value_word, key_word;
  // Both words must be there, so a lone last word is ignored. A key that is not in the table is
  // passed over together with its value.
  while (words.next(&value_word) && words.next(&key_word)) {
    if (value_word.size() > crew_word_limit || key_word.size() > crew_word_limit) break;
    float value = 0;
    if (!leading_decimal(value_word, &value) || !std::isfinite(value)) break;
    const std::string key(key_word);
    for (const key_target& k : keys)
      if (same_word(key.c_str(), k.key)) *k.value = value;
  }
  const float ms = delay_s * 1000.0f;
  // Converting a float outside the range of int32_t is undefined, so extreme delays go to the
  // type's limits instead. The bound 2147483520 is the largest float below 2^31. An ordinary 2.5 s
  // becomes 2500 ms.
  delay = ms >= 2147483520.0f ? INT32_MAX : ms <= -2147483520.0f ? INT32_MIN : static_cast<int32_t>(ms);
  auto_loop = loop_value > 0 ? 1 : 0;
  auto_hide = hide_value > 0 ? 1 : 0;
  scale_throt = 0.01f * throttle_file;
  // Worked out once for animate, which maps a control d to 0.5 * (span * d + sum). A range of 10
  // to 30 has span 20 and sum 40, so d of -1, 0 and 1 give frames 10, 20 and 30. A span of 0
  // switches that source off.
  for (int r = 0; r < crew_range_count; ++r) {
    range_span[static_cast<size_t>(r)] = range_last[static_cast<size_t>(r)] - range_first[static_cast<size_t>(r)];
    range_sum[static_cast<size_t>(r)] = range_last[static_cast<size_t>(r)] + range_first[static_cast<size_t>(r)];
  }
  x_pos *= scale;
  y_pos *= scale;
  z_pos *= scale;
  return true;
}

// Replaces any earlier model. It relies on read_crew_animation having filled the position, which
// is already scaled, and the angle. When only the file fails to load, the result is false but the
// hierarchy stays in place under its parent.
bool crew_member::load_model(const char* path, frame_node* parent) {
  if (model) delete_shierarchy(model);
  if (create_shierarchy(parent, &model) != S_OK || !model) return false;
  const bool loaded = model->load(path) == S_OK;
  model->set_position(x_pos, y_pos, z_pos);
  model->set_rotation(alfa, 0, 0);
  model->scale_by(scale, scale, scale);
  if (auto_hide) {
    // Not drawn when the view sits at the figure (the crew position view).
    model->max_view_distance = 150 * model->radius;
    model->min_view_distance = 1.5f * model->radius;
  }
  return loaded;
}

// Replaces the whole crew. Files are tried from pilot0.cfg upwards and the first missing number
// ends the search, while a file that is refused or whose model is not found is just skipped. The
// slots stay packed: if pilot1.cfg is refused, the figure of pilot2.cfg takes slot 1.
void vehicle::load_crew() {
  for (crew_member*& c : crew) {
    delete c;
    c = nullptr;
  }
  crew_count = 0;
  for (int32_t i = 0; i < vehicle_crew_capacity; ++i) {
    char file[24];
    std::snprintf(file, sizeof file, "pilot%d.cfg", i);
    const std::string cfg = vehicle_file_path(*this, file);
    char cfg_path[utilities::path_size];
    if (cfg.size() >= sizeof cfg_path) break;
    std::snprintf(cfg_path, sizeof cfg_path, "%s", cfg.c_str());
    if (!utilities::file_exists_alt(cfg_path, nullptr, nullptr)) break;
    crew_member* c = new (std::nothrow) crew_member;
    if (!c) break;
    c->scale = scale_factor != 0 ? scale_factor : 1.0f;
    char path[utilities::path_size];
    const std::string folder = std::string("vehicles\\") + vehicle_name;
    // The file has to be read first, since the candidate paths use the name it fills in. The
    // vehicle's own folder comes before its "pilots" folder, and the shared one comes last.
    const bool found = c->read_crew_animation(cfg.c_str()) &&
                       find_model(path, {folder + "\\" + c->name + ".x", folder + "\\pilots\\" + c->name + ".x",
                                         std::string("pilots\\") + c->name + ".x"});
    // The member is not in the crew array yet, so it has to be deleted here.
    if (!found || !model_frame) {
      delete c;
      continue;
    }
    c->load_model(path, model_frame);
    // The figure reads the vehicle's live values through these pointers. Their order must match
    // the numbers animate passes to its source lambda, and the vehicle must stay at its address
    // for as long as its crew exists.
    c->sources = {&stick_x, &throttle, &main_sail_angle, &jib_sail_angle, &main_sail, &jib_sail};
    c->vehicle_type = type;
    crew[static_cast<size_t>(crew_count++)] = c;
  }
}

// ---------------------------------------------------------------- animation

void vehicle::animate_crew() {
  const float cp = applied_stick_y, cr = applied_stick_x;
  if (type == vehicle_hang_glider) {
    animate_hang_glider_pilot();
    // Set before the pilot is placed, because his height is worked out from this frame's
    // forward_y.
    if (model_frame) model_frame->set_rotation(0, 0.5f * cp, 0.5f * cr);
    if (pilot_frame && model_frame)
      pilot_frame->set_position(pilot_x, pilot_y + wing_height + pilot_z * model_frame->forward_y(), pilot_z);
  } else if (type == vehicle_para_glider) {
    animate_para_wing();
    animate_hang_glider_pilot();
    if (wing_frame) wing_frame->set_rotation(0, para_wing_angle, 0);
  } else {
    animate_pilot();
  }
  for (int32_t i = 0; i < std::min(crew_count, vehicle_crew_capacity); ++i)
    if (crew_member* c = crew[static_cast<size_t>(i)]) c->animate();
}

// A state machine kept in pilot_figure.state: 0 is freshly loaded, 1 running, 2 moving through the
// prone set in either direction, 3 flying and 6 standing. Each frame first decides whether the
// pilot has landed, is merely near the ground or is well clear of it, then takes at most one step
// towards the pose for that case.
void vehicle::animate_hang_glider_pilot() {
  // While the vehicle is hidden the pose holds, and gear_down and last_on_ground_ms are not
  // refreshed here either.
  if (!pilot_figure.mesh || !is_visible) return;
  const figure_sets s{pilot_figure};
  CSkinnedMesh& m = *pilot_figure.mesh;
  float& time = pilot_figure.time;
  int32_t& state = pilot_figure.state;
  const float dt = g_world.real_frame_time;
  const float cp = applied_stick_y, cr = applied_stick_x, u = forward_speed;

  // The pilot's legs are the gear: down near the ground, sooner when
  // sinking.
  const bool near = vertical_speed > 0 ? height_above_surface < 0.5f * wing_span : height_above_surface < wing_span;
  // With a 10 m span the legs come down below 5 m when climbing and below 10 m when level or
  // sinking.
  gear_down = near ? 1 : 0;
  // Refreshed before the test below, so a pilot on the ground counts as landed in the same frame.
  // A short hop keeps that status until a second has passed.
  if (on_ground) last_on_ground_ms = g_world.now_ms;
  const bool landed = g_world.now_ms - last_on_ground_ms < landed_ms;
  const auto standing = [&] {
    // The stick sets both the point within each set and its weight: cp of -1, 0 and 1 asks for
    // fractions 1, 0.5 and 0. The added 0.01 keeps the weights from both being zero when the stick
    // is centred.
    s.pose(figure_push, 0.5f * (1 - cp), std::fabs(cp) + 0.01f, figure_right, 0.5f * (1 - cr), std::fabs(cr) + 0.01f);
  };
  const auto flying = [&] {
    s.pose(figure_pull, 0.5f * (1 + cp), std::fabs(cp) + 0.01f, figure_left, 0.5f * (1 - cr), std::fabs(cr) + 0.01f);
  };
  const float prone = s.period(figure_prone);

  if (landed && near) {
    switch (state) {
      case 0:
        s.blend(figure_push, figure_right);
        state = 6;
        break;
      case 1:
        m.advance_time(run_rate * u * dt / std::max(0.01f, s.period(figure_run)));
        // Running ends below 0.25 m/s and starts above it, in either direction of travel; at
        // exactly that speed the present state stays.
        if (std::fabs(u) < run_speed) {
          s.blend(figure_push, figure_right);
          state = 6;
        }
        break;
      case 2:
        // Standing up is the prone set played backwards. The step is the set's period times dt, so
        // the whole movement takes one second whatever the set's length.
        time -= prone * dt;
        m.set_time(time);
        if (time < 0) {
          s.play(figure_run);
          time = 0;
          m.set_time(0);
          state = 1;
        }
        break;
      case 3:
        // The flying blend has replaced the prone set, so that set is taken up again at its end,
        // where the pilot lies flat, and state 2 then runs it back.
        s.play(figure_prone);
        time = prone;
        m.set_time(time);
        state = 2;
        break;
      case 6:
        standing();
        if (std::fabs(u) > run_speed) {
          s.play(figure_run);
          time = 0;
          m.set_time(0);
          state = 1;
        }
        break;
      default: break;
    }
  } else if (near) {
    // Near the ground without recent contact there is no running: a pilot who was running goes
    // straight to the standing blend.
    switch (state) {
      case 0:
      case 1:
        s.blend(figure_push, figure_right);
        state = 6;
        break;
      case 2:
        time -= prone * dt;
        m.set_time(time);
        if (time < 0) {
          s.blend(figure_push, figure_right);
          m.set_track_positions(0, 0);
          state = 6;
        }
        break;
      case 3:
        s.play(figure_prone);
        time = prone;
        m.set_time(time);
        state = 2;
        break;
      case 6: standing(); break;
      default: break;
    }
  } else {
    switch (state) {
      case 0:
      case 1:
      case 6:
        // Lying down starts from the beginning of the set, and state 2 then runs it forwards.
        s.play(figure_prone);
        time = 0;
        m.set_time(0);
        state = 2;
        break;
      case 2:
        // Time is shared with the way back, so a pilot who nears the ground halfway through turns
        // round from the point he has reached.
        time += prone * dt;
        m.set_time(time);
        if (time > prone) {
          s.blend(figure_pull, figure_left);
          time = 0;
          state = 3;
        }
        break;
      case 3: flying(); break;
      default: break;
    }
  }
}

// State 3 is the open wing following the controls and state 8 the folding one; in other states the
// wing is left as it is. Folding and opening share one time, so a wing that collapses again while
// opening folds on from where it is.
void vehicle::animate_para_wing() {
  if (!wing_figure.mesh || !is_visible) return;
  const figure_sets s{wing_figure};
  CSkinnedMesh& m = *wing_figure.mesh;
  float& time = wing_figure.time;
  const float dt = g_world.real_frame_time;
  const float cp = applied_stick_y, cr = applied_stick_x;
  const float close = s.period(figure_close);
  const bool collapsed = para_wing_angle < wing_collapse_angle;
  if (wing_figure.state == 3) {
    if (collapsed) {
      s.play(figure_close);
      time = 0;
      m.set_time(0);
      wing_figure.state = 8;
    } else {
      // The pull set takes cp itself as its fraction, so a negative stick stays at the set's
      // start: 0.5 shows the middle, -0.5 the lowest fraction of 0.01. The left set is centred
      // instead, with cr of 0 at 0.5.
      s.pose(figure_pull, cp, std::fabs(cp) + 0.01f, figure_left, 0.5f + 0.5f * cr, std::fabs(cr) + 0.01f);
    }
  } else if (wing_figure.state == 8) {
    if (collapsed) {
      // Folds over one second, then holds just before the set's end.
      time = std::min(time + close * dt, close - 0.01f);
      m.set_time(time);
    } else {
      // Opens at the speed it folded. The control blend returns only once the time has passed
      // below zero, so the wing is seen fully open before it follows the stick again.
      time -= close * dt;
      m.set_time(time);
      if (time < 0) {
        s.blend(figure_pull, figure_left);
        wing_figure.state = 3;
        time = 0;
      }
    }
  }
}

// The figure attends to one control at a time: state 3 is the stick, 6 the throttle and 7 the
// pedals. Roll is shown on the second track in all three. A control takes over when it has moved
// away from its lagged copy by more than its threshold, and then keeps the figure until another
// control moves.
void vehicle::animate_pilot() {
  if (!pilot_figure.mesh || !is_visible) return;
  const figure_sets s{pilot_figure};
  const float dt = g_world.real_frame_time;
  // The differences are taken before the lagged copies are updated below; afterwards they would
  // already be smaller by this frame's step.
  const float d_pitch = std::fabs(stick_y - crew_animation[lag_pitch]);
  const float d_yaw = std::fabs(rudder - crew_animation[lag_yaw]);
  const float d_throttle = std::fabs(throttle - crew_animation[lag_throttle]);
  // The order must match the lag_ positions, since the loop below uses the same index for both
  // arrays.
  const float raw[4] = {stick_x, stick_y, rudder, throttle};
  for (size_t k = 0; k < 4; ++k) crew_animation[k] += pilot_lag_rate * dt * (raw[k] - crew_animation[k]);
  (void)lag_roll;

  const float cp = applied_stick_y, cr = applied_stick_x;
  const float left_fraction = 0.5f * (1 - cr), left_weight = std::fabs(cr) + 0.01f;
  int32_t& state = pilot_figure.state;
  const auto to_stick = [&] {
    s.blend(figure_pull, figure_left);
    state = 3;
  };
  const auto to_pedals = [&] {
    s.blend(figure_right, figure_left);
    state = 7;
  };
  const auto to_throttle = [&] {
    s.blend(figure_push, figure_left);
    state = 6;
  };
  switch (state) {
    case 0:
      s.blend(figure_pull, figure_left);
      pilot_figure.time = 0;
      state = 3;
      break;
    case 3:
      s.pose(figure_pull, 0.5f * (1 + cp), std::fabs(cp) + 0.01f, figure_left, left_fraction, left_weight);
      // The control being shown is not tested in its own state. Where both others have moved, the
      // order of the tests decides, so here the pedals go before the throttle.
      if (d_yaw > stick_move) to_pedals();
      else if (d_throttle > throttle_move) to_throttle();
      break;
    case 6:
      // The throttle is used directly as the fraction, so 0 to 1 runs through the whole set, apart
      // from the ends that pose keeps clear of.
      s.pose(figure_push, throttle, std::fabs(throttle) + 0.01f, figure_left, left_fraction, left_weight);
      if (d_pitch > stick_move) to_stick();
      else if (d_yaw > stick_move) to_pedals();
      break;
    case 7:
      s.pose(figure_right, 0.5f * (1 - rudder), std::fabs(rudder) + 0.01f, figure_left, left_fraction, left_weight);
      if (d_pitch > stick_move) to_stick();
      else if (d_throttle > throttle_move) to_throttle();
      break;
    default: break;
  }
}

// Tries the sources in a fixed order: helm, throttle, main sheet, jib sheet, main reef, jib reef.
// The first whose value differs enough from the one last followed sets the frame and ends the
// call, so one source moves the figure per call. The idle loop runs only when none of them did.
void crew_member::animate() {
  if (!model || !model->visible) return;
  const float dt = g_world.real_frame_time;
  const int32_t clock = g_world.now_ms;
  const float rate = fps * dt;
  const auto source = [&](int k, float* out) {
    const float* p = sources[static_cast<size_t>(k)];
    if (!p) return false;
    *out = *p;
    return true;
  };
  const auto first = [&](crew_range r) { return range_first[static_cast<size_t>(r)]; };
  const auto last = [&](crew_range r) { return range_last[static_cast<size_t>(r)]; };
  const auto span = [&](crew_range r) { return range_span[static_cast<size_t>(r)]; };
  const auto sum = [&](crew_range r) { return range_sum[static_cast<size_t>(r)]; };
  const auto show = [&] {
    // Restarts the wait before the idle loop, which therefore begins only after the sources have
    // been quiet for the delay.
    last_change = clock;
    model->set_time(frame);
  };
  float x = 0;

  // Compared with the value last shown, not with the previous frame's, so a slow turn adds up:
  // steps of 0.015 show nothing at first and a new frame at the second step.
  if (span(crew_steer) != 0 && source(0, &x) && std::fabs(x - last_steer) > steer_change) {
    float d = x * scale_steer;
    // fmod keeps the sign, so 1.25 becomes 0.25 and -1.25 becomes -0.25, and a wheel turned
    // further starts its range again.
    if (auto_loop) d = std::fmod(d, 1.0f);
    frame = clamp_to_range(0.5f * (span(crew_steer) * d + sum(crew_steer)), first(crew_steer), last(crew_steer));
    last_steer = x;
    show();
    return;
  }
  if (span(crew_throttle) != 0 && source(1, &x) && std::fabs(x - last_throttle) > steer_change) {
    // The 100 undoes the factor applied when the file was read. With a file scale of 1 and a range
    // of 10 to 30, throttle 0 shows frame 20 and full throttle frame 30.
    float e = x * scale_throt * 100;
    if (auto_loop) e = std::fmod(e, 1.0f);
    frame = clamp_to_range(0.5f * (span(crew_throttle) * e + sum(crew_throttle)), first(crew_throttle),
                           last(crew_throttle));
    last_throttle = x;
    show();
    return;
  }
  if (span(crew_main_sheet) != 0 && source(2, &x) && std::fabs(x - last_main_boom) > sheet_change) {
    if (auto_loop) {
      // Runs against the change until it wraps, then follows the new angle.
      frame -= vehicle_sign(x - last_main_boom) * rate;
      // The followed angle is updated only on a wrap. Until then the difference remains and this
      // branch is taken again each frame, which carries the movement through to the end of the
      // range.
      if (frame < first(crew_main_sheet)) {
        frame = last(crew_main_sheet);
        last_main_boom = x;
      } else if (frame > last(crew_main_sheet)) {
        frame = first(crew_main_sheet);
        last_main_boom = x;
      }
    } else {
      // Without looping the side of the boom alone sets the direction: a positive angle runs
      // towards the first frame, a negative one towards the last. The figure stops at that end and
      // only then counts the angle as followed.
      frame -= vehicle_sign(x) * rate;
      if (frame < first(crew_main_sheet) || frame > last(crew_main_sheet)) {
        frame = clamp_to_range(frame, first(crew_main_sheet), last(crew_main_sheet));
        last_main_boom = x;
      }
    }
    show();
    return;
  }
  if (span(crew_jib_sheet) != 0 && source(3, &x) && std::fabs(x - last_jib_angle) > sheet_change) {
    // The jib wraps like the looping main sheet whatever auto_loop says.
    frame -= vehicle_sign(x - last_jib_angle) * rate;
    if (frame < first(crew_jib_sheet)) {
      frame = last(crew_jib_sheet);
      last_jib_angle = x;
    } else if (frame > last(crew_jib_sheet)) {
      frame = first(crew_jib_sheet);
      last_jib_angle = x;
    }
    show();
    return;
  }
  const auto reef = [&](crew_range r, int k, float& followed) {
    if (span(r) == 0 || !source(k, &x) || !(std::fabs(x - followed) > reef_change)) return false;
    // Reefing runs forwards whether sail is taken in or let out, and a frame left below the range
    // by another source is first raised to its start.
    frame = std::max(first(r), frame + rate);
    if (frame > last(r)) {
      frame = first(r);
      // Each complete run accounts for at most 0.2 of the change: going from 0 to 0.5 takes three
      // runs, following 0.2, then 0.4, then 0.5.
      followed += std::clamp(x - followed, -reef_step, reef_step);
    }
    show();
    return true;
  };
  if (reef(crew_main_reef, 4, last_main_fraction)) return;
  if (reef(crew_jib_reef, 5, last_jib_fraction)) return;

  // A wrap also sets last_change, so the figure pauses for the delay between one pass of the loop
  // and the next.
  if (span(crew_loop) != 0 && clock - last_change > delay) {
    float step = rate;
    if (fps_rpm != 0) {
      float t = 0;
      source(1, &t);
      // A non-zero fps_rpm replaces the fixed rate with the throttle. On a boat half throttle is
      // the standstill: 0.5 gives 0, 1 gives the full rate forwards and 0 the full rate backwards,
      // which is why the loop also wraps at its lower end.
      step = (vehicle_type == vehicle_boat ? (t - 0.5f) * 2 : t) * fps_rpm * dt;
    }
    frame += step;
    if (frame > last(crew_loop)) {
      frame = first(crew_loop);
      last_change = clock;
    } else if (frame < first(crew_loop)) {
      frame = last(crew_loop);
      last_change = clock;
    }
    // The time is set directly instead of through show, which would restart the delay each frame
    // and stop the loop after one step.
    model->set_time(frame);
  }
}
