// INI text: loaded from memory, every section and entry read through the typed getters, saved, and
// the saved text loaded again.

#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_text.h"

namespace {

using fuzz::StringSink;

struct Vec3 {
  float x, y, z;
};

// Reads every entry through each getter; returns the number of entries met.
int Read_All(const INIClass& ini) {
  // The count is returned so that the caller can compare the first load with the reload of the
  // saved text.
  int entries = 0;
  char buffer[64];
  for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
    const char* name = section->Get_Name();
    FUZZ_CHECK(ini.Find_Section(name) != nullptr);
    for (INIEntryClass* entry = section->First_Entry(); entry != nullptr; entry = entry->Next_Entry()) {
      const char* key = entry->Get_Key();
      ++entries;
      ini.Get_Int(name, key, 7);
      ini.Get_Float(name, key, 1.5f);
      ini.Get_Bool(name, key, true);
      // The result must stay below the 64 bytes of the buffer, so a longer value has to be
      // reported as at most 63 characters, leaving room for the terminator.
      FUZZ_CHECK(ini.Get_String(name, key, "", buffer, int(sizeof(buffer))) < int(sizeof(buffer)));
      ini.Get_Int_Triple(name, key, IntTripleStruct{});
      ini.Get_Vector3(name, key, Vec3{1, 2, 3});
      ini.Get_Vector2(name, key, Vec3{1, 2, 3});
      // No count is passed with the list, so the null pointer marks its end.
      const char* const list[] = {"zero", "one", "two", nullptr};
      ini.Get_List_Index(name, key, -1, list);
      char* copy = ini.Get_Alloc_String(name, key, "default");
      ::operator delete(copy);
    }
    // Entry 0 is asked for even when the section has no entries, so the empty case is exercised
    // too.
    ini.Get_Entry(name, 0);
    ini.Entry_Count(name);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INIClass ini;
  BufferSourceClass source(data, int(size));
  ini.Load(source);
  const int entries = Read_All(ini);

  StringSink sink;
  ini.Save_To(sink);
  INIClass again;
  BufferSourceClass saved(sink.Text.data(), int(sink.Text.size()));
  again.Load(saved);
  // Only counts are compared: a section or entry lost or split by saving stops the run, while a
  // value that merely changed does not.
  FUZZ_CHECK(again.Section_Count() == ini.Section_Count());
  FUZZ_CHECK(Read_All(again) == entries);

  // Changing and clearing what was read.
  if (INISectionClass* first = ini.First_Section()) {
    // The name is copied first because the edits below, ending with a Clear of the whole section,
    // may invalidate text owned by the section.
    StringClass name(first->Get_Name());
    ini.Put_Int(name.Peek_Buffer(), "FuzzKey", 12);
    ini.Put_Float(name.Peek_Buffer(), "FuzzKey", 2.5f);
    ini.Clear(name.Peek_Buffer(), "FuzzKey");
    ini.Clear(name.Peek_Buffer());
  }
  return 0;
}
