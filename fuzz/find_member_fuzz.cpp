// Fuzz entry for the find-member message as the group finder takes it: the input is the message's
// payload (a count, then per player its game id, level, race and profession in network order). The
// finder lists every player but the player once, in level order, and names each race and profession
// from its table.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the libraries app_client_social and app_packets. The tests
// compile this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Find_Member.

#include <memory>

#include "app/Client/social/ui_groupfind.h"
#include "app/Packets/pkfindmember.h"
#include "fuzz/group_fuzz_link.h"

extern "C" int Tess_Fuzz_Find_Member(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  PacketHeaderStruct header;
  header.Type = FindMemberPacketClass::TYPE;
  header.Size = uint16_t(size + PACKET_HEADER_SIZE);
  RawPacketClass raw(header, data, int(size));
  FindMemberPacketClass packet(raw);
  FuzzGroupLink link;
  auto* finder = new GroupFindInterface(nullptr, &link);
  finder->Set_Players(packet);
  size_t others = 0;
  for (const auto& entry : packet.PlayerList) others += entry[0] != link.Get_Player_ID() ? 1 : 0;
  if (finder->Get_Shown().size() != others) __builtin_trap();
  for (size_t i = 1; i < finder->Get_Shown().size(); ++i)
    if (finder->Get_Shown()[i].Level < finder->Get_Shown()[i - 1].Level) __builtin_trap();
  for (const GroupFindRecord& record : finder->Get_Shown())
    if (record.RaceProfession.size() != 7 || record.Name.empty()) __builtin_trap();
  for (int mode = 0; mode < 3; ++mode) finder->Sort(mode);
  for (uint32_t command = 0; command < 16; ++command) finder->Handle_Command(command);
  finder->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Find_Member(data, size); }
#endif
