#pragma once
// "MIX1" archives: one archive file holds many data files, found by the CRC-32 of their upper-cased
// names.
//
// Layout (unsigned 32-bit little-endian integers):
//   header      "MIX1", offset of the index, offset of the name table
//   index       entry count N, then N records {CRC_String_No_Case(name), offset of the bytes from
//               the start of the archive, size}, sorted by CRC in ascending unsigned order
//   name table  count, then per name a length byte L and L bytes: the name and its terminating zero
//
// MixArchiveFactoryClass is a file factory over one archive. It reads the index once, at
// construction, through its parent factory; Get_File hands out a file of the parent restricted to
// the entry's bytes, so the caller reads the entry as a file of its own. When the parent's files
// are disk files, the archive stays open for reading from construction on and the entries read
// through that one handle (Qflib/rawfile.h): finding, opening and closing an entry then touches
// neither the file system nor the archive's name. A missing archive, a short
// or wrong header, or an index that does not fit in the archive leaves the factory invalid: every
// name then answers null. An entry whose bytes lie outside the archive answers null with a report.

#include <cstdint>
#include <memory>
#include <utility>

#include "Qflib/ffactory.h"
#include "Qflib/rawfile.h"
#include "Qflib/vector.h"
#include "Qflib/wwstring.h"

class MixArchiveFactoryClass : public FileFactoryClass {
 public:
  static constexpr int NAME_LIST_GROWTH_STEP = 1000;

  struct EntryStruct {
    uint32_t CRC;
    uint32_t Offset;
    uint32_t Size;
    bool operator==(const EntryStruct& o) const { return CRC == o.CRC && Offset == o.Offset && Size == o.Size; }
  };

  MixArchiveFactoryClass(const char* archive_name, FileFactoryClass* parent);
  ~MixArchiveFactoryClass() override;

  // A file restricted to the entry of that name (found without regard to case), or null.
  FileClass* Get_File(const char* filename) override;
  void Return_File(FileClass* file) override;

  // Appends the names of the archive's name table to the list; a table that ends early yields the
  // names read so far. False when the factory is invalid or the archive cannot be opened.
  bool Read_Names(GrowableVectorClass<StringClass>& names);

  bool Is_Valid() const { return IsValid; }
  const char* Get_Archive_Name() const { return ArchiveName.Peek_Buffer(); }
  int Entry_Count() const { return Index.Count(); }
  const EntryStruct& Get_Entry(int index) const { return Index[index]; }

 private:
  const EntryStruct* Find_Entry(uint32_t crc) const;
  // A file of the parent for the archive, restricted to start and length when start is not 0; it
  // reads through the archive's open handle when there is one.
  FileClass* Archive_File(uint32_t start, uint32_t length);

  FileFactoryClass* Parent;
  GrowableVectorClass<EntryStruct> Index;
  StringClass ArchiveName;
  uint32_t BaseOffset;
  uint32_t NamesOffset;
  uint32_t ArchiveSize;
  bool IsValid;
  // The archive held open for the entries, and the name the parent gave its file then.
  std::shared_ptr<const SharedReadHandleClass> ArchiveHandle;
  StringClass ArchivePath;
  // Kept with the archive; empty after construction.
  GrowableVectorClass<StringClass> NameList;
  GrowableVectorClass<std::pair<StringClass, StringClass>> NamePairs;
};
