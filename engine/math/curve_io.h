#pragma once
// The saved form of the curves (curve.cpp and tangent_curves.cpp): little-endian fields read and
// written one at a time through the chunk reader and writer (which keep every read inside the open
// chunk), the per-key records built from them, and the chunk shapes every curve kind shares.

#include <cstdint>
#include <type_traits>

#include "Qflib/chunkio.h"
#include "engine/math/tangent_curves.h"
#include "engine/math/vector3.h"
#include "platform/kernel/byte_order.h"

namespace CurveIO {

inline bool Write_U32(ChunkWriterClass& csave, uint32_t v) {
  uint8_t b[4];
  bytes::Put_LE32(b, v);
  return csave.Write(b, 4) == 4;
}
inline bool Write_Float(ChunkWriterClass& csave, float f) {
  uint8_t b[4];
  bytes::Put_LE_Float(b, f);
  return csave.Write(b, 4) == 4;
}
inline bool Write_Vector(ChunkWriterClass& csave, const Vector3& v) {
  return Write_Float(csave, v.x) && Write_Float(csave, v.y) && Write_Float(csave, v.z);
}

inline bool Read_U32(ChunkReaderClass& cload, uint32_t& v) {
  uint8_t b[4];
  if (cload.Read(b, 4) != 4) return false;
  v = bytes::Get_LE32(b);
  return true;
}
inline bool Read_Float(ChunkReaderClass& cload, float& f) {
  uint8_t b[4];
  if (cload.Read(b, 4) != 4) return false;
  f = bytes::Get_LE_Float(b);
  return true;
}
inline bool Read_Vector(ChunkReaderClass& cload, Vector3& v) {
  return Read_Float(cload, v.x) && Read_Float(cload, v.y) && Read_Float(cload, v.z);
}

// A key's or a tangent's value: a float, or x, y, z.
inline bool Write_Value(ChunkWriterClass& csave, float v) { return Write_Float(csave, v); }
inline bool Write_Value(ChunkWriterClass& csave, const Vector3& v) { return Write_Vector(csave, v); }
inline bool Read_Value(ChunkReaderClass& cload, float& v) { return Read_Float(cload, v); }
inline bool Read_Value(ChunkReaderClass& cload, Vector3& v) { return Read_Vector(cload, v); }

// Records of `record_size` bytes that the open chunk holds whole.
inline uint32_t Records_In_Chunk(const ChunkReaderClass& cload, uint32_t record_size) {
  return cload.Cur_Chunk_Length() / record_size;
}

// ---- per-key records --------------------------------------------------------------------------------
// A writer goes on after a field it could not write; a reader stops at the first field it could not
// read.

inline bool Write_Record(ChunkWriterClass& csave, float v) { return Write_Float(csave, v); }
inline bool Read_Record(ChunkReaderClass& cload, float& v) { return Read_Float(cload, v); }

// 3D key: x, y, z, time (16 bytes).
inline bool Write_Record(ChunkWriterClass& csave, const Curve3DKind::KeyStruct& key) {
  bool ok = Write_Vector(csave, key.Point);
  ok &= Write_Float(csave, key.Time);
  return ok;
}
inline bool Read_Record(ChunkReaderClass& cload, Curve3DKind::KeyStruct& key) {
  return Read_Vector(cload, key.Point) && Read_Float(cload, key.Time);
}

// 1D key: value, time, extra word (12 bytes).
inline bool Write_Record(ChunkWriterClass& csave, const Curve1DKind::KeyStruct& key) {
  bool ok = Write_Float(csave, key.Value);
  ok &= Write_Float(csave, key.Time);
  ok &= Write_U32(csave, key.Extra);
  return ok;
}
inline bool Read_Record(ChunkReaderClass& cload, Curve1DKind::KeyStruct& key) {
  return Read_Float(cload, key.Value) && Read_Float(cload, key.Time) && Read_U32(cload, key.Extra);
}

// Tangents: the in tangent, then the out tangent (24 bytes in 3D, 8 in 1D).
template <class Value>
bool Write_Record(ChunkWriterClass& csave, const CurveTangentStruct<Value>& tangent) {
  bool ok = Write_Value(csave, tangent.InTangent);
  ok &= Write_Value(csave, tangent.OutTangent);
  return ok;
}
template <class Value>
bool Read_Record(ChunkReaderClass& cload, CurveTangentStruct<Value>& tangent) {
  return Read_Value(cload, tangent.InTangent) && Read_Value(cload, tangent.OutTangent);
}

// Tension, continuity, bias (12 bytes).
inline bool Write_Record(ChunkWriterClass& csave, const CurveTCBStruct& tcb) {
  bool ok = Write_Float(csave, tcb.Tension);
  ok &= Write_Float(csave, tcb.Continuity);
  ok &= Write_Float(csave, tcb.Bias);
  return ok;
}
inline bool Read_Record(ChunkReaderClass& cload, CurveTCBStruct& tcb) {
  return Read_Float(cload, tcb.Tension) && Read_Float(cload, tcb.Continuity) && Read_Float(cload, tcb.Bias);
}

// A chunk holding one record per element.
template <class RecordVector>
bool Write_Records(ChunkWriterClass& csave, uint32_t chunk_id, const RecordVector& records) {
  bool ok = csave.Begin_Chunk(chunk_id);
  for (int i = 0; i < records.Count(); ++i) ok &= Write_Record(csave, records[i]);
  ok &= csave.End_Chunk();
  return ok;
}

// Appends `count` records read from the open chunk; one that is cut short ends the reading and
// clears `ok`.
template <class RecordVector>
void Read_Records(ChunkReaderClass& cload, uint32_t count, RecordVector& records, bool& ok) {
  for (uint32_t i = 0; i < count; ++i) {
    typename std::remove_cvref_t<decltype(records[0])> record{};
    if (!Read_Record(cload, record)) {
      ok = false;
      return;
    }
    records.Add(record);
  }
}

// ---- chunk shapes -----------------------------------------------------------------------------------

// Data written by `save` inside a chunk of its own.
template <class Save>
bool Save_Wrapped(ChunkWriterClass& csave, uint32_t chunk_id, Save save) {
  bool ok = csave.Begin_Chunk(chunk_id);
  ok &= save();
  ok &= csave.End_Chunk();
  return ok;
}

// Walks the chunks at the reader's level: `load` reads the one with chunk_id, `load_records` the
// one with records_id; others are skipped. True when the chunk with chunk_id was there.
template <class Load, class LoadRecords>
bool Load_Wrapped_With_Records(ChunkReaderClass& cload, uint32_t chunk_id, Load load, uint32_t records_id,
                               LoadRecords load_records) {
  bool found = false;
  while (cload.Open_Chunk()) {
    const uint32_t id = cload.Cur_Chunk_ID();
    if (id == chunk_id) {
      load();
      found = true;
    } else if (id == records_id) {
      load_records();
    }
    cload.Close_Chunk();
  }
  return found;
}

// Data wrapped in a chunk of its own and nothing besides: true when it was there and `load`
// succeeded.
template <class Load>
bool Load_Wrapped(ChunkReaderClass& cload, uint32_t chunk_id, Load load) {
  bool ok = true;
  const bool found = Load_Wrapped_With_Records(cload, chunk_id, [&] { ok &= load(); }, chunk_id, [] {});
  return ok && found;
}

// Fits a per-key vector to the key count: extra records go, missing ones take `fill`. True when
// anything changed.
template <class T>
bool Match_Count(GrowableVectorClass<T>& records, int count, const T& fill) {
  if (records.Count() == count) return false;
  while (records.Count() > count) records.Delete_Index(records.Count() - 1);
  while (records.Count() < count) records.Add(fill);
  return true;
}

}  // namespace CurveIO
