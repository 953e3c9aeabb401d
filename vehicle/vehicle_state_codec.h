#pragma once
// The bytes of a `vehicle_state_record` as replay files and netplay message
// 17 carry them: 132 bytes, little-endian, each field at its fixed offset,
// floats by their bit patterns. Field by field, never by copying the
// record, so the layout holds whatever the compiler does with the struct.
// Byte 115 is reserved: written as 0 and ignored on reading.
#include <cstddef>
#include <cstdint>

#include "vehicle/vehicle_state_record.h"

constexpr size_t vehicle_state_record_bytes = 132;

void encode_state_record(const vehicle_state_record& r, uint8_t* out);
// `in` holds at least 132 bytes.
vehicle_state_record decode_state_record(const uint8_t* in);
