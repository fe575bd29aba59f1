/*
 * Holds the client's settings: clamped render budgets from the registry, a list of camera modes
 * and a table of chat colours. The constructor fills the budgets and paints the colours white;
 * camera modes and stored colours arrive through later calls. Cycling and restoring go through the
 * virtual Set_Camera_Mode, so an override sees those changes too.
 */
#include "app/Client/session/client_settings.h"

#include <algorithm>

#include "Qflib/ini.h"
#include "Qflib/registry.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453293f;
constexpr int CAMERA_MODE_GROWTH = 10;

// The fallback instance can itself be null, so callers still test the result.
OptionsClass* Options_Or_Instance(OptionsClass* options) {
  return options != nullptr ? options : OptionsClass::Get_Instance();
}

}  // namespace

RenderBudgets Read_Render_Budgets() {
  RegistryClass registry(RENDER_SETTINGS_KEY);
  RenderBudgets budgets;
  // The default is applied before the clamp: a missing value gives 10000, a stored 50000 gives
  // 40000 and a stored 0 gives 8000.
  budgets.PolyBudget = std::clamp(registry.Get_Int("PolyBudget", 10000), 8000, 40000);
  // The default is also the upper limit, so the registry can only lower this budget.
  budgets.StarBudget = std::clamp(registry.Get_Int("StarBudget", 2000), 500, 2000);
  budgets.LandPolyBudget = std::clamp(registry.Get_Int("LandPolyBudget", 10000), 8000, 40000);
  budgets.LandLOD = std::clamp(registry.Get_Int("LandLOD", 1), 0, 7);
  budgets.TextureReduction = std::clamp(registry.Get_Int("TextureReduction", 0), 0, 3);
  budgets.TextureFilter = std::clamp(registry.Get_Int("TextureFilter", 0), 0, 2);
  return budgets;
}

// Reads the registry anew on each call, so the result can differ from budgets a settings object
// took at its construction.
ClientRenderSettings Read_Client_Render_Settings() {
  const RenderBudgets budgets = Read_Render_Budgets();
  ClientRenderSettings settings;
  settings.PolyBudget = budgets.PolyBudget;
  settings.LandPolyBudget = budgets.LandPolyBudget;
  settings.LandLOD = budgets.LandLOD;
  settings.TextureReduction = budgets.TextureReduction;
  return settings;
}

// Fields are compared as exact floats, so a record holding a NaN matches nothing.
int CameraModeArray::Find_Index(const CameraModeStruct& record) const {
  const auto it = std::find(Records.begin(), Records.end(), record);
  return it == Records.end() ? -1 : static_cast<int>(it - Records.begin());
}

// The position is the message type and must stay in step with DefaultChatColors: index 3 is
// "Color_Tell" here and {0.99, 0.33, 0.99} there. Reordering one table alone would give types the
// wrong colours.
const char* const ClientSettingsClass::ChatColorKeys[CHAT_COLOR_COUNT] = {
    "Color_Context",       "Color_OOC",       "Color_Broadcast",    "Color_Tell",   "Color_Group",
    "Color_NPC",           "Color_Tip",       "Color_Local",        "Color_Guild",  "Color_Channel",
    "Color_Echo",          "Color_Error_Context", "Color_Error_OOC", "Color_Error_System",
    "Color_Combat",        "Color_Warning",   "Color_Attention",    "Color_Debug"};

const Vector3 ClientSettingsClass::DefaultChatColors[CHAT_COLOR_COUNT] = {
    {0.31f, 1.0f, 0.0f},   {0.9f, 0.9f, 0.9f},   {1.0f, 0.6f, 0.0f},   {0.99f, 0.33f, 0.99f},
    {0.99f, 0.99f, 0.33f}, {0.31f, 1.0f, 0.0f},  {0.31f, 1.0f, 0.0f},  {1.0f, 0.6f, 0.0f},
    {0.7f, 0.7f, 1.0f},    {0.33f, 0.99f, 0.99f}, {0.9f, 0.9f, 0.9f},  {0.99f, 0.33f, 0.33f},
    {0.9f, 0.9f, 0.9f},    {0.9f, 0.9f, 0.9f},   {0.9f, 0.9f, 0.9f},   {0.99f, 0.33f, 0.33f},
    {0.9f, 0.9f, 0.9f},    {0.33f, 0.99f, 0.99f}};

ClientSettingsClass::ClientSettingsClass() {
  const RenderBudgets budgets = Read_Render_Budgets();
  PolyBudget = budgets.PolyBudget;
  StarBudget = budgets.StarBudget;
  LandPolyBudget = budgets.LandPolyBudget;
  LandLOD = budgets.LandLOD;
  TextureReduction = budgets.TextureReduction;
  QF3D::Set_Texture_Filter(budgets.TextureFilter);
  for (Vector3& color : ChatColors) color.Set(1.0f, 1.0f, 1.0f);
}

