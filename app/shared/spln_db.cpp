/*
 * Keeps named curves in a hash table keyed by a CRC, and fills it from a chunked binary file or
 * from update messages. Load reads a file whole and passes it to Load_From_Memory, which clears
 * the table, parses the records through a bounds-checking reader, enters them and finally runs
 * Validate to see whether references between them resolve. Apply_Message adds or changes single
 * records by key without clearing the others. Records refer to each other by key, not by pointer,
 * so they may arrive in any order.
 */
#include "app/shared/spln_db.h"

#include <cstring>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"

namespace {

// Little-endian reads that never pass the end; a failed read leaves the reader failed.
class ByteReader {
 public:
  // The reader does not own the bytes; they must outlive it and each payload reader cut from it.
  ByteReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool U8(uint8_t* v) { return Bytes(v, 1); }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
  }
  bool F32(float* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
  bool Bytes(void* out, size_t n) {
    // Pos never exceeds Size, so the subtraction cannot wrap, whereas Pos + n could for a huge n.
    // Failed is sticky: after one short read later reads fail too, even those that would fit, so a
    // caller may check only the last of several.
    if (Failed || n > Size - Pos) {
      Failed = true;
      return false;
    }
    if (n) std::memcpy(out, Data + Pos, n);
    Pos += n;
    return true;
  }
  bool Skip(size_t n) {
    if (Failed || n > Size - Pos) {
      Failed = true;
      return false;
    }
    Pos += n;
    return true;
  }
  // A text of length bytes that includes its terminating zero; the text ends at the first zero.
  bool Text(uint32_t length, std::string* out) {
    if (Failed || length > Size - Pos) {
      Failed = true;
      return false;
    }
    const char* p = reinterpret_cast<const char*>(Data + Pos);
    // The search for the zero is limited to length, so a text without a terminator is taken whole.
    // Pos still moves by the full length, past whatever follows the first zero.
    out->assign(p, strnlen(p, length));
    Pos += length;
    return true;
  }
  size_t Left() const { return Size - Pos; }
  const uint8_t* Here() const { return Data + Pos; }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
  bool Failed = false;
};

// A chunk: id, size, then size bytes of payload.
bool Next_Chunk(ByteReader& file, uint32_t* id, ByteReader* payload) {
  uint32_t size = 0;
  // The size is checked before the payload reader is made, so that reader cannot reach past the
  // file. The file then skips the whole payload, and the next chunk is found even when the caller
  // leaves payload bytes unread.
  if (!file.U32(id) || !file.U32(&size) || size > file.Left()) return false;
  *payload = ByteReader(file.Here(), size);
  return file.Skip(size);
}

uint32_t Name_Crc(const std::string& name) { return CRC_String(name.c_str()); }

// Keys of {value, time, extra} (and in and out tangents for a hermite curve), key count first.
bool Read_File_Curve(ByteReader& r, Curve1DClass* curve, bool tangents) {
  uint8_t looping = 0;
  uint32_t count = 0;
  if (!r.U8(&looping) || !r.U32(&count)) return false;
  // Value, time and extra take 4 bytes each, 12 together, and two tangents add 8. Dividing the
  // bytes left avoids overflow in count * key_size: with 100 bytes left, at most 5 keys with
  // tangents are accepted, and a false count is refused before the loop starts.
  const size_t key_size = tangents ? 20 : 12;
  if (count > r.Left() / key_size) return false;
  curve->Set_Looping(looping != 0);
  for (uint32_t i = 0; i < count; ++i) {
    float value = 0, time = 0, in = 0, out = 0;
    uint32_t extra = 0;
    if (!r.F32(&value) || !r.F32(&time) || !r.U32(&extra)) return false;
    const int index = curve->Add_Key(value, time, extra);
    if (tangents) {
      if (!r.F32(&in) || !r.F32(&out)) return false;
      // The tangents are read even when Add_Key gives a negative index, which keeps the reader at
      // the start of the next key. The cast needs a hermite curve, so callers pass tangents as
      // true only for HERMITE and REFERENCING records.
      if (index >= 0) static_cast<HermiteCurve1DClass*>(curve)->Set_Tangents(index, in, out);
    }
  }
  return true;
}

// Makes an independent curve of the same kind, so that the source record can be destroyed
// afterwards. A null curve, as a colour triple has, gives null, and so does a kind other than
// these two.
std::unique_ptr<Curve1DClass> Copy_Curve(const Curve1DClass* curve) {
  if (curve == nullptr) return nullptr;
  if (auto* h = dynamic_cast<const HermiteCurve1DClass*>(curve)) {
    auto copy = std::make_unique<HermiteCurve1DClass>(*h);
    copy->Update_Tangents();
    return copy;
  }
  if (auto* l = dynamic_cast<const LinearCurve1DClass*>(curve)) return std::make_unique<LinearCurve1DClass>(*l);
  return nullptr;
}

}  // namespace

