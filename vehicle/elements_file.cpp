// Reading the elements file of a vehicle or a component into its tree.
#include "vehicle/elements_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene_graph/frame.h"
#include "vehicle/element_keys.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

// Turns the text of an elements file into rigid bodies hung under one main element, plus a few
// vehicle settings and flames. Each line holds a value word and then a key word; an [element] line
// opens a block, and the lines after it set fields of the element opened last. The keys are looked
// up in the element, vehicle and flame tables in turn, so a new key usually needs just a table
// row. A second file read into the same vehicle goes on from the last listed element, with the
// flame settings left by the earlier one. After the last line the elements are classified, and a
// default tow cable and hook are supplied where none was found.
flame_settings g_flame_settings;

namespace {

constexpr size_t line_limit = 255;
// The two words of a line are kept in buffers of 120 characters.
constexpr size_t word_limit = 119;
// Comment and empty lines in a row that end the file.
constexpr int max_skipped_lines = 100;
// Wien's constant, micrometre kelvin: a glow at T kelvin peaks at 2898 / T
// micrometres; a flame takes half of that as the input of its colours.
constexpr float wien_constant = 2898.0f;

// Block words in the order they are searched: the first one the value
// contains decides, so "frontwheel" is a wheel and "endplate" ends a
// sub-frame.
struct kind_word {
  const char* word;
  int32_t kind;
};
constexpr kind_word kind_words[] = {
    {"end", element_end},       {"body", element_body},       {"point", element_point}, {"wheel", element_wheel},
    {"bumper", element_bumper}, {"wing", element_wing},       {"drag", element_drag},   {"motor", element_motor},
    {"frame", element_frame},   {"cable", element_cable},     {"hook", element_hook},   {"mrotor", element_mrotor},
    {"trotor", element_trotor}, {"balloon", element_balloon}, {"mass", element_mass},
};

// Control words in the order they are searched; every one contained sets
// its code, so the last found wins ("rudder" after "engine").
constexpr int32_t control_search_order[] = {
    control_wingl,  control_wingr,   control_aileronl, control_aileronr, control_elevonl, control_elevonr,
    control_vtaill, control_vtailr,  control_elevator, control_canard,   control_engine,  control_vector,
    control_rudder, control_weight,  control_parawing, control_nosew,    control_tailw,   control_steer,
    control_flap,   control_spoiler, control_flow,     control_ballast,  control_brake,   control_mrotor,
    control_trotor, control_main,    control_jib,      control_spin,     control_hull,
};

// The form and the filled member pointer must agree, because the reader dereferences the pointer
// that the form selects without testing it. These helpers keep the two together and leave the
// other pointers null.
constexpr element_key num(const char* key, float rigid_body::*f, bool read = true) {
  return {key, element_form::number, f, nullptr, nullptr, read};
}
constexpr element_key flag(const char* key, bool rigid_body::*b) {
  return {key, element_form::flag, nullptr, b, nullptr, true};
}
constexpr element_key whole(const char* key, int32_t rigid_body::*i) {
  return {key, element_form::integer, nullptr, nullptr, i, true};
}
// For values that do not land unchanged in one plain field: matrix cells, offsets, angles and
// words. All three member pointers stay null, and set_element has a case for each such form.
constexpr element_key special(const char* key, element_form how) { return {key, how, nullptr, nullptr, nullptr, true}; }

}  // namespace

