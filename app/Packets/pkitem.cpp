/*
 * Turns five item messages into bytes and back and passes those the server sends on to the
 * session. A constructor that takes a raw packet reads the fields in the exact order in which
 * Build_Raw_Packet writes them, so a change on one side needs the same change on the other and in
 * Get_Payload_Size. Process_Packet hands the decoded object to its session handler, and Describe
 * puts its values into a line of text.
 */
#include "app/Packets/pkitem.h"

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

// ---- 38 ----

ItemStatesPacketClass::ItemStatesPacketClass(RawPacketClass& raw) {
  // ID is little-endian here but big-endian in type 37: an ID of 1 is 01 00 00 00 in this message
  // and 00 00 00 01 in that one.
  raw.Read_Long(ID);
  raw.Read_Long(State);
  raw.Read_Byte(BoolVal);
  raw.Read_Byte(Inventory);
  raw.Read_Byte(Slot);
}

std::unique_ptr<RawPacketClass> ItemStatesPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // With no raw packet to fill, the caller gets null and must check for it; the other builders do
  // the same.
  if (!raw) return nullptr;
  raw->Write_Long(ID);
  raw->Write_Long(State);
  raw->Write_Byte(BoolVal);
  raw->Write_Byte(Inventory);
  raw->Write_Byte(Slot);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ItemStatesPacketClass::Describe(char* buffer, int32_t size) {
  // The printed order differs from the wire order.
  return Describe_Text(buffer, size, "%s {ID=%d Inventory=%d Slot=%d State=%d BoolVal=%d}", DISPLAY_NAME, ID, Inventory,
                       Slot, State, BoolVal);
}

// ---- 37 ----

InventoryPacketClass::InventoryPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(ID);
  raw.Read_Long_Net(FromInv);
  raw.Read_Long_Net(FromSlot);
  raw.Read_Long_Net(ToInv);
  raw.Read_Long_Net(ToSlot);
  raw.Read_Long_Net(Num);
}

std::unique_ptr<RawPacketClass> InventoryPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(ID);
  raw->Write_Long_Net(FromInv);
  raw->Write_Long_Net(FromSlot);
  raw->Write_Long_Net(ToInv);
  raw->Write_Long_Net(ToSlot);
  raw->Write_Long_Net(Num);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t InventoryPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {ID=%d FromInv=%d FromSlot=%d ToInv=%d ToSlot=%d Num=%d}", DISPLAY_NAME, ID,
                       FromInv, FromSlot, ToInv, ToSlot, Num);
}

// ---- 36 ----

ChangeBaseAssetPacketClass::ChangeBaseAssetPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Long(BaseAsset);
  raw.Read_Float(Scale);
  for (float& shift : HSVShift) raw.Read_Float(shift);
}

std::unique_ptr<RawPacketClass> ChangeBaseAssetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(BaseAsset);
  raw->Write_Float(Scale);
  for (float shift : HSVShift) raw->Write_Float(shift);
  return Finish_Raw_Packet(std::move(raw));
}

bool ChangeBaseAssetPacketClass::Process_Packet(PacketSessionClass* instance) {
  // A null session trips the assertion and the message goes to no handler. The result is true
  // either way, so it does not tell whether the handler ran.
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Change_Base_Asset(*this);
  return true;
}

int32_t ChangeBaseAssetPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d BaseAsset=%d Scale=%g HSVShift=(%g,%g,%g)}", DISPLAY_NAME, GameID,
                       BaseAsset, static_cast<double>(Scale), static_cast<double>(HSVShift[0]),
                       static_cast<double>(HSVShift[1]), static_cast<double>(HSVShift[2]));
}

// ---- 35 ----

