#pragma once
// INIClass: the contents of an INI file, the settings format of nearly every module.
//
// Text form: "[name]" lines open sections (the name is whatever stands between the brackets; header
// lines are not searched for comments); "key=value" lines in a section are its entries; ";" starts a
// comment on entry lines. Lines are at most 4095 characters, carriage returns are dropped, and keys,
// values and names are trimmed of characters with codes up to 32. An entry line whose key or value is
// empty, or that holds no "=", is skipped; lines before the first header are ignored. A section that
// gains no entry while loading is not kept.
//
// Sections and entries are kept in file order and indexed by the CRC-32 of their names (CRC_String,
// exactly as written: names are case-sensitive). Two different names that share a CRC are kept
// apart: a CRC match is confirmed by comparing the names.
//
// Loading into an empty database builds it directly: a key that occurs twice in a section keeps its
// first value, and the second is reported as a duplicate (through the message-box hook below). A
// section name that occurs twice gives two sections, each with its own entries (a key may occur in
// both without a report); lookups by name find the first of them, saving writes both, and clearing
// the first makes the second the one found. Loading into a database that already holds sections
// merges: every entry is stored with Put_String, so the entries of a section name that is already
// there join that (first) section and later values replace earlier ones without a report.
//
// Malformed lines (no "=", an empty key, a zero byte, a line longer than 4095 characters, which is
// cut there) are reported through the debug reports with the file name and line number; loading goes
// on with the next line.
//
// Typed getters never fail: an absent section or key, or a value that does not parse, gives the
// caller's default. Numbers are read and written in the "C" locale.

#include <cstddef>
#include <cstdint>

#include "Qflib/bytesource.h"
#include "Qflib/listclass.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"

class FileClass;

// Shows a modal error message: the text and the caption. The window layer installs one when a
// display exists; the default writes "caption: text" to standard error. Never modal in tests.
using INIMessageBoxHookType = void (*)(const char* text, const char* caption);
// Installs the hook (null restores the default) and returns the one installed before.
INIMessageBoxHookType Set_INI_Message_Box_Hook(INIMessageBoxHookType hook);

// An index of named nodes by the CRC-32 of their names. Pairs are appended unsorted and sorted lazily
// (by the CRC as a signed integer, pairs of one CRC in the order they were added) when a lookup needs
// it; the last pair found answers a repeated lookup of the same name at once.
//
// The pairs lie in chunks of 64 (1.5 KiB, a small block of the program's allocator) that never move
// once full; the first chunk starts with room for 10 pairs and grows by its capacity up to 64. An
// index of any size takes no large block, which the C library would give back to the system when the
// index goes and take again, page by page, for the next one (what made loading a large file cost
// more per byte than a small one), and growing past the first chunk copies no pair.
class CRCIndexClass {
 public:
  struct PairStruct {
    int32_t CRC;
    uint32_t Order;  // the count of pairs added before it: keeps pairs of one CRC in the order added
    ListNodeClass* Node;
    const char* Name;  // the node's own name text
  };
  static constexpr int CHUNK_PAIRS = 64;

  CRCIndexClass() = default;
  ~CRCIndexClass();
  CRCIndexClass(const CRCIndexClass&) = delete;
  CRCIndexClass& operator=(const CRCIndexClass&) = delete;

  void Add(int32_t crc, ListNodeClass* node, const char* name);
  // The node of that name, or null.
  ListNodeClass* Find(int32_t crc, const char* name);
  // Takes the node's pair out; false when the node is not indexed.
  bool Remove(const ListNodeClass* node);
  void Clear();
  int Count() const { return PairCount; }

 private:
  static constexpr int UNSORTED_LIMIT = 32;  // pairs appended since the last sort searched one by one

  PairStruct& At(int i) const {
    const auto u = static_cast<unsigned>(i);
    return Chunks[u / CHUNK_PAIRS][u % CHUNK_PAIRS];
  }
  void Sort();

  PairStruct* First = nullptr;  // the first chunk
  int FirstCapacity = 0;
  PairStruct** Chunks = &First;  // the chunks in order: First alone until a second chunk is needed
  int ChunkSlots = 1;            // room in Chunks
  int ChunksMade = 1;            // chunks allocated after the first (kept when pairs are removed), plus 1
  int PairCount = 0;
  int SortedCount = 0;  // the pairs in front of this are sorted
  uint32_t NextOrder = 0;
  PairStruct* LastHit = nullptr;
};

