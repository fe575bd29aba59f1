/*
 * Runs the window of a trade between two players: presses and credit amounts go out as packets
 * through Send_Action, and the session supplies the names, the money and news of changed offers.
 * Activate and Deactivate switch State, which also makes a repeated call of either do nothing.
 * While the window is open, Update polls the credit popup, the session's change flags and the two
 * pictures. CreditEntryOpen says that the popup's answer is still to be taken, and OfferedCredits
 * holds the player's own standing offer.
 */
#include "app/Client/social/ui_ptrade.h"

#include <charconv>

#include "app/Client/hud/avatar_pip.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/social/group_link.h"
#include "app/Packets/pktime.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

// The owner is accepted but not used. The window takes over the link, which may be null: the
// methods test it before use.
PlayerTradeInterface::PlayerTradeInterface(void* owner, std::unique_ptr<GroupSessionLink> link)
    : SocialDialogBase(nullptr), Session(std::move(link)) {
  (void)owner;
}

PlayerTradeInterface::~PlayerTradeInterface() {
  if (State != UI_CLOSED) Fail_If_Reported("State == UI_CLOSED", TESS_SOURCE_NAME, __LINE__);
  // The loop goes over the addresses of the members so that it can also null them. A panel is shut
  // and taken off its view before this window gives up its reference.
  for (InterfaceClass** panel : {&OwnPanel, &PartnerPanel}) {
    if (*panel == nullptr) continue;
    if ((*panel)->Is_Active()) (*panel)->Deactivate();
    (*panel)->Set_View(nullptr, false);
    (*panel)->Release_Ref();
    *panel = nullptr;
  }
  Drop_Popup(CreditEntry);
  // The header only forward-declares AvatarPIPClass, so the destructor has to be defined here,
  // where the type is complete and the unique_ptr members can delete it.
  PlayerPIP.reset();
  OtherPIP.reset();
}

