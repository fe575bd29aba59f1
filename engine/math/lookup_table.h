#pragma once
// Lookup tables: a 1D curve sampled at evenly spaced inputs, kept under a name in one global list so
// that it can be shared by reference.
//
// The math library's start-up (QFMath::Init) runs LookupTableManagerClass::Init, which enters the
// one standard table, "DefaultTable" (two samples of 0.5 over the inputs 0 to 1); its shut-down
// releases every table, and whatever is left is released once more at program exit. The list holds
// one reference to every table in it.
//
// Sample i of N lies at the input (maximum - minimum) * i / (N - 1) + minimum, the minimum and
// maximum being the times of the curve's first and last keys. A curve whose keys all share one time
// (or that has no key) gives a table of range 0: its inverse range is 0 rather than a division by
// zero, and it is reported.

#include "Qflib/multilist.h"
#include "Qflib/refcount.h"
#include "Qflib/vector.h"
#include "Qflib/wwstring.h"
#include "engine/math/curve.h"

class LookupTableClass : public RefCountedClass, public MultiLinkObjectClass {
 public:
  static constexpr int DEFAULT_SAMPLE_COUNT = 2;

  // One reference, an empty name, two samples of 0.
  LookupTableClass();
  ~LookupTableClass() override;
  LookupTableClass(const LookupTableClass&) = delete;
  LookupTableClass& operator=(const LookupTableClass&) = delete;

  // Stores a non-null name and samples the curve over its keys' times.
  void Init(const char* name, Curve1DClass* curve);

  const char* Get_Name() const { return Name; }
  float Get_Min_Input() const { return MinInputValue; }
  float Get_Max_Input() const { return MaxInputValue; }
  float Get_Inverse_Range() const { return OOMaxMinusMin; }
  int Get_Sample_Count() const { return OutputSamples.Count(); }
  float Get_Sample(int index) const {
    return index >= 0 && index < OutputSamples.Count() ? OutputSamples[index] : 0.0f;
  }

 private:
  StringClass Name;
  float MinInputValue = 0.0f;
  float MaxInputValue = 0.0f;
  float OOMaxMinusMin = 0.0f;
  DynamicArrayClass<float> OutputSamples;
};

class LookupTableManagerClass {
 public:
  // Enters "DefaultTable".
  static void Init();
  // Takes every table out of the list and releases the list's reference to it.
  static void Shutdown();

  static const MultiLinkListClass& Get_Table_List();
  static int Get_Table_Count();
};