class INIEntryClass : public ListNodeClass {
 public:
  // A new entry holding copies of the key and value texts (one block for node and texts).
  static INIEntryClass* Create(const char* key, size_t key_length, const char* value, size_t value_length);
  ~INIEntryClass() override = default;
  INIEntryClass(const INIEntryClass&) = delete;
  INIEntryClass& operator=(const INIEntryClass&) = delete;
  static void operator delete(void* block) { ::operator delete(block); }

  const char* Get_Key() const { return Key; }
  const char* Get_Value() const { return Value; }
  // The next entry of the section, or null.
  INIEntryClass* Next_Entry() const { return static_cast<INIEntryClass*>(Get_Next()); }

 private:
  INIEntryClass(const char* key, const char* value) : Key(key), Value(value) {}

  const char* Key;
  const char* Value;
};

class INISectionClass : public ListNodeClass {
 public:
  explicit INISectionClass(const char* name);
  // Destroys every entry.
  ~INISectionClass() override;
  INISectionClass(const INISectionClass&) = delete;
  INISectionClass& operator=(const INISectionClass&) = delete;

  const char* Get_Name() const { return Name.Peek_Buffer(); }
  int Get_Entry_Count() const { return EntryIndex.Count(); }
  // The first entry in file order, or null.
  INIEntryClass* First_Entry() const { return static_cast<INIEntryClass*>(EntryList.First()); }
  // The next section of the database, or null.
  INISectionClass* Next_Section() const { return static_cast<INISectionClass*>(Get_Next()); }

  // The entry of that key, or null.
  INIEntryClass* Find_Entry(const char* key) const;
  INIEntryClass* Find_Entry(const char* key, int32_t crc) const;
  // Appends the entry and indexes it.
  void Add_Entry(INIEntryClass* entry, int32_t crc);
  // Takes the entry out of the index and the list and destroys it.
  void Remove_Entry(INIEntryClass* entry);

 private:
  StringClass Name;
  ListClass EntryList;
  mutable CRCIndexClass EntryIndex;
};

// Three integers of one value ("r,g,b").
struct IntTripleStruct {
  int I = 0;
  int J = 0;
  int K = 0;
};

class INIClass {
 public:
  static constexpr int MAX_LINE_LENGTH = 4096;  // line buffer, terminator included
  static constexpr int LOAD_BUFFER_SIZE = 4096;

  INIClass();
  // Loads the file (opened on the first read when it is closed); the file name becomes its name.
  explicit INIClass(FileClass& file);
  // Loads the file of that name from the reading factory (nothing when the factory has none).
  explicit INIClass(const char* filename);
  virtual ~INIClass();
  INIClass(const INIClass&) = delete;
  INIClass& operator=(const INIClass&) = delete;

  // Reads sections and entries from the source. False when it holds no section header (nothing is
  // loaded) or memory ran out while building (the database is then cleared).
  bool Load(DataSourceClass& source);
  // Loads the file of that name through the reading factory; the file name becomes that name.
  bool Load_File(const char* filename);
  // Writes the database through the writing factory; returns the bytes written (0 when the factory
  // has no file for the name). The file name becomes that name.
  int Save(const char* filename);
  // Writes every section: "[name]", its "key=value" lines and an empty line, each ended by "\r\n",
  // then ends the sink. Returns the bytes the sink took.
  int Save_To(DataSinkClass& sink);

  // With section and entry: removes the entry. With a section only: removes the section. With
  // neither: removes everything and forgets the file name. Absent names change nothing. True.
  bool Clear(const char* section = nullptr, const char* entry = nullptr);

  bool Is_Loaded() const { return !SectionList.Is_Empty(); }
  int Section_Count() const { return SectionIndex.Count(); }
  int Entry_Count(const char* section) const;
  INISectionClass* Find_Section(const char* section) const;
  INIEntryClass* Find_Entry(const char* section, const char* entry) const;
  // The key of the index-th entry of the section in file order, or null.
  const char* Get_Entry(const char* section, int index) const;
  // The first section in file order, or null (walk on with INISectionClass::Next_Section).
  INISectionClass* First_Section() const { return static_cast<INISectionClass*>(SectionList.First()); }
  const char* Get_Filename() const { return Filename.Peek_Buffer(); }

