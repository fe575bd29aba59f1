#pragma once
// Reference-counted vertex and index buffers in two kinds: hardware (a device buffer) and sorting
// (a plain array in system memory that the sorting renderer draws later in depth order); the lock
// objects that write them; and the access objects through which renderers write the geometry of
// one draw into the shared dynamic buffers.

#include <cstdint>
#include <memory>

#include "Qflib/refcount.h"
#include "engine/device/dx8fvf.h"
#include "platform/d3d8/d3d8.h"

// Buffer kinds, also used by the wrapper's bindings.
enum BufferType : uint32_t {
  BUFFER_TYPE_DX8 = 0,
  BUFFER_TYPE_SORTING = 1,
  BUFFER_TYPE_DYNAMIC_DX8 = 2,
  BUFFER_TYPE_DYNAMIC_SORTING = 3,
  BUFFER_TYPE_INVALID = 4,
};

// The sorting vertex format (FVF 0x252): position, normal, diffuse colour, two coordinate pairs.
constexpr uint32_t SORTING_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
struct VertexFormatXYZNDUV2 {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  float u1, v1, u2, v2;
};
static_assert(sizeof(VertexFormatXYZNDUV2) == 44);

// Usage flags of the hardware buffers.
enum BufferUsage : uint32_t {
  USAGE_DEFAULT = 0,
  USAGE_DYNAMIC = 1,
  USAGE_SOFTWAREPROCESSING = 2,
  USAGE_NPATCHES = 4,
};

// The device usage and pool of a hardware buffer of these flags on the current device.
DWORD Buffer_D3D_Usage(uint32_t usage);

class VertexBufferClass : public RefCountedClass {
 public:
  // Whole-buffer write access; the destructor unlocks (hardware) and releases the buffer.
  class WriteLockClass {
   public:
    explicit WriteLockClass(VertexBufferClass* buffer);
    ~WriteLockClass();
    WriteLockClass(const WriteLockClass&) = delete;
    WriteLockClass& operator=(const WriteLockClass&) = delete;
    void* Get_Vertex_Array() { return Vertices; }
    VertexFormatXYZNDUV2* Get_Formatted_Vertex_Array() { return static_cast<VertexFormatXYZNDUV2*>(Vertices); }

   private:
    VertexBufferClass* Buffer;
    void* Vertices = nullptr;
  };
  // The same for the vertices first .. first + count - 1.
  class RangeLockClass {
   public:
    RangeLockClass(VertexBufferClass* buffer, unsigned first, unsigned count);
    ~RangeLockClass();
    RangeLockClass(const RangeLockClass&) = delete;
    RangeLockClass& operator=(const RangeLockClass&) = delete;
    void* Get_Vertex_Array() { return Vertices; }

   private:
    VertexBufferClass* Buffer;
    void* Vertices = nullptr;
  };

  uint32_t Type() const { return type; }
  unsigned short Get_Vertex_Count() const { return VertexCount; }
  const FVFInfoClass& FVF_Info() const { return *fvf_info; }
  unsigned Engine_Refs() const { return engine_refs; }
  void Add_Engine_Ref() const { ++engine_refs; }
  void Release_Engine_Ref() const;

  static unsigned Get_Total_Buffer_Count();
  static unsigned Get_Total_Allocated_Vertices();
  static unsigned Get_Total_Buffer_Bytes();

 protected:
  VertexBufferClass(uint32_t type, uint32_t fvf, unsigned short vertex_count, uint32_t vertex_size);
  ~VertexBufferClass() override;

  // Locks `count` vertices from `first` (hardware with the given flags); null on failure.
  virtual void* Lock_Range(unsigned first, unsigned count, DWORD flags) = 0;
  virtual void Unlock() = 0;

 private:
  uint32_t type;
  unsigned short VertexCount;
  mutable unsigned engine_refs = 0;
  std::unique_ptr<FVFInfoClass> fvf_info;
  friend class VertexBufferLockClass;
};

class DX8VertexBufferClass : public VertexBufferClass {
 public:
  DX8VertexBufferClass(uint32_t fvf, unsigned short vertex_count, uint32_t usage = USAGE_DEFAULT,
                       uint32_t vertex_size = 0);
  ~DX8VertexBufferClass() override;
  IDirect3DVertexBuffer8* Get_DX8_Vertex_Buffer() const { return VertexBuffer; }

 protected:
  void* Lock_Range(unsigned first, unsigned count, DWORD flags) override;
  void Unlock() override;

 private:
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
};

class SortingVertexBufferClass : public VertexBufferClass {
 public:
  explicit SortingVertexBufferClass(unsigned short vertex_count);
  VertexFormatXYZNDUV2* Get_Sorting_Vertex_Buffer() const { return VertexBuffer.get(); }

 protected:
  void* Lock_Range(unsigned first, unsigned count, DWORD flags) override;
  void Unlock() override {}

 private:
  std::unique_ptr<VertexFormatXYZNDUV2[]> VertexBuffer;
};

// Write access to a range reserved in the shared dynamic vertex buffer of a kind (2 hardware,
// 3 sorting). The range stays reserved until the frame begins (hardware) or the sorting
// renderer's flush (sorting).
class VertexBufferLockClass {
 public:
  VertexBufferLockClass(uint32_t type, uint32_t fvf, unsigned short vertex_count);
  ~VertexBufferLockClass();
  VertexBufferLockClass(const VertexBufferLockClass&) = delete;
  VertexBufferLockClass& operator=(const VertexBufferLockClass&) = delete;

  class WriteLockClass {
   public:
    explicit WriteLockClass(VertexBufferLockClass* access);
    ~WriteLockClass();
    WriteLockClass(const WriteLockClass&) = delete;
    WriteLockClass& operator=(const WriteLockClass&) = delete;
    VertexFormatXYZNDUV2* Get_Formatted_Vertex_Array() { return Vertices; }

   private:
    VertexBufferLockClass* Access;
    VertexFormatXYZNDUV2* Vertices = nullptr;
  };

  uint32_t Get_Type() const { return Type; }
  unsigned short Get_Vertex_Count() const { return VertexCount; }
  unsigned short Get_Start_Vertex() const { return StartVertex; }
  VertexBufferClass* Get_Vertex_Buffer() const { return VertexBuffer; }
  static const FVFInfoClass& Get_Dynamic_FVF_Info();

  // Write position of the sorting buffer to 0, and of the hardware buffer too when asked.
  static void Reset(bool frame_changed);
  // Releases both shared buffers (before a device reset and at device release).
  static void Deinit();

  // For tests and the statistics: the shared buffers' capacity and write position.
  static unsigned short Get_Capacity(uint32_t type);
  static unsigned short Get_Write_Position(uint32_t type);
  static VertexBufferClass* Peek_Shared_Buffer(uint32_t type);

 private:
  uint32_t Type;
  unsigned short VertexCount;
  unsigned short StartVertex = 0;
  VertexBufferClass* VertexBuffer = nullptr;
};
