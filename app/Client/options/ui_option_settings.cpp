/*
 * Binds check boxes and sliders to named options through constant tables, so one class serves
 * several screens. Load_Layout creates the controls, Activate fills them from the option records,
 * and OK copies them back; a null table entry hides its control. When the mesh is missing, plain
 * member fields hold the values instead of gadgets. The check box screen also calls Save_Options
 * on OK, while the channel and slider screens change only the records. The sound sliders differ in
 * writing their options continuously, so cancelling must put the remembered values back.
 */
#include "app/Client/options/ui_option_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/hud/gd_toggle.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "app/kernel/options.h"
#include "engine/core/rendobj.h"

namespace {

// One row per OptionCheckInterface variant, indexed by Variant, so the rows must keep the order of
// the enum. A null option marks a box of the shared model that the variant does not use.
struct CheckTable {
  const char* Ini;
  const char* Options[OptionCheckInterface::CHECK_COUNT];
};
const CheckTable CHECK_TABLES[] = {
    {"fa_opt03a-chat.ini",
     {"Chat_Tell", "Chat_NPC", "Chat_Tips", "Chat_Status_IC", "Chat_Warnings", "Chat_Errors_IC", "Chat_Errors_System",
      "Chat_Attention", nullptr, nullptr, nullptr, nullptr}},
    {"fa_opt03a-camera.ini",
     {"Camera_Ship", "Camera_Warp", "Camera_Loot", "Camera_Gate", "Camera_Land", "Camera_Dock", nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr}},
};

// A null Channel means the box only changes its option, as for Channel_Guild; with a channel name,
// a change also sends an enter or exit request. A row with both fields null is an unused box.
struct ChannelRow {
  const char* Option;
  const char* Channel;
};
// The index runs along each line, three rows to a line: row 4 is Channel_OOC, so it belongs to the
// part "check04" and to command 9.
const ChannelRow CHANNEL_ROWS[OptionChannelInterface::CHECK_COUNT] = {
    {"Channel_Broadcast", nullptr},           {"Channel_General", "General"},   {"Channel_Explorers", "Explorers"},
    {"Channel_Private", nullptr},             {"Channel_OOC", "Out of Context"}, {"Channel_Warriors", "Warriors"},
    {"Channel_Group", nullptr},               {"Channel_Market", "Market"},     {"Channel_Traders", "Tradesmen"},
    {"Channel_Guild", nullptr},               {"Channel_Newbie", "New Players"}, {"Channel_Sentinels", "Sentinels"},
    {"Channel_Local", nullptr},               {"Channel_Ossimar", "Ossimar"},   {"Channel_Defenders", "Defenders"},
    {nullptr, nullptr},                       {"Channel_Terran", "Terran"},     {"Channel_Enforcers", "Enforcers"},
    {nullptr, nullptr},                       {"Channel_Kaldri", "Kaldri"},     {nullptr, nullptr},
};

// One row per slider variant, in the order of the enum. A null Check hides the check box, and a
// null slider entry hides both the slider and its track.
struct SliderTable {
  const char* Ini;
  const char* Check;
  const char* Sliders[OptionSliderInterface::SLIDER_COUNT];
  const char* ResolutionLabel;
};
const SliderTable SLIDER_TABLES[] = {
    {"fa_opt04a-graphics.ini",
     "Graphics_Default",
     {"Graphics_Gamma", "Graphics_Land_Poly", "Graphics_Land_Detail", "Graphics_Space_Poly", "Graphics_Texture_Size"},
     "resolution_opt04a"},
    {"fa_opt04a-sound.ini", "Doppler_Enabled", {"Sound_Music", "Sound_SFX", "Sound_Dialog", nullptr, nullptr}, nullptr},
    {"fa_opt04a-interface.ini", nullptr, {"Interface_Tooltip_Delay", nullptr, nullptr, nullptr, nullptr}, nullptr},
};

// A missing options object, a null name and an unknown option all read as false, so callers need
// no checks of their own.
bool Read_Bool(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  OptionBoolRecord* record = options != nullptr && name != nullptr ? options->Find_Bool(name) : nullptr;
  return record != nullptr && record->Value;
}
// Changes only the record in memory; an unknown or null name is ignored.
void Write_Bool(const char* name, bool value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (OptionBoolRecord* record = options != nullptr && name != nullptr ? options->Find_Bool(name) : nullptr) record->Value = value;
}
float Read_Float(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  OptionFloatRecord* record = options != nullptr && name != nullptr ? options->Find_Float(name) : nullptr;
  return record != nullptr ? record->Value : 0.0f;
}
void Write_Float(const char* name, float value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (OptionFloatRecord* record = options != nullptr && name != nullptr ? options->Find_Float(name) : nullptr) record->Value = value;
}

// An option's value on a slider of 0 to 99 (a value that is no number shows 0).
int Slider_Value_Of(float value) {
  // Written as a negation because comparisons with NaN are false, and converting NaN to int is
  // undefined. The test against 99 likewise comes before the cast, so that huge values cannot
  // overflow it. Fractions are cut off: 42.7 becomes 42.
  if (!(value >= 0.0f)) return 0;
  if (value >= 99.0f) return 99;
  return static_cast<int>(value);
}

void Hide_Gadget(ToggleButtonClass* toggle) {
  if (toggle == nullptr) return;
  toggle->Set_Enabled(false);
  toggle->Set_Hidden(true);
}

}  // namespace

