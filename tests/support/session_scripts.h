#pragma once
// Script entries the in-game session runs share: messages of the server about the player's ship, a
// starbase and its rooms, figures, conversations and trades, written as the scripted peer sends them.
//
//   sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Starbase_Set(STATION, 0),
//                                      sessionscripts::Lounge_Message(STATION)});

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktalktree.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/session_peer.h"

namespace sessionscripts {

// An update of a ship's replicated data with the values `fill` sets.
inline sessionpeer::ScriptMessage Ship_Update(int32_t id, std::function<void(ShipAuxData&)> fill) {
  std::unique_ptr<AuxRecordNode> tree = Create_Aux_Data(1, uint32_t(id));
  // The whole tree travels, so what the fill leaves alone is sent as a server holds it: the ship's
  // speed range, its mounts and its empty item slots.
  auto* ship = dynamic_cast<ShipAuxData*>(tree.get());
  sessionpeer::Mark_Empty_Slots(ship);
  sessionpeer::Fill_Sample_Mounts(*ship);
  ship->MaxSpeed->Set(0.5f);
  ship->MinSpeed->Set(-0.2f);
  fill(*ship);
  AuxUpdateWriter writer;
  writer.Send(tree.get());
  const std::vector<uint8_t> update = writer.Tree(tree.get());
  return sessionpeer::Send("ship data", AuxDataPacketClass::TYPE, [id, update](RawPacketClass& raw) {
    raw.Write_Long(id);
    raw.Write_Short(static_cast<int16_t>(update.size()));
    raw.Write(update.data(), static_cast<int>(update.size()));
  });
}

// The template of an item: its name, type, stack size and icon (the base asset of that number).
inline sessionpeer::ScriptMessage Item_Template(int32_t id, const std::string& name, int16_t icon, int32_t max_stack = 1) {
  return sessionpeer::Send_Message("item template", [=] {
    return sessionpeer::Built<ItemBasePacketClass>([=](ItemBasePacketClass& m) {
      m.ItemTemplateID = id;
      m.Category = 3;
      m.ItemType = 3;
      m.IconBaseAsset = icon;
      m.TechLevel = 1;
      m.Cost = 250;
      m.MaxStack = max_stack;
      m.Name = name;
    });
  });
}

// The starbase message of `station`: enter (action 0) or leave into space (action 1, exit mode 0).
inline sessionpeer::ScriptMessage Starbase_Set(int32_t station, uint8_t action) {
  return sessionpeer::Send(action == 0 ? "enter the starbase" : "leave the starbase", StarbaseSetPacketClass::TYPE,
                           [station, action](RawPacketClass& raw) {
                             raw.Write_Long(station);
                             raw.Write_Byte(action);
                             raw.Write_Byte(0);
                           });
}

// The lounge message of a starbase with the hangar, the main deck and the lounge (room values 0, 1, 2).
inline sessionpeer::ScriptMessage Lounge_Message(int32_t station) {
  return sessionpeer::Send("lounge", LoungeNPCPacketClass::TYPE, [station](RawPacketClass& raw) {
    raw.Write_Long(station);
    raw.Write_Long(3);
    for (int32_t room : {0, 1, 2})
      for (int32_t x : {room, 0, 0, 0, 0, 0, 0}) raw.Write_Long(x);
    raw.Write_Long(0);
    raw.Write_Long(0);
  });
}

// The clothes of a figure: the glossy paint of shirt and pants (both of each's two colours).
struct Clothes {
  Vector3 Shirt{0.0f, 0.0f, 0.0f};
  Vector3 Pants{0.0f, 0.0f, 0.0f};
};

// A figure as the server describes it: its id, its first and last names, and a player of the first
// class as the creator makes one, in that class's clothes unless others are given.
inline sessionpeer::ScriptMessage Figure(int32_t id, const char* first, const char* last, std::optional<Clothes> clothes = std::nullopt) {
  return sessionpeer::Send_Message("a figure", [=] {
    return sessionpeer::Built<AvatarDescPacketClass>([=](AvatarDescPacketClass& m) {
      m.GameID = id;
      m.AvatarDesc = AvatarDescClass(0, 0, 0);
      m.AvatarDesc.Set_First_Name(first, false);
      std::snprintf(m.AvatarDesc.avatar_last_name, sizeof m.AvatarDesc.avatar_last_name, "%s", last);
      if (!clothes) return;
      m.AvatarDesc.shirt_primary_color = m.AvatarDesc.shirt_secondary_color = clothes->Shirt;
      m.AvatarDesc.pants_primary_color = m.AvatarDesc.pants_secondary_color = clothes->Pants;
    });
  });
}

// A step of a conversation with a character: what the character says and the answers the player is
// offered, each with the value the server wants back when it is chosen.
inline sessionpeer::ScriptMessage Talk_Tree(const std::string& speech, const std::vector<TalkTreeResponseClass>& answers) {
  return sessionpeer::Send_Message("conversation", [=] {
    return sessionpeer::Built<TalkTreePacketClass>([&](TalkTreePacketClass& m) {
      m.NPCSay = speech;
      m.Responses = answers;
      m.NumResponses = static_cast<int8_t>(answers.size());
    });
  });
}

// The player trade message of `partner` (0 opens the trade, 2 completes it).
inline sessionpeer::ScriptMessage Trade(int32_t partner, uint8_t type) {
  return sessionpeer::Send("trade", TradePacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(partner);
    raw.Write_Byte(type);
  });
}

// A starbase's manufacturing lab `id` with one visible recipe category (Weapons, Beams, Lasers: item
// category 140), validity 10, and what `more` sets beside.
inline sessionpeer::SessionObject Lab_Object(int32_t id, std::function<void(ManufacturingLabAuxData&)> more = nullptr) {
  sessionpeer::SessionObject o;
  o.GameID = id;
  o.Kind = 39;
  o.Position = Vector3(2000, 50, 0);
  o.Fill = [more](AuxRecordNode& tree) {
    auto* lab = dynamic_cast<ManufacturingLabAuxData*>(&tree);
    if (lab == nullptr) return;
    lab->PrimaryCategories->Get_Element(0)->Name->Set("Weapons");
    MfgCategoryRecord* second = lab->PrimaryCategories->Get_Element(0)->Categories->Get_Element(1);
    second->Name->Set("Beams");
    MfgSubcategoryRecord* third = second->Subcategories->Get_Element(2);
    third->Name->Set("Lasers");
    third->ID->Value = ItemCategoryType(140);
    third->Visible->Value = true;
    lab->Validity->Value = ManufacturingValidityType(10);
    if (more) more(*lab);
  };
  return o;
}

// The message naming lab `id` the player's current lab.
inline sessionpeer::ScriptMessage Lab_Set(int32_t id) {
  return sessionpeer::Send("the current lab", ManufactureSetPacketClass::TYPE, [id](RawPacketClass& raw) { raw.Write_Long_Net(id); });
}

}  // namespace sessionscripts
