#pragma once
// The game session as the in-game windows of this folder see it: each question goes to the space client.
// The current view is itself the user-interface view that draws the pictures; the software mouse, the
// character models, the client objects, the player's record and the space polygon budget are the
// session's own. Without a session, or before the session has built a piece, the answers are the
// neutral ones (false, null, 0).
//
// Main thread only; the session outlives the object.

#include "app/Client/hud/hud_client.h"

class SpaceClientClass;

class SessionHudClient : public HudClientInterface {
 public:
  explicit SessionHudClient(SpaceClientClass* client) : Client(client) {}

  bool Has_Current_View() override;
  UIViewClass* Get_PIP_View() override;
  SoftwareMouseClass* Get_Software_Mouse() override;
  AvatarClass* Find_Avatar(int32_t id) override;
  ClientObjectInterface* Find_Object(int32_t id) override;
  bool Has_Aux_Data() override;
  bool Get_PIP_Avatar_ID(int32_t& id) override;
  int Get_Poly_Budget() override;

  SpaceClientClass* Peek_Client() const { return Client; }

 private:
  SpaceClientClass* Client;
};