// ---- screens of check boxes ----

OptionToggleScreen::OptionToggleScreen(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int count,
                                       bool standalone)
    : OptionDialogBase(panel, std::move(services)),
      Standalone(standalone),
      Count(count),
      Toggles(size_t(count), nullptr),
      States(size_t(count), 0) {}

// Calls the virtual Get_Option_Name, so it must run from Load_Layout on a finished object and not
// from the base constructor. Box i becomes the part "check%02d" with command 5 + i: box 11 is
// "check11" with command 16.
void OptionToggleScreen::Load_Toggle_Layout(const char* mesh, const char* ini, const char* ok_label,
                                            const char* cancel_label, const char* tip_section) {
  Load_Mesh(mesh, ini);
  Add_Button(1, "exit", nullptr, tip_section);
  Add_Button(2, "ok", ok_label, tip_section);
  Add_Button(3, "cancel", cancel_label, tip_section);
  char name[24];
  for (int i = 0; i < Count; ++i) {
    std::snprintf(name, sizeof(name), "check%02d", i);
    Toggles[size_t(i)] = InterfaceMesh != nullptr ? Add_Toggle(5 + static_cast<uint32_t>(i), name, nullptr) : nullptr;
    if (Get_Option_Name(i) == nullptr) Hide_Gadget(Toggles[size_t(i)]);
  }
  Add_Escape(1);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
}

bool OptionToggleScreen::Is_Checked(int i) const {
  if (i < 0 || i >= Count) return false;
  // The gadget's own state wins when there is one, because Handle_Command updates States only for
  // boxes without a gadget.
  return Toggles[size_t(i)] != nullptr ? Toggles[size_t(i)]->Is_Checked() : States[size_t(i)] != 0;
}

void OptionToggleScreen::Set_Checked(int i, bool on) {
  if (i < 0 || i >= Count) return;
  States[size_t(i)] = on;
  if (Toggles[size_t(i)] != nullptr) Toggles[size_t(i)]->Set_Checked(on);
}

void OptionToggleScreen::Activate() {
  // Reading the options again on each activation drops ticks left over from an earlier visit that
  // was cancelled.
  for (int i = 0; i < Count; ++i)
    if (Get_Option_Name(i) != nullptr) Set_Checked(i, Read_Bool(Get_Option_Name(i)));
  OptionDialogBase::Activate();
}

bool OptionToggleScreen::Handle_Command(uint32_t command) {
  switch (command) {
    // Exit differs from Cancel in not asking for the main screen. Neither has anything to undo,
    // since ticks reach the options only through Commit.
    case 1: Click(); Close_Self(); return true;
    case 2:
      Click();
      if (!Standalone) Ask_Panel_State(1);
      Commit();
      Close_Self();
      return true;
    case 3:
      Click();
      if (!Standalone) Ask_Panel_State(1);
      Close_Self();
      return true;
    default:
      // The range depends on Count: 12 boxes take commands 5 to 16, 21 boxes take 5 to 25. Command
      // 4 is not used here.
      if (command >= 5 && command < 5 + static_cast<uint32_t>(Count)) {
        // A toggle without its gadget flips here.
        const size_t i = command - 5;
        if (Toggles[i] == nullptr) States[i] = !States[i];
        Services->Play_Sound(TOGGLE_SOUND);
        return true;
      }
      return false;
  }
}

