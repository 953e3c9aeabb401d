// The script language's loader: words of a text file matched by
// containment against the keyword tables, compiled into the fixed program
// of the vehicle's script, and the fast-forward a resumed situation uses.
//
// Line ends matter only to comments and print texts; otherwise the loader
// sees a stream of words.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "situations/script_opcode_names.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float feet_per_metre = 3.28084f;
constexpr float knots_per_metre_per_second = 1.945f;

struct keyword {
  const char* word;
  int32_t code;
};

// Matched in this order, the first word found inside the file's word
// winning: "disengage" before "engage", "takeoff" before "off".
constexpr keyword commands[] = {
    {"takeoff", op_takeoff},   {"disengage", op_disengage}, {"engage", op_engage},     {"until", op_until},
    {"done", op_done},         {"fly", op_fly},             {"go", op_fly},            {"sail", op_fly},
    {"bomb", op_bomb},         {"land", op_land},           {"turn", op_turn},         {"stay", op_stay},
    {"refuel", op_refuel},     {"break", op_break},         {"repair", op_repair},     {"eject", op_eject},
    {"lights", op_lights},     {"anchor", op_anchor},       {"dock", op_dock},         {"horn", op_horn},
    {"engine", op_engine},     {"restart", op_restart},     {"respawn", op_respawn},   {"print", op_print},
    {"verbal", op_verbal},     {"random", op_random},       {"wait", op_wait},         {"moveto", op_moveto},
    {"moveby", op_moveby},     {"thrusters", op_thrusters}, {"gear", op_gear},         {"parachute", op_parachute},
    {"animation", op_animation}, {"door", op_door},         {"fold", op_fold},
};

constexpr keyword engage_who[] = {{"me", 1}, {"all", 2}};
constexpr keyword engage_kind[] = {{"land", 1}, {"sea", 2}, {"air", 3}, {"all", 4}};
constexpr keyword until_conditions[] = {{"distance", 1}, {"time", 2}, {"altitude", 3},
                                        {"kills", 4},    {"fuel", 5}, {"engage", 6}};
constexpr keyword fly_targets[] = {{"ahead", fly_ahead},       {"heading", fly_heading}, {"waypoint", fly_waypoint},
                                   {"position", fly_position}, {"origin", fly_origin},   {"airport", fly_airport},
                                   {"enemy", fly_enemy}};
constexpr keyword on_off[] = {{"on", 1}, {"off", 2}};
constexpr keyword left_right[] = {{"left", 1}, {"right", 2}};

template <size_t n>
int32_t match(const char* word, const keyword (&table)[n]) {
  for (const keyword& k : table)
    if (std::strstr(word, k.word)) return k.code;
  return -1;
}

// The longest leading part of the word that is a decimal number (optional
// sign, digits with an optional point, optional exponent), 0 without one.
// Only that syntax: "nan", "inf" and hexadecimal are not numbers here, and
// a value beyond the float range reads 0.
float leading_number(const char* word) {
  const char* p = word;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* begin = p;
  auto digits = [](const char* q) {
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    return q;
  };
  const char* q = digits(p);
  bool any = q != p;
  if (*q == '.') {
    const char* r = digits(q + 1);
    any = any || r != q + 1;
    q = r;
  }
  if (!any) return 0;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    const char* r = digits(e);
    if (r != e) q = r;
  }
  double value = 0;
  const auto result = std::from_chars(begin, q, value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
    return 0;
  return static_cast<float>(negative ? -value : value);
}

// Reads the rest of the current line; keeps at most size - 1 characters
// (a carriage return before the line end dropped) and skips the rest.
void read_rest_of_line(FILE* f, char* out, size_t size) {
  size_t n = 0;
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f))
    if (out && n + 1 < size) out[n++] = static_cast<char>(c);
  if (!out) return;
  if (n > 0 && out[n - 1] == '\r') --n;
  out[n] = '\0';
}

struct compiler {
  FILE* f;
  vehicle_script& s;
  char word[script_word_size] = {};
  bool pushed_back = false;

  void next() { vehicle_script::next_token(f, word, pushed_back); }
  float number() {
    next();
    return leading_number(word);
  }
  // A sub-keyword of the table, or -1 with the word pushed back.
  int32_t optional(const keyword* begin, const keyword* end) {
    next();
    for (const keyword* k = begin; k != end; ++k)
      if (std::strstr(word, k->word)) return k->code;
    pushed_back = true;
    return -1;
  }
  template <size_t n>
  int32_t optional(const keyword (&table)[n]) {
    return optional(table, table + n);
  }
  // One of two words; any other word is consumed and gives 0.
  template <size_t n>
  float either(const keyword (&table)[n]) {
    next();
    return static_cast<float>(std::max(match(word, table), 0));
  }

