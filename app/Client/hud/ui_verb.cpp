/*
 * Shows the verbs offered for one watched object as buttons on the scanner model and carries out
 * the one pressed. Set_Object subscribes with the verb manager under the object's id; the lists
 * that come back through Set_Verbs and Update_Verbs create or recode buttons, at most one per verb
 * type, and a press reaches Handle_Command with that type. Both update methods deactivate the menu
 * before they touch its buttons and then restore the earlier state. Changing or losing the object
 * drops the buttons and unsubscribes.
 */
#include "app/Client/hud/ui_verb.h"

#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/object_displays.h"
#include "app/shared/game_def_text.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pktime.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

constexpr uint32_t BUTTON_EVENTS = 85;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr const char* PLAIN_SOUND = "SR_scifielectronic40.wav";

std::string Action_Text(int32_t code) {
  char buffer[128];
  return Get_Game_Action_Text(buffer, sizeof buffer, uint32_t(code));
}

}  // namespace

// ---- the buttons ----

VerbButtonClass::VerbButtonClass(RenderObjClass* object, const LayerClass& layer, int32_t code)
    : MeshButtonGadgetClass(object, layer, BUTTON_EVENTS, BUTTON_FLAGS) {
  Set_Code(code);
}

void VerbButtonClass::Set_Code(int32_t code) {
  Code = code;
  // For Loot, type 3, the code 0x30000 has reason 0 and enables the button, while 0x3FFFF has
  // reason 0xFFFF and disables it.
  if (Verb_Reason(code) != 0) {
    Set_Enabled(false);
    Stop_Flashing();
    return;
  }
  Set_Enabled(true);
  if (Verb_Type(code) == VERB_LOOT) Flash_Once();
}

void VerbButtonClass::Flash_Once() {
  // The flag is not cleared again, so a Loot verb that is withdrawn and then offered on the same
  // button does not flash twice.
  if (FlashedOnce) return;
  FlashedOnce = true;
  Start_Flashing();
}

// ---- the menu ----

int VerbInterface::Watcher::On_Client_Object_Destroyed() {
  Owner->Set_Object(nullptr);
  return 0;
}

VerbInterface::VerbInterface(ViewClass* view, UIMeshClass* scan_mesh, const LayerClass& layer, SpaceClientClass* client)
    : InterfaceClass(view), ScanMesh(scan_mesh), Layer(layer), Client(client) {
  if (Manager() == nullptr) G_Assert_Failed("VerbMangerPtr", TESS_SOURCE_NAME, __LINE__);
}

VerbInterface::~VerbInterface() {
  Set_Object(nullptr);
  // Set_Object returns at once when no object is watched, so the buttons are dropped separately;
  // after a full clean-up this call finds an empty list.
  Drop_Buttons();
}

VerbManagerClass* VerbInterface::Manager() const {
  // Null without a client and also when the client's verb manager is of another type, so callers
  // test the result.
  return Client != nullptr ? dynamic_cast<VerbManagerClass*>(Client->Peek_Verb_Manager()) : nullptr;
}

ClientObjectClass* VerbInterface::Peek_Object() const { return static_cast<ClientObjectClass*>(ObjectWatcher.Peek_Object()); }

void VerbInterface::Activate() {
  if (!Is_Active()) InterfaceClass::Activate();
}

void VerbInterface::Deactivate() {
  if (Is_Active()) InterfaceClass::Deactivate();
}

void VerbInterface::Drop_Buttons() {
  RenderObjClass* scan = ScanMesh != nullptr ? ScanMesh->Peek_Render_Obj() : nullptr;
  for (VerbButtonClass* button : Buttons) {
    RenderObjClass* model = button->Get_Render_Object();
    if (model != nullptr) {
      // The extra reference keeps the model valid while both the scanner model and the gadget let
      // go of it.
      model->Add_Ref();
      if (scan != nullptr) scan->Remove_Sub_Object(model);
    }
    Remove_Gadget(button);
    if (model != nullptr) model->Release_Ref();
  }
  Buttons.clear();
}