// ---- check boxes ----

OptionCheckInterface::OptionCheckInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int variant,
                                           bool standalone)
    : OptionToggleScreen(panel, std::move(services), CHECK_COUNT, standalone),
      Variant(variant == CAMERA ? CAMERA : CHAT_MESSAGES) {}

const char* OptionCheckInterface::Get_Option_Name(int i) const {
  // Only i needs a range check; the constructor has already reduced Variant to one of the two
  // table rows.
  return i >= 0 && i < CHECK_COUNT ? CHECK_TABLES[Variant].Options[i] : nullptr;
}

void OptionCheckInterface::Load_Layout() {
  Load_Toggle_Layout("opt03a", CHECK_TABLES[Variant].Ini, "ok_opt03a", "cancel_opt03a", "UI_OPTION_CHECK");
}

// The records must be written first, because both the save and the channel refresh come after them
// and should find the new values. All named boxes are written, changed or not.
void OptionCheckInterface::Save() {
  for (int i = 0; i < CHECK_COUNT; ++i)
    if (Get_Option_Name(i) != nullptr) Write_Bool(Get_Option_Name(i), Is_Checked(i));
  Services->Save_Options();
  if (Variant == CHAT_MESSAGES && Panel != nullptr) Panel->Refresh_Channels(0);
}

// ---- channels ----

OptionChannelInterface::OptionChannelInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, bool standalone)
    : OptionToggleScreen(panel, std::move(services), CHECK_COUNT, standalone) {}

const char* OptionChannelInterface::Get_Option_Name(int row) const {
  return row >= 0 && row < CHECK_COUNT ? CHANNEL_ROWS[row].Option : nullptr;
}
const char* OptionChannelInterface::Get_Channel_Name(int row) const {
  return row >= 0 && row < CHECK_COUNT ? CHANNEL_ROWS[row].Channel : nullptr;
}

void OptionChannelInterface::Load_Layout() {
  Load_Toggle_Layout("opt06a", "fa_opt06a.ini", "OK_opt06a", "CANCEL_opt06a", "UI_OPTION_CHANNEL");
}

void OptionChannelInterface::Join_Public_Channel(const char* name) {
  // The packet is a local object, so the pointer handed to Send_Packet is good only until this
  // method returns.
  ClientChatRequestPacketClass request(CHAT_REQUEST_ENTER_CHANNEL, Services->Get_Request_Player_ID());
  request.ChannelName = name;
  request.Text.assign(1, ' ');
  Services->Send_Packet(&request);
}

void OptionChannelInterface::Leave_Public_Channel(const char* name) {
  ClientChatRequestPacketClass request(CHAT_REQUEST_EXIT_CHANNEL, Services->Get_Request_Player_ID());
  request.ChannelName = name;
  Services->Send_Packet(&request);
}

// Handles only boxes that differ from their option, so pressing OK without changes sends no
// packets. If Channel_General was on and its box is now off, the option becomes false and an exit
// request for "General" goes out.
void OptionChannelInterface::Apply() {
  for (int i = 0; i < CHECK_COUNT; ++i) {
    const char* option = Get_Option_Name(i);
    if (option == nullptr) continue;
    const bool on = Is_Checked(i);
    // The comparison must come before Write_Bool, which would erase the difference that decides
    // whether to join or leave.
    if (on == Read_Bool(option)) continue;
    Write_Bool(option, on);
    if (const char* channel = Get_Channel_Name(i)) {
      if (on) Join_Public_Channel(channel);
      else Leave_Public_Channel(channel);
    }
  }
  if (Panel != nullptr) Panel->Refresh_Channels(0);
}

// ---- sliders ----

OptionSliderInterface::OptionSliderInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int variant,
                                             bool standalone)
    : OptionDialogBase(panel, std::move(services)),
      Variant(variant >= GRAPHICS && variant <= INTERFACE ? variant : GRAPHICS),
      Standalone(standalone) {}

