/*
 * Drives a panel that shows one watched object of the session. Set_Target is the hub: it changes
 * the observed object, hands it to the power bars and monitors, and restarts the monitor cycle.
 * Update then refreshes the bars, the current monitor and both text lines; a line's value runs
 * from Compute_Info through the comparison with its cache to Format_Value. Load_Layout needs the
 * model to be set first, because texts, buttons and bars are all looked up in it. CurrentMonitor
 * indexes a list that the constructor starts with one entry, so index 0 is valid until
 * destruction.
 */
#include "app/Client/hud/ui_mfd.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Qflib/wwstring.h"
#include "app/Audio/sound_library.h"
#include "app/Client/hud/distance_calc_client.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/ui_mfdm.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* LAYOUT_TEXTS = "fc_mfd.ini";
constexpr double DEGREES = 57.29577791868204;
// Indexed by kind, so the order must match the cases in Compute_Info. An entry of a single blank
// means that the value is shown without a label.
constexpr const char* LABELS[MFDInterface::KIND_COUNT] = {
    " ",      " ",       "Turn To: ", "Dist: ",   "ETA: ",   "Dir: ",   "Same Dir: ", "Lev: ",
    "Prof: ", "Race: ", "SP Cur: ",  "SP Max: ", "SP %: ", "Vel: ", "RelVel: ",
};
// The object kinds whose targets the scanner names and measures by default.
constexpr int SCANNER_KINDS[] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 25, 37, 38};

// A marker address that is only compared; Set_Target turns it into null before the object is used.
ClientObjectClass* const SILENT_NONE = reinterpret_cast<ClientObjectClass*>(intptr_t(-1));

void Load_Texts(const char* file, bool load) {
  FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance();
  if (loader == nullptr) return;
  if (load) loader->Load_Ini(file);
  else loader->Release_Ini(file);
}

// Compass heading in whole degrees, 0 to 359, with 0 along +y and 90 along +x. Adding 360 before
// the truncation keeps the number positive: an angle of -90 becomes 270, and 0 becomes 360, which
// the remainder brings back to 0.
int32_t Heading(ClientObjectClass* object) {
  const Matrix3x4 m = object->Get_Transform(false);
  const double h = std::atan2(double(m[0][0]), double(m[1][0])) * DEGREES + 360.0;
  return int32_t(h) % 360;
}

}  // namespace

// Must stay below SILENT_NONE, since objects of one source file are initialized in the order of
// their definitions.
ClientObjectClass* const MFDInterface::NO_TARGET_SILENT = SILENT_NONE;

MFDInterface::MFDInterface(ViewClass* view, RenderObjClass* model, const LayerClass& layer, int mode,
                           SpaceClientClass* client)
    : InterfaceClass(view), Client(client), Mode(mode), Layer(layer) {
  Set_Model(model);
  Load_Texts(LAYOUT_TEXTS, true);
  Monitors.push_back(std::make_unique<MFDMonitorClass>(this));
  Load_MFD_Context_Texts();
}

// The monitors were given a pointer to this display and the bars were built from the model, so
// both go before the model's reference is released. Observe is called directly because Set_Target
// could index the monitor list, which is empty by now.
MFDInterface::~MFDInterface() {
  Monitors.clear();
  PowerBars.reset();
  ClientObjectObserverClass::Observe(nullptr);
  if (RObj != nullptr) RObj->Release_Ref();
  Load_Texts(LAYOUT_TEXTS, false);
  Release_MFD_Context_Texts();
}

