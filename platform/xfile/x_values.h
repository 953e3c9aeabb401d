#pragma once
// Reading a data object's flat values by a template layout: every read checks
// that the value is there and of the right kind, and counts are checked
// against the values left before anything is sized by them.
#include "platform/xfile/xfile.h"

#include <cstdint>
#include <string>

class x_value_reader {
 public:
  x_value_reader(const x_file& file, const x_object& object) : file_(file), object_(object) {}

  bool read_uint(uint32_t& out, const char* field);
  bool read_real(float& out, const char* field);
  bool read_reals(float* out, size_t count, const char* field);
  bool read_matrix(mat4& out, const char* field) { return read_reals(&out.m[0][0], 16, field); }
  bool read_string(std::string& out, const char* field);
  // True when count entries of `each` values can still follow.
  bool room(uint64_t count, size_t each, const char* field);
  size_t left() const { return object_.values.size() - at_; }

 private:
  bool missing(const char* field);
  std::string describe() const;

  const x_file& file_;
  const x_object& object_;
  size_t at_ = 0;
};

// Logs "x file <label>: <message>" and returns false.
bool x_fail(const x_file& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool x_read_material(const x_file& file, const x_object& object, x_material& out);
