/*
 * Answers session queries from plain public fields and fixed values, so that windows run without a
 * real session. A target can decode its input with FuzzBytes, store the results in the link's
 * fields, and then drive a window, which reads them back through the overrides. The fields must be
 * set before the window call that is meant to see them.
 */
#pragma once
// The session link the group, trade and job fuzz entries give their windows: it drops what it is sent
// and answers from the fuzz input's bytes where the windows ask the session something.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Client/social/group_link.h"

struct FuzzGroupLink : GroupSessionLink {
  GroupState Group;
  bool Leader = false;
  uint32_t Money = 0;
  float Seconds = 0.0f;
  bool Changed = false;
  bool Send_Packet(PacketClass*) override { return true; }
  void Play_Sound(const char*) override {}
  int32_t Get_Player_ID() override { return 7; }
  int32_t Get_Request_Player_ID() override { return 7; }
  bool Get_Group(GroupState& out) override {
    out = Group;
    return true;
  }
  // Follows the first member slot alone: an empty name there means ungrouped, even when later
  // slots are filled.
  bool Is_Grouped() override { return !Group.Members[0].Name.empty(); }
  bool Is_Group_Leader() override { return Leader; }
  void Set_Form_Up(bool) override {}
  // The id's low bit decides, so the input reaches both outcomes; Get_Object_Name agrees, giving
  // "9" for 9 and an empty name for 8.
  bool Object_Exists(int32_t id) override { return (id & 1) != 0; }
  std::string Get_Object_Name(int32_t id) override { return (id & 1) != 0 ? std::to_string(id) : std::string(); }
  std::string Get_Avatar_Name(int32_t) override { return {}; }
  bool Get_Player_Owner(std::string& owner) override {
    owner = "Fuzz Pilot";
    return true;
  }
  bool Target_Object(int32_t) override { return true; }
  bool Target_Group_Member(int) override { return true; }
  uint32_t Get_Money() override { return Money; }
  uint32_t Get_Trade_Money(int32_t) override { return Money / 2; }
  int32_t Get_Trade_Partner() override { return 9; }
  // Reading does not clear the flag, so it keeps answering the same until the target changes it.
  bool Take_Offer_Changed() override { return Changed; }
  bool Take_Partner_Money_Changed() override { return Changed; }
  void Send_UI_Trigger(int32_t) override {}
  float Frame_Seconds() override { return Seconds; }
  InterfaceClass* Create_Inventory_Panel(RenderObjClass*, const char*, int, int32_t) override { return nullptr; }
  TextEntryPopup* Create_Credit_Entry(ViewClass*) override { return nullptr; }
  bool Open_PDA_Page() override { return false; }
  void Close_PDA_Page() override {}
  HudClientInterface* Get_Hud_Client() override { return nullptr; }
  void Update_Bars(PowerBarsClass*) override {}
  bool Signal_Group_Change(int32_t) override { return false; }
};

// The input read a piece at a time; past its end every read gives zeros.
struct FuzzBytes {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  // Low byte first: 01 02 00 00 gives 513.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return int32_t(v);
  }
  std::string Text() {
    std::string s;
    // The byte that ends the loop is consumed too, be it the zero or the 65th character, which is
    // dropped.
    for (uint8_t c = Byte(); c != 0 && s.size() < 64; c = Byte()) s.push_back(char(c));
    return s;
  }
  bool More() const { return At < Size; }
};
