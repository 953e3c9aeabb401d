#pragma once
// Numbers in the data files (qorn.ini, elevation headers, vehicle.cfg): read
// and written in the C locale whatever the user's locale, in the forms the
// "%f" scan conversion reads and the "%g" conversion writes.
#include <cstddef>
#include <cstdint>

// The number at the start of a text as "%f" scans it: leading blanks
// skipped, an optional sign, decimal or exponent form, "inf" and "nan".
// False (value untouched) when the text does not start with a number. `end`,
// when given, receives the first character after the number.
bool scan_number(const char* text, float* value, const char** end = nullptr);

// A whole decimal number at the start of a text (blanks skipped, optional
// sign), as "%d" and "%u" scan it; the number must end at a blank or at the
// end of the text. Values beyond the 64-bit range are refused.
bool scan_whole_number(const char* text, int64_t* value, const char** end = nullptr);

// Six significant digits in general notation, no trailing zeros: 0.1, 2000,
// 1e+06, -0.5. Always terminated; returns the length written.
int format_number(char* buffer, size_t size, float value);

// The value cut toward zero, as a float-to-integer cast does, but defined for
// every input: values beyond the int32 range saturate and NaN gives 0.
int32_t truncate_to_int32(float value);

// The simulation clock `seconds` after `now_ms`: the span in whole
// milliseconds, cut toward zero and held within +-1e9 ms (about 11.6 days;
// NaN gives none), added in 64 bits. The clock is the tick count cut to 31
// bits, so a machine up for two weeks gives a clock past 1.2e9 ms; a time
// beyond the clock's end is held at its end (a wait that never ends before
// the clock loops, which ends the run) and never wraps into the past.
int32_t clock_after_ms(int32_t now_ms, float seconds);
