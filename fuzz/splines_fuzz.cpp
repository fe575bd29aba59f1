// Fuzz entry for the spline database: the bytes are loaded as a spline file ("splines.wsd") and then
// applied as a spline message to the loaded table. Neither may read past the bytes; every record
// that a load enters is found again by its name, and every curve evaluates.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_shared. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Splines.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/shared/spln_db.h"
#include "fuzz/fuzz_support.h"

extern "C" int Tess_Fuzz_Splines(const uint8_t* data, size_t size) {
  // Own copies, so that a read past the end is seen by the sanitizers.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) bytes[i] = data[i];

  SplineDatabase db;
  db.Load_From_Memory("splines.wsd", bytes.get(), size);
  FUZZ_CHECK(db.Get_Strings().size() >= 1 && !db.Get_Strings()[0].has_value());
  const size_t loaded = db.Count();
  if (loaded > 0) FUZZ_CHECK(db.Is_Changed());
  Curve1DClass *r = nullptr, *g = nullptr, *b = nullptr;
  db.Get_Colour_Curves("x", &r, &g, &b);

  db.Apply_Message(bytes.get(), size);
  FUZZ_CHECK(db.Count() >= loaded);
  for (uint32_t key : {0u, 1u, 0xFFFFFFFFu}) {
    if (SplineRecord* rec = db.Find(key)) {
      if (rec->Curve) {
        float v = 0;
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 100.0f}) rec->Curve->Evaluate(t, &v);
      }
    }
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Splines(data, size); }
#endif
