#pragma once
// The array templates of the program.
//
//   FixedVectorClass<T>     an array of fixed size whose elements may live in caller storage (then
//                           the vector does not own them) or in a block of its own.
//   GrowableVectorClass<T>  the fixed vector with an active count: Add appends and, when the array is
//                           full, grows it by the growth step (10 unless set). A vector over caller
//                           storage cannot grow.
//   DynamicArrayClass<T>    a simpler growable array {elements, capacity, count}: a full array grows
//                           to the largest of the request, capacity + 4 and capacity + capacity / 4.
//   SharedArrayClass<T>     a reference-counted array of plain values shared by several owners; an
//                           owner about to change a shared one first takes a copy (Unshare_Array).
//   CrcSharedArrayClass<T>  the same with a CRC of the contents (0xFFFFFFFF until an owner takes it),
//                           by which owners pool equal arrays.
//
// Elements are copied by assignment. Indexes given to operator[] must lie inside the array. Element
// types without operator== may be used: their vectors compare equal only to themselves, and searching
// by value finds nothing.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Qflib/crc.h"
#include "Qflib/refcount.h"

// ---------------------------------------------------------------------------------------------------

template <class T>
class FixedVectorClass {
 public:
  // count 0 leaves no block; with caller storage the vector uses it without owning it.
  explicit FixedVectorClass(int count = 0, T* storage = nullptr) {
    if (count > 0) {
      if (storage != nullptr) {
        Vector = storage;
      } else {
        Vector = new T[count];
        IsAllocated = true;
      }
      VectorMax = count;
    }
    IsValid = true;
  }
  // A copy owns a block of its own.
  FixedVectorClass(const FixedVectorClass& other) : IsValid(true) { Copy_From(other); }
  FixedVectorClass& operator=(const FixedVectorClass& other) {
    if (&other != this) {
      Clear();
      Copy_From(other);
    }
    return *this;
  }
  virtual ~FixedVectorClass() { Free_Block(); }

  // Equal counts and every element equal.
  virtual bool operator==(const FixedVectorClass& other) const {
    if (VectorMax != other.VectorMax) return false;
    if constexpr (std::equality_comparable<T>) {
      for (int i = 0; i < VectorMax; ++i) {
        if (!(Vector[i] == other.Vector[i])) return false;
      }
      return true;
    } else {
      return &other == this;
    }
  }

  // Gives the vector `count` elements, keeping the first min(count, old count). Count 0 clears.
  // With caller storage the vector uses it and does not own it. False when there is no block.
  virtual bool Resize(int count, T* storage = nullptr) {
    if (count == 0) {
      Clear();
      return true;
    }
    if (count < 0) return false;
    IsValid = false;
    T* block = storage != nullptr ? storage : new T[count];
    IsValid = true;
    if (Vector != nullptr && block != Vector) {
      const int keep = std::min(count, VectorMax);
      for (int i = 0; i < keep; ++i) block[i] = Vector[i];
      if (IsAllocated) delete[] Vector;
    }
    Vector = block;
    VectorMax = count;
    IsAllocated = storage == nullptr;
    return true;
  }

  // Frees an owned block; the vector has no elements afterwards.
  virtual void Clear() {
    Free_Block();
    Vector = nullptr;
    VectorMax = 0;
    IsAllocated = false;
  }

  // The index of the first element equal to the value, or -1 (0 while a resize is under way).
  virtual int ID(const T& object) const {
    if (!IsValid) return 0;
    if constexpr (std::equality_comparable<T>) {
      for (int i = 0; i < VectorMax; ++i) {
        if (Vector[i] == object) return i;
      }
    }
    return -1;
  }
  // The index of the element the pointer addresses; -1 for a pointer outside the array.
  virtual int ID(const T* pointer) const {
    if (!IsValid) return 0;
    if (Vector == nullptr || pointer < Vector || pointer >= Vector + VectorMax) return -1;
    return static_cast<int>(pointer - Vector);
  }

  T& operator[](int index) { return Vector[index]; }
  const T& operator[](int index) const { return Vector[index]; }
  int Length() const { return VectorMax; }
  bool Is_Allocated() const { return IsAllocated; }

 protected:
  T* Vector = nullptr;
  int32_t VectorMax = 0;
  bool IsValid = false;
  bool IsAllocated = false;

 private:
  void Free_Block() {
    if (IsAllocated) delete[] Vector;
    IsAllocated = false;
  }
  void Copy_From(const FixedVectorClass& other) {
    Vector = nullptr;
    VectorMax = 0;
    IsAllocated = false;
    if (other.VectorMax > 0) {
      Vector = new T[other.VectorMax];
      IsAllocated = true;
      VectorMax = other.VectorMax;
      for (int i = 0; i < VectorMax; ++i) Vector[i] = other.Vector[i];
    }
  }
};

