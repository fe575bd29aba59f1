#pragma once
// The fuzz targets held by the replay program: each target's entry under a name of its own.

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct ReplayTarget {
  const char* Name;
  int (*Entry)(const uint8_t* data, size_t size);
};

extern const ReplayTarget Replay_Targets[];
extern const size_t Replay_Target_Count;

}  // namespace fuzz
