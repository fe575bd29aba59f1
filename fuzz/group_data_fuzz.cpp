// Fuzz entry for the player's group record as the group window, its formation display and the group
// options read it: the input is a run of records (member names, ids, slots, formation name and flags,
// the leader flag), each followed by a frame and a command. Rows stay at most five, each name at most once,
// and every slot the display shows is one of its six.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_social. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Group_Data.

#include <memory>
#include <set>

#include "app/Client/social/ui_group.h"
#include "app/Client/social/ui_groupopt.h"
#include "fuzz/group_fuzz_link.h"

extern "C" int Tess_Fuzz_Group_Data(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  FuzzBytes in{data, size};
  auto* link = new FuzzGroupLink;
  auto* group = new GroupInterface(nullptr, std::unique_ptr<GroupSessionLink>(link));
  group->Allow_Symbols({"G_TARGET", "G_HELP"});
  auto* options_link = new FuzzGroupLink;
  auto* options = new GroupOptionInterface(nullptr, std::unique_ptr<GroupSessionLink>(options_link));
  for (int round = 0; round < 64 && in.More(); ++round) {
    GroupState state;
    state.State = in.Byte() % 3;
    state.IsGroupLeader = (in.Byte() & 1) != 0;
    state.Formation = (in.Byte() & 1) != 0;
    state.FormationName = in.Text();
    state.Position = int8_t(in.Byte());
    for (GroupMemberState& member : state.Members) {
      member.Name = in.Text();
      member.GameID = in.Int();
      member.Formation = (in.Byte() & 1) != 0;
      member.Position = int8_t(in.Byte());
    }
    link->Group = state;
    link->Leader = state.IsGroupLeader;
    link->Seconds = float(in.Byte()) * 0.05f;
    options_link->Group = state;
    options_link->Leader = state.IsGroupLeader;
    group->Update();
    options->Update();
    group->Show_Symbol(in.Byte() & 1 ? "G_TARGET" : "G_HELP", state.Members[in.Byte() % 5].Name.c_str(), in.Byte() % 3 - 1);
    group->Handle_Command(in.Byte() % 50);
    options->Handle_Command(in.Byte() % 12);
    std::set<std::string> names;
    for (const GroupInterface::GroupMemberClass& row : group->Get_Rows()) names.insert(row.Name);
    if (group->Get_Rows().size() > 5 || names.size() != group->Get_Rows().size()) __builtin_trap();
    const FormationDisplayClass& display = group->Get_Formation();
    if (display.Get_Flash_Slot() < -1 || display.Get_Flash_Slot() >= FormationDisplayClass::SLOT_COUNT) __builtin_trap();
  }
  options->Release_Ref();
  group->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Group_Data(data, size); }
#endif
