#pragma once
// SortingRenderer: translucent triangles deferred until all opaque geometry is drawn, then drawn back
// to front. A renderer that draws sorted geometry sets the device layer's state and buffers as for a
// draw and calls Insert_Triangles instead; the call keeps a copy of the whole current render state
// (with references) for the batch. Flush draws the batches: those in sorting (system-memory)
// buffers are merged into one pool whose triangles are ordered one by one by view depth, farthest
// first, and drawn in runs of one state (consecutive triangles of batches whose saved states agree
// share a draw); batches in hardware buffers are drawn whole, farthest first. While sorting is switched off
// (QF3D::Enable_Sorting), Insert_Triangles draws at once. Main thread only.

#include <cstdint>

#include "engine/math/sphere.h"

class SortingRenderer {
 public:
  SortingRenderer() = delete;

  // Most sorting batches one pool holds; more are drawn in further pools.
  static constexpr unsigned MAX_POOL_BATCHES = 4096;

  static void Insert_Triangles(const SphereClass& bounding_sphere, unsigned short start_index,
                               unsigned short polygon_count, unsigned short min_vertex_index,
                               unsigned short vertex_count);
  static void Insert_Triangles(unsigned short start_index, unsigned short polygon_count,
                               unsigned short min_vertex_index, unsigned short vertex_count);
  static void Flush();
  // Device release: gives back every saved reference and frees the nodes and scratch arrays.
  static void Deinit();

  // Batches waiting for the next Flush.
  static unsigned Get_Pending_Count();

  // Client switch: while off, the pooled triangles are walked but not drawn.
  static bool DrawEnabled;

  // Fills the device layer's and the engine's sorting entries.
  static void Install_Hooks();
  static void Remove_Hooks();
};
