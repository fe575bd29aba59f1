#pragma once
// The record in which a series of casts or sweeps keeps its earliest hit. The caller resets it once,
// sets ComputeContactPoint if it wants contact points, and passes it to every candidate: Fraction only
// decreases, StartInside only becomes true, and Normal, ContactPoint and SurfaceType always describe
// the hit that set the current Fraction.

#include <cstdint>

#include "engine/math/vector3.h"

struct CastResult {
  bool StartInside = false;          // the moving shape already touched or overlapped at the start
  float Fraction = 1.0f;             // of the ray or move at the earliest hit so far; 1 = none
  Vector3 Normal;                    // unit normal of the surface hit, facing the ray's start / mover
  uint32_t SurfaceType = 0;          // written by render objects' casts, never by the tests
  bool ComputeContactPoint = false;  // input: fill ContactPoint where the test can
  Vector3 ContactPoint;              // world-space point of first contact

  void Reset() { *this = CastResult(); }
};
