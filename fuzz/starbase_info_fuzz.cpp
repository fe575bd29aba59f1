// Fuzz entry for the starbase information: the input is taken as a lounge message (header and
// payload) and, when the message factory accepts it, the starbase information is built from it and
// every room, facility and NPC slot is visited; the same bytes are also loaded as scene settings.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_session. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Starbase_Info.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Client/session/starbase_info.h"
#include "app/Packets/pkfindmember.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int Tess_Fuzz_Starbase_Info(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(data, static_cast<int>(size));
  if (auto* lounge = dynamic_cast<LoungeNPCPacketClass*>(packet.get())) {
    std::unique_ptr<StarbaseInfoClass> info = Create_Starbase_Info(*lounge);
    for (const auto& [type, room] : info->Rooms) {
      if (room->RoomType != type || type > 4) Broken();
      for (const auto& [number, facility] : room->Facilities) {
        if (Starbase_Facility_Text(facility->FacilityType) == nullptr) Broken();
      }
      for (const auto& [slot, npc] : room->NPCs) {
        if (npc->Get_Vendor_Type() < -1 || npc->Get_Vendor_Type() > 7) Broken();
      }
    }
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tess_starbase_info_fuzz_" + std::to_string(::getpid()) + ".ini"))
          .string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    SceneSettingsClass settings;
    settings.Load(path.c_str(), Vector3(10.0f, 0.0f, -5.0f));
    std::remove(path.c_str());
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Starbase_Info(data, size); }
#endif
