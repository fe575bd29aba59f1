/*
 * Creates, locks and counts vertex buffers, translates the engine's usage flags for Direct3D, and
 * shares two dynamic buffers among the draws. Each buffer owns an FVFInfoClass, whose vertex size
 * turns vertex positions into byte offsets for creation, locking and the totals. Geometry for one
 * draw goes through a VertexBufferLockClass, which reserves a range, and its nested
 * WriteLockClass, which exposes that range as VertexFormatXYZNDUV2. The access object must outlive
 * the write lock. Reset rewinds the shared write positions, and Deinit must run before a device
 * reset because the hardware buffer may be in the default pool.
 */
#include "engine/device/dx8vertexbuffer.h"

#include "base/report/debug_report.h"
#include "engine/device/dx8buffer_shared.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"

namespace {

// Changed only in the base constructor and destructor, so both kinds of buffer are counted,
// including a hardware buffer whose creation on the device failed.
unsigned VertexBufferCount = 0;
unsigned VertexBufferTotalVertices = 0;
unsigned VertexBufferTotalSize = 0;

using SharedVertexBuffer = dx8buffer::SharedDynamicBuffer<VertexBufferClass>;
SharedVertexBuffer DynamicDX8(true);
SharedVertexBuffer DynamicSorting(false);

}  // namespace

// Returns the usage bits only; the constructors choose the pool themselves. With USAGE_DYNAMIC on
// a device with hardware transform and lighting, the result is write-only plus dynamic.
DWORD Buffer_D3D_Usage(uint32_t usage) {
  // Write-only lets the driver choose memory that is slow or impossible to read, so code holding a
  // lock must not read back from it.
  DWORD d3d_usage = D3DUSAGE_WRITEONLY;
  if (usage & USAGE_DYNAMIC) d3d_usage |= D3DUSAGE_DYNAMIC;
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // Without caps, or without hardware transform and lighting, vertices are processed on the CPU,
  // and the buffer has to be created for that whatever the caller asked.
  if ((usage & USAGE_SOFTWAREPROCESSING) || !caps || !caps->Support_TnL()) d3d_usage |= D3DUSAGE_SOFTWAREPROCESSING;
  if (usage & USAGE_NPATCHES) d3d_usage |= D3DUSAGE_NPATCHES;
  return d3d_usage;
}

// ---------------------------------------------------------------------------------------------
VertexBufferClass::VertexBufferClass(uint32_t type_, uint32_t fvf, unsigned short vertex_count, uint32_t vertex_size)
    : type(type_), VertexCount(vertex_count), fvf_info(std::make_unique<FVFInfoClass>(fvf, vertex_size)) {
  ++VertexBufferCount;
  VertexBufferTotalVertices += VertexCount;
  // Uses the size held by fvf_info, which is ready because members are built before this body
  // runs. 1000 vertices of SORTING_FVF add 44000 bytes.
  VertexBufferTotalSize += unsigned(VertexCount) * fvf_info->Get_FVF_Size();
}

VertexBufferClass::~VertexBufferClass() {
  --VertexBufferCount;
  VertexBufferTotalVertices -= VertexCount;
  // fvf_info is still alive here, since members are destroyed after the destructor body.
  VertexBufferTotalSize -= unsigned(VertexCount) * fvf_info->Get_FVF_Size();
}

void VertexBufferClass::Release_Engine_Ref() const {
  // Reports an unmatched release and keeps the count at 0 instead of letting it wrap.
  if (REPORT_IF(engine_refs == 0)) return;
  --engine_refs;
}

unsigned VertexBufferClass::Get_Total_Buffer_Count() { return VertexBufferCount; }
unsigned VertexBufferClass::Get_Total_Allocated_Vertices() { return VertexBufferTotalVertices; }
unsigned VertexBufferClass::Get_Total_Buffer_Bytes() { return VertexBufferTotalSize; }

