#pragma once
// StringClass: the 8-bit ("ANSI", Windows-1252) text string of the whole program.
//
// A string is one pointer to zero-terminated text. In front of the text lies a header of two 32-bit
// integers: the allocated length (characters the block holds, terminator included) and the cached
// length (characters before the terminator, 0 = not counted since the text last changed).
//
// - Every empty string points at one shared empty text; its header is never written and its lengths
//   read as 0, so empty strings cost no memory.
// - Short-lived strings may borrow one of 8 pooled buffers of 248 characters (pass
//   hint_temporary = true); the lowest free buffer is taken first. A full pool, or a request for more
//   than 248 characters, goes to the heap without any report. The pool is guarded by a spin lock and
//   may be used from every thread. A string may be read by several threads at once (its length is
//   counted and cached atomically), but only changed while no other thread uses it.
// - Heap blocks come from operator new.
//
// Null text given to construction, assignment or appending leaves the string as it was (construction
// leaves it empty); the conversions then return false.

#include <cstdarg>
#include <cstdint>

class StringClass {
 public:
  static constexpr int TEMP_BUFFER_COUNT = 8;
  static constexpr int TEMP_BUFFER_LENGTH = 248;  // characters of a pooled buffer, terminator included
  static constexpr int FORMAT_BUFFER_LENGTH = 512;

  StringClass();
  // A string with room for `length` characters (terminator included) and empty text.
  StringClass(int length, bool hint_temporary);
  StringClass(const char* text, bool hint_temporary = false);
  StringClass(const StringClass& other, bool hint_temporary = false);
  StringClass(StringClass&& other) noexcept;
  ~StringClass();

  StringClass& operator=(const char* text);
  StringClass& operator=(const StringClass& other);
  StringClass& operator=(StringClass&& other) noexcept;

  StringClass& operator+=(const char* text);
  StringClass& operator+=(const StringClass& other);
  StringClass& operator+=(char c);

  // The text; never null.
  operator const char*() const { return Buffer; }
  const char* Peek_Buffer() const { return Buffer; }
  // Makes room for `length` characters (terminator included), keeping the text, and hands out the
  // buffer for writing. The length is counted again on the next Get_Length.
  char* Get_Buffer(int length);
  char operator[](int index) const { return Buffer[index]; }

  int Get_Length() const;
  int Get_Allocated_Length() const;
  bool Is_Empty() const { return Buffer[0] == 0; }
  void Store_Length(int length);
  void Store_Allocated_Length(int length);

  // Comparisons: exact (byte for byte) or with a..z equal to A..Z. Null counts as empty.
  int Compare(const char* text) const;
  int Compare_No_Case(const char* text) const;

  // Gives the string a new buffer of at least `length` characters (terminator included), releasing
  // the old text; the new text is empty. Returns the buffer.
  char* Get_String(int length, bool hint_temporary);
  // Releases the text; the string becomes the shared empty text.
  void Free_String();
  // Makes the allocated length at least n, keeping the text.
  void Resize(int n);
  // Makes the allocated length at least n without keeping the text; the cached length becomes 0.
  void Uninitialized_Grow(int n);

  // a..z to A..Z, or back; other bytes unchanged.
  void To_Upper();
  void To_Lower();

  // printf-style formatting (see plat::Format_Text_V; numbers in the "C" locale), replacing the text.
  // Output longer than 511 characters is cut there. Returns the length of the whole output; a null
  // format returns 0 and changes nothing.
  int Format(const char* format, ...);
  int Format_Args(const char* format, va_list args);

  // Sets the string from wide text converted to the ANSI code page. Returns true when no character
  // had to be replaced by the default character; false (string unchanged) for a null source.
  bool Copy_Wide(const char16_t* source);

  // True while the string holds one of the pooled buffers.
  bool Is_Temporary() const;
  // The in-use mask of the pool: bit i set = buffer i in use.
  static uint32_t Get_Temporary_Mask();

  friend bool operator==(const StringClass& a, const StringClass& b) { return a.Compare(b.Buffer) == 0; }
  friend bool operator==(const StringClass& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator<(const StringClass& a, const StringClass& b) { return a.Compare(b.Buffer) < 0; }
  friend bool operator<(const StringClass& a, const char* b) { return a.Compare(b) < 0; }

 private:
  bool Is_Shared_Empty() const;
  // Hands a text back: a pooled buffer to the pool, a heap block to the heap; the shared empty text
  // stays.
  static void Release_Text(char* text);

  char* Buffer;
};

StringClass operator+(const StringClass& a, const char* b);
StringClass operator+(const StringClass& a, const StringClass& b);
StringClass operator+(const char* a, const StringClass& b);