SplineRecord::SplineRecord(const char* name, const char* description, int32_t type) : Type(type) {
  G_ASSERT(name != NULL);
  Name = name ? name : "";
  if (description) Description = description;
  if (type == 0) G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  if (type > 4) G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  // A colour triple gets no curve, since its channels are records of their own. Code that uses
  // Curve must therefore expect null.
  if (type == REFERENCING || type == HERMITE) Curve = std::make_unique<HermiteCurve1DClass>();
  if (type == LINEAR) Curve = std::make_unique<LinearCurve1DClass>();
}

SplineDatabase::SplineDatabase(const char* name) {
  // Slot 0 is a permanent entry without text, so the strings of a file start at index 1. Clear
  // shrinks the list to this one slot instead of emptying it.
  Strings.emplace_back(std::nullopt);
  if (name) Name = name;
}

SplineDatabase::~SplineDatabase() = default;

void SplineDatabase::Clear() {
  for (auto& bucket : Table) bucket.clear();
  Strings.resize(1);
}

SplineRecord* SplineDatabase::Find(uint32_t crc) const {
  // The low nine bits choose the bucket, 0 to 511: key 0x1234 lands in bucket 52. Keys that share
  // a bucket are told apart by the full comparison.
  for (const Entry& e : Table[crc & 511]) {
    if (e.Key == crc) return e.Record.get();
  }
  return nullptr;
}

SplineRecord* SplineDatabase::Find(const char* name) const {
  G_ASSERT(name != NULL);
  return name ? Find(CRC_String(name)) : nullptr;
}

size_t SplineDatabase::Count() const {
  size_t n = 0;
  for (const auto& bucket : Table) n += bucket.size();
  return n;
}

// Takes ownership of the record. When its key is already there, the old record object stays and
// only its curve is replaced, so pointers to the record remain valid but pointers to its former
// curve do not. Names are compared by CRC alone.
void SplineDatabase::Enter(std::unique_ptr<SplineRecord> record) {
  const uint32_t key = Name_Crc(record->Name);
  if (SplineRecord* old = Find(key)) {
    old->Curve = Copy_Curve(record->Curve.get());
    return;
  }
  Table[key & 511].push_back(Entry{key, std::move(record)});
}

bool SplineDatabase::Load(const char* file_name) {
  // The name is taken over even if the file cannot be read. The records, however, stay untouched
  // until Load_From_Memory clears them, so a missing file does not cost the present contents.
  if (file_name) Name = file_name;
  FileClass* file = TheFileFactory != nullptr && file_name != nullptr ? TheFileFactory->Get_File(file_name) : nullptr;
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  bool read = false;
  if (file->Open(FileClass::READ)) {
    const int size = file->Size();
    if (size >= 0) {
      bytes.resize(static_cast<size_t>(size));
      read = file->Read(bytes.data(), size) == size;
    }
    file->Close();
  }
  // The file goes back to the factory on success and on failure alike, before the result of the
  // read is looked at.
  TheFileFactory->Return_File(file);
  if (!read) {
    DEBUG_WARN("spline", "cannot read the spline file %s", file_name);
    return false;
  }
  return Load_From_Memory(file_name, bytes.data(), bytes.size());
}

