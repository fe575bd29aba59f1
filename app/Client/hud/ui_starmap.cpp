/*
 * Runs the map window, in which a star map and an optional galaxy map share one viewport, with
 * CurrentPIP pointing at the one in use. Load builds the model, buttons and help windows, and
 * Activate then attaches the maps to the viewport that Load made. Commands and the wheel mostly
 * just change state such as Large and ZoomCounter; Think turns that into resizing and zooming
 * frame by frame. The galaxy map is created, updated and zoomed through a table of hooks, so the
 * window also works with the star map alone.
 */
#include "app/Client/hud/ui_starmap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/hud/nav_list_builder.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/starmap_pip.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/input/input.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/models/hanim.h"

namespace {

// One table for all windows, created on first use so that it does not depend on the order in which
// globals are set up.
StarmapScreenHooks& Hooks() {
  static StarmapScreenHooks hooks;
  return hooks;
}

// Holds borrowed pointers to the windows that exist, oldest first. The constructor adds and the
// destructor removes, and Find_Shown_Starmap_PIP searches it.
std::vector<StarmapInterface*>& Live_Windows() {
  static std::vector<StarmapInterface*> windows;
  return windows;
}

constexpr uint32_t BUTTON_EVENT_MASK = 85;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr const char* BUTTON_NAMES[7] = {"EXIT", "SECTOR_BTTN", "RESIZE_BTTN", "QUESTION_BTTN", "CENTER_BTTN", "XYZ_BTTN", "LABEL_BTTN"};
// Speed of the resize animation: 30 ms advance it by 2 frames, and a full run from 0 to 59 takes
// 885 ms.
constexpr float FRAMES_PER_MS = 1.0f / 15.0f;

// Anything but MAP_STAR gets the galaxy text. Build_Help takes at most nine lines, which the
// galaxy list already fills.
const std::vector<const char*>& Help_Lines(int map) {
  static const std::vector<const char*> star = {
      "Starmap Click Controls:", "-Left click an object icon to select warp destination", "-Right click on map to center location",
      "-Right click an object icon to lock object to center", " ", "Starmap Drag Controls:", "-Left drag on map to pan map around",
      "-Right drag on map to zoom in and out"};
  static const std::vector<const char*> galaxy = {
      "Galaxy Map Click Controls:", "-Left click anywhere to zoom to a location", "-Right click anywhere to zoom out from a location",
      "-Right click on empty space to zoom full out", " ", "Starmap Drag Controls:", "-Left drag on map to pan map around",
      "-Right drag on map to zoom in and out", "-Left drag with CTRL button to rotate map"};
  return map == StarmapInterface::MAP_STAR ? star : galaxy;
}

float Option_Float(const char* name, float fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  OptionFloatRecord* record = options != nullptr ? options->Find_Float(name) : nullptr;
  return record != nullptr ? record->Value : fallback;
}

// Changes only an option that already exists; an unknown name is ignored. Nothing is saved here,
// the destructor does that once after both values.
void Write_Option_Float(const char* name, float value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (OptionFloatRecord* record = options != nullptr ? options->Find_Float(name) : nullptr) record->Value = value;
}

// The window's background between the bones "back_tl" and "back_br"; the wheel over it zooms the map.
class WheelBackGadget : public UIBackCornerGadgetClass {
 public:
  WheelBackGadget(RenderObjClass* model, StarmapInterface* owner) : UIBackCornerGadgetClass(model), Owner(owner) {}
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override {
    // The wheel event counts as used even if Handle_Wheel does not know its code. Other events go
    // on to the normal background handling.
    if (flags & GADGET_WHEEL) {
      Owner->Handle_Wheel(event.Code);
      return true;
    }
    return UIBackCornerGadgetClass::Fire_Event(event, x, y, flags);
  }

