// Sun and moon for a date, time and place: the low-precision orbital
// elements counted in days from 2000 January 0.0 (the moon without
// perturbations and seen from the earth's centre), in double precision.
// Angles in radians unless a name says degrees.
#include <algorithm>
#include <cmath>

#include "ocean_sky/sky.h"
#include "ocean_sky/sky_calendar.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;

struct horizon {
  double hour_angle, altitude, azimuth, height;
};

// Equatorial right ascension and declination to the local horizon, for a
// local sidereal time in hours and a latitude.
horizon to_horizon(double ra, double dec, double lst_hours, double lat) {
  const double ha = lst_hours * 15.0 * deg - ra;
  const double x = std::cos(ha) * std::cos(dec), y = std::sin(ha) * std::cos(dec), z = std::sin(dec);
  const double xh = x * std::sin(lat) - z * std::cos(lat);
  const double yh = y;
  const double zh = x * std::cos(lat) + z * std::sin(lat);
  return {ha, std::asin(std::clamp(zh, -1.0, 1.0)), std::atan2(yh, xh) + pi, zh};
}

// Integer division truncating toward zero, as the day-number formula needs.
long divide(long a, long b) { return a / b; }

}  // namespace

sky_position compute_sun_and_moon(float time_of_day, float time_offset, int32_t time_zone, float east, float north) {
  // A clock or date that is not a number stands for midnight of 2005's
  // first day rather than poisoning every angle.
  if (!std::isfinite(time_of_day)) time_of_day = 0;
  if (!std::isfinite(time_offset)) time_offset = 0;
  if (!std::isfinite(east)) east = 0;
  if (!std::isfinite(north)) north = 0;

  // The local calendar date the counter holds.
  const sky_date date = sky_date_of(time_offset);
  const long year = date.year, month = date.month;
  long day = date.day;

  // Universal time; when it falls on the day before or after the local
  // date, the day number follows it.
  const double t = std::fmod(std::fmod(static_cast<double>(time_of_day), 24.0) + 24.0, 24.0);
  const long hh = static_cast<long>(std::trunc(t));
  const double minutes = 60.0 * (t - std::trunc(t));
  const long mi = static_cast<long>(std::trunc(minutes));
  const long ss = static_cast<long>(std::trunc(60.0 * (minutes - std::trunc(minutes))));
  const long zone = std::clamp<long>(time_zone, -48, 48);
  long ut_hours = hh - zone;
  const long day_shift = ut_hours >= 0 ? ut_hours / 24 : -((23 - ut_hours) / 24);
  ut_hours -= 24 * day_shift;
  day += day_shift;
  const double ut = static_cast<double>(ut_hours) + static_cast<double>(mi) / 60.0 + static_cast<double>(ss) / 3600.0;

  const long whole = 367 * year - divide(7 * (year + divide(month + 9, 12)), 4) -
               divide(3 * (divide(year + divide(month - 9, 7), 100) + 1), 4) + divide(275 * month, 9) + day - 730515;
  const double d = static_cast<double>(whole) + ut / 24.0;

  const double ecl = (23.4393 - 3.563e-7 * d) * deg;

  // Sun.
  const double ws = (282.9404 + 4.70935e-5 * d) * deg;
  const double es = 0.016709 - 1.151e-9 * d;
  const double ms = (356.047 + 0.9856002585 * d) * deg;
  const double e_sun = ms + es * std::sin(ms) * (1.0 + es * std::cos(ms));
  const double xv = std::cos(e_sun) - es, yv = std::sqrt(1.0 - es * es) * std::sin(e_sun);
  const double v = std::atan2(yv, xv), r = std::sqrt(xv * xv + yv * yv);
  const double lon = v + ws;
  const double xs = r * std::cos(lon), ys = r * std::sin(lon);
  const double xe = xs, ye = ys * std::cos(ecl), ze = ys * std::sin(ecl);
  const double sun_ra = std::atan2(ye, xe), sun_dec = std::atan2(ze, std::sqrt(xe * xe + ye * ye));

  const double lonc = static_cast<double>(east) * deg;
  const double lat = static_cast<double>(north) * deg;
  const double lst = (ws + ms + pi + lonc) / deg / 15.0 + ut;

  sky_position out;
  out.sidereal_angle = static_cast<float>(std::fmod(lst * 15.0, 360.0) * deg + pi);
  out.co_latitude = static_cast<float>(pi / 2.0 - lat);
  const horizon sun = to_horizon(sun_ra, sun_dec, lst, lat);
  out.sun_hour_angle = static_cast<float>(sun.hour_angle);
  out.sun_altitude = static_cast<float>(sun.altitude);
  out.sun_azimuth = static_cast<float>(sun.azimuth);
  out.sun_height = static_cast<float>(sun.height);

  // Moon.
  const double nm = (125.1228 - 0.0529538083 * d) * deg;
  const double im = 5.1454 * deg;
  const double wm = (318.0634 + 0.1643573223 * d) * deg;
  const double am = 60.2666, em = 0.0549;
  const double mm = (115.3654 + 13.0649929509 * d) * deg;
  const double e_moon = mm + em * std::sin(mm) * (1.0 + em * std::cos(mm));
  const double mxv = am * (std::cos(e_moon) - em), myv = am * std::sqrt(1.0 - em * em) * std::sin(e_moon);
  const double mv = std::atan2(myv, mxv), mr = std::sqrt(mxv * mxv + myv * myv);
  const double vw = mv + wm;
  const double xh = mr * (std::cos(nm) * std::cos(vw) - std::sin(nm) * std::sin(vw) * std::cos(im));
  const double yh = mr * (std::sin(nm) * std::cos(vw) + std::cos(nm) * std::sin(vw) * std::cos(im));
  const double zh = mr * std::sin(vw) * std::sin(im);
  const double mxe = xh, mye = yh * std::cos(ecl) - zh * std::sin(ecl), mze = yh * std::sin(ecl) + zh * std::cos(ecl);
  const double moon_ra = std::atan2(mye, mxe), moon_dec = std::atan2(mze, std::sqrt(mxe * mxe + mye * mye));
  const horizon moon = to_horizon(moon_ra, moon_dec, lst, lat);
  out.moon_hour_angle = static_cast<float>(moon.hour_angle);
  out.moon_altitude = static_cast<float>(moon.altitude);
  out.moon_azimuth = static_cast<float>(moon.azimuth);
  return out;
}
