/*
 * Lets the player step through targets and shows the current one with its picture, panel, verb
 * menu and threat line. Clicks and wheel turns go through Step_Target to the finder, whose choice
 * is sent as a request; the display itself changes when Set_Target or Show_Target is called.
 * Set_Target also moves the relationship subscription to the new object, so the threat line's
 * colour follows later changes. Load_Layout makes the model, buttons, menu and text, and the other
 * methods test for parts that could not be made.
 */
#include "app/Client/hud/ui_scan.h"

#include "app/Audio/sound_library.h"
#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_mfdm.h"
#include "app/Client/hud/ui_verb.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkcommand.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* MODEL = "TSI08A";
constexpr uint32_t BUTTON_EVENTS = 85;
constexpr uint32_t BUTTON_FLAGS = 3;

}  // namespace

// ---- the target requests ----

ClientObjectClass* RequestTargetFinder::Target_Chosen(ClientObjectClass* object) {
  // Without a client the choice is still returned, but no packet goes out and RequestSent stays as
  // it was.
  if (Client == nullptr) return object;
  // An id of 0 asks for no target.
  RequestTargetPacketClass request(Client->Get_Player_ID(), object != nullptr ? object->Get_Game_ID() : 0);
  Client->Send_Packet(&request);
  RequestSent = true;
  return object;
}

ClientObjectClass* RequestTargetFinder::Target_Next() {
  // The search starts from the client's current target, or from null without a client; the three
  // methods below do the same.
  return Choose_Next(Client != nullptr ? Client->Get_Target() : nullptr);
}
ClientObjectClass* RequestTargetFinder::Target_Previous() {
  return Choose_Previous(Client != nullptr ? Client->Get_Target() : nullptr);
}
ClientObjectClass* RequestTargetFinder::Target_Next_Same_Mode() {
  return Choose_Next_Same_Mode(Client != nullptr ? Client->Get_Target() : nullptr);
}
ClientObjectClass* RequestTargetFinder::Target_Previous_Same_Mode() {
  return Choose_Previous_Same_Mode(Client != nullptr ? Client->Get_Target() : nullptr);
}

// ---- the scanner ----

ScannerInterface::ScannerInterface(ViewClass* view, const LayerClass& layer, SpaceClientClass* client,
                                   RequestTargetFinder* finder)
    : MFDInterface(view, nullptr, layer, 1, client), Finder(finder) {}

ScannerInterface::~ScannerInterface() {
  if (Is_Active()) Deactivate();
  // The signal map holds a pointer to this object, so the connection must end before the object
  // does. With no subscription the pointer is null and the call does nothing.
  Subscribe(Subscribed, false);
  if (VerbMenu != nullptr) {
    // The menu lets go of its object and its view before the reference is dropped.
    VerbMenu->Set_Object(nullptr);
    VerbMenu->Set_View(nullptr, false);
    VerbMenu->Release_Ref();
  }
  if (Mesh != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
      if (Mesh->Peek_Render_Obj() != nullptr) fonts->Remove_Render_Object_Texts(Mesh->Peek_Render_Obj());
    Mesh->Remove_From_Scene();
    delete Mesh;
  }
}