 private:
  StarmapInterface* Owner;
};

// Shift, control or alt held (the centre button's modifier).
bool Modifier_Held() {
  // These are the Windows virtual-key codes for the three keys, under names that do not clash with
  // the system's macros.
  constexpr int VK_SHIFT_KEY = 0x10, VK_CONTROL_KEY = 0x11, VK_ALT_KEY = 0x12;
  return Input_Is_Key_Down(VK_SHIFT_KEY) || Input_Is_Key_Down(VK_CONTROL_KEY) || Input_Is_Key_Down(VK_ALT_KEY);
}

}  // namespace

// Hands back a copy of the old table, so that a caller can put it back later.
StarmapScreenHooks Set_Starmap_Screen_Hooks(const StarmapScreenHooks& hooks) {
  const StarmapScreenHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

const StarmapScreenHooks& Get_Starmap_Screen_Hooks() { return Hooks(); }

HookSlotTable Starmap_Screen_Hook_Slots() {
  // Static because the returned table refers to these slots after the call has ended.
  static const std::array slots = {
      TESS_HOOK_MEMBER(StarmapScreenHooks, Get_Starmap_Screen_Hooks(), Create_Galaxy_Map_PIP, Client),
      TESS_HOOK_MEMBER(StarmapScreenHooks, Get_Starmap_Screen_Hooks(), Update_Galaxy_Map_PIP, Client),
      TESS_HOOK_MEMBER(StarmapScreenHooks, Get_Starmap_Screen_Hooks(), Zoom_Galaxy_Map_PIP, Client),
  };
  return slots;
}

// A value outside 0 to 59 is replaced by its default, not moved to the nearest limit. Writing the
// test as "not within" also catches NaN, for which every comparison is false. Values in the wrong
// order are swapped: 40 and 10 become 10 and 40.
void StarmapInterface::Clamp_Frames(float& min_frame, float& max_frame) {
  if (!(min_frame >= 0.0f && min_frame <= 59.0f)) min_frame = DEFAULT_MIN_FRAME;
  if (!(max_frame >= 0.0f && max_frame <= 59.0f)) max_frame = DEFAULT_MAX_FRAME;
  if (min_frame > max_frame) std::swap(min_frame, max_frame);
}

StarmapInterface::StarmapInterface(SpaceClientClass* client, PDAInterface* pda)
    : InterfaceClass(static_cast<void*>(client)), Client(client), PDA(pda), Hud(client) {
  StarPIP = std::make_unique<StarmapPIPClass>(client, &Hud);
  // Without this hook GalaxyPIP stays empty, which the rest of the class has to allow for.
  if (Hooks().Create_Galaxy_Map_PIP != nullptr) GalaxyPIP.reset(Hooks().Create_Galaxy_Map_PIP(client, &Hud));
  CurrentPIP = StarPIP.get();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FONT_FILE);
  // The saved options may hold anything, so both frames go through Clamp_Frames before use.
  MinFrame = Option_Float("Starmap_MinFrame", DEFAULT_MIN_FRAME);
  MaxFrame = Option_Float("Starmap_MaxFrame", DEFAULT_MAX_FRAME);
  Clamp_Frames(MinFrame, MaxFrame);
  CurrentFrame = MaxFrame;
  Live_Windows().push_back(this);
}

