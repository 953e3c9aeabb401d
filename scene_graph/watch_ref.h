#pragma once
// Pointers held by someone who does not own what they point at.
//
// A frame, a weapon or a vehicle has one owner that deletes it (a parent
// frame, a vehicle, a page), but others keep pointing at it: a weapon at its
// aim and at the frames it hangs under a carrier, the camera at the frame it
// chases, the design lists at what is selected, a page at what it shows. A
// scenery change, an unload or a vehicle's release deletes the owner and with
// it the record, whoever else still points at it.
//
// Such a holder keeps a `watch_ref` instead of a plain pointer. The record
// carries a `watch_list` of the references to it and, first thing in its
// destructor, lets them go: each reads null from then on. The holder tests
// its reference before use and never deletes through a null one, so neither
// a write into freed memory nor a second delete can follow.
//
// A reference costs four pointers and is linked into its record's list while
// it points at something; copying one makes a second reference to the same
// record. Main thread only, like the records themselves.
#include <cstddef>

class watch_list;

// The untyped part of a reference: its place in the record's list.
class watch_link {
 public:
  watch_link() = default;
  watch_link(const watch_link&) = delete;
  watch_link& operator=(const watch_link&) = delete;
  ~watch_link() { unlink(); }

 protected:
  void* target_ = nullptr;
  void link(watch_list& list, void* target);
  void unlink();
  // Points where `other` points, without knowing the record's type.
  void link_as(const watch_link& other) {
    if (other.target_ == target_) return;
    unlink();
    if (other.list_) link(*other.list_, other.target_);
  }

 private:
  friend class watch_list;
  watch_list* list_ = nullptr;
  watch_link* previous_ = nullptr;
  watch_link* next_ = nullptr;
};

// The references to one record. The record's destructor calls `let_go`
// before it takes anything apart; the list's own destructor does it again
// for records that do not.
class watch_list {
 public:
  watch_list() = default;
  watch_list(const watch_list&) = delete;
  watch_list& operator=(const watch_list&) = delete;
  ~watch_list() { let_go(); }

  // Every reference to the record reads null from now on.
  void let_go();
  bool watched() const { return first_ != nullptr; }

 private:
  friend class watch_link;
  watch_link* first_ = nullptr;
};

inline void watch_link::link(watch_list& list, void* target) {
  target_ = target;
  list_ = &list;
  previous_ = nullptr;
  next_ = list.first_;
  if (next_) next_->previous_ = this;
  list.first_ = this;
}

inline void watch_link::unlink() {
  if (!list_) return;
  if (previous_)
    previous_->next_ = next_;
  else
    list_->first_ = next_;
  if (next_) next_->previous_ = previous_;
  target_ = nullptr;
  list_ = nullptr;
  previous_ = next_ = nullptr;
}

inline void watch_list::let_go() {
  while (first_) first_->unlink();
}

// A reference to a record of type T, which has a `watch_list watchers`
// member. It reads like the plain pointer it replaces.
template <class T>
class watch_ref : private watch_link {
 public:
  watch_ref() = default;
  watch_ref(std::nullptr_t) {}
  watch_ref(T* p) { reset(p); }
  watch_ref(const watch_ref& other) : watch_link() { link_as(other); }
  watch_ref& operator=(const watch_ref& other) {
    link_as(other);
    return *this;
  }
  watch_ref& operator=(T* p) {
    reset(p);
    return *this;
  }
  watch_ref& operator=(std::nullptr_t) {
    unlink();
    return *this;
  }

  void reset(T* p = nullptr) {
    if (p == get()) return;
    unlink();
    if (p) link(p->watchers, p);
  }
  T* get() const { return static_cast<T*>(target_); }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // Compared, it is the pointer it reads.
};
