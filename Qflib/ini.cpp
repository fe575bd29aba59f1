/*
 * Keeps INI text in memory as a list of sections, each with a list of entries, and beside each
 * list a CRC index for finding a node by name. Loading reads and trims lines and fills both
 * structures; saving walks only the lists, so list order becomes file order. Typed getters fetch
 * the stored text and parse it at each call, while typed setters format text and end in
 * Put_String. Names match exactly, case included. The index points at name text inside the nodes,
 * so whoever deletes a node must also drop its pair before the next lookup.
 */
#include "Qflib/ini.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <compare>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <memory>
#include <new>
#include <string>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/textutil.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/text.h"

namespace {

constexpr const char* UNKNOWN_FILENAME = "<unknown>";
constexpr const char* DUPLICATE_CAPTION = "Duplicate CRC in INI file.";
constexpr int DUPLICATE_TEXT_SIZE = 512;
constexpr int VALUE_CUT_LENGTH = 63;  // of the texts the list getters read

// Adds no line break of its own; the text from Report_Duplicate already ends in one.
void Default_Message_Box(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s", caption != nullptr ? caption : "", text != nullptr ? text : "");
}

// Holds a callable function at all times, because the setter turns null into the default.
// Report_Duplicate can therefore call it without a test, and the atomic lets another thread swap
// it meanwhile.
std::atomic<INIMessageBoxHookType> MessageBoxHook{&Default_Message_Box};

// Space and every control character count as blank. Without the unsigned cast, bytes from 128 up
// would be negative where char is signed and would be trimmed too.
inline bool Is_Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline int32_t Name_CRC(const char* name, size_t length) {
  return static_cast<int32_t>(CRC_Memory(name, length));
}
inline int32_t Name_CRC(const char* name) { return Name_CRC(name, std::strlen(name)); }

// Trims [begin, end) as Trim_String would, without moving bytes.
inline void Trim_Range(char*& begin, char*& end) {
  while (begin < end && Is_Blank(*begin)) ++begin;
  while (end > begin && Is_Blank(end[-1])) --end;
}

// The bracket must be the very first character, since the line is not trimmed before this test: "
// [A]" is read as an ordinary line. Text after the closing bracket does not matter.
inline bool Is_Header(const char* line, int length) {
  return length > 0 && line[0] == '[' && std::memchr(line, ']', static_cast<size_t>(length)) != nullptr;
}

// The "C" locale for reading numbers, whatever the process's locale is.
locale_t C_Locale() {
  // Made once, on the first call, and kept for the rest of the process.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

int Clamp_To_Int(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A hexadecimal number at text (leading blanks, a sign and "0x" allowed, as the "%x" scan takes
// them), as the 32-bit pattern it gives. False when no digit is there.
bool Scan_Hex(const char* text, int& out) {
  // The zero test has to come first: strchr also finds the terminator of its set, so the loop
  // would otherwise run past the end of the text.
  const char* p = text;
  while (*p != 0 && std::strchr(" \t\n\v\f\r", *p) != nullptr) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // strtoull accepts a sign itself, so without this test "+-5" would pass as a number with two
  // signs.
  if (*p == '-' || *p == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(p, &end, 16);
  if (end == p) return false;
  // Too large a number saturates instead of losing its high digits: "1FFFFFFFF" becomes FFFFFFFF,
  // which is -1 as an int.
  if (errno == ERANGE || value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  uint32_t bits = static_cast<uint32_t>(value);
  // Negation wraps in 32 bits: "-1" gives FFFFFFFF, thus -1.
  if (negative) bits = 0u - bits;
  out = static_cast<int>(bits);
  return true;
}

// A decimal number at text (leading blanks and a sign allowed); false when no digit is there.
bool Scan_Int(const char* text, const char** next, int& out) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return false;
  // strtoll stops at the ends of its own range on overflow, so the clamp still lands on the right
  // side: "3000000000" gives 2147483647.
  out = Clamp_To_Int(value);
  if (next != nullptr) *next = end;
  return true;
}

// The fixed locale keeps the point as the decimal sign. Under a locale with a decimal comma, "1,5"
// in a list would be read as one number instead of two.
bool Scan_Float(const char* text, const char** next, float& out) {
  char* end = nullptr;
  const float value = strtof_l(text, &end, C_Locale());
  if (end == text) return false;
  out = value;
  if (next != nullptr) *next = end;
  return true;
}

// Reads up to `count` numbers separated by commas (a blank may precede a number, not a comma), as
// "%d,%d,%d" does. Returns how many were read; the rest keep their values.
template <class ValueType, class ScanType>
int Scan_List(const char* text, ValueType* values, int count, ScanType scan) {
  // With "1, 2 ,3" the scan reads 1, steps over the comma, reads 2 past its leading blank, then
  // meets a blank where a comma must stand. It returns 2 and the third value stays as it was.
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    if (!scan(p, &p, values[i])) return i;
    // No comma is looked for after the last wanted number, so whatever follows it is ignored.
    if (i + 1 < count) {
      if (*p != ',') return i + 1;
      ++p;
    }
  }
  return count;
}

// Folds only a to z, independent of the locale. When one text is shorter, its terminator differs
// from the other's character and ends the loop before either text is overrun.
bool Equal_No_Case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a;
    char y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Collects the text of a save and hands it to the sink in large pieces.
class SaveWriter {
 public:
  // Text holds less than one piece before each Add, so twice that size is enough without regrowth
  // unless a single added text is longer than a piece.
  explicit SaveWriter(DataSinkClass& sink) : Sink(sink) { Text.reserve(PIECE * 2); }
  void Add(const char* text) {
    Text += text;
    if (Text.size() >= PIECE) Flush();
  }
  void Add(const char* text, size_t length) {
    Text.append(text, length);
    if (Text.size() >= PIECE) Flush();
  }
  // The last part of a save stays in Text until this is called; there is no flush on destruction,
  // so the user must call it before reading Handed.
  void Flush() {
    if (Text.empty()) return;
    // Counts what the sink says it took, not what was offered.
    Handed += Sink.Put(Text.data(), static_cast<int>(Text.size()));
    Text.clear();
  }
  int Handed = 0;

 private:
  static constexpr size_t PIECE = 16384;
  DataSinkClass& Sink;
  std::string Text;
};

}  // namespace

// Returns the hook that was in place, so a caller can put it back later. Null restores the
// default.
INIMessageBoxHookType Set_INI_Message_Box_Hook(INIMessageBoxHookType hook) {
  return MessageBoxHook.exchange(hook != nullptr ? hook : &Default_Message_Box);
}

// ---------------------------------------------------------------------------------------------
// CRCIndexClass

namespace {

// A random-access position in a CRC index's chunks, for the standard algorithms.
class PairIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = CRCIndexClass::PairStruct;
  using difference_type = std::ptrdiff_t;
  using pointer = value_type*;
  using reference = value_type&;

  PairIterator() = default;
  // Keeps the address of the chunk table, which Add may replace and Clear resets. Make the
  // iterators anew for each operation and do not hold them across either call.
  PairIterator(CRCIndexClass::PairStruct* const* chunks, int index) : Chunks(chunks), Index(index) {}

  reference operator*() const {
    // Index CHUNK_PAIRS + 3 is pair 3 of chunk 1.
    const auto u = static_cast<unsigned>(Index);
    return Chunks[u / CRCIndexClass::CHUNK_PAIRS][u % CRCIndexClass::CHUNK_PAIRS];
  }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }
  PairIterator& operator++() {
    ++Index;
    return *this;
  }
  PairIterator operator++(int) {
    PairIterator old = *this;
    ++Index;
    return old;
  }
  PairIterator& operator--() {
    --Index;
    return *this;
  }
  PairIterator operator--(int) {
    PairIterator old = *this;
    --Index;
    return old;
  }
  PairIterator& operator+=(difference_type n) {
    Index += static_cast<int>(n);
    return *this;
  }
  PairIterator& operator-=(difference_type n) {
    Index -= static_cast<int>(n);
    return *this;
  }
  friend PairIterator operator+(PairIterator a, difference_type n) { return a += n; }
  friend PairIterator operator-(PairIterator a, difference_type n) { return a -= n; }
  friend difference_type operator-(const PairIterator& a, const PairIterator& b) { return a.Index - b.Index; }
  // Comparison looks at the index alone, so both iterators must belong to the same CRC index.
  friend bool operator==(const PairIterator& a, const PairIterator& b) { return a.Index == b.Index; }
  friend auto operator<=>(const PairIterator& a, const PairIterator& b) { return a.Index <=> b.Index; }

 private:
  CRCIndexClass::PairStruct* const* Chunks = nullptr;
  int Index = 0;
};

// Order is unique within an index, so equal CRCs still have one definite order. std::sort is not
// stable and could otherwise swap two pairs of the same name.
bool Pair_Before(const CRCIndexClass::PairStruct& a, const CRCIndexClass::PairStruct& b) {
  return a.CRC != b.CRC ? a.CRC < b.CRC : a.Order < b.Order;
}

}  // namespace

CRCIndexClass::~CRCIndexClass() { Clear(); }

// Appends without looking for duplicates and leaves the pair in the unsorted tail, which Find
// scans separately. The name is kept as a pointer and must outlive the pair.
void CRCIndexClass::Add(int32_t crc, ListNodeClass* node, const char* name) {
  if (PairCount < CHUNK_PAIRS) {
    if (PairCount == FirstCapacity) {
      // The first chunk grows 10, 20, 40 and so on up to CHUNK_PAIRS, so small sections stay
      // small. Later chunks are made at full size and their pairs are not moved by growth.
      const int capacity = FirstCapacity == 0 ? 10 : std::min(FirstCapacity * 2, CHUNK_PAIRS);
      auto* pairs = new PairStruct[static_cast<size_t>(capacity)];
      std::copy(First, First + PairCount, pairs);
      delete[] First;
      First = pairs;
      FirstCapacity = capacity;
      // LastHit may point into the array just freed.
      LastHit = nullptr;
    }
  } else if (PairCount % CHUNK_PAIRS == 0 && PairCount / CHUNK_PAIRS == ChunksMade) {
    // Reached only when the pairs fill every chunk made so far. After removals a spare chunk may
    // exist already: with three chunks made and the count back at 2 * CHUNK_PAIRS, 2 is not 3 and
    // the old chunk is used again.
    const int chunk = ChunksMade++;
    if (chunk == ChunkSlots) {
      const int slots = ChunkSlots < 8 ? 8 : ChunkSlots * 2;
      auto** chunks = new PairStruct*[static_cast<size_t>(slots)];
      // Slot 0 takes over First. That pointer stays put until Clear, because FirstCapacity has
      // reached CHUNK_PAIRS by now and a smaller PairCount cannot meet the growth test again.
      std::copy(Chunks, Chunks + chunk, chunks);
      // Until the first growth the table is the First member itself, used as a table of one slot,
      // and that must not be deleted.
      if (Chunks != &First) delete[] Chunks;
      Chunks = chunks;
      ChunkSlots = slots;
    }
    Chunks[chunk] = new PairStruct[CHUNK_PAIRS];
  }
  At(PairCount) = PairStruct{crc, NextOrder++, node, name};
  ++PairCount;
}

void CRCIndexClass::Sort() {
  const PairIterator begin(Chunks, 0), middle(Chunks, SortedCount), end(Chunks, PairCount);
  // The pairs appended since the last sort, then merged into the sorted ones; of two equal names the
  // one added first stays first and is the one found.
  std::sort(middle, end, Pair_Before);
  std::inplace_merge(begin, middle, end, Pair_Before);
  SortedCount = PairCount;
  // The pairs have moved, so the remembered place may now hold a different pair, perhaps a later
  // one of the same name.
  LastHit = nullptr;
}

// A lookup may sort the pairs and it records LastHit, so it writes to the index even when reached
// through a const getter. Threads that share one INIClass need a lock around reads as well.
ListNodeClass* CRCIndexClass::Find(int32_t crc, const char* name) {
  if (name == nullptr) return nullptr;
  // Serves repeated lookups of one name. The text is compared as well as the CRC, since different
  // names can share a CRC.
  if (LastHit != nullptr && LastHit->CRC == crc && std::strcmp(LastHit->Name, name) == 0) return LastHit->Node;
  // Loading looks up each key before adding it. Sorting only once the tail passes the limit avoids
  // a sort per key while keeping the scan of the tail short.
  if (PairCount - SortedCount > UNSORTED_LIMIT) Sort();
  // The sorted part by halving, then the few pairs appended since.
  const auto by_crc = [](const PairStruct& a, int32_t c) { return a.CRC < c; };
  const PairIterator sorted_end(Chunks, SortedCount);
  // lower_bound gives the first pair with this CRC, and equal CRCs follow in the order they were
  // added, so the earliest entry of a repeated name wins.
  for (PairIterator p = std::lower_bound(PairIterator(Chunks, 0), sorted_end, crc, by_crc); p < sorted_end && p->CRC == crc;
       ++p) {
    if (std::strcmp(p->Name, name) == 0) {
      LastHit = &*p;
      return p->Node;
    }
  }
  // The tail comes second on purpose: its pairs were all added after the sorted ones, so the
  // earliest of two equal names is still the one returned.
  for (int i = SortedCount; i < PairCount; ++i) {
    PairStruct& p = At(i);
    if (p.CRC == crc && std::strcmp(p.Name, name) == 0) {
      LastHit = &p;
      return p.Node;
    }
  }
  return nullptr;
}

// Searches by node address through all the pairs, so its cost grows with the size of the index.
// The node itself is not read.
bool CRCIndexClass::Remove(const ListNodeClass* node) {
  for (int i = 0; i < PairCount; ++i) {
    if (At(i).Node != node) continue;
    // Closing the gap by shifting keeps the relative order, so the sorted part needs no new sort.
    std::copy(PairIterator(Chunks, i + 1), PairIterator(Chunks, PairCount), PairIterator(Chunks, i));
    --PairCount;
    At(PairCount) = PairStruct{0, 0, nullptr, nullptr};
    // With 5 of 8 pairs sorted, removing pair 2 leaves 4 sorted of 7, while removing pair 6 leaves
    // 5 sorted of 7.
    if (i < SortedCount) --SortedCount;
    LastHit = nullptr;
    return true;
  }
  return false;
}

void CRCIndexClass::Clear() {
  // Starts at 1 because chunk 0 is First, freed separately below. The chunks must go before the
  // table that holds their addresses.
  for (int chunk = 1; chunk < ChunksMade; ++chunk) delete[] Chunks[chunk];
  if (Chunks != &First) delete[] Chunks;
  delete[] First;
  First = nullptr;
  FirstCapacity = 0;
  // Back to the built-in table of one slot, which counts as one chunk made, so the index can be
  // filled again.
  Chunks = &First;
  ChunkSlots = 1;
  ChunksMade = 1;
  PairCount = 0;
  SortedCount = 0;
  NextOrder = 0;
  LastHit = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Entries and sections

INIEntryClass* INIEntryClass::Create(const char* key, size_t key_length, const char* value, size_t value_length) {
  // One block holds the object, the key and the value, each text with its own zero. For key "Size"
  // and value "10" the text part takes 4 + 1 + 2 + 1 = 8 bytes, with the value starting at offset
  // 5.
  void* block = ::operator new(sizeof(INIEntryClass) + key_length + value_length + 2);
  char* text = static_cast<char*>(block) + sizeof(INIEntryClass);
  std::memcpy(text, key, key_length);
  text[key_length] = 0;
  char* value_text = text + key_length + 1;
  std::memcpy(value_text, value, value_length);
  value_text[value_length] = 0;
  return ::new (block) INIEntryClass(text, value_text);
}

INISectionClass::INISectionClass(const char* name) : Name(name) {}

// The loop relies on each deleted entry taking itself out of EntryList; otherwise First would
// return the same node again.
INISectionClass::~INISectionClass() {
  while (ListNodeClass* node = EntryList.First()) delete static_cast<INIEntryClass*>(node);
  EntryIndex.Clear();
  // Leaves the owner's section list but not its SectionIndex, which INIClass::Clear has to put
  // right itself.
  Unlink();
}

INIEntryClass* INISectionClass::Find_Entry(const char* key) const {
  if (key == nullptr) return nullptr;
  return static_cast<INIEntryClass*>(EntryIndex.Find(Name_CRC(key), key));
}

// The CRC must be the Name_CRC of this key; with another one the entry is simply not found.
INIEntryClass* INISectionClass::Find_Entry(const char* key, int32_t crc) const {
  return static_cast<INIEntryClass*>(EntryIndex.Find(crc, key));
}

// Does not check whether the key exists already, so callers look it up or remove the old entry
// first. The section owns the entry from here on.
void INISectionClass::Add_Entry(INIEntryClass* entry, int32_t crc) {
  EntryIndex.Add(crc, entry, entry->Get_Key());
  EntryList.Add_Tail(entry);
}

// Accepts null, so the result of Find_Entry can be passed straight in. The index pair goes first,
// because the delete frees the key text it points to.
void INISectionClass::Remove_Entry(INIEntryClass* entry) {
  if (entry == nullptr) return;
  EntryIndex.Remove(entry);
  delete entry;
}

// ---------------------------------------------------------------------------------------------
// INIClass: files

INIClass::INIClass() : Filename(UNKNOWN_FILENAME) {}

// The result of Load is not kept, so a source without any section header just leaves an empty
// database. The name is set first so that warnings during the load can show it.
INIClass::INIClass(FileClass& file) : Filename(UNKNOWN_FILENAME) {
  Filename = file.Get_Name();
  FileSourceClass source(file);
  Load(source);
}

INIClass::INIClass(const char* filename) : Filename(UNKNOWN_FILENAME) {
  if (TheFileFactory == nullptr || filename == nullptr) return;
  FileClass* file = TheFileFactory->Get_File(filename);
  if (file == nullptr) return;
  Filename = file->Get_Name();
  {
    // The inner block destroys the source while the file still exists, before the factory takes
    // the file back.
    FileSourceClass source(file);
    Load(source);
  }
  TheFileFactory->Return_File(file);
}

INIClass::~INIClass() { Clear(); }

// Merges into whatever sections are already held. The name changes even when the load then fails.
bool INIClass::Load_File(const char* filename) {
  if (filename == nullptr) return false;
  FileHolderClass file(TheFileFactory, filename);
  Filename = filename;
  FileSourceClass source(file.Get_File());
  return Load(source);
}

int INIClass::Save(const char* filename) {
  if (filename == nullptr || TheWritingFileFactory == nullptr) return 0;
  FileClass* file = TheWritingFileFactory->Get_File(filename);
  if (file == nullptr) return 0;
  int written = 0;
  {
    // The sink must be gone before the file is returned, hence the block.
    FileSinkClass sink(file);
    written = Save_To(sink);
  }
  TheWritingFileFactory->Return_File(file);
  Filename = filename;
  return written;
}

// Each section ends with an empty line. Section A with X=1 is written as "[A]", "X=1" and an empty
// line, each ended by CR LF: 5 + 5 + 2 = 12 bytes.
int INIClass::Save_To(DataSinkClass& sink) {
  SaveWriter out(sink);
  for (INISectionClass* section = First_Section(); section != nullptr; section = section->Next_Section()) {
    out.Add("[");
    out.Add(section->Get_Name());
    out.Add("]\r\n");
    for (INIEntryClass* entry = section->First_Entry(); entry != nullptr; entry = entry->Next_Entry()) {
      out.Add(entry->Get_Key());
      out.Add("=", 1);
      out.Add(entry->Get_Value());
      out.Add("\r\n", 2);
    }
    out.Add("\r\n", 2);
  }
  // Up to one piece of text is still waiting in the writer, so this must come before the sink is
  // told that the data has ended.
  out.Flush();
  sink.End();
  return out.Handed;
}

// ---------------------------------------------------------------------------------------------
// INIClass: loading

bool INIClass::Load(DataSourceClass& source) {
  // Noted before reading, because by the time an allocation fails some sections may already be in
  // the list.
  const bool first_load = SectionList.Is_Empty();
  try {
    return Load_Lines(source);
  } catch (const std::bad_alloc&) {
    // The warning comes before Clear, which resets the file name that it prints.
    DEBUG_WARN("ini", "%s: out of memory while loading", Get_Filename());
    // A half-built first load is not kept; a merge keeps what the database held and gained.
    if (first_load) Clear();
    return false;
  }
}

bool INIClass::Load_Lines(DataSourceClass& source) {
  BufferedSourceClass buffered(LOAD_BUFFER_SIZE);
  buffered.Get_From(&source);
  std::unique_ptr<char[]> line_buffer(new char[MAX_LINE_LENGTH]);
  char* const line = line_buffer.get();
  bool end = false;
  int line_number = 0;
  int length = 0;

  // Each call overwrites the line buffer and updates length and end, so anything needed from the
  // previous line must have been copied or used by then.
  const auto next_line = [&]() {
    LineReadInfo info;
    length = Read_Line_Checked(buffered, line, MAX_LINE_LENGTH, end, &info);
    ++line_number;
    if (info.Dropped > 0) {
      DEBUG_WARN("ini", "%s(%d): line longer than %d characters; %d characters cut off", Get_Filename(), line_number,
                 MAX_LINE_LENGTH - 1, info.Dropped);
    }
    if (info.HasZero) {
      DEBUG_WARN("ini", "%s(%d): line holds a zero byte; the rest of the line is ignored", Get_Filename(), line_number);
    }
  };

  // Lines before the first header are ignored.
  bool at_header = false;
  while (!at_header) {
    // A source without any header gives false and changes nothing in the database.
    if (end) return false;
    next_line();
    at_header = Is_Header(line, length);
  }

  // Fixed for the whole load: the list fills up as sections are added, and testing it again later
  // would switch to merging halfway through.
  const bool first_load = SectionList.Is_Empty();
  // The name of the section being read; as long as a line, so no header name is ever cut.
  std::unique_ptr<char[]> name_buffer(new char[MAX_LINE_LENGTH]);
  char* const section_name = name_buffer.get();

  while (at_header) {
    {
      // The first closing bracket ends the name, so "[ Video ] x" gives "Video". The name is
      // copied because the next read overwrites the line.
      char* close = static_cast<char*>(std::memchr(line, ']', static_cast<size_t>(length)));
      char* begin = line + 1;
      Trim_Range(begin, close);
      const size_t name_length = static_cast<size_t>(close - begin);
      std::memcpy(section_name, begin, name_length);
      section_name[name_length] = 0;
    }

    // A first load gives every header a section of its own, also when the name came before: lookups
    // find the first of them, and keys are checked for duplicates only within one section.
    std::unique_ptr<INISectionClass> fresh;
    // In a merge there is no new section object and the pointer below stays null; Put_String finds
    // or makes the section by name instead.
    if (first_load) fresh = std::make_unique<INISectionClass>(section_name);
    INISectionClass* const section = fresh.get();

    at_header = false;
    // The end flag can be set together with the last line, so it is tested before a read and that
    // line is still handled.
    while (!end) {
      next_line();
      if (Is_Header(line, length)) {
        at_header = true;
        break;
      }
      char* begin = line;
      char* stop = line + length;
      // A semicolon cuts the line wherever it stands, also inside a value: "Path=a;b" stores "a".
      if (char* comment = static_cast<char*>(std::memchr(line, ';', static_cast<size_t>(length)))) stop = comment;
      Trim_Range(begin, stop);
      if (begin == stop) continue;
      if (*begin == '=') {
        DEBUG_WARN("ini", "%s(%d): entry without a key in section \"%s\"; ignored", Get_Filename(), line_number,
                   section_name);
        continue;
      }
      char* equals = static_cast<char*>(std::memchr(begin, '=', static_cast<size_t>(stop - begin)));
      if (equals == nullptr) {
        DEBUG_WARN("ini", "%s(%d): line without \"=\" in section \"%s\"; ignored", Get_Filename(), line_number,
                   section_name);
        continue;
      }
      char* key = begin;
      char* key_end = equals;
      Trim_Range(key, key_end);
      char* value = equals + 1;
      char* value_end = stop;
      Trim_Range(value, value_end);
      // The key cannot be empty here, so this drops "Name=" without a warning. In a merge, such a
      // line therefore leaves an earlier value standing instead of removing it.
      if (key == key_end || value == value_end) continue;
      *key_end = 0;
      *value_end = 0;

      if (!first_load) {
        // A merge replaces the value, so the last of several equal keys wins, whereas on a first
        // load the first one is kept and the others are reported.
        if (!Put_String(section_name, key, value)) return false;
        continue;
      }
      // Worked out once, for both the duplicate check and the index.
      const int32_t crc = Name_CRC(key, static_cast<size_t>(key_end - key));
      if (section->Find_Entry(key, crc) != nullptr) {
        Report_Duplicate("INIClass::Load", key, section_name);
        continue;
      }
      section->Add_Entry(
          INIEntryClass::Create(key, static_cast<size_t>(key_end - key), value, static_cast<size_t>(value_end - value)),
          crc);
    }

    // A header without any usable entry leaves no section behind; the unique_ptr frees it on the
    // next pass or at the end.
    if (fresh != nullptr && fresh->Get_Entry_Count() > 0) {
      INISectionClass* added = fresh.release();
      SectionIndex.Add(Name_CRC(added->Get_Name()), added, added->Get_Name());
      SectionList.Add_Tail(added);
    }
  }
  return true;
}

void INIClass::Report_Duplicate(const char* function, const char* key, const char* section,
                                SourcePlace where) const {
  char text[DUPLICATE_TEXT_SIZE];
  plat::Format_Text(text, sizeof(text), "%s - Duplicate Entry \"%s\" in section \"%s\" (%s)\n", function, key, section,
                    Get_Filename());
  Debug_Warn("ini", "warning", where.File, where.Line, "%s", text);
  // Called once for each repeated key found, on the thread that does the loading.
  MessageBoxHook.load()(text, DUPLICATE_CAPTION);
}

// ---------------------------------------------------------------------------------------------
// INIClass: sections and entries

bool INIClass::Clear(const char* section, const char* entry) {
  // Null for both names empties the database; a null section with an entry name changes nothing.
  if (section == nullptr) {
    if (entry != nullptr) return true;
    while (ListNodeClass* node = SectionList.First()) delete static_cast<INISectionClass*>(node);
    SectionIndex.Clear();
    Filename = UNKNOWN_FILENAME;
    return true;
  }
  INISectionClass* found = Find_Section(section);
  if (found == nullptr) return true;
  if (entry != nullptr) {
    // The section stays, even when this was its last entry.
    found->Remove_Entry(found->Find_Entry(entry));
  } else {
    // Must come before the delete, or the index would keep a pointer to the freed name and compare
    // it in later lookups.
    SectionIndex.Remove(found);
    delete found;
  }
  return true;
}

int INIClass::Entry_Count(const char* section) const {
  const INISectionClass* found = Find_Section(section);
  return found != nullptr ? found->Get_Entry_Count() : 0;
}

INISectionClass* INIClass::Find_Section(const char* section) const {
  if (section == nullptr) return nullptr;
  return static_cast<INISectionClass*>(SectionIndex.Find(Name_CRC(section), section));
}

INIEntryClass* INIClass::Find_Entry(const char* section, const char* entry) const {
  const INISectionClass* found = Find_Section(section);
  return found != nullptr ? found->Find_Entry(entry) : nullptr;
}

// Walks from the first entry on each call, so going through a long section by index costs
// quadratic time. Positions follow list order and shift when Put_String replaces a value.
const char* INIClass::Get_Entry(const char* section, int index) const {
  const INISectionClass* found = Find_Section(section);
  if (found == nullptr || index < 0 || index >= found->Get_Entry_Count()) return nullptr;
  INIEntryClass* entry = found->First_Entry();
  for (int i = 0; i < index && entry != nullptr; ++i) entry = entry->Next_Entry();
  return entry != nullptr ? entry->Get_Key() : nullptr;
}

// The pointer leads into the entry itself and is good only until that entry is replaced or
// removed.
const char* INIClass::Get_Value(const char* section, const char* entry) const {
  if (section == nullptr || entry == nullptr) return nullptr;
  const INIEntryClass* found = Find_Entry(section, entry);
  return found != nullptr ? found->Get_Value() : nullptr;
}

// The name must not be null, which Put_String checks beforehand. An existing section is returned
// as it is, so this adds no duplicates.
INISectionClass* INIClass::Find_Or_Add_Section(const char* section) {
  INISectionClass* found = Find_Section(section);
  if (found != nullptr) return found;
  auto fresh = std::make_unique<INISectionClass>(section);
  SectionIndex.Add(Name_CRC(section), fresh.get(), fresh->Get_Name());
  SectionList.Add_Tail(fresh.get());
  return fresh.release();
}

bool INIClass::Put_String(const char* section, const char* entry, const char* string) {
  if (section == nullptr || entry == nullptr) return false;
  // The section is made before the value is looked at, so putting an empty value under an unknown
  // section still creates that section.
  INISectionClass* target = Find_Or_Add_Section(section);
  INIEntryClass* old = target->Find_Entry(entry);
  if (string == nullptr || string[0] == 0) {
    target->Remove_Entry(old);
    return true;
  }
  // The new entry is made before the old one goes: the value may be the old entry's own text.
  const size_t key_length = std::strlen(entry);
  INIEntryClass* fresh = INIEntryClass::Create(entry, key_length, string, std::strlen(string));
  target->Remove_Entry(old);
  // A replaced key moves to the end of its section: with X and Y stored, a new value for X gives
  // the order Y, X.
  target->Add_Entry(fresh, Name_CRC(entry, key_length));
  return true;
}

// ---------------------------------------------------------------------------------------------
// INIClass: typed values

int INIClass::Get_Int(const char* section, const char* entry, int defvalue) const {
  // "$1F" and "1Fh" both give 31. "0x1F" gives 0, because the decimal read stops at the x. A
  // hexadecimal form without digits, such as "High", gives the default, while "Low" goes to the
  // decimal read and gives 0.
  const char* value = Get_Value(section, entry);
  if (value == nullptr) return defvalue;
  int result = defvalue;
  const size_t length = std::strlen(value);
  if (value[0] == '$') {
    if (!Scan_Hex(value + 1, result)) return defvalue;
  } else if (length > 0 && (value[length - 1] == 'h' || value[length - 1] == 'H')) {
    if (!Scan_Hex(value, result)) return defvalue;
  } else if (!Scan_Int(value, nullptr, result)) {
    result = 0;  // as a decimal read of text without digits gives
  }
  return result;
}

// Formats 1 and 2 write the 32-bit pattern, so -1 becomes "FFFFFFFFh" or "$FFFFFFFF", and Get_Int
// reads either back as -1.
bool INIClass::Put_Int(const char* section, const char* entry, int number, int format) {
  char text[32];
  switch (format) {
    case 1: plat::Format_Text(text, sizeof(text), "%Xh", static_cast<unsigned>(number)); break;
    case 2: plat::Format_Text(text, sizeof(text), "$%X", static_cast<unsigned>(number)); break;
    default: plat::Format_Text(text, sizeof(text), "%d", number); break;
  }
  return Put_String(section, entry, text);
}

float INIClass::Get_Float(const char* section, const char* entry, float defvalue) const {
  const char* value = Get_Value(section, entry);
  if (value == nullptr) return defvalue;
  // A value that does not parse keeps the default, and the percent sign applies to whichever it is.
  float result = defvalue;
  Scan_Float(value, nullptr, result);
  // "50%" gives 0.5. With a default of 2, "abc%" gives 0.02.
  if (std::strchr(value, '%') != nullptr) result *= 0.01f;
  return result;
}

// Six decimals are kept, so 0.0000001 is stored as zero. The largest float needs 39 digits before
// the point and fits the buffer.
bool INIClass::Put_Float(const char* section, const char* entry, float number) {
  char text[64];
  plat::Format_Text(text, sizeof(text), "%f", static_cast<double>(number));
  return Put_String(section, entry, text);
}

bool INIClass::Get_Bool(const char* section, const char* entry, bool defvalue) const {
  const char* value = Get_Value(section, entry);
  if (value == nullptr) return defvalue;
  // Only the first character decides, so "10" is true, while "on" and an empty text give the
  // default.
  switch (value[0]) {
    case '1': case 'T': case 't': case 'Y': case 'y': return true;
    case '0': case 'F': case 'f': case 'N': case 'n': return false;
    default: return defvalue;
  }
}

bool INIClass::Put_Bool(const char* section, const char* entry, bool value) {
  return Put_String(section, entry, value ? "yes" : "no");
}

int INIClass::Get_String(const char* section, const char* entry, const char* defvalue, char* buffer, int size) const {
  // The buffer is left untouched in these cases, unlike a missing value without a default, which
  // empties it.
  if (buffer == nullptr || size <= 1 || section == nullptr || entry == nullptr) return 0;
  const char* value = Get_Value(section, entry);
  if (value == nullptr) value = defvalue;
  if (value == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  // A size of 8 takes at most 7 characters. The cut comes before the trim, so leading blanks use
  // up room.
  const size_t length = strnlen(value, static_cast<size_t>(size - 1));
  std::memmove(buffer, value, length);  // the default may be the buffer itself
  buffer[length] = 0;
  Trim_String(buffer);
  return static_cast<int>(std::strlen(buffer));
}

StringClass& INIClass::Get_String(StringClass& new_string, const char* section, const char* entry,
                                  const char* defvalue) const {
  if (section == nullptr || entry == nullptr) {
    new_string = "";
    return new_string;
  }
  const char* value = Get_Value(section, entry);
  if (value == nullptr) value = defvalue;
  if (value == nullptr) {
    new_string = "";
  } else if (value != new_string.Peek_Buffer()) {
    // Skipped when the default is this string's own buffer, which already holds the wanted text.
    new_string = value;
  }
  return new_string;
}

StringClass INIClass::Get_String(const char* section, const char* entry, const char* defvalue) const {
  StringClass result;
  Get_String(result, section, entry, defvalue);
  return result;
}

char* INIClass::Get_Alloc_String(const char* section, const char* entry, const char* defvalue) const {
  if (section == nullptr || entry == nullptr) return nullptr;
  const char* value = Get_Value(section, entry);
  return Duplicate_String(value != nullptr ? value : defvalue);
}

// A null section or entry name gives 0, not the default. The list must end with a null pointer;
// with "Low" and "High" in it, the value "HIGH" gives 1.
int INIClass::Get_List_Index(const char* section, const char* entry, int defvalue, const char* const* list) const {
  if (section == nullptr || entry == nullptr) return 0;
  const char* value = Get_Value(section, entry);
  if (value == nullptr || list == nullptr) return defvalue;
  for (int i = 0; list[i] != nullptr; ++i) {
    if (Equal_No_Case(list[i], value)) return i;
  }
  return defvalue;
}

namespace {

// The value cut to 63 characters and trimmed, as the list getters read it.
bool Cut_Value(const char* value, char (&text)[VALUE_CUT_LENGTH + 1]) {
  if (value == nullptr) return false;
  // Leaves room for the terminator in the caller's array, whose size the parameter type fixes.
  const size_t length = strnlen(value, VALUE_CUT_LENGTH);
  std::memcpy(text, value, length);
  text[length] = 0;
  Trim_String(text);
  return text[0] != 0;
}

}  // namespace

IntTripleStruct INIClass::Get_Int_Triple(const char* section, const char* entry, const IntTripleStruct& defvalue) const {
  char text[VALUE_CUT_LENGTH + 1];
  if (!Cut_Value(Get_Value(section, entry), text)) return defvalue;
  // Starting from the defaults lets a short list fill in part: "10,20" with a default K of 5 gives
  // 10, 20, 5.
  int values[3] = {defvalue.I, defvalue.J, defvalue.K};
  Scan_List(text, values, 3, [](const char* p, const char** next, int& out) { return Scan_Int(p, next, out); });
  return IntTripleStruct{values[0], values[1], values[2]};
}

// Numbers that are absent leave the caller's values alone, so fill the array with defaults first.
// Only the first 63 characters are read: of numbers written like "1.000000", seven fit, taking 62
// characters with their commas.
void INIClass::Get_Float_List(const char* section, const char* entry, float* values, int count) const {
  char text[VALUE_CUT_LENGTH + 1];
  if (!Cut_Value(Get_Value(section, entry), text)) return;
  Scan_List(text, values, count, [](const char* p, const char** next, float& out) { return Scan_Float(p, next, out); });
}

bool INIClass::Put_Float_List(const char* section, const char* entry, const float* values, int count) {
  std::string text;
  char number[64];
  for (int i = 0; i < count; ++i) {
    plat::Format_Text(number, sizeof(number), i == 0 ? "%f" : ",%f", static_cast<double>(values[i]));
    text += number;
  }
  // A count of 0 gives an empty text, which makes Put_String remove the entry.
  return Put_String(section, entry, text.c_str());
}
