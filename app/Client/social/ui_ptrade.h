#pragma once
// The window in which two players exchange items and credits: both traders' pictures and names, the player's credits, the
// credits each side offers, two offer panels of six item slots, the confirmation line and the exit,
// cancel, confirm and credits buttons. The server opens and closes it and reports the confirmation
// states through the session's trade message; the window answers with actions 21 (confirm), 22 (exit or
// cancel), 23 (the offer changed) and 24 (a credit offer).

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/social/group_link.h"
#include "app/Client/social/social_dialog.h"

class AvatarPIPClass;

class PlayerTradeInterface : public SocialDialogBase {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_CANCEL = 2, COMMAND_CONFIRM = 3, COMMAND_CREDITS = 4, COMMAND_BACK = 6 };
  enum : int32_t { UI_CLOSED = 0, UI_OPEN = 2 };
  enum : int32_t { ACTION_CONFIRM = 21, ACTION_CANCEL = 22, ACTION_OFFER_CHANGED = 23, ACTION_CREDITS = 24 };
  static constexpr float CLOSE_SECONDS = 2.0f;
  static constexpr const char* CONFIRM_LINE = "REC_CONFIRM_TRADE00";

  PlayerTradeInterface(void* owner, std::unique_ptr<GroupSessionLink> link);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;

  void Set_Awaiting(bool on);
  void Set_Confirmed(bool on);
  void Trade_Completed();
  // The credit popup's answer: confirmed with the typed text, or cancelled.
  void Take_Credit_Entry(bool confirmed, const std::string& text);

  // A typed credit amount: digits only, at most `limit` and at most what the signed 32-bit field of the
  // offer holds; false for anything else.
  static bool Parse_Credits(const std::string& text, uint64_t limit, uint32_t& amount);

  int32_t Get_State() const { return State; }
  float Get_Close_Time() const { return CloseTimer; }
  uint32_t Get_Offered_Credits() const { return OfferedCredits; }
  bool Are_Controls_Enabled() const { return ControlsEnabled; }
  bool Is_Credit_Entry_Open() const { return CreditEntryOpen; }
  int32_t Get_Partner() const { return Session != nullptr ? Session->Get_Trade_Partner() : 0; }
  GroupSessionLink* Peek_Group_Link() const { return Session.get(); }
  // The pictures of the player ("AVATAR_YOU") and of the partner ("AVATAR_THEM").
  AvatarPIPClass* Peek_Player_Picture() const { return PlayerPIP.get(); }
  AvatarPIPClass* Peek_Partner_Picture() const { return OtherPIP.get(); }

 protected:
  ~PlayerTradeInterface() override;

 private:
  void Enable_Controls(bool on);
  void Refresh_Credits();
  void Check_Credit_Entry();
  void Check_Offer();
  void Send_Action(int32_t action, int32_t value);
  void Bind_Picture(AvatarPIPClass* picture, const char* part);

  std::unique_ptr<GroupSessionLink> Session;
  InterfaceClass* OwnPanel = nullptr;
  InterfaceClass* PartnerPanel = nullptr;
  TextEntryPopup* CreditEntry = nullptr;
  std::unique_ptr<AvatarPIPClass> PlayerPIP;
  std::unique_ptr<AvatarPIPClass> OtherPIP;
  int32_t State = UI_CLOSED;
  float CloseTimer = 0.0f;
  bool PDAPageOpened = false;
  bool Awaiting = false;
  bool Confirmed = false;
  bool ControlsEnabled = false;
  bool CreditEntryOpen = false;
  uint32_t OfferedCredits = 0;
};
