#pragma once
// The creation and deletion functions of the frame kinds, in one form:
// allocation that reports failure instead of throwing, the new frame owned
// (its parent deletes it), attached to a parent when one is given.
#include <new>

#include "platform/result.h"
#include "scene_graph/frame.h"

// A new unattached frame of this kind, marked owned; E_FAIL when allocation
// fails (*out null).
template <class kind>
hresult new_owned_frame(kind** out) {
  *out = new (std::nothrow) kind;
  if (!*out) return E_FAIL;
  (*out)->owned = true;
  return S_OK;
}

// The same, attached (owning) to `parent` when given.
template <class kind>
hresult create_owned_frame(frame* parent, kind** out) {
  hresult r = new_owned_frame(out);
  if (r == S_OK && parent) parent->add_child(*out);
  return r;
}

// Detaches, releases and destroys the frame, owned or not, and nulls the
// reference; S_OK for a null one too.
template <class kind>
hresult delete_owned_frame(kind*& ref) {
  frame* f = ref;
  delete_frame(f);
  ref = nullptr;
  return S_OK;
}
