// Galaxy map messages: the input is a run of messages {s32 type, u32 size, size bytes}, as the server
// sends them, handed to one client galaxy map. Nothing may crash or allocate without bound, every held
// record must sit at its own id, and a synchronisation's answer must describe exactly the ids held.

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/Client/hud/galaxy_map_client.h"
#include "app/shared/bitset.h"
#include "app/shared/linear_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check_Held(const ClientGalaxyMapClass& map) {
  for (const auto* kind : {&map.Get_Systems(), &map.Get_Sectors(), &map.Get_Gates()})
    for (const auto& entry : *kind) {
      const GalaxyMapObject* object = entry.second;
      if (object->GalaxyMapID < 0 || map.Peek_Data(object->GalaxyMapID) != object) continue;  // replaced slot
      if (object->Get_Hash_ID() != entry.first) Broken();
    }
  if (map.Get_Slot_Count() > 2 * GalaxyMapClass::MAX_OBJECTS + 2) Broken();
}

}  // namespace

extern "C" int Tess_Fuzz_Galaxy_Map(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  ClientGalaxyMapClass map;
  size_t at = 0;
  while (at + 8 <= size) {
    int32_t type = 0;
    uint32_t length = 0;
    std::memcpy(&type, data + at, 4);
    std::memcpy(&length, data + at + 4, 4);
    at += 8;
    const size_t take = length < size - at ? length : size - at;
    std::vector<uint8_t> bytes(data + at, data + at + take);
    at += take;
    LinearBuffer in(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()), 16, false);
    LinearBuffer answer(0, 1024);
    const bool sync = type == ClientGalaxyMapClass::TYPE_SYNC;
    if (map.Process_Message(type, in, &answer) && sync) {
      uint32_t n = 0;
      if (answer.Get_Size() < 8) Broken();
      std::memcpy(&n, answer.Get_Buffer() + 4, 4);
      if (int(n) + 8 != answer.Get_Size()) Broken();
      BitSet held(answer.Get_Buffer() + 8, int32_t(n > 0 ? n : 1));
      for (int32_t id = 0; id < int32_t(n) * 8; ++id)
        if ((map.Peek_Data(id) != nullptr) != (n > 0 && id < map.Get_Max_Data_Objects() && held.Is_Set(id))) Broken();
    }
    Check_Held(map);
  }
  for (const auto& entry : map.Get_Sectors()) (void)map.Is_Sector_Known(entry.second->As_Sector());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Galaxy_Map(data, size); }
#endif
