#pragma once
// Messages about items and objects: item state changes and item moves from the client; base asset
// changes, item templates and trade actions from the server. Numbers are little-endian unless marked BE.
//
//   type 38  ItemStatesPacketClass       ID, State (int32), BoolVal, Inventory, Slot (byte)   11 bytes
//   type 37  InventoryPacketClass        ID, FromInv, FromSlot, ToInv, ToSlot, Num (int32 BE)  24 bytes
//   type 36  ChangeBaseAssetPacketClass  GameID, BaseAsset (int32), Scale, HSVShift[3]
//                                        (float32)                                            24 bytes
//   type 35  ItemBasePacketClass         ItemTemplateID (int32 BE), Category, Subcategory,
//                                        ItemType (int32), ItemInfo (record), GameBasset,
//                                        IconBaseAsset, TechLevel (int16 BE), Cost, MaxStack,
//                                        EffectUsage (int32 BE), Flags (uint32), Name,
//                                        ExtraText1, ExtraText2 (string16)
//                                                38 bytes + the record + each text's length + 2
//   type 30  TradePacketClass            PartnerID (int32), Type (byte)                        5 bytes
//
// The client sends types 37 and 38 and receives the others.

#include <cstdint>
#include <memory>
#include <string>

#include "Qflib/ref_ptr.h"
#include "app/shared/item_info.h"
#include "app/packet_base/pk.h"

class ItemStatesPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 38;
  static constexpr const char* DISPLAY_NAME = "ItemStates";

  // Sets (value 1) or clears (value 0) the state bits of the item in that slot of the inventory.
  ItemStatesPacketClass(int32_t id, uint8_t inventory, uint8_t slot, int32_t state, uint8_t value)
      : ID(id), State(state), BoolVal(value), Inventory(inventory), Slot(slot) {}
  explicit ItemStatesPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 11; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ID = 0;
  int32_t State = 0;
  uint8_t BoolVal = 0;
  uint8_t Inventory = 0;
  uint8_t Slot = 0;
};

class InventoryPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 37;
  static constexpr const char* DISPLAY_NAME = "Inventory";

  InventoryPacketClass(int32_t id, int32_t from_inv, int32_t from_slot, int32_t to_inv, int32_t to_slot, int32_t num)
      : ID(id), FromInv(from_inv), FromSlot(from_slot), ToInv(to_inv), ToSlot(to_slot), Num(num) {}
  explicit InventoryPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 24; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ID = 0;
  int32_t FromInv = 0;
  int32_t FromSlot = 0;
  int32_t ToInv = 0;
  int32_t ToSlot = 0;
  int32_t Num = 0;
};

class ChangeBaseAssetPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 36;
  static constexpr const char* DISPLAY_NAME = "Change_Base_Asset";

  explicit ChangeBaseAssetPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 24; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  int32_t BaseAsset = 0;
  float Scale = 1.0f;
  float HSVShift[3] = {0.0f, 0.0f, 0.0f};  // hue, saturation, value
  int32_t Channel = -1;                    // set by the sending side; never sent
};

class ItemBasePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 35;
  static constexpr const char* DISPLAY_NAME = "Item_Base";

  // Creates its own property record and lets it read itself.
  explicit ItemBasePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  // The property record; shared by taking a reference (RefPtr copy).
  ItemInfoClass& Get_Item_Info() const { return *ItemInfo; }

  int32_t ItemTemplateID = 0;
  int32_t Category = 0;
  int32_t Subcategory = 0;
  int32_t ItemType = 0;
  RefPtr<ItemInfoClass> ItemInfo;  // never empty
  int16_t GameBasset = 0;
  int16_t IconBaseAsset = 0;
  int16_t TechLevel = 0;
  int32_t Cost = 0;
  int32_t MaxStack = 0;
  int32_t EffectUsage = 0;
  uint32_t Flags = 0;
  std::string Name;
  std::string ExtraText1;
  std::string ExtraText2;
  int32_t Channel = -1;  // set by the sending side; never sent
};

class TradePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30;
  // Type: 0 starts a trade with the partner, 1 and 2 end it, 3 to 6 switch states of the open trade
  // window; other values do nothing.
  explicit TradePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  int32_t PartnerID = 0;
  uint8_t Type = 0;
};