void ClientSettingsClass::Set_Camera_Mode(unsigned int mode) {
  // The argument is unsigned, so a negative number arrives as a huge one and fails here too. While
  // no modes are loaded even 0 is reported.
  if (mode >= CameraModeCount) {
    G_Assert_Failed("cameramode >=0 && cameramode < CameraModeCount", TESS_SOURCE_NAME, __LINE__);
    mode = 0;
  }
  CameraMode = mode;
  // Going from mode 3 to first person leaves 3 here, which is what Restore_Camera_Mode goes back
  // to.
  if (mode != 0) LastCameraMode = mode;
}

void ClientSettingsClass::Next_Camera_Mode() {
  // With four modes, 0 goes to 1, 2 to 3, and 3 back to 1. With fewer than two modes, 1 is out of
  // range and Set_Camera_Mode falls back to 0.
  Set_Camera_Mode(CameraMode + 1 < CameraModeCount ? CameraMode + 1 : 1);
}

void ClientSettingsClass::Previous_Camera_Mode() {
  // With four modes, 2 goes to 1, while 1 and 0 both go to 3.
  Set_Camera_Mode(CameraMode > 1 ? CameraMode - 1 : CameraModeCount - 1);
}

void ClientSettingsClass::Restore_Camera_Mode() { Set_Camera_Mode(LastCameraMode); }

// Modes are numbered in call order, so the first section added becomes mode 0, the first-person
// one.
void ClientSettingsClass::Add_Camera_Mode(const INIClass& ini, const char* section) {
  // The array's length is room, CameraModeCount the part in use: the eleventh mode finds 10 of 10
  // taken and grows the array to 20. Growing can move the records, so don't keep a pointer from
  // Current_Camera_Mode across this call.
  if (CameraModeCount >= static_cast<unsigned int>(CameraModes.Length()))
    CameraModes.Resize(CameraModes.Length() + CAMERA_MODE_GROWTH);
  if (CameraModeCount > static_cast<unsigned int>(CameraModes.Length())) {
    G_Assert_Failed("CameraModeCount <= (unsigned int)CameraModes.Length()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CameraModeStruct mode;
  mode.Heading = ini.Get_Float(section, "Heading", 0.0f) * DEGREES_TO_RADIANS;
  mode.Distance = ini.Get_Float(section, "Distance", 0.0f);
  mode.Tilt = ini.Get_Float(section, "Tilt", 0.0f) * DEGREES_TO_RADIANS;
  // The default is converted as well: 90 degrees become about 1.5708 radians.
  mode.FOV = ini.Get_Float(section, "FOV", 90.0f) * DEGREES_TO_RADIANS;
  mode.ElevationOffset = ini.Get_Float(section, "ElevationOffset", 0.0f) * DEGREES_TO_RADIANS;
  CameraModes[static_cast<int>(CameraModeCount)] = mode;
  ++CameraModeCount;
}

CameraModeStruct* ClientSettingsClass::Current_Camera_Mode() {
  // CameraMode starts at 1, so this gives null until a second mode is added, unless mode 0 is set
  // first.
  if (CameraMode >= CameraModeCount || CameraMode >= static_cast<unsigned int>(CameraModes.Length())) return nullptr;
  return &CameraModes[static_cast<int>(CameraMode)];
}

void ClientSettingsClass::Load_Chat_Colors(OptionsClass* options) {
  options = Options_Or_Instance(options);
  if (REPORT_IF(options == nullptr)) return;
  for (int i = 0; i < CHAT_COLOR_COUNT; ++i) {
    // A key the options lack leaves the colour as it was, so defaults have to be set before
    // loading, not after.
    if (const OptionVector3Record* record = options->Find_Vector3(ChatColorKeys[i]))
      Set_Chat_Color(i, Vector3(record->Value.x, record->Value.y, record->Value.z));
  }
}

void ClientSettingsClass::Save_Chat_Colors(OptionsClass* options) const {
  options = Options_Or_Instance(options);
  if (REPORT_IF(options == nullptr)) return;
  for (int i = 0; i < CHAT_COLOR_COUNT; ++i) {
    if (OptionVector3Record* record = options->Find_Vector3(ChatColorKeys[i]))
      OptionsClass::Set_Vector3_Value(record, ChatColors[i].x, ChatColors[i].y, ChatColors[i].z);
  }
}

void ClientSettingsClass::Set_Default_Chat_Colors() {
  // Copied without the clamp of Set_Chat_Color, so the table itself must stay within 0..1.
  for (int i = 0; i < CHAT_COLOR_COUNT; ++i) ChatColors[i] = DefaultChatColors[i];
}

Vector3 ClientSettingsClass::Get_Chat_Color(int index) const {
  if (index < 0 || index >= CHAT_COLOR_COUNT) return Vector3(1.0f, 1.0f, 1.0f);
  return ChatColors[index];
}

void ClientSettingsClass::Set_Chat_Color(int index, const Vector3& color) {
  if (index < 0 || index >= CHAT_COLOR_COUNT) return;
  // NaN components become 0 rather than passing the clamp.
  auto unit = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };
  // For example, 1.7 is stored as 1 and -0.2 as 0.
  ChatColors[index].Set(unit(color.x), unit(color.y), unit(color.z));
}