ItemBasePacketClass::ItemBasePacketClass(RawPacketClass& raw) : ItemInfo(RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass)) {
  raw.Read_Long_Net(ItemTemplateID);
  raw.Read_Long(Category);
  raw.Read_Long(Subcategory);
  // The record can only be found once the four numbers before it are read. ItemInfo already exists
  // here, so an early return still leaves Get_Item_Info an object to refer to.
  if (!raw.Read_Long(ItemType)) return;
  // The record reads from the payload itself and not through raw's own read calls, so its failure
  // has to be passed on with Fail_Read.
  if (!ItemInfo->Read(raw.Payload)) {
    raw.Fail_Read("the item's property record could not be read");
    return;
  }
  raw.Read_Short_Net(GameBasset);
  raw.Read_Short_Net(IconBaseAsset);
  raw.Read_Short_Net(TechLevel);
  raw.Read_Long_Net(Cost);
  raw.Read_Long_Net(MaxStack);
  raw.Read_Long_Net(EffectUsage);
  // Read_Long fills a signed number, so the flags pass through a local one and keep their bits:
  // 0x80000000 arrives as -2147483648 and is stored as 0x80000000. If the read fails, Flags stays
  // 0.
  int32_t flags = 0;
  if (raw.Read_Long(flags)) Flags = static_cast<uint32_t>(flags);
  if (raw.Read_Short_String(&Name) && raw.Read_Short_String(&ExtraText1)) raw.Read_Short_String(&ExtraText2);
}

std::unique_ptr<RawPacketClass> ItemBasePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(ItemTemplateID);
  raw->Write_Long(Category);
  raw->Write_Long(Subcategory);
  raw->Write_Long(ItemType);
  ItemInfo->Write(raw->Payload);
  raw->Write_Short_Net(GameBasset);
  raw->Write_Short_Net(IconBaseAsset);
  raw->Write_Short_Net(TechLevel);
  raw->Write_Long_Net(Cost);
  raw->Write_Long_Net(MaxStack);
  raw->Write_Long_Net(EffectUsage);
  raw->Write_Long(static_cast<int32_t>(Flags));
  raw->Write_Short_String(Name);
  raw->Write_Short_String(ExtraText1);
  raw->Write_Short_String(ExtraText2);
  return Finish_Raw_Packet(std::move(raw));
}

bool ItemBasePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Item_Base(*this);
  return true;
}

int32_t ItemBasePacketClass::Get_Payload_Size() {
  // Four int32 (16), three int16 (6), three int32 (12) and the flags (4) make 38. With a 100-byte
  // record, a 5-byte name and two empty texts the size is 38 + 100 + 7 + 2 + 2 = 149.
  const int64_t size = 38 + int64_t(ItemInfo->Get_Packed_Size()) + Short_String_Size(Name) +
                       Short_String_Size(ExtraText1) + Short_String_Size(ExtraText2);
  // A total over the limit becomes the limit plus one, which fits an int32 and still shows as too
  // large.
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE + 1 : static_cast<int32_t>(size);
}

int32_t ItemBasePacketClass::Describe(char* buffer, int32_t size) {
  // At most 64 bytes of the name are printed; the extra texts and the property record are left
  // out.
  return Describe_Text(buffer, size,
                       "%s {ItemTemplateID=%d Category=%d Subcategory=%d ItemType=%d Name=%.64s Cost=%d MaxStack=%d "
                       "TechLevel=%d EffectUsage=%d  GameBasset=%d IconBaseAsset=%hd Flags=%x}",
                       DISPLAY_NAME, ItemTemplateID, Category, Subcategory, ItemType, Name.c_str(), Cost, MaxStack,
                       TechLevel, EffectUsage, GameBasset, IconBaseAsset, Flags);
}

// ---- 30 ----

TradePacketClass::TradePacketClass(RawPacketClass& raw) {
  raw.Read_Long(PartnerID);
  raw.Read_Byte(Type);
}

std::unique_ptr<RawPacketClass> TradePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PartnerID);
  raw->Write_Byte(Type);
  return Finish_Raw_Packet(std::move(raw));
}

bool TradePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Trade(*this);
  return true;
}

int32_t TradePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Trade_Action {PartnerID=%d Type=%d}", PartnerID, Type);
}