void ScannerInterface::Load_Layout() {
  // A second call keeps the first layout, as a new mesh would replace the pointer to the old one.
  if (Mesh != nullptr) {
    G_Assert_Failed("!UIMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Mesh = new UIMeshClass(MODEL, 8);
  RenderObjClass* model = Mesh->Peek_Render_Obj();
  // The mesh pointer stays set here although it has no model, which is why Activate and the
  // destructor test the model too.
  if (model == nullptr) {
    G_Assert_Failed("UIMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  model->Set_Position(Vector3(248.0f, -162.0f, 0.0f));
  Set_Model(model);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(model);

  const char* names[2] = {"PREV_TARGET", "NEXT_TARGET"};
  SubObjectButtonClass** buttons[2] = {&PrevButton, &NextButton};
  for (int i = 0; i < 2; ++i) {
    RenderObjClass* part = model->Get_Sub_Object_By_Name(names[i]);
    if (part == nullptr) {
      G_Assert_Failed("robj", TESS_SOURCE_NAME, __LINE__);
      // A missing part leaves that button null and the other one is still made.
      continue;
    }
    *buttons[i] = new SubObjectButtonClass(part, Get_Layer(), BUTTON_EVENTS, BUTTON_FLAGS);
    part->Release_Ref();
    (*buttons[i])->Set_Tool_Tip("UI_SCAN", names[i]);
    Add_Gadget(*buttons[i], i == 0 ? CMD_PREV_TARGET : CMD_NEXT_TARGET);
  }

  VerbMenu = new VerbInterface(Get_View(), Mesh, Get_Layer(), Peek_Client());
  VerbMenu->Load_Layout();
  if (Get_View() != nullptr) VerbMenu->Set_View(Get_View(), false);

  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) ThreatText = fonts->Get_Text("MFD_CON", model);
  if (ThreatText != nullptr) {
    int level = model->Get_Sort_Level();
    if (level == 0) {
      if (RenderObjClass* frame = model->Get_Sub_Object_By_Name("FRAME_SELECT")) {
        level = frame->Get_Sort_Level();
        frame->Release_Ref();
      }
    }
    // The text gets one level less than the model or its frame, and 8 when that would be 1 or
    // lower. A frame level of 4 gives 3, while 2 would give 1 and so becomes 8.
    level -= 1;
    ThreatText->Set_Sort_Level(level > 1 ? level : 8);
    // The line stays hidden until Show_Threat has something to say.
    ThreatText->Set_Hidden(true);
  }

  MFDInterface::Load_Layout();
  // The monitors are added after Set_Model, because the picture monitor looks for its viewport
  // part in the owner's model while it is being constructed.
  Add_Monitor(std::make_unique<MFDTargetMonitorClass>(this));
  Add_Monitor(std::make_unique<MFDContextMonitorClass>(this));
}

void ScannerInterface::Activate() {
  if (Is_Active()) return;
  // A mesh whose model is already in a scene is not added a second time.
  if (Mesh != nullptr && Mesh->Peek_Render_Obj() != nullptr && Mesh->Peek_Render_Obj()->Peek_Scene() == nullptr)
    Mesh->Add_To_Scene(Get_Layer().Peek_Scene());
  MFDInterface::Activate();
}

void ScannerInterface::Deactivate() {
  if (!Is_Active()) return;
  if (Mesh != nullptr) Mesh->Remove_From_Scene();
  MFDInterface::Deactivate();
}

void ScannerInterface::Update() {
  // The next button is asked first, and the result is null when the mouse is over neither.
  SubObjectButtonClass* shown = NextButton != nullptr && (NextButton->Get_State() & GADGET_STATE_UNDER_MOUSE) ? NextButton
                                : PrevButton != nullptr && (PrevButton->Get_State() & GADGET_STATE_UNDER_MOUSE) ? PrevButton
                                                                                                              : nullptr;
  if (shown != nullptr) {
    // The count in the tool tip is renewed on each update while the mouse is over a button, and is
    // 0 without a radar.
    RadarSystemClass* radar = RadarSystemClass::Find_For_Client(Peek_Client());
    shown->Set_Tool_Tip("UI_SCAN", shown == NextButton ? "NEXT_TARGET" : "PREV_TARGET",
                        {(long long)(radar != nullptr ? radar->Get_Shown_Count() : 0)});
  }
  // A level that reaches the target after the threat line came (or changes) shows there as on its edge
  // label.
  int32_t level = 0;
  ClientObjectClass* target = Get_Target();
  if (ShowsLevel && ThreatText != nullptr && target != nullptr && target->Get_Combat_Level(level) && level != ShownLevel) {
    ThreatText->Change_Text_Printf(0, "Combat Level %d", level);
    // Remembered so that the text is written once per change: a line at 10 whose target reports 12
    // is rewritten now and left alone on the next update.
    ShownLevel = level;
  }
  if (Mesh != nullptr) Mesh->Update();
  MFDInterface::Update();
}

bool ScannerInterface::Handle_Command(uint32_t command) {
  if (command != CMD_PREV_TARGET && command != CMD_NEXT_TARGET) return MFDInterface::Handle_Command(command);
  // A button keeps the finder's mode unless Shift, Ctrl or Alt is held.
  const bool keep_mode = !Input_Is_Key_Down(16) && !Input_Is_Key_Down(17) && !Input_Is_Key_Down(18);
  return Step_Target(command == CMD_NEXT_TARGET, keep_mode);
}

bool ScannerInterface::Handle_Wheel(const InputEvent& event) {
  if (event.Code != EVENT_WHEEL_NEXT && event.Code != EVENT_WHEEL_PREVIOUS) return false;
  // The wheel takes its modifier from the event's flags, where the buttons ask for the current key
  // state. The finder's mode is kept while the bit is clear.
  return Step_Target(event.Code == EVENT_WHEEL_NEXT, (event.Flags & 2048) == 0);
}

// True means that the finder was asked, not that it found a target. False comes back just when the
// client or the finder is missing, and then no sound is played.
bool ScannerInterface::Step_Target(bool next, bool keep_mode) {
  if (Peek_Client() == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Finder == nullptr) {
    Fail_If_Reported("!ts", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  SoundLibraryClass::Play_Sound("ButtonClick02.wav", 2);
  // The returned object is ignored, since the display waits for a call to Set_Target.
  if (next) keep_mode ? Finder->Target_Next_Same_Mode() : Finder->Target_Next();
  else keep_mode ? Finder->Target_Previous_Same_Mode() : Finder->Target_Previous();
  return true;
}

void ScannerInterface::Clear_Target_Request() {
  if (Finder == nullptr) {
    Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Finder->Clear_Target();
}

// Follows one object at a time: the old one must be disconnected before a new one is connected, or
// Subscribed would lose track of it. Null is ignored, so callers need not test for a missing old
// or new target. Subscriptions counts connections less disconnections.
void ScannerInterface::Subscribe(ClientObjectClass* object, bool on) {
  if (object == nullptr) return;
  if (on) {
    Get_Global_Signal_Map().Connect<ClientObjectClass>(object, this, &ScannerInterface::On_Relationship_Change);
    Subscribed = object;
    ++Subscriptions;
  } else {
    Get_Global_Signal_Map().Disconnect<ClientObjectClass>(object, this, &ScannerInterface::On_Relationship_Change);
    Subscribed = nullptr;
    --Subscriptions;
  }
}

void ScannerInterface::Set_Target(ClientObjectClass* object) {
  // NO_TARGET_SILENT is a marker and not a real object, so it must not be subscribed to or given
  // to the menu. The base class gets the value as it came and can tell the two cases apart.
  ClientObjectClass* plain = object == NO_TARGET_SILENT ? nullptr : object;
  // Setting the same target again leaves the threat line and the subscription untouched.
  if (plain == Get_Target()) return;
  ShowsLevel = false;  // the threat line's level was the old target's
  Subscribe(Subscribed, false);
  MFDInterface::Set_Target(object);
  Subscribe(plain, true);
  // Reads the target back through Get_Target, so it has to follow the base class's Set_Target.
  Update_Threat_Colour();
  if (VerbMenu != nullptr) VerbMenu->Set_Object(plain);
}

void ScannerInterface::On_Relationship_Change(PlayerObjectRelationshipChangeEvent* /*event*/, ClientObjectClass* sender) {
  // A signal from an object that is no longer the target must not recolour the current target's
  // line.
  if (sender != Get_Target()) {
    G_Assert_Failed("object != Peek_Object()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Update_Threat_Colour();
}

void ScannerInterface::Show_Target(ClientObjectClass* object, const char* threat, const char* sound, int32_t level) {
  // The target goes first: Set_Target clears ShowsLevel, and would undo what Show_Threat sets.
  Set_Target(object);
  Show_Threat(object, threat, sound, level);
}

void ScannerInterface::Show_Threat(ClientObjectClass* object, const char* text, const char* sound, int32_t level) {
  if (ThreatText == nullptr) return;
  if (object == nullptr) {
    ThreatText->Set_Hidden(true);
    return;
  }
  ShowsLevel = false;
  if (text != nullptr && *text != '\0') {
    ThreatText->Restart_Effects(2);
    ThreatText->Set_Hidden(false);
    // A level of 0 or more replaces the given text altogether: with level 5 and a target that
    // holds 7, the line reads "Combat Level 7". A negative level shows the text as given.
    if (level >= 0) {
      // The level the target holds, when the server has told one, as its edge label names it; the
      // level named with the threat otherwise.
      object->Get_Combat_Level(level);
      ThreatText->Change_Text_Printf(0, "Combat Level %d", level);
      ShowsLevel = true;
      ShownLevel = level;
    } else {
      ThreatText->Change_Text(text, 0);
    }
    // The sound belongs to a new threat text; hiding the line is silent.
    if (sound != nullptr && *sound != '\0') SoundLibraryClass::Play_Sound(sound, 2);
  } else {
    ThreatText->Set_Hidden(true);
    ThreatText->Restart_Effects(1);
  }
}

// Recolours the line for the current relationship, or hides it without a target. It does not
// unhide the line, which is left to Show_Threat.
void ScannerInterface::Update_Threat_Colour() {
  if (ThreatText == nullptr) return;
  ClientObjectClass* object = Get_Target();
  if (object == nullptr) {
    ThreatText->Set_Hidden(true);
    ThreatText->Restart_Effects(1);
    return;
  }
  if (Peek_Client() == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ThreatText->Set_Color(Get_Relationship_Colors(Peek_Client(), object).NotTarget.Color1);
}
