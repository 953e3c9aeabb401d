#pragma once
// Local time and date texts in the user's own forms (GetTimeFormat and
// GetDateFormat with the default locale): the time and date conventions of
// the user's LC_TIME, as the environment names it (LC_ALL, then LC_TIME,
// then LANG). Only this formatting sees that locale; the program's own
// locale stays "C", so numbers in files keep their form. Where the locale
// does not load, or it is "C" or "POSIX", the forms are "%H:%M:%S" and
// "%Y-%m-%d".
#include <cstddef>

#include "platform/win/win.h"

// The time of `t` (hour, minute, second) as the locale writes it; with
// `force_24_hour` always hours 00 to 23, minutes and seconds. Writes at most
// size - 1 characters, always terminated; answers the length, 0 with an
// empty text when a field lies outside its range.
int format_local_time(const system_time& t, char* out, size_t size, bool force_24_hour = false);
// The date of `t` (year, month, day) as the locale writes a short date.
int format_local_date(const system_time& t, char* out, size_t size);
