/*
 * Keeps an 8-bit string as one text pointer that refers to the shared empty text, a pooled buffer
 * or a heap block. Ownership is not stored anywhere: Release_Text works it out from the address,
 * and Block calls it whenever a text is replaced. Get_String picks pool or heap, and the other
 * operations change the text through Block or write into a buffer already made large enough. The
 * pool is one aligned area plus a bit mask, with mask changes made under PoolLock. Lengths passed
 * as requests include the terminator; stored lengths do not.
 */
#include "Qflib/wwstring.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

#include "Qflib/mutex.h"
#include "Qflib/string_block.h"
#include "base/report/debug_report.h"
#include "platform/kernel/text.h"

namespace {

using Block = StringBlock<char>;

// The pool of temporaries: 8 buffers of 256 bytes (8-byte header + 248 characters) in one 2048-byte
// area on a 2048-byte boundary.
constexpr int POOL_BUFFER_BYTES = 256;
constexpr int POOL_AREA_BYTES = StringClass::TEMP_BUFFER_COUNT * POOL_BUFFER_BYTES;
// Ties the text length to the header size: 256 - 248 leaves 8 bytes for the header. If either
// changed alone, buffers would overlap or the index arithmetic would be wrong.
static_assert(POOL_BUFFER_BYTES == sizeof(Block::Header) + StringClass::TEMP_BUFFER_LENGTH);

// The alignment must be a power of two, which 8 * 256 = 2048 is. It also puts each buffer's header
// on a 256-byte boundary.
struct alignas(POOL_AREA_BYTES) PoolAreaStruct {
  unsigned char Bytes[POOL_AREA_BYTES];
};
PoolAreaStruct PoolArea;
// Bit i stands for buffer i. Writes happen under PoolLock, so a plain load and store is enough to
// change a bit; it is atomic for the unlocked test in Get_String.
std::atomic<uint32_t> PoolMask{0};
SpinLockClass PoolLock;
constexpr uint32_t FULL_MASK = (1u << StringClass::TEMP_BUFFER_COUNT) - 1;

// The pool index of a text pointer, or -1 when the text is not a pooled buffer.
int Pool_Index(const char* text) {
  // Works on integers because ordering pointers to unrelated objects is not defined by the
  // language. Text at offset 776 has its header at 768, and 768 / 256 gives index 3. The shared
  // empty text and heap blocks lie outside the area and give -1.
  const auto header = reinterpret_cast<uintptr_t>(text) - sizeof(Block::Header);
  const auto base = reinterpret_cast<uintptr_t>(&PoolArea);
  if (header < base || header >= base + POOL_AREA_BYTES) return -1;
  return static_cast<int>((header - base) / POOL_BUFFER_BYTES);
}

char* Pool_Text(int index) {
  return reinterpret_cast<char*>(PoolArea.Bytes + index * POOL_BUFFER_BYTES + sizeof(Block::Header));
}

int Ascii_Lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Buffer management

bool StringClass::Is_Shared_Empty() const { return Block::Is_Empty(Buffer); }

void StringClass::Release_Text(char* text) {
  if (Block::Is_Empty(text)) return;
  const int index = Pool_Index(text);
  if (index >= 0) {
    // Must happen before the bit is cleared, because from then on another thread may take the
    // buffer. With mask 0101 and index 2, the store below leaves 0001.
    text[0] = 0;
    SpinLockClass::LockClass lock(PoolLock);
    PoolMask.store(PoolMask.load(std::memory_order_relaxed) & ~(1u << index), std::memory_order_relaxed);
    return;
  }
  Block::Delete(text);
}

char* StringClass::Get_String(int length, bool hint_temporary) {
  // Unlike the wide class, a length of 1 without the hint still gets a block of its own here.
  if (!hint_temporary && length == 0) {
    Free_String();
    return Buffer;
  }
  // 248 fits, 249 goes to the heap. The unlocked read merely avoids taking the lock for a full
  // pool; the mask is read again under the lock, and if it has filled up meanwhile the heap path
  // runs.
  if (hint_temporary && length <= TEMP_BUFFER_LENGTH && PoolMask.load(std::memory_order_relaxed) != FULL_MASK) {
    char* old_heap = nullptr;
    bool taken = false;
    {
      SpinLockClass::LockClass lock(PoolLock);
      uint32_t mask = PoolMask.load(std::memory_order_relaxed);
      for (int i = 0; i < TEMP_BUFFER_COUNT; ++i) {
        if ((mask & (1u << i)) != 0) continue;
        mask |= 1u << i;
        // The old text is released under the lock already held: a pooled buffer is returned here,
        // a heap block is freed once the lock is let go (the allocator has locks of its own).
        const int old_index = Pool_Index(Buffer);
        // The old bit is still set during the search, so the new buffer is a different one. From
        // mask 0001, a string in buffer 0 takes buffer 1: 0011, then 0010, and just the final
        // value is stored.
        if (old_index >= 0) {
          Buffer[0] = 0;
          mask &= ~(1u << old_index);
        } else if (!Is_Shared_Empty()) {
          old_heap = Buffer;
        }
        PoolMask.store(mask, std::memory_order_relaxed);
        Buffer = Block::Start(Pool_Text(i), TEMP_BUFFER_LENGTH);
        taken = true;
        break;
      }
    }
    if (taken) {
      // old_heap is outside the pool, so this call goes straight to Block::Delete and does not
      // take PoolLock again.
      if (old_heap != nullptr) Release_Text(old_heap);
      return Buffer;
    }
  }
  // Reached with a length of 0 when the hint was given but the pool is full, and with negative
  // lengths that got no pooled buffer.
  if (length < 1) {
    Free_String();
    return Buffer;
  }
  Block::Replace(Buffer, Block::Allocate(length), Release_Text);
  return Buffer;
}

void StringClass::Free_String() { Block::Replace(Buffer, Block::Empty(), Release_Text); }

void StringClass::Resize(int n) { Block::Resize(Buffer, n, Release_Text); }

void StringClass::Uninitialized_Grow(int n) { Block::Uninitialized_Grow(Buffer, n, Release_Text); }

char* StringClass::Get_Buffer(int length) {
  Resize(length);
  // Drops the cached length, since the caller may write a text of another length through the
  // pointer. The caller must leave a terminator inside the requested room.
  Store_Length(0);
  return Buffer;
}

int StringClass::Get_Length() const { return Block::Length(Buffer); }

int StringClass::Get_Allocated_Length() const { return Block::Allocated_Length(Buffer); }

void StringClass::Store_Length(int length) { Block::Store_Length(Buffer, length); }

void StringClass::Store_Allocated_Length(int length) { Block::Store_Allocated_Length(Buffer, length); }

bool StringClass::Is_Temporary() const { return Pool_Index(Buffer) >= 0; }

uint32_t StringClass::Get_Temporary_Mask() {
  SpinLockClass::LockClass lock(PoolLock);
  return PoolMask.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------
// Construction and assignment

StringClass::StringClass() : Buffer(Block::Empty()) {}

StringClass::StringClass(int length, bool hint_temporary) : Buffer(Block::Empty()) {
  Get_String(length, hint_temporary);
  // Skips the shared empty text, which other strings use too and which must stay unwritten.
  if (!Is_Shared_Empty()) Buffer[0] = 0;
}

StringClass::StringClass(const char* text, bool hint_temporary) : Buffer(Block::Empty()) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  // Keeps n + 1 from overflowing: the longest accepted text is 2147483646 characters, and its
  // terminator brings the request to exactly INT_MAX.
  if (length >= static_cast<size_t>(INT_MAX)) {
    FAIL_IF(length >= static_cast<size_t>(INT_MAX));
    return;
  }
  const int n = static_cast<int>(length);
  if (n == 0 && !hint_temporary) return;  // the empty text needs no block of its own
  // Reserving first is what applies the hint: a short text lands in a pooled buffer that already
  // has room for the n + 1 characters assigned next.
  Get_String(n + 1, hint_temporary);
  Block::Assign(Buffer, text, n, Release_Text);
}

StringClass::StringClass(const StringClass& other, bool hint_temporary) : Buffer(Block::Empty()) {
  const int n = other.Get_Length();
  if (n == 0 && !hint_temporary) return;
  Get_String(n + 1, hint_temporary);
  Block::Copy_In(Buffer, other.Buffer, n);
}

// The source falls back to the shared empty text, so its destructor has nothing to give back.
StringClass::StringClass(StringClass&& other) noexcept : Buffer(other.Buffer) { other.Buffer = Block::Empty(); }

StringClass::~StringClass() { Free_String(); }

StringClass& StringClass::operator=(const char* text) {
  if (text == nullptr) return *this;
  const size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(INT_MAX)) {
    FAIL_IF(length >= static_cast<size_t>(INT_MAX));
    return *this;
  }
  const int n = static_cast<int>(length);
  // Assigning an empty text to an empty string stops here, so no block is made for it.
  if (n == 0 && Is_Shared_Empty()) return *this;
  Block::Assign(Buffer, text, n, Release_Text);
  return *this;
}

