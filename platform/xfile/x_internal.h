#pragma once
// Shared by the .x parsers: the tree builder both token readers feed, and the
// entry points of the text, binary and decompression stages.
#include "platform/xfile/xfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Builds x_file::objects while a parser walks the file. The open objects form
// a stack; the builder refuses to open one deeper than x_max_depth.
class x_tree_builder {
 public:
  explicit x_tree_builder(x_file& file) : file_(file) {}

  bool open_object(std::string_view template_name, std::string_view name);
  void add_reference(std::string_view name);
  // False when no object is open.
  bool close_object();
  bool inside_object() const { return !stack_.empty(); }
  const char* current_template() const {
    return stack_.empty() ? "" : file_.objects[stack_.back()].template_name.c_str();
  }
  // Values of the innermost open object; valid until the next open_object or
  // add_reference (both grow the object list).
  std::vector<x_value>& values() { return file_.objects[stack_.back()].values; }
  void add_string(std::string_view text);

 private:
  x_file& file_;
  std::vector<uint32_t> stack_;
};

bool x_parse_text(const char* body, size_t size, x_file& out);
bool x_parse_binary(const uint8_t* body, size_t size, x_file& out);
// Inflates the body of a compressed file (what follows the 16-byte header).
bool x_decompress(const uint8_t* body, size_t size, const char* label, std::vector<uint8_t>& out);
