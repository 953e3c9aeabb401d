// The netplay wire layouts. Each type's fields are listed once, in wire
// order, and the same list writes and reads them.
#include "network/netplay_messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gui/weather_parts.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

struct type_entry {
  uint32_t type;
  size_t size;
  bool reliable;
  bool relayed;
};

constexpr type_entry type_table[] = {
    {netplay_chat, 132, true, true},          {netplay_position, 16, true, true},
    {netplay_weather, 152, true, true},       {netplay_waypoints, 776, true, true},
    {netplay_vehicle_list, 1256, true, false}, {netplay_vehicle_added, 56, true, true},
    {netplay_vehicle_removed, 8, true, true},  {netplay_vehicle_state, 148, false, true},
    {netplay_ping, 4, false, false},          {netplay_pong, 4, false, false},
    {netplay_hello, 132, true, true},         {netplay_player_joined, 16, true, false},
    {netplay_player_left, 16, true, false},   {netplay_player_table, 776, true, false},
    {netplay_session_closed, 4, true, false},
};

const type_entry* entry_of(uint32_t type) {
  for (const type_entry& e : type_table)
    if (e.type == type) return &e;
  return nullptr;
}

// Writes fields one after another, little-endian.
class writer {
 public:
  explicit writer(uint8_t* out) : out_(out) {}
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  // A one-byte flag and its three bytes of padding.
  void flag(uint8_t v) {
    out_[at_++] = v;
    zeros(3);
  }
  void chars(const char* text, size_t n) {
    std::memcpy(out_ + at_, text, n);
    at_ += n;
  }
  void record(const vehicle_state_record& r) {
    encode_state_record(r, out_ + at_);
    at_ += vehicle_state_record_bytes;
  }
  void zeros(size_t n) {
    std::memset(out_ + at_, 0, n);
    at_ += n;
  }
  size_t size() const { return at_; }

 private:
  uint8_t* out_;
  size_t at_ = 0;
};

// Reads what the writer wrote; the caller has checked the length.
class reader {
 public:
  explicit reader(const uint8_t* in) : in_(in) {}
  void u32(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in_[at_++]) << (8 * i);
  }
  void i32(int32_t& v) {
    uint32_t u = 0;
    u32(u);
    v = static_cast<int32_t>(u);
  }
  void f32(float& v) {
    uint32_t u = 0;
    u32(u);
    v = std::bit_cast<float>(u);
  }
  void flag(uint8_t& v) {
    v = in_[at_];
    at_ += 4;
  }
  void chars(char* text, size_t n) {
    std::memcpy(text, in_ + at_, n);
    at_ += n;
  }
  void record(vehicle_state_record& r) {
    r = decode_state_record(in_ + at_);
    at_ += vehicle_state_record_bytes;
  }
  void zeros(size_t n) { at_ += n; }

 private:
  const uint8_t* in_;
  size_t at_ = 0;
};

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, text_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.chars(p.text, sizeof p.text);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, position_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.f32(p.east);
  f.f32(p.north);
  f.f32(p.altitude);
}

// Reserved fields of the weather payload, with the values a sender puts in.
constexpr float reserved_visibility = 1000.0f;

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, weather_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.f32(p.time_of_day);
  f.f32(p.time_offset);
  f.f32(p.wind_direction);
  f.f32(p.wind_speed);
  f.f32(p.fog_air);
  f.f32(p.fog_sea);
  f.f32(p.fog_above);
  f.f32(p.cloud_cover);
  if constexpr (std::is_same_v<io, writer>) {
    f.f32(0.0f);
    f.i32(0);
    f.f32(reserved_visibility);
    f.f32(0.0f);
  } else {
    f.zeros(16);
  }
  f.f32(p.fog_alt);
  f.f32(p.cloud_base);
  f.zeros(16);  // three floats and an integer, reserved, all 0
  f.f32(p.buffet_cell_size);
  f.f32(p.buffet_scale_x);
  f.f32(p.buffet_scale_y);
  f.flag(p.use_buffet);
  f.f32(p.rain);
  f.f32(p.hail);
  f.f32(p.snow);
  f.flag(p.thunder);
  f.f32(p.k_swell);
  f.f32(p.wave_cell);
  f.f32(p.k_bump);
  f.flag(p.use_waves);
  f.f32(p.sea_r);
  f.f32(p.sea_g);
  f.f32(p.sea_b);
  f.f32(p.wave_height);
  f.f32(p.water_level);
  f.f32(p.current_x);
  f.f32(p.current_z);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, waypoints_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.i32(p.count);
  for (auto& v : p.east) f.f32(v);
  for (auto& v : p.north) f.f32(v);
  for (auto& v : p.altitude) f.f32(v);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, vehicle_list_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.i32(p.count);
  for (auto& n : p.names) f.chars(n.data(), n.size());
  for (auto& v : p.east) f.f32(v);
  for (auto& v : p.north) f.f32(v);
  for (auto& v : p.altitude) f.f32(v);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, vehicle_added_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.chars(p.name, sizeof p.name);
  f.f32(p.east);
  f.f32(p.north);
  f.f32(p.altitude);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, vehicle_removed_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.i32(p.index);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, vehicle_state_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.i32(p.index);
  f.record(p.record);
  f.u32(p.drive);
  f.f32(p.autopilot_speed);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, player_change_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.u32(p.address);
  f.i32(p.port);
  f.i32(p.slot);
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, player_table_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
  f.i32(p.count);
  for (auto& s : p.slots) {
    f.u32(s.address);
    f.i32(s.port);
    f.chars(s.name, sizeof s.name);
  }
}

