/*
 * Turns the connection's figures into a button colour, an efficiency number and, while the detail
 * window is open, rows of text. Refresh does the reading and the writing; Think calls it on a
 * timer, and activation and a button click call it directly. The constructor makes the empty
 * windows and Load_Layout makes the model and the texts, so Load_Layout comes before the interface
 * has anything to draw.
 */
#include "app/Client/hud/ui_ping.h"

#include <cmath>
#include <cstdio>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/session/client.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {
constexpr uint32_t BUTTON_EVENT_MASK = 0x55;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr int DETAIL_SORT_LEVEL = 3;
const char* const ROW_LABELS[PingInterface::ROWS] = {"Latency : ", "Data Vol : ", "Efficiency : "};

FontSys* Row_Text(const char* entry, const char* text) { return new FontSys(entry, nullptr, text); }

// The whole part of a float as an int, held to the int range (a figure from the wire may be anything).
int Whole(float value) {
  // Infinities and NaN become 0, because converting them to an int is undefined.
  if (!std::isfinite(value)) return 0;
  // 2147483520 is the largest float below the int limit, as floats are 128 apart there. Testing
  // before the cast keeps the conversion in range.
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483520.0f) return -2147483647;
  return static_cast<int>(value);
}
}  // namespace

PingInterface::PingInterface(ClientClass* client) : InterfaceClass(static_cast<void*>(client)), Client(client) {
  // The font file is loaded before Load_Layout makes texts by entry name, and is released as the
  // destructor's last step, after those texts.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FONT_FILE);
  DetailWindow = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_WINDOW"));
  DetailWindow->Set_Sort_Level(DETAIL_SORT_LEVEL);
  HeaderRow = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_INFO"));
  InfoRows = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("DIALOG_BOX_INFO"));
  DetailWindow->Add_Element(HeaderRow, 0);
  DetailWindow->Add_Element(InfoRows, 1);
  DetailWindow->Set_Sort_Level(DETAIL_SORT_LEVEL);
}

PingInterface::~PingInterface() {
  if (Is_Active()) {
    // The detail window has to leave its scene while it still exists.
    Hide_Detail();
    Deactivate();
  }
  if (Model != nullptr) {
    Remove_Render_Object(Model);
    if (Model->Peek_Scene() != nullptr) Model->Remove();
  }
  // The windows are emptied and dropped before the texts they show are released.
  if (DetailWindow) DetailWindow->Clear(false);
  if (HeaderRow) HeaderRow->Clear(false);
  if (InfoRows) InfoRows->Clear(false);
  for (RefPtr<DynamicTextWindow>& row : RowWindows) row = nullptr;
  DetailWindow = nullptr;
  HeaderRow = nullptr;
  InfoRows = nullptr;
  for (FontSys*& text : RowTexts)
    if (text != nullptr) text->Release_Ref(), text = nullptr;
  if (HeaderText != nullptr) HeaderText->Release_Ref();
  if (EfficiencyText != nullptr) {
    // The efficiency text hangs on a bone of the model, so it is detached first, and the model is
    // released after it.
    if (Model != nullptr) Model->Remove_Sub_Object(EfficiencyText);
    EfficiencyText->Release_Ref();
  }
  if (Model != nullptr) Model->Release_Ref();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FONT_FILE);
}

// Fails just when the model cannot be made. A missing "color" part leaves the button null, which
// Refresh tests for, and a missing "value" bone is reported without stopping the layout.
bool PingInterface::Load_Layout() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj(MODEL) : nullptr;
  if (Model == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Add_Render_Object(Model);
  if (RenderObjClass* part = Model->Get_Sub_Object_By_Name("color")) {
    Make_Render_Obj_Unique(part, false);
    Button = new SubObjectButtonClass(part, BUTTON_EVENT_MASK, BUTTON_FLAGS);
    part->Release_Ref();
    Button->Set_State_Bits(0x400, true);
    Button->Set_Tool_Tip("UI_PING", "PING");
    Add_Gadget(Button, COMMAND_BUTTON);
  }
  auto* back = new UIBackGadgetClass(Model);
  back->Set_Tool_Tip("UI_PING", "PING");
  Add_Gadget(back, COMMAND_BACKGROUND);
  // "100" stands here until the first successful Refresh, as "000" does in the rows below.
  EfficiencyText = new FontSys("PING_EFFICIENCY", nullptr, "100");
  if (!Model->Attach_To_Bone(EfficiencyText, "value")) Fail_If_Reported("!value", TESS_SOURCE_NAME, __LINE__);
  // The header shows its entry's own text.
  HeaderText = Row_Text("HEADER_INFO", nullptr);
  HeaderRow->Add_Element(RefPtr<DynamicWindowBase>::Adopt(new DynamicTextWindow(HeaderText, 0)), 0);
  for (int n = 0; n < ROWS; ++n) {
    char entry[24], text[40];
    std::snprintf(entry, sizeof entry, "PING_INFO_%d", n);
    std::snprintf(text, sizeof text, "%s000", ROW_LABELS[n]);
    RowTexts[n] = Row_Text(entry, text);
    RowWindows[n] = RefPtr<DynamicTextWindow>::Adopt(new DynamicTextWindow(RowTexts[n], 0));
    InfoRows->Add_Element(RowWindows[n], n);
  }
  return true;
}

