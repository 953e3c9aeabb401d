// A vehicle's light points: navigation, anchor and strobe lights, beams,
// brake, blinker and reverse lights and light sources, read from the
// folder's "lights.cfg"; their switches; and their halos, each seen only
// from within its sector.
//
// Positions are metres in the model's axes, sector angles radians about the
// vertical axis from the vehicle's forward direction, positive toward port.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_draw_batch.h"
#include "vehicle/vehicle_files.h"

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float two_pi = 6.28318530717959f;
// The end of the text also uses up passes of this limit, because the reading loop finishes the
// last light on a pass without a line.
constexpr int max_light_lines = 1280;
constexpr size_t longest_line = 255;
constexpr float smallest_light_scale = 0.1f;
// Sectors: side lights 112.5 degrees from dead ahead, a masthead light
// 225 degrees and a stern light 135, every-direction lights beyond pi.
constexpr float side_centre = 0.95f;
constexpr float side_half = 1.05f;
constexpr float masthead_half = 1.9635f;
constexpr float stern_half = 1.178f;
constexpr float narrow_half = 0.5f;
// Wrapped angles stay within pi, so the sector test with this half-angle cannot fail.
constexpr float all_round_half = 3.25f;
// A half-angle of exactly this marks a light drawn flat on the hull.
constexpr float flat_half = 1.5f;
// A light source reaches 200 m for each unit of scale.
constexpr float source_range_per_scale = 200.0f;
constexpr float source_range = 100.0f;

constexpr uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, white = 0xFFFFFFFFu;
constexpr uint32_t amber = 0xFFFFC33Fu, blue = 0xFF003FFFu;

// Bit flags: a name holding several of the words gets their sum in light_kinds, and the halo
// drawing applies the condition of each bit set.
enum light_kind : int32_t { kind_strobe = 1, kind_beam = 2, kind_brake = 4, kind_blinker = 8, kind_reverse = 16 };

// Strobes flash 50 ms every 2 s; blinkers are 500 ms on, 500 ms off.
constexpr int32_t strobe_flash_ms = 50;
constexpr int32_t strobe_period_ms = 2000;
constexpr int32_t blinker_on_ms = 500;
constexpr int32_t blinker_period_ms = 1000;
// Controls beyond this steer the blinkers, brakes beyond it light up.
constexpr float blinker_control = 0.3f;
constexpr float blinker_side = 0.3f;
constexpr float brake_threshold = 0.2f;

// The light being read. Its keys may come in any order after [light_name]; nothing is stored until
// the next name or the end of the text.
struct pending_light {
  std::string name;
  vec3 position{0, 0, 0};
  float scale = 0;
};

// Text without a leading number, or with one outside the float range, counts as 0, so a bad value
// does not stop the reading.
float value_of(std::string_view text) {
  float v = 0;
  if (!leading_decimal(text, &v) || !std::isfinite(v)) return 0;
  return v;
}

// The limits are tested before the cast because converting a float outside the int32 range is
// undefined. 2147483520 is the largest float below 2^31. Fractions are cut toward zero, so "2.9"
// gives 2.
int32_t integer_of(std::string_view text) {
  const float v = value_of(text);
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool has(std::string_view line, const char* key) { return line.find(key) != std::string_view::npos; }

// fmod leaves the angle within one turn of zero, so a single correction brings it into -pi to pi:
// 5.0 becomes about -1.283.
float wrap_angle_full(float a) {
  a = std::fmod(a, two_pi);
  if (a > pi) a -= two_pi;
  if (a < -pi) a += two_pi;
  return a;
}

}  // namespace