// Takes things apart from the outside in: first off the list of windows, then off the screen, then
// the maps, and the model last. The maps go before the model because they are attached to a gadget
// made from it.
StarmapInterface::~StarmapInterface() {
  auto& windows = Live_Windows();
  // Done first so that Find_Shown_Starmap_PIP cannot return a map from a window that is being
  // destroyed.
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  // Has to come while the maps still exist, since Deactivate calls into StarPIP without a check.
  if (Is_Active()) Deactivate();
  Write_Option_Float("Starmap_MinFrame", MinFrame);
  Write_Option_Float("Starmap_MaxFrame", MaxFrame);
  if (OptionsClass* options = OptionsClass::Get_Instance()) options->Save();
  if (StarPIP && StarPIP->Is_Attached()) StarPIP->Detach();
  if (GalaxyPIP && GalaxyPIP->Is_Attached()) GalaxyPIP->Detach();
  StarPIP.reset();
  GalaxyPIP.reset();
  // Needs the Help entries, so it comes before the loop that clears them.
  Hide_Help();
  for (int map = 0; map < 2; ++map) {
    if (Help[map]) Help[map]->Clear(true);
    Help[map] = nullptr;
    for (FontSys*& text : HelpTexts[map])
      if (text != nullptr) text->Release_Ref(), text = nullptr;
  }
  if (DestinationText != nullptr) DestinationText->Release_Ref();
  if (SectorText != nullptr) SectorText->Release_Ref();
  for (RenderObjClass* marker : {ResizeUp, ResizeDown})
    if (marker != nullptr) marker->Release_Ref();
  if (Animation != nullptr) Animation->Release_Ref();
  if (FramePart != nullptr) FramePart->Release_Ref();
  if (Model != nullptr) {
    // The font manager files these texts under the model, so they are removed while the model is
    // still held.
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Model);
    Remove_Render_Object(Model);
    Model->Release_Ref();
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FONT_FILE);
}

// Searches from the newest window back and skips those of other clients or with the star map not
// on show. A null client finds nothing.
StarmapPIPClass* StarmapInterface::Find_Shown_Starmap_PIP(const SpaceClientClass* client) {
  const auto& windows = Live_Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (client != nullptr && (*it)->Client == client)
      if (StarmapPIPClass* pip = (*it)->Get_Starmap_PIP(true)) return pip;
  return nullptr;
}

