#pragma once
// The multi-function display: the target monitor of the HUD, a panel on a model that shows one target of
// the game session. Two text lines each show one chosen piece of information about the target (name,
// distance, bearing, time of arrival, heading, shield points, speed), cycled by clicking the line; a row
// of monitors shows exchangeable views of the target (Next_Monitor cycles them); the target's power bars
// show its energy, shield and hull. The scanner builds it in scanner mode (mode 1).
//
// Its texts are "fc_mfd.ini" and, for the extended contexts, "fa_harvesting.ini".

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/Client/hud/client_object_observer.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/camera.h"

class ClientObjectClass;
class FontSys;
class MFDMonitorClass;
class PowerBarsClass;
class RenderObjClass;
class SpaceClientClass;

// One computed piece of information. The value is an integer, a float or a text as the flags say.
struct MFDInfoValue {
  enum : uint32_t {
    TEXT = 0x01,
    TEXT_NOT_OWNED = 0x02,
    INTEGER = 0x04,
    FLOAT = 0x08,
    THOUSANDS = 0x10,
    SECONDS = 0x20,
    SIGNED = 0x40,
  };
  ClientObjectClass* Own = nullptr;
  ClientObjectClass* Target = nullptr;
  std::variant<std::monostate, int32_t, float, std::string> Value;
  uint32_t Flags = 0;  // 0: no data
};

struct MFDInfoLine {
  // The value last shown; empty forces the next refresh.
  std::variant<std::monostate, int32_t, float, std::string> Cached;
  FontSys* Text = nullptr;
  int Kind = 0;
};

class MFDInterface : public InterfaceClass, public ClientObjectObserverClass {
 public:
  static constexpr int KIND_COUNT = 15;
  enum : uint32_t { CMD_MONITOR = 1, CMD_INFO0 = 2, CMD_INFO1 = 3 };
  // The value Set_Target takes for "none, silently".
  static ClientObjectClass* const NO_TARGET_SILENT;

  MFDInterface(ViewClass* view, RenderObjClass* model, const LayerClass& layer, int mode, SpaceClientClass* client);

  void Set_Model(RenderObjClass* model);
  virtual void Load_Layout();
  void Activate() override;
  void Deactivate() override;
  void Think() override { Update(); }
  virtual void Update();
  bool Handle_Command(uint32_t command) override;
  // The object forms of Set_Target and Get_Target stand beside the interface's gadget-target pair on
  // purpose: the display's callers want the watched object, and a display's gadget target is never asked for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  virtual void Set_Target(ClientObjectClass* object);
#pragma GCC diagnostic pop
  virtual int Get_Mode() { return 5; }
  virtual void On_Target_Changed();
  // A right click on the monitor area in scanner mode: the target finder asks the server to clear the
  // target (the scanner's finder; the plain display has none and reports it).
  virtual void Clear_Target_Request();

  // The watched object (see Set_Target).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  ClientObjectClass* Get_Target() const;
#pragma GCC diagnostic pop
  ClientObjectClass* Get_Player_Object() const;
  SpaceClientClass* Peek_Client() const { return Client; }
  RenderObjClass* Peek_Model() const { return RObj; }
  const LayerClass& Get_Layer() const { return Layer; }
  PowerBarsClass* Peek_Power_Bars() const { return PowerBars.get(); }
  const MFDInfoLine& Peek_Line(int i) const { return Lines[i]; }
  int Get_Current_Monitor() const { return CurrentMonitor; }
  MFDMonitorClass* Peek_Monitor(int i) const { return Monitors[size_t(i)].get(); }
  int Monitor_Count() const { return int(Monitors.size()); }
  void Add_Monitor(std::unique_ptr<MFDMonitorClass> monitor);

  void Next_Monitor();
  void Set_Line_Kind(int line, int kind);
  void Refresh_Info_Line(int line, bool force);
  MFDInfoValue Compute_Info(int kind);
  // Steps a line forwards or backwards to the next kind with data; keeps the kind after one round
  // without any.
  int Next_Kind_With_Data(int kind, bool forwards);
  // The label a kind shows before its value (" " shows none).
  static const char* Kind_Label(int kind);
  // The text of a value as the line shows it (no label).
  static std::string Format_Value(const MFDInfoValue& value);

 protected:
  ~MFDInterface() override;
  int On_Client_Object_Destroyed() override;

 private:
  bool Shield_Fraction(ClientObjectClass* target, float& fraction);

  SpaceClientClass* Client;
  int Mode;
  RenderObjClass* RObj = nullptr;
  LayerClass Layer;
  std::unique_ptr<PowerBarsClass> PowerBars;
  std::vector<std::unique_ptr<MFDMonitorClass>> Monitors;
  int CurrentMonitor = 0;
  MFDInfoLine Lines[2];
};