// Each line holds its value first and its key after it, as in "12.5 [light_x]". The count has to
// come before the first name, since it starts at 0 and the first name would end the reading. A
// file that is missing or unreadable returns false and leaves light_count as it was.
bool vehicle::read_lights() {
  std::string text;
  const std::string path = vehicle_file_path(*this, "lights.cfg");
  if (read_vehicle_file(path, text) != file_read::ok) return false;

  // Without a model both limits are 0, and a light counts as forward when its z or y is above 0.
  const vec3 lo = model ? model->box_min : vec3{0, 0, 0};
  const vec3 hi = model ? model->box_max : vec3{0, 0, 0};
  const float forward_limit = 0.2f * lo.z;
  const float height_limit = 0.5f * hi.y;

  int32_t count = 0;
  int32_t index = -1;
  pending_light pending;

  // Turns the pending values into entry i of the light arrays. The caller keeps i below the count,
  // which is clamped to the capacity of a vehicle's lights.
  const auto finish = [&](int32_t i) {
    const size_t n = static_cast<size_t>(i);
    vec3 p = pending.position;
    // A scale factor of 0 means the model is unscaled, so the position is taken as read.
    if (scale_factor != 0) p = p * scale_factor;
    light_positions[n] = p;
    light_sizes[n] = std::max(pending.scale, smallest_light_scale);
    // A light well aft still counts as forward when it is higher than half the model's top, which
    // gives a white light on a mast the masthead sector. With the box reaching back to z = -10 the
    // limit is -2.
    const bool forward = p.z > forward_limit || p.y > height_limit;
    const float front = forward ? 0.0f : pi;
    const std::string& name = pending.name;
    const auto named = [&](const char* word) { return name.find(word) != std::string::npos; };
    uint32_t colour = white;
    float centre = front, half = narrow_half;
    // The first colour word found in this order decides; the search is case-sensitive and matches
    // anywhere in the name. Red and green take fixed side centres, the others keep facing ahead or
    // aft.
    if (named("Red")) {
      colour = red;
      centre = side_centre;
      half = side_half;
    } else if (named("Green")) {
      colour = green;
      centre = -side_centre;
      half = side_half;
    } else if (named("White")) {
      half = forward ? masthead_half : stern_half;
    } else if (named("Yellow")) {
      colour = amber;
    } else if (named("Blue")) {
      colour = blue;
    }
    int32_t kinds = 0;
    struct modifier {
      const char* word;
      uint32_t colour;  // 0 keeps the colour
      bool at_front;    // else the centre below
      float centre;
      float half;
      int32_t kind;
    };
    // Row order matters: a later match replaces the centre and half-angle of an earlier one and of
    // the colour word, while the kind bits add up. "RedStrobe" stays red but is seen all round;
    // "StrobeBack" still flashes, within 1 rad of dead aft.
    static constexpr modifier modifiers[] = {
        {"Strobe", 0, true, 0, all_round_half, kind_strobe},
        {"Beam", 0, true, 0, all_round_half, kind_beam},
        {"Brakes", red, true, 0, all_round_half, kind_brake},
        {"Blinker", amber, true, 0, all_round_half, kind_blinker},
        {"Reverse", white, true, 0, all_round_half, kind_reverse},
        {"Omni", 0, true, 0, all_round_half, 0},
        {"Flat", 0, true, 0, flat_half, 0},
        {"Fore", 0, false, 0, 1, 0},
        {"Back", 0, false, pi, 1, 0},
        {"Source", 0, false, 0, pi, 0},
    };
    for (const modifier& m : modifiers) {
      if (!named(m.word)) continue;
      if (m.colour) colour = m.colour;
      centre = m.at_front ? front : m.centre;
      half = m.half;
      kinds |= m.kind;
    }
    light_colours[n] = colour;
    light_beam_angles[n] = centre;
    light_beam_spreads[n] = half;
    light_kinds[n] = kinds;
    // A slot that already has a light keeps it, so reading the file again does not add a second
    // one to the model frame. The colour and range set here are replaced after the loop, once the
    // file has been read.
    if (named("Source") && !light_frames[n] && model_frame) {
      light* l = nullptr;
      if (create_light(model_frame, &l) == S_OK && l) {
        l->set_color(1, 0.75f, 0.5f);
        l->set_specular(0, 0, 0);
        l->set_range(source_range);
        // It starts dark; apply_light_states switches it.
        l->active = false;
        light_frames[n] = l;
      }
    }
  };

  line_reader lines{text};
  // Past the end of the text the passes go on with an empty line, each finishing one light until
  // the count is reached. With a count of 3 and two names, the third becomes a white light of
  // scale 0.1 at the origin.
  for (int32_t read = 0; read < max_light_lines; ++read) {
    std::string_view line;
    const bool at_end = !lines.next(&line);
    if (at_end) line = {};
    if (line.size() > longest_line) {
      g_app.log_message("Line too long in %s", path.c_str());
      continue;
    }
    // The value ends at the first blank, tab or bracket, so a line that begins with a blank has an
    // empty value, which reads as 0 or as an empty name.
    const size_t value_end = line.find_first_of(" \t[");
    const std::string_view value = line.substr(0, value_end);
    if (has(line, "[lights_num]")) {
      if (index >= 0) {
        // The count sizes the lights already read: it cannot change now.
        g_app.log_message("Light count after the first light ignored in %s", path.c_str());
        continue;
      }
      count = std::clamp(integer_of(value), 0, vehicle_light_capacity);
    } else if (at_end || has(line, "[light_name]")) {
      // A new name closes the light before it; the first name has none to close. Names beyond the
      // count end the reading.
      if (index >= 0) finish(index);
      ++index;
      if (index >= count) break;
      pending = {};
      pending.name.assign(value);
    } else if (has(line, "[light_scale]")) {
      pending.scale = value_of(value);
    } else if (has(line, "[light_x]")) {
      pending.position.x = value_of(value);
    } else if (has(line, "[light_y]")) {
      pending.position.y = value_of(value);
    } else if (has(line, "[light_z]")) {
      pending.position.z = value_of(value);
    }
  }
  light_count = count;

  // Light sources take the final colour, size and position of their entry. Amber 0xFFFFC33F
  // becomes about 1.0, 0.76, 0.25, and the smallest scale of 0.1 reaches 20 m.
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = static_cast<size_t>(i);
    light* l = dynamic_cast<light*>(light_frames[n]);
    if (!l) continue;
    const uint32_t c = light_colours[n];
    l->set_color(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(c & 0xFF) / 255.0f);
    l->set_range(source_range_per_scale * light_sizes[n]);
    l->set_position(light_positions[n].x, light_positions[n].y, light_positions[n].z);
  }
  return true;
}

