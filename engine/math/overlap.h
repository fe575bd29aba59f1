#pragma once
// Answers of the overlap tests. The codes are single bits so that tests over several planes or axes
// can OR them together.

enum OverlapType : int {
  OUTSIDE = 1,     // wholly outside (on the positive side of a plane)
  INSIDE = 2,      // wholly inside (on the negative side of a plane)
  ON_PLANE = 4,    // on the plane, within its tolerance (axis-aligned plane test only)
  OVERLAPPED = 8,  // partly inside
};