  void arguments(int32_t op, std::array<float, script_param_count>& p) {
    switch (op) {
      case op_engage: {
        const int32_t who = optional(engage_who);
        if (who > 0) p[0] = static_cast<float>(who);
        const int32_t kind = optional(engage_kind);
        if (kind > 0) p[1] = static_cast<float>(kind);
        static constexpr keyword range[] = {{"range", 1}};
        static constexpr keyword fire[] = {{"fire", 1}};
        if (optional(range) > 0) p[2] = number();
        if (optional(fire) > 0) p[3] = number();
        break;
      }
      case op_until: {
        const int32_t condition = optional(until_conditions);
        if (condition > 0) p[0] = static_cast<float>(condition);
        p[1] = number();
        break;
      }
      case op_fly: {
        const int32_t target = optional(fly_targets);
        if (target > 0) p[0] = static_cast<float>(target);
        if (target == fly_heading) {
          p[1] = number();
        } else if (target == fly_waypoint) {
          next();
          const int letter = static_cast<unsigned char>(word[0]) - 96;
          p[1] = letter > 0 ? static_cast<float>(letter) : 0.0f;
        } else if (target == fly_position) {
          p[1] = number();
          p[2] = number();
        }
        static constexpr keyword altitude_or_speed[] = {{"altitude", 1}, {"speed", 2}};
        const int32_t which = optional(altitude_or_speed);
        if (which == 1) p[3] = number();
        // Stored so that dividing by feet per metre gives m/s.
        if (which == 2) p[3] = number() * feet_per_metre / knots_per_metre_per_second;
        break;
      }
      case op_turn:
        p[0] = either(left_right);
        break;
      case op_lights: case op_engine: case op_verbal: case op_anchor: case op_dock:
      case op_gear: case op_parachute: case op_animation: case op_door: case op_fold:
        p[0] = either(on_off);
        break;
      case op_bomb: case op_wait:
        p[0] = number();
        break;
      case op_random:
        p[0] = number();
        p[1] = number();
        break;
      case op_moveto: case op_moveby: case op_thrusters:
        for (int i = 0; i < 3; ++i) p[static_cast<size_t>(i)] = number();
        break;
      default:
        break;
    }
  }

  void run() {
    while ((pushed_back || !std::feof(f)) && s.length < script_command_capacity) {
      next();
      if (std::strstr(word, "//")) {
        read_rest_of_line(f, nullptr, 0);
        continue;
      }
      const int32_t op = match(word, commands);
      if (op < 0) continue;
      if (op == op_print) {
        // Without room for its text the word is passed over and the rest of
        // its line is read as ordinary words.
        if (s.text_count >= script_text_capacity) continue;
        auto& text = s.texts[static_cast<size_t>(s.text_count)];
        read_rest_of_line(f, text.data(), text.size());
      }
      const size_t at = static_cast<size_t>(s.length);
      s.opcodes[at] = op;
      s.params[at].fill(0);
      if (op == op_print)
        s.params[at][0] = static_cast<float>(s.text_count++);
      else
        arguments(op, s.params[at]);
      ++s.length;
    }
  }
};

}  // namespace

const char* script_opcode_name(int32_t opcode) {
  for (const keyword& k : commands)
    if (k.code == opcode) return k.word;
  return "[unknown]";
}

void vehicle_script::next_token(FILE* stream, char (&word)[script_word_size], bool& pushed_back) {
  if (pushed_back) {
    pushed_back = false;
    return;
  }
  word[0] = '\0';
  if (!stream) return;
  int c = std::fgetc(stream);
  while (c != EOF && std::isspace(c)) c = std::fgetc(stream);
  size_t n = 0;
  // A longer word keeps its first characters; the rest of it is dropped,
  // not read as a word of its own.
  for (; c != EOF && !std::isspace(c); c = std::fgetc(stream))
    if (n + 1 < sizeof word) word[n++] = static_cast<char>(std::tolower(c));
  word[n] = '\0';
  // The blank after the word stays in the stream: a print text begins with it.
  if (c != EOF) std::ungetc(c, stream);
}

void vehicle_script::reset() {
  for (auto& p : params) p.fill(0);
  opcodes.fill(0);
  for (auto& t : texts) t.fill('\0');
  length = text_count = position = 0;
  script_file[0] = status_text[0] = spoken_text[0] = '\0';
  step_state = 0;
  capture_start = true;
  start_east = start_north = start_x = start_y = start_z = start_heading = 0;
  engaged = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  until_distance = until_time = until_altitude = until_kills = until_fuel = until_engaged = 0;
  mode = kills = kill_mark = shots_fired = 0;
  heading_target = altitude_target = distance_run = turn_sum = elapsed_time = 0;
  target_east = target_north = 0;
  pattern_altitude.fill(0);
  pattern_east.fill(0);
  pattern_north.fill(0);
  verbal = false;
  last_distance = 0;
  next_shot_time = 0;
}

void vehicle_script::load(const char* name) {
  reset();
  // The name becomes a path under "scripts" and is kept for the situation
  // writer: one plain file name that fits, or nothing loads.
  if (!name || !is_safe_file_name(name) || std::strlen(name) >= sizeof script_file) return;
  char path[script_file_size + 16];
  std::snprintf(path, sizeof path, "scripts\\%s", name);
  FILE* f = fs_fopen(path, "rb");
  if (!f) return;
  compiler{f, *this}.run();
  std::fclose(f);
  std::snprintf(script_file, sizeof script_file, "%s", name);
}

void vehicle_script::seek(vehicle& v, int32_t n) {
  if (!(position < n && position < length)) return;
  if (v.frame) g_world.world_to_geo(&start_east, &start_north, v.frame->world_x(), v.frame->world_z());
  while (position < n && position < length) {
    switch (opcodes[static_cast<size_t>(position)]) {
      case op_engage: run_engage(v); break;
      case op_disengage: run_disengage(v); break;
      case op_until: run_until(v); break;
      case op_done: run_done(v); break;
      case op_verbal: run_verbal(v); break;
      default: ++position; break;
    }
  }
  step_state = 0;
}
