// Writing the elements file: the tree depth first, each element's block by
// its kind, in the lines and forms the reader takes back.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dynamics/rigid_body.h"
#include "platform/number_text.h"
#include "vehicle/element_keys.h"
#include "vehicle/elements_file.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

namespace {

// The writer leaves out angles this small, radians.
constexpr float smallest_written_angle = 0.01f;

// The condition decides in write_block whether a line is left out. Only flags look at set, and
// only values that reach element_key_number look at positive and angle; the motor and control
// forms make their own range tests instead.
enum class when { always, set, positive, angle, has_control };
// One line of a kind's table. The tables fix which lines a block may hold and their order; how a
// value is fetched and formatted comes from the element_key found under the same key.
struct line_spec {
  const char* key;
  when condition;
};

// "pos", "ang" and "ctl" of the writer's table, spelt out.
#define ELEMENT_POS \
  {"[x]", when::always}, {"[y]", when::always}, { "[z]", when::always }
// Each angle is tested by itself, so an element turned about one axis gets one angle line, and an
// unturned one gets none.
#define ELEMENT_ANG \
  {"[alfa]", when::angle}, {"[beta]", when::angle}, { "[gama]", when::angle }
#define ELEMENT_CTL \
  { "[control]", when::has_control }
// The null key ends a table. write_block has no other bound, so a table without it would be read
// past its end.
#define ELEMENT_END \
  { nullptr, when::always }

// The body's block has no position, angle or control lines, unlike the wing or motor blocks.
constexpr line_spec body_lines[] = {
    {"[mass]", when::always}, {"[i_xx]", when::always}, {"[i_yy]", when::always}, {"[i_zz]", when::always},
    {"[dx]", when::always},   {"[dy]", when::always},   {"[dz]", when::always},   ELEMENT_END};
// Shared by points and wheels; only the kind word at the head of the block tells them apart.
constexpr line_spec contact_lines[] = {ELEMENT_POS,
                                       {"[kt]", when::always},
                                       {"[kd]", when::always},
                                       {"[kf]", when::always},
                                       {"[kw]", when::always},
                                       {"[wkt]", when::always},
                                       {"[wkd]", when::always},
                                       {"[wkf]", when::always},
                                       {"[wkw]", when::always},
                                       {"[max_thrust]", when::always},
                                       {"[max_float]", when::always},
                                       {"[max_land]", when::always},
                                       {"[radius]", when::always},
                                       ELEMENT_CTL,
                                       ELEMENT_END};
constexpr line_spec bumper_lines[] = {ELEMENT_POS,
                                      ELEMENT_ANG,
                                      {"[full_bumper]", when::set},
                                      {"[max_thrust]", when::always},
                                      {"[max_land]", when::always},
                                      ELEMENT_END};
constexpr line_spec wing_lines[] = {ELEMENT_POS,
                                    ELEMENT_ANG,
                                    {"[positive_cl]", when::set},
                                    {"[is_hydro]", when::set},
                                    {"[wing_sur]", when::always},
                                    {"[wing_cla]", when::always},
                                    {"[wing_cd0]", when::always},
                                    {"[wing_cdi]", when::always},
                                    {"[wing_al0]", when::always},
                                    {"[wing_alm]", when::always},
                                    {"[prop_wash]", when::positive},
                                    ELEMENT_CTL,
                                    ELEMENT_END};
constexpr line_spec drag_lines[] = {
    ELEMENT_POS, {"[wing_sur]", when::always}, {"[wing_cd0]", when::always}, ELEMENT_CTL, ELEMENT_END};
constexpr line_spec motor_lines[] = {{"[motor_type]", when::always},
                                     ELEMENT_POS,
                                     ELEMENT_ANG,
                                     {"[fuel_time]", when::always},
                                     {"[rpm_max]", when::always},
                                     {"[rpm_min]", when::always},
                                     {"[motor_hp]", when::always},
                                     {"[prop_diam]", when::always},
                                     {"[max_thrust]", when::always},
                                     {"[num_props]", when::always},
                                     {"[prop_wash]", when::positive},
                                     ELEMENT_CTL,
                                     ELEMENT_END};
constexpr line_spec trotor_lines[] = {ELEMENT_POS,
                                      ELEMENT_ANG,
                                      {"[num_blades]", when::always},
                                      {"[c_blade]", when::always},
                                      {"[r_blade]", when::always},
                                      {"[wing_cla]", when::always},
                                      {"[wing_al0]", when::always},
                                      ELEMENT_CTL,
                                      ELEMENT_END};
constexpr line_spec frame_lines[] = {ELEMENT_POS, ELEMENT_ANG, ELEMENT_CTL, ELEMENT_END};
// Cables and hooks save only where they start. What they are tied to and their rest length are not
// written.
constexpr line_spec line_lines[] = {ELEMENT_POS, ELEMENT_END};
constexpr line_spec mrotor_lines[] = {ELEMENT_POS,
                                      ELEMENT_ANG,
                                      {"[num_blades]", when::always},
                                      {"[i_yy]", when::always},
                                      {"[c_blade]", when::always},
                                      {"[r_blade]", when::always},
                                      {"[wing_cla]", when::always},
                                      {"[wing_al0]", when::always},
                                      {"[wing_cd0]", when::always},
                                      {"[wing_cdi]", when::always},
                                      {"[rotor_powered]", when::always},
                                      {"[rotor_ccw]", when::always},
                                      {"[fuel_time]", when::always},
                                      {"[motor_hp]", when::always},
                                      {"[max_altitude]", when::always},
                                      ELEMENT_CTL,
                                      ELEMENT_END};
constexpr line_spec balloon_lines[] = {ELEMENT_POS,
                                       {"[wing_sur]", when::always},
                                       {"[wing_cd0]", when::always},
                                       {"[temp_gas]", when::always},
                                       {"[volume]", when::always},
                                       {"[input_rate]", when::always},
                                       {"[output_rate]", when::always},
                                       {"[is_hot_air]", when::always},
                                       {"[fuel_left]", when::always},
                                       ELEMENT_CTL,
                                       ELEMENT_END};
constexpr line_spec mass_lines[] = {ELEMENT_POS, {"[mass]", when::always}, ELEMENT_END};

#undef ELEMENT_POS
#undef ELEMENT_ANG
#undef ELEMENT_CTL
#undef ELEMENT_END

// Picks the table by kind. Null means that the kind has no block, which write_block takes as
// nothing to write; a new kind needs a case here before it can be saved.
const line_spec* lines_of(int32_t kind) {
  switch (kind) {
    case element_body:
      return body_lines;
    case element_point:
    case element_wheel:
      return contact_lines;
    case element_bumper:
      return bumper_lines;
    case element_wing:
      return wing_lines;
    case element_drag:
      return drag_lines;
    case element_motor:
      return motor_lines;
    case element_trotor:
      return trotor_lines;
    case element_frame:
      return frame_lines;
    case element_cable:
    case element_hook:
      return line_lines;
    case element_mrotor:
      return mrotor_lines;
    case element_balloon:
      return balloon_lines;
    case element_mass:
      return mass_lines;
    default:
      return nullptr;
  }
}

// The value comes first, then a tab and the key, as in "wing\t[element]". The heading and value
// lines of a block go through here, so they keep the same form.
void put_line(std::string& text, const char* value, const char* key) {
  text += value;
  text += '\t';
  text += key;
  text += '\n';
}

// Appends one element's block: the kind line, the table's lines that pass their conditions, then a
// blank line. Children are not touched here; write_element walks them.
void write_block(const rigid_body& e, std::string& text) {
  const line_spec* lines = lines_of(e.kind);
  if (!lines) return;
  // The kind indexes the word table only after lines_of has accepted it, so an unknown kind never
  // gets this far.
  put_line(text, element_kind_words[e.kind], "[element]");
  char value[48];
  for (const line_spec* l = lines; l->key; ++l) {
    // A key that the lookup does not know drops its line and the rest of the block goes on.
    const element_key* k = find_element_key(l->key);
    if (!k) continue;
    switch (k->how) {
      case element_form::motor:
        // The type is an index into motor_words, so one outside the table leaves the line out
        // instead of reading past the end.
        if (e.motor_type >= 0 && e.motor_type < static_cast<int32_t>(motor_word_count))
          put_line(text, motor_words[e.motor_type], k->key);
        continue;
      case element_form::control:
        // Codes from 0 up to but not including control_none have a word. An element without a
        // control gets no line.
        if (e.control >= 0 && e.control < control_none) put_line(text, control_code_words[e.control], k->key);
        continue;
      case element_form::flag:
        // Under set, a false flag is left out; under always it is written as 0.
        if (l->condition == when::set && !(e.*k->flag)) continue;
        put_line(text, e.*k->flag ? "1" : "0", k->key);
        continue;
      case element_form::integer:
        std::snprintf(value, sizeof value, "%d", static_cast<int>(e.*k->integer));
        put_line(text, value, k->key);
        continue;
      default:
        break;
    }
    // Only the forms not handled in the switch come here, each with a single float as its value.
    const float x = element_key_number(e, *k);
    // Written as a negated comparison so that a NaN is left out along with zero and negative
    // values.
    if (l->condition == when::positive && !(x > 0)) continue;
    // The size counts, not the sign: -0.2 is written, while 0.005 and -0.005 are left out. A NaN
    // fails the comparison and is left out too.
    if (l->condition == when::angle && !(std::fabs(x) > smallest_written_angle)) continue;
    format_number(value, sizeof value, x);
    put_line(text, value, k->key);
  }
  text += '\n';
}

}  // namespace