// Runs before the base class is destroyed, so the sliders let go of their parts while the base
// members still exist. The sliders themselves are not deleted here.
OptionSliderInterface::~OptionSliderInterface() {
  for (GadgetSlider*& slider : Sliders)
    if (slider != nullptr) slider->Clear_Parts();
}

const char* OptionSliderInterface::Get_Slider_Option(int i) const {
  return i >= 0 && i < SLIDER_COUNT ? SLIDER_TABLES[Variant].Sliders[i] : nullptr;
}
const char* OptionSliderInterface::Get_Check_Option() const { return SLIDER_TABLES[Variant].Check; }

// Creates the same controls for all three variants, which share one model, and then hides those
// without an option in the variant's table row.
void OptionSliderInterface::Load_Layout() {
  const SliderTable& table = SLIDER_TABLES[Variant];
  Load_Mesh("opt04a", table.Ini);
  constexpr const char* tips = "UI_OPTION_SLIDER";
  Add_Button(1, "exit", nullptr, tips);
  Add_Button(2, "ok", "ok_opt04a", tips);
  Add_Button(3, "cancel", "cancel_opt04a", tips);
  GadgetClass* resolution = Add_Button(4, "resolution", table.ResolutionLabel, tips);
  char name[24];
  for (int i = 0; i < SLIDER_COUNT; ++i) {
    if (InterfaceMesh == nullptr) break;
    // The sliders get commands 6 to 10, which Handle_Command leaves unhandled: their values are
    // read directly, by Apply on OK and by Preview during Think.
    Sliders[i] = Add_Slider(6 + static_cast<uint32_t>(i));
    Sliders[i]->Setup(InterfaceMesh, true, i);
  }
  Check = InterfaceMesh != nullptr ? Add_Toggle(12, "check00", nullptr) : nullptr;
  for (int i = 0; i < SLIDER_COUNT; ++i) {
    if (Get_Slider_Option(i) != nullptr) continue;
    // Keeps Is_Slider_Enabled correct when there is no gadget to ask.
    SliderEnabled[i] = false;
    if (Sliders[i] != nullptr) {
      Sliders[i]->Set_Enabled(false);
      Sliders[i]->Set_Hidden(true);
    }
    std::snprintf(name, sizeof(name), "track%02d", i);
    // The track is a separate part of the model, so hiding the slider gadget does not hide it. The
    // lookup returns a counted reference, which has to be released.
    if (RenderObjClass* track = InterfaceMesh != nullptr ? InterfaceMesh->Get_Sub_Object_By_Name(name) : nullptr) {
      track->Set_Hidden(true);
      track->Release_Ref();
    }
  }
  if (Variant != GRAPHICS && resolution != nullptr) {
    resolution->Set_Enabled(false);
    // The cast is unchecked and relies on Add_Button having made a RenderObjGadgetClass.
    static_cast<RenderObjGadgetClass*>(resolution)->Set_Hidden(true);
  }
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
}

int OptionSliderInterface::Get_Value(int i) const {
  if (i < 0 || i >= SLIDER_COUNT) return 0;
  // The slider's position is cut to a whole number; without a gadget, the last value given to
  // Set_Value is returned.
  return Sliders[i] != nullptr ? static_cast<int>(Sliders[i]->Get_Value()) : Values[i];
}
void OptionSliderInterface::Set_Value(int i, int value) {
  if (i < 0 || i >= SLIDER_COUNT) return;
  // Out-of-range input is limited rather than refused: 150 is stored as 99 and -5 as 0.
  Values[i] = std::clamp(value, 0, 99);
  if (Sliders[i] != nullptr) Sliders[i]->Set_Value(static_cast<float>(Values[i]), true);
}
bool OptionSliderInterface::Is_Slider_Enabled(int i) const {
  if (i < 0 || i >= SLIDER_COUNT) return false;
  return Sliders[i] != nullptr ? Sliders[i]->Is_Enabled() : SliderEnabled[i];
}
bool OptionSliderInterface::Is_Checked() const { return Check != nullptr ? Check->Is_Checked() : CheckState; }
void OptionSliderInterface::Set_Checked(bool on) {
  CheckState = on;
  if (Check != nullptr) Check->Set_Checked(on);
}

