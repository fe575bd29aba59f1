#pragma once
// Whole-array routines over caller-owned contiguous arrays, and power-of-two helpers. Every routine
// takes the element count last and does nothing when it is below 1. None allocates or keeps a pointer.
// (The transforms of whole arrays are Matrix3x4::Transform_Vector_Array and
// Matrix4::Transform_Vector_Array.)

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

// Raw copy, front to back; the two ranges must not overlap.
void Copy_Vector4_Array(Vector4* dst, const Vector4* src, int count);

// dst[i] = (src[i], w[i]) / (src[i], w) / (v, w[i]).
void Build_Vector4_Array(Vector4* dst, const Vector3* src, const float* w, int count);
void Build_Vector4_Array(Vector4* dst, const Vector3* src, float w, int count);
void Build_Vector4_Array(Vector4* dst, const Vector3& v, const float* w, int count);

// dst[i] = src[index[i]]; the caller guarantees every index lies within src.
void Gather_Vector3_Array(Vector3* dst, const Vector3* src, const int* index, int count);
void Gather_Vector4_Array(Vector4* dst, const Vector4* src, const int* index, int count);
// Returns the number of elements copied (0 for a count below 1).
int Gather_Byte_Array(uint8_t* dst, const uint8_t* src, const int* index, int count);
void Gather_Int_Array(uint32_t* dst, const uint32_t* src, const int* index, int count);

// Each component raised to low when below it, then lowered to high when above it; dst may be src.
void Clamp_Vector4_Array(Vector4* dst, const Vector4* src, float low, float high, int count);

void Clear_Vector3_Array(Vector3* v, int count);
// Unit length by Fast_Inv_Sqrt; zero vectors stay zero.
void Normalize_Vector3_Array(Vector3* v, int count);
// min and max start as src[0] and are widened by the rest; untouched for a count below 1.
void Min_Max_Vector3_Array(const Vector3* src, Vector3& min, Vector3& max, int count);
// v[i] = v[i] * scale + offset.
void Scale_Offset_Float_Array(float* v, float scale, float offset, int count);

// The smallest power of two >= n; 1 for n <= 1 (also for a negative n). A power that does not fit an
// int (n > 2^30) is reported and answered with 0.
int Next_Power_Of_Two(int n);
// ceil(log2(n)); 0 for n = 0 and n = 1.
int Power_Of_Two_Exponent(uint32_t n);
