#pragma once
// What the point, line and ribbon renderers share once their geometry is in the dynamic buffers:
// the clamp and packing of their vertex colours, and the hand-over of a batch either to the
// sorting renderer (translucent geometry, drawn back to front after the scene) or to the device.

#include <cstdint>

#include "engine/math/vector4.h"

class ShaderClass;

// Clamps the four components of an RGBA colour to 0..1 in place (NaN becomes 0).
void Clamp_Color(Vector4& color);

// A 0..1 RGBA colour as a vertex colour A << 24 | R << 16 | G << 8 | B, each channel the component
// times 255 truncated. Components outside 0..1 are clamped first, so they never spill into the
// neighbouring channel.
uint32_t Pack_Vertex_Color(const Vector4& color);

// The shading of a point or line batch: without per-element colours, with an opaque white default
// colour (all four components above 0.9961) and with a texture, the texture is drawn as it is
// (primary gradient off); otherwise the vertex colour modulates it. Texturing is on exactly when
// there is a texture.
void Set_Batch_Shading(ShaderClass& shader, bool per_element_colors, const Vector4& default_color, bool textured);

// Draws the triangles of the bound buffers, or, when `sorted` is set and sorting is on in the engine,
// hands them to the sorting renderer (through the device layer's sorting hook). Sorted batches are
// written into the software buffers, whose triangles the sorting renderer orders one by one, so
// they need no bounding sphere.
void Submit_Triangles(bool sorted, unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                      unsigned vertex_count);
