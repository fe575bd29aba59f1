/*
 * Simple front-to-back loops that build, gather, clamp and measure arrays owned by the caller, and
 * a bit scan from which the next power of two is derived.
 */
#include "engine/math/vector_array.h"

#include <cstring>

#include "base/report/debug_report.h"

void Copy_Vector4_Array(Vector4* dst, const Vector4* src, int count) {
  // Must come before the conversion to size_t, which would turn a negative count into a huge
  // length.
  if (count < 1) return;
  std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(Vector4) * static_cast<size_t>(count));
}

void Build_Vector4_Array(Vector4* dst, const Vector3* src, const float* w, int count) {
  for (int i = 0; i < count; ++i) dst[i] = Vector4(src[i], w[i]);
}

void Build_Vector4_Array(Vector4* dst, const Vector3* src, float w, int count) {
  for (int i = 0; i < count; ++i) dst[i] = Vector4(src[i], w);
}

void Build_Vector4_Array(Vector4* dst, const Vector3& v, const float* w, int count) {
  // A local copy, so that writing to dst cannot change the value even if v refers to memory inside
  // it.
  const Vector3 c = v;
  for (int i = 0; i < count; ++i) dst[i] = Vector4(c, w[i]);
}

// As elements are written while others are still to be read, dst must not overlap src: in place,
// the indices {1, 0} would give the second element twice.
void Gather_Vector3_Array(Vector3* dst, const Vector3* src, const int* index, int count) {
  for (int i = 0; i < count; ++i) dst[i] = src[index[i]];
}

void Gather_Vector4_Array(Vector4* dst, const Vector4* src, const int* index, int count) {
  for (int i = 0; i < count; ++i) dst[i] = src[index[i]];
}

int Gather_Byte_Array(uint8_t* dst, const uint8_t* src, const int* index, int count) {
  if (count < 1) return 0;
  for (int i = 0; i < count; ++i) dst[i] = src[index[i]];
  return count;
}

void Gather_Int_Array(uint32_t* dst, const uint32_t* src, const int* index, int count) {
  for (int i = 0; i < count; ++i) dst[i] = src[index[i]];
}

void Clamp_Vector4_Array(Vector4* dst, const Vector4* src, float low, float high, int count) {
  for (int i = 0; i < count; ++i) {
    Vector4 v = src[i];
    for (int k = 0; k < 4; ++k) {
      // Both tests run in this order, so high wins if low is above it. A NaN fails both and passes
      // through.
      if (v[k] < low) v[k] = low;
      if (v[k] > high) v[k] = high;
    }
    dst[i] = v;
  }
}

void Clear_Vector3_Array(Vector3* v, int count) {
  for (int i = 0; i < count; ++i) v[i].Set(0.0f, 0.0f, 0.0f);
}

void Normalize_Vector3_Array(Vector3* v, int count) {
  for (int i = 0; i < count; ++i) v[i].Normalize();
}

void Min_Max_Vector3_Array(const Vector3* src, Vector3& min, Vector3& max, int count) {
  if (count < 1) return;
  // Kept in locals until the end, so min and max may refer to elements of src.
  Vector3 lo = src[0], hi = src[0];
  for (int i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (src[i][k] < lo[k]) lo[k] = src[i][k];
      if (src[i][k] > hi[k]) hi[k] = src[i][k];
    }
  }
  min = lo;
  max = hi;
}

void Scale_Offset_Float_Array(float* v, float scale, float offset, int count) {
  for (int i = 0; i < count; ++i) v[i] = v[i] * scale + offset;
}

int Power_Of_Two_Exponent(uint32_t n) {
  // Scan from the lowest bit up: the highest set bit, and whether more than one bit is set.
  int highest = 0;
  int set_bits = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if ((n >> bit) & 1u) {
      highest = bit;
      ++set_bits;
    }
  }
  // A second set bit means n lies above its highest power: 8 has one bit and gives 3, while 5 has
  // two, the highest at 2, and gives 3 as well.
  return set_bits > 1 ? highest + 1 : highest;
}

int Next_Power_Of_Two(int n) {
  if (n <= 1) return 1;
  const int exponent = Power_Of_Two_Exponent(static_cast<uint32_t>(n));
  FAIL_IF(exponent > 30);
  // 1 << 30 is the largest power of two an int holds; n = 2^30 + 1 has exponent 31 and ends here.
  if (exponent > 30) return 0;
  return 1 << exponent;
}