// ---------------------------------------------------------------------------------------------------

template <class T>
class GrowableVectorClass : public FixedVectorClass<T> {
  using Base = FixedVectorClass<T>;

 public:
  static constexpr int DEFAULT_GROWTH_STEP = 10;

  explicit GrowableVectorClass(int count = 0, T* storage = nullptr) : Base(count, storage) {}
  GrowableVectorClass(const GrowableVectorClass& other)
      : Base(other), ActiveCount(other.ActiveCount), GrowthStep(other.GrowthStep) {}
  GrowableVectorClass& operator=(const GrowableVectorClass& other) {
    if (&other != this) {
      Base::operator=(other);
      ActiveCount = other.ActiveCount;
      GrowthStep = other.GrowthStep;
    }
    return *this;
  }
  ~GrowableVectorClass() override = default;

  // As the fixed vector; the active count is cut to the new size.
  bool Resize(int count, T* storage = nullptr) override {
    if (!Base::Resize(count, storage)) return false;
    if (ActiveCount > this->VectorMax) ActiveCount = this->VectorMax;
    return true;
  }

  void Clear() override {
    ActiveCount = 0;
    Base::Clear();
  }

  // Searches the active elements only.
  int ID(const T& object) const override {
    if (!this->IsValid) return 0;
    if constexpr (std::equality_comparable<T>) {
      for (int i = 0; i < ActiveCount; ++i) {
        if (this->Vector[i] == object) return i;
      }
    }
    return -1;
  }
  int ID(const T* pointer) const override { return Base::ID(pointer); }

  // Appends the element, growing the array by the growth step when it is full. False when it cannot
  // grow: caller storage, or a growth step below 1.
  bool Add(const T& object) {
    if (ActiveCount >= this->VectorMax) {
      if (!this->IsAllocated && this->VectorMax != 0) return false;
      if (GrowthStep < 1) return false;
      const T copy = object;  // the element may lie inside the block that is about to move
      if (!Resize(this->VectorMax + GrowthStep)) return false;
      this->Vector[ActiveCount++] = copy;
      return true;
    }
    this->Vector[ActiveCount++] = object;
    return true;
  }

  // Inserts the element at the index (0..count), moving the following ones up.
  bool Insert(int index, const T& object) {
    if (index < 0 || index > ActiveCount) return false;
    const T copy = object;
    if (!Add(copy)) return false;
    for (int i = ActiveCount - 1; i > index; --i) this->Vector[i] = this->Vector[i - 1];
    this->Vector[index] = copy;
    return true;
  }

  // Removes the first active element equal to the value, moving the following ones down.
  bool Delete(const T& object) {
    const int index = ID(object);
    if (index < 0 || index >= ActiveCount) return false;
    return Delete_Index(index);
  }

  // Removes the element at the index, moving the following ones down.
  bool Delete_Index(int index) {
    if (index < 0 || index >= ActiveCount) return false;
    --ActiveCount;
    for (int i = index; i < ActiveCount; ++i) this->Vector[i] = this->Vector[i + 1];
    return true;
  }

  // No active elements; with `release` the block is freed as well.
  void Delete_All(bool release = true) {
    if (release) {
      Clear();
    } else {
      ActiveCount = 0;
    }
  }

  int Count() const { return ActiveCount; }
  void Set_Growth_Step(int step) { GrowthStep = step; }
  int Growth_Step() const { return GrowthStep; }

 protected:
  int32_t ActiveCount = 0;
  int32_t GrowthStep = DEFAULT_GROWTH_STEP;
};

// ---------------------------------------------------------------------------------------------------

template <class T>
class DynamicArrayClass {
 public:
  explicit DynamicArrayClass(int count = 0) {
    if (count > 0) {
      Array = new T[count];
      Capacity_ = count;
    }
  }
  DynamicArrayClass(const DynamicArrayClass& other) { Copy_From(other); }
  DynamicArrayClass& operator=(const DynamicArrayClass& other) {
    if (&other != this) {
      Resize(0);
      Copy_From(other);
    }
    return *this;
  }
  virtual ~DynamicArrayClass() { delete[] Array; }

  // Gives the array `count` places, keeping the elements that fit; below 1 frees the block.
  virtual void Resize(int count) {
    if (count == Capacity_) return;
    if (count < 1) {
      delete[] Array;
      Array = nullptr;
      Capacity_ = 0;
      Count_ = 0;
      return;
    }
    T* block = new T[count];
    const int keep = std::min(count, Capacity_);
    for (int i = 0; i < keep; ++i) block[i] = Array[i];
    delete[] Array;
    Array = block;
    Capacity_ = count;
    if (Count_ > count) Count_ = count;
  }

