/*
 * Passes each question of the in-game windows straight to the space client and keeps no answer, so
 * a view, mouse or record that the session replaces shows up on the next call. Only the avatar id
 * is looked up here, in the player's record, because it can be missing even when the record is
 * there.
 */
#include "app/Client/hud/session_hud_client.h"

#include "app/Client/figures/charview.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"

bool SessionHudClient::Has_Current_View() { return Client != nullptr && Client->Peek_Current_View() != nullptr; }

UIViewClass* SessionHudClient::Get_PIP_View() { return Client != nullptr ? Client->Peek_Current_View() : nullptr; }

SoftwareMouseClass* SessionHudClient::Get_Software_Mouse() {
  return Client != nullptr ? Client->Peek_Software_Mouse() : nullptr;
}

AvatarClass* SessionHudClient::Find_Avatar(int32_t id) { return Client != nullptr ? Client->Find_Avatar(id) : nullptr; }

ClientObjectInterface* SessionHudClient::Find_Object(int32_t id) {
  return Client != nullptr ? Client->Find_Object(id) : nullptr;
}

bool SessionHudClient::Has_Aux_Data() { return Client != nullptr && Client->Peek_Player_Record() != nullptr; }

bool SessionHudClient::Get_PIP_Avatar_ID(int32_t& id) {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  // Present, of the right type and received from the server (or set locally) at least once.
  const IntLeaf* leaf = Find_Valid_Delta<IntLeaf>(record, "PIPAvatarID");
  // On failure id is left untouched, so a caller must test the result before reading it.
  if (leaf == nullptr) return false;
  id = leaf->Get();
  return true;
}

int SessionHudClient::Get_Poly_Budget() { return Client != nullptr ? Client->PolyBudget : 0; }
