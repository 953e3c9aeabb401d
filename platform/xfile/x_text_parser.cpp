// Text .x bodies ("txt ") into the data tree. One pass over the bytes; names,
// strings and numbers are views into the buffer until they are stored, and
// numbers go straight into the open object's values.
#include "platform/log.h"
#include "platform/xfile/x_internal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

// Splits the text body into tokens and feeds them to an x_tree_builder. run() pulls tokens from
// next(), which picks a path by the class of the first byte and leaves the payload in text_ or
// number_, so a caller must keep text_ before asking for the next token. Numbers are pushed
// through values_, a pointer into the open object that must be refreshed after each call that
// opens, closes or adds an object. The first error is logged with its line number and ends the
// run.
enum char_class : uint8_t { other = 0, blank, name_start, digit, number_sign, dot };

// Commas, semicolons and NUL bytes count as blanks, so "1;2;;," yields just the two numbers and
// structure comes from braces alone. Bytes from 0x80 up start names, which lets non-ASCII names
// through. Whatever is not set stays other, and next() checks it by hand.
constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (int c : {' ', '\t', '\r', '\n', '\f', '\v', ',', ';', '\0'}) t[static_cast<uint8_t>(c)] = blank;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = name_start;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = name_start;
  for (int c = 0x80; c < 0x100; ++c) t[c] = name_start;
  t['_'] = name_start;
  for (int c = '0'; c <= '9'; ++c) t[c] = digit;
  t['-'] = number_sign;
  t['+'] = number_sign;
  t['.'] = dot;
  return t;
}
constexpr std::array<uint8_t, 256> classes = make_classes();

// Digits, '-' and '.' may continue a name but not start one: "Arm-1.L" is one name, while "-1"
// goes to read_number.
inline bool is_name_char(uint8_t c) {
  uint8_t k = classes[c];
  return k == name_start || k == digit || c == '-' || c == '.';
}

// Accepts more than a valid number, such as "1-2"; read_number takes the whole run and lets
// from_chars judge it.
inline bool is_number_char(uint8_t c) {
  uint8_t k = classes[c];
  return k == digit || k == number_sign || k == dot || c == 'e' || c == 'E';
}

// Holds views into the caller's buffer, which must outlive the parser.
class text_parser {
 public:
  text_parser(const char* body, size_t size, x_file& file)
      : begin_(body), p_(body), end_(body + size), file_(file), builder_(file), real32_(file.header.float_size == 32) {}

  bool run();

 private:
  enum class token { end, name, string, number, guid, open_brace, close_brace, bad };

  token next();
  void skip_blank();
  bool read_number();
  bool fail(const char* what, std::string_view detail = {});
  bool open_object(std::string_view template_name);
  bool read_reference();
  bool skip_template();
  // values_ is null outside any object, which is how run() detects a stray number or string.
  void refresh_values() { values_ = builder_.inside_object() ? &builder_.values() : nullptr; }

  const char* begin_;
  const char* p_;
  const char* end_;
  x_file& file_;
  x_tree_builder builder_;
  bool real32_;
  std::vector<x_value>* values_ = nullptr;
  // Payload of the last token.
  std::string_view text_;
  x_value number_;
  bool number_failed_ = false;
};

bool text_parser::fail(const char* what, std::string_view detail) {
  if (number_failed_) return false;  // already logged
  // Counting newlines here, on failure, spares the scanner from tracking lines as it goes.
  long line = 1 + std::count(begin_, p_, '\n');
  platform_log("x file %s: line %ld: %s%.*s", file_.label.c_str(), line, what,
               static_cast<int>(std::min<size_t>(detail.size(), 64)), detail.empty() ? "" : detail.data());
  return false;
}

void text_parser::skip_blank() {
  // Loops because blanks and further comments may follow a comment.
  for (;;) {
    while (p_ < end_ && classes[static_cast<uint8_t>(*p_)] == blank) ++p_;
    if (p_ >= end_) return;
    if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
      const void* eol = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
      p_ = eol ? static_cast<const char*>(eol) + 1 : end_;
      continue;
    }
    return;
  }
}

// A '.', 'e' or 'E' makes the value real, anything else an integer: "1" and "1.0" are stored as
// different kinds, and read_uint accepts only the first.
bool text_parser::read_number() {
  const char* start = p_;
  bool real = false;
  while (p_ < end_ && is_number_char(static_cast<uint8_t>(*p_))) {
    char c = *p_;
    real |= (c == '.' || c == 'e' || c == 'E');
    ++p_;
  }
  const char* first = start;
  // from_chars does not accept a leading '+'.
  if (*first == '+') ++first;
  std::from_chars_result r;
  if (real) {
    number_.kind = x_value_kind::real;
    if (real32_) {
      // Parsing as float first rounds to the precision the header declares, so 0.1 is stored as
      // the nearest float and not the nearest double.
      float f = 0;
      r = std::from_chars(first, p_, f);
      number_.number = f;
    } else {
      r = std::from_chars(first, p_, number_.number);
    }
  } else {
    number_.kind = x_value_kind::integer;
    int64_t i = 0;
    r = std::from_chars(first, p_, i);
    number_.number = static_cast<double>(i);
  }
  // The whole run must be consumed: "1-2" stops at the '-' and fails. Values out of range for the
  // type fail here too.
  if (r.ec != std::errc() || r.ptr != p_ || first == p_) {
    p_ = start;
    fail("bad number ", std::string_view(start, static_cast<size_t>(std::min<ptrdiff_t>(end_ - start, 24))));
    // Set after the call to fail(), which stays silent once the flag is up.
    number_failed_ = true;
    return false;
  }
  return true;
}

