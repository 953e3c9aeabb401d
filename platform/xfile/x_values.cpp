/*
 * Hands out an object's values one after another, checking presence and kind at each step. The
 * cursor at_ moves only when a read succeeds, and each failure is logged through x_fail with the
 * object's template and name.
 */
#include "platform/xfile/x_values.h"

#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

bool x_fail(const x_file& file, const char* format, ...) {
  // Longer messages are cut to 255 characters.
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  platform_log("x file %s: %s", file.label.c_str(), message);
  return false;
}

std::string x_value_reader::describe() const {
  return object_.name.empty() ? object_.template_name : object_.template_name + " " + object_.name;
}

bool x_value_reader::missing(const char* field) {
  return x_fail(file_, "%s: data ends before %s", describe().c_str(), field);
}

bool x_value_reader::read_uint(uint32_t& out, const char* field) {
  if (at_ >= object_.values.size()) return missing(field);
  const x_value& v = object_.values[at_];
  if (v.kind != x_value_kind::integer) return x_fail(file_, "%s: %s is not an integer", describe().c_str(), field);
  // Numbers are held as doubles, which represent every 32-bit integer exactly, so both bounds are
  // exact.
  if (v.number < 0 || v.number > 4294967295.0)
    return x_fail(file_, "%s: %s %.0f out of range", describe().c_str(), field, v.number);
  out = static_cast<uint32_t>(v.number);
  ++at_;
  return true;
}

bool x_value_reader::read_real(float& out, const char* field) { return read_reals(&out, 1, field); }

bool x_value_reader::read_reals(float* out, size_t count, const char* field) {
  // Integers are accepted as reals. If a string turns up part way, the entries before it are
  // already written to out.
  if (count > left()) return missing(field);
  const x_value* v = object_.values.data() + at_;
  for (size_t i = 0; i < count; ++i) {
    if (v[i].kind == x_value_kind::string) return x_fail(file_, "%s: %s is not a number", describe().c_str(), field);
    out[i] = static_cast<float>(v[i].number);
  }
  at_ += count;
  return true;
}

bool x_value_reader::read_string(std::string& out, const char* field) {
  if (at_ >= object_.values.size()) return missing(field);
  const x_value& v = object_.values[at_];
  if (v.kind != x_value_kind::string) return x_fail(file_, "%s: %s is not a string", describe().c_str(), field);
  out.assign(file_.string_of(v));
  ++at_;
  return true;
}

bool x_value_reader::room(uint64_t count, size_t each, const char* field) {
  // The 64-bit product does not wrap for a 32-bit count: 4294967295 keys of 18 values give
  // 77309411310, which is simply too many.
  if (count * each <= left()) return true;
  return x_fail(file_, "%s: %s %llu runs past the data (%zu values left)", describe().c_str(), field,
                static_cast<unsigned long long>(count), left());
}