// Keys are stored in lower case with their brackets and compared whole, so "[x]" does not match
// "[dx]". The extern declaration in the header gives this const array external linkage, which it
// would not have by default.
const element_key element_keys[] = {
    num("[mass]", &rigid_body::mass),
    num("[i_xx]", &rigid_body::i_xx),
    num("[i_yy]", &rigid_body::i_yy),
    num("[i_zz]", &rigid_body::i_zz),
    special("[x]", element_form::x),
    special("[y]", element_form::y),
    special("[z]", element_form::z),
    special("[dx]", element_form::dx),
    special("[dy]", element_form::dy),
    special("[dz]", element_form::dz),
    special("[alfa]", element_form::alfa),
    special("[beta]", element_form::beta),
    special("[gama]", element_form::gama),
    num("[kt]", &rigid_body::kt),
    num("[kd]", &rigid_body::kd),
    num("[kf]", &rigid_body::kf),
    num("[kw]", &rigid_body::kw),
    num("[wkt]", &rigid_body::wkt),
    num("[wkd]", &rigid_body::wkd),
    num("[wkf]", &rigid_body::wkf),
    num("[wkw]", &rigid_body::wkw),
    num("[max_thrust]", &rigid_body::max_thrust),
    num("[max_float]", &rigid_body::max_float),
    num("[max_land]", &rigid_body::max_land),
    num("[radius]", &rigid_body::radius),
    // A bumper's full-bumper mark shares the contact's object flag.
    flag("[full_bumper]", &rigid_body::on_object),
    flag("[positive_cl]", &rigid_body::positive_cl),
    flag("[is_hydro]", &rigid_body::is_hydro),
    num("[wing_sur]", &rigid_body::wing_sur),
    num("[wing_cla]", &rigid_body::wing_cla),
    num("[wing_cd0]", &rigid_body::wing_cd0),
    num("[wing_cdi]", &rigid_body::wing_cdi),
    num("[wing_al0]", &rigid_body::wing_al0),
    num("[wing_alm]", &rigid_body::wing_alm),
    num("[prop_wash]", &rigid_body::prop_wash),
    special("[motor_type]", element_form::motor),
    whole("[num_props]", &rigid_body::num_props),
    num("[fuel_time]", &rigid_body::fuel_time),
    num("[rpm_max]", &rigid_body::rpm_max),
    num("[rpm_min]", &rigid_body::rpm_min),
    num("[motor_hp]", &rigid_body::motor_hp),
    num("[prop_diam]", &rigid_body::prop_diam),
    num("[max_altitude]", &rigid_body::max_altitude),
    flag("[rotor_powered]", &rigid_body::rotor_powered),
    flag("[rotor_ccw]", &rigid_body::rotor_ccw),
    whole("[num_blades]", &rigid_body::num_blades),
    num("[r_blade]", &rigid_body::r_blade),
    num("[c_blade]", &rigid_body::c_blade),
    flag("[is_hot_air]", &rigid_body::is_hot_air),
    num("[input_rate]", &rigid_body::input_rate),
    num("[output_rate]", &rigid_body::output_rate),
    num("[volume]", &rigid_body::volume),
    num("[rho_gas]", &rigid_body::rho_gas),
    num("[temp_gas]", &rigid_body::temp_gas),
    special("[control]", element_form::control),
    num("[fuel_left]", &rigid_body::fuel_left, false),
};
// Has to follow the table in this file: the header declares the array without a size, so other
// files can get the number of rows only from here.
const size_t element_key_count = std::size(element_keys);

// Compares case-sensitively, so the caller passes a key already in lower case. Rows the reader
// skips, such as [fuel_left], are found too. The result points into the static table and is not to
// be freed.
const element_key* find_element_key(std::string_view key) {
  for (const element_key& k : element_keys)
    if (key == k.key) return &k;
  return nullptr;
}

