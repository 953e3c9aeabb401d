// The vehicle record's construction and the crew figure record; release
// is the loader's (vehicle_load.cpp).
#include "vehicle/vehicle.h"

#include <cstring>

#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "platform/page_memory.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"

namespace {

// The block operator new handed out last on this thread: the vehicle being
// constructed there finds its recordings already zero.
thread_local const void* fresh_vehicle_pages = nullptr;

}  // namespace

void* vehicle::operator new(size_t bytes) noexcept {
  void* block = page_memory_allocate(bytes);
  fresh_vehicle_pages = block;
  return block;
}

void* vehicle::operator new(size_t bytes, const std::nothrow_t&) noexcept { return vehicle::operator new(bytes); }

void vehicle::operator delete(void* block, size_t bytes) noexcept { page_memory_free(block, bytes); }

vehicle::vehicle() {
  recordings_in_pages = fresh_vehicle_pages == this;
  fresh_vehicle_pages = nullptr;
  // On the stack or in other storage the arrays hold what was there before.
  if (!recordings_in_pages) zero_recording_arrays();
  // Every light point and every light group starts switched on.
  light_on.fill(1);
}

void vehicle::zero_recording_arrays() {
  void* const lists[] = {track_points.data(), trail_points.data(), state_records.data()};
  const size_t sizes[] = {sizeof track_points, sizeof trail_points, sizeof state_records};
  for (size_t i = 0; i < 3; ++i) {
    if (recordings_in_pages)
      page_memory_zero(lists[i], sizes[i]);
    else
      std::memset(lists[i], 0, sizes[i]);
  }
}

vehicle::~vehicle() { release(); }

crew_member::~crew_member() {
  if (model) delete_shierarchy(model);
}