VertexBufferClass::WriteLockClass::WriteLockClass(VertexBufferClass* buffer) : Buffer(buffer) {
  Buffer->Add_Ref();
  Vertices = Buffer->Lock_Range(0, 0, 0);
}

VertexBufferClass::WriteLockClass::~WriteLockClass() {
  if (Vertices) Buffer->Unlock();
  // Must follow Unlock, because this may drop the last reference and destroy the buffer.
  Buffer->Release_Ref();
}

VertexBufferClass::RangeLockClass::RangeLockClass(VertexBufferClass* buffer, unsigned first, unsigned count)
    : Buffer(buffer) {
  Buffer->Add_Ref();
  // A count of 0 has to be refused here: Direct3D takes a lock of size 0 at offset 0 as the entire
  // buffer, not as an empty range.
  if (!REPORT_IF(count == 0 || first + count > Buffer->Get_Vertex_Count()))
    Vertices = Buffer->Lock_Range(first, count, 0);
}

VertexBufferClass::RangeLockClass::~RangeLockClass() {
  if (Vertices) Buffer->Unlock();
  Buffer->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
DX8VertexBufferClass::DX8VertexBufferClass(uint32_t fvf, unsigned short vertex_count, uint32_t usage,
                                           uint32_t vertex_size)
    : VertexBufferClass(BUFFER_TYPE_DX8, fvf, vertex_count, vertex_size) {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  // The object is still usable as a counted buffer, but VertexBuffer stays null and each lock on
  // it reports and returns null.
  if (REPORT_IF(!device)) return;
  const DWORD d3d_usage = Buffer_D3D_Usage(usage);
  // Managed buffers survive a device reset, while dynamic ones live in the default pool and must
  // be released before it.
  const D3DPOOL pool = (usage & USAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  // The size comes from the FVF code, or from vertex_size when the code is 0.
  const UINT size = UINT(vertex_count) * FVF_Info().Get_FVF_Size();
  dx8buffer::Create_With_Retry("CreateVertexBuffer", [&] {
    // Cleared on each attempt so that a failed one cannot leave a stale pointer for the destructor
    // to release.
    VertexBuffer = nullptr;
    const HRESULT hr = device->CreateVertexBuffer(size, d3d_usage, fvf, pool, &VertexBuffer);
    if (FAILED(hr)) VertexBuffer = nullptr;
    return hr;
  });
}

DX8VertexBufferClass::~DX8VertexBufferClass() {
  if (VertexBuffer) VertexBuffer->Release();
}

void* DX8VertexBufferClass::Lock_Range(unsigned first, unsigned count, DWORD flags) {
  if (REPORT_IF(!VertexBuffer)) return nullptr;
  const unsigned size = FVF_Info().Get_FVF_Size();
  BYTE* data = nullptr;
  // A whole-buffer lock is (0, 0): the entire buffer.
  const HRESULT hr = VertexBuffer->Lock(first * size, count * size, &data, flags);
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("Lock", hr);
    return nullptr;
  }
  return data;
}

void DX8VertexBufferClass::Unlock() {
  const HRESULT hr = VertexBuffer->Unlock();
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("Unlock", hr);
}

// ---------------------------------------------------------------------------------------------
SortingVertexBufferClass::SortingVertexBufferClass(unsigned short vertex_count)
    : VertexBufferClass(BUFFER_TYPE_SORTING, SORTING_FVF, vertex_count, 0),
      VertexBuffer(std::make_unique<VertexFormatXYZNDUV2[]>(vertex_count ? vertex_count : 1)) {}

// Does no range check; RangeLockClass has done it before calling. The array has at least one
// element, even for a count of 0.
void* SortingVertexBufferClass::Lock_Range(unsigned first, unsigned, DWORD) { return VertexBuffer.get() + first; }

// ---------------------------------------------------------------------------------------------
namespace {

SharedVertexBuffer& Shared(uint32_t type) { return type == BUFFER_TYPE_DYNAMIC_DX8 ? DynamicDX8 : DynamicSorting; }

}  // namespace

const FVFInfoClass& VertexBufferLockClass::Get_Dynamic_FVF_Info() {
  // Built on first use and then shared. For SORTING_FVF the normal is at byte 12, the diffuse
  // colour at 24 and the coordinate pairs at 28 and 36.
  static const FVFInfoClass info(SORTING_FVF);
  return info;
}

VertexBufferLockClass::VertexBufferLockClass(uint32_t type, uint32_t fvf, unsigned short vertex_count)
    : Type(type), VertexCount(vertex_count) {
  G_ASSERT(fvf == SORTING_FVF);
  G_ASSERT(type == BUFFER_TYPE_DYNAMIC_DX8 || type == BUFFER_TYPE_DYNAMIC_SORTING);
  if (type != BUFFER_TYPE_DYNAMIC_DX8) Type = BUFFER_TYPE_DYNAMIC_SORTING;
  SharedVertexBuffer& s = Shared(Type);
  // The lambda makes a shared buffer of the capacity Reserve passes to it. It reads Type, which
  // has already been settled above.
  VertexBuffer = s.Reserve(vertex_count, [this](unsigned short capacity) -> VertexBufferClass* {
    if (Type == BUFFER_TYPE_DYNAMIC_SORTING) return new SortingVertexBufferClass(capacity);
    const uint32_t usage = dx8buffer::Dynamic_Usage();
    return new DX8VertexBufferClass(SORTING_FVF, capacity, usage);
  });
  StartVertex = s.Position;
}

VertexBufferLockClass::~VertexBufferLockClass() {
  // Passes on the count when the access ends, so a range should be written and drawn while its
  // access object exists or the buffer is otherwise referenced.
  Shared(Type).Finish(VertexCount);
  VertexBuffer->Release_Ref();
}

VertexBufferLockClass::WriteLockClass::WriteLockClass(VertexBufferLockClass* access) : Access(access) {
  VertexBufferClass* vb = Access->VertexBuffer;
  if (Access->Type == BUFFER_TYPE_DYNAMIC_DX8) {
    // Discarding is allowed only at the start of the buffer; at any later position it would throw
    // away ranges already written for other draws. D3DLOCK_NOSYSLOCK avoids holding the
    // system-wide lock while vertices are written.
    const DWORD flags = Access->StartVertex == 0 ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)
                                                 : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    Vertices = static_cast<VertexFormatXYZNDUV2*>(vb->Lock_Range(Access->StartVertex, Access->VertexCount, flags));
  } else {
    // The cast relies on the constructor having made a SortingVertexBufferClass for every type but
    // the hardware one.
    Vertices = static_cast<SortingVertexBufferClass*>(vb)->Get_Sorting_Vertex_Buffer() + Access->StartVertex;
  }
}

VertexBufferLockClass::WriteLockClass::~WriteLockClass() {
  if (Access->Type == BUFFER_TYPE_DYNAMIC_DX8 && Vertices) Access->VertexBuffer->Unlock();
}

void VertexBufferLockClass::Reset(bool frame_changed) {
  DynamicSorting.Position = 0;
  // Within a frame the hardware position is kept, so later draws go on appending with no-overwrite
  // locks.
  if (frame_changed) DynamicDX8.Position = 0;
}

void VertexBufferLockClass::Deinit() {
  DynamicDX8.Deinit();
  DynamicSorting.Deinit();
}

// These three answer for the sorting buffer on any type except BUFFER_TYPE_DYNAMIC_DX8.
unsigned short VertexBufferLockClass::Get_Capacity(uint32_t type) { return Shared(type).Capacity; }
unsigned short VertexBufferLockClass::Get_Write_Position(uint32_t type) { return Shared(type).Position; }
VertexBufferClass* VertexBufferLockClass::Peek_Shared_Buffer(uint32_t type) { return Shared(type).Object; }