namespace {

// Vehicle settings the elements file may give, in the definition file's
// meaning; neither scaled nor clamped again.
enum class vehicle_form { number, flag, integer, name };
// Exactly one of the three member pointers is set in a row. Flags and integers share the int32_t
// pointer, and the form decides whether the value is reduced to 0 or 1 or kept as a whole number.
struct vehicle_key {
  const char* key;
  vehicle_form how;
  float vehicle::*number;
  int32_t vehicle::*integer;
  char (vehicle::*name)[vehicle_name_size];
};
constexpr vehicle_key vnum(const char* key, float vehicle::*f) {
  return {key, vehicle_form::number, f, nullptr, nullptr};
}
constexpr vehicle_key vflag(const char* key, int32_t vehicle::*i) {
  return {key, vehicle_form::flag, nullptr, i, nullptr};
}
constexpr vehicle_key vint(const char* key, int32_t vehicle::*i) {
  return {key, vehicle_form::integer, nullptr, i, nullptr};
}
// Takes a reference to an array of exactly vehicle_name_size characters by its type, so a field of
// another size does not compile and the length check in set_vehicle holds for each name row.
constexpr vehicle_key vname(const char* key, char (vehicle::*n)[vehicle_name_size]) {
  return {key, vehicle_form::name, nullptr, nullptr, n};
}

const vehicle_key vehicle_keys[] = {
    vname("[panel_name]", &vehicle::panel_name),
    vnum("[panel_x]", &vehicle::panel_x),
    vnum("[panel_y]", &vehicle::panel_y),
    vnum("[panel_z]", &vehicle::panel_z),
    vnum("[panel_scale]", &vehicle::panel_scale),
    vnum("[panel_alfa]", &vehicle::panel_alfa),
    vnum("[panel_beta]", &vehicle::panel_beta),
    vnum("[panel_gama]", &vehicle::panel_gama),
    vname("[pilot_name]", &vehicle::pilot_name),
    vnum("[pilot_x]", &vehicle::pilot_x),
    vnum("[pilot_y]", &vehicle::pilot_y),
    vnum("[pilot_z]", &vehicle::pilot_z),
    vnum("[pilot_scale]", &vehicle::pilot_scale),
    vnum("[parachute_scale]", &vehicle::parachute_scale),
    vnum("[camera_x]", &vehicle::camera_x),
    vnum("[camera_y]", &vehicle::camera_y),
    vnum("[camera_z]", &vehicle::camera_z),
    vflag("[has_rcs]", &vehicle::has_rcs),
    vnum("[auto_pilot_gain]", &vehicle::auto_pilot_gain),
    vnum("[upwind_angle]", &vehicle::upwind_angle),
    vnum("[vario_climb]", &vehicle::vario_climb),
    vnum("[vario_sink]", &vehicle::vario_sink),
    vnum("[sink_max]", &vehicle::sink_max),
    vnum("[max_tilt]", &vehicle::max_tilt),
    vnum("[max_temp]", &vehicle::max_temp),
    vnum("[max_g]", &vehicle::max_g),
    vnum("[min_g]", &vehicle::min_g),
    vint("[has_deck]", &vehicle::has_deck),
    vint("[hide_water]", &vehicle::hide_water),
    vnum("[deck_alt]", &vehicle::deck_alt),
};

enum class flame_key { diameter, temperature, smoke, offset, active };
struct flame_key_entry {
  const char* key;
  flame_key which;
};
constexpr flame_key_entry flame_keys[] = {
    {"[flame_diam]", flame_key::diameter}, {"[flame_temp]", flame_key::temperature},
    {"[flame_smoke]", flame_key::smoke},   {"[flame_offset]", flame_key::offset},
    {"[flame_active]", flame_key::active},
};

bool contains(std::string_view text, const char* word) { return text.find(word) != std::string_view::npos; }

// Searches for substrings in table order, so "hook_cable" gives a cable, as "cable" stands before
// "hook". A word that contains none of them, an empty one included, counts as an end and closes
// the current sub-frame.
int32_t kind_of(std::string_view word) {
  for (const kind_word& k : kind_words)
    if (contains(word, k.word)) return k.kind;
  return element_end;
}

// Changes the letters A to Z only and does not depend on the locale; other bytes pass through as
// they are.
std::string lowered(std::string_view word) {
  std::string s(word);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The value as the file's numbers read: the leading decimal number, or 0.
// False when it is out of the float's range.
bool value_number(std::string_view value, float* out) {
  float v = 0;
  // Text without a leading number counts as 0 and is no error, so a key with a wordy value clears
  // its field.
  if (!leading_decimal(value, &v)) v = 0;
  // Tested before the result is stored, so on failure the caller's variable keeps its old value.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// One reading of one file into one vehicle.
struct elements_reader {
  // Held by reference, like the path below: both must outlive the reader, which read_elements
  // ensures by keeping it as a local.
  vehicle& v;
  const std::string& path;
  // The element the value lines set: the one the last block line opened.
  rigid_body* target = nullptr;

  // Does no bounds check of its own. read_elements tests the count before each block line, and a
  // block appends one element at most, so the index stays inside the list.
  void append(rigid_body* e) {
    if (e) v.element_list[static_cast<size_t>(v.element_count++)] = e;
  }

  // The value word gives both the kind and the name: "frontwheel" makes a wheel named
  // "frontwheel". Blocks other than a body are ignored until a main element exists, since they
  // would have no parent.
  void open_block(const std::string& value) {
    const int32_t kind = kind_of(value);
    switch (kind) {
      case element_body:
        // The main element is made once. A later body block, for instance in a component's file,
        // renames the existing one and makes it the target again, so the tree keeps a single root.
        if (!v.main_element) {
          rigid_body* root = new (std::nothrow) rigid_body;
          if (!root) return;
          append(root);
          v.main_element = root;
        }
        v.main_element->kind = element_body;
        v.main_element->set_name(value.c_str());
        target = v.main_element;
        return;
      case element_frame:
        if (!v.main_element) return;
        // Sub-frames hang on the main element even while another is open, so they do not nest; the
        // new one simply takes over as the parent for the following elements.
        if (rigid_body* f = v.main_element->add_element(element_frame, value.c_str())) {
          append(f);
          v.current_subframe = f;
          target = f;
        }
        return;
      case element_end:
        // Later elements go to the main element again. The target is left alone, so value lines
        // after an end still set the element opened before it.
        v.current_subframe = nullptr;
        return;
      default: {
        if (!v.main_element) return;
        rigid_body* parent = v.current_subframe ? v.current_subframe : v.main_element;
        if (rigid_body* e = parent->add_element(kind, value.c_str())) {
          // A motor whose file names no type drives as the vehicle's engines
          // do: a component's engine on a boat turns a water propeller (an
          // air propeller stops in the water).
          if (kind == element_motor && v.engine_type >= 0 && v.engine_type < static_cast<int32_t>(motor_word_count))
            e->motor_type = v.engine_type;
          // The type set above is only a starting value: a [motor_type] line comes after its block
          // line and overrides it.
          append(e);
          target = e;
        }
        return;
      }
    }
  }

  // Returns false so that a caller can log and fail in one statement.
  bool bad_number() {
    g_app.log_message("Number out of range in %s", path.c_str());
    return false;
  }

  // Needs a target, which read_elements checks before passing on a value line. Motor and control
  // values are words and are handled before the number is parsed; a word that matches nothing
  // leaves the field as it was.
  bool set_element(const element_key& k, const std::string& value) {
    rigid_body& e = *target;
    if (k.how == element_form::motor) {
      // There is no early exit because the last match must win: "waterjet" first matches "jet"
      // (code 2) and then "waterjet" (code 8), and "propvp" goes from 0 to 1. Reordering the words
      // would change the codes and these results.
      for (int32_t code = 0; code < static_cast<int32_t>(motor_word_count); ++code)
        if (contains(value, motor_words[code])) e.motor_type = code;
      return true;
    }
    if (k.how == element_form::control) {
      for (int32_t code : control_search_order)
        if (contains(value, control_code_words[code])) e.control = code;
      return true;
    }
    float x = 0;
    if (!value_number(value, &x)) return bad_number();
    switch (k.how) {
      case element_form::number:
        e.*k.number = x;
        break;
      case element_form::flag:
        // Only values above zero switch a flag on: 0.5 gives true, 0 and -1 give false.
        e.*k.flag = x > 0;
        break;
      case element_form::integer:
        e.*k.integer = truncate_to_int32(x);
        break;
      case element_form::x:
        // Row 3 of the matrix holds the translation. Each position key writes a single cell, so
        // the rotation and the other two coordinates are kept.
        e.local.m[3][0] = x;
        break;
      case element_form::y:
        e.local.m[3][1] = x;
        break;
      case element_form::z:
        e.local.m[3][2] = x;
        break;
      case element_form::dx:
        e.offset.x = x;
        break;
      case element_form::dy:
        e.offset.y = x;
        break;
      case element_form::dz:
        e.offset.z = x;
        break;
      // The file's pitch runs the other way round.
      case element_form::alfa:
        // Each angle key passes the element's present values for the other two, so the three can
        // come in any order. A file value of 10 is stored as a pitch of -10.
        e.set_orientation(e.yaw, -x, e.roll);
        break;
      case element_form::beta:
        e.set_orientation(x, e.pitch, e.roll);
        break;
      case element_form::gama:
        e.set_orientation(e.yaw, e.pitch, x);
        break;
      default:
        break;
    }
    return true;
  }

  void set_vehicle(const vehicle_key& k, const std::string& value) {
    if (k.how == vehicle_form::name) {
      // A cut name would name another folder; one with separators would
      // reach outside the folder it is looked up in.
      if (value.size() >= static_cast<size_t>(vehicle_name_size) || !is_safe_file_name(value)) {
        g_app.log_message("Name refused for %s in %s", k.key, path.c_str());
        return;
      }
      // The size check above leaves room for the terminator, which is why one byte more than the
      // length can be copied. A refused name leaves the earlier one in place.
      std::memcpy(v.*k.name, value.c_str(), value.size() + 1);
      return;
    }
    float x = 0;
    if (!value_number(value, &x)) {
      bad_number();
      return;
    }
    switch (k.how) {
      case vehicle_form::number:
        v.*k.number = x;
        break;
      case vehicle_form::flag:
        v.*k.integer = x > 0 ? 1 : 0;
        break;
      case vehicle_form::integer:
        v.*k.integer = truncate_to_int32(x);
        break;
      default:
        break;
    }
  }

  // The first four keys only change the shared settings, which stay in force for later flames and
  // files until set again. [flame_active] uses them at that moment, so it has to come after them.
  void set_flame(flame_key which, const std::string& value) {
    float x = 0;
    if (!value_number(value, &x)) {
      bad_number();
      return;
    }
    flame_settings& s = g_flame_settings;
    switch (which) {
      case flame_key::diameter:
        s.diameter = x;
        break;
      case flame_key::temperature:
        s.temperature = x;
        break;
      case flame_key::smoke:
        s.smoke = x;
        break;
      case flame_key::offset:
        s.offset = x;
        break;
      case flame_key::active:
        // Unlike the flags, a negative value counts here as well, and each such line adds one more
        // flame.
        if (x != 0) add_flame();
        break;
    }
  }

  // A flame at the element opened last, from the flame settings. Without a
  // smoke frame there is nothing to own it.
  void add_flame() {
    if (v.flame_count < 0 || v.flame_count >= vehicle_effect_capacity || !v.effects_frame) return;
    flame* f = nullptr;
    if (create_flame(v.effects_frame, &f) != S_OK || !f) return;
    const flame_settings& s = g_flame_settings;
    f->diameter = s.diameter;
    f->smokes = s.smoke > 0;
    // At 2000 K this gives 0.5 * 2898 / 2000 = 0.7245 micrometres.
    f->peak_wavelength = 0.5f * wien_constant / s.temperature;
    f->cone_offset = s.offset;
    f->build();
    f->update_colours();
    // A copy taken now: position or angle lines that follow [flame_active] move the element but
    // not its flame.
    f->local = target->local;
    f->component_number = 0;
    // The flame and its component number share this index, so the two arrays must be filled
    // together.
    const size_t i = static_cast<size_t>(v.flame_count++);
    v.flames[i] = f;
    v.flame_components[i] = 0;
  }

  // The first table with the key takes the line, and a key found in none is ignored without a
  // message. A number out of range is logged and skipped, and reading goes on.
  void value_line(const std::string& value, const std::string& key) {
    for (const element_key& k : element_keys)
      if (k.read && key == k.key) {
        set_element(k, value);
        return;
      }
    for (const vehicle_key& k : vehicle_keys)
      if (key == k.key) {
        set_vehicle(k, value);
        return;
      }
    for (const flame_key_entry& k : flame_keys)
      if (key == k.key) {
        set_flame(k.which, value);
        return;
      }
  }
};

// A default line the program added at an earlier reading (not in the list):
// reading a component's file keeps it instead of adding another.
rigid_body* earlier_default_line(const vehicle& v, int32_t kind, const char* name) {
  // Looks at direct children of the main element only, which is where read_elements puts the
  // default lines. Without a main element the loop does not run and the result is null.
  for (rigid_body* c = v.main_element ? v.main_element->first_child : nullptr; c; c = c->next_sibling) {
    if (c->kind != kind || std::strcmp(c->name, name) != 0) continue;
    // Elements opened by a file are in the list, while the default lines are added without append.
    // Being absent from the list is therefore what marks a child as a default.
    bool listed = false;
    for (int32_t i = 0; i < v.element_count && !listed; ++i) listed = v.element_list[static_cast<size_t>(i)] == c;
    if (!listed) return c;
  }
  return nullptr;
}

}  // namespace

// A null path selects the vehicle's own elements.cfg. The result is false when the file cannot be
// read or when no main element exists at the end; bad lines are only logged or ignored.
bool vehicle::read_elements(const char* path) {
  const std::string file = path ? std::string(path) : vehicle_file_path(*this, "elements.cfg");
  std::string text;
  if (read_vehicle_file(file, text) != file_read::ok) return false;

  elements_reader r{*this, file};
  // Lets a component's file begin with value lines for the element listed last. In a fresh vehicle
  // the target stays null, and value lines before the first block are dropped.
  if (element_count > 0 && element_count <= vehicle_element_capacity)
    r.target = element_list[static_cast<size_t>(element_count - 1)];
  line_reader lines{text};
  std::string_view line;
  int skipped = 0;
  // The count is tested before the next line is taken, so reading stops right after the hundredth
  // skipped line in a row; 99 of them followed by a real line start the count afresh.
  while (skipped < max_skipped_lines && lines.next(&line)) {
    if (line.size() > line_limit) {
      g_app.log_message("Line too long in %s", file.c_str());
      // An overlong line is neither empty nor treated as a comment, so it breaks the run of
      // skipped lines.
      skipped = 0;
      continue;
    }
    // The two slashes may stand anywhere: a line such as "5 [x] // note" is skipped whole, its
    // value included.
    if (line.empty() || contains(line, "//")) {
      ++skipped;
      continue;
    }
    skipped = 0;
    // The value comes first and the key second, as in "12 [mass]".
    word_reader words{line};
    std::string_view value_word, key_word;
    words.next(&value_word);
    words.next(&key_word);
    if (value_word.size() > word_limit || key_word.size() > word_limit) {
      g_app.log_message("Word too long in %s", file.c_str());
      continue;
    }
    // Names go through this too, so element, panel and pilot names are stored in lower case
    // whatever the file has.
    const std::string value = lowered(value_word), key = lowered(key_word);
    if (key == "[element]") {
      // Ends the reading but not the method: the elements gathered so far are still classified and
      // the default lines added.
      if (element_count >= vehicle_element_capacity) {
        g_app.log_message("Too many elements in %s", file.c_str());
        break;
      }
      r.open_block(value);
    } else if (element_count > 0 && r.target) {
      // Vehicle and flame keys pass this way as well, so they too need an element opened
      // beforehand.
      r.value_line(value, key);
    }
  }

  // Has to wait until the list is complete, and comes before the tests below so that they see its
  // result.
  classify_elements();
  if (!main_element) return false;
  if (!tow_cable) {
    tow_cable = earlier_default_line(*this, element_cable, "tow_cable");
    // Added straight to the main element and not to the list, so it takes no list place and
    // earlier_default_line can recognise it at the next reading. The hook below works in the same
    // way.
    if (!tow_cable) tow_cable = main_element->add_point(cable_x, cable_y, cable_z, element_cable, "tow_cable");
  }
  if (!hook_cable) {
    hook_cable = earlier_default_line(*this, element_hook, "hook_cable");
    if (!hook_cable) hook_cable = main_element->add_point(hook_x, hook_y, hook_z, element_hook, "hook_cable");
  }
  return true;
}
