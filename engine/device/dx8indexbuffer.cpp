/*
 * Creates, locks and counts 16-bit index buffers, and hands out ranges of two shared dynamic ones.
 * A lock object on a single buffer takes a reference, gets its pointer from the virtual
 * Lock_Range, and unlocks and releases in its destructor. For the indices of one draw, an
 * IndexBufferLockClass reserves a range and its nested WriteLockClass opens that range for
 * writing; the write lock must end before the access object does. The write positions belong to
 * the file-level shared objects, so they outlast the access objects until Reset sets them back.
 */
#include "engine/device/dx8indexbuffer.h"

#include "base/report/debug_report.h"
#include "engine/device/dx8buffer_shared.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"

namespace {

// Totals over the live index buffers. A shared dynamic buffer counts here with the full capacity
// it was made with, not with the part in use.
unsigned IndexBufferCount = 0;
unsigned IndexBufferTotalIndices = 0;
unsigned IndexBufferTotalSize = 0;

using SharedIndexBuffer = dx8buffer::SharedDynamicBuffer<IndexBufferClass>;
SharedIndexBuffer DynamicDX8(true);
SharedIndexBuffer DynamicSorting(false);

// Every type other than BUFFER_TYPE_DYNAMIC_DX8 selects the sorting buffer, even 0 and 1.
SharedIndexBuffer& Shared(uint32_t type) { return type == BUFFER_TYPE_DYNAMIC_DX8 ? DynamicDX8 : DynamicSorting; }

}  // namespace

IndexBufferClass::IndexBufferClass(uint32_t type_, unsigned short count) : index_count(count), type(type_) {
  ++IndexBufferCount;
  IndexBufferTotalIndices += index_count;
  IndexBufferTotalSize += unsigned(index_count) * 2;
}

IndexBufferClass::~IndexBufferClass() {
  --IndexBufferCount;
  IndexBufferTotalIndices -= index_count;
  IndexBufferTotalSize -= unsigned(index_count) * 2;
}

void IndexBufferClass::Release_Engine_Ref() const {
  // At zero the count stays as it is, because an unsigned decrement would wrap round to a huge
  // value.
  if (REPORT_IF(engine_refs == 0)) return;
  --engine_refs;
}

unsigned IndexBufferClass::Get_Total_Buffer_Count() { return IndexBufferCount; }
unsigned IndexBufferClass::Get_Total_Allocated_Indices() { return IndexBufferTotalIndices; }
unsigned IndexBufferClass::Get_Total_Buffer_Bytes() { return IndexBufferTotalSize; }

IndexBufferClass::WriteLockClass::WriteLockClass(IndexBufferClass* buffer) : Buffer(buffer) {
  Buffer->Add_Ref();
  // Flags of 0 give the device no discard or no-overwrite promise, so the lock may wait until
  // drawing from the buffer is done.
  Indices = Buffer->Lock_Range(0, Buffer->Get_Index_Count(), 0, true);
}

IndexBufferClass::WriteLockClass::~WriteLockClass() {
  // A null pointer means the lock failed and there is nothing to unlock. The reference goes last,
  // since releasing it may destroy the buffer.
  if (Indices) Buffer->Unlock();
  Buffer->Release_Ref();
}

IndexBufferClass::RangeLockClass::RangeLockClass(IndexBufferClass* buffer, unsigned first, unsigned count)
    : Buffer(buffer) {
  Buffer->Add_Ref();
  // A range may end exactly at the buffer's end: with 100 indices, first 90 and count 10 pass,
  // count 11 leaves Indices null.
  if (!REPORT_IF(count == 0 || first + count > Buffer->Get_Index_Count()))
    Indices = Buffer->Lock_Range(first, count, 0, false);
}

