/*
 * Carries out the dialogs' requests on the running game session. Most calls go straight to the
 * space client, while sounds, options and key bindings go to their own classes. The factory at the
 * end is the only way to get the object from outside and refuses a null client, so the methods use
 * the client without testing it.
 */
#include "app/Client/options/option_services.h"

#include "Qflib/wwstring.h"
#include "app/Audio/sound_library.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"

namespace {

// Holds the client as a plain pointer, so the client must outlive every dialog that shares these
// services.
class SessionOptionServices : public OptionServices {
 public:
  explicit SessionOptionServices(SpaceClientClass* client) : Client(client) {}
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  bool Send_Packet(PacketClass* packet) override { return Client->Send_Packet(packet); }
  void Add_Chat_Message(int32_t type, const char* text) override { Client->Add_Chat_Message(type, text, false); }
  bool In_Starbase_View() override { return Client->In_Starbase_View(); }
  int32_t Get_Request_Player_ID() override { return Client->Get_Request_Player_ID(); }
  int32_t Get_Second_Object_ID() override { return Client->Get_Second_Object_ID(); }
  void Log_Off(int32_t kind) override { Client->Log_Off(kind); }
  // False also when there is no options object to save.
  bool Save_Options() override {
    OptionsClass* options = OptionsClass::Get_Instance();
    return options != nullptr && options->Save();
  }
  // The session's main view keeps and applies the graphics options (the display's gamma, the texture
  // detail, the budgets, the Doppler switch), also while another view, a starbase's, is the one shown:
  // what the player accepted there is in force at once, not lost until the session ends.
  void Reapply_Graphics() override {
    // Does nothing when the session's main view is missing or is not a MainView.
    if (auto* view = dynamic_cast<MainView*>(Client->Peek_Main_View())) {
      view->Read_Graphics_Options();
      view->Apply_Graphics_Options();
    }
  }
  void Show_Cursor(bool shown) override {
    SoftwareMouseClass* mouse = Client->Peek_Software_Mouse();
    if (mouse == nullptr) return;
    if (shown) mouse->Show();
    else mouse->Hide();
  }
  ControlKeysManager* Find_Key_Manager() override { return ControlKeysManager::Find_Instance(Client); }
  // On false the caller's name is left unchanged.
  bool Get_Target_Player_Name(std::string& name) override {
    ClientObjectClass* target = Client->Get_Target();
    if (target == nullptr || target->Get_Object_Kind() != 1) return false;
    StringClass text;
    target->Get_Name(text);
    // Copies the characters, since the temporary string ends with this call.
    name = text.Peek_Buffer();
    return true;
  }
  // The type is also the key under which Take_Dialog_Result and Close_Dialog later address the
  // box.
  bool Show_Dialog(const char* type, const char* text) override {
    DialogBoxClass* box = Dialog_Box();
    if (box == nullptr) return false;
    box->Show(type, false, text, 320, false, false);
    return true;
  }
  uint32_t Take_Dialog_Result(const char* type) override {
    DialogBoxClass* box = Dialog_Box();
    // 0 stands for a missing box as well as for no answer yet, so a caller that polls cannot tell
    // them apart.
    return box != nullptr ? box->Take_Result(type) : 0;
  }
  void Close_Dialog(const char* type) override {
    if (DialogBoxClass* box = Dialog_Box()) box->Close(type);
  }
  bool Get_Debug_Mode() override { return Client->Get_Debug_Mode(); }
  // Points into this object and is valid only as long as the services are.
  HudClientInterface* Get_Hud_Client() override { return &Hud; }

 private:
  // Asks the current view anew on each call, because the player can change views while a dialog is
  // open.
  DialogBoxClass* Dialog_Box() {
    UIViewClass* view = Client->Peek_Current_View();
    return view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
  }
  // Must stay declared before Hud: members are initialised in this order and Hud is built from
  // Client.
  SpaceClientClass* Client;
  SessionHudClient Hud{Client};
};

}  // namespace

std::shared_ptr<OptionServices> Make_Session_Option_Services(SpaceClientClass* client) {
  // Passing the null on lets Make_Option_Dialog refuse to build a window.
  if (client == nullptr) return nullptr;
  return std::make_shared<SessionOptionServices>(client);
}
