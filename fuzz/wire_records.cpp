// Records read from a byte buffer as they arrive from the network: the avatar description, the ship
// customisation, the character info and the character label. A record read and written again reads
// back to the same bytes.

#include <vector>

#include "app/shared/avatar_desc.h"
#include "Tools/Pelloran/character_file.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/shipcust_desc.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_text.h"

namespace {

using fuzz::Wire;

template <class Record>
void Round_Trip(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  LinearBuffer buffer(copy.empty() ? nullptr : copy.data(), int(copy.size()), 64, true);
  Record record;
  const bool read = record.Read(buffer);
  FUZZ_CHECK(!read || size >= size_t(record.Get_Size()));
  const std::vector<uint8_t> first = Wire(record);
  FUZZ_CHECK(int(first.size()) == record.Get_Size());
  std::vector<uint8_t> again_bytes = first;
  LinearBuffer again(again_bytes.data(), int(again_bytes.size()), 64, true);
  Record back;
  FUZZ_CHECK(back.Read(again));
  FUZZ_CHECK(Wire(back) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 5) {
    case 0:
      Round_Trip<AvatarDescClass>(body, length);
      break;
    case 1:
      Round_Trip<ShipCustomizationClass>(body, length);
      break;
    case 2:
      Round_Trip<CharacterInfoClass>(body, length);
      break;
    case 3:
      Round_Trip<CharacterLabelClass>(body, length);
      break;
    default: {
      // A description and a ship as the message layer checks them.
      std::vector<uint8_t> copy(body, body + length);
      LinearBuffer buffer(copy.empty() ? nullptr : copy.data(), int(copy.size()), 64, true);
      AvatarDescClass desc;
      ShipCustomizationClass ship;
      if (desc.Read(buffer) && ship.Read(buffer)) {
        Check_Character_Records(desc, ship, "fuzz");
        FUZZ_CHECK(Check_Character_Records(desc, ship, "again"));  // mended once, nothing is left to mend
        desc.Get_Full_Name();
        for (int i = 0; i <= 5; ++i) {
          desc.Get_Body_Morph_Scale(i);
          desc.Get_Head_Morph_Scale(i);
        }
        char name[64];
        desc.Get_Player_Section_Name(name, int(sizeof(name)));
      }
      break;
    }
  }
  return 0;
}
