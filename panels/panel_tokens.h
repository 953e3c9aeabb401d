#pragma once
// Reading the panels' text files: white-space separated tokens, read in
// pairs of a value and a key in square brackets. Numbers are the leading
// decimal number of a token in the C locale; a token without one, and
// "nan", "inf" or a value beyond the float range, reads as 0, so that no
// gauge or placement is ever fed something that is not a number.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The next token of the file, cut to the buffer (the rest of a long token
// is skipped); false at the end of the file.
bool read_token(FILE* file, char* out, size_t size);
// The leading number of a token; 0 when there is none or it is not finite.
float token_number(const char* token);
// The same cut toward zero to an integer.
int32_t token_whole_number(const char* token);
// One value token and its key; false when the file ends first. The value
// is 0 when the key is missing.
bool read_value_and_key(FILE* file, char* value, size_t value_size, char* key, size_t key_size);
// One number and the key after it (ignored); 0 at the end of the file.
float read_number_entry(FILE* file);
// Opens "<folder>\<file>" for reading; null when it cannot, logged as
// "Failed to load %s" with the path when `log_missing`.
FILE* open_folder_file(const char* folder, const char* file, bool log_missing);
// Keys compared without regard to case.
bool key_is(const char* key, const char* wanted);