template <class io, class P>
  requires std::is_same_v<std::remove_const_t<P>, header_payload>
void fields(io& f, P& p) {
  f.u32(p.header);
}

template <class P>
size_t encode(const P& p, uint8_t* out) {
  writer w(out);
  fields(w, p);
  return w.size();
}

// The payload's type byte must name the buffer's type (chat and hello, and
// pong and closed, share one layout) and the length must be that type's.
template <class P>
bool read(const uint8_t* in, size_t size, P* p, size_t expected) {
  if (!in || !p || size != expected) return false;
  reader r(in);
  fields(r, *p);
  return true;
}

bool terminated(const char* text, size_t n) { return std::memchr(text, 0, n) != nullptr; }

bool finite(float v) { return std::isfinite(v); }

template <size_t n>
bool all_finite(const std::array<float, n>& values, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!finite(values[static_cast<size_t>(i)])) return false;
  return true;
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// ---- The weather pages' ranges, which a received weather is held to.

constexpr float two_pi = 6.2831853f;
// A weather control's slider runs over these steps.
constexpr float first_step = 0.0f, last_step = 255.0f;
// The Water Settings page: underwater visibility one metre a step from 1 m,
// the swell 50 steps a unit, the bump 255 steps a unit.
constexpr float least_sea_visibility = 1.0f, most_sea_visibility = 255.0f;
constexpr float most_swell = 255.0f / 50.0f;
// No page sets the visibility above the fog layer: the sky makes it twenty
// times the camera's altitude, up to the altitude where the globe shows
// (15,240 m), and a forecast draws it up to 150 km.
constexpr float most_visibility_above = 20.0f * 15240.0f;
// The wave cell follows from the wave height and the swell (the sea builds
// it anew from them): from 0.5 m for the calmest sea to under 14 m for the
// highest waves at the longest swell.
constexpr float least_wave_cell = 0.5f, most_wave_cell = 14.0f;
// The water-level slider moves the level by 12.75 m a drag, as often as
// the user drags it; the land's heights are whole metres in 16 bits, and a
// level beyond them floods or drains every ground alike.
constexpr float least_water_level = -32768.0f, most_water_level = 32767.0f;

constexpr double current_margin = 1.0e-6;

struct value_range {
  float least, most;
};

value_range range_of(const weather_control& c) {
  const float a = control_value(c, first_step), b = control_value(c, last_step);
  return {std::min(a, b), std::max(a, b)};
}

void hold(float& v, value_range r) { v = std::clamp(v, r.least, r.most); }

// The date: the first day of the first year the weather page offers to the
// last day of its last.
value_range date_range() {
  // A year past the last, and no year at all, each come back as an end.
  const int32_t years = parse_year("99999") - parse_year("");
  const value_range days = range_of(date_control);
  return {encode_date(static_cast<int32_t>(days.least), 0), encode_date(static_cast<int32_t>(days.most), years)};
}

}  // namespace

