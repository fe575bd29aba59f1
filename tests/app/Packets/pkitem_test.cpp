/*
 * Checks that the item messages keep a fixed byte form and reach the session. The tests follow one
 * path: a wire image is laid out by hand, read into a packet, written again for comparison, and
 * described as one line of text. The packet is then processed, either against a recorder that
 * lists the calls it received or against a null session, where a report is expected instead. Field
 * order and byte order differ from message to message, so each wire image is spelled out
 * separately.
 */
#include "app/Packets/pkitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "item_sound_recorder.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Gives the record's own serialized bytes, so the payloads below can embed them without fixing the
// record's inner layout here.
std::vector<uint8_t> Item_Info_Bytes(const ItemInfoClass& info) {
  LinearBuffer out(0, 64);
  EXPECT_TRUE(info.Write(out));
  return std::vector<uint8_t>(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

TEST(ItemPacketTest, ItemStateAndInventoryMoveAreByteExact) {
  ItemStatesPacketClass state(5, 2, 7, 3, 1);
  // ID and State travel as four bytes, least significant first, then BoolVal, Inventory and Slot
  // as single bytes: 11 bytes, ending 1, 2, 7.
  const std::vector<uint8_t> state_wire = Message_Bytes(38, {5, 0, 0, 0, 3, 0, 0, 0, 1, 2, 7});
  EXPECT_EQ(Wire_Bytes(state), state_wire);
  // The printed order is not the wire order.
  EXPECT_EQ(Describe_Line(state), "ItemStates {ID=5 Inventory=2 Slot=7 State=3 BoolVal=1}");
  std::unique_ptr<ItemStatesPacketClass> state_back = Read_Back<ItemStatesPacketClass>(state_wire);
  ASSERT_NE(state_back, nullptr);
  EXPECT_EQ(Describe_Line(*state_back), Describe_Line(state));

  InventoryPacketClass move(9, 2, 0, 3, 4, 1);
  // Unlike the state message, all six fields here are four bytes wide with the most significant
  // byte first.
  const std::vector<uint8_t> move_wire =
      Message_Bytes(37, {0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1});
  EXPECT_EQ(Wire_Bytes(move), move_wire);
  EXPECT_EQ(Describe_Line(move), "Inventory {ID=9 FromInv=2 FromSlot=0 ToInv=3 ToSlot=4 Num=1}");
  std::unique_ptr<InventoryPacketClass> move_back = Read_Back<InventoryPacketClass>(move_wire);
  ASSERT_NE(move_back, nullptr);
  EXPECT_EQ(move_back->ToSlot, 4);

  // Opened after the reads, so the count of two covers just these calls: a null session still
  // yields true, with one report per message.
  ReportCapture reports;
  EXPECT_TRUE(state_back->Process_Packet(nullptr));
  EXPECT_TRUE(move_back->Process_Packet(nullptr));
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
}

TEST(ItemPacketTest, BaseAssetChangeAndTrade) {
  // Six four-byte values, least significant byte first: 0x2C 0x01 is 300, 0x3FC00000 is 1.5, then
  // 0.5, -1 and 0 for the HSV shift.
  const std::vector<uint8_t> asset_wire = Message_Bytes(
      36, {7, 0, 0, 0, 0x2C, 0x01, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0});
  std::unique_ptr<ChangeBaseAssetPacketClass> asset = Read_Back<ChangeBaseAssetPacketClass>(asset_wire);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(Wire_Bytes(*asset), asset_wire);
  EXPECT_EQ(asset->Get_Channel(), -1);
  EXPECT_EQ(Describe_Line(*asset), "Change_Base_Asset {GameID=7 BaseAsset=300 Scale=1.5 HSVShift=(0.5,-1,0)}");

  // The partner takes four bytes but the type just one, so the payload is five bytes long.
  const std::vector<uint8_t> trade_wire = Message_Bytes(30, {0x10, 0, 0, 0, 3});
  std::unique_ptr<TradePacketClass> trade = Read_Back<TradePacketClass>(trade_wire);
  ASSERT_NE(trade, nullptr);
  EXPECT_EQ(Wire_Bytes(*trade), trade_wire);
  EXPECT_EQ(trade->Get_Channel(), -2);
  EXPECT_EQ(Describe_Line(*trade), "Trade_Action {PartnerID=16 Type=3}");

  ItemSoundRecorder session;
  EXPECT_TRUE(asset->Process_Packet(&session));
  EXPECT_TRUE(trade->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"base asset 7", "trade 16"}));
}