// Takes its own reference, which the destructor gives back. The model can be set once: a second
// call is reported and keeps the first model, and null is ignored.
void MFDInterface::Set_Model(RenderObjClass* model) {
  if (RObj != nullptr) {
    G_Assert_Failed("!RObj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (model == nullptr) return;
  RObj = model;
  RObj->Add_Ref();
}

// The newcomer joins the end of the cycle but is not handed the current target here; Set_Target
// does that at the next change.
void MFDInterface::Add_Monitor(std::unique_ptr<MFDMonitorClass> monitor) { Monitors.push_back(std::move(monitor)); }

void MFDInterface::Load_Layout() {
  if (RObj == nullptr) {
    Fail_If_Reported("RObj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  for (int i = 0; i < 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "MFD_INFO_VALUE_%02d", i);
    Lines[i].Text = fonts != nullptr ? fonts->Get_Text(name, RObj) : nullptr;
  }
  const char* parts[3] = {"SCANNER_CLICK", "INFO00_CLICK", "INFO01_CLICK"};
  // The gadget ids 1 to 3 equal CMD_MONITOR, CMD_INFO0 and CMD_INFO1, which is how Handle_Command
  // recognizes the clicks. A part missing from the model is reported and skipped, and the other
  // buttons are still made.
  for (uint32_t j = 1; j <= 3; ++j) {
    RenderObjClass* part = RObj->Get_Sub_Object_By_Name(parts[j - 1]);
    if (part == nullptr) {
      Fail_If_Reported("robj", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    auto* button = new SubObjectButtonClass(part, Layer, j == 1 ? 0x1055 : 0x55, 3);
    // The lookup hands over a reference, which is given back once the button has been built.
    part->Release_Ref();
    if (j == 1) button->Set_Sort_Order(1);
    button->Set_Tool_Tip("UI_MFD", parts[j - 1]);
    Add_Gadget(button, j);
  }
  PowerBars = std::make_unique<PowerBarsClass>(RObj, Layer, this, -1);
  Move_To_Front();
  // Drops a target chosen before the layout existed. With nothing watched, Set_Target returns at
  // once.
  Set_Target(NO_TARGET_SILENT);
}

void MFDInterface::Activate() {
  InterfaceClass::Activate();
  // The search in Next_Monitor begins behind the current index, so monitor 0 is shown only when no
  // later one is available.
  CurrentMonitor = 0;
  Next_Monitor();
}

void MFDInterface::Deactivate() {
  InterfaceClass::Deactivate();
  Monitors[size_t(CurrentMonitor)]->Deactivate();
  CurrentMonitor = 0;
}

void MFDInterface::Update() {
  if (PowerBars != nullptr) PowerBars->Update_Power_Bars(Client);
  Monitors[size_t(CurrentMonitor)]->Update();
  Refresh_Info_Line(0, false);
  Refresh_Info_Line(1, false);
}

// Deactivates the current monitor and activates the next available one, wrapping at the end: from
// 2 of three it tries 0, then 1. If the search returns to its start, that monitor is kept when
// available; otherwise monitor 0 is taken without asking. Even an unchanged monitor is thus
// deactivated and activated again.
void MFDInterface::Next_Monitor() {
  Monitors[size_t(CurrentMonitor)]->Deactivate();
  const int start = CurrentMonitor;
  const int count = int(Monitors.size());
  int index = start;
  for (;;) {
    index = (index + 1) % count;
    if (index == start) {
      if (!Monitors[size_t(index)]->Is_Available()) index = 0;
      break;
    }
    if (Monitors[size_t(index)]->Is_Available()) break;
  }
  CurrentMonitor = index;
  Monitors[size_t(CurrentMonitor)]->Activate();
}

// The downcast relies on Set_Target passing nothing but ClientObjectClass pointers to Observe.
ClientObjectClass* MFDInterface::Get_Target() const { return static_cast<ClientObjectClass*>(Peek_Object()); }

ClientObjectClass* MFDInterface::Get_Player_Object() const {
  return Client != nullptr ? Client->Get_Player_Object() : nullptr;
}

// The marker has to become null before the comparison, or clearing an empty display would run the
// whole change. The old monitor is deactivated while the old object is still watched, and Observe
// precedes On_Target_Changed, which reads the new object through Get_Target. An inactive display
// just resets the index; Activate picks the monitor later.
void MFDInterface::Set_Target(ClientObjectClass* object) {
  const bool silent = object == SILENT_NONE;
  if (silent) object = nullptr;
  if (object == Get_Target()) return;
  if (!silent && object != nullptr) SoundLibraryClass::Play_Sound("targety1.wav", 2);
  if (Is_Active()) Monitors[size_t(CurrentMonitor)]->Deactivate();
  ClientObjectObserverClass::Observe(object);
  if (PowerBars != nullptr) PowerBars->Observe(object);
  On_Target_Changed();
  for (const auto& monitor : Monitors) {
    if (monitor == nullptr) {
      Fail_If_Reported("0 == monitor", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    monitor->Set_Target(object);
  }
  CurrentMonitor = 0;
  if (Is_Active()) Next_Monitor();
}

// Goes through Set_Target because the bars and monitors are handed null there too, as long as the
// observer still holds the object.
int MFDInterface::On_Client_Object_Destroyed() {
  Set_Target(nullptr);
  return 0;
}

// In mode 1 each new target resets both lines, discarding the kinds chosen by clicking: name and
// distance for a listed object kind, hidden lines for others. In other modes the lines keep their
// kinds.
void MFDInterface::On_Target_Changed() {
  if (Mode != 1) return;
  ClientObjectClass* target = Get_Target();
  bool named = false;
  if (target != nullptr)
    for (int kind : SCANNER_KINDS) named = named || target->Get_Object_Kind() == kind;
  Set_Line_Kind(0, named ? 1 : 0);
  Set_Line_Kind(1, named ? 3 : 0);
}

void MFDInterface::Clear_Target_Request() { Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__); }

// Blanks the text before the forced refresh, because a kind without data writes nothing and the
// former kind's text would stay visible. Kind 0 hides the line.
void MFDInterface::Set_Line_Kind(int line, int kind) {
  MFDInfoLine& l = Lines[line];
  l.Kind = kind;
  l.Cached = std::monostate();
  if (l.Text != nullptr) {
    l.Text->Set_Hidden(kind == 0);
    l.Text->Change_Text(" ", 0);
  }
  Refresh_Info_Line(line, true);
}

const char* MFDInterface::Kind_Label(int kind) { return kind >= 0 && kind < KIND_COUNT ? LABELS[kind] : " "; }

// The first matching flag decides the format. The stored type must fit it, or std::get throws:
// int32_t for INTEGER, SECONDS and SIGNED, float for FLOAT and THOUSANDS. Flags of 0 give an empty
// string.
std::string MFDInterface::Format_Value(const MFDInfoValue& value) {
  char buffer[128] = "";
  const uint32_t f = value.Flags;
  if (f & MFDInfoValue::INTEGER) {
    std::snprintf(buffer, sizeof buffer, "%d", std::get<int32_t>(value.Value));
  } else if (f & MFDInfoValue::FLOAT) {
    std::snprintf(buffer, sizeof buffer, "%3.0f", double(std::get<float>(value.Value)));
  } else if (f & MFDInfoValue::THOUSANDS) {
    // 2500 is shown as "2.50k".
    std::snprintf(buffer, sizeof buffer, "%.2fk", double(std::get<float>(value.Value)) * 0.001);
  } else if (f & MFDInfoValue::SECONDS) {
    // -1 stands for an unknown time and must be tested before the range below 60. 59 gives "59s",
    // 125 gives "2m5s", and 3600 or more gives "+1hr".
    const int32_t s = std::get<int32_t>(value.Value);
    if (s == -1) std::snprintf(buffer, sizeof buffer, "???");
    else if (s < 60) std::snprintf(buffer, sizeof buffer, "%is", s);
    else if (s >= 3600) std::snprintf(buffer, sizeof buffer, "+1hr");
    else std::snprintf(buffer, sizeof buffer, "%im%is", s / 60, s % 60);
  } else if (f & MFDInfoValue::SIGNED) {
    // The arrow carries the sign: 15 gives " 15 >" and -15 gives "< 15 ".
    const int32_t v = std::get<int32_t>(value.Value);
    if (v >= 1) std::snprintf(buffer, sizeof buffer, " %d >", v);
    else if (v < 0) std::snprintf(buffer, sizeof buffer, "< %d ", -v);
    else std::snprintf(buffer, sizeof buffer, "< 0 >");
  } else if (f & (MFDInfoValue::TEXT | MFDInfoValue::TEXT_NOT_OWNED)) {
    return std::get<std::string>(value.Value).substr(0, 63);
  }
  return buffer;
}

void MFDInterface::Refresh_Info_Line(int line, bool force) {
  MFDInfoLine& l = Lines[line];
  MFDInfoValue value = Compute_Info(l.Kind);
  // Without data neither cache nor text is touched, so the last value stays on the line.
  if (value.Flags == 0) return;
  // Cut to the length Format_Value shows, so names differing only beyond 63 characters count as
  // equal.
  if (value.Flags & (MFDInfoValue::TEXT | MFDInfoValue::TEXT_NOT_OWNED))
    value.Value = std::get<std::string>(value.Value).substr(0, 63);
  // Compares the raw value and not the formatted text; an emptied cache equals no value.
  if (!force && l.Cached == value.Value) return;
  l.Cached = value.Value;
  std::string text;
  if (std::strcmp(Kind_Label(l.Kind), " ") != 0) text = Kind_Label(l.Kind);
  text += Format_Value(value);
  if (l.Text != nullptr) l.Text->Change_Text(text.c_str(), 0);
}

bool MFDInterface::Shield_Fraction(ClientObjectClass* target, float& fraction) {
  AuxRecordNode* data = target->Peek_Aux_Data();
  auto* ramp = data != nullptr ? Find_Valid_Delta<DeltaInterpolatorClass>(data, "ShieldPercent") : nullptr;
  if (ramp == nullptr) return false;
  fraction = ramp->Get_Value_At(Client != nullptr ? Client->Get_Current_Time() : 0);
  return true;
}

// Flags that stay 0 are the sign for no data, whatever the reason. Kinds that relate the two
// objects (2, 3, 4 and 6) give none when the player is the target.
MFDInfoValue MFDInterface::Compute_Info(int kind) {
  MFDInfoValue v;
  v.Own = Get_Player_Object();
  v.Target = Get_Target();
  ClientObjectClass* own = v.Own;
  ClientObjectClass* target = v.Target;
  if (own == nullptr || target == nullptr) return v;
  AuxRecordNode* aux = target->Peek_Aux_Data();
  switch (kind) {
    case 1: {
      if (aux == nullptr) break;
      StringClass name;
      target->Get_Display_Name(name);
      const char* text = name.Peek_Buffer();
      if (text != nullptr && *text != '\0') {
        v.Value = std::string(text);
        v.Flags = MFDInfoValue::TEXT;
      }
      break;
    }
    case 2: {
      if (own == target) break;
      const Vector3 t = target->Get_Position(), o = own->Get_Position();
      const double bearing = std::atan2(double(t.x - o.x), double(t.y - o.y)) * DEGREES;
      const int32_t h = Heading(own);
      // Turn from the player's heading to the target, -180 to 179. Adding 1440, four full turns,
      // keeps the dividend positive. Bearing 90 with heading 60 gives 1650, remainder 210, result
      // 30.
      v.Value = int32_t(int32_t(bearing - (h - 180) + 1440.0) % 360 - 180);
      v.Flags = MFDInfoValue::SIGNED;
      break;
    }
    case 3:
      if (own == target) break;
      v.Value = Get_Object_Distance(target, own);
      v.Flags = MFDInfoValue::THOUSANDS;
      break;
    case 4: {
      if (own == target) break;
      v.Flags = MFDInfoValue::SECONDS;
      v.Value = int32_t(-1);
      const Vector3 t = target->Get_Position(), o = own->Get_Position();
      const float d = (t - o).Length();
      const float s = own->Get_Velocity().Length();
      if (s >= 0.001f) {
        // The scales of both objects are taken off the distance, and overlap counts as 0. The
        // factor turns milliseconds into seconds: a gap of 10000 at speed 0.5 takes 20 seconds.
        // The direction of flight plays no part.
        const float gap = std::max(d - (target->Get_Scale() + own->Get_Scale()), 0.0f);
        v.Value = int32_t(gap / s * 0.001f);
      }
      break;
    }
    case 5:
      v.Value = Heading(target);
      v.Flags = MFDInfoValue::INTEGER;
      break;
    case 6:
      if (own == target) break;
      // The 540 is a full turn plus the 180 taken off again: target 10 and own 350 give 200, then
      // 20, not -340.
      v.Value = int32_t((Heading(target) - Heading(own) + 540) % 360 - 180);
      v.Flags = MFDInfoValue::SIGNED;
      break;
    case 10: {
      float p = 0.0f;
      FloatLeaf* max = aux != nullptr ? Find_Valid_Delta<FloatLeaf>(aux, "MaxShieldPower") : nullptr;
      if (max != nullptr && Shield_Fraction(target, p)) {
        // The maximum is truncated first, so a full shield shows the same number as kind 11.
        v.Value = float(int32_t(max->Get())) * p;
        v.Flags = MFDInfoValue::FLOAT;
      }
      break;
    }
    case 11: {
      FloatLeaf* max = aux != nullptr ? Find_Valid_Delta<FloatLeaf>(aux, "MaxShieldPower") : nullptr;
      if (max != nullptr) {
        v.Value = int32_t(max->Get());
        v.Flags = MFDInfoValue::INTEGER;
      }
      break;
    }
    case 12: {
      float p = 0.0f;
      if (aux != nullptr && Shield_Fraction(target, p)) {
        v.Value = int32_t(p * 100.0f);
        v.Flags = MFDInfoValue::INTEGER;
      }
      break;
    }
    case 13:
      v.Value = int32_t(target->Get_Velocity().Length() * 1000.0f);
      v.Flags = MFDInfoValue::INTEGER;
      break;
    // Kinds without a case, such as 7 to 9, have no data and are therefore passed over when a line
    // is cycled.
    default:
      break;
  }
  return v;
}

// Tries each kind by computing it in full. Forwards from 6 it passes 7 to 9 and lands on 10 if the
// shield values are there, or on 13 if the target has none.
int MFDInterface::Next_Kind_With_Data(int kind, bool forwards) {
  int k = kind;
  // One round at most: without data anywhere the line keeps its kind.
  for (int step = 0; step <= KIND_COUNT; ++step) {
    k = forwards ? (k + 1 > KIND_COUNT ? 0 : k + 1) : (k - 1 < 0 ? KIND_COUNT - 1 : k - 1);
    if (k == kind) return kind;
    if (Compute_Info(k).Flags != 0) return k;
  }
  return kind;
}

// Returns true for its own three commands even without a target, so the click counts as handled
// but makes no sound. Flag 0x10 reverses the direction; on the monitor area it requests clearing
// the target in mode 1 and does nothing in other modes.
bool MFDInterface::Handle_Command(uint32_t command) {
  if (command < CMD_MONITOR || command > CMD_INFO1) return false;
  const bool backwards = (GadgetClass::Last_Fired_Flags() & 0x10) != 0;
  if (Get_Target() == nullptr) return true;
  SoundLibraryClass::Play_Sound("TextClick01.wav", 2);
  if (command == CMD_MONITOR) {
    if (!backwards) {
      Next_Monitor();
    } else if (Mode == 1) {
      if (Client == nullptr) Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
      else Clear_Target_Request();
    }
    return true;
  }
  const int line = int(command - CMD_INFO0);
  Set_Line_Kind(line, Next_Kind_With_Data(Lines[line].Kind, !backwards));
  return true;
}
