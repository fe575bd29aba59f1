#pragma once
// RefPtr: the holder of one reference to a reference-counted object (RefCountedClass).
//
//   RefPtr<T> p(raw)            takes the object and adds a reference (null allowed).
//   RefPtr<T>::Adopt(raw)       takes the object without adding one: the creation reference passes to
//                               the holder (use right after `new`).
//   copy / assignment           add a reference to the new object before releasing the old one, so
//                               assigning a holder to itself keeps the count as it was.
//   = nullptr, destruction      release the held reference.
//   Peek                        the raw pointer, without touching the count.
//   *p, p->                     the object. Using an empty holder is reported ("0 != Referent") and
//                               then raised as a fatal error (a thrown WideStringClass), never
//                               followed through the null pointer.

#include <cstddef>
#include <utility>

#include "Qflib/refcount.h"

// Reports the use of an empty holder and throws the fatal error. Does not return.
[[noreturn]] void RefPtr_Null_Dereference();

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  explicit RefPtr(T* referent) : Referent(referent) {
    if (Referent != nullptr) Referent->Add_Ref();
  }
  RefPtr(const RefPtr& other) : Referent(other.Referent) {
    if (Referent != nullptr) Referent->Add_Ref();
  }
  template <class U>
  RefPtr(const RefPtr<U>& other) : Referent(other.Peek()) {
    if (Referent != nullptr) Referent->Add_Ref();
  }
  RefPtr(RefPtr&& other) noexcept : Referent(other.Referent) { other.Referent = nullptr; }
  ~RefPtr() {
    if (Referent != nullptr) Referent->Release_Ref();
    Referent = nullptr;
  }

  // A holder of an object whose creation reference it takes over.
  static RefPtr Adopt(T* referent) {
    RefPtr p;
    p.Referent = referent;
    return p;
  }

  RefPtr& operator=(const RefPtr& other) {
    T* referent = other.Referent;
    if (referent != nullptr) referent->Add_Ref();
    if (Referent != nullptr) Referent->Release_Ref();
    Referent = referent;
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (&other != this) {
      T* old = Referent;
      Referent = other.Referent;
      other.Referent = nullptr;
      if (old != nullptr) old->Release_Ref();
    }
    return *this;
  }
  RefPtr& operator=(std::nullptr_t) {
    T* old = Referent;
    Referent = nullptr;
    if (old != nullptr) old->Release_Ref();
    return *this;
  }

  T* Peek() const { return Referent; }
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  explicit operator bool() const { return Referent != nullptr; }
  bool operator==(const RefPtr& other) const { return Referent == other.Referent; }
  bool operator==(const T* other) const { return Referent == other; }
  bool operator==(std::nullptr_t) const { return Referent == nullptr; }

 private:
  T* Checked() const {
    if (Referent == nullptr) RefPtr_Null_Dereference();
    return Referent;
  }

  T* Referent = nullptr;
};
