// Binary .x bodies ("bin ") into the data tree. The body is a stream of
// 16-bit little-endian tokens; names, strings, GUIDs, integers and the integer
// and float lists carry a payload after the token.
#include "platform/log.h"
#include "platform/xfile/x_binary_tokens.h"
#include "platform/xfile/x_internal.h"

#include <cstring>

namespace {

// Walks a binary body token by token and feeds what it finds to the tree builder. run() is the
// loop: next() reads one token and leaves its payload in text_, integer_ or list_ and list_count_,
// and run() acts on it before asking for another, since a later token of the same kind overwrites
// the payload. A name opens an object, braces close one or enclose a reference, and values go to
// the innermost open object. A fault ends the parse with false and leaves in the file what was
// built so far.
class binary_parser {
 public:
  binary_parser(const uint8_t* body, size_t size, x_file& file)
      : begin_(body),
        p_(body),
        end_(body + size),
        file_(file),
        builder_(file),
        float_bytes_(file.header.float_size / 8) {}

  bool run();

 private:
  // Reads one token and its payload; x_token_none at the end of the body,
  // x_token_bad (logged) on a fault.
  uint16_t next();
  // Returns false after logging, so a caller can report and leave in one statement.
  bool fail(const char* what, std::string_view detail = {});
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  // Neither this nor u32() checks bounds; next() compares left() with the size before calling
  // them.
  uint16_t u16() {
    uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8) |
                 (static_cast<uint32_t>(p_[2]) << 16) | (static_cast<uint32_t>(p_[3]) << 24);
    p_ += 4;
    return v;
  }
  bool open_object(std::string_view template_name);
  bool read_reference();
  bool skip_template();
  void append_list(uint16_t token);

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  x_file& file_;
  x_tree_builder builder_;
  // Bytes per entry of a float list, 4 or 8, since read_header() accepts 32 or 64 bits and nothing
  // else. It is never zero, so next() can divide by it.
  uint32_t float_bytes_;
  // Payload of the last token.
  std::string_view text_;
  uint32_t integer_ = 0;
  // Raw bytes of the last list inside the body; append_list() decodes them.
  const uint8_t* list_ = nullptr;
  uint32_t list_count_ = 0;
  size_t token_offset_ = 0;
};

// The body starts after the 16-byte header, so a fault in the first token reports offset 16; for a
// compressed file the offset counts inflated bytes. The detail is a view without a terminator,
// hence the explicit length, cut at 64 characters.
bool binary_parser::fail(const char* what, std::string_view detail) {
  platform_log("x file %s: offset %zu: %s%.*s", file_.label.c_str(), token_offset_ + 16, what,
               static_cast<int>(detail.size() < 64 ? detail.size() : 64), detail.empty() ? "" : detail.data());
  return false;
}

uint16_t binary_parser::next() {
  token_offset_ = static_cast<size_t>(p_ - begin_);
  if (left() == 0) return x_token_none;
  if (left() < 2) {
    fail("truncated token");
    return x_token_bad;
  }
  uint16_t token = u16();
  switch (token) {
    case x_token_name:
    case x_token_string: {
      // A break out of a payload case leads to the "truncated token" message after the switch;
      // complete tokens return directly.
      if (left() < 4) break;
      uint32_t count = u32();
      if (count > left()) break;
      // A view into the body, not a copy, so the body's buffer has to outlive its use.
      text_ = std::string_view(reinterpret_cast<const char*>(p_), count);
      p_ += count;
      if (token == x_token_string && left() >= 2) {
        // The separator after a string is written as 16 or 32 bits; no token
        // has the value 0, so a zero high half belongs to the separator.
        uint16_t after = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        // For example, the bytes 14 00 00 00 are a semicolon in 32 bits: the first two give 20 and
        // the zero pair goes with them. Left in place, that pair would be read as token 0 and fail
        // as unknown.
        if (after == x_token_comma || after == x_token_semicolon) {
          p_ += 2;
          if (left() >= 2 && p_[0] == 0 && p_[1] == 0) p_ += 2;
        }
      }
      return token;
    }
    case x_token_integer:
      if (left() < 4) break;
      integer_ = u32();
      return token;
    case x_token_guid:
      if (left() < 16) break;
      // The GUID's value is dropped; callers learn just that one was there.
      p_ += 16;
      return token;
    case x_token_integer_list:
    case x_token_float_list: {
      if (left() < 4) break;
      list_count_ = u32();
      size_t each = token == x_token_integer_list ? 4 : float_bytes_;
      // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 40 bytes
      // left and 8-byte floats, 5 entries pass and 6 fail.
      if (list_count_ > left() / each) {
        fail(token == x_token_integer_list ? "integer list of " : "float list of ",
             std::to_string(list_count_) + " entries runs past the end");
        return x_token_bad;
      }
      list_ = p_;
      p_ += list_count_ * each;
      return token;
    }
    default:
      if (x_token_is_plain(token)) return token;
      fail("unknown token ", std::to_string(token));
      return x_token_bad;
  }
  fail("truncated token ", std::to_string(token));
  return x_token_bad;
}