// Only a missing model makes this fail. Other missing parts are reported and left out, so later
// code checks Frame, the texts and the buttons for null.
bool StarmapInterface::Load() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj(MODEL) : nullptr;
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Add_Render_Object(Model);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) {
    fonts->Add_Render_Object_Texts(Model);
    // The window keeps its own reference to each (released in the destructor); the manager keeps its.
    DestinationText = fonts->Get_Text("DESTINATION_TSI26A", Model);
    SectorText = fonts->Get_Text("SYSTEM_TSI26A", Model);
    for (FontSys* text : {DestinationText, SectorText})
      if (text != nullptr) text->Add_Ref();
  }
  FAIL_IF(!DestinationText);
  FAIL_IF(!SectorText);
  // The map's rectangle runs between the window's bones "tl" and "br", which the window's animation
  // moves; the part "frame" is the map's backdrop.
  FramePart = Model->Get_Sub_Object_By_Name("frame");
  // Bone index 0 counts as missing. Without the viewport Frame stays null, and Activate then
  // attaches no map.
  if (FramePart != nullptr && Model->Get_Bone_Index("tl") > 0 && Model->Get_Bone_Index("br") > 0) {
    Frame = new SubObjectGadgetClass(Model, 0);
    Add_Gadget(Frame, 0, false);
  } else {
    Fail_If_Reported("!Viewport", TESS_SOURCE_NAME, __LINE__);
  }
  // No null check is needed here: a model was created, so the asset manager exists.
  Animation = assets->Get_HAnim(ANIMATION);
  FAIL_IF(!Animation);
  // Both markers are kept with the references from this lookup, which the destructor releases.
  ResizeUp = Model->Get_Sub_Object_By_Name("RESIZE_UP");
  ResizeDown = Model->Get_Sub_Object_By_Name("RESIZE_DOWN");
  // Button i sends command i + 1, so the order of BUTTON_NAMES must match the command numbers.
  // Think depends on this too when it finds the label button at COMMAND_LABEL - 1.
  for (int i = 0; i < 7; ++i) {
    RenderObjClass* part = Model->Get_Sub_Object_By_Name(BUTTON_NAMES[i]);
    if (part == nullptr) {
      Fail_If_Reported("!button", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    Make_Render_Obj_Unique(part, false);
    Buttons[i] = new SubObjectButtonClass(part, BUTTON_EVENT_MASK, BUTTON_FLAGS);
    // Gives back the reference from the lookup, now that the button has been built on the part.
    part->Release_Ref();
    Add_Gadget(Buttons[i], uint32_t(i + 1));
  }
  Retitle_Tooltips();
  Background = new WheelBackGadget(Model, this);
  Add_Gadget(Background, COMMAND_BACKGROUND);
  Background->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
  // Replaces the constructor's MaxFrame: the window opens at the small end, the frame Think aims
  // for while Large is off.
  CurrentFrame = MinFrame;
  Set_Frame(CurrentFrame);
  Place_Current_PIP();
  Build_Help(MAP_STAR);
  Build_Help(MAP_GALAXY);
  return true;
}

// Makes one help window with a left-aligned text element for each line. HelpTexts keeps the text
// pointers so that the destructor can release them.
void StarmapInterface::Build_Help(int map) {
  Help[map] = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_WINDOW"));
  const std::vector<const char*>& lines = Help_Lines(map);
  for (size_t i = 0; i < lines.size() && i < 9; ++i) {
    FontSys* text = new FontSys("STARMAP_HOW_TO", nullptr, lines[i]);
    HelpTexts[map][i] = text;
    Help[map]->Add_Element(RefPtr<DynamicWindowBase>::Adopt(new DynamicWindowElement(text, DWF_ALIGN_LEFT)), int(i));
  }
  Help[map]->Set_Sort_Level(2);
}

DynamicWindowClass* StarmapInterface::Peek_Help_Window(int map) const { return map == 0 || map == 1 ? Help[map].Peek() : nullptr; }

// HelpShown is the map whose help is on the screen, or -1 for none, so calling this with nothing
// shown does no harm.
void StarmapInterface::Hide_Help() {
  if (HelpShown >= 0 && Help[HelpShown]) Help[HelpShown]->Remove_From_Scene();
  HelpShown = -1;
}

// Manual mode means the animation stands at exactly this frame until the next call. The viewport's
// corner bones move with it, so callers follow up with Place_Current_PIP.
void StarmapInterface::Set_Frame(float frame) {
  CurrentFrame = frame;
  if (Model != nullptr && Animation != nullptr) Model->Set_Animation(Animation, frame, RenderObjClass::ANIM_MODE_MANUAL);
}

// Does nothing until Activate has attached the map; Think and Show_Map call it whenever the
// rectangle may have changed.
void StarmapInterface::Place_Current_PIP() {
  if (CurrentPIP != nullptr && Frame != nullptr && CurrentPIP->Is_Attached()) CurrentPIP->Place_Viewport(Frame);
}

void StarmapInterface::Update_Resize_Markers() {
  if (ResizeUp != nullptr) ResizeUp->Set_Hidden(Large);
  if (ResizeDown != nullptr) ResizeDown->Set_Hidden(!Large);
}

// The tooltip section depends on the current map, so this must be called after CurrentPIP changes.
void StarmapInterface::Retitle_Tooltips() {
  const char* section = CurrentPIP == StarPIP.get() ? "UI_STARMAP" : "UI_GALAXYMAP";
  for (int i = 0; i < 7; ++i)
    if (Buttons[i] != nullptr) Buttons[i]->Set_Tool_Tip(section, BUTTON_NAMES[i]);
}

// Acts on whatever CurrentPIP is at the time of the call. Switching on also sets the backdrop,
// slightly see-through at 0.8 for the star map and solid for the galaxy map; switching off leaves
// it alone.
void StarmapInterface::Set_PIP_Active(bool on) {
  if (CurrentPIP == nullptr) return;
  LocalInterfaceSort sort(this);
  if (on && FramePart != nullptr) Set_Render_Obj_Opacity(FramePart, CurrentPIP == StarPIP.get() ? 0.8f : 1.0f);
  CurrentPIP->Activate(on);
}

// Both maps are attached to the same viewport but only the current one is switched on, so Show_Map
// can later change over without attaching anything.
void StarmapInterface::Activate() {
  if (Frame != nullptr) {
    StarPIP->Attach(this, Frame, COMMAND_VIEWPORT);
    if (GalaxyPIP) GalaxyPIP->Attach(this, Frame, COMMAND_VIEWPORT);
  }
  InterfaceClass::Activate();
  Set_PIP_Active(true);
  Update_Resize_Markers();
  // Forced, because the name may have been set while the window was closed and would no longer
  // count as changed.
  Update_Sector_Name(true);
}

// The current map is switched off before both are detached from the viewport.
void StarmapInterface::Deactivate() {
  Hide_Help();
  InterfaceClass::Deactivate();
  if (CurrentPIP != nullptr) CurrentPIP->Activate(false);
  StarPIP->Detach();
  if (GalaxyPIP) GalaxyPIP->Detach();
}

// MAP_GALAXY gives false when there is no galaxy map; without that check two null pointers could
// compare equal.
bool StarmapInterface::Is_Showing(int map) const {
  if (map == MAP_STAR) return CurrentPIP == StarPIP.get();
  if (map == MAP_GALAXY) return GalaxyPIP && CurrentPIP == GalaxyPIP.get();
  G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  return false;
}

// Returns true if the wanted map is the current one afterwards, even if it already was. A missing
// galaxy map is reported and leaves the current map in place.
bool StarmapInterface::Show_Map(int map) {
  if (map != MAP_STAR && map != MAP_GALAXY) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  MapPIPClass* wanted = map == MAP_STAR ? static_cast<MapPIPClass*>(StarPIP.get()) : GalaxyPIP.get();
  if (wanted == nullptr) {
    Fail_If_Reported("!GalaxyMapPIP", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (wanted == CurrentPIP) return true;
  // In a closed window only the pointer changes, and the next Activate switches the new map on.
  const bool was_active = CurrentPIP != nullptr && CurrentPIP->Is_Active();
  // Must come before CurrentPIP changes, or it would switch off the new map and leave the old one
  // running.
  if (was_active) Set_PIP_Active(false);
  CurrentPIP = wanted;
  Retitle_Tooltips();
  if (was_active) {
    Set_PIP_Active(true);
    // The window may have been resized while this map was not the current one, so its viewport is
    // set afresh.
    Place_Current_PIP();
  }
  return true;
}

StarmapPIPClass* StarmapInterface::Get_Starmap_PIP(bool shown_only) const {
  if (!shown_only) return StarPIP.get();
  return Is_Active() && StarPIP->Is_Active() ? StarPIP.get() : nullptr;
}

// Returns true only when the text was really written, which Think takes as the sign of a new
// sector. Forcing skips the test for a change but not the one for a valid name.
bool StarmapInterface::Update_Sector_Name(bool force) {
  if (SectorText == nullptr) {
    Fail_If_Reported("!SectorFont", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Client == nullptr) {
    Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  PlayerRecordClass* aux = Client->Peek_Player_Record();
  if (aux == nullptr || aux->SectorName == nullptr) {
    Fail_If_Reported("!aux", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!aux->SectorName->Is_Valid()) return false;
  if (!force && !aux->SectorName->Is_Changed()) return false;
  SectorText->Change_Text(aux->SectorName->Get(), 0);
  return true;
}

// Shows the last stop of the route: with ids 12, 40 and 57 it names 57. An empty route counts as
// id 0 and clears the text, as does an object the client does not know.
bool StarmapInterface::Update_Destination() {
  if (!StarPIP->Is_Active() || DestinationText == nullptr) return false;
  const NavListClass* list = StarPIP->Get_Destination_List();
  const int32_t id = list != nullptr && !list->Ids().empty() ? list->Ids().back() : 0;
  // LastDestination keeps the object lookup and text change from running again while the route's
  // end stays the same.
  if (id == LastDestination) return false;
  ClientObjectClass* object = Client != nullptr && id != 0 ? Client->Find_Object(id) : nullptr;
  if (object == nullptr) {
    DestinationText->Change_Text("", 0);
  } else {
    AuxRecordNode* aux = object->Peek_Aux_Data();
    DeltaStringClass* name = aux != nullptr ? Find_Delta<DeltaStringClass>(aux, "Name") : nullptr;
    std::string text = "Dest: ";
    if (name != nullptr) text += name->Get();
    DestinationText->Change_Text(text.c_str(), 0);
  }
  LastDestination = id;
  return true;
}

void StarmapInterface::Zoom_Current(float amount) {
  if (CurrentPIP == StarPIP.get()) StarPIP->Zoom(amount);
  else if (CurrentPIP != nullptr && Hooks().Zoom_Galaxy_Map_PIP != nullptr) Hooks().Zoom_Galaxy_Map_PIP(CurrentPIP, amount);
}

// The per-frame step: texts first, then the resize animation, then any zoom that is waiting.
void StarmapInterface::Think() {
  // The star map is reset even while the galaxy map is showing, so it fits the new sector when the
  // player switches back.
  if (Update_Sector_Name(false)) StarPIP->Reset_Extents();
  const bool galaxy = CurrentPIP != nullptr && CurrentPIP != StarPIP.get();
  if (galaxy && Hooks().Update_Galaxy_Map_PIP != nullptr) Hooks().Update_Galaxy_Map_PIP(CurrentPIP);
  // The label button works for the star map only.
  if (Buttons[COMMAND_LABEL - 1] != nullptr) Buttons[COMMAND_LABEL - 1]->Set_Enabled(!galaxy);
  Update_Destination();
  const float elapsed = float(QF3D::Get_Frame_Time());
  const float target = Large ? MaxFrame : MinFrame;
  if (CurrentFrame != target) {
    const float step = elapsed * FRAMES_PER_MS;
    // Stopping at the target makes the "!=" test above come out equal in the end. From frame 10
    // towards 12, a 45 ms step of 3 gives 12, not 13.
    float next = CurrentFrame < target ? std::min(target, CurrentFrame + step) : std::max(target, CurrentFrame - step);
    Set_Frame(next);
    Place_Current_PIP();
  }
  // The counter's sign is the direction and its size the number of frames left to zoom; each pass
  // uses up one. Three wheel notches zoom for three frames, and a 20 ms frame zooms by 0.02.
  if (ZoomCounter != 0) {
    const bool in = ZoomCounter >= 1;
    ZoomCounter += in ? -1 : 1;
    Zoom_Current((in ? 1.0f : -1.0f) * elapsed * 0.001f);
  }
}

// Only counts notches, and Think does the zooming. Opposite notches cancel each other before they
// are used.
bool StarmapInterface::Handle_Wheel(uint16_t code) {
  if (code == INPUT_CODE_WHEEL_AWAY) ++ZoomCounter;
  else if (code == INPUT_CODE_WHEEL_TOWARDS) --ZoomCounter;
  else return false;
  return true;
}

bool StarmapInterface::Handle_Command(uint32_t command) {
  const PDAHooks& pda_hooks = Get_PDA_Hooks();
  const auto click = [&pda_hooks] {
    if (pda_hooks.Play_Sound != nullptr) pda_hooks.Play_Sound(BUTTON_SOUND);
  };
  // Returning true marks the command as handled, even where there was nothing to do; only unknown
  // commands give false.
  switch (command) {
    case COMMAND_EXIT:
      click();
      if (PDA != nullptr) PDA->Close_Page(PDAInterface::PAGE_STARMAP, true);
      return true;
    case COMMAND_SECTOR:
      click();
      // One button goes back and forth between the maps. With no galaxy map Show_Map refuses, and
      // the star map stays.
      Show_Map(Is_Showing(MAP_STAR) ? MAP_GALAXY : MAP_STAR);
      return true;
    case COMMAND_RESIZE:
      click();
      // Sent before Large flips, so 21 goes with growing and 22 with shrinking.
      if (pda_hooks.Send_UI_Trigger != nullptr) pda_hooks.Send_UI_Trigger(Client, Large ? 22 : 21);
      // Only the goal changes here; Think moves the window there over the next frames.
      Large = !Large;
      Update_Resize_Markers();
      return true;
    case COMMAND_QUESTION: {
      click();
      // Closes open help first, so one window shows at a time and another click brings it to the
      // new mouse position.
      Hide_Help();
      const int map = Is_Showing(MAP_STAR) ? MAP_STAR : MAP_GALAXY;
      // The middle of the screen, used if the call does not fill in a position.
      float x = 0.5f, y = 0.5f;
      Input_Get_Mouse_Position(x, y);
      if (Help[map]) {
        // Sized to its lines before its parts are placed.
        if (Help[map]->Is_Dirty()) Help[map]->Resize(Help[map]->Get_Min_Size());
        // Turns mouse positions from 0 to 1 into a 640 by 480 plane with its origin in the middle
        // and y upwards: (0.5, 0.5) becomes (0, 0) and (0, 0) becomes (-320, 240).
        Help[map]->Set_Position(Vector2(x * 640.0f - 320.0f, 240.0f - y * 480.0f));
        if (Get_Scene() != nullptr) Help[map]->Add_To_Scene(Get_Scene());
        HelpShown = map;
      }
      return true;
    }
    case COMMAND_CENTER:
    case COMMAND_XYZ:
    case COMMAND_LABEL: {
      click();
      if (CurrentPIP == nullptr) return true;
      const bool modifier = Modifier_Held();
      if (command == COMMAND_CENTER) CurrentPIP->Center_On_Player(modifier);
      else if (command == COMMAND_XYZ) CurrentPIP->Cycle_Show_Coords();
      else CurrentPIP->Cycle_Label_Mode();
      return true;
    }
    case COMMAND_BACKGROUND:
    case COMMAND_VIEWPORT:
      return true;
    // A held key loads the counter with a long run of zoom frames, which the release command cuts
    // off by setting it to 0.
    case COMMAND_ZOOM_IN: ZoomCounter = HELD_ZOOM; return true;
    case COMMAND_ZOOM_OUT: ZoomCounter = -HELD_ZOOM; return true;
    case COMMAND_ZOOM_IN_END:
    case COMMAND_ZOOM_OUT_END: ZoomCounter = 0; return true;
    default: return false;
  }
}

// Each key is bound twice, once for the press and once for the release, because zooming lasts
// until the release command arrives.
void StarmapInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  manager->Add_User_Keys(this, "Zoom Map In", COMMAND_ZOOM_IN, 0);
  manager->Add_User_Keys(this, "Zoom Map In", COMMAND_ZOOM_IN_END, INPUT_FLAG_RELEASE);
  manager->Add_User_Keys(this, "Zoom Map Out", COMMAND_ZOOM_OUT, 0);
  manager->Add_User_Keys(this, "Zoom Map Out", COMMAND_ZOOM_OUT_END, INPUT_FLAG_RELEASE);
}

// Undoes the bindings one by one; names and flags must match those in Add_Control_Keys.
void StarmapInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  manager->Remove_Restore_Keys(this, "Zoom Map In", 0);
  manager->Remove_Restore_Keys(this, "Zoom Map In", INPUT_FLAG_RELEASE);
  manager->Remove_Restore_Keys(this, "Zoom Map Out", 0);
  manager->Remove_Restore_Keys(this, "Zoom Map Out", INPUT_FLAG_RELEASE);
}

void Install_Star_Map_Hooks() {
  Install_Starmap_Hooks();
  Install_PDA_Hooks();
}

// Removes the hooks in the reverse order of their installation.
void Remove_Star_Map_Hooks() {
  Remove_PDA_Hooks();
  Remove_Starmap_Hooks();
}