TEST(ItemPacketTest, ItemBaseHoldsItsPropertyRecord) {
  ItemInfoClass info;
  // The text holds number:value pairs parted by '^'. Values are looked up by number, not by
  // position: 1 gives "Laser" although it stands second.
  info.Set_From_Text("2:5^1:Laser");
  const std::vector<uint8_t> record = Item_Info_Bytes(info);
  // Byte order changes inside this message: the template ID is most significant first (0x0100 =
  // 256), the three kind fields after it least significant first.
  std::vector<uint8_t> payload = {0, 0, 0x01, 0x00, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  payload.insert(payload.end(), record.begin(), record.end());
  // These numbers are most significant byte first, except Flags: 0F 00 00 80 reads as 0x8000000F.
  // Each empty text is a two-byte zero length.
  const std::vector<uint8_t> tail = {0, 10, 0, 11, 0, 2,                     // GameBasset, IconBaseAsset, TechLevel
                                     0, 0, 0x03, 0xE8, 0, 0, 0, 20, 0, 0, 0, 1,  // Cost, MaxStack, EffectUsage
                                     0x0F, 0, 0, 0x80,                          // Flags
                                     0, 0, 0, 0, 0, 0};                         // three empty texts
  payload.insert(payload.end(), tail.begin(), tail.end());
  const std::vector<uint8_t> wire = Message_Bytes(35, payload);

  std::unique_ptr<ItemBasePacketClass> item = Read_Back<ItemBasePacketClass>(wire);
  ASSERT_NE(item, nullptr);
  // The fixed part is 16 bytes before the record, 22 bytes of numbers after it and 6 bytes of text
  // lengths.
  EXPECT_EQ(item->Get_Payload_Size(), 44 + static_cast<int32_t>(record.size()));
  EXPECT_EQ(Wire_Bytes(*item), wire);
  EXPECT_EQ(item->ItemTemplateID, 256);
  EXPECT_EQ(item->TechLevel, 2);
  EXPECT_EQ(item->Flags, 0x8000000Fu);
  EXPECT_EQ(item->Get_Item_Info().Get_Value_Text(1), "Laser");
  EXPECT_EQ(item->Get_Channel(), -1);
  EXPECT_EQ(Describe_Line(*item),
            "Item_Base {ItemTemplateID=256 Category=2 Subcategory=3 ItemType=4 Name= Cost=1000 MaxStack=20 "
            "TechLevel=2 EffectUsage=1  GameBasset=10 IconBaseAsset=11 Flags=8000000f}");

  // The record is reference-counted: a holder keeps it after the message is gone.
  EXPECT_EQ(item->ItemInfo->Num_Refs(), 1);
  RefPtr<ItemInfoClass> kept = item->ItemInfo;
  EXPECT_EQ(kept->Num_Refs(), 2);
  ItemSoundRecorder session;
  EXPECT_TRUE(item->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"item base 256"});
  // Destroying the message gives up its reference, so the count falls from 2 to 1 and the record
  // stays readable through the remaining holder.
  item.reset();
  EXPECT_EQ(kept->Num_Refs(), 1);
  EXPECT_EQ(kept->Get_Value_Text(2), "5");
}

TEST(ItemPacketTest, ItemBaseTextsTravelAndTheNameIsCutInTheDescribeLine) {
  ItemInfoClass info;
  std::vector<uint8_t> payload(16, 0);
  const std::vector<uint8_t> record = Item_Info_Bytes(info);
  payload.insert(payload.end(), record.begin(), record.end());
  // 22 zero bytes stand for the numbers between record and texts: three of two bytes, three of
  // four, and the flags.
  payload.resize(payload.size() + 22, 0);
  const std::string name(70, 'n');
  for (const std::string& text : {name, std::string("first"), std::string("second")}) {
    // The length goes low byte first with a zero high byte, which holds for texts under 256
    // characters; 70 becomes 46 00 in hex.
    payload.push_back(static_cast<uint8_t>(text.size()));
    payload.push_back(0);
    payload.insert(payload.end(), text.begin(), text.end());
  }
  const std::vector<uint8_t> wire = Message_Bytes(35, payload);
  std::unique_ptr<ItemBasePacketClass> item = Read_Back<ItemBasePacketClass>(wire);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name, name);
  EXPECT_EQ(item->ExtraText1, "first");
  EXPECT_EQ(item->ExtraText2, "second");
  EXPECT_EQ(item->Get_Payload_Size(), 44 + static_cast<int32_t>(record.size()) + 70 + 5 + 6);
  EXPECT_EQ(Wire_Bytes(*item), wire);
  const std::string line = Describe_Line(*item);
  // The following " Cost=0" pins the cut at exactly 64 characters, while the field itself kept all
  // 70.
  EXPECT_NE(line.find(" Name=" + std::string(64, 'n') + " Cost=0"), std::string::npos) << line;
}

}  // namespace