void VerbInterface::Set_Object(ClientObjectClass* object) {
  ClientObjectClass* current = Peek_Object();
  if (object == current) return;
  if (current != nullptr) {
    Deactivate();
    Drop_Buttons();
    // The buttons' animations still waiting on their channel go with the buttons: else they would play
    // on the next object's buttons, before that object's own.
    if (ScanMesh != nullptr) {
      ScanMesh->Stop_Animations(-1);
      ScanMesh->Clear_Animations();
    }
    // The id subscribed to: a dying object no longer answers its own.
    if (VerbManagerClass* manager = Manager()) manager->Unsubscribe(SubscribedID, this);
  }
  // Everything tied to the old object is undone before the watcher moves on, since Peek_Object
  // reads from the watcher.
  ObjectWatcher.Observe(object);
  if (object == nullptr) return;
  if (!Buttons.empty()) {
    G_Assert_Failed("Buttons.empty()", TESS_SOURCE_NAME, __LINE__);
    Drop_Buttons();
  }
  SubscribedID = object->Get_Game_ID();
  if (VerbManagerClass* manager = Manager()) manager->Subscribe(SubscribedID, this);
  Activate();
}

void VerbInterface::Set_Verbs(const std::set<int32_t>& verbs) {
  const bool was_active = Is_Active();
  if (!was_active) G_Assert_Failed("is_active", TESS_SOURCE_NAME, __LINE__);
  Deactivate();
  // Codes come out of the set in ascending order, so new buttons are ordered by type: Land,
  // 0x20000, comes before Loot, 0x30000. Buttons whose types are missing from the list stay as
  // they are.
  for (int32_t code : verbs) Add_Or_Update_Verb(code);
  if (was_active) Activate();
}