void hold_weather(weather_payload& w) {
  // The forecast's and the situation's clock reaches 24:00.
  hold(w.time_of_day, range_of(target_time_control));
  hold(w.time_offset, date_range());
  w.wind_direction = std::fmod(w.wind_direction, two_pi);
  if (w.wind_direction < 0.0f) w.wind_direction += two_pi;
  // fmod of a value just below 0 may round up to a whole turn.
  if (!(w.wind_direction < two_pi)) w.wind_direction = 0.0f;
  hold(w.wind_speed, range_of(wind_speed_control));
  hold(w.fog_air, range_of(visibility_control));
  hold(w.fog_sea, {least_sea_visibility, most_sea_visibility});
  hold(w.fog_above, {range_of(visibility_control).least, most_visibility_above});
  hold(w.cloud_cover, range_of(clouds_control));
  hold(w.fog_alt, range_of(fog_altitude_control));
  hold(w.cloud_base, range_of(cloud_base_control));
  hold(w.buffet_cell_size, range_of(gust_size_control));
  hold(w.buffet_scale_x, range_of(gust_horizontal_control));
  hold(w.buffet_scale_y, range_of(gust_vertical_control));
  for (float* v : {&w.rain, &w.hail, &w.snow, &w.k_bump, &w.sea_r, &w.sea_g, &w.sea_b}) *v = unit(*v);
  hold(w.k_swell, {0.0f, most_swell});
  hold(w.wave_cell, {least_wave_cell, most_wave_cell});
  // A calm sea has none: the weather page's wind slider at 0 sets its
  // waves from the wind to 0, under the wave height slider's least.
  hold(w.wave_height, {0.0f, range_of(wave_height_control).most});
  hold(w.water_level, {least_water_level, most_water_level});
  // The current's speed as the advanced page allows, its direction kept;
  // a hair below the top, so that rounding the two parts to single
  // precision cannot leave it above and a second holding changes nothing.
  const double most_current = range_of(current_speed_control).most;
  const double speed = std::hypot(static_cast<double>(w.current_x), static_cast<double>(w.current_z));
  if (speed > most_current) {
    const double k = most_current / speed * (1.0 - current_margin);
    w.current_x = static_cast<float>(w.current_x * k);
    w.current_z = static_cast<float>(w.current_z * k);
  }
}

namespace {

template <size_t n>
bool all_in_world(const std::array<float, n>& east, const std::array<float, n>& north,
                  const std::array<float, n>& altitude, int32_t count) {
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(n); ++i) {
    const auto k = static_cast<size_t>(i);
    if (!netplay_place_in_world(east[k], north[k], altitude[k])) return false;
  }
  return true;
}

}  // namespace

// The places a vehicle's state, a replay and a situation name share one
// table with the vehicles' other values.
bool netplay_place_in_world(float east, float north, float altitude) { return place_in_world(east, north, altitude); }

bool places_in_world(const position_payload& p) { return netplay_place_in_world(p.east, p.north, p.altitude); }
bool places_in_world(const waypoints_payload& p) { return all_in_world(p.east, p.north, p.altitude, p.count); }
bool places_in_world(const vehicle_list_payload& p) { return all_in_world(p.east, p.north, p.altitude, p.count); }
bool places_in_world(const vehicle_added_payload& p) { return netplay_place_in_world(p.east, p.north, p.altitude); }

size_t netplay_payload_size(uint32_t type) {
  const type_entry* e = entry_of(type);
  return e ? e->size : 0;
}

bool netplay_reliable(uint32_t type) {
  const type_entry* e = entry_of(type);
  return e && e->reliable;
}

bool netplay_relayed(uint32_t type) {
  const type_entry* e = entry_of(type);
  return e && e->relayed;
}

int32_t owner_key(const player_slot& s) { return static_cast<int32_t>(s.address + static_cast<uint32_t>(s.port)); }

float sea_channel_to_wire(int32_t byte) { return static_cast<float>(std::clamp(byte, 0, 255)) / 255.0f; }
int32_t sea_channel_from_wire(float value) { return static_cast<int32_t>(255.0f * unit(value)); }

size_t encode_payload(const text_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const position_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const weather_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const waypoints_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const vehicle_list_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const vehicle_added_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const vehicle_removed_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const vehicle_state_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const player_change_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const player_table_payload& p, uint8_t* out) { return encode(p, out); }
size_t encode_payload(const header_payload& p, uint8_t* out) { return encode(p, out); }

