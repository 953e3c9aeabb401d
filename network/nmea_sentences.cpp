#include "network/nmea_sentences.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// The body of a sentence, or empty when it does not fit.
std::string body(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string body(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return {};
  return nmea_checksum(std::string_view(text, static_cast<size_t>(n)));
}

bool finite(float a) { return std::isfinite(a); }

// Whole degrees and thousandths of a minute of |value|, rounded once so that
// 59.9996' carries into the next degree instead of printing 60.000.
struct angle_parts {
  int32_t degrees;
  double minutes;
};
angle_parts split_angle(float value) {
  const long long thousandths = std::llround(std::fabs(static_cast<double>(value)) * 60000.0);
  return {static_cast<int32_t>(thousandths / 60000), static_cast<double>(thousandths % 60000) / 1000.0};
}

// Degrees that would print as 360 with the given decimals print as 0.
float below_full_turn(float degrees, int decimals) {
  const double half_step = 0.5 * std::pow(10.0, -decimals);
  return degrees >= 360.0 - half_step ? 0.0f : degrees;
}

char time_field[16];
const char* time_text(const nmea_time& t) {
  std::snprintf(time_field, sizeof time_field, "%02d%02d%02d.00", t.hour % 100, t.minute % 100, t.second % 100);
  return time_field;
}

bool valid_position(float north, float east) { return finite(north) && finite(east); }

// A chart can place the position: latitude -90..90, longitude -180..180.
// Off the globe the degrees would not fit their two or three digits.
bool on_globe(float north, float east) { return std::fabs(north) <= 90.0f && std::fabs(east) <= 180.0f; }

// The four position fields "ddmm.mmm,N,dddmm.mmm,E"; off the globe they
// are empty, as for a receiver without a fix.
char position_field[40];
const char* position_text(float north, float east) {
  if (!on_globe(north, east)) return ",,,";
  const angle_parts lat = split_angle(north);
  const angle_parts lon = split_angle(east);
  std::snprintf(position_field, sizeof position_field, "%02d%06.3f,%c,%03d%06.3f,%c", lat.degrees, lat.minutes,
                north > 0 ? 'N' : 'S', lon.degrees, lon.minutes, east > 0 ? 'E' : 'W');
  return position_field;
}

// Degrees of any angle as 0..360.
float within_turn(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  return d;
}

}  // namespace

std::string nmea_checksum(std::string_view text) {
  if (text.empty() || text.size() + 3 > nmea_sentence_limit) return {};
  unsigned char c = 0;
  for (size_t i = 1; i < text.size(); ++i) c ^= static_cast<unsigned char>(text[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02x\n", c);
  std::string out(text);
  out += tail;
  return out;
}

float heading_degrees(float radians) { return within_turn(radians * degrees_per_radian); }

std::string format_rmc(const nmea_time& utc, float north, float east, float sog_knots, float cog_degrees) {
  if (!valid_position(north, east) || !finite(sog_knots) || !finite(cog_degrees)) return {};
  const bool fix = on_globe(north, east);
  // The date is the simulated one, as ZDA's (ddmmyy). Without a fix the mode
  // is N (data not valid).
  return body("$GPRMC,%s,%c,%s,%3.2f,%3.2f,%02d%02d%02d,000.0,E,%c", time_text(utc), fix ? 'A' : 'V',
              position_text(north, east), static_cast<double>(sog_knots),
              static_cast<double>(below_full_turn(cog_degrees, 2)), utc.day % 100, utc.month % 100,
              ((utc.year % 100) + 100) % 100, fix ? 'D' : 'N');
}

std::string format_gll(const nmea_time& utc, float north, float east) {
  if (!valid_position(north, east)) return {};
  const bool fix = on_globe(north, east);
  return body("$GPGLL,%s,%s,%c,%c", position_text(north, east), time_text(utc), fix ? 'A' : 'V', fix ? 'A' : 'N');
}

std::string format_zda(const nmea_time& utc, float camera_east) {
  if (!finite(camera_east)) return {};
  // Off the globe there is no local zone: its two fields are left empty.
  if (std::fabs(camera_east) > 180.0f)
    return body("$GPZDA,%02d%02d%02d.00,%02d,%02d,%04d,,", utc.hour % 100, utc.minute % 100, utc.second % 100,
                utc.day % 100, utc.month % 100, utc.year);
  const float zone = camera_east / 15.0f;
  const int32_t hours = static_cast<int32_t>(zone);
  const int32_t minutes = static_cast<int32_t>((zone - static_cast<float>(hours)) * 60.0f);
  return body("$GPZDA,%02d%02d%02d.00,%02d,%02d,%04d,%02d,%02d", utc.hour % 100, utc.minute % 100, utc.second % 100,
              utc.day % 100, utc.month % 100, utc.year, hours, minutes);
}

std::string format_hdt(float heading_radians, char form) {
  if (!finite(heading_radians)) return {};
  const float d = below_full_turn(heading_degrees(heading_radians), 4);
  return body("$GPHDT,%6.4f,%c", static_cast<double>(d), form);
}

std::string format_rot(float turn_rate) {
  if (!finite(turn_rate)) return {};
  return body("$GPROT,%3.1f,A", static_cast<double>(turn_rate * degrees_per_radian * 60.0f));
}

std::string format_vhw(float heading_radians, float speed_mps) {
  if (!finite(heading_radians) || !finite(speed_mps)) return {};
  const double d = below_full_turn(heading_degrees(heading_radians), 1);
  // The speed through the water has no sign: moving astern it is sent as it
  // is ahead, which every plotter reads.
  const float speed = std::fabs(speed_mps);
  return body("$GPVHW,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K", d, d, static_cast<double>(speed * knots_per_mps),
              static_cast<double>(speed * 3.6f));
}

std::string format_mwv(float angle_radians, float speed_mps, char reference) {
  if (!finite(angle_radians) || !finite(speed_mps)) return {};
  const float angle = within_turn(angle_radians * degrees_per_radian - 180.0f);
  return body("$GPMWV,%3.1f,%c,%3.1f,N,A", static_cast<double>(below_full_turn(angle, 1)), reference,
              static_cast<double>(speed_mps * knots_per_mps));
}

std::string format_dpt(float depth) {
  if (!finite(depth)) return {};
  return body("$GPDPT,%3.1f,%3.1f", static_cast<double>(depth), 0.0);
}
