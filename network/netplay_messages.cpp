// The netplay wire layouts. Each type's fields are listed once, in wire
// order, and the same list writes and reads them.
#include "network/netplay_messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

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
  f.zeros(8);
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

}  // namespace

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
  t.cloud_cover = unit(t.cloud_cover);
  t.rain = unit(t.rain);
  t.hail = unit(t.hail);
  t.snow = unit(t.snow);
  t.sea_r = unit(t.sea_r);
  t.sea_g = unit(t.sea_g);
  t.sea_b = unit(t.sea_b);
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

bool decode_payload(const uint8_t* in, size_t size, vehicle_state_payload* p) {
  vehicle_state_payload t;
  if (!read(in, size, &t, 148) || t.index < 0 || t.index >= netplay_vehicle_limit) return false;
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
