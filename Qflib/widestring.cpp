/*
 * Keeps a 16-bit string as one text pointer that refers to the shared empty text, a pooled buffer
 * or a heap block. Block handles headers and copying, and gets Release_Text as the callback that
 * hands a replaced text back to its owner. Get_String chooses between pool and heap; later growth
 * goes through Block. PoolLock guards the slots, not the text of a string, so two threads must not
 * change one string together. Lengths given to Get_String, Resize and Uninitialized_Grow count the
 * terminator, while stored lengths leave it out.
 */
#include "Qflib/widestring.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

#include "Qflib/mutex.h"
#include "Qflib/string_block.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "platform/kernel/text.h"

namespace {

using Block = StringBlock<char16_t>;

// One pooled buffer: header + 256 characters.
struct PoolBufferStruct {
  Block::Header Header;
  char16_t Text[WideStringClass::TEMP_BUFFER_LENGTH];
};
// Block reaches the header from the text pointer alone, so Text must follow it without padding, or
// the lengths of a pooled string would be read from the wrong place.
static_assert(offsetof(PoolBufferStruct, Text) == sizeof(Block::Header));

PoolBufferStruct Pool[WideStringClass::TEMP_BUFFER_COUNT];
// Slot i always refers to buffer i: it is either in the free array or in the in-use array.
char16_t* FreeSlots[WideStringClass::TEMP_BUFFER_COUNT] = {Pool[0].Text, Pool[1].Text, Pool[2].Text, Pool[3].Text};
char16_t* UsedSlots[WideStringClass::TEMP_BUFFER_COUNT] = {};
// Changed under PoolLock together with the slot arrays. It is atomic because Get_String also reads
// it without the lock; relaxed order is enough, since the slots are scanned again under the lock
// before one is taken.
std::atomic<int> UsedCount{0};
SpinLockClass PoolLock;

// The pool index of a text pointer, or -1.
int Pool_Index(const char16_t* text) {
  // Matches the exact start of a buffer; a pointer into the middle of a pooled text gives -1.
  for (int i = 0; i < WideStringClass::TEMP_BUFFER_COUNT; ++i) {
    if (text == Pool[i].Text) return i;
  }
  return -1;
}

// Returns slot i to the free array; the caller holds the pool lock.
void Return_Slot(int i) {
  FreeSlots[i] = UsedSlots[i];
  UsedSlots[i] = nullptr;
  UsedCount.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Buffer management

bool WideStringClass::Is_Shared_Empty() const { return Block::Is_Empty(Buffer); }

void WideStringClass::Release_Text(char16_t* text) {
  if (Block::Is_Empty(text)) return;
  const int index = Pool_Index(text);
  if (index >= 0) {
    // Clearing comes before the slot is returned: afterwards another thread may already own this
    // buffer and be writing to it.
    text[0] = 0;
    SpinLockClass::LockClass lock(PoolLock);
    Return_Slot(index);
    return;
  }
  Block::Delete(text);
}

char16_t* WideStringClass::Get_String(int length, bool hint_temporary) {
  // A length of 1 is a bare terminator, which the shared empty text already supplies. With the
  // hint, the same request goes on to the pool and gets a buffer with room to grow.
  if (!hint_temporary && length <= 1) {
    Free_String();
    return Buffer;
  }
  // Lengths up to 255 qualify; 256 goes to the heap. The count is just an early way out: if
  // another thread takes the last slot before the lock is held, the loop finds nothing, taken
  // stays false and the heap path runs.
  if (hint_temporary && length < TEMP_BUFFER_LENGTH &&
      UsedCount.load(std::memory_order_relaxed) < TEMP_BUFFER_COUNT) {
    char16_t* old_heap = nullptr;
    bool taken = false;
    {
      SpinLockClass::LockClass lock(PoolLock);
      for (int i = 0; i < TEMP_BUFFER_COUNT; ++i) {
        if (FreeSlots[i] == nullptr) continue;
        UsedSlots[i] = FreeSlots[i];
        FreeSlots[i] = nullptr;
        UsedCount.fetch_add(1, std::memory_order_relaxed);
        // The old text: a pooled buffer goes back under the lock already held; a heap block is
        // freed after the lock is let go.
        const int old_index = Pool_Index(Buffer);
        // The old slot goes back after the new one is taken, so the two always differ. A string in
        // slot 0, with slot 1 free, moves to slot 1 and the count goes 1, 2, 1.
        if (old_index >= 0) {
          Buffer[0] = 0;
          Return_Slot(old_index);
        } else if (!Is_Shared_Empty()) {
          old_heap = Buffer;
        }
        Buffer = Block::Start(UsedSlots[i], TEMP_BUFFER_LENGTH);
        taken = true;
        break;
      }
    }
    if (taken) {
      if (old_heap != nullptr) Release_Text(old_heap);
      return Buffer;
    }
  }
  // With all 4 slots in use, a string that holds one of them also ends up here: it moves to the
  // heap and its slot is freed through Release_Text.
  Block::Replace(Buffer, Block::Allocate(length), Release_Text);
  return Buffer;
}

void WideStringClass::Free_String() { Block::Replace(Buffer, Block::Empty(), Release_Text); }

void WideStringClass::Resize(int n) { Block::Resize(Buffer, n, Release_Text); }

void WideStringClass::Uninitialized_Grow(int n) { Block::Uninitialized_Grow(Buffer, n, Release_Text); }

char16_t* WideStringClass::Get_Buffer(int length) {
  Resize(length);
  // The caller writes through the returned pointer, so a cached length would go stale; 0 forces a
  // recount. It follows Resize because that may change Buffer.
  Store_Length(0);
  return Buffer;
}

int WideStringClass::Get_Length() const { return Block::Length(Buffer); }

int WideStringClass::Get_Allocated_Length() const { return Block::Allocated_Length(Buffer); }

void WideStringClass::Store_Length(int length) { Block::Store_Length(Buffer, length); }

void WideStringClass::Store_Allocated_Length(int length) { Block::Store_Allocated_Length(Buffer, length); }

bool WideStringClass::Is_Temporary() const { return Pool_Index(Buffer) >= 0; }

int WideStringClass::Get_Temporary_Count() {
  // The lock keeps out the moment inside Get_String when a string changing slots is counted twice.
  SpinLockClass::LockClass lock(PoolLock);
  return UsedCount.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------
// Construction and assignment

WideStringClass::WideStringClass() : Buffer(Block::Empty()) {}

WideStringClass::WideStringClass(int length, bool hint_temporary) : Buffer(Block::Empty()) {
  Get_String(length, hint_temporary);
  // The shared empty text belongs to many strings and must not be written, so the terminator is
  // stored only in a block of the string's own.
  if (!Is_Shared_Empty()) Buffer[0] = 0;
}

WideStringClass::WideStringClass(const char16_t* text, bool hint_temporary) : Buffer(Block::Empty()) {
  if (text == nullptr) return;
  const size_t length = plat::Wide_Length(text);
  // Keeps n + 1 characters, at 2 bytes each, within a signed 32-bit byte count. The test stands
  // outside FAIL_IF so that the return does not depend on the macro.
  if (length >= static_cast<size_t>(INT_MAX / 2)) {
    FAIL_IF(length >= static_cast<size_t>(INT_MAX / 2));
    return;
  }
  const int n = static_cast<int>(length);
  if (n == 0 && !hint_temporary) return;
  Get_String(n + 1, hint_temporary);
  Block::Assign(Buffer, text, n, Release_Text);
}

WideStringClass::WideStringClass(const char* ansi_text, bool hint_temporary) : Buffer(Block::Empty()) {
  if (ansi_text == nullptr) return;
  const size_t length = std::strlen(ansi_text);
  if (length >= static_cast<size_t>(INT_MAX / 2)) {
    FAIL_IF(length >= static_cast<size_t>(INT_MAX / 2));
    return;
  }
  const int n = static_cast<int>(length);
  if (n == 0 && !hint_temporary) return;
  Get_String(n + 1, hint_temporary);
  Convert_From(ansi_text);
}

WideStringClass::WideStringClass(const WideStringClass& other, bool hint_temporary) : Buffer(Block::Empty()) {
  const int n = other.Get_Length();
  // The hint describes the new string alone: copying a pooled string without it gives a heap copy.
  if (n == 0 && !hint_temporary) return;
  Get_String(n + 1, hint_temporary);
  Block::Copy_In(Buffer, other.Buffer, n);
}

WideStringClass::WideStringClass(WideStringClass&& other) noexcept : Buffer(other.Buffer) {
  // Without this both strings would release the same text when destroyed.
  other.Buffer = Block::Empty();
}

WideStringClass::~WideStringClass() { Free_String(); }

WideStringClass& WideStringClass::operator=(const char16_t* text) {
  if (text == nullptr) return *this;
  const size_t length = plat::Wide_Length(text);
  if (length >= static_cast<size_t>(INT_MAX / 2)) {
    FAIL_IF(length >= static_cast<size_t>(INT_MAX / 2));
    return *this;
  }
  const int n = static_cast<int>(length);
  if (n == 0 && Is_Shared_Empty()) return *this;
  Block::Assign(Buffer, text, n, Release_Text);
  return *this;
}

WideStringClass& WideStringClass::operator=(const WideStringClass& other) {
  if (&other == this) return *this;
  const int n = other.Get_Length();
  if (n == 0 && Is_Shared_Empty()) return *this;
  Block::Assign(Buffer, other.Buffer, n, Release_Text);
  return *this;
}

WideStringClass& WideStringClass::operator=(WideStringClass&& other) noexcept {
  if (&other != this) {
    // Swapping needs no allocation or lock. The old text lives on in the other string, so a pooled
    // buffer stays in use until that string lets it go.
    char16_t* mine = Buffer;
    Buffer = other.Buffer;
    other.Buffer = mine;
  }
  return *this;
}

WideStringClass& WideStringClass::operator+=(const char16_t* text) {
  if (text == nullptr || text[0] == 0) return *this;
  const size_t added = plat::Wide_Length(text);
  const int own = Get_Length();
  // Leaves room for the terminator without overflow: with own = 10, added may be at most
  // 1073741811, which makes 1073741822 characters in all.
  if (added >= static_cast<size_t>(INT_MAX / 2 - 1 - own)) {
    FAIL_IF(added >= static_cast<size_t>(INT_MAX / 2 - 1 - own));
    return *this;
  }
  Block::Append(Buffer, text, static_cast<int>(added), Release_Text);
  return *this;
}

WideStringClass& WideStringClass::operator+=(const WideStringClass& other) {
  if (other.Get_Length() == 0) return *this;
  return *this += other.Buffer;
}

WideStringClass& WideStringClass::operator+=(char16_t c) {
  const char16_t text[2] = {c, 0};
  return *this += text;
}

WideStringClass operator+(const WideStringClass& a, const char16_t* b) {
  WideStringClass result(a);
  result += b;
  return result;
}

WideStringClass operator+(const WideStringClass& a, const WideStringClass& b) {
  WideStringClass result(a);
  result += b;
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Comparison

int WideStringClass::Compare(const char16_t* text) const {
  static const char16_t empty[1] = {0};
  const char16_t* a = Buffer;
  const char16_t* b = text == nullptr ? empty : text;
  for (;; ++a, ++b) {
    // Compares unsigned 16-bit units, not letters by language. "ab" against "abc" differs at index
    // 2, where 0 is less than 'c', giving -1.
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

int WideStringClass::Compare_No_Case(const char16_t* text) const { return Block::Compare_No_Case(Buffer, text); }

// ---------------------------------------------------------------------------------------------------
// Formatting and conversion

int WideStringClass::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Format_Args(format, args);
  va_end(args);
  return result;
}

int WideStringClass::Format_Args(const char16_t* format, va_list args) {
  if (format == nullptr) return 0;
  // Formatting into a local buffer first lets the arguments point into this string's own text,
  // which is replaced only afterwards. Zero filling leaves a valid empty text if nothing is
  // stored.
  char16_t text[FORMAT_BUFFER_LENGTH] = {};
  const int result = plat::Format_Wide_V(text, FORMAT_BUFFER_LENGTH, format, args);
  const int n = static_cast<int>(plat::Wide_Length(text)) + 1;
  Uninitialized_Grow(n);
  Store_Length(n - 1);
  std::memcpy(Buffer, text, 2 * static_cast<size_t>(n));
  return result;
}

bool WideStringClass::Convert_From(const char* ansi_text) {
  if (ansi_text == nullptr) return false;
  // The first call measures, terminator included, and the second converts. "abc" gives a count of
  // 4 and a stored length of 3. A failed measurement returns before the old text is touched.
  const int count = plat::Ansi_To_Wide(ansi_text, -1, nullptr, 0);
  if (count <= 0) return false;
  Uninitialized_Grow(count);
  plat::Ansi_To_Wide(ansi_text, -1, Buffer, count);
  Store_Length(count - 1);
  return true;
}

// False does not mean that out is unchanged: a text with replaced characters is still stored
// there.
bool WideStringClass::Convert_To(StringClass& out) const { return out.Copy_Wide(Buffer); }
