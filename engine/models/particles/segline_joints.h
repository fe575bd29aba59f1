#pragma once
// The corners of a camera-facing ribbon drawn along a polyline (the segmented line renderer's
// geometry). For a chunk of camera-space points (camera at the origin) it finds, at every point,
// the ray from the camera on which each of the ribbon's two edges turns: mitred corners, no twist
// where the line folds back over itself in the view, and, with merging on, one corner in place of
// several whose edges would cross at a narrow bend. Every edge is a plane through the camera, so
// the ribbon keeps its on-screen width whatever the depth of each point.

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace SegLineJoints {

// The most points of one chunk, and the records it needs (one per point plus the sentinel/cap).
constexpr unsigned MAX_POINTS = 129;
constexpr unsigned MAX_RECORDS = MAX_POINTS + 1;

// Segment s (1..m-1) runs from point s-1 to point s; segment 0 is the start cap and segment m the
// end cap, whose three vectors are all the cap plane's normal.
struct SegmentRecord {
  Vector3 StartPlane;    // plane through the camera at the segment's first point, along the segment
  Vector3 EdgePlane[2];  // planes through the camera and the top (0) and bottom (1) edge, facing inwards
};

struct CornerRecord {
  uint32_t PointCount = 0;   // consecutive points this corner covers (1 until merged)
  uint32_t NextSegment = 0;  // the segment that follows the corner
  Vector3 Direction;         // unit ray from the camera through the corner
  Vector3 Centre;            // centre-line point (average of merged points)
  float V = 0.0f;            // along-line texture coordinate
  Vector4 Color;             // RGBA
  bool Fold = false;         // the line folds back in the view here, or the corner is an end
  bool Parallel = false;     // the direction came from the nearly-parallel rule
};

enum : unsigned { TOP = 0, BOTTOM = 1 };

// The result for one chunk. Corner list e holds its entries at 1..ListLength[e]; entry 0 is a
// sentinel that names the start cap.
struct JointsClass {
  SegmentRecord Segments[MAX_RECORDS];
  CornerRecord Corners[2][MAX_RECORDS];
  unsigned ListLength[2] = {0, 0};
};

struct JointInput {
  const Vector3* Points = nullptr;  // camera space, Count of them
  const float* V = nullptr;         // Count values
  const Vector4* Colors = nullptr;  // Count colours
  unsigned Count = 0;               // 2..MAX_POINTS; other counts build empty lists
  float HalfWidth = 0.0f;
  bool Merge = true;
  float MergeAbortFactor = 1.5f;  // in half-widths; 0 or less never aborts a merge
};

// Builds the segment records and the two corner lists.
void Build(const JointInput& in, JointsClass& out);

}  // namespace SegLineJoints
