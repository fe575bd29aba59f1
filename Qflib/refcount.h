#pragma once
// RefCountedClass: the reference count carried by every shared object (render objects, scenes,
// cameras, textures, materials, fonts, buffers, sounds, screens).
//
// An object is created with one reference, held by the code that created it. Add_Ref adds one;
// Release_Ref drops one, and the release that takes the count to 0 destroys the object through
// Destroy_Self (by default it deletes itself). Nobody else destroys an object while references are
// held. Counts are plain integers, used on the main thread only.

#include <cstdint>

class RefCountedClass {
 public:
  RefCountedClass() = default;
  // A copy is a new object: it starts with its own single reference.
  RefCountedClass(const RefCountedClass&) : NumRefs(1) {}
  RefCountedClass& operator=(const RefCountedClass&) { return *this; }

  // Destroys the object once its last reference is gone.
  virtual void Destroy_Self();
  virtual ~RefCountedClass();

  void Add_Ref() const { ++NumRefs; }
  void Release_Ref() const;
  int Num_Refs() const { return NumRefs; }

 private:
  mutable int32_t NumRefs = 1;
};