bool decode_payload(const uint8_t* in, size_t size, text_payload* p) {
  text_payload t;
  if (!read(in, size, &t, 132) || !terminated(t.text, sizeof t.text)) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, position_payload* p) {
  position_payload t;
  if (!read(in, size, &t, 16) || !finite(t.east) || !finite(t.north) || !finite(t.altitude)) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, weather_payload* p) {
  weather_payload t;
  if (!read(in, size, &t, 152)) return false;
  const float values[] = {t.time_of_day, t.time_offset, t.wind_direction, t.wind_speed, t.fog_air,
                          t.fog_sea,     t.fog_above,   t.cloud_cover,    t.fog_alt,    t.cloud_base,
                          t.buffet_cell_size, t.buffet_scale_x, t.buffet_scale_y, t.rain, t.hail,
                          t.snow,        t.k_swell,     t.wave_cell,      t.k_bump,     t.sea_r,
                          t.sea_g,       t.sea_b,       t.wave_height,    t.water_level, t.current_x,
                          t.current_z};
  for (float v : values)
    if (!finite(v)) return false;
  hold_weather(t);
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, waypoints_payload* p) {
  waypoints_payload t;
  if (!read(in, size, &t, 776) || t.count < 0 || t.count > netplay_waypoint_limit) return false;
  if (!all_finite(t.east, t.count) || !all_finite(t.north, t.count) || !all_finite(t.altitude, t.count)) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, vehicle_list_payload* p) {
  vehicle_list_payload t;
  if (!read(in, size, &t, 1256) || t.count < 0 || t.count > netplay_vehicle_limit) return false;
  if (!all_finite(t.east, t.count) || !all_finite(t.north, t.count) || !all_finite(t.altitude, t.count)) return false;
  for (int32_t i = 0; i < t.count; ++i)
    if (!terminated(t.names[static_cast<size_t>(i)].data(), netplay_vehicle_name_size)) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, vehicle_added_payload* p) {
  vehicle_added_payload t;
  if (!read(in, size, &t, 56) || !terminated(t.name, sizeof t.name)) return false;
  if (!finite(t.east) || !finite(t.north) || !finite(t.altitude)) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, vehicle_removed_payload* p) {
  vehicle_removed_payload t;
  if (!read(in, size, &t, 8) || t.index < 0 || t.index >= netplay_vehicle_limit) return false;
  *p = t;
  return true;
}

void name_handed_vehicle(waypoints_payload& p, int32_t index) {
  p.east[netplay_waypoint_entries - 1] = static_cast<float>(index);
}

int32_t handed_vehicle(const waypoints_payload& p) {
  const float x = p.east[netplay_waypoint_entries - 1];
  if (!(x >= 0.0f && x < static_cast<float>(netplay_vehicle_limit)) || x != std::floor(x)) return -1;
  return static_cast<int32_t>(x);
}

bool same_waypoints(const waypoints_payload& a, const waypoints_payload& b) {
  if (a.count != b.count) return false;
  const int32_t n = std::clamp(a.count, 0, netplay_waypoint_entries);
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    if (a.east[k] != b.east[k] || a.north[k] != b.north[k] || a.altitude[k] != b.altitude[k]) return false;
  }
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, vehicle_state_payload* p) {
  vehicle_state_payload t;
  if (!read(in, size, &t, 148) || t.index < 0 || t.index >= netplay_vehicle_limit) return false;
  // Bits without a meaning are dropped; a speed that is no number leaves
  // the autopilot as if the sender said nothing of it (the receiver holds
  // the speed to the vehicle's range).
  t.drive &= state_drive_user | state_drive_autopilot | state_drive_modes << state_drive_modes_shift;
  if (!finite(t.autopilot_speed)) {
    t.drive &= state_drive_user;
    t.autopilot_speed = 0;
  }
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, player_change_payload* p) {
  player_change_payload t;
  if (!read(in, size, &t, 16) || t.slot < 0 || t.slot >= netplay_slot_count) return false;
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, player_table_payload* p) {
  player_table_payload t;
  if (!read(in, size, &t, 776) || t.count < 1 || t.count > netplay_slot_count) return false;
  for (int32_t i = 0; i < t.count; ++i)
    if (!terminated(t.slots[static_cast<size_t>(i)].name, netplay_name_size)) return false;
  // Slots beyond the count are free, whatever the sender left in them.
  for (int32_t i = t.count; i < netplay_slot_count; ++i) t.slots[static_cast<size_t>(i)] = player_slot{};
  *p = t;
  return true;
}

bool decode_payload(const uint8_t* in, size_t size, header_payload* p) {
  header_payload t;
  if (!read(in, size, &t, 4)) return false;
  *p = t;
  return true;
}