bool SplineDatabase::Load_From_Memory(const char* name, const uint8_t* data, size_t size) {
  if (name) Name = name;
  Clear();
  ByteReader file(data, size);
  bool complete = false;
  // The loop runs once; it exists so that a break from any header or string step reaches the
  // common ending below. Records entered before the damage are kept, and are still validated.
  do {
    uint32_t id = 0;
    ByteReader chunk(nullptr, 0);
    uint32_t version = 0, count = 0;
    if (!Next_Chunk(file, &id, &chunk) || id != CHUNK_HEADER) break;
    if (!chunk.U32(&version) || !chunk.U32(&count) || !chunk.Skip(8) || version != VERSION) break;

    if (!Next_Chunk(file, &id, &chunk) || id != CHUNK_STRINGS) break;
    uint32_t strings = 0;
    // Each string needs at least its 4 length bytes, which bounds the count before the loop.
    if (!chunk.U32(&strings) || strings > chunk.Left() / 4) break;
    bool ok = true;
    for (uint32_t i = 0; i < strings && ok; ++i) {
      uint32_t length = 0;
      std::string text;
      ok = chunk.U32(&length) && chunk.Text(length, &text);
      // Length 0 means no string at all, while length 1, just the terminator, gives an empty
      // string.
      if (ok) Strings.emplace_back(length == 0 ? std::nullopt : std::optional<std::string>(text));
    }
    if (!ok) break;

    uint32_t done = 0;
    for (; done < count; ++done) {
      if (!Next_Chunk(file, &id, &chunk) || (id != CHUNK_SPLINE && id != CHUNK_SPLINE_DESCRIBED)) break;
      uint32_t type = 0, name_length = 0, flag = 0, words[4] = {0, 0, 0, 0};
      if (!chunk.U32(&type) || !chunk.U32(&name_length) || !chunk.U32(&flag)) break;
      // The results need no check here: a failed read makes the Skip on the next line fail as
      // well.
      for (uint32_t& w : words) chunk.U32(&w);
      if (!chunk.Skip(8) || name_length > MAX_NAME_LENGTH) break;
      std::string spline_name;
      if (!chunk.Text(name_length, &spline_name)) break;
      std::optional<std::string> description;
      if (id == CHUNK_SPLINE_DESCRIBED) {
        uint32_t length = 0;
        std::string text;
        if (!chunk.U32(&length) || !chunk.Text(length, &text)) break;
        if (length != 0) description = text;
      }
      // Checked before the record is made, because the constructor asserts on 0 and on values
      // above 4. It also ensures that the branches below see one of the four known types.
      if (type < 1 || type > 4) break;
      auto record = std::make_unique<SplineRecord>(spline_name.c_str(), description ? description->c_str() : nullptr,
                                                   static_cast<int32_t>(type));
      record->FileFlag = static_cast<uint8_t>(flag & 0xFF);
      std::memcpy(record->Words, words, sizeof(words));
      bool read = true;
      if (type == SplineRecord::COLOUR_TRIPLE) {
        // The channels are found by naming rule, not from stored references: a triple named "Glow"
        // refers to the records "Glow_R", "Glow_G" and "Glow_B".
        record->RedRef = Name_Crc(spline_name + "_R");
        record->GreenRef = Name_Crc(spline_name + "_G");
        record->BlueRef = Name_Crc(spline_name + "_B");
      } else if (type == SplineRecord::LINEAR) {
        read = Read_File_Curve(chunk, record->Curve.get(), false);
      } else {
        read = Read_File_Curve(chunk, record->Curve.get(), true);
        if (read && type == SplineRecord::REFERENCING) {
          // A described chunk stores the two references as keys, while a plain one stores them as
          // texts that are hashed here. Both end up as keys in the record.
          if (id == CHUNK_SPLINE_DESCRIBED) {
            read = chunk.U32(&record->FirstRef) && chunk.U32(&record->SecondRef);
          } else {
            uint32_t l1 = 0, l2 = 0;
            std::string first, second;
            read = chunk.U32(&l1) && chunk.Text(l1, &first) && chunk.U32(&l2) && chunk.Text(l2, &second);
            if (read) {
              record->FirstRef = Name_Crc(first);
              record->SecondRef = Name_Crc(second);
            }
          }
        }
      }
      if (!read) break;
      Enter(std::move(record));
    }
    // Any break in the record loop leaves done below count. A file with valid header and strings
    // and a count of 0 is complete.
    complete = done == count;
  } while (false);
  if (!complete) DEBUG_WARN("spline", "spline file %s is short or damaged", name ? name : "");
  if (Count() > 0) Changed = true;
  const bool resolved = Validate();
  return complete && resolved;
}

// Looks up each reference of the colour triples and referencing records, which is possible only
// once all records are in. It goes on after a missing one, so that the channels which do exist are
// still flagged as components.
bool SplineDatabase::Validate() {
  bool ok = true;
  for (auto& bucket : Table) {
    for (Entry& e : bucket) {
      SplineRecord& r = *e.Record;
      if (r.Type == SplineRecord::COLOUR_TRIPLE) {
        for (uint32_t ref : {r.RedRef, r.GreenRef, r.BlueRef}) {
          if (SplineRecord* c = Find(ref)) {
            c->ComponentFlag = true;
          } else {
            ok = false;
          }
        }
      } else if (r.Type == SplineRecord::REFERENCING) {
        if (!Find(r.FirstRef) || !Find(r.SecondRef)) ok = false;
      }
    }
  }
  return ok;
}