StringClass& StringClass::operator=(const StringClass& other) {
  if (&other == this) return *this;
  const int n = other.Get_Length();
  if (n == 0 && Is_Shared_Empty()) return *this;
  Block::Assign(Buffer, other.Buffer, n, Release_Text);
  return *this;
}

StringClass& StringClass::operator=(StringClass&& other) noexcept {
  if (&other != this) {
    // The strings trade texts, so the old one is released when the other string is changed or
    // destroyed, not here.
    char* mine = Buffer;
    Buffer = other.Buffer;
    other.Buffer = mine;
  }
  return *this;
}

StringClass& StringClass::operator+=(const char* text) {
  if (text == nullptr || text[0] == 0) return *this;
  const size_t added = std::strlen(text);
  const int own = Get_Length();
  // Keeps own + added + 1 below INT_MAX. With own = 100, the longest text accepted is 2147483545
  // characters.
  if (added >= static_cast<size_t>(INT_MAX - 1 - own)) {
    FAIL_IF(added >= static_cast<size_t>(INT_MAX - 1 - own));
    return *this;
  }
  Block::Append(Buffer, text, static_cast<int>(added), Release_Text);
  return *this;
}

StringClass& StringClass::operator+=(const StringClass& other) {
  if (other.Get_Length() == 0) return *this;
  return *this += other.Buffer;
}

