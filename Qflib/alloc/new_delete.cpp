// The program's operator new and delete, every form, served by FastAllocatorClass. This file is
// linked into every program of the build as an object of its own (target tess_allocator), so the
// replacement is in place from the first allocation on, for the libraries in the process too.

#include <cstddef>
#include <new>

#include "Qflib/fastalloc.h"

namespace {

// Standard behaviour on exhaustion: call the installed new-handler and try again; without one,
// throw std::bad_alloc.
void* Allocate(std::size_t n, std::size_t alignment) {
  FastAllocatorClass& allocator = FastAllocatorClass::Get_Instance();
  for (;;) {
    void* p = allocator.Alloc_Aligned_Or_Null(n, alignment);
    if (p != nullptr) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* Allocate_Nothrow(std::size_t n, std::size_t alignment) noexcept {
  try {
    return Allocate(n, alignment);
  } catch (...) {
    return nullptr;
  }
}

void Release(void* p) noexcept { FastAllocatorClass::Get_Instance().Free(p); }

constexpr std::size_t PLAIN = FastAllocatorClass::ALIGNMENT;

}  // namespace

void* operator new(std::size_t n) { return Allocate(n, PLAIN); }
void* operator new[](std::size_t n) { return Allocate(n, PLAIN); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate_Nothrow(n, PLAIN); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate_Nothrow(n, PLAIN); }
void* operator new(std::size_t n, std::align_val_t al) { return Allocate(n, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t n, std::align_val_t al) { return Allocate(n, static_cast<std::size_t>(al)); }
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate_Nothrow(n, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate_Nothrow(n, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
