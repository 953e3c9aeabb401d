#pragma once
// The element keys of the elements file, shared by its reader and writer:
// each key, the field of `rigid_body` it sets and the form of its value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dynamics/rigid_body.h"

// Motor words by `engine_type` code; code 1 is "propvp" here while the
// definition file says "vpitch".
inline constexpr const char* motor_words[] = {"prop", "propvp", "jet",    "jetab",   "rocket",
                                              "car",  "boat",   "amphib", "waterjet"};
inline constexpr int32_t motor_word_count = 9;

enum class element_form { number, flag, integer, x, y, z, dx, dy, dz, alfa, beta, gama, motor, control };

struct element_key {
  const char* key;
  element_form how;
  float rigid_body::*number;
  bool rigid_body::*flag;
  int32_t rigid_body::*integer;
  // The reader knows the key ([fuel_left] is written for balloons only).
  bool read;
};

extern const element_key element_keys[];
extern const size_t element_key_count;
// Null for a key that is not in the table.
const element_key* find_element_key(std::string_view key);
// The element's value of a number-like key (number, position, offset or
// angle as the file holds it); 0 for the other forms.
float element_key_number(const rigid_body& e, const element_key& k);
