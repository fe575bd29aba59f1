#include "engine/models/particles/segline_joints.h"

#include <cmath>

namespace SegLineJoints {

namespace {

Vector3 Normalized(Vector3 v) {
  v.Normalize();  // zero stays zero
  return v;
}

float Dot(const Vector3& a, const Vector3& b) { return Vector3::Dot_Product(a, b); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return Vector3::Cross_Product(a, b); }

// The ray through c's projection onto the plane through the camera with normal n.
Vector3 Ray_In_Plane(const Vector3& c, const Vector3& n) { return Normalized(c - n * Dot(n, c)); }

// The corner ray between two neighbouring edge planes a and b at centre point c; sets parallel
// when the planes are so close to each other that their line of intersection is unreliable.
Vector3 Corner_Ray(const Vector3& a, const Vector3& b, const Vector3& c, bool& parallel) {
  const float t = Dot(a, b);
  if (std::fabs(t) >= 0.9f) {
    const Vector3 mean = Normalized(t > 0.0f ? a + b : a - b);
    parallel = true;
    return Ray_In_Plane(c, mean);
  }
  Vector3 d = Normalized(Cross(a, b));
  if (Dot(d, c) < 0.0f) d = -d;
  parallel = false;
  return d;
}

// The plane through both corner rays of one point, turned to face `along`.
Vector3 Joint_Plane(const Vector3& top, const Vector3& bottom, const Vector3& along) {
  Vector3 j = Normalized(Cross(top, bottom));
  if (!(Dot(j, along) > 0.0f)) j = -j;
  return j;
}

void Segment_Pass(const JointInput& in, JointsClass& out) {
  const Vector3* p = in.Points;
  const unsigned m = in.Count;
  const float h = in.HalfWidth;
  bool folded = false;
  for (unsigned s = 1; s < m; ++s) {
    const Vector3& a = p[s - 1];
    const Vector3& b = p[s];
    const Vector3 d = Normalized(b - a);
    const Vector3 q = a - d * Dot(d, a);  // the point of the segment's line nearest the camera
    const Vector3 side = Normalized(Cross(d, q));
    const Vector3 e0 = a + side * h;
    const Vector3 e1 = a - side * h;
    SegmentRecord& seg = out.Segments[s];
    seg.EdgePlane[TOP] = Normalized(Cross(e0, d));
    seg.EdgePlane[BOTTOM] = Normalized(Cross(d, e1));
    if (s >= 2) {
      const Vector3 before = Normalized(Cross(p[s - 2], a));
      const Vector3 after = Normalized(Cross(a, b));
      const bool fold = Dot(before, after) < 0.0f;
      out.Corners[TOP][s].Fold = out.Corners[BOTTOM][s].Fold = fold;
      if (fold) folded = !folded;
    }
    if (folded) {
      // Past a fold the edges change sides on screen: keep the top edge where it was.
      const Vector3 top = seg.EdgePlane[TOP];
      seg.EdgePlane[TOP] = -seg.EdgePlane[BOTTOM];
      seg.EdgePlane[BOTTOM] = -top;
    }
    seg.StartPlane = d;  // the segment's direction until the corner pass sets the plane
  }
}

void Set_Corner(CornerRecord& c, const JointInput& in, unsigned point, unsigned next_segment) {
  c.PointCount = 1;
  c.NextSegment = next_segment;
  c.Centre = in.Points[point];
  c.V = in.V ? in.V[point] : 0.0f;
  c.Color = in.Colors ? in.Colors[point] : Vector4(0, 0, 0, 0);
}

void Corner_Pass(const JointInput& in, JointsClass& out) {
  const Vector3* p = in.Points;
  const unsigned m = in.Count;
  SegmentRecord* seg = out.Segments;
  for (unsigned e = 0; e < 2; ++e) {
    CornerRecord& sentinel = out.Corners[e][0];
    sentinel = CornerRecord{};
    sentinel.Direction = Vector3(1, 0, 0);
    sentinel.Fold = true;
  }
  // The start: each edge's ray through the first point's projection onto that edge's plane.
  for (unsigned e = 0; e < 2; ++e) {
    CornerRecord& c = out.Corners[e][1];
    Set_Corner(c, in, 0, 1);
    c.Fold = true;
    c.Parallel = false;
    c.Direction = Ray_In_Plane(p[0], seg[1].EdgePlane[e]);
  }
  const Vector3 start = Joint_Plane(out.Corners[TOP][1].Direction, out.Corners[BOTTOM][1].Direction,
                                    Normalized(p[1] - p[0]));
  seg[0] = SegmentRecord{start, {start, start}};
  seg[1].StartPlane = start;

  // The end, the same way.
  for (unsigned e = 0; e < 2; ++e) {
    CornerRecord& c = out.Corners[e][m];
    Set_Corner(c, in, m - 1, m);
    c.Fold = true;
    c.Parallel = false;
    c.Direction = Ray_In_Plane(p[m - 1], seg[m - 1].EdgePlane[e]);
  }
  const Vector3 end = Joint_Plane(out.Corners[TOP][m].Direction, out.Corners[BOTTOM][m].Direction,
                                  Normalized(p[m - 1] - p[m - 2]));
  seg[m] = SegmentRecord{end, {end, end}};

  // Interior points: where the edge planes of the two segments meet.
  for (unsigned k = 2; k < m; ++k) {
    const Vector3& c = p[k - 1];
    for (unsigned e = 0; e < 2; ++e) {
      CornerRecord& corner = out.Corners[e][k];
      Set_Corner(corner, in, k - 1, k);
      corner.Direction = Corner_Ray(seg[k - 1].EdgePlane[e], seg[k].EdgePlane[e], c, corner.Parallel);
    }
    seg[k].StartPlane = Joint_Plane(out.Corners[TOP][k].Direction, out.Corners[BOTTOM][k].Direction,
                                    seg[k].StartPlane);
  }
}

void Copy_Corner(CornerRecord& to, const CornerRecord& from) {
  if (&to != &from) to = from;
}

// One merge pass over one list; true when it merged anything.
bool Merge_List(const JointInput& in, JointsClass& out, unsigned e) {
  CornerRecord* list = out.Corners[e];
  const SegmentRecord* seg = out.Segments;
  const float h = in.HalfWidth;
  const float f = in.MergeAbortFactor;
  const float limit2 = (h * f) * (h * f);
  const unsigned length0 = out.ListLength[e];
  unsigned r = 1, w = 1;
  bool merged_any = false;
  while (r < length0) {
    CornerRecord cur = list[r];
    const SegmentRecord& sp = seg[list[w - 1].NextSegment];
    const SegmentRecord& sc = seg[cur.NextSegment];
    while (r < length0) {
      const CornerRecord& next = list[r + 1];
      const SegmentRecord& sn = seg[next.NextSegment];
      const bool merge =
          (!next.Fold && Dot(sn.StartPlane, cur.Direction) > 0.0f && Dot(sn.EdgePlane[e], cur.Direction) > 0.0f) ||
          (!cur.Fold && Dot(sc.StartPlane, next.Direction) < 0.0f && Dot(sp.EdgePlane[e], next.Direction) > 0.0f);
      if (!merge) break;
      const float total = float(cur.PointCount + next.PointCount);
      const float wc = float(cur.PointCount) / total, wn = float(next.PointCount) / total;
      CornerRecord cand = cur;
      cand.Centre = cur.Centre * wc + next.Centre * wn;
      cand.V = cur.V * wc + next.V * wn;
      cand.Color = cur.Color * wc + next.Color * wn;
      const Vector3& a = sp.EdgePlane[e];
      const Vector3& b = sn.EdgePlane[e];
      const float t = Dot(a, b);
      if (std::fabs(t) >= 0.9f) {
        const Vector3 mean = Normalized(t > 0.0f ? a + b : a - b);
        cand.Direction = cur.Parallel ? Ray_In_Plane(cand.Centre, mean) : Normalized(Cross(mean, sc.EdgePlane[e]));
        cand.Parallel = true;
      } else {
        cand.Direction = Normalized(Cross(a, b));
        if (Dot(cand.Direction, cand.Centre) < 0.0f) cand.Direction = -cand.Direction;
        cand.Parallel = false;
      }
      if (f > 0.0f) {
        const Vector3& d = cand.Direction;
        const Vector3 off_cur = cur.Centre - d * Dot(d, cur.Centre);
        const Vector3 off_next = next.Centre - d * Dot(d, next.Centre);
        if (off_cur.Length2() > limit2 || off_next.Length2() > limit2) break;
      }
      cand.PointCount = cur.PointCount + next.PointCount;
      cand.NextSegment = next.NextSegment;
      cand.Fold = cur.Fold || next.Fold;
      cur = cand;
      --out.ListLength[e];
      ++r;
      merged_any = true;
    }
    Copy_Corner(list[w], cur);
    ++w;
    ++r;
  }
  if (r == length0) Copy_Corner(list[w], list[r]);
  return merged_any;
}

}  // namespace

void Build(const JointInput& in, JointsClass& out) {
  out.ListLength[TOP] = out.ListLength[BOTTOM] = 0;
  if (in.Count < 2 || in.Count > MAX_POINTS || !in.Points) return;
  for (unsigned e = 0; e < 2; ++e)
    for (unsigned k = 0; k <= in.Count; ++k) out.Corners[e][k] = CornerRecord{};
  Segment_Pass(in, out);
  Corner_Pass(in, out);
  out.ListLength[TOP] = out.ListLength[BOTTOM] = in.Count;
  if (!in.Merge) return;
  // Each merging pass shortens a list, so this ends after at most Count passes.
  for (;;) {
    const bool top = Merge_List(in, out, TOP);
    const bool bottom = Merge_List(in, out, BOTTOM);
    if (!top && !bottom) break;
  }
}

}  // namespace SegLineJoints