bool SplineDatabase::Get_Colour_Curves(const char* name, Curve1DClass** red, Curve1DClass** green,
                                       Curve1DClass** blue) {
  G_ASSERT(name != NULL);
  if (name == nullptr) return false;
  const std::string base = name;
  const char* suffixes[3] = {"_R", "_G", "_B"};
  Curve1DClass** outs[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    const std::string spline_name = base + suffixes[i];
    SplineRecord* r = Find(spline_name.c_str());
    if (r == nullptr) return false;
    // A null output is skipped. Outputs are filled as the channels are found, so when blue is
    // missing, red and green have already been written; use them only if the answer is true. The
    // curves stay owned by their records, and a later load or message can destroy them.
    if (outs[i]) *outs[i] = r->Curve.get();
  }
  return true;
}

// The message is a 16-bit entry count, then for each entry a 32-bit key, a type byte and a body
// that depends on the type. An empty message succeeds, but a single byte fails. Entries are
// applied one by one, so those before a failing entry stay in effect.
bool SplineDatabase::Apply_Message(const uint8_t* bytes, size_t size) {
  ByteReader r(bytes, bytes ? size : 0);
  uint16_t count = 0;
  if (!r.U16(&count)) return size == 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if (!r.U32(&key)) return false;
    // An entry with key 0 consists of the key alone; no type or body follows it.
    if (key == 0) continue;
    uint8_t type = 0;
    if (!r.U8(&type)) return false;
    // Read the entry whole before it changes anything, so that a short message loses nothing.
    std::unique_ptr<Curve1DClass> curve;
    uint32_t refs[3] = {0, 0, 0};
    if (type == SplineRecord::COLOUR_TRIPLE) {
      if (!r.U32(&refs[0]) || !r.U32(&refs[1]) || !r.U32(&refs[2])) return false;
    } else if (type == SplineRecord::REFERENCING) {
      float value = 0;
      if (!r.F32(&value) || !r.U32(&refs[0]) || !r.U32(&refs[1])) return false;
      auto h = std::make_unique<HermiteCurve1DClass>();
      // This type sends only one value, which becomes a curve with a single key at time 0.5.
      h->Add_Key(value, 0.5f, 0);
      curve = std::move(h);
    } else if (type == SplineRecord::LINEAR || type == SplineRecord::HERMITE) {
      uint8_t looping = 0;
      uint32_t keys = 0;
      // Keys here are value and time only, 8 bytes each, without the extra word and tangents of
      // the file form. With 20 bytes left, at most 2 keys are accepted.
      if (!r.U8(&looping) || !r.U32(&keys) || keys > r.Left() / 8) return false;
      if (type == SplineRecord::LINEAR) {
        curve = std::make_unique<LinearCurve1DClass>();
      } else {
        curve = std::make_unique<HermiteCurve1DClass>();
      }
      curve->Set_Looping(looping != 0);
      for (uint32_t k = 0; k < keys; ++k) {
        float value = 0, time = 0;
        if (!r.F32(&value) || !r.F32(&time)) return false;
        curve->Add_Key(value, time, 0);
      }
    }
    // An unknown type is refused before a record is made for it: a refused entry leaves nothing behind.
    if (type < 1 || type > 4) {
      G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    SplineRecord* record = Find(key);
    const bool is_new = record == nullptr;
    if (is_new) {
      // Type 1 merely satisfies the constructor's checks; the real type and curve are set below.
      // The record is filed under the key from the message, so hashing its placeholder name does
      // not lead back to it.
      auto made = std::make_unique<SplineRecord>("<no name>", "<no description>", 1);
      made->Type = -1;
      record = made.get();
      Table[key & 511].push_back(Entry{key, std::move(made)});
      Changed = true;
    }
    // An existing record cannot change its type. The refusal comes before any assignment, so the
    // record keeps its curve and references.
    if (!is_new && record->Type != static_cast<int32_t>(type)) {
      G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    record->Type = type;
    // The former curve is destroyed here, or dropped without a successor for a colour triple.
    // References are stored without looking them up, so an entry may name a record that comes
    // later.
    record->Curve = std::move(curve);
    if (type == SplineRecord::COLOUR_TRIPLE) {
      record->RedRef = refs[0];
      record->GreenRef = refs[1];
      record->BlueRef = refs[2];
    } else if (type == SplineRecord::REFERENCING) {
      record->FirstRef = refs[0];
      record->SecondRef = refs[1];
    }
  }
  return true;
}