void PlayerTradeInterface::Load_Layout() {
  if (!Load_Mesh("TRADE00A", "fa_trade00a.ini")) return;
  Add_Button(COMMAND_EXIT, "exit", nullptr);
  Add_Button(COMMAND_CANCEL, "cancel", "CANCEL_TRADE00");
  Add_Button(COMMAND_CONFIRM, "confirm", "CONFIRM_TRADE00");
  Add_Button(COMMAND_CREDITS, "money", "MONEY_TRADE00");
  Add_Background(false, Vector3(0, 0, 0));
  if (Session != nullptr) {
    OwnPanel = Session->Create_Inventory_Panel(InterfaceMesh, "TRADE00A.C%02d", 6, 14);
    PartnerPanel = Session->Create_Inventory_Panel(InterfaceMesh, "TRADE00A.X%02d", 6, 15);
  }
  // Pictures left from an earlier load are reported and kept, not replaced.
  if (PlayerPIP != nullptr || OtherPIP != nullptr) {
    Fail_If_Reported(PlayerPIP != nullptr ? "PlayerPIP" : "OtherPIP", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  PlayerPIP = std::make_unique<AvatarPIPClass>();
  OtherPIP = std::make_unique<AvatarPIPClass>();
}

// The picture drawn on the model's part of that name (none without the model or the session's view).
void PlayerTradeInterface::Bind_Picture(AvatarPIPClass* picture, const char* part) {
  HudClientInterface* hud = Session != nullptr ? Session->Get_Hud_Client() : nullptr;
  if (picture == nullptr || hud == nullptr || InterfaceMesh == nullptr) return;
  RenderObjClass* viewport = InterfaceMesh->Get_Sub_Object_By_Name(part);
  picture->Init(hud, viewport, false);
  // The lookup handed over a reference, which is given back once Init has had the part. A part the
  // model lacks reaches Init as null.
  if (viewport != nullptr) viewport->Release_Ref();
}

void PlayerTradeInterface::Set_View(ViewClass* view, bool activate) {
  Move_Popup(CreditEntry, view);
  // The panels get the call even when the view is unchanged, so that activate still reaches them;
  // only the window's own move is skipped.
  for (InterfaceClass* panel : {OwnPanel, PartnerPanel})
    if (panel != nullptr) panel->Set_View(view, activate);
  if (view != Get_View()) ChatPanelBaseClass::Set_View(view, activate);
}

void PlayerTradeInterface::Activate() {
  if (State != UI_CLOSED) return;
  State = UI_OPEN;
  // Remembered so that Deactivate closes the page only if this window opened it.
  PDAPageOpened = Session != nullptr && Session->Open_PDA_Page();
  Bind_Picture(PlayerPIP.get(), "AVATAR_YOU");
  Bind_Picture(OtherPIP.get(), "AVATAR_THEM");
  ChatPanelBaseClass::Activate();
  Refresh_Credits();
  if (Session != nullptr) {
    Show_Text("PLAYER_NAME_TRADE00", Session->Get_Avatar_Name(Session->Get_Player_ID()));
    Show_Text("RECIPIENT_NAME_TRADE00", Session->Get_Avatar_Name(Session->Get_Trade_Partner()));
  }
  // This also activates the two offer panels.
  Enable_Controls(true);
  Awaiting = false;
  Show_Text(CONFIRM_LINE, "");
  OfferedCredits = 0;
  CloseTimer = 0.0f;
}

void PlayerTradeInterface::Deactivate() {
  if (State != UI_OPEN) return;
  // State changes first, so a call that comes back here during the steps below returns at once. No
  // action is sent from here; cancelling is left to Handle_Command.
  State = UI_CLOSED;
  for (InterfaceClass* panel : {OwnPanel, PartnerPanel})
    if (panel != nullptr && panel->Is_Active()) panel->Deactivate();
  if (CreditEntry != nullptr && CreditEntry->Window() != nullptr && CreditEntry->Window()->Is_Active())
    CreditEntry->Window()->Deactivate();
  CreditEntryOpen = false;
  if (PDAPageOpened && Session != nullptr) Session->Close_PDA_Page();
  PDAPageOpened = false;
  Set_Awaiting(false);
  Set_Confirmed(false);
  if (Is_Active()) InterfaceClass::Deactivate();
  for (AvatarPIPClass* picture : {PlayerPIP.get(), OtherPIP.get()})
    if (picture != nullptr) picture->Clear_Avatar();
}

void PlayerTradeInterface::Update() {
  if (State != UI_OPEN) return;
  Check_Credit_Entry();
  Check_Offer();
  if (Session != nullptr) {
    // A picture joins the view's interface scene with this window's sort place.
    LocalInterfaceSort sort(this);
    if (PlayerPIP != nullptr && PlayerPIP->Peek_View() != nullptr) PlayerPIP->Show_Avatar(nullptr, Session->Get_Player_ID(), nullptr);
    // Without a partner (the trade ends) there is nobody to show: id 0 would name the record's speaker.
    const int32_t partner = Session->Get_Trade_Partner();
    if (OtherPIP != nullptr && OtherPIP->Peek_View() != nullptr && partner != 0) OtherPIP->Show_Avatar(nullptr, partner, nullptr);
  }
  if (CloseTimer > 0.0f && Session != nullptr) {
    CloseTimer -= Session->Frame_Seconds();
    if (CloseTimer < 0.0f) {
      CloseTimer = 0.0f;
      Deactivate();
    }
  }
}

// The action has to fit in an int8_t, as 21 to 24 do. The value is the amount for ACTION_CREDITS
// and 0 for the others, and the partner is asked for at each send.
void PlayerTradeInterface::Send_Action(int32_t action, int32_t value) {
  if (Session == nullptr) return;
  ActionPacketClass packet(Session->Get_Player_ID(), int8_t(action), Session->Get_Trade_Partner(), value);
  Session->Send_Packet(&packet);
}

bool PlayerTradeInterface::Handle_Command(uint32_t command) {
  // Other numbers are refused, COMMAND_BACK (6) among them.
  if (command < COMMAND_EXIT || command > COMMAND_CREDITS) return false;
  if (Session != nullptr) Session->Play_Sound(CLICK_SOUND);
  switch (command) {
    case COMMAND_CONFIRM: Send_Action(ACTION_CONFIRM, 0); break;
    case COMMAND_CREDITS:
      // The popup is made the first time it is needed.
      if (CreditEntry == nullptr && Session != nullptr && (CreditEntry = Session->Create_Credit_Entry(Get_View())) != nullptr)
        CreditEntry->Set_Title("Enter Amount of Credits");
      if (CreditEntry != nullptr) {
        // Opened first: opening empties the field, which then takes the standing offer.
        if (CreditEntry->Window() != nullptr) CreditEntry->Window()->Set_View(Get_View(), true);
        CreditEntry->Set_Text(OfferedCredits == 0 ? "" : std::to_string(OfferedCredits).c_str());
      }
      CreditEntryOpen = true;
      Enable_Controls(false);
      break;
    // Exit and cancel do the same: they send the cancel action, and the window stays open until
    // Deactivate is called.
    default: Send_Action(ACTION_CANCEL, 0); break;
  }
  return true;
}

bool PlayerTradeInterface::Parse_Credits(const std::string& text, uint64_t limit, uint32_t& amount) {
  // The largest 64-bit value has 20 digits. A 20-digit number can still be too large, which
  // from_chars reports below. The digit test refuses "-5" and " 12", while "007" gives 7.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // The offer travels in a signed 32-bit field: anything larger would reach the partner negative.
  if (value > limit || value > uint64_t(INT32_MAX)) return false;
  // Written only on success, so the caller's amount is untouched after false. The limit itself
  // passes: with 5000, "5000" is taken and "5001" is not.
  amount = uint32_t(value);
  return true;
}

// Closes the popup whatever the answer was. A refused amount sends nothing and leaves the standing
// offer; "0" is a valid amount and takes the offered credits back.
void PlayerTradeInterface::Take_Credit_Entry(bool confirmed, const std::string& text) {
  if (confirmed && Session != nullptr) {
    // The player's credits and the standing offer together bound a new offer (in 64 bits: no wrap).
    const uint64_t limit = uint64_t(Session->Get_Money()) + uint64_t(OfferedCredits);
    // With 300 credits and a standing offer of 200 the limit is 500, so the new offer may be
    // larger than the 300.
    uint32_t amount = 0;
    if (Parse_Credits(text, limit, amount)) {
      OfferedCredits = amount;
      Send_Action(ACTION_CREDITS, int32_t(amount));
      Refresh_Credits();
    }
  }
  if (CreditEntry != nullptr && CreditEntry->Window() != nullptr && CreditEntry->Window()->Is_Active())
    CreditEntry->Window()->Deactivate();
  CreditEntryOpen = false;
  Enable_Controls(true);
}

void PlayerTradeInterface::Check_Credit_Entry() {
  if (!CreditEntryOpen || CreditEntry == nullptr) return;
  const int32_t result = CreditEntry->Get_Result();
  // Without an answer the next update asks again. Take_Credit_Entry clears CreditEntryOpen, so an
  // answer is taken once.
  if (result == TextEntryPopup::RESULT_OPEN) return;
  Take_Credit_Entry(result == TextEntryPopup::RESULT_CONFIRMED, CreditEntry->Get_Text());
}

// The partner's flag is asked for only when the player's own offer did not change. Nothing is
// missed, as Refresh_Credits rewrites all three amounts in both cases.
void PlayerTradeInterface::Check_Offer() {
  if (Session == nullptr) return;
  if (Session->Take_Offer_Changed()) {
    Send_Action(ACTION_OFFER_CHANGED, 0);
    Refresh_Credits();
  } else if (Session->Take_Partner_Money_Changed()) {
    Refresh_Credits();
  }
}

// The middle amount is the window's own OfferedCredits; the other two are read from the session.
void PlayerTradeInterface::Refresh_Credits() {
  if (Session == nullptr) return;
  Show_Text("CREDITS_TRADE00", std::to_string(Session->Get_Money()));
  Show_Text("CRED1_TRADE00", std::to_string(OfferedCredits));
  Show_Text("CRED2_TRADE00", std::to_string(Session->Get_Trade_Money(Session->Get_Trade_Partner())));
}

// Buttons and offer panels switch together, so the offers are out of reach while the credit popup
// is open. The Is_Active tests keep a repeated call from activating or deactivating a panel twice.
void PlayerTradeInterface::Enable_Controls(bool on) {
  ControlsEnabled = on;
  for (uint32_t command = COMMAND_EXIT; command <= COMMAND_CREDITS; ++command) Set_Button_Enabled(command, on);
  for (InterfaceClass* panel : {OwnPanel, PartnerPanel}) {
    if (panel == nullptr) continue;
    if (on && !panel->Is_Active()) panel->Activate();
    if (!on && panel->Is_Active()) panel->Deactivate();
  }
}

// Shares its line with Set_Confirmed, and the later call wins: Set_Awaiting(false) after
// Set_Confirmed(true) blanks the line although Confirmed stays true.
void PlayerTradeInterface::Set_Awaiting(bool on) {
  Awaiting = on;
  Show_Text(CONFIRM_LINE, on ? "Awaiting Trade Confirmation" : "");
}

void PlayerTradeInterface::Set_Confirmed(bool on) {
  Confirmed = on;
  Show_Text(CONFIRM_LINE, on ? "Trade has been confirmed" : "");
}

void PlayerTradeInterface::Trade_Completed() {
  Show_Text(CONFIRM_LINE, "Trading has successfully completed.");
  CloseTimer = CLOSE_SECONDS;
  // Nothing more can be confirmed or cancelled in a finished trade.
  Enable_Controls(false);
}
