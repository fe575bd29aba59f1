#pragma once
// Field forms the world messages share: unsigned 32-bit words (little-endian), and vectors and
// quaternions as their floats in order (x, y, z[, w]), each single-precision little-endian. A read that
// runs out of payload marks the raw packet failed and leaves the field as it was.

#include <cstdint>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk.h"
#include "base/report/debug_report.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

inline bool Read_Unsigned(RawPacketClass& raw, uint32_t& value) {
  int32_t word = 0;
  if (!raw.Read_Long(word)) return false;
  value = static_cast<uint32_t>(word);
  return true;
}

inline void Write_Unsigned(RawPacketClass& raw, uint32_t value) { raw.Write_Long(static_cast<int32_t>(value)); }

inline bool Read_Vector3(RawPacketClass& raw, Vector3& v) {
  return raw.Read_Float(v.x) && raw.Read_Float(v.y) && raw.Read_Float(v.z);
}

inline void Write_Vector3(RawPacketClass& raw, const Vector3& v) {
  raw.Write_Float(v.x);
  raw.Write_Float(v.y);
  raw.Write_Float(v.z);
}

inline bool Read_Quaternion(RawPacketClass& raw, Quaternion& q) {
  return raw.Read_Float(q.x) && raw.Read_Float(q.y) && raw.Read_Float(q.z) && raw.Read_Float(q.w);
}

inline void Write_Quaternion(RawPacketClass& raw, const Quaternion& q) {
  raw.Write_Float(q.x);
  raw.Write_Float(q.y);
  raw.Write_Float(q.z);
  raw.Write_Float(q.w);
}

constexpr int VECTOR3_WIRE_SIZE = 12;
constexpr int QUATERNION_WIRE_SIZE = 16;

// Hands a received message to its session operation and answers true (the message is done with); a
// missing session is reported.
template <class T>
bool Hand_To_Session(PacketSessionClass* instance, const T& message,
                     void (PacketSessionClass::*operation)(const T&)) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  (instance->*operation)(message);
  return true;
}
