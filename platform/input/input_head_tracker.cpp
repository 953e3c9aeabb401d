// No head-tracker client exists on Linux; only a stand-in set by a test is
// ever found.
#include <cstdio>
#include <cstring>

#include "platform/input/head_tracker.h"

struct head_tracker_library {
  const head_tracker_client* client;
};

namespace {

const head_tracker_client* stand_in = nullptr;
head_tracker_library stand_in_library{nullptr};

}  // namespace

// The folder is emptied before the checks, so an answer of 1 still leaves a terminated string
// whenever there is room for one.
int head_tracker_locate(char* folder, size_t size) {
  if (folder && size > 0) folder[0] = 0;
  if (!stand_in || !folder || size == 0) return 1;
  std::snprintf(folder, size, "%s", stand_in->folder ? stand_in->folder : "");
  return 0;
}

// Accepts only the current client's full folder name, so one cut short by a small buffer in
// head_tracker_locate does not match. The result is one shared static record that the caller must
// not free; it keeps its client until the next successful load, even if head_tracker_set_client
// changes stand_in.
head_tracker_library* head_tracker_load(const char* folder) {
  if (!stand_in || !folder || std::strcmp(folder, stand_in->folder ? stand_in->folder : "") != 0) return nullptr;
  stand_in_library.client = stand_in;
  return &stand_in_library;
}

head_tracker_export head_tracker_find_export(head_tracker_library* library, const char* name) {
  if (!library || !library->client || !library->client->find_export || !name) return nullptr;
  return library->client->find_export(name);
}

const head_tracker_signature& head_tracker_expected_signature() {
  static const head_tracker_signature none{};
  return none;
}

uint16_t head_tracker_profile_id() { return 0; }

void head_tracker_set_client(const head_tracker_client* client) { stand_in = client; }