void VerbInterface::Update_Verbs(const std::set<int32_t>& adds, const std::set<int32_t>& drops) {
  const bool was_active = Is_Active();
  Deactivate();
  for (int32_t code : drops) {
    VerbButtonClass* button = Find_Button(Verb_Type(code));
    if (button == nullptr) {
      G_Assert_Failed("vb", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    const int32_t reason = Verb_Reason(code);
    // A dropped verb keeps its button, disabled by a nonzero reason. Dropping Loot as 0x30000
    // gives 0x3FFFF, while 0x30005 keeps its reason 5.
    const int32_t dropped = Make_Verb(Verb_Type(code), reason == 0 || reason == 0xFFFF ? 0xFFFF : reason);
    button->Set_Code(dropped);
    Name_Button(button, dropped);
  }
  // Drops go first, so a type found in both sets ends with its added code.
  for (int32_t code : adds) Add_Or_Update_Verb(code);
  if (was_active) Activate();
}

VerbButtonClass* VerbInterface::Find_Button(int32_t type) const {
  // Compares types only, so a verb whose reason changed finds its existing button.
  for (VerbButtonClass* button : Buttons)
    if (Verb_Type(button->Get_Code()) == type) return button;
  return nullptr;
}

void VerbInterface::Name_Button(VerbButtonClass* button, int32_t code) {
  const std::string text = Action_Text(code);
  button->Set_Name(("UI_VERB_" + text).c_str());
  button->Set_Tool_Tip("UI_VERB", "STRING", {text.c_str()});
}

void VerbInterface::Add_Or_Update_Verb(int32_t code) {
  if (Is_Active()) G_Assert_Failed("!Is_Active()", TESS_SOURCE_NAME, __LINE__);
  const int32_t type = Verb_Type(code);
  VerbButtonClass* button = Find_Button(type);
  if (button == nullptr && int(Buttons.size()) < MAX_BUTTONS) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    // Built with reason 0, so the model's name depends on the type and not on why the verb may be
    // unavailable now.
    const std::string name = "vb_" + Action_Text(Make_Verb(type, 0));
    RenderObjClass* model = assets != nullptr ? assets->Create_Render_Obj(name.c_str()) : nullptr;
    if (model == nullptr && assets != nullptr) model = assets->Create_Render_Obj("vb_def");
    RenderObjClass* scan = ScanMesh != nullptr ? ScanMesh->Peek_Render_Obj() : nullptr;
    if (model == nullptr) {
      Fail_If_Reported("robj", TESS_SOURCE_NAME, __LINE__);
    } else if (scan == nullptr) {
      Fail_If_Reported("!scan_obj", TESS_SOURCE_NAME, __LINE__);
      model->Release_Ref();
    } else {
      char bone[16];
      // The index is the count before the new button joins: the third button hangs on button02.
      // The animation below is named after the push, so it subtracts one and gets 2 as well.
      std::snprintf(bone, sizeof bone, "button%02d", int(Buttons.size()));
      scan->Attach_To_Bone(model, bone);
      Make_Render_Obj_Unique(model, false);
      button = new VerbButtonClass(model, Layer, code);
      // Gives up the reference from Create_Render_Obj now that the model is attached and the
      // button has it.
      model->Release_Ref();
      Buttons.push_back(button);
      // The type serves as the gadget's id, and Handle_Command looks the button up by that type.
      Add_Gadget(button, uint32_t(type));
      button->Set_State_Bits(0x40, true);
      if (ScanMesh != nullptr) {
        char anim[96];
        std::snprintf(anim, sizeof anim, "%s.%s-%d", scan->Get_Name(), scan->Get_Name(), int(Buttons.size()) - 1);
        ScanMesh->Add_Indexed_Animation(0, int(Buttons.size()) - 1, anim, false, true, false, 0, -1);
      }
    }
  }
  // Still null when a sixth type arrives, when no model could be created or when the scanner has
  // no model; that verb is skipped.
  if (button == nullptr) {
    G_Assert_Failed("vb", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // A new button got this code in its constructor; for an existing one this call applies the new
  // reason.
  button->Set_Code(code);
  Name_Button(button, code);
}

bool VerbInterface::Handle_Command(uint32_t verb_type) {
  VerbButtonClass* button = Find_Button(int32_t(verb_type));
  if (button == nullptr) {
    G_Assert_Failed("vb", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const int32_t code = button->Get_Code();
  if (Verb_Type(code) != int32_t(verb_type)) {
    G_Assert_Failed("Verb_Type(verb) == (VerbEnum) event", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Client == nullptr) return false;
  // The reason for an unavailable verb is told in chat, and nothing is sent to the server.
  if (Verb_Reason(code) != 0) {
    Client->Add_Chat_Message(13, Action_Text(code).c_str());
    return false;
  }
  ClientObjectClass* object = Peek_Object();
  const int32_t player = Client->Get_Player_ID();
  const int32_t target = object != nullptr ? object->Get_Game_ID() : 0;
  auto action = [&](int8_t a, int32_t to) {
    ActionPacketClass packet(player, a, to, 0);
    Client->Send_Packet(&packet);
  };
  // A case may swap in another sound or set null for silence. Leaving the switch by break stops
  // the flashing and returns true, even where no request went out.
  const char* sound = PLAIN_SOUND;
  switch (verb_type) {
    case VERB_LAND:
      action(29, target);
      if (SessionCameraManager* cameras = Client->Peek_Camera_Manager()) cameras->Add_Request(8);
      Client->Camera_Target(3) = target;
      // The ship's warp effects rest while it lands, and its warp sounds and effect stop.
      if (ClientObjectClass* ship = Client->Get_Player_Object()) {
        Set_Warp_Effects_Suppressed(*ship, true);
        Stop_Looping_Effects(*ship);
      }
      sound = "Landing_Init";
      break;
    case VERB_LOOT:
      if (CockpitInterface* cockpit = Find_Cockpit(Client)) cockpit->Loot_Target();
      else Fail_If_Reported("!cockpit", TESS_SOURCE_NAME, __LINE__);
      break;
    case VERB_GROUP: action(11, target); break;
    case VERB_MESSAGE:
      Client->Talk_To_Target(false);
      sound = "message_1.wav";
      break;
    case VERB_TRADE: {
      // Refusing a trade with oneself still plays the plain sound, unlike the refusal to follow
      // oneself, which returns at once.
      if (object != nullptr && object->Get_Game_ID() == player) {
        Client->Add_Chat_Message(11, "Cannot trade with yourself.");
        break;
      }
      auto* main = dynamic_cast<MainView*>(Client->Peek_Main_View());
      InterfaceClass* trade = main != nullptr ? main->Peek_Windows().TradeWindow : nullptr;
      // In a starbase, without a trade window or with one already open, the press sends nothing
      // and stays silent.
      if (Client->In_Starbase_View() || trade == nullptr || trade->Is_Active()) {
        sound = nullptr;
        break;
      }
      action(20, target);
      break;
    }
    case VERB_TRACTOR: action(1, player); break;
    case VERB_DOCK:
      action(28, target);
      if (ClientObjectClass* ship = Client->Get_Player_Object()) Stop_Looping_Effects(*ship);
      sound = nullptr;
      break;
    case VERB_PROSPECT: action(18, target); break;
    case VERB_GATE:
      action(19, target);
      if (ClientObjectClass* ship = Client->Get_Player_Object()) Stop_Looping_Effects(*ship);
      break;
    case VERB_REGISTER: action(25, target); break;
    case VERB_JUMPSTART: action(26, target); break;
    case VERB_FOLLOW: {
      if (object != nullptr && object->Get_Game_ID() == player) {
        Client->Add_Chat_Message(11, "Cannot autofollow self.");
        return true;
      }
      MovePacketClass move(player, 12);
      Client->Send_Packet(&move);
      break;
    }
    default:
      G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
      return false;
  }
  if (sound != nullptr) SoundLibraryClass::Play_Sound(sound, 2);
  button->Stop_Flashing();
  return true;
}
