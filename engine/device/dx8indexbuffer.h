/*
 * Declares index buffers behind one base class, whose lock objects reach the storage through the
 * virtual Lock_Range and Unlock. The hardware kind forwards these to a Direct3D buffer, while the
 * sorting kind returns a pointer into its own array. IndexBufferLockClass works one level higher:
 * it reserves part of a shared buffer and keeps its start and count for the draw.
 */
#pragma once
// Reference-counted 16-bit index buffers: hardware and sorting kinds, their locks, and the access
// objects of the shared dynamic index buffers.

#include <cstdint>
#include <memory>

#include "Qflib/refcount.h"
#include "engine/device/dx8vertexbuffer.h"
#include "platform/d3d8/d3d8.h"

class IndexBufferClass : public RefCountedClass {
 public:
  // Opens the whole buffer for writing for as long as the object lives. The buffer passed in must
  // not be null, but the array can be if the lock failed, so check it before writing.
  class WriteLockClass {
   public:
    explicit WriteLockClass(IndexBufferClass* buffer);
    ~WriteLockClass();
    WriteLockClass(const WriteLockClass&) = delete;
    WriteLockClass& operator=(const WriteLockClass&) = delete;
    unsigned short* Get_Index_Array() { return Indices; }

   private:
    IndexBufferClass* Buffer;
    unsigned short* Indices = nullptr;
  };
  // Opens only the given range; element 0 of the array is index `first` of the buffer. An empty
  // range or one past the end gives a null array.
  class RangeLockClass {
   public:
    RangeLockClass(IndexBufferClass* buffer, unsigned first, unsigned count);
    ~RangeLockClass();
    RangeLockClass(const RangeLockClass&) = delete;
    RangeLockClass& operator=(const RangeLockClass&) = delete;
    unsigned short* Get_Index_Array() { return Indices; }

   private:
    IndexBufferClass* Buffer;
    unsigned short* Indices = nullptr;
  };

  uint32_t Type() const { return type; }
  unsigned short Get_Index_Count() const { return index_count; }
  unsigned Engine_Refs() const { return engine_refs; }
  // A count separate from the reference count: it does not keep the buffer alive, and reaching 0
  // frees nothing.
  void Add_Engine_Ref() const { ++engine_refs; }
  void Release_Engine_Ref() const;

  static unsigned Get_Total_Buffer_Count();
  static unsigned Get_Total_Allocated_Indices();
  static unsigned Get_Total_Buffer_Bytes();

 protected:
  IndexBufferClass(uint32_t type, unsigned short index_count);
  ~IndexBufferClass() override;
  // Takes positions in indices, not bytes, and returns null on failure. Call Unlock only after a
  // non-null result.
  virtual unsigned short* Lock_Range(unsigned first, unsigned count, DWORD flags, bool whole) = 0;
  virtual void Unlock() = 0;

 private:
  mutable unsigned engine_refs = 0;
  // Fixed at construction, so the destructor takes off the totals exactly what the constructor
  // added.
  unsigned short index_count;
  uint32_t type;
  friend class IndexBufferLockClass;
};

class DX8IndexBufferClass : public IndexBufferClass {
 public:
  DX8IndexBufferClass(unsigned short index_count, uint32_t usage = USAGE_DEFAULT);
  ~DX8IndexBufferClass() override;
  // Null if there was no device or creation failed.
  IDirect3DIndexBuffer8* Get_DX8_Index_Buffer() const { return index_buffer; }

 protected:
  unsigned short* Lock_Range(unsigned first, unsigned count, DWORD flags, bool whole) override;
  void Unlock() override;

 private:
  IDirect3DIndexBuffer8* index_buffer = nullptr;
};

class SortingIndexBufferClass : public IndexBufferClass {
 public:
  explicit SortingIndexBufferClass(unsigned short index_count);
  unsigned short* Get_Sorting_Index_Buffer() const { return index_buffer.get(); }

 protected:
  unsigned short* Lock_Range(unsigned first, unsigned count, DWORD flags, bool whole) override;
  // Nothing to do, as the array is ordinary memory and stays valid until the buffer is destroyed.
  void Unlock() override {}

 private:
  std::unique_ptr<unsigned short[]> index_buffer;
};

// Write access to a range reserved in the shared dynamic index buffer of a kind (2 or 3).
class IndexBufferLockClass {
 public:
  IndexBufferLockClass(uint32_t type, unsigned short index_count);
  ~IndexBufferLockClass();
  IndexBufferLockClass(const IndexBufferLockClass&) = delete;
  IndexBufferLockClass& operator=(const IndexBufferLockClass&) = delete;

  // Holds a bare pointer to the access object and reads it again in its destructor, so it must be
  // destroyed first.
  class WriteLockClass {
   public:
    explicit WriteLockClass(IndexBufferLockClass* access);
    ~WriteLockClass();
    WriteLockClass(const WriteLockClass&) = delete;
    WriteLockClass& operator=(const WriteLockClass&) = delete;
    unsigned short* Get_Index_Array() { return Indices; }

   private:
    IndexBufferLockClass* Access;
    unsigned short* Indices = nullptr;
  };

  uint32_t Get_Type() const { return Type; }
  unsigned short Get_Index_Count() const { return IndexCount; }
  // Position of the range's first index within the shared buffer; the array of the write lock
  // already starts there.
  unsigned short Get_Index_Offset() const { return IndexOffset; }
  IndexBufferClass* Get_Index_Buffer() const { return IndexBuffer; }

  static void Reset(bool frame_changed);
  static void Deinit();
  static unsigned short Get_Capacity(uint32_t type);
  static unsigned short Get_Write_Position(uint32_t type);
  // Adds no reference, so the caller must not release the result.
  static IndexBufferClass* Peek_Shared_Buffer(uint32_t type);

 private:
  uint32_t Type;
  unsigned short IndexCount;
  unsigned short IndexOffset = 0;
  // Holds a reference taken over from the reservation and released in the destructor.
  IndexBufferClass* IndexBuffer = nullptr;
};
