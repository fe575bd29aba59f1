#pragma once
// WideStringClass: the 16-bit (UTF-16, char16_t) twin of StringClass, and the object thrown for fatal
// errors (its text is the message shown to the user).
//
// The same layout as StringClass: one pointer to zero-terminated text with a header of two 32-bit
// integers in front (allocated length and cached length, both in 16-bit characters; cached length
// 0 = count on demand), one shared empty wide text, and a pool of 4 temporary buffers of 256
// characters for strings made with hint_temporary = true (lengths below 256 only). The pool is guarded
// by its own spin lock. Heap blocks come from operator new and always hold at least the terminator.

#include <cstdarg>
#include <cstdint>

class StringClass;

class WideStringClass {
 public:
  static constexpr int TEMP_BUFFER_COUNT = 4;
  static constexpr int TEMP_BUFFER_LENGTH = 256;  // characters of a pooled buffer, terminator included
  static constexpr int FORMAT_BUFFER_LENGTH = 512;

  WideStringClass();
  // A string with room for `length` characters (terminator included) and empty text.
  WideStringClass(int length, bool hint_temporary);
  WideStringClass(const char16_t* text, bool hint_temporary = false);
  // From ANSI (Windows-1252) text; null gives the empty string.
  WideStringClass(const char* ansi_text, bool hint_temporary = false);
  WideStringClass(const WideStringClass& other, bool hint_temporary = false);
  WideStringClass(WideStringClass&& other) noexcept;
  ~WideStringClass();

  WideStringClass& operator=(const char16_t* text);
  WideStringClass& operator=(const WideStringClass& other);
  WideStringClass& operator=(WideStringClass&& other) noexcept;

  WideStringClass& operator+=(const char16_t* text);
  WideStringClass& operator+=(const WideStringClass& other);
  WideStringClass& operator+=(char16_t c);

  // The text; never null.
  operator const char16_t*() const { return Buffer; }
  const char16_t* Peek_Buffer() const { return Buffer; }
  // Makes room for `length` characters (terminator included), keeping the text, and hands out the
  // buffer for writing. The length is counted again on the next Get_Length.
  char16_t* Get_Buffer(int length);
  char16_t operator[](int index) const { return Buffer[index]; }

  int Get_Length() const;
  int Get_Allocated_Length() const;
  bool Is_Empty() const { return Buffer[0] == 0; }
  void Store_Length(int length);
  void Store_Allocated_Length(int length);

  // Comparisons: exact, or with a..z equal to A..Z. Null counts as empty.
  int Compare(const char16_t* text) const;
  int Compare_No_Case(const char16_t* text) const;

  char16_t* Get_String(int length, bool hint_temporary);
  void Free_String();
  void Resize(int n);
  void Uninitialized_Grow(int n);

  // printf-style formatting with a wide format (see plat::Format_Wide_V), replacing the text. Output
  // longer than 511 characters is cut there. Returns the length of the whole output; a null format
  // returns 0 and changes nothing.
  int Format(const char16_t* format, ...);
  int Format_Args(const char16_t* format, va_list args);

  // Sets the string from ANSI text. False (string unchanged) for a null source.
  bool Convert_From(const char* ansi_text);
  // The text converted to ANSI into `out`; true when every character had a counterpart.
  bool Convert_To(StringClass& out) const;

  bool Is_Temporary() const;
  // The number of pooled buffers in use.
  static int Get_Temporary_Count();

  friend bool operator==(const WideStringClass& a, const WideStringClass& b) { return a.Compare(b.Buffer) == 0; }
  friend bool operator==(const WideStringClass& a, const char16_t* b) { return a.Compare(b) == 0; }
  friend bool operator<(const WideStringClass& a, const WideStringClass& b) { return a.Compare(b.Buffer) < 0; }

 private:
  bool Is_Shared_Empty() const;
  // Hands a text back: a pooled buffer to the pool, a heap block to the heap; the shared empty text
  // stays.
  static void Release_Text(char16_t* text);

  char16_t* Buffer;
};

WideStringClass operator+(const WideStringClass& a, const char16_t* b);
WideStringClass operator+(const WideStringClass& a, const WideStringClass& b);