StringClass& StringClass::operator+=(char c) {
  // The character needs a terminator to pass as text. Appending 0 therefore changes nothing,
  // because the text is then empty.
  const char text[2] = {c, 0};
  return *this += text;
}

StringClass operator+(const StringClass& a, const char* b) {
  StringClass result(a);
  result += b;
  return result;
}

StringClass operator+(const StringClass& a, const StringClass& b) {
  StringClass result(a);
  result += b;
  return result;
}

StringClass operator+(const char* a, const StringClass& b) {
  // A null left operand leaves result empty, so the sum is just b.
  StringClass result(a);
  result += b;
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Comparison and case

int StringClass::Compare(const char* text) const {
  // strcmp compares bytes as unsigned, so characters from 0x80 up sort after ASCII. Rely on the
  // sign of the result, not its size.
  return std::strcmp(Buffer, text == nullptr ? "" : text);
}

int StringClass::Compare_No_Case(const char* text) const { return Block::Compare_No_Case(Buffer, text); }

void StringClass::To_Upper() {
  if (Is_Shared_Empty()) return;
  // The unsigned char cast keeps bytes above 0x7F from turning negative where char is signed. The
  // number of characters stays the same, so the cached length remains valid.
  for (char* p = Buffer; *p != 0; ++p) *p = static_cast<char>(Block::Ascii_Upper(static_cast<unsigned char>(*p)));
}

void StringClass::To_Lower() {
  if (Is_Shared_Empty()) return;
  for (char* p = Buffer; *p != 0; ++p) *p = static_cast<char>(Ascii_Lower(static_cast<unsigned char>(*p)));
}

// ---------------------------------------------------------------------------------------------------
// Formatting and conversion

int StringClass::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Format_Args(format, args);
  va_end(args);
  return result;
}

int StringClass::Format_Args(const char* format, va_list args) {
  if (format == nullptr) return 0;
  char text[FORMAT_BUFFER_LENGTH] = {};
  // The formatter stores at most 511 characters and always terminates, so longer output is cut.
  const int result = plat::Format_Text_V(text, sizeof text, format, args);
  const int n = static_cast<int>(std::strlen(text)) + 1;
  // Comes after formatting because the arguments may point into the old text. With n at least 1,
  // even an empty result gets a block of its own to write the terminator into.
  Uninitialized_Grow(n);
  Store_Length(n - 1);
  std::memcpy(Buffer, text, static_cast<size_t>(n));
  return result;
}

bool StringClass::Copy_Wide(const char16_t* source) {
  if (source == nullptr) return false;
  bool used_default = false;
  // The first call measures, the second converts: "abc" gives size 4 and a stored length of 3.
  // Failure here leaves the string as it was.
  const int size = plat::Wide_To_Ansi(source, -1, nullptr, 0, &used_default);
  if (size <= 0) return false;
  Uninitialized_Grow(size);
  plat::Wide_To_Ansi(source, -1, Buffer, size, &used_default);
  Store_Length(size - 1);
  // False at this point means that a character was replaced; the converted text has been stored
  // all the same.
  return !used_default;
}