namespace {

// `on` sets the frame's active flag, while set_enabled is told whether this is the user's vehicle,
// not whether the light is on. A null frame is passed over.
void switch_light(frame_node* f, bool on, bool user) {
  if (!f) return;
  f->active = on;
  if (light* l = dynamic_cast<light*>(f)) l->set_enabled(user);
  f->render();
}

// Slots that are empty or hold something other than a mesh are skipped.
void set_mesh_lights(vehicle& v, bool lit) {
  for (int s = 136; s <= 139; ++s)
    if (mesh* m = dynamic_cast<mesh*>(v.part_slots[static_cast<size_t>(s)])) m->set_self_lit(lit, false);
}

}  // namespace

// light_on holds both the switches, at the light_switch_ indices, and the state of each light, at
// its own index. With `all` the whole array follows the master switch; otherwise the lights'
// states are derived from the switches.
void vehicle::apply_light_states(bool all) {
  const int32_t count = std::clamp(light_count, 0, vehicle_light_capacity);
  if (all) {
    light_on.fill(lights_on ? 1 : 0);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const size_t n = static_cast<size_t>(i);
      // Sectors narrower than pi follow the navigation switch. All-round lights, at 3.25, and
      // sources, at exactly pi, follow the anchor switch.
      light_on[n] = light_beam_spreads[n] < pi ? light_on[light_switch_navigation] : light_on[light_switch_anchor];
    }
  }
  const bool user = is_user_vehicle != 0;
  if (lights_on) {
    switch_light(cabin_light, light_on[light_switch_cabin] != 0, user);
    for (int32_t i = 0; i < count; ++i) {
      const size_t n = static_cast<size_t>(i);
      if (!light_frames[n]) continue;
      // An entry with a light frame follows the source switch instead, replacing the state chosen
      // above, so its halo and its light go on and off together.
      light_on[n] = light_on[light_switch_source];
      switch_light(light_frames[n], light_on[n] != 0, user);
    }
    set_mesh_lights(*this, light_on[light_switch_mesh] != 0);
  } else {
    // With the master off the frames and meshes go dark, but light_on keeps its values, and
    // render_light_halos goes by those.
    switch_light(cabin_light, false, user);
    for (int32_t i = 0; i < count; ++i) switch_light(light_frames[static_cast<size_t>(i)], false, user);
    set_mesh_lights(*this, false);
  }
}

// ---------------------------------------------------------------- halos

namespace {

constexpr const char* light_texture_path = "graphics\\light.dds";
constexpr uint32_t halo_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

// Passed to the device as raw memory, so the field order and the size have to match halo_fvf: 12
// bytes of position, 4 of colour and 8 of texture coordinates.
struct halo_vertex {
  vec3 position;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(halo_vertex) == 24);

// The beam's rings: 20-degree steps, closing the ring once more.
constexpr float ring_step = 0.34906587f;
// A little over two pi, so that rounding cannot drop the closing step. Steps 0 to 18 run, the last
// at about 6.283, giving 19 pairs or 38 vertices, within the 40 of ring_vertices.
constexpr float ring_end = 6.3831854f;
constexpr int ring_vertices = 40;

uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Draws a square of side 2 * half around the origin of the world matrix the caller has set.
void draw_quad(gfx_device* d, float half, uint32_t colour) {
  const halo_vertex quad[4] = {
      {{half, half, 0}, colour, 1, 0},
      {{-half, half, 0}, colour, 0, 0},
      {{half, -half, 0}, colour, 1, 1},
      {{-half, -half, 0}, colour, 0, 1},
  };
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(halo_vertex));
}

