/*
 * Gives the social dialogs their common ground: requests to the session, buttons, texts, sliders
 * and text entry popups. Button and text setters record the wanted state in the maps Enabled,
 * Hidden and Texts first and then pass it to the gadget or font if there is one. The matching
 * getters read the maps, so they answer even without an interface mesh. Messages leave through the
 * chat panel's link, which is fetched again for each call.
 */
#include "app/Client/social/social_dialog.h"

#include <algorithm>
#include <cmath>

#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

// Returns null while no hook is set, so callers must be ready to go without a popup. Drop_Popup is
// the way to get rid of one.
TextEntryPopup* Create_Text_Entry_Popup(ViewClass* view, int32_t mode, int32_t max_length, bool name_format) {
  const ChatWorldHooks& hooks = Get_Chat_World_Hooks();
  if (hooks.Create_Text_Entry == nullptr) return nullptr;
  return hooks.Create_Text_Entry(view, mode, max_length, name_format);
}

SocialDialogBase::SocialDialogBase(ChatPanelInterface* panel)
    : ChatPanelBaseClass(panel != nullptr ? panel->Get_Key_Context() : nullptr), Panel(panel) {}

// For a dialog whose key context is not that of its panel; the other constructor asks the panel,
// and takes null without one.
SocialDialogBase::SocialDialogBase(ChatPanelInterface* panel, void* key_context)
    : ChatPanelBaseClass(key_context), Panel(panel) {}

ChatSessionLink* SocialDialogBase::Link() const { return Panel != nullptr ? Panel->Peek_Link() : nullptr; }

// Update runs after the base class has done its own step, once for each Think.
void SocialDialogBase::Think() {
  ChatPanelBaseClass::Think();
  Update();
}

void SocialDialogBase::Play(const char* sound) {
  if (ChatSessionLink* link = Link()) link->Play_Sound(sound);
}

