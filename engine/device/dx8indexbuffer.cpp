#include "engine/device/dx8indexbuffer.h"

#include "app/dbgmgr/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"

namespace {

constexpr unsigned short DEFAULT_DYNAMIC_CAPACITY = 5000;
constexpr uint32_t STALE_TEXTURE_MS = 5000;

unsigned IndexBufferCount = 0;
unsigned IndexBufferTotalIndices = 0;
unsigned IndexBufferTotalSize = 0;

struct SharedIndexBuffer {
  IndexBufferClass* Buffer = nullptr;
  unsigned short Capacity = 0;
  unsigned short Position = 0;
  bool Busy = false;
};
SharedIndexBuffer DynamicDX8{nullptr, DEFAULT_DYNAMIC_CAPACITY, 0, false};
SharedIndexBuffer DynamicSorting{nullptr, 0, 0, false};

SharedIndexBuffer& Shared(uint32_t type) { return type == BUFFER_TYPE_DYNAMIC_DX8 ? DynamicDX8 : DynamicSorting; }

void Drop(IndexBufferClass*& buffer) {
  if (buffer) buffer->Release_Ref();
  buffer = nullptr;
}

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
  if (REPORT_IF(engine_refs == 0)) return;
  --engine_refs;
}

unsigned IndexBufferClass::Get_Total_Buffer_Count() { return IndexBufferCount; }
unsigned IndexBufferClass::Get_Total_Allocated_Indices() { return IndexBufferTotalIndices; }
unsigned IndexBufferClass::Get_Total_Allocated_Memory() { return IndexBufferTotalSize; }

IndexBufferClass::WriteLockClass::WriteLockClass(IndexBufferClass* buffer) : Buffer(buffer) {
  Buffer->Add_Ref();
  Indices = Buffer->Lock_Range(0, Buffer->Get_Index_Count(), 0, true);
}

IndexBufferClass::WriteLockClass::~WriteLockClass() {
  if (Indices) Buffer->Unlock();
  Buffer->Release_Ref();
}

IndexBufferClass::RangeLockClass::RangeLockClass(IndexBufferClass* buffer, unsigned first, unsigned count)
    : Buffer(buffer) {
  Buffer->Add_Ref();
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
  const D3DPOOL pool = (usage & USAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  const UINT size = UINT(count) * 2;
  HRESULT hr = device->CreateIndexBuffer(size, d3d_usage, D3DFMT_INDEX16, pool, &index_buffer);
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) {
    if (DX8Hooks.Release_Unused_Textures) DX8Hooks.Release_Unused_Textures(STALE_TEXTURE_MS);
    if (DX8Hooks.Mesh_Renderer_Invalidate) DX8Hooks.Mesh_Renderer_Invalidate();
    index_buffer = nullptr;
    hr = device->CreateIndexBuffer(size, d3d_usage, D3DFMT_INDEX16, pool, &index_buffer);
    DX8Wrapper::Count_Device_Call();
    if (FAILED(hr)) {
      index_buffer = nullptr;
      DX8Wrapper::Report_DX8_Error("CreateIndexBuffer", hr);
    }
  }
}

DX8IndexBufferClass::~DX8IndexBufferClass() {
  if (index_buffer) index_buffer->Release();
}

unsigned short* DX8IndexBufferClass::Lock_Range(unsigned first, unsigned count, DWORD flags, bool) {
  if (REPORT_IF(!index_buffer)) return nullptr;
  BYTE* data = nullptr;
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
  if (type != BUFFER_TYPE_DYNAMIC_DX8) Type = BUFFER_TYPE_DYNAMIC_SORTING;
  SharedIndexBuffer& s = Shared(Type);
  FAIL_IF(s.Busy);
  s.Busy = true;
  if (Type == BUFFER_TYPE_DYNAMIC_DX8) {
    if (s.Capacity < index_count) {
      Drop(s.Buffer);
      s.Capacity = index_count < DEFAULT_DYNAMIC_CAPACITY ? DEFAULT_DYNAMIC_CAPACITY : index_count;
    }
    if (!s.Buffer) {
      const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
      uint32_t usage = USAGE_DYNAMIC;
      if (caps && caps->Support_NPatches()) usage |= USAGE_NPATCHES;
      s.Buffer = new DX8IndexBufferClass(s.Capacity, usage);
      s.Position = 0;
    }
    if (unsigned(s.Position) + index_count > s.Capacity) s.Position = 0;
  } else {
    if (unsigned(s.Position) + index_count > s.Capacity) {
      Drop(s.Buffer);
      const unsigned wanted = unsigned(s.Position) + index_count;
      s.Capacity = (unsigned short)(wanted < DEFAULT_DYNAMIC_CAPACITY ? DEFAULT_DYNAMIC_CAPACITY
                                    : wanted > 0xFFFF                  ? 0xFFFF
                                                                       : wanted);
      s.Buffer = new SortingIndexBufferClass(s.Capacity);
      s.Position = 0;
    }
  }
  IndexBuffer = s.Buffer;
  IndexBuffer->Add_Ref();
  IndexOffset = s.Position;
}

IndexBufferLockClass::~IndexBufferLockClass() {
  SharedIndexBuffer& s = Shared(Type);
  s.Busy = false;
  s.Position = (unsigned short)(s.Position + IndexCount);
  IndexBuffer->Release_Ref();
}

IndexBufferLockClass::WriteLockClass::WriteLockClass(IndexBufferLockClass* access) : Access(access) {
  IndexBufferClass* ib = Access->IndexBuffer;
  if (Access->Type == BUFFER_TYPE_DYNAMIC_DX8) {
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
  if (frame_changed) DynamicDX8.Position = 0;
}

void IndexBufferLockClass::Deinit() {
  Drop(DynamicDX8.Buffer);
  Drop(DynamicSorting.Buffer);
  DynamicDX8 = {nullptr, DEFAULT_DYNAMIC_CAPACITY, 0, false};
  DynamicSorting = {nullptr, 0, 0, false};
}

unsigned short IndexBufferLockClass::Get_Capacity(uint32_t type) { return Shared(type).Capacity; }
unsigned short IndexBufferLockClass::Get_Write_Position(uint32_t type) { return Shared(type).Position; }
IndexBufferClass* IndexBufferLockClass::Peek_Shared_Buffer(uint32_t type) { return Shared(type).Buffer; }
