// The .x file header, the choice of parser and the data tree.
#include "platform/fs/fs.h"
#include "platform/log.h"
#include "platform/xfile/x_internal.h"

#include <cstring>

namespace {

// Turns the bytes of a .x file into the data tree. x_file_load() reads the file and hands it to
// x_file_parse(), which checks the 16-byte header, inflates the body if the format asks for it and
// passes it to the text or binary parser. The parser drives x_tree_builder, which appends objects
// to one flat list and links them by index, with a stack of the open ones. The lookups at x_file
// work on the finished tree.
constexpr size_t header_size = 16;

// Run before digits_value(), which subtracts '0' without checking.
bool is_digits(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

// At most four digits are passed here, so the value stays below 10,000 and cannot overflow.
uint32_t digits_value(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// "xof " + major and minor version (two digits each) + format + float size.
bool read_header(const uint8_t* data, size_t size, const char* label, x_file_header& header) {
  // The size test comes first, so the reads at offsets 4 to 15 stay inside the data. As an
  // example, "xof 0303bin 0064" gives major 3, minor 3, a plain binary body and 64-bit floats.
  if (size < header_size || std::memcmp(data, "xof ", 4) != 0 || !is_digits(data + 4, 4) || !is_digits(data + 12, 4)) {
    platform_log("x file %s: not an .x file (bad header)", label);
    return false;
  }
  header.major = digits_value(data + 4, 2);
  header.minor = digits_value(data + 6, 2);
  if (header.major != 3) {
    platform_log("x file %s: version %u.%u not supported", label, header.major, header.minor);
    return false;
  }
  const uint8_t* format = data + 8;
  if (std::memcmp(format, "txt ", 4) == 0) {
    header.binary = false, header.compressed = false;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    header.binary = true, header.compressed = false;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    header.binary = false, header.compressed = true;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    header.binary = true, header.compressed = true;
  } else {
    platform_log("x file %s: unknown format \"%.4s\"", label, reinterpret_cast<const char*>(format));
    return false;
  }
  header.float_size = digits_value(data + 12, 4);
  if (header.float_size != 32 && header.float_size != 64) {
    platform_log("x file %s: float size %u not supported", label, header.float_size);
    return false;
  }
  return true;
}

}  // namespace

// Appends the object, links it to the innermost open one or to the roots, and makes it the
// innermost. Each successful call needs a matching close_object().
bool x_tree_builder::open_object(std::string_view template_name, std::string_view name) {
  if (stack_.size() >= x_max_depth) {
    platform_log("x file %s: objects nested deeper than %u", file_.label.c_str(), x_max_depth);
    return false;
  }
  // Links are indices, not pointers, because the list moves its objects when it grows. The new
  // object's index is the size before it is appended.
  uint32_t index = static_cast<uint32_t>(file_.objects.size());
  x_object& object = file_.objects.emplace_back();
  object.template_name.assign(template_name);
  object.name.assign(name);
  if (stack_.empty()) {
    file_.roots.push_back(index);
  } else {
    object.parent = stack_.back();
    file_.objects[stack_.back()].children.push_back(index);
  }
  stack_.push_back(index);
  return true;
}

// Adds a childless entry that carries the name of its target; a reference by GUID alone has an
// empty name. It is not pushed on the stack, so following values still go to the object around it.
void x_tree_builder::add_reference(std::string_view name) {
  uint32_t index = static_cast<uint32_t>(file_.objects.size());
  x_object& object = file_.objects.emplace_back();
  object.name.assign(name);
  object.is_reference = true;
  if (stack_.empty()) {
    file_.roots.push_back(index);
  } else {
    object.parent = stack_.back();
    file_.objects[stack_.back()].children.push_back(index);
  }
}

bool x_tree_builder::close_object() {
  if (stack_.empty()) return false;
  stack_.pop_back();
  return true;
}

// The text goes into the file's shared string list and the value keeps its index there: the first
// string of a file gets 0. An object must be open, since values() reads the top of the stack.
void x_tree_builder::add_string(std::string_view text) {
  x_value value;
  value.kind = x_value_kind::string;
  value.text = static_cast<uint32_t>(file_.strings.size());
  file_.strings.emplace_back(text);
  values().push_back(value);
}

// Linear search in file order, so the first of several equal names wins. An empty template_name
// accepts any template. References are passed over, so a lookup by a reference's own name finds
// the real object and not the reference.
uint32_t x_file::find_named(std::string_view name, std::string_view template_name) const {
  for (size_t i = 0; i < objects.size(); ++i) {
    const x_object& object = objects[i];
    if (!object.is_reference && object.name == name && (template_name.empty() || object.template_name == template_name))
      return static_cast<uint32_t>(i);
  }
  return x_none;
}

// Gives an empty view for a value of another kind or an index outside the list, so an empty result
// can also mean an empty string.
std::string_view x_file::string_of(const x_value& value) const {
  if (value.kind != x_value_kind::string || value.text >= strings.size()) return {};
  return strings[value.text];
}

// Clears out first, so nothing of an earlier file remains. After a failure in the body, out can
// hold the header and part of the tree; use it just when the result is true.
bool x_file_parse(const void* data, size_t size, const char* label, x_file& out) {
  out = x_file{};
  out.label = label ? label : "";
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Null data counts as empty and then fails the header's size check, before any byte is read.
  if (!bytes) size = 0;
  if (!read_header(bytes, size, out.label.c_str(), out.header)) return false;
  const uint8_t* body = bytes + header_size;
  size_t body_size = size - header_size;
  // Declared at this level because body points into it until the parser returns.
  std::vector<uint8_t> inflated;
  if (out.header.compressed) {
    if (!x_decompress(body, body_size, out.label.c_str(), inflated)) return false;
    body = inflated.data();
    body_size = inflated.size();
  }
  if (out.header.binary) return x_parse_binary(body, body_size, out);
  return x_parse_text(reinterpret_cast<const char*>(body), body_size, out);
}

// The path doubles as the label in log messages. If reading fails, out is still reset and holds
// just that label.
bool x_file_load(const char* path, x_file& out) {
  std::vector<uint8_t> bytes;
  if (!path || !fs_read_whole_file(path, bytes)) {
    out = x_file{};
    out.label = path ? path : "";
    platform_log("x file %s: cannot open or read", out.label.c_str());
    return false;
  }
  return x_file_parse(bytes.data(), bytes.size(), path, out);
}