IndexBufferClass::RangeLockClass::~RangeLockClass() {
  if (Indices) Buffer->Unlock();
  Buffer->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
DX8IndexBufferClass::DX8IndexBufferClass(unsigned short count, uint32_t usage)
    : IndexBufferClass(BUFFER_TYPE_DX8, count) {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (REPORT_IF(!device)) return;
  const DWORD d3d_usage = Buffer_D3D_Usage(usage);
  // Direct3D does not accept dynamic usage in the managed pool, and default-pool buffers must be
  // released before a device reset.
  const D3DPOOL pool = (usage & USAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  const UINT size = UINT(count) * 2;
  dx8buffer::Create_With_Retry("CreateIndexBuffer", [&] {
    // The lambda can run more than once, so each attempt starts from null.
    index_buffer = nullptr;
    const HRESULT hr = device->CreateIndexBuffer(size, d3d_usage, D3DFMT_INDEX16, pool, &index_buffer);
    if (FAILED(hr)) index_buffer = nullptr;
    return hr;
  });
}

DX8IndexBufferClass::~DX8IndexBufferClass() {
  if (index_buffer) index_buffer->Release();
}

unsigned short* DX8IndexBufferClass::Lock_Range(unsigned first, unsigned count, DWORD flags, bool) {
  if (REPORT_IF(!index_buffer)) return nullptr;
  BYTE* data = nullptr;
  // Offsets and sizes are in bytes, two per index: first 10 and count 6 lock 12 bytes from byte
  // 20.
  const HRESULT hr = index_buffer->Lock(first * 2, count * 2, &data, flags);
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("Lock", hr);
    return nullptr;
  }
  return reinterpret_cast<unsigned short*>(data);
}

void DX8IndexBufferClass::Unlock() {
  const HRESULT hr = index_buffer->Unlock();
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("Unlock", hr);
}

SortingIndexBufferClass::SortingIndexBufferClass(unsigned short count)
    : IndexBufferClass(BUFFER_TYPE_SORTING, count), index_buffer(std::make_unique<unsigned short[]>(count ? count : 1)) {}

unsigned short* SortingIndexBufferClass::Lock_Range(unsigned first, unsigned, DWORD, bool) {
  return index_buffer.get() + first;
}

// ---------------------------------------------------------------------------------------------
IndexBufferLockClass::IndexBufferLockClass(uint32_t type, unsigned short index_count)
    : Type(type), IndexCount(index_count) {
  G_ASSERT(type == BUFFER_TYPE_DYNAMIC_DX8 || type == BUFFER_TYPE_DYNAMIC_SORTING);
  // Settling on one of the two kinds keeps Shared, the creation below and the cast in
  // WriteLockClass in agreement.
  if (type != BUFFER_TYPE_DYNAMIC_DX8) Type = BUFFER_TYPE_DYNAMIC_SORTING;
  SharedIndexBuffer& s = Shared(Type);
  IndexBuffer = s.Reserve(index_count, [this](unsigned short capacity) -> IndexBufferClass* {
    if (Type == BUFFER_TYPE_DYNAMIC_SORTING) return new SortingIndexBufferClass(capacity);
    const uint32_t usage = dx8buffer::Dynamic_Usage();
    return new DX8IndexBufferClass(capacity, usage);
  });
  // Read after Reserve, which may have changed the position.
  IndexOffset = s.Position;
}

IndexBufferLockClass::~IndexBufferLockClass() {
  Shared(Type).Finish(IndexCount);
  IndexBuffer->Release_Ref();
}

IndexBufferLockClass::WriteLockClass::WriteLockClass(IndexBufferLockClass* access) : Access(access) {
  IndexBufferClass* ib = Access->IndexBuffer;
  if (Access->Type == BUFFER_TYPE_DYNAMIC_DX8) {
    // At offset 0 the driver may supply fresh memory while the old contents are still being drawn;
    // further on, the flag promises to leave earlier ranges untouched.
    const DWORD flags = Access->IndexOffset == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    Indices = ib->Lock_Range(Access->IndexOffset, Access->IndexCount, flags, false);
  } else {
    Indices = static_cast<SortingIndexBufferClass*>(ib)->Get_Sorting_Index_Buffer() + Access->IndexOffset;
  }
}

IndexBufferLockClass::WriteLockClass::~WriteLockClass() {
  if (Access->Type == BUFFER_TYPE_DYNAMIC_DX8 && Indices) Access->IndexBuffer->Unlock();
}

void IndexBufferLockClass::Reset(bool frame_changed) {
  DynamicSorting.Position = 0;
  // The next hardware write lock then starts at 0 and discards the old contents.
  if (frame_changed) DynamicDX8.Position = 0;
}

void IndexBufferLockClass::Deinit() {
  DynamicDX8.Deinit();
  DynamicSorting.Deinit();
}

unsigned short IndexBufferLockClass::Get_Capacity(uint32_t type) { return Shared(type).Capacity; }
unsigned short IndexBufferLockClass::Get_Write_Position(uint32_t type) { return Shared(type).Position; }
IndexBufferClass* IndexBufferLockClass::Peek_Shared_Buffer(uint32_t type) { return Shared(type).Object; }
