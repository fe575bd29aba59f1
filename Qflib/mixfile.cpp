/*
 * Loads an archive's index into memory once and answers lookups from it by name hash. The
 * constructor checks header, entry count and records against the archive's size, and fills Index
 * only when they hold. Get_File hashes a name, searches Index, checks the entry's range and
 * narrows a file of the parent to it; Return_File gives that file back to the parent. A null
 * parent leaves IsValid false and Index empty, and those two tests keep Read_Names and Get_File
 * from reaching it.
 */
#include "Qflib/mixfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "Qflib/crc.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

constexpr char MIX_MAGIC[4] = {'M', 'I', 'X', '1'};
constexpr uint32_t MIX_HEADER_SIZE = 12;
constexpr uint32_t MIX_ENTRY_SIZE = 12;

}  // namespace

MixArchiveFactoryClass::MixArchiveFactoryClass(const char* archive_name, FileFactoryClass* parent)
    : Parent(parent), ArchiveName(archive_name), BaseOffset(0), NamesOffset(0), ArchiveSize(0), IsValid(false) {
  NameList.Set_Growth_Step(NAME_LIST_GROWTH_STEP);
  if (Parent == nullptr || ArchiveName.Is_Empty()) return;
  FileClass* file = Parent->Get_File(ArchiveName.Peek_Buffer());
  if (file == nullptr) return;
  if (!file->Is_Available() || !file->Open(FileClass::READ)) {
    Parent->Return_File(file);
    return;
  }
  const int size = file->Size();
  ArchiveSize = size > 0 ? uint32_t(size) : 0;

  unsigned char header[MIX_HEADER_SIZE];
  bool valid = file->Read(header, MIX_HEADER_SIZE) == int(MIX_HEADER_SIZE) && std::memcmp(header, MIX_MAGIC, 4) == 0;
  const uint32_t index_offset = valid ? bytes::Get_LE32(header + 4) : 0;
  uint32_t count = 0;
  if (valid) {
    // The count and every record must lie inside the archive.
    unsigned char count_bytes[4];
    // The 64-bit sum cannot wrap for an index offset near 2^32, and passing this test keeps the
    // subtraction below from going under zero.
    valid = uint64_t(index_offset) + 4 <= ArchiveSize && file->Seek(int(index_offset), FileClass::SEEK_FROM_START) == int(index_offset) &&
            file->Read(count_bytes, 4) == 4;
    if (valid) {
      count = bytes::Get_LE32(count_bytes);
      // With 100 bytes and the index at 60, 36 bytes remain after the count, so at most 3 records
      // are accepted. The bound also caps the allocation that follows.
      valid = uint64_t(count) * MIX_ENTRY_SIZE <= uint64_t(ArchiveSize) - index_offset - 4;
    }
  }
  if (valid && count > 0) {
    std::vector<unsigned char> records(size_t(count) * MIX_ENTRY_SIZE);
    valid = file->Read(records.data(), int(records.size())) == int(records.size()) && Index.Resize(int(count));
    if (valid) {
      for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* r = records.data() + size_t(i) * MIX_ENTRY_SIZE;
        Index.Add(EntryStruct{bytes::Get_LE32(r), bytes::Get_LE32(r + 4), bytes::Get_LE32(r + 8)});
      }
    }
  }
  if (valid) {
    BaseOffset = 0;
    NamesOffset = bytes::Get_LE32(header + 8);
    IsValid = true;
  } else {
    Index.Delete_All();
  }
  Parent->Return_File(file);
}

MixArchiveFactoryClass::~MixArchiveFactoryClass() {
  Index.Delete_All();
  NameList.Delete_All();
  NamePairs.Delete_All();
  ArchiveName.Free_String();
}

const MixArchiveFactoryClass::EntryStruct* MixArchiveFactoryClass::Find_Entry(uint32_t crc) const {
  // Halving search of the sorted index (unsigned comparison).
  int base = 0;
  int n = Index.Count();
  while (n > 0) {
    // Among CRCs 10, 20, 30, 40, 50, a search for 40 tests 30, moves base to 3 with 2 left, tests
    // 50, and finds 40 with 1 left.
    const int half = n / 2;
    const EntryStruct& e = Index[base + half];
    if (crc < e.CRC) {
      n = half;
    } else if (crc == e.CRC) {
      return &e;
    } else {
      base += half + 1;
      n -= half + 1;
    }
  }
  return nullptr;
}

FileClass* MixArchiveFactoryClass::Get_File(const char* filename) {
  if (Index.Count() == 0 || filename == nullptr) return nullptr;
  const EntryStruct* entry = Find_Entry(CRC_String_No_Case(filename, 0));
  if (entry == nullptr) return nullptr;
  const uint64_t start = uint64_t(BaseOffset) + entry->Offset;
  // An entry may end exactly at the archive's end: in 100 bytes, offset 90 with size 10 passes and
  // size 11 does not. ArchiveSize comes from an int, so start and size fit the int casts below.
  if (start < MIX_HEADER_SIZE || start + entry->Size > ArchiveSize || entry->Size > 0x7FFFFFFFu) {
    DEBUG_WARN("mix", "archive %s: entry for %s (offset %u, %u bytes) lies outside the archive of %u bytes",
               ArchiveName.Peek_Buffer(), filename, entry->Offset, entry->Size, ArchiveSize);
    return nullptr;
  }
  FileClass* file = Parent->Get_File(ArchiveName.Peek_Buffer());
  if (file == nullptr) return nullptr;
  file->Set_Range(int(start), int(entry->Size));
  return file;
}

void MixArchiveFactoryClass::Return_File(FileClass* file) {
  if (file != nullptr) Parent->Return_File(file);
}

bool MixArchiveFactoryClass::Read_Names(GrowableVectorClass<StringClass>& names) {
  if (!IsValid) return false;
  FileClass* file = Parent->Get_File(ArchiveName.Peek_Buffer());
  if (file == nullptr) return false;
  if (!file->Open(FileClass::READ)) {
    Parent->Return_File(file);
    return false;
  }
  unsigned char count_bytes[4];
  if (file->Seek(int(NamesOffset), FileClass::SEEK_FROM_START) == int(NamesOffset) && NamesOffset <= 0x7FFFFFFFu &&
      file->Read(count_bytes, 4) == 4) {
    const uint32_t count = bytes::Get_LE32(count_bytes);
    char text[256];
    for (uint32_t i = 0; i < count; ++i) {
      // One byte holds at most 255, so text has room for the longest name.
      unsigned char length = 0;
      if (file->Read(&length, 1) != 1) break;
      if (length > 0 && file->Read(text, length) != length) break;
      // The length counts the terminating zero; a name without one ends at its length.
      size_t n = 0;
      while (n < length && text[n] != 0) ++n;
      // A name that is empty or starts with a zero byte is skipped, but its bytes are already
      // consumed, so the next length byte is read from the right place.
      if (n == 0) continue;
      names.Add(StringClass(std::string(text, n).c_str()));
    }
  }
  file->Close();
  Parent->Return_File(file);
  return true;
}
