#pragma once
// Token values of binary .x bodies (16-bit, little-endian), shared by the
// reader and the writer.
#include <cstdint>

enum : uint16_t {
  x_token_none = 0,  // no token has this value; the parser's end marker
  x_token_name = 1,
  x_token_string = 2,
  x_token_integer = 3,
  x_token_guid = 5,
  x_token_integer_list = 6,
  x_token_float_list = 7,
  x_token_open_brace = 10,
  x_token_close_brace = 11,
  x_token_open_paren = 12,
  x_token_close_paren = 13,
  x_token_open_bracket = 14,
  x_token_close_bracket = 15,
  x_token_open_angle = 16,
  x_token_close_angle = 17,
  x_token_dot = 18,
  x_token_comma = 19,
  x_token_semicolon = 20,
  x_token_template = 31,
  x_token_word = 40,
  x_token_dword = 41,
  x_token_float = 42,
  x_token_double = 43,
  x_token_char = 44,
  x_token_uchar = 45,
  x_token_sword = 46,
  x_token_sdword = 47,
  x_token_void = 48,
  x_token_lpstr = 49,
  x_token_unicode = 50,
  x_token_cstring = 51,
  x_token_array = 52,
  x_token_bad = 0xFFFF,  // the parser's fault marker
};

// Tokens without a payload.
inline bool x_token_is_plain(uint16_t token) {
  return (token >= x_token_open_brace && token <= x_token_semicolon) || token == x_token_template ||
         (token >= x_token_word && token <= x_token_array);
}
