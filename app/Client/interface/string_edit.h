#pragma once
// StringEditClass: the editable line behind every typed field. A fixed buffer of MaxLen characters (plus
// the terminator and a guard character), a cursor, insert or overwrite mode and the rules for which
// characters may be typed. Key events (virtual-key code and the input flags) become edits; nothing here
// draws. Characters come from the key translation of the input layer, never from character messages.
//
// The flag word also carries the text entry gadget's bits, which are ignored here.

#include <cstdint>
#include <memory>

#include "app/input/input_event.h"

class StringEditClass {
 public:
  enum : int {
    FLAG_UPPER = 0x01,        // typed letters become upper case
    FLAG_LOWER = 0x02,        // then lower case
    FLAG_DIGITS = 0x04,       // only digits
    FLAG_LETTERS = 0x08,      // only letters
    FLAG_ALNUM = 0x10,        // only letters and digits
    FLAG_FORBIDDEN = 0x20,    // the character set lists forbidden characters (else allowed ones)
    FLAG_ENTER_NEWLINE = 0x40,  // Enter types a line feed
    FLAG_ALLOW_BLANK = 0x200,   // a blank passes the class tests
  };
  static constexpr char STRING_CHECK_VALUE = '~';

  // The character set is not owned and may be null.
  StringEditClass(int max_len, const char* text, int flags, const char* char_set);
  StringEditClass(const StringEditClass&) = delete;
  StringEditClass& operator=(const StringEditClass&) = delete;

  // True when the buffer consumed the key.
  bool Process_Key(const InputEvent& event);
  // Inserts the text at the cursor; false for null or empty text or when nothing could be placed.
  bool Insert_Text(const char* text);
  // Copies at most size characters (zero-terminated only when the text is shorter); size -1 means the
  // length plus one; a null buffer means a new one of size bytes, freed by the caller with delete[].
  char* Get_Text_Copy(int size, char* buffer) const;
  // Both keep the cursor within 0..StrLen; true when it moved.
  bool Set_Cursor(unsigned position);
  bool Move_Cursor(int offset);
  // Empties the text and puts the cursor at 0.
  void Clear();

  const char* Peek_Text() const { return String.get(); }
  int Get_Max_Len() const { return MaxLen; }
  int Get_Length() const { return StrLen; }
  int Get_Cursor() const { return Cursor; }
  bool Is_Insert_Mode() const { return InsertMode; }
  void Set_Insert_Mode(bool on) { InsertMode = on; }
  int Get_Flags() const { return Flags; }

 private:
  bool Type_Character(const InputEvent& event);
  void Place(char c);
  void Remove_At(int position);
  void Check_Guard() const;

  std::unique_ptr<char[]> String;
  int MaxLen;
  int StrLen = 0;
  const char* CharSet;
  int Flags;
  int Cursor = 0;
  bool InsertMode = true;
};