// Both limits belong to yellow: 200 and 500 are yellow, 199.9 is green and 500.1 is red.
Vector3 PingInterface::Color_For_Round_Trip(float round_trip) {
  if (round_trip > 500.0f) return Vector3(1.0f, 0.0f, 0.0f);
  if (round_trip >= 200.0f) return Vector3(1.0f, 1.0f, 0.0f);
  return Vector3(0.0f, 1.0f, 0.0f);
}

int PingInterface::Efficiency_For_Loss(float loss) {
  // The fraction of the loss is dropped before subtracting, so a loss of 3.7 gives 97, and 120 is
  // held at 0.
  const int efficiency = 100 - Whole(loss);
  return efficiency < 0 ? 0 : efficiency;
}

void PingInterface::Refresh() {
  // Reset before anything can fail, so a failed reading waits out the full interval instead of
  // being tried again every frame.
  SecondsSinceRefresh = 0.0f;
  if (Client == nullptr) {
    Fail_If_Reported("!client", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Stats s;
  if (!Client->Get_Connection_Stats(&s.Send, &s.Receive, &s.RoundTrip, &s.WindowSize, &s.WindowUsed, &s.Loss,
                                    &s.SilentSeconds))
    return;
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "Send:     %.2f", double(s.Send));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "Recv:     %.2f", double(s.Receive));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "Rtt:      %.2f", double(s.RoundTrip));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "WinSize:  %.2f", double(s.WindowSize));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "WinUsed:  %.2f", double(s.WindowUsed));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "PctLoss:  %.2f", double(s.Loss));
  Debug_Say_Level("NET_STATS", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "NoRecvT:  %d   ", int(s.SilentSeconds));
  ButtonColor = Color_For_Round_Trip(s.RoundTrip);
  if (Button != nullptr) Set_Render_Obj_Emissive(Button->Peek_Render_Object(), ButtonColor.x, ButtonColor.y, ButtonColor.z);
  const int efficiency = Efficiency_For_Loss(s.Loss);
  if (EfficiencyText != nullptr) {
    EfficiencyText->Change_Text_Printf(0, "%d", efficiency);
    // The other font starts below 75; exactly 75 still uses the normal one.
    EfficiencyText->Use_Alt_Font(efficiency < 75 ? 1 : 0);
  }
  // Closed rows are left out of date, since opening the window calls Refresh again.
  if (!DetailShown) return;
  const int values[ROWS] = {Whole(s.RoundTrip), Whole(s.Send + s.Receive), 100 - Whole(s.Loss)};
  // The limits are tested on whole numbers. A round trip of 500.9 becomes 500 and keeps the normal
  // font, although the button, which compares the float, is already red. Sending 400.6 and
  // receiving 700.5 gives 1101, which is over the limit.
  const bool alt[ROWS] = {values[0] > 500, values[1] > 1000, values[2] < 75};
  for (int n = 0; n < ROWS; ++n) {
    // The rows are null when Load_Layout has not run or has failed.
    if (RowTexts[n] == nullptr || !RowWindows[n]) continue;
    char text[48];
    std::snprintf(text, sizeof text, "%s%d", ROW_LABELS[n], values[n]);
    RowTexts[n]->Use_Alt_Font(alt[n] ? 1 : 0);
    // Measured again with the new text and font, so the rows keep their places.
    RowWindows[n]->Set_Text(text);
  }
  // Changed texts can change the size of the window, so it is laid out after the last row is
  // written.
  Place_Detail();
}

void PingInterface::Activate() {
  // An interface that is already active is not read again here; the timer takes care of that.
  if (Is_Active()) return;
  LocalInterfaceSort sort(this);
  InterfaceClass::Activate();
  Refresh();
}

void PingInterface::Hide_Detail() {
  // Does nothing on a window that is already hidden, so the destructor, Deactivate and the button
  // can call it freely.
  if (DetailShown && DetailWindow) DetailWindow->Remove_From_Scene();
  DetailShown = false;
}

void PingInterface::Place_Detail() {
  if (!DetailWindow) return;
  // A changed text leaves the window to be laid out again: sized to its rows, then its parts placed.
  if (DetailWindow->Is_Dirty()) DetailWindow->Resize(DetailWindow->Get_Min_Size());
  DetailWindow->Set_Position(Vector2(-320.0f, 180.0f));
}

void PingInterface::Deactivate() {
  if (!Is_Active()) return;
  // The detail window does not come back with the next activation; the button has to open it
  // again.
  Hide_Detail();
  InterfaceClass::Deactivate();
}

void PingInterface::Think() {
  // Frame time comes in milliseconds and is summed in seconds. At 16 ms a frame the total passes
  // 1.0 on the 63rd frame.
  SecondsSinceRefresh += float(QF3D::Get_Frame_Time()) * 0.001f;
  if (SecondsSinceRefresh > 1.0f) Refresh();
}

bool PingInterface::Handle_Command(uint32_t command) {
  if (command != COMMAND_BUTTON) return false;
  if (DetailShown) {
    Hide_Detail();
  } else {
    // Set before the Refresh below, which would otherwise stop before writing the rows and open
    // the window with old figures.
    DetailShown = true;
    Place_Detail();
    if (Get_Scene() != nullptr) DetailWindow->Add_To_Scene(Get_Scene());
  }
  Refresh();
  // Not handled, so that the owner sees the click too.
  return false;
}
