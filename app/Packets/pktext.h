#pragma once
// Zero-terminated texts of received messages, taken into owned strings.

#include <memory>
#include <string>

#include "app/Packets/pk.h"

// The next C string of the payload. A payload that ends before the text fails the read (the message
// is dropped); a text without its zero ends with the payload (the reader reports it).
inline bool Read_Text_Field(RawPacketClass& raw, std::string& text, const char* what) {
  if (raw.Read_Failed()) return false;
  if (raw.Remaining() <= 0) {
    raw.Fail_Read(what);
    return false;
  }
  std::unique_ptr<char[]> block = raw.Read_String();
  if (!block) {
    raw.Fail_Read(what);
    return false;
  }
  text = block.get();
  return true;
}

// As Read_Text_Field, but a payload that ends before the text gives an empty text.
inline void Read_Text_Field_Or_Empty(RawPacketClass& raw, std::string& text) {
  text.clear();
  if (raw.Read_Failed() || raw.Remaining() <= 0) return;
  std::unique_ptr<char[]> block = raw.Read_String();
  if (block) text = block.get();
}
