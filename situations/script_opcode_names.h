#pragma once
// The command word of each script opcode, as a listing shows a program
// that was built in memory rather than read from a file.
#include <cstdint>

// The first word the loader knows the opcode by; "[unknown]" for any other.
const char* script_opcode_name(int32_t opcode);