  // Gives the array more places without keeping the elements (only when count is larger than the
  // capacity); the element count becomes 0.
  virtual void Uninitialized_Resize(int count) {
    if (count <= Capacity_ || count <= 0) return;
    delete[] Array;
    Array = new T[count];
    Capacity_ = count;
    Count_ = 0;
  }

  // Grows to the largest of the request, capacity + 4 and capacity + capacity / 4.
  void Grow(int requested) {
    const int grown = std::max({requested, Capacity_ + 4, Capacity_ + Capacity_ / 4});
    Resize(grown);
  }

  // Appends the element, growing a full array first.
  bool Add(const T& object) {
    if (Count_ >= Capacity_) {
      const T copy = object;
      Grow(Count_ + 1);
      if (Count_ >= Capacity_) return false;
      Array[Count_++] = copy;
      return true;
    }
    Array[Count_++] = object;
    return true;
  }

  // Removes the element at the index, moving the following ones down; the array shrinks to its
  // count when that falls below a quarter of the capacity.
  bool Delete(int index) {
    if (index < 0 || index >= Count_) return false;
    --Count_;
    for (int i = index; i < Count_; ++i) Array[i] = Array[i + 1];
    if (Count_ < Capacity_ / 4) Resize(Count_);
    return true;
  }

  // Count 0; with `release` (and a capacity of 4 or more) the block is freed as well.
  void Delete_All(bool release = true) {
    Count_ = 0;
    if (release && Capacity_ / 4 >= 1) Resize(0);
  }

  // Sets the element count after the caller filled the places itself (clamped to the capacity).
  void Set_Count(int count) { Count_ = std::clamp(count, 0, Capacity_); }

  T& operator[](int index) { return Array[index]; }
  const T& operator[](int index) const { return Array[index]; }
  T* Get_Array() { return Array; }
  const T* Get_Array() const { return Array; }
  int Count() const { return Count_; }
  int Capacity() const { return Capacity_; }

 protected:
  T* Array = nullptr;
  int32_t Capacity_ = 0;
  int32_t Count_ = 0;

 private:
  void Copy_From(const DynamicArrayClass& other) {
    Array = nullptr;
    Capacity_ = 0;
    Count_ = 0;
    if (other.Capacity_ > 0) {
      Array = new T[other.Capacity_];
      Capacity_ = other.Capacity_;
      for (int i = 0; i < other.Count_; ++i) Array[i] = other.Array[i];
      Count_ = other.Count_;
    }
  }
};

// ---------------------------------------------------------------------------------------------------

template <class T>
class SharedArrayClass : public RefCountedClass {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "shared arrays hold plain values");

 public:
  // One reference for the creator; the elements are not initialised (the creator fills them). When
  // no memory can be had the array is empty (null elements, count 0).
  explicit SharedArrayClass(int count) { Allocate(count); }
  // A new array with a block of its own holding a copy of the elements (copy before a change).
  SharedArrayClass(const SharedArrayClass& other) : RefCountedClass(other) {
    Allocate(other.Count);
    if (Array != nullptr && other.Array != nullptr) {
      std::memcpy(static_cast<void*>(Array), other.Array, sizeof(T) * static_cast<size_t>(Count));
    }
  }
  SharedArrayClass& operator=(const SharedArrayClass&) = delete;
  ~SharedArrayClass() override {
    ::operator delete(Array);
    Array = nullptr;
  }

  T& operator[](int index) { return Array[index]; }
  const T& operator[](int index) const { return Array[index]; }

  T* Array = nullptr;
  int32_t Count = 0;

 private:
  void Allocate(int count) {
    if (count <= 0) return;
    Array = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(count), std::nothrow));
    Count = Array != nullptr ? count : 0;
  }
};

template <class T>
class CrcSharedArrayClass : public SharedArrayClass<T> {
 public:
  static constexpr uint32_t NO_CRC = 0xFFFFFFFFu;

  explicit CrcSharedArrayClass(int count) : SharedArrayClass<T>(count) {}
  // The copy has the same contents, and so the same CRC.
  CrcSharedArrayClass(const CrcSharedArrayClass& other) : SharedArrayClass<T>(other), CRC(other.CRC) {}

  // Takes the CRC of the contents as they are now.
  uint32_t Compute_CRC() {
    CRC = CRC_Memory(this->Array, sizeof(T) * static_cast<size_t>(this->Count), 0);
    return CRC;
  }

  uint32_t CRC = NO_CRC;
};

// Before an owner changes a shared array: when others hold it too, the owner's reference moves to a
// copy of its own. Returns the array to change (null stays null).
template <class ArrayT>
ArrayT* Unshare_Array(ArrayT*& array) {
  if (array != nullptr && array->Num_Refs() > 1) {
    ArrayT* copy = new ArrayT(*array);
    array->Release_Ref();
    array = copy;
  }
  return array;
}
