// The recordings' 1.5 MB in a vehicle made by `new` take memory only where
// something has been recorded: construction and clearing leave the pages
// untouched, yet every entry reads as zero, as it does in a vehicle built in
// used storage, and the recorder fills both kinds alike.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "support_world.h"
#include "vehicle/vehicle_presentation.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECORDING_PAGES_IN_SANITIZER_HEAP 1
#endif
#endif

namespace {

class recording_pages : public world_test {};

// Pages of [data, data + bytes) that hold memory, found without reading them
// (a read would bring in a page where the system has no shared zero page).
int resident_pages(const void* data, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
  std::vector<unsigned char> in((end - start + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0) return -1;
  int n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

bool all_zero(const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i]) return false;
  return true;
}

bool recordings_zero(const vehicle& v) {
  return all_zero(v.track_points.data(), sizeof v.track_points) &&
         all_zero(v.trail_points.data(), sizeof v.trail_points) &&
         all_zero(v.state_records.data(), sizeof v.state_records);
}

// Resident pages of the three arrays together.
int recording_pages_held(const vehicle& v) {
  return resident_pages(v.track_points.data(), sizeof v.track_points) +
         resident_pages(v.trail_points.data(), sizeof v.trail_points) +
         resident_pages(v.state_records.data(), sizeof v.state_records);
}

// Writes into every entry, past the counts too, as a drop of the oldest
// entries leaves copies behind the count.
void scribble(vehicle& v) {
  std::memset(static_cast<void*>(v.track_points.data()), 0x5a, sizeof v.track_points);
  std::memset(static_cast<void*>(v.trail_points.data()), 0x5a, sizeof v.trail_points);
  std::memset(static_cast<void*>(v.state_records.data()), 0x5a, sizeof v.state_records);
  v.track_count = v.trail_point_count = v.record_count = 9201;
}

}  // namespace

TEST_F(recording_pages, a_new_vehicle_holds_no_recording_pages_yet_reads_zero_and_so_after_clearing) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->recordings_in_pages);
  // Only the pages the arrays share with the fields around them.
  EXPECT_LE(recording_pages_held(*v), 6);
  EXPECT_EQ(v->state_records[4800].time, 0);

  scribble(*v);
  EXPECT_GE(recording_pages_held(*v), 300);
  v->clear_recordings();
  EXPECT_LE(recording_pages_held(*v), 6) << "cleared pages are handed back";
  EXPECT_EQ(v->record_count, 0);
  EXPECT_TRUE(recordings_zero(*v));

  // Deleting the vehicle gives its pages back to the system. Under the
  // address sanitizer the block is its heap's, which keeps the range
  // reserved for a while: the pages are dropped but stay mapped.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* const inside = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(v->state_records.data() + 4800) & ~(page - 1));
  v.reset();
  unsigned char in = 0;
#if defined(__SANITIZE_ADDRESS__) || defined(RECORDING_PAGES_IN_SANITIZER_HEAP)
  ASSERT_EQ(mincore(inside, page, &in), 0);
  EXPECT_EQ(in & 1, 0);
#else
  EXPECT_EQ(mincore(inside, page, &in), -1);
  EXPECT_EQ(errno, ENOMEM);
#endif
}

TEST_F(recording_pages, a_vehicle_in_used_storage_starts_and_clears_to_zero) {
  // Storage that held something else: the constructor has to write the zeros.
  void* storage = ::operator new(sizeof(vehicle), std::align_val_t{alignof(vehicle)});
  std::memset(storage, 0xa5, sizeof(vehicle));
  vehicle* v = ::new (storage) vehicle;
  EXPECT_FALSE(v->recordings_in_pages);
  EXPECT_TRUE(recordings_zero(*v));
  EXPECT_EQ(v->record_count, 0);
  scribble(*v);
  v->clear_recordings();
  EXPECT_TRUE(recordings_zero(*v));
  v->~vehicle();
  ::operator delete(storage, std::align_val_t{alignof(vehicle)});
}

TEST_F(recording_pages, a_vehicle_in_pages_records_what_one_in_used_storage_records) {
  // Two boats run alike; the second clears by writing zeros, as every
  // vehicle did before the pages were handed back.
  g_app.replay_time = 200;
  auto paged = make_vehicle(vehicle_boat, 0, 0, 0);
  auto written = make_vehicle(vehicle_boat, 0, 0, 0);
  written->recordings_in_pages = false;
  const int32_t start = g_world.now_ms;
  for (int round = 0; round < 2; ++round) {
    for (vehicle* v : {paged.get(), written.get()}) {
      v->horn_event = 1;
      v->clear_recordings();
      g_world.now_ms = start;
      run(*v, 12.0f, 0.02f);
    }
    ASSERT_GT(paged->record_count, 50);
    EXPECT_EQ(paged->record_count, written->record_count);
    EXPECT_EQ(paged->track_count, written->track_count);
    EXPECT_EQ(paged->trail_point_count, written->trail_point_count);
    EXPECT_EQ(std::memcmp(paged->state_records.data(), written->state_records.data(), sizeof paged->state_records), 0);
    EXPECT_EQ(std::memcmp(paged->track_points.data(), written->track_points.data(), sizeof paged->track_points), 0);
    EXPECT_EQ(std::memcmp(paged->trail_points.data(), written->trail_points.data(), sizeof paged->trail_points), 0);
  }
}
