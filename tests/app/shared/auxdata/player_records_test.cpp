/*
 * Pins the node numbering of the player and ship records and then carries an update from one ship
 * record to another. Sender and receiver are built separately, and the bytes made from one tree
 * are applied to the other, so the two have to number their nodes alike; a change of shape fails
 * the literal counts and indexes here. Values reach the receiver through Apply_Aux_Data and are
 * then found again by dotted path.
 */
#include "app/shared/auxdata/player_records.h"

#include <gtest/gtest.h>

#include "app/shared/auxdata/aux_data.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/report_capture.h"

namespace {

TEST(PlayerRecords, PlayerRecordNumberingIsTheWire) {
  PlayerRecordClass player;
  player.Attach_As_Root();
  EXPECT_EQ(player.Get_Descendant_Count(), 5064);
  EXPECT_EQ(player.Money->Get_Serial_Index(), 1);
  EXPECT_EQ(player.XPDebt->Get_Serial_Index(), 2);
  EXPECT_EQ(player.SecureInventory->Get_Serial_Index(), 3);
  EXPECT_EQ(player.SecureInventory->Get_Element(0)->Get_Serial_Index(), 4);
  EXPECT_EQ(player.SecureInventory->Get_Element(0)->ItemTemplateID->Get_Serial_Index(), 5);
  // Twelve missions of 80 nodes each and one node for the array: 12 * 80 + 1 = 961.
  EXPECT_EQ(player.Missions->Get_Descendant_Count(), 961);
  EXPECT_EQ(player.RPGInfo->Get_Descendant_Count(), 1511);
  EXPECT_EQ(player.Reputation->Get_Descendant_Count(), 67);
  EXPECT_EQ(player.GroupInfo->Get_Descendant_Count(), 36);
  // GroupInfo has 36 nodes counting itself, so it starts at 5028 and its last node is 5063, the
  // last index in a record of 5064.
  EXPECT_EQ(player.GroupInfo->Get_Serial_Index() + 35, 5063) << "GroupInfo ends the record";

  struct Size {
    DeltaContainerClass* record;
    int nodes;
  } sizes[] = {
      {player.SecureInventory->Get_Element(0), 11},
      {player.RPGInfo->Skills->Get_Element(0), 8},
      {player.RPGInfo->SkillAbilities->Get_Element(0), 7},
      {player.Reputation->Faction->Get_Element(0), 4},
      {player.GroupInfo->Members->Get_Element(0), 5},
      {player.Missions->Get_Element(0)->Stages->Get_Element(0), 3},
      {player.Missions->Get_Element(0), 80},
  };
  for (const Size& s : sizes) EXPECT_EQ(s.record->Get_Descendant_Count(), s.nodes) << s.record->Get_Path().Get_Text();

  // The policy covers every node with one INCLUDE rule.
  ReplicationPolicy* policy = player.Get_Rule_Set_List()->Get_Current_Policy();
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->Get_Count(), 5064);
  EXPECT_EQ(policy->Get_List(5063).size(), 1u);
  EXPECT_EQ(policy->Get_Mixed_Count(), 0);
}

TEST(PlayerRecords, DefaultsAndKeys) {
  ReportCapture reports;
  PlayerRecordClass player;
  player.Attach_As_Root();
  EXPECT_EQ(player.MusicID->Value, -1);
  EXPECT_EQ(player.MusicID->Get_State(), 0);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(player.Missions->Get_Element(i)->IsTimed->Value);
    EXPECT_TRUE(player.Missions->Get_Element(i)->IsForfeitable->Value);
    EXPECT_EQ(player.Missions->Get_Element(i)->ID->Value, -1);
  }
  EXPECT_EQ(Find_Delta<IntLeaf>(&player, "RPGInfo.Skills.63.MaxSkillLevels"),
            player.RPGInfo->Skills->Get_Element(63)->MaxSkillLevels);
  EXPECT_EQ(Find_Delta<IntLeaf>(&player, "RPGInfo.CombatLevel"), player.RPGInfo->CombatLevel);
  EXPECT_EQ(Find_Delta<IntLeaf>(&player, "PIPAvatarID"), player.PIPAvatarID);
  EXPECT_EQ(Find_Delta<DeltaContainerClass>(&player, "GroupInfo"), player.GroupInfo);
  EXPECT_EQ(Delta_Cast<UnsignedLeaf>(player.Get_Lookup()->Find("Money")), player.Money);
  EXPECT_EQ(Delta_Cast<SkillArrayClass>(player.RPGInfo->Skills), player.RPGInfo->Skills);
  // An array is not a container to Delta_Cast; the mismatch gives null without a report, as the
  // count below shows.
  EXPECT_EQ(Delta_Cast<DeltaContainerClass>(player.RPGInfo->Skills), nullptr);
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(PlayerRecords, ShipRecordAndAnUpdateByKey) {
  ShipRecordClass ship(77);
  ship.Attach_As_Root();
  EXPECT_EQ(ship.Get_Owner_ID(), 77u);
  EXPECT_EQ(ship.Get_Descendant_Count(), 920);
  EXPECT_EQ(ship.Inventory->Get_Descendant_Count(), 913);
  // Neighbouring cargo elements are 11 indexes apart because an element takes 11 nodes, itself
  // included.
  EXPECT_EQ(ship.Inventory->Cargo->Get_Element(1)->Get_Serial_Index(),
            ship.Inventory->Cargo->Get_Element(0)->Get_Serial_Index() + 11);
  EXPECT_EQ(ship.Inventory->Equipped->Get_Element(0)->Get_Descendant_Count(), 19);
  EXPECT_EQ(ship.Inventory->Equipped->Get_Element(0)->Effects->Validity->Value, 256u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ship.Inventory->Mounts->Get_Element(i)->Value, InvSlotStruct{});

  // Same class and owner id as the receiver, so a node has the same index in both trees.
  ShipRecordClass sender(77);
  sender.Attach_As_Root();
  sender.Inventory->Cargo->Get_Element(5)->StackCount->Value = 20;
  sender.Name->Set("Kestrel");
  AuxUpdateWriter w;
  w.Send(sender.Inventory->Cargo->Get_Element(5)->StackCount);
  w.Send(sender.Name);
  const auto bytes = w.Tree(&sender);
  // LinearBuffer takes a pointer to writable bytes; the cast is there because bytes is const.
  LinearBuffer in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), 16, false);
  ASSERT_TRUE(Apply_Aux_Data(&ship, in, nullptr));
  IntLeaf* count = Find_Delta<IntLeaf>(&ship, "Inventory.Cargo.5.StackCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Value, 20);
  EXPECT_STREQ(ship.Name->Get(), "Kestrel");
  // Applying an update marks the leaf as changed in the receiver's lookup, under the same path
  // that found it.
  EXPECT_TRUE(ship.Get_Lookup()->Is_Changed(AuxNameClass("Inventory.Cargo.5.StackCount")));
}

}  // namespace
