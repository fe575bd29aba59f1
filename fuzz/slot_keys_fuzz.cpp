// "shortcut.ini": the input is the file. Every section is read as the shortcut sets read theirs: the
// records kept have places of 0 and above and are at most MAX_SHORTCUT_RECORDS; each key text is walked
// element by element and every step consumes text; written back and read again, a section keeps its
// count of records.
//
// The tests build this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Slot_Keys.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/inventory/shortcut_gadgets.h"
#include "app/Client/inventory/slot_render.h"
#include "fuzz/fuzz_support.h"

extern "C" int Tess_Fuzz_Slot_Keys(const uint8_t* data, size_t size) {
  BufferSourceClass source(data, size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size));
  INIClass ini;
  ini.Load(source);
  int sections = 0;
  for (INISectionClass* section = ini.First_Section(); section != nullptr && sections < 64;
       section = section->Next_Section(), ++sections) {
    const std::string name = section->Get_Name();
    bool created = false;
    const std::vector<ShortcutRestoreRecord> records = Read_Shortcut_Section(ini, name.c_str(), &created);
    FUZZ_CHECK(records.size() <= size_t(MAX_SHORTCUT_RECORDS));
    for (const ShortcutRestoreRecord& record : records) {
      FUZZ_CHECK(record.Bar >= 0 && record.Group >= 0 && record.Button >= 0);
      const char* text = record.Key.c_str();
      while (text != nullptr && *text != '\0') {
        std::string content;
        const char* rest = Read_Key_Element(text, &content);
        if (rest == nullptr) break;
        FUZZ_CHECK(rest > text && rest <= record.Key.c_str() + record.Key.size());
        (void)Key_Number(content);
        text = rest;
      }
    }
    INIClass copy;
    Write_Shortcut_Section(copy, name.c_str(), "Name", records, created);
    FUZZ_CHECK(Read_Shortcut_Section(copy, name.c_str(), nullptr).size() == records.size());
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Slot_Keys(data, size); }
#endif
