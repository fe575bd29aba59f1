/*
 * Every answer comes straight from a public field that the test sets beforehand, so a window can
 * be shown any session state without a running game. Objects and avatars are looked up by id in
 * maps, and an unknown id gives null without adding an entry. The pointers are borrowed: the test
 * owns what they point to and has to keep it alive while a window uses it.
 */
#pragma once
// A stand-in for the game session as the in-game windows see it.

#include <map>

#include "app/Client/hud/hud_client.h"

namespace hudtest {

class FakeHudClient : public HudClientInterface {
 public:
  bool Has_Current_View() override { return CurrentView; }
  UIViewClass* Get_PIP_View() override { return View; }
  SoftwareMouseClass* Get_Software_Mouse() override { return Mouse; }
  AvatarClass* Find_Avatar(int32_t id) override {
    auto it = Avatars.find(id);
    return it == Avatars.end() ? nullptr : it->second;
  }
  ClientObjectInterface* Find_Object(int32_t id) override {
    auto it = Objects.find(id);
    return it == Objects.end() ? nullptr : it->second;
  }
  bool Has_Aux_Data() override { return AuxData; }
  bool Get_PIP_Avatar_ID(int32_t& id) override {
    if (!PIPAvatarReceived) return false;
    id = PIPAvatarID;
    return true;
  }
  int Get_Poly_Budget() override { return PolyBudget; }

  bool CurrentView = true;
  UIViewClass* View = nullptr;
  SoftwareMouseClass* Mouse = nullptr;
  std::map<int32_t, AvatarClass*> Avatars;
  std::map<int32_t, ClientObjectInterface*> Objects;
  bool AuxData = true;
  bool PIPAvatarReceived = false;
  int32_t PIPAvatarID = 0;
  int PolyBudget = 5000;
};

}  // namespace hudtest
