/*
 * Produces random points in or on simple volumes, with Create choosing the kind from a numeric id.
 * Every coordinate comes from Draw, which advances one generator shared by all sources, so the
 * points one source yields depend on how much the others have drawn. The round shapes draw again
 * until a point fits, so they use a varying number of values per point. Sizes are clamped on
 * construction and on scaling, and those loops rely on it.
 */
#include "engine/math/random_vectors.h"

#include <algorithm>

PseudoDESRandomClass RandomVectorClass::Randomizer(0, 0);

float RandomVectorClass::Draw() {
  // The signed cast makes the range symmetric: 0x40000000 gives 0.5 and 0x80000000 gives -1. The
  // largest integers round up to 2^31 as floats, so 1 itself can occur.
  return static_cast<float>(static_cast<int32_t>(Randomizer.Next())) * RANDOM_VECTOR_DRAW_SCALE;
}

std::unique_ptr<RandomVectorClass> RandomVectorClass::Create(uint32_t class_id, float a, float b, float c) {
  switch (class_id) {
    case CLASSID_BOX:
      return std::make_unique<BoxRandomVectorClass>(Vector3(a, b, c));
    case CLASSID_SPHERE:
      return std::make_unique<SphereRandomVectorClass>(a);
    case CLASSID_SHELL:
      return std::make_unique<ShellRandomVectorClass>(a);
    case CLASSID_CYLINDER:
      return std::make_unique<CylinderRandomVectorClass>(a, b);
    default:
      // Callers must check for null, the answer to an unknown id.
      return nullptr;
  }
}

// --- box --------------------------------------------------------------------------------------------

BoxRandomVectorClass::BoxRandomVectorClass(const Vector3& extents)
    : Extents(Clamp_Size(extents.x), Clamp_Size(extents.y), Clamp_Size(extents.z)) {}

void BoxRandomVectorClass::Get_Vector(Vector3& out) {
  // Separate statements fix the draw order as x, y, z; as function arguments their order would be
  // unspecified.
  const float rx = Draw();
  const float ry = Draw();
  const float rz = Draw();
  out.x = rx * Extents.x;
  out.y = ry * Extents.y;
  out.z = rz * Extents.z;
}

// The largest half size, not the distance to a corner: extents (3, 4, 0) give 4, not 5.
float BoxRandomVectorClass::Get_Maximum_Extent() const { return std::max({Extents.x, Extents.y, Extents.z}); }

void BoxRandomVectorClass::Scale(float s) {
  s = Clamp_Size(s);
  Extents.Set(Clamp_Size(Extents.x * s), Clamp_Size(Extents.y * s), Clamp_Size(Extents.z * s));
}

std::unique_ptr<RandomVectorClass> BoxRandomVectorClass::Clone() const {
  return std::make_unique<BoxRandomVectorClass>(*this);
}

// --- sphere and shell ------------------------------------------------------------------------------

void RoundRandomVectorClass::Scale(float s) { Radius = Clamp_Size(Radius * Clamp_Size(s)); }

// --- solid sphere -----------------------------------------------------------------------------------

void SphereRandomVectorClass::Get_Vector(Vector3& out) {
  const float radius = Get_Radius();
  const float r2 = radius * radius;
  float x, y, z;
  // Points of the enclosing cube are rejected until one falls in the ball, about 52% of tries.
  // Radius 0 passes at once because 0 <= 0 holds, but a NaN radius would loop forever.
  do {
    x = Draw() * radius;
    y = Draw() * radius;
    z = Draw() * radius;
  } while (!(x * x + y * y + z * z <= r2));
  out.Set(x, y, z);
}

std::unique_ptr<RandomVectorClass> SphereRandomVectorClass::Clone() const {
  return std::make_unique<SphereRandomVectorClass>(*this);
}

// --- shell ------------------------------------------------------------------------------------------

void ShellRandomVectorClass::Get_Vector(Vector3& out) {
  float x, y, z, len2;
  // Rejecting points outside the unit ball keeps directions from crowding towards the cube's
  // corners, and rejecting zero length meets the precondition of Fast_Inv_Sqrt. The radius is
  // applied afterwards, so it cannot affect the loop.
  do {
    x = Draw();
    y = Draw();
    z = Draw();
    len2 = x * x + y * y + z * z;
  } while (!(len2 > 0.0f && len2 <= 1.0f));
  const float k = Get_Radius() * Fast_Inv_Sqrt(len2);
  out.Set(x * k, y * k, z * k);
}

std::unique_ptr<RandomVectorClass> ShellRandomVectorClass::Clone() const {
  return std::make_unique<ShellRandomVectorClass>(*this);
}

// --- cylinder ---------------------------------------------------------------------------------------

CylinderRandomVectorClass::CylinderRandomVectorClass(float height, float radius)
    : Height(Clamp_Size(height)), Radius(Clamp_Size(radius)) {}

void CylinderRandomVectorClass::Get_Vector(Vector3& out) {
  // x is independent of the disc, so it is drawn once, outside the loop.
  out.x = Draw() * Height;
  const float r2 = Radius * Radius;
  float y, z;
  do {
    y = Draw() * Radius;
    z = Draw() * Radius;
  } while (!(y * y + z * z <= r2));
  out.y = y;
  out.z = z;
}

float CylinderRandomVectorClass::Get_Maximum_Extent() const { return std::max(Height, Radius); }

void CylinderRandomVectorClass::Scale(float s) {
  s = Clamp_Size(s);
  Height = Clamp_Size(Height * s);
  Radius = Clamp_Size(Radius * s);
}

std::unique_ptr<RandomVectorClass> CylinderRandomVectorClass::Clone() const {
  return std::make_unique<CylinderRandomVectorClass>(*this);
}