// Appends the list that next() found to the open object's values, so lists that follow one another
// join up. The caller has checked that an object is open. The output pointer is taken after the
// resize, which may move the values.
void binary_parser::append_list(uint16_t token) {
  std::vector<x_value>& values = builder_.values();
  size_t base = values.size();
  values.resize(base + list_count_);
  x_value* out = values.data() + base;
  const uint8_t* q = list_;
  if (token == x_token_integer_list) {
    for (uint32_t i = 0; i < list_count_; ++i, q += 4) {
      uint32_t v = static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) |
                   (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[3]) << 24);
      out[i].number = v;
      out[i].kind = x_value_kind::integer;
    }
  } else if (float_bytes_ == 4) {
    for (uint32_t i = 0; i < list_count_; ++i, q += 4) {
      float f;
      // A list can start at any byte offset, so the bytes are copied rather than read through a
      // float pointer, which would need alignment.
      std::memcpy(&f, q, 4);
      out[i].number = f;
      out[i].kind = x_value_kind::real;
    }
  } else {
    for (uint32_t i = 0; i < list_count_; ++i, q += 8) {
      std::memcpy(&out[i].number, q, 8);
      out[i].kind = x_value_kind::real;
    }
  }
}

// Continues after the template name: an optional object name, an optional GUID, then the '{'. Both
// names are held as separate views, because next() replaces text_.
bool binary_parser::open_object(std::string_view template_name) {
  std::string_view object_name;
  uint16_t t = next();
  if (t == x_token_name) {
    object_name = text_;
    t = next();
  }
  if (t == x_token_guid) t = next();
  if (t != x_token_open_brace) return t == x_token_bad ? false : fail("expected '{' after ", template_name);
  return builder_.open_object(template_name, object_name);
}

bool binary_parser::read_reference() {
  std::string_view name;
  uint16_t t = next();
  bool has_name = t == x_token_name;
  if (has_name) {
    name = text_;
    t = next();
  }
  bool has_guid = t == x_token_guid;
  if (has_guid) t = next();
  // A reference needs a name, a GUID or both before its '}'. next() has already logged
  // x_token_bad, so that case gets no second message.
  if (t != x_token_close_brace || (!has_name && !has_guid))
    return t == x_token_bad ? false : fail("bad data reference in ", builder_.current_template());
  builder_.add_reference(name);
  return true;
}

// Drops a template declaration up to its matching '}'. Reading through next() steps over payloads
// whole, so bytes inside a name or GUID are not mistaken for braces.
bool binary_parser::skip_template() {
  int depth = 0;
  for (;;) {
    uint16_t t = next();
    if (t == x_token_bad) return false;
    if (t == x_token_none) return fail("file ends inside a template");
    if (t == x_token_open_brace) {
      ++depth;
    } else if (t == x_token_close_brace && --depth <= 0) {
      // A '{' makes the depth 1 and its '}' brings it back to 0, which ends the template; a '}'
      // before any '{' gives -1 and fails.
      return depth == 0 ? true : fail("unbalanced '}' in a template");
    }
  }
}

// Succeeds when the body ends with no object open; an empty body therefore gives an empty tree.
bool binary_parser::run() {
  for (;;) {
    uint16_t t = next();
    switch (t) {
      case x_token_none:
        if (builder_.inside_object()) return fail("file ends inside ", builder_.current_template());
        return true;
      case x_token_bad:
        return false;
      case x_token_template:
        if (builder_.inside_object()) return fail("template inside ", builder_.current_template());
        if (!skip_template()) return false;
        break;
      case x_token_name:
        if (!open_object(text_)) return false;
        break;
      case x_token_integer:
        if (!builder_.inside_object()) return fail("value outside any object");
        // A double holds any 32-bit unsigned integer exactly.
        builder_.values().push_back(x_value{static_cast<double>(integer_), 0, x_value_kind::integer});
        break;
      case x_token_integer_list:
      case x_token_float_list:
        if (!builder_.inside_object()) return fail("value outside any object");
        append_list(t);
        break;
      case x_token_string:
        if (!builder_.inside_object()) return fail("string outside any object");
        builder_.add_string(text_);
        break;
      // open_object() consumes the '{' of an object, so one that arrives here starts a reference.
      case x_token_open_brace:
        if (!builder_.inside_object()) return fail("'{' outside any object");
        if (!read_reference()) return false;
        break;
      case x_token_close_brace:
        if (!builder_.close_object()) return fail("unbalanced '}'");
        break;
      case x_token_guid:
      case x_token_comma:
      case x_token_semicolon:
        break;
      default:
        return fail("unexpected token ", std::to_string(t));
    }
  }
}

}  // namespace

// out.header must be filled in before this call, because the parser takes the size of float list
// entries from it.
bool x_parse_binary(const uint8_t* body, size_t size, x_file& out) {
  binary_parser parser(body, size, out);
  return parser.run();
}
