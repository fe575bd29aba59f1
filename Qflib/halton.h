#pragma once
// HaltonSequenceClass: a low-discrepancy sequence of points in the unit cube. Dimension d of the
// point with index i is the radical inverse of i in the d-th prime base (2, 3, 5, ... 541); the
// first point (index 0) is the origin. At most MAX_DIMENSIONS dimensions: more are reported and
// cut to that many.

#include <cstdint>

class HaltonSequenceClass {
 public:
  static constexpr int MAX_DIMENSIONS = 100;

  explicit HaltonSequenceClass(int dimensions);
  virtual ~HaltonSequenceClass() = default;

  virtual void Reset() { Index = 0; }
  // The next point written is the one of this index.
  void Set_Index(uint32_t index) { Index = index; }
  // Writes Get_Dimensions () values of the current point and moves to the next.
  virtual void Next(float out[]);

  int Get_Dimensions() const { return Dimensions; }
  uint32_t Get_Index() const { return Index; }

 private:
  int32_t Dimensions;
  uint32_t Index;
};