// The halos of one vehicle between two beams, placed in world axes and
// drawn at once with an identity world matrix.
class halo_batch {
 public:
  explicit halo_batch(gfx_device* d) : d_(d) {}
  // The quad draw_quad would draw at `w`, as two triangles.
  void add(const mat4& w, float half, uint32_t colour) {
    // The array's size is a multiple of six, so a quad is not split between two draws.
    if (count_ + 6 > static_cast<int32_t>(vertices_.size())) flush();
    const halo_vertex quad[4] = {
        {{half, half, 0}, colour, 1, 0},
        {{-half, half, 0}, colour, 0, 0},
        {{half, -half, 0}, colour, 1, 1},
        {{-half, -half, 0}, colour, 0, 1},
    };
    for (int c : {0, 1, 2, 2, 1, 3}) {
      halo_vertex v = quad[c];
      // Moving the corners to world axes here is what lets quads with different matrices share one
      // draw call.
      v.position = vec3_transform_coord(v.position, w);
      vertices_[static_cast<size_t>(count_++)] = v;
    }
  }
  // Draws with the texture and render states in force now, so it has to run before the caller
  // changes them. It leaves the world matrix at identity.
  void flush() {
    if (count_ == 0) return;
    const mat4 identity = mat4_identity();
    d_->set_transform(TS_WORLD, &identity);
    d_->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(count_ / 3), vertices_.data(), sizeof(halo_vertex));
    count_ = 0;
  }

 private:
  gfx_device* d_;
  int32_t count_ = 0;
  std::array<halo_vertex, vehicle_light_capacity * 6> vertices_;
};

// Draws a disc that fades from its centre to a clear rim, and a cone that widens from 0.2 r to 5 r
// while fading out over a length of 10 r. For r = 0.5 the cone goes from 0.1 to 2.5 m wide in
// radius over 5 m.
void draw_beam(gfx_device* d, float r, uint32_t colour, float centre) {
  halo_vertex disc[ring_vertices];
  halo_vertex beam[ring_vertices];
  int n = 0;
  // A beam shines forward (+z) unless its sector faces aft.
  const float reach = centre > 0 ? -10 * r : 10 * r;
  for (float a = 0; a < ring_end && n + 2 <= ring_vertices; a += ring_step) {
    const float c = std::cos(a), s = std::sin(a);
    disc[n] = {{0, 0, 0}, colour, 0, 0};
    disc[n + 1] = {{r * c, r * s, 0}, with_alpha(colour, 0), 0, 0};
    beam[n] = {{0.2f * r * c, 0.2f * r * s, 0}, with_alpha(colour, 0x3F), 0, 0};
    beam[n + 1] = {{5 * r * c, 5 * r * s, reach}, with_alpha(colour, 0), 0, 0};
    n += 2;
  }
  d->draw_primitive_up(PT_TRIANGLESTRIP, static_cast<uint32_t>(n - 2), disc, sizeof(halo_vertex));
  d->draw_primitive_up(PT_TRIANGLESTRIP, static_cast<uint32_t>(n - 2), beam, sizeof(halo_vertex));
}

}  // namespace

