// MIX1 archives: the index read at construction, the name table, and every named entry read as a
// file of its own.

#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Scratch_File("archive.mix");
  static RawFileFactoryClass disk;
  if (!fuzz::Write_File(path, data, size)) return 0;

  MixArchiveFactoryClass archive(path.c_str(), &disk);
  GrowableVectorClass<StringClass> names;
  const bool named = archive.Read_Names(names);
  // A name table must be readable exactly when the index was accepted; either one without the
  // other stops the run.
  FUZZ_CHECK(named == archive.Is_Valid());
  // Added after the archive's own names, so even an archive that lists none gets one lookup.
  names.Add(StringClass("missing.dat"));

  std::vector<uint8_t> bytes;
  for (int i = 0; i < names.Count() && i < 64; ++i) {
    FileClass* file = archive.Get_File(names[i].Peek_Buffer());
    if (file == nullptr) continue;
    if (file->Open(FileClass::READ)) {
      const int length = file->Size();
      FUZZ_CHECK(length >= 0 && size_t(length) <= size);
      // The 16 spare bytes make each read ask for more than the file holds, so it must stop at the
      // end by itself.
      bytes.assign(size_t(length) + 16, 0);
      FUZZ_CHECK(file->Read(bytes.data(), int(bytes.size())) == length);
      // Division rounds toward zero: a length of 7 seeks to 3 bytes before the end, and 7 / 2 = 3
      // bytes must follow.
      file->Seek(-length / 2, FileClass::SEEK_FROM_END);
      FUZZ_CHECK(file->Read(bytes.data(), int(bytes.size())) == length / 2);
      file->Close();
    }
    archive.Return_File(file);
  }
  return 0;
}
