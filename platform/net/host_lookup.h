#pragma once
// Looking a host name up into an IPv4 address without holding up the
// caller: the look-up runs on a thread of its own, polled until done. The
// thread is joined when the object goes; a look-up still running then
// holds the destroyer until the resolver answers, so callers keep an
// unfinished one aside until it is done rather than destroy it at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class host_lookup {
 public:
  host_lookup() = default;
  ~host_lookup();
  host_lookup(const host_lookup&) = delete;
  host_lookup& operator=(const host_lookup&) = delete;

  // Starts looking `name` up; false when a look-up already ran on this
  // object or the name is empty or too long for a host name.
  bool start(const char* name);
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Once done: whether an address was found, and the address with its
  // first octet in the lowest byte (network order in memory).
  bool found() const { return done() && found_; }
  uint32_t address() const { return done() ? address_ : 0; }

 private:
  std::thread thread_;
  std::string name_;
  std::atomic<bool> done_{false};
  bool found_ = false;
  uint32_t address_ = 0;
};

// A dotted IPv4 address ("a.b.c.d") read at once, in the same order as
// above; false for anything else.
bool parse_dotted_ipv4(const char* text, uint32_t* address);
