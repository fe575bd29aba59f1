/*
 * Compares vectors, quaternions and 3x4 matrices element by element against an absolute tolerance,
 * stopping at the first element that is too far off. The result carries the values as its failure
 * message, so it is meant for EXPECT_TRUE; a tolerance of 0 demands equal values.
 */
#pragma once
// Comparison helpers shared by the math tests.

#include <gtest/gtest.h>

#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

inline ::testing::AssertionResult Near3(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
  for (int i = 0; i < 3; ++i) {
    // The negated <= makes a NaN fail: a NaN difference compares false, where a plain > test would
    // let it pass.
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                           << b.y << ", " << b.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult NearQ(const Quaternion& a, const Quaternion& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i) {
    // Signs count here, so q and -q differ although they are the same rotation; match hemispheres
    // first when only the rotation matters.
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                           << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult NearM(const Matrix3x4& a, const Matrix3x4& b, float tol = 1e-5f) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (!(std::fabs(a[i][j] - b[i][j]) <= tol)) {
        return ::testing::AssertionFailure() << "element [" << i << "][" << j << "]: " << a[i][j] << " vs "
                                             << b[i][j];
      }
    }
  }
  return ::testing::AssertionSuccess();
}