void vehicle::render_light_halos() {
  gfx_device* d = g_app.device;
  const int32_t count = std::clamp(light_count, 0, vehicle_light_capacity);
  if (!d || count == 0 || !frame || !model_frame) return;
  const view_pointers& view = g_world.view_globals;
  const float fov = view.fov ? *view.fov : 1.0f;
  // Halos grow with the square root of the distance, so far lights shrink more slowly on screen
  // than the hull. At fov 1 and 500 m, s is 10 and base about 3.16, and a light of scale 0.5 gets
  // a quad half-width of about 3.95 m.
  const float s = std::max(0.02f * fov * frame->camera_distance, 0.1f);
  const float base = std::sqrt(s);
  const mat4& camera = *view.world;
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  const bool close = frame->camera_distance < model_size;
  const float vehicle_heading = frame_heading(frame);
  float bearing = view.heading ? *view.heading : 0.0f;
  // From afar one bearing, from the eye to the vehicle, serves all its lights. Within one model
  // size the lights lie in clearly different directions, and each gets its own below.
  if (!close) bearing = std::atan2(frame->world_x() - eye.x, frame->world_z() - eye.z);

  if (!light_texture && !light_texture_tried) {
    // Vehicles loaded without their light texture take the shared one, once.
    light_texture_tried = 1;
    gfx_texture* t = nullptr;
    if (g_app.load_texture(light_texture_path, &t, 0, true)) light_texture = t;
  }
  auto* texture = static_cast<gfx_base_texture*>(static_cast<gfx_texture*>(light_texture));
  d->set_texture(0, texture);
  uint32_t blending = 0;
  d->get_render_state(RS_ALPHABLENDENABLE, &blending);
  d->set_render_state(RS_ALPHABLENDENABLE, 1);
  // Halos add to what is behind them and, with depth writes off, do not hide one another.
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_fvf(halo_fvf);
  // The sector test alone decides from where a light is seen: the quads'
  // corner order would hide a flat light from its own side.
  d->set_render_state(RS_CULLMODE, CULL_NONE);

  const mat4& body = model_frame->world;
  const int32_t now = g_world.now_ms;
  const bool batching = vehicle_draw_batching();
  halo_batch halos(d);
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = static_cast<size_t>(i);
    if (!light_on[n]) continue;
    const int32_t kinds = light_kinds[n];
    const vec3 local = light_positions[n];
    if (kinds & kind_strobe) {
      // light_blink_at is the end of the current period, and the flash is its last 50 ms.
      // Restarted at 10000 it holds 12000: the light is dark through 11949, lit from 11950 to
      // 12000, and the next period starts after that.
      if (now > light_blink_at[n]) light_blink_at[n] = now + strobe_period_ms;
      if (light_blink_at[n] - now > strobe_flash_ms) continue;
    }
    if ((kinds & kind_brake) && brake < brake_threshold) continue;
    if (kinds & kind_blinker) {
      const float control = applied_stick_x;
      // The light's side comes from its x before the body transform, so blinkers within 0.3 of the
      // centreline stay dark.
      const bool turning_this_way = (control > blinker_control && local.x > blinker_side) ||
                                    (control < -blinker_control && local.x < -blinker_side);
      if (!turning_this_way) continue;
      // Lit in the last 500 ms of each second. The timer restarts only while turning this way, so
      // a new turn normally begins with the dark half.
      if (now > light_blink_at[n]) light_blink_at[n] = now + blinker_period_ms;
      if (light_blink_at[n] - now > blinker_on_ms) continue;
    }
    if ((kinds & kind_reverse) && !engine_reverse) continue;

    const vec3 at = vec3_transform_coord(local, body);
    const float scale = light_sizes[n];
    const uint32_t colour = light_colours[n];
    const float centre = light_beam_angles[n], half = light_beam_spreads[n];
    if (kinds & kind_beam) {
      if (!lights_on) continue;
      // The halos before it stay drawn before it.
      halos.flush();
      // The body's rotation with the light's position as origin, so the beam turns with the hull.
      mat4 w = body;
      w.m[3][0] = at.x;
      w.m[3][1] = at.y;
      w.m[3][2] = at.z;
      d->set_transform(TS_WORLD, &w);
      d->set_texture(0, nullptr);
      draw_beam(d, scale, colour, centre);
      d->set_texture(0, texture);
      continue;
    }
    float light_bearing = bearing;
    if (close) light_bearing = std::atan2(at.x - eye.x, at.z - eye.z);
    // Pi plus heading minus bearing is the direction from the light to the eye, relative to the
    // bow. With heading 0 and the eye on the -x side, the bearing is pi/2 and the result pi/2: red
    // is 0.62 from its centre and seen, green 2.52 and hidden.
    if (std::fabs(wrap_angle_full(pi + vehicle_heading - light_bearing - centre)) >= half) continue;
    // A billboard faces the camera; a flat light lies in the hull's axes
    // and, its sector being under a right angle wide, is seen only from the
    // side it faces.
    mat4 w = half != flat_half && view.rotation ? *view.rotation : half != flat_half ? mat4_identity() : body;
    // Only the translation is replaced; the rotation chosen above stays.
    w.m[3][0] = at.x;
    w.m[3][1] = at.y;
    w.m[3][2] = at.z;
    if (batching) {
      halos.add(w, 2.5f * base * scale, colour);
      continue;
    }
    d->set_transform(TS_WORLD, &w);
    draw_quad(d, 2.5f * base * scale, colour);
  }
  // The quads still waiting need the halo states, so they are drawn before the states are put
  // back.
  halos.flush();
  // Blending returns to the value read at the start; the other states are set to fixed values,
  // whatever they were before.
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ALPHABLENDENABLE, blending);
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZWRITEENABLE, 1);
}