  // "$1F" and "1Fh" are hexadecimal; anything else is read as a decimal prefix ("12abc" is 12, "abc"
  // is 0). Values beyond the 32-bit range are clamped.
  int Get_Int(const char* section, const char* entry, int defvalue = 0) const;
  // format 1: "%Xh", format 2: "$%X", else "%d".
  bool Put_Int(const char* section, const char* entry, int number, int format = 0);
  // "%f"; a value holding "%" is a percentage (times 0.01).
  float Get_Float(const char* section, const char* entry, float defvalue = 0.0f) const;
  bool Put_Float(const char* section, const char* entry, float number);
  // First character 1, T or Y: true; 0, F or N: false (either case); else the default.
  bool Get_Bool(const char* section, const char* entry, bool defvalue = false) const;
  bool Put_Bool(const char* section, const char* entry, bool value);

  // Copies the value (or the default) into the buffer, at most size - 1 characters, terminated and
  // trimmed; returns its length. Nothing (and 0) for a null buffer, a size of 1 or less, or a null
  // section or key. The default may be the buffer itself.
  int Get_String(const char* section, const char* entry, const char* defvalue, char* buffer, int size) const;
  // The value, else the default, else empty.
  StringClass& Get_String(StringClass& new_string, const char* section, const char* entry,
                          const char* defvalue = nullptr) const;
  StringClass Get_String(const char* section, const char* entry, const char* defvalue) const;
  // A copy of the value (else of the default) from operator new, freed with operator delete; null
  // when there is neither.
  char* Get_Alloc_String(const char* section, const char* entry, const char* defvalue) const;
  // The index of the first name of the null-terminated table equal to the value, ignoring case; the
  // default when absent or unmatched; 0 for a null section or key.
  int Get_List_Index(const char* section, const char* entry, int defvalue, const char* const* list) const;
  // "%d,%d,%d"; components the value does not give come from the default.
  IntTripleStruct Get_Int_Triple(const char* section, const char* entry, const IntTripleStruct& defvalue) const;

  // Three floats "%f,%f,%f" into any vector with x, y and z; components the value does not give come
  // from the default.
  template <class VectorType>
  VectorType Get_Vector3(const char* section, const char* entry, const VectorType& defvalue) const {
    float v[3] = {defvalue.x, defvalue.y, defvalue.z};
    Get_Float_List(section, entry, v, 3);
    VectorType result = defvalue;
    result.x = v[0];
    result.y = v[1];
    result.z = v[2];
    return result;
  }
  template <class VectorType>
  bool Put_Vector3(const char* section, const char* entry, const VectorType& value) {
    const float v[3] = {value.x, value.y, value.z};
    return Put_Float_List(section, entry, v, 3);
  }
  // Two floats "%f,%f" into any vector with x and y.
  template <class VectorType>
  VectorType Get_Vector2(const char* section, const char* entry, const VectorType& defvalue) const {
    float v[2] = {defvalue.x, defvalue.y};
    Get_Float_List(section, entry, v, 2);
    VectorType result = defvalue;
    result.x = v[0];
    result.y = v[1];
    return result;
  }

  // Stores the value, creating the section when absent; a stored entry of the same key is replaced
  // (the new one goes to the end of the section). A null or empty value removes the entry. False for
  // a null section or key.
  bool Put_String(const char* section, const char* entry, const char* string);

  // The value text of an entry, or null.
  const char* Get_Value(const char* section, const char* entry) const;

 private:
  // Reads up to `count` comma-separated floats into values (missing ones keep what they held).
  void Get_Float_List(const char* section, const char* entry, float* values, int count) const;
  bool Put_Float_List(const char* section, const char* entry, const float* values, int count);
  bool Load_Lines(DataSourceClass& source);
  INISectionClass* Find_Or_Add_Section(const char* section);
  // Reports a key met twice (and shows it in the box of the message box hook), from the caller's place.
  void Report_Duplicate(const char* function, const char* key, const char* section,
                        SourcePlace where = SourcePlace::Current()) const;

  ListClass SectionList;
  mutable CRCIndexClass SectionIndex;
  StringClass Filename;
};
