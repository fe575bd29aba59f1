// "gutter_color.ini": the input is the file; every standing's colours must come out as numbers from 0
// to 1, whatever the text held.

#include <cmath>
#include <cstdint>

#include "app/Client/hud/co_player_relationship.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Unit(const Vector3& c) {
  for (float v : {c.x, c.y, c.z})
    if (!(v >= 0.0f && v <= 1.0f)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchFiles files;
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("gutter_color.ini"), data, size));
  Load_Relationship_Colors("gutter_color.ini");
  for (const char* name : {"Neutral", "Attacking", "Group", "Player", "KOS", "Shun", "Friendly", "Adore"}) {
    const RelationshipColors colors = Find_Relationship_Colors(name);
    for (const ColorPair* pair : {&colors.Target, &colors.Mouse, &colors.NotTarget, &colors.JumpStart})
      FUZZ_CHECK(Unit(pair->Color1) && Unit(pair->Color2));
  }
  Clear_Relationship_Colors();
  return 0;
}
