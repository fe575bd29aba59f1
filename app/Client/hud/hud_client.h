#pragma once
// What the in-game windows of this folder ask of the game session: the view that draws pictures inside the
// interface, the software mouse, the session's characters and objects, the player's record and the
// polygon budget. The session fills it; tests give a fake.

#include <cstdint>

class AvatarClass;
class ClientObjectInterface;
class SoftwareMouseClass;
class UIViewClass;

class HudClientInterface {
 public:
  virtual ~HudClientInterface() = default;
  // True while the session has a current view.
  virtual bool Has_Current_View() = 0;
  // The current view's user-interface view, which draws picture-in-picture scenes; null when it has none.
  virtual UIViewClass* Get_PIP_View() = 0;
  // The view's software mouse, or null.
  virtual SoftwareMouseClass* Get_Software_Mouse() = 0;
  // The character model of that avatar id, or null (not referenced).
  virtual AvatarClass* Find_Avatar(int32_t id) = 0;
  // The client object of that game id, or null.
  virtual ClientObjectInterface* Find_Object(int32_t id) = 0;
  // True when the player's replicated record exists.
  virtual bool Has_Aux_Data() = 0;
  // The record's 32-bit member "PIPAvatarID": false when it is missing or not received yet.
  virtual bool Get_PIP_Avatar_ID(int32_t& id) = 0;
  // The session's current polygon budget of the space view.
  virtual int Get_Poly_Budget() = 0;
};
