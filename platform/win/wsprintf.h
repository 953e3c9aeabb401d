#pragma once
// The Windows text formatter (wvsprintf): %s %c %d %i %u %x %X with the flags
// '-', '0', '#', a width and a precision, the size prefixes 'l' and 'h', and
// "%%". There are no floating-point conversions: an unknown conversion writes
// its letter. A null string prints "(null)". The output is cut to fit the
// buffer and always terminated; the result is the number of characters written.
// A width or precision above 1,024 counts as 1,024, the most Windows writes.
#include <cstdarg>
#include <cstddef>

int win_vsprintf(char* buffer, size_t size, const char* format, va_list args);
int win_sprintf(char* buffer, size_t size, const char* format, ...);
