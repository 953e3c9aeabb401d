#pragma once
// The head-tracker client interface: a client library that the system
// names by its folder, loaded from there and asked for its exports by name.
//
// On Linux there is no such client: the locate step answers 1 (nothing
// names a folder), so nothing is ever loaded and no head tracking happens.
// The layer holds no signature texts and no profile number: the texts it
// expects are empty and the number is 0, so only a stand-in client made by a
// test (head_tracker_set_client) passes the signature check.
#include <cstddef>
#include <cstdint>

struct win_window;

// The two texts a client answers its signature call with.
struct head_tracker_signature {
  char library_text[200];
  char program_text[200];
};

// The head pose record the client fills. The program reads 32-bit floats at
// fixed offsets in it: pitch at byte 12, yaw at byte 16.
struct head_tracker_data {
  uint8_t bytes[64];
};

// The exports, each returning 0 on success.
using head_tracker_get_signature = int (*)(head_tracker_signature* signature);
using head_tracker_register_window = int (*)(win_window* window);
using head_tracker_plain_call = int (*)();
using head_tracker_register_profile = int (*)(uint16_t profile);
using head_tracker_query_version = int (*)(uint16_t* version);
using head_tracker_request_data = int (*)(uint16_t mask);
using head_tracker_get_data = int (*)(head_tracker_data* data);

// An export as found by name; called after a cast to its own type above.
using head_tracker_export = void (*)();

// A loaded client library.
struct head_tracker_library;

// A client that stands in for the system's: the folder the locate step
// names and the lookup of its exports (null for a missing one).
struct head_tracker_client {
  const char* folder;
  head_tracker_export (*find_export)(const char* name);
};

// 0 with the client's folder (always terminated) when the system names one,
// 1 when it does not.
int head_tracker_locate(char* folder, size_t size);
// Loads the client library from its folder; null when it does not load.
head_tracker_library* head_tracker_load(const char* folder);
head_tracker_export head_tracker_find_export(head_tracker_library* library, const char* name);
// The signature texts a client must answer with, and the program's profile
// number: none held, so empty texts and 0.
const head_tracker_signature& head_tracker_expected_signature();
uint16_t head_tracker_profile_id();

// Puts a stand-in client in place of the system's (null: none again).
void head_tracker_set_client(const head_tracker_client* client);
