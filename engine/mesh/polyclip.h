#pragma once
// Clipping a convex polygon against one plane, for the software rasterizer: the part of the source
// on the inner side of the plane (N·p <= d, points on the plane included) goes into the destination.

#include "Qflib/vector.h"
#include "engine/math/plane.h"
#include "engine/math/vector3.h"

using ClipPolygonClass = DynamicArrayClass<Vector3>;

// The destination's previous vertices are discarded (its storage is kept); a source of fewer than
// three vertices gives an empty destination. The output follows the source's order and begins
// with what the edge from the last source vertex to the first contributes.
void Clip_Polygon_To_Plane(const ClipPolygonClass& source, const PlaneClass& plane, ClipPolygonClass& destination);

// The two scratch polygons the rasterizer alternates between.
ClipPolygonClass& Clip_Scratch_Polygon(int index);
