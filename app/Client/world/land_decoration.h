#pragma once
// The terrain decorations: copies of small prototype models standing on the land, read from a
// "land%04d.dcb" file or placed from "decoration.ini", baked per patch.

#include <cstdint>

#include "engine/math/matrix3x4.h"

struct DecorationRecord {
  int32_t ProtoIndex = 0;
  Matrix3x4 Transform;
  float Scale = 1.0f;
};