// Turns a key's form into the element's number. Position comes from the translation row of the
// local matrix, so it is relative to the parent, while dx, dy and dz come from the separate
// offset.
float element_key_number(const rigid_body& e, const element_key& k) {
  switch (k.how) {
    case element_form::number:
      return e.*k.number;
    case element_form::x:
      return e.local.m[3][0];
    case element_form::y:
      return e.local.m[3][1];
    case element_form::z:
      return e.local.m[3][2];
    case element_form::dx:
      return e.offset.x;
    case element_form::dy:
      return e.offset.y;
    case element_form::dz:
      return e.offset.z;
    case element_form::alfa:
      // The file's alfa has the opposite sign to pitch: a pitch of 0.2 is written as -0.2. Yaw and
      // roll keep their sign.
      return -e.pitch;
    case element_form::beta:
      return e.yaw;
    case element_form::gama:
      return e.roll;
    default:
      // Motor, control, flag and integer forms have no float here; write_block deals with them
      // before it calls this.
      return 0;
  }
}

// Siblings are taken by the loop and children by recursion, so the call depth follows the depth of
// the tree and not the number of elements. A null node writes nothing. The same writer must be
// passed all the way down, since frame_open has to outlast the return from a frame's children.
void write_element(const rigid_body* node, element_writer& out) {
  for (const rigid_body* n = node; n; n = n->next_sibling) {
    // Made by the program (crew mass, dock lines, rescue drag): neither it
    // nor what hangs below it is saved, but its later siblings are.
    if (n->not_saved) continue;
    // The end line must come before the block of the element that closes the frame. With a root
    // holding a frame and then a motor, the frame's children are written, then "end", then the
    // motor. A frame that comes last gets no end line. The test of n->parent keeps a parentless
    // node from matching a root left null.
    if (out.frame_open && n->parent && n->parent == out.root) {
      out.text += "end\t[element]\n\n";
      out.frame_open = false;
    }
    write_block(*n, out.text);
    // Set after the test above, so a second frame under the root first closes the one before it
    // and then opens its own.
    if (n->kind == element_frame) out.frame_open = true;
    if (n->first_child) write_element(n->first_child, out);
  }
}

// Returns false without a main element, otherwise whatever saving the file reports.
bool vehicle::write_elements() {
  if (!main_element) return false;
  // The gear heights edited in the definition reach the wheels.
  if (main_gear_left && main_gear_right && nose_gear) {
    // This has to precede write_element, which reads the heights from these matrices. It changes
    // the live elements too, and is done only when all three gears exist.
    main_gear_left->local.m[3][1] = main_gear_y;
    main_gear_right->local.m[3][1] = main_gear_y;
    nose_gear->local.m[3][1] = nose_gear_y;
  }
  element_writer out;
  out.root = main_element;
  write_element(main_element, out);
  // The whole text is built in memory first and handed over in one call.
  return save_vehicle_file(vehicle_file_path(*this, "elements.cfg"), out.text);
}
