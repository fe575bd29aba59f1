/*
 * Supplies an object with small fixed bounds and the prototype and loader that create it from a
 * fixed-size record, whose name field is copied out with a guaranteed terminator.
 */
#include "engine/core/nullobj.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"

NullLoaderClass TheNullLoader;

// The field need not be terminated: copying stops at a zero, the field's end or one short of
// `size`. With size 4, "ABCDE" becomes "ABC".
void Copy_Record_Name(char* out, int size, const uint8_t* field, int field_size) {
  if (size <= 0) return;
  int n = 0;
  const int limit = std::min(size - 1, field_size);
  while (n < limit && field[n] != 0) ++n;
  std::memcpy(out, field, size_t(n));
  out[n] = 0;
}

NullRenderObjClass::NullRenderObjClass(const char* name) {
  const char* n = name ? name : "";
  Copy_Record_Name(Name, NAME_SIZE, reinterpret_cast<const uint8_t*>(n), int(std::strlen(n)));
}

void NullRenderObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  sphere = SphereClass(Vector3(0, 0, 0), 0.1f);
}

void NullRenderObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(0.1f, 0.1f, 0.1f));
}

NullPrototypeClass::NullPrototypeClass(const uint8_t* record) {
  std::memcpy(Raw, record, RECORD_SIZE);
  Copy_Record_Name(Name, int(sizeof Name), Raw + 16, 32);
}

NullPrototypeClass& NullPrototypeClass::Builtin() {
  static NullPrototypeClass builtin([] {
    // The record is static because the lambda returns a pointer to it, and its zeros end the name
    // after four letters.
    static uint8_t record[RECORD_SIZE] = {};
    std::memcpy(record + 16, "NULL", 4);
    return record;
  }());
  return builtin;
}

PrototypeClass* NullLoaderClass::Load(ChunkReaderClass& reader) const {
  uint8_t record[NullPrototypeClass::RECORD_SIZE];
  // Longer chunks pass, with only the record read.
  if (reader.Read(record, sizeof record) != sizeof record) {
    DEBUG_WARN("assets", "null-object chunk of %u bytes is shorter than its %u-byte record", reader.Cur_Chunk_Length(),
               NullPrototypeClass::RECORD_SIZE);
    return nullptr;
  }
  return new NullPrototypeClass(record);
}