// Load_Values has to come before Update_Labels, which decides from the check box whether the
// graphics sliders are locked. Clearing Closed lets Think preview again when the screen is
// reopened.
void OptionSliderInterface::Activate() {
  Closed = false;
  OptionDialogBase::Activate();
  Load_Values();
  Update_Labels();
}

void OptionSliderInterface::Load_Values() {
  if (Get_Check_Option() != nullptr) {
    Set_Checked(Read_Bool(Get_Check_Option()));
  } else if (Check != nullptr) {
    Check->Set_Hidden(true);
    Check->Set_Enabled(false);
  }
  for (int i = 0; i < SLIDER_COUNT; ++i) {
    const char* option = Get_Slider_Option(i);
    if (option == nullptr) continue;
    // The range is set before the value, so that Set_Value works on a slider that already has its
    // limits.
    if (Sliders[i] != nullptr) Sliders[i]->Set_Range(100.0f, 1.0f, true);
    // Keeps the exact value, not the slider's: an option of 42.7 shows as 42, but cancelling the
    // sound screen puts 42.7 back.
    Remembered[i] = Read_Float(option);
    Set_Value(i, Slider_Value_Of(Remembered[i]));
  }
}

// On the graphics screen a ticked check box locks all five sliders and fades their labels. The
// labels count from 1 and the sliders from 0, so "text01_opt04a" goes with Sliders[0].
void OptionSliderInterface::Update_Labels() {
  if (Variant != GRAPHICS) return;
  const bool on = Is_Checked();
  char name[24];
  for (int n = 1; n <= SLIDER_COUNT; ++n) {
    std::snprintf(name, sizeof(name), "text%02d_opt04a", n);
    Set_Text_Opacity(name, on ? 0.33f : 1.0f);
    SliderEnabled[n - 1] = !on;
    if (Sliders[n - 1] != nullptr) Sliders[n - 1]->Set_Enabled(!on);
  }
}

// Locked sliders are written too; locking only stops input and does not exclude a value from being
// stored.
void OptionSliderInterface::Apply() {
  if (Get_Check_Option() != nullptr) Write_Bool(Get_Check_Option(), Is_Checked());
  for (int i = 0; i < SLIDER_COUNT; ++i)
    if (const char* option = Get_Slider_Option(i)) Write_Float(option, static_cast<float>(Get_Value(i)));
}

// Restoring depends on Remembered, which Load_Values fills, so the screen must have been activated
// before.
void OptionSliderInterface::Preview(bool restore) {
  if (Variant != SOUND) return;
  for (int i = 0; i < SLIDER_COUNT; ++i)
    if (const char* option = Get_Slider_Option(i)) Write_Float(option, restore ? Remembered[i] : static_cast<float>(Get_Value(i)));
}

void OptionSliderInterface::Think() {
  OptionDialogBase::Think();
  // Writes the sound sliders into the options on each call, so a change is heard at once. Without
  // the Closed test, a Think after Cancel would overwrite the values just restored.
  if (!Closed) Preview(false);
}

bool OptionSliderInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case 1:
      Click();
      // The old values go back before Reapply_Graphics and before Closed is set, so no preview can
      // follow them.
      Preview(true);
      Services->Reapply_Graphics();
      Closed = true;
      Close_Self();
      return true;
    case 2:
      Click();
      if (!Standalone) Ask_Panel_State(1);
      // The options must hold the new values before Reapply_Graphics is called.
      Apply();
      Services->Reapply_Graphics();
      Closed = true;
      Close_Self();
      return true;
    case 3:
      Click();
      if (!Standalone) Ask_Panel_State(1);
      Preview(true);
      Services->Reapply_Graphics();
      Closed = true;
      Close_Self();
      return true;
    case 4:
      Click();
      // Asks for its panel state even when standalone, and leaves without writing the sliders.
      // Nothing needs restoring, because only the graphics variant keeps this button and Preview
      // acts only on sound.
      Ask_Panel_State(10);
      Closed = true;
      Close_Self();
      return true;
    case 12:
      if (Check == nullptr) CheckState = !CheckState;
      Services->Play_Sound(TOGGLE_SOUND);
      // Must follow the flip of the check box, since it reads the new state to lock or free the
      // sliders.
      Update_Labels();
      Services->Reapply_Graphics();
      return true;
    default: return false;
  }
}
