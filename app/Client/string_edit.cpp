/*
 * Edits one text in a fixed buffer, driven by key events or by whole texts to insert. Process_Key
 * handles the cursor and deleting keys itself and passes the rest to Type_Character, which filters
 * and converts the character before Place writes it. The methods share the cursor, the length and
 * the insert mode, and keep 0 <= Cursor <= StrLen <= MaxLen with a terminator at StrLen.
 */
#include "app/Client/string_edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/report/debug_report.h"
#include "app/input/input.h"

namespace {

bool Is_Blank(char c) { return c == ' '; }

// Keys that never type anything: mouse buttons, Tab, Clear, the modifier, pause and lock keys, Escape, page
// keys, Up, Down, Print Screen and F1 to F12.
bool Is_Non_Character_Key(uint16_t k) {
  switch (k) {
    case 1: case 2: case 9: case 12: case 27: case 33: case 34: case 38: case 40: case 44: case 144: case 145:
      return true;
    default:
      return (k >= 16 && k <= 20) || (k >= 112 && k <= 123);
  }
}

}  // namespace

StringEditClass::StringEditClass(int max_len, const char* text, int flags, const char* char_set)
    : MaxLen(std::max(max_len, 0)), CharSet(char_set), Flags(flags) {
  // The two extra bytes are the terminator of a full text, at MaxLen, and the guard byte behind
  // it, which Check_Guard tests after edits to detect a write past the end.
  String = std::make_unique<char[]>(static_cast<size_t>(MaxLen) + 2);
  std::memset(String.get(), 0, static_cast<size_t>(MaxLen) + 1);
  if (text != nullptr) {
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(MaxLen));
    std::memcpy(String.get(), text, n);
    StrLen = static_cast<int>(n);
  }
  Cursor = StrLen;
  String[MaxLen + 1] = STRING_CHECK_VALUE;
}

void StringEditClass::Check_Guard() const { G_ASSERT(String[MaxLen + 1] == STRING_CHECK_VALUE); }

void StringEditClass::Clear() {
  std::memset(String.get(), 0, static_cast<size_t>(MaxLen));
  Cursor = 0;
  StrLen = 0;
}

// The position must be below StrLen. The move takes the terminator along: removing 1 from "abc"
// moves "c" and the zero, leaving "ac".
void StringEditClass::Remove_At(int position) {
  std::memmove(&String[position], &String[position + 1], static_cast<size_t>(StrLen - position));
  --StrLen;
}

bool StringEditClass::Process_Key(const InputEvent& event) {
  const uint16_t k = event.Code;
  const uint16_t f = event.Flags;
  if ((f & INPUT_FLAG_RELEASE) != 0) return false;
  bool result = true;
  switch (k) {
    case 35:  // End
      Cursor = StrLen;
      break;
    case 36:  // Home
      Cursor = 0;
      break;
    case 37:  // Left
      if (Cursor > 0) {
        --Cursor;
        // With Control the cursor goes on until it stands on a blank or at the start: in "ab cd"
        // it moves from 5 to 2. Control with Right also stops on the blank.
        if ((f & INPUT_FLAG_CONTROL) != 0)
          while (Cursor > 0 && !Is_Blank(String[Cursor])) --Cursor;
      }
      break;
    case 39:  // Right
      if (Cursor < StrLen) {
        ++Cursor;
        if ((f & INPUT_FLAG_CONTROL) != 0)
          while (Cursor < StrLen && !Is_Blank(String[Cursor])) ++Cursor;
      }
      break;
    case 45:  // Insert
      InsertMode = !InsertMode;
      break;
    case 46:  // Delete; at the end it acts as Backspace
      if (Cursor < StrLen) {
        Remove_At(Cursor);
      } else if (Cursor > 0) {
        --Cursor;
        Remove_At(Cursor);
      }
      break;
    case 8:  // Backspace
      if (Cursor > 0) {
        --Cursor;
        Remove_At(Cursor);
      }
      break;
    default:
      result = Is_Non_Character_Key(k) ? false : Type_Character(event);
      break;
  }
  Check_Guard();
  return result;
}

