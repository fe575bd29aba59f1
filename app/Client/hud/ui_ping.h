#pragma once
// PingInterface: the quality of the connection to the game server. A small model "TSI05C" whose button
// "color" glows green (round trip below 200 ms), yellow (200 to 500) or red (above 500), and whose text
// shows the efficiency (100 minus the whole part of the loss percentage, at least 0). The button opens a
// detail window with latency, data volume and efficiency. The statistics are read on activation and then
// once a second of frame time; without a client or statistics the window keeps what it shows.

#include <cstdint>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/interface_view.h"
#include "engine/math/vector3.h"

class ClientClass;
class DynamicTextWindow;
class DynamicWindowClass;
class FontSys;
class RenderObjClass;
class SubObjectButtonClass;

class PingInterface : public InterfaceClass {
 public:
  static constexpr const char* MODEL = "TSI05C";
  static constexpr const char* FONT_FILE = "fc_ping.ini";
  static constexpr int ROWS = 3;
  enum : uint32_t { COMMAND_BUTTON = 1, COMMAND_BACKGROUND = 3 };

  // The session's connection statistics (the client's forward of its connection's).
  struct Stats {
    float Send = 0, Receive = 0, RoundTrip = 0, WindowSize = 0, WindowUsed = 0, Loss = 0;
    int32_t SilentSeconds = 0;
  };

  explicit PingInterface(ClientClass* client);

  bool Load_Layout();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Refresh();

  // The colour of a round trip and the efficiency of a loss figure (the model's, at least 0).
  static Vector3 Color_For_Round_Trip(float round_trip);
  static int Efficiency_For_Loss(float loss);

  RenderObjClass* Peek_Model() const { return Model; }
  FontSys* Peek_Efficiency_Text() const { return EfficiencyText; }
  FontSys* Peek_Row_Text(int row) const { return row >= 0 && row < ROWS ? RowTexts[row] : nullptr; }
  DynamicTextWindow* Peek_Row_Window(int row) const { return row >= 0 && row < ROWS ? RowWindows[row].Peek() : nullptr; }
  bool Is_Detail_Shown() const { return DetailShown; }
  float Get_Seconds_Since_Refresh() const { return SecondsSinceRefresh; }
  const Vector3& Get_Button_Color() const { return ButtonColor; }
  DynamicWindowClass* Peek_Detail_Window() const { return DetailWindow.Peek(); }

 protected:
  ~PingInterface() override;

 private:
  void Hide_Detail();
  // Lays the detail window out when it changed and puts it at the upper left.
  void Place_Detail();

  ClientClass* Client;
  RenderObjClass* Model = nullptr;
  FontSys* EfficiencyText = nullptr;
  FontSys* HeaderText = nullptr;
  FontSys* RowTexts[ROWS] = {nullptr, nullptr, nullptr};
  // The rows' text leaves: a changed text is measured again, so the rows stack by their sizes.
  RefPtr<DynamicTextWindow> RowWindows[ROWS];
  RefPtr<DynamicWindowClass> DetailWindow;
  RefPtr<DynamicWindowClass> HeaderRow;
  RefPtr<DynamicWindowClass> InfoRows;
  SubObjectButtonClass* Button = nullptr;
  float SecondsSinceRefresh = 0.0f;
  bool DetailShown = false;
  Vector3 ButtonColor{0.0f, 0.0f, 0.0f};
};