// A bad token has already been logged, so callers return false without a second message.
text_parser::token text_parser::next() {
  skip_blank();
  if (p_ >= end_) return token::end;
  uint8_t c = static_cast<uint8_t>(*p_);
  switch (classes[c]) {
    case name_start: {
      const char* start = p_++;
      while (p_ < end_ && is_name_char(static_cast<uint8_t>(*p_))) ++p_;
      text_ = std::string_view(start, static_cast<size_t>(p_ - start));
      return token::name;
    }
    case digit:
    case number_sign:
    case dot:
      return read_number() ? token::number : token::bad;
    default:
      break;
  }
  if (c == '{') {
    ++p_;
    return token::open_brace;
  }
  if (c == '}') {
    ++p_;
    return token::close_brace;
  }
  if (c == '"' || c == '<') {
    char close = c == '"' ? '"' : '>';
    const char* start = p_ + 1;
    // The first closing mark ends the string or GUID. There are no escapes, and a line break
    // inside is kept.
    const void* stop = std::memchr(start, close, static_cast<size_t>(end_ - start));
    if (!stop) {
      fail(c == '"' ? "unterminated string" : "unterminated GUID");
      return token::bad;
    }
    text_ = std::string_view(start, static_cast<size_t>(static_cast<const char*>(stop) - start));
    p_ = static_cast<const char*>(stop) + 1;
    return c == '"' ? token::string : token::guid;
  }
  fail("unexpected character ", std::string_view(p_, 1));
  return token::bad;
}

// Reads the rest of "Template [name] [<guid>] {"; the GUID is dropped.
bool text_parser::open_object(std::string_view template_name) {
  std::string_view object_name;
  token t = next();
  if (t == token::name) {
    object_name = text_;
    t = next();
  }
  if (t == token::guid) t = next();
  if (t != token::open_brace) {
    if (t == token::bad) return false;
    return fail("expected '{' after ", template_name);
  }
  if (!builder_.open_object(template_name, object_name)) return false;
  refresh_values();
  return true;
}

// After '{' inside an object: "{ name }", "{ name <guid> }" or "{ <guid> }".
bool text_parser::read_reference() {
  std::string_view name;
  token t = next();
  if (t == token::name) {
    name = text_;
    t = next();
  }
  bool has_guid = t == token::guid;
  if (has_guid) t = next();
  // "{ }" is refused: a reference needs a name, a GUID or both. With a GUID alone the name passed
  // on is empty.
  if (t != token::close_brace || (name.empty() && !has_guid)) {
    if (t == token::bad) return false;
    return fail("bad data reference in ", builder_.current_template());
  }
  builder_.add_reference(name);
  return true;
}

// template Name { <guid> members [restrictions] }: skipped up to its closing brace.
bool text_parser::skip_template() {
  token t = next();
  if (t != token::name) return t == token::bad ? false : fail("template without a name");
  std::string_view name = text_;
  skip_blank();
  // The brace is only looked at, so the loop below counts it as depth 1 and stops at its match.
  if (p_ >= end_ || *p_ != '{') return fail("expected '{' after template ", name);
  int depth = 0;
  while (p_ < end_) {
    char c = *p_;
    // Comments are stepped over whole, so braces inside them do not change the depth.
    if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
      skip_blank();
      continue;
    }
    ++p_;
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return true;
    }
  }
  return fail("file ends inside template ", name);
}

bool text_parser::run() {
  for (;;) {
    token t = next();
    switch (t) {
      case token::end:
        if (builder_.inside_object()) return fail("file ends inside ", builder_.current_template());
        return true;
      case token::bad:
        return false;
      case token::name:
        // "template" is a keyword at the top level only; inside an object any name opens a child
        // object.
        if (!builder_.inside_object() && text_ == "template") {
          if (!skip_template()) return false;
        } else if (!open_object(text_)) {
          return false;
        }
        break;
      case token::number:
        if (!values_) return fail("value outside any object");
        values_->push_back(number_);
        break;
      case token::string:
        if (!values_) return fail("string outside any object");
        builder_.add_string(text_);
        break;
      case token::guid:
        break;  // a Guid member or a stray identifier: nothing the model reads
      case token::open_brace:
        if (!builder_.inside_object()) return fail("'{' outside any object");
        if (!read_reference()) return false;
        // The reference is a new entry of the object list, which may have
        // moved the open object's values.
        refresh_values();
        break;
      case token::close_brace:
        if (!builder_.close_object()) return fail("unbalanced '}'");
        // Closing changes which object is open, so later numbers must go to the enclosing one, or
        // be refused if there is none.
        refresh_values();
        break;
    }
  }
}

}  // namespace

bool x_parse_text(const char* body, size_t size, x_file& out) {
  // The constructor reads the float size from out.header, so the header must be filled in before
  // this call.
  text_parser parser(body, size, out);
  return parser.run();
}
