#pragma once
// How far apart two spheres are, and whether they lie within ranges of each other. A sphere is its
// centre and its radius; every result is computed in 32-bit floats. Radii, margins and extra
// distances are taken as they come (0 and negative values enter the sums unchanged).

#include "engine/math/vector3.h"

// The gap between the two surfaces, never negative.
float Get_Surface_Distance(const Vector3& a, float radius_a, const Vector3& b, float radius_b);
// The square of that gap (not the squared centre distance).
float Get_Surface_Distance_Squared(const Vector3& a, float radius_a, const Vector3& b, float radius_b);
// True when (radius_a + radius_b + margin) squared is greater than the squared centre distance.
bool Spheres_Within_Range(const Vector3& a, float radius_a, const Vector3& b, float radius_b, float margin);
// Flag 1: the centre of b lies inside sphere a grown by extra1 + extra2; flag 2: the centre of a
// inside sphere b grown likewise. With a flag set and a distance variable given, it receives the
// centre distance; otherwise the variable is left as it was.
int Test_Sphere_Ranges(const Vector3& a, float radius_a, const Vector3& b, float radius_b, float extra1, float extra2,
                       float* distance);
