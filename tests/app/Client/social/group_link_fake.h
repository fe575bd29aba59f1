/*
 * Stands in for the session when a group, trade or job window is tested. What a window does
 * through the link is written to a Shared record, and what it asks is answered from the same
 * record. The window takes ownership of the link, so the record lives outside it, in the test, and
 * must outlive the window. Most answers can be changed between two calls, and the Take methods
 * clear their flag as they read it.
 */
#pragma once
// A session link for the group, trade and job windows that records what they send (each message's wire
// bytes) and the sounds they play, and answers from fields the test sets: the group record, the objects
// and names, money and trade offer, and the frame's seconds (a manual clock).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Client/social/group_link.h"
#include "app/Client/social/social_dialog.h"
#include "app/packet_base/pk.h"
#include "tests/support/packet_wire.h"

struct FakeGroupLink : GroupSessionLink {
  struct Shared {
    std::vector<std::vector<uint8_t>> Sent;
    std::vector<std::string> Sounds;
    GroupState Group;
    bool HasRecord = true;
    bool Leader = false;
    bool FormUp = false;
    std::map<int32_t, std::string> Objects;  // game id -> name
    std::map<int32_t, std::string> Avatars;
    std::string Owner = "Captain Dawn";
    bool HasFinder = true;
    std::vector<int32_t> Targeted;  // object ids; group members as -1 - index
    uint32_t Money = 0;
    uint32_t PartnerMoney = 0;
    int32_t Partner = 0;
    bool OfferChanged = false;
    bool PartnerMoneyChanged = false;
    std::vector<int32_t> Triggers;
    float Seconds = 0.0f;
    TextEntryPopup* Popup = nullptr;
    int PDAOpened = 0;
    int PDAClosed = 0;
    std::vector<int32_t> GroupSignals;  // the ids of the group changes signalled
    int BarUpdates = 0;
  };
  explicit FakeGroupLink(Shared* shared) : S(shared) {}

  bool Send_Packet(PacketClass* packet) override {
    // The packet is turned into bytes at once, so the record does not depend on how long the
    // packet lives.
    S->Sent.push_back(Wire_Bytes(*packet));
    return true;
  }
  void Play_Sound(const char* name) override { S->Sounds.push_back(name); }
  int32_t Get_Player_ID() override { return 500; }
  int32_t Get_Request_Player_ID() override { return 77; }
  bool Get_Group(GroupState& out) override {
    // The record is copied out even when HasRecord is false; the return value alone says whether
    // there is one.
    out = S->Group;
    return S->HasRecord;
  }
  bool Is_Grouped() override {
    // Grouped needs both a named member and a State other than 0.
    for (const GroupMemberState& m : S->Group.Members)
      if (!m.Name.empty()) return S->Group.State != 0;
    return false;
  }
  bool Is_Group_Leader() override { return S->Leader; }
  void Set_Form_Up(bool on) override { S->FormUp = on; }
  bool Object_Exists(int32_t id) override { return S->Objects.count(id) != 0; }
  std::string Get_Object_Name(int32_t id) override { return S->Objects.count(id) ? S->Objects[id] : std::string(); }
  std::string Get_Avatar_Name(int32_t id) override { return S->Avatars.count(id) ? S->Avatars[id] : std::string(); }
  bool Get_Player_Owner(std::string& owner) override {
    owner = S->Owner;
    return !owner.empty();
  }
  bool Target_Object(int32_t id) override {
    if (!S->HasFinder) return false;
    S->Targeted.push_back(id);
    return true;
  }
  bool Target_Group_Member(int index) override {
    if (!S->HasFinder) return false;
    // Members are stored below zero to keep them apart from object ids: index 0 gives -1, index 1
    // gives -2.
    S->Targeted.push_back(-1 - index);
    return true;
  }
  uint32_t Get_Money() override { return S->Money; }
  uint32_t Get_Trade_Money(int32_t) override { return S->PartnerMoney; }
  int32_t Get_Trade_Partner() override { return S->Partner; }
  // Reads and clears in one step, so a change set once by the test is seen by one call only.
  bool Take_Offer_Changed() override { return std::exchange(S->OfferChanged, false); }
  bool Take_Partner_Money_Changed() override { return std::exchange(S->PartnerMoneyChanged, false); }
  void Send_UI_Trigger(int32_t action) override { S->Triggers.push_back(action); }
  // The length of one frame, not a running total: each Update that asks gets the same value until
  // the test changes it.
  float Frame_Seconds() override { return S->Seconds; }
  InterfaceClass* Create_Inventory_Panel(RenderObjClass*, const char*, int, int32_t) override { return nullptr; }
  // Hands the popup over once; later calls give null until the test sets another.
  TextEntryPopup* Create_Credit_Entry(ViewClass*) override { return std::exchange(S->Popup, nullptr); }
  bool Open_PDA_Page() override { return ++S->PDAOpened > 0; }
  void Close_PDA_Page() override { ++S->PDAClosed; }
  HudClientInterface* Get_Hud_Client() override { return nullptr; }
  void Update_Bars(PowerBarsClass*) override { ++S->BarUpdates; }
  bool Signal_Group_Change(int32_t id) override {
    // An object the test has not listed is neither recorded nor signalled.
    if (S->Objects.count(id) == 0) return false;
    S->GroupSignals.push_back(id);
    return true;
  }

  Shared* S;
};