bool StringEditClass::Type_Character(const InputEvent& event) {
  const uint16_t f = event.Flags;
  const uint16_t modifiers = f & (INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL | INPUT_FLAG_ALT);
  // Control or Alt combinations without Shift type nothing.
  if (modifiers != 0 && (f & INPUT_FLAG_SHIFT) == 0) return false;
  char c = 0;
  if (event.Code == 13) {
    if ((Flags & FLAG_ENTER_NEWLINE) == 0) return false;
    Place('\n');
    return true;
  }
  c = static_cast<char>(Input_Translate_Key(event) & 0xFF);
  const unsigned char uc = static_cast<unsigned char>(c);
  // A zero must be refused before the set is searched, because strchr would find it as the set's
  // terminator.
  if (c == 0 || !std::isprint(uc)) return false;

  const int class_bits = FLAG_DIGITS | FLAG_LETTERS | FLAG_ALNUM;
  bool passed = false;
  if (CharSet != nullptr) {
    const bool in_set = std::strchr(CharSet, c) != nullptr;
    const bool forbidden = (Flags & FLAG_FORBIDDEN) != 0;
    // Without class flags the set alone decides. With them, a character in an allowed set skips
    // the class test, and one outside the set still has to pass it: digits with the set "." accept
    // "5" and "." but not "a".
    if ((Flags & class_bits) == 0) {
      if (in_set == forbidden) return false;
    } else if (in_set) {
      if (forbidden) return false;
      passed = true;
    }
  }
  if ((Flags & FLAG_ALLOW_BLANK) != 0 && Is_Blank(c)) passed = true;
  // The set has been compared with the character as typed; the class tests below see it after the
  // case change.
  if ((Flags & FLAG_UPPER) != 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if ((Flags & FLAG_LOWER) != 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!passed) {
    const unsigned char t = static_cast<unsigned char>(c);
    if ((Flags & FLAG_DIGITS) != 0 && !std::isdigit(t)) return false;
    if ((Flags & FLAG_LETTERS) != 0 && !std::isalpha(t)) return false;
    if ((Flags & FLAG_ALNUM) != 0 && !std::isalnum(t)) return false;
  }
  Place(c);
  return true;
}

// Writes the character at the cursor; a full buffer takes nothing.
void StringEditClass::Place(char c) {
  if (StrLen >= MaxLen) return;
  if (InsertMode) {
    // The move leaves the terminator out, so it is written again below. Overwriting inside the
    // text keeps the length; at the end the text grows by one.
    std::memmove(&String[Cursor + 1], &String[Cursor], static_cast<size_t>(StrLen - Cursor));
    ++StrLen;
  } else if (Cursor == StrLen) {
    ++StrLen;
  }
  String[Cursor] = c;
  String[StrLen] = '\0';
  ++Cursor;
}

// Inserted text goes through no character filter. Insert mode cuts it to the free room and fails
// only when nothing fits. Overwrite mode returns false when it runs into the limit, though the
// characters before that stay written.
bool StringEditClass::Insert_Text(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  if (InsertMode) {
    const int n = static_cast<int>(std::min(std::strlen(text), static_cast<size_t>(MaxLen - StrLen)));
    if (n == 0) return false;
    std::memmove(&String[Cursor + n], &String[Cursor], static_cast<size_t>(StrLen - Cursor));
    std::memcpy(&String[Cursor], text, static_cast<size_t>(n));
    Cursor += n;
    StrLen += n;
    String[StrLen] = '\0';
    G_ASSERT(StrLen == (int)strlen(String.get()));
  } else {
    for (const char* p = text; *p != '\0'; ++p) {
      // Stops once the text is at its maximum; what is there stays whole.
      if (StrLen >= MaxLen) {
        Check_Guard();
        return false;
      }
      String[Cursor] = *p;
      ++Cursor;
      if (Cursor > StrLen) {
        StrLen = Cursor;
        String[StrLen] = '\0';
      }
    }
  }
  Check_Guard();
  return true;
}

char* StringEditClass::Get_Text_Copy(int size, char* buffer) const {
  if (size == -1) size = StrLen + 1;
  if (size < 0) size = 0;
  // A buffer allocated here is zeroed, one byte longer than size, and belongs to the caller, who
  // frees it with delete[]. In a caller's own buffer the copy is terminated only if size is
  // greater than StrLen.
  if (buffer == nullptr) buffer = new char[static_cast<size_t>(size) + 1]();
  std::strncpy(buffer, String.get(), static_cast<size_t>(size));
  return buffer;
}

bool StringEditClass::Set_Cursor(unsigned position) {
  // The comparison is unsigned, so a negative number passed in counts as very large and puts the
  // cursor at the end.
  const int target = position > static_cast<unsigned>(StrLen) ? StrLen : static_cast<int>(position);
  const bool moved = target != Cursor;
  Cursor = target;
  return moved;
}

bool StringEditClass::Move_Cursor(int offset) {
  // Kept within the text: a cursor before the start would let the next edit write before the buffer.
  const long long target = std::clamp(static_cast<long long>(Cursor) + offset, 0LL, static_cast<long long>(StrLen));
  const bool moved = target != Cursor;
  Cursor = static_cast<int>(target);
  return moved;
}