// Without a link the failure is reported and nothing is sent. The packet lives on the stack, so it
// exists only until this call returns.
void SocialDialogBase::Send_Request(int32_t kind, const std::string& player, const std::string& channel,
                                    const std::string& text) {
  ChatSessionLink* link = Link();
  if (link == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ClientChatRequestPacketClass request(kind, link->Get_Request_Player_ID());
  request.PlayerName = player;
  request.ChannelName = channel;
  request.Text = text;
  link->Send_Packet(&request);
}

void SocialDialogBase::Send_Chat_Command(const std::string& text) {
  ChatSessionLink* link = Link();
  if (link == nullptr) {
    Fail_If_Reported("!client", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Carries the id of Get_Player_ID, whereas Send_Request uses the request player id.
  ClientChatPacketClass chat(link->Get_Player_ID(), text.c_str(), 3, nullptr);
  link->Send_Packet(&chat);
}

// Returns null without a mesh, but the command is still recorded as enabled, so Is_Button_Enabled
// does not depend on the button being there.
SubObjectButtonClass* SocialDialogBase::Add_Tip_Button(uint32_t command, const char* name, const char* section,
                                                       const char* key) {
  SubObjectButtonClass* button = InterfaceMesh != nullptr ? Add_Button(command, name, nullptr, section, key) : nullptr;
  Enabled[command] = true;
  return button;
}

void SocialDialogBase::Set_Button_Enabled(uint32_t command, bool on) {
  Enabled[command] = on;
  if (GadgetClass* gadget = Peek_Gadget_Of(command)) gadget->Set_Enabled(on);
}

void SocialDialogBase::Set_Button_Hidden(uint32_t command, bool hidden) {
  Hidden[command] = hidden;
  GadgetClass* gadget = Peek_Gadget_Of(command);
  // Only a render object gadget can be hidden this way; for another kind just the record changes.
  if (RenderObjGadgetClass* button = gadget != nullptr ? gadget->As_Render_Obj_Gadget() : nullptr) button->Set_Hidden(hidden);
}

void SocialDialogBase::Set_Tip(uint32_t command, const char* section, const char* key) {
  if (GadgetClass* gadget = Peek_Gadget_Of(command)) gadget->Set_Tool_Tip(section, key);
}

void SocialDialogBase::Mark_Line_Button(uint32_t command) {
  if (GadgetClass* gadget = Peek_Gadget_Of(command)) gadget->Set_State_Bits(LINE_BUTTON_BIT, true);
}

// The null check on the gadget is needed: with nothing under the mouse, a null result would
// otherwise match a missing gadget.
bool SocialDialogBase::Is_Mouse_Over(uint32_t command) const {
  GadgetClass* gadget = Peek_Gadget_Of(command);
  ViewClass* view = Get_View();
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  if (gadget == nullptr || manager == nullptr) return false;
  return manager->Find_Gadget_Under_Mouse(true, true) == gadget;
}

void SocialDialogBase::Unhighlight(uint32_t command) {
  GadgetClass* gadget = Peek_Gadget_Of(command);
  if (RenderObjGadgetClass* button = gadget != nullptr ? gadget->As_Render_Obj_Gadget() : nullptr) button->Unhighlight();
}

// A command never added or set counts as disabled. Is_Button_Hidden, in contrast, takes an unknown
// command as not hidden, so it counts as visible.
bool SocialDialogBase::Is_Button_Enabled(uint32_t command) const {
  auto it = Enabled.find(command);
  return it != Enabled.end() && it->second;
}

bool SocialDialogBase::Is_Button_Hidden(uint32_t command) const {
  auto it = Hidden.find(command);
  return it != Hidden.end() && it->second;
}

// Null without a font manager or a mesh; the text setters then keep the value in Texts alone.
FontSys* SocialDialogBase::Find_Text(const std::string& name) const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  return fonts != nullptr && InterfaceMesh != nullptr ? fonts->Get_Text(name.c_str(), InterfaceMesh) : nullptr;
}

void SocialDialogBase::Show_Text(const std::string& name, const std::string& text) {
  Texts[name].Text = text;
  if (FontSys* font = Find_Text(name)) font->Change_Text(text.c_str(), 0);
}

// Replaces the string through the mesh's text set, not through the single font object that
// Show_Text changes. Both record the text under the same name, so Get_Shown_Text returns whichever
// came last.
void SocialDialogBase::Show_Wrapped_Text(const std::string& name, const std::string& text) {
  Texts[name].Text = text;
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  TextSetClass* set = fonts != nullptr && InterfaceMesh != nullptr ? fonts->Find_Text_Set(InterfaceMesh) : nullptr;
  if (set != nullptr) set->Replace_String(name.c_str(), text.c_str());
}

void SocialDialogBase::Set_Text_Intensity(const std::string& name, float intensity) {
  Texts[name].Intensity = intensity;
  if (FontSys* font = Find_Text(name)) font->Set_Alpha_Factor(intensity);
}

void SocialDialogBase::Set_Text_Alt(const std::string& name, bool alt) {
  Texts[name].Alt = alt;
  if (FontSys* font = Find_Text(name)) font->Use_Alt_Font(alt ? 1 : 0);
}

void SocialDialogBase::Set_Text_Underline(const std::string& name, bool on) {
  Texts[name].Underline = on;
  if (FontSys* font = Find_Text(name)) font->Set_Underline(on);
}

std::string SocialDialogBase::Get_Shown_Text(const std::string& name) const {
  auto it = Texts.find(name);
  return it == Texts.end() ? std::string() : it->second.Text;
}

// A name without an entry has full intensity, 1.0.
float SocialDialogBase::Get_Text_Intensity(const std::string& name) const {
  auto it = Texts.find(name);
  return it == Texts.end() ? 1.0f : it->second.Intensity;
}

bool SocialDialogBase::Is_Text_Underlined(const std::string& name) const {
  auto it = Texts.find(name);
  return it != Texts.end() && it->second.Underline;
}

bool SocialDialogBase::Is_Text_Alt(const std::string& name) const {
  auto it = Texts.find(name);
  return it != Texts.end() && it->second.Alt;
}

GadgetSlider* SocialDialogBase::Add_Model_Slider(uint32_t command) {
  GadgetSlider* slider = Add_Slider(command);
  // Bone index 0 is taken as no such bone. The slider is still returned then, but without Setup.
  if (InterfaceMesh != nullptr && InterfaceMesh->Get_Bone_Index("slider_00_min") != 0) slider->Setup(InterfaceMesh, false, 0);
  return slider;
}

// Turns the slider value into the first visible line. With 25 entries and 10 lines the last start
// is 15, so a value of 7.8 gives 7 and 20.3 gives 15. With 4 entries the limit would be -6; max
// raises it to 0, which also keeps the clamp range valid.
int SocialDialogBase::Slider_Line(GadgetSlider* slider, int count, int lines) {
  if (slider == nullptr) return 0;
  return std::clamp(static_cast<int>(std::floor(slider->Get_Value())), 0, std::max(0, count - lines));
}

// For an unchanged view the activate flag is ignored too. The call names the base class, so an
// override of Set_View is not entered from here.
void SocialDialogBase::Set_View_If_Changed(ViewClass* view, bool activate) {
  if (view != Get_View()) ChatPanelBaseClass::Set_View(view, activate);
}

// Moves the popup's window without activating it; a null view detaches it.
void SocialDialogBase::Move_Popup(TextEntryPopup* popup, ViewClass* view) {
  if (popup != nullptr && popup->Window() != nullptr) popup->Window()->Set_View(view, false);
}

// Closes in a fixed order: deactivate while the view is still attached, detach, then delete. The
// pointer is taken by reference and set to null, so a second call with the same variable does
// nothing.
void SocialDialogBase::Drop_Popup(TextEntryPopup*& popup) {
  if (popup == nullptr) return;
  if (InterfaceClass* window = popup->Window()) {
    if (window->Is_Active()) window->Deactivate();
    window->Set_View(nullptr, false);
  }
  delete popup;
  popup = nullptr;
}

// A missing popup and a popup without a window both count as not active.
bool SocialDialogBase::Popup_Active(TextEntryPopup* popup) {
  return popup != nullptr && popup->Window() != nullptr && popup->Window()->Is_Active();
}
