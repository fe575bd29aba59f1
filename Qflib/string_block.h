#pragma once
// StringBlock<C>: the text block shared by StringClass (char) and WideStringClass (char16_t).
//
// A text pointer points at zero-terminated characters with a header of two 32-bit integers in front:
// the allocated length (characters the block holds, terminator included) and the cached length
// (characters before the terminator, 0 = not counted since the text last changed). All empty strings
// point at one shared empty text per character type, whose header is never written. Heap blocks come
// from operator new. Pooled buffers belong to each string class; they are handed back through the
// class's own release function, which the helpers that replace a block take as `release`.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <typename C>
struct StringBlock {
  struct Header {
    int32_t AllocatedLength;
    int32_t Length;
  };
  using ReleaseFn = void (*)(C* text);

  // The header in front of the shared empty text is never read or written; it exists only so that
  // the memory in front of the text belongs to the same object.
  struct EmptyStruct {
    Header Head;
    C Text[8 / sizeof(C)];
  };
  static inline EmptyStruct SharedEmpty = {{0, 0}, {0}};

  static C* Empty() { return SharedEmpty.Text; }
  static bool Is_Empty(const C* text) { return text == SharedEmpty.Text; }

  static Header* Header_Of(const C* text) {
    return reinterpret_cast<Header*>(reinterpret_cast<char*>(const_cast<C*>(text)) - sizeof(Header));
  }

  // Readies a pooled buffer for a new owner: `allocated` characters, empty text.
  static C* Start(C* text, int allocated) {
    Header* header = Header_Of(text);
    header->AllocatedLength = allocated;
    header->Length = 0;
    text[0] = 0;
    return text;
  }

  // A heap block of `length` characters; room for the terminator at least, also when 0 is asked for.
  static C* Allocate(int length) {
    if (length < 1) length = 1;
    void* block = ::operator new(sizeof(Header) + sizeof(C) * static_cast<size_t>(length));
    auto* header = new (block) Header{length, 0};
    C* text = reinterpret_cast<C*>(header + 1);
    text[0] = 0;  // the text of a new block reads as empty until it is written
    return text;
  }

  static void Delete(C* text) { ::operator delete(Header_Of(text)); }

  // Puts `fresh` in place of `text`, releasing the old block.
  static void Replace(C*& text, C* fresh, ReleaseFn release) {
    release(text);
    text = fresh;
  }

  static int Length(C* text) {
    if (Is_Empty(text)) return 0;
    Header* header = Header_Of(text);
    // The count is cached with an atomic access, so that threads that only read a shared string may
    // count it at the same time.
    std::atomic_ref<int32_t> cached(header->Length);
    const int32_t known = cached.load(std::memory_order_relaxed);
    if (known != 0) return known;
    // Counted within the block only; a text that filled its block without a terminator is cut at
    // the block's last character.
    const int allocated = header->AllocatedLength;
    if (allocated <= 0) return 0;
    int n = 0;
    while (n < allocated && text[n] != 0) ++n;
    if (n >= allocated) {
      n = allocated - 1;
      text[n] = 0;
    }
    cached.store(n, std::memory_order_relaxed);
    return n;
  }

  static int Allocated_Length(const C* text) { return Is_Empty(text) ? 0 : Header_Of(text)->AllocatedLength; }
  static void Store_Length(C* text, int length) {
    if (!Is_Empty(text)) Header_Of(text)->Length = length;
  }
  static void Store_Allocated_Length(C* text, int length) {
    if (!Is_Empty(text)) Header_Of(text)->AllocatedLength = length;
  }

  // Makes the allocated length at least n, keeping the text.
  static void Resize(C*& text, int n, ReleaseFn release) {
    if (Allocated_Length(text) >= n) return;
    const int length = Length(text);
    C* fresh = Allocate(n);
    std::memcpy(fresh, text, sizeof(C) * static_cast<size_t>(length));
    fresh[length] = 0;
    Replace(text, fresh, release);
  }

  // Makes the allocated length at least n without keeping the text; the cached length becomes 0.
  static void Uninitialized_Grow(C*& text, int n, ReleaseFn release) {
    if (Allocated_Length(text) < n) Replace(text, Allocate(n), release);
    Store_Length(text, 0);
  }

  // Sets the text to the first n characters at `source` (which may lie inside the block itself).
  static void Assign(C*& text, const C* source, int n, ReleaseFn release) {
    // A text that lies inside this string's own block fits it, so the block is kept.
    Uninitialized_Grow(text, n + 1, release);
    Store_Length(text, n);
    std::memmove(text, source, sizeof(C) * (static_cast<size_t>(n) + 1));
  }

  // Sets the text to the n characters at `source` (outside the block) and a terminator.
  static void Copy_In(C* text, const C* source, int n) {
    std::memcpy(text, source, sizeof(C) * static_cast<size_t>(n));
    text[n] = 0;
    Store_Length(text, n);
  }

  // Appends `added` characters (added > 0) from `source`, which may be a part of the text itself.
  static void Append(C*& text, const C* source, int added, ReleaseFn release) {
    const int own = Length(text);
    // Appending a part of this string to itself: remember where it lies, as Resize may move it.
    const int allocated = Allocated_Length(text);
    const bool inside = !Is_Empty(text) && source >= text && source < text + allocated;
    const ptrdiff_t offset = inside ? source - text : 0;
    const int total = own + added;
    Resize(text, total + 1, release);
    std::memmove(text + own, inside ? text + offset : source, sizeof(C) * static_cast<size_t>(added));
    text[total] = 0;
    Store_Length(text, total);
  }

  // Compares with a..z equal to A..Z; null counts as empty.
  static int Compare_No_Case(const C* a, const C* b) {
    static const C empty[1] = {0};
    if (b == nullptr) b = empty;
    for (;; ++a, ++b) {
      const int ca = Ascii_Upper(static_cast<std::make_unsigned_t<C>>(*a));
      const int cb = Ascii_Upper(static_cast<std::make_unsigned_t<C>>(*b));
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
    }
  }

  static int Ascii_Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
};
