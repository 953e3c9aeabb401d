#pragma once
// Port numbers as people and peers write them.
#include <cstdint>

// A port text is 1 to 5 decimal digits and nothing else, of value 1 to
// 65535; anything else is no port (a text without digits is not port 0).
bool read_port_text(const char* text, int32_t* port);

// An address a session can be joined at: a dotted IPv4 address (four
// numbers 0 to 255) or a host name (labels of letters, digits and inner
// hyphens, the last one not all digits).
bool is_session_address(const char* text);
