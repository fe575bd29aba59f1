#pragma once
// What the vertex and index buffers share: device buffer creation with its one retry, and the
// bookkeeping of a shared dynamic buffer (capacity, write position, busy flag).

#include <cstdint>

#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"

namespace dx8buffer {

constexpr unsigned short DEFAULT_DYNAMIC_CAPACITY = 5000;
constexpr uint32_t STALE_TEXTURE_MS = 5000;

// Calls `create` (which makes the device buffer and returns its result); on failure frees the
// textures unused for 5000 ms and the mesh renderer's cached buffers and calls it once more. A
// second failure is reported; the caller is left without a device buffer.
template <class Create>
void Create_With_Retry(const char* operation, Create create) {
  HRESULT hr = create();
  DX8Wrapper::Count_Device_Call();
  if (SUCCEEDED(hr)) return;
  if (DX8Hooks.Release_Unused_Textures) DX8Hooks.Release_Unused_Textures(STALE_TEXTURE_MS);
  if (DX8Hooks.Mesh_Renderer_Invalidate) DX8Hooks.Mesh_Renderer_Invalidate();
  hr = create();
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error(operation, hr);
}

// Usage flags of a shared dynamic hardware buffer: dynamic, and N-patches where the device has them.
inline uint32_t Dynamic_Usage() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return (caps && caps->Support_NPatches()) ? uint32_t(USAGE_DYNAMIC | USAGE_NPATCHES) : uint32_t(USAGE_DYNAMIC);
}

// One shared dynamic buffer of a kind. Hardware buffers grow to the largest request (at least
// 5000) and wrap to 0 when a request does not fit behind the write position; sorting buffers never
// wrap: a request that does not fit replaces the buffer with a larger one and starts at 0, while
// the old one lives on for the references that hold it.
template <class Buffer>
struct SharedDynamicBuffer {
  explicit SharedDynamicBuffer(bool hardware) : Hardware(hardware), Capacity(Start_Capacity()) {}

  // Reserves count elements; make(capacity) creates a buffer. Returns the buffer with a reference
  // for the access; the range starts at Position.
  template <class Make>
  Buffer* Reserve(unsigned short count, Make make) {
    FAIL_IF(Busy);
    Busy = true;
    if (Hardware) {
      if (Capacity < count) {
        Drop();
        Capacity = count < DEFAULT_DYNAMIC_CAPACITY ? DEFAULT_DYNAMIC_CAPACITY : count;
      }
      if (!Object) {
        Object = make(Capacity);
        Position = 0;
      }
      if (unsigned(Position) + count > Capacity) Position = 0;
    } else if (unsigned(Position) + count > Capacity) {
      Drop();
      const unsigned wanted = unsigned(Position) + count;
      Capacity = (unsigned short)(wanted < DEFAULT_DYNAMIC_CAPACITY ? DEFAULT_DYNAMIC_CAPACITY
                                  : wanted > 0xFFFF                  ? 0xFFFF
                                                                     : wanted);
      Object = make(Capacity);
      Position = 0;
    }
    Object->Add_Ref();
    return Object;
  }
  // The access is done: its range stays written, the position moves past it.
  void Finish(unsigned short count) {
    Busy = false;
    Position = (unsigned short)(Position + count);
  }
  void Deinit() {
    Drop();
    Capacity = Start_Capacity();
    Position = 0;
    Busy = false;
  }

  const bool Hardware;
  Buffer* Object = nullptr;
  unsigned short Capacity;
  unsigned short Position = 0;
  bool Busy = false;

 private:
  unsigned short Start_Capacity() const { return Hardware ? DEFAULT_DYNAMIC_CAPACITY : 0; }
  void Drop() {
    if (Object) Object->Release_Ref();
    Object = nullptr;
  }
};

}  // namespace dx8buffer
