#pragma once
// LabTerminalInterface: what the starbase's manufacturing-lab screens (manufacture, analysis, refinery)
// share. Each is a window over one model that reads the current lab's replicated data by member name,
// shows two inventory panels of the lab (the components and the target or product), and sends the lab's
// requests:
//   113 category request {player id, mode}   on activation (1 manufacture, 2 analyse, 4 refine), 0 on close
//   118 action {player id, action}            1 attempt, 0 cancel
// The lab's data is looked up again at every read (through the client's current lab object), so a lab
// object that goes away while the screen is open leaves nothing behind to read.
// Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/hud/mesh_interface.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"

class FontSys;
class InvPanelInterface;
class PDAPageHost;
class SpaceClientClass;
class StarbaseViewClass;
class SubObjectButtonClass;

class LabTerminalInterface : public MeshInterfaceClass {
 public:
  enum : int32_t { UI_CLOSED = 0, UI_OPEN = 2 };
  enum : int32_t { MODE_NONE = 0, MODE_MANUFACTURE = 1, MODE_ANALYZE = 2, MODE_DISMANTLE = 3, MODE_REFINE = 4 };
  enum : int32_t { VALIDITY_READY = 10, VALIDITY_SUCCEEDED = 12 };
  static constexpr uint32_t BUTTON_EVENTS = 0x55;
  static constexpr float RESULT_SECONDS = 2.0f;

  void Set_View(ViewClass* view, bool activate) override;

  bool Is_Open() const { return State == UI_OPEN; }
  bool Has_Lab() const { return LabTaken && Peek_Lab() != nullptr; }
  // The lab's data root while the screen holds the lab (null otherwise or without a lab object).
  DeltaContainerClass* Peek_Lab() const;
  InvPanelInterface* Peek_Components() const { return Components; }
  InvPanelInterface* Peek_Target_Panel() const { return Target; }
  bool Opened_PDA_Page() const { return PDAOpened; }
  float Get_Result_Timer() const { return ResultTimer; }
  // A text of the model by name (null without it).
  FontSys* Find_Text(const char* name) const;
  RenderObjClass* Peek_Model() const;

  // A lab member of that value type that holds a value; false (untouched) otherwise.
  template <class T>
  bool Read_Lab(const char* key, T& out) const {
    auto* node = Find_Valid_Delta<DeltaTemplateClass<T>>(Peek_Lab(), key);
    if (node == nullptr) return false;
    out = node->Get();
    return true;
  }
  // The lab's unsigned-valued member as an integer (its enumeration types included).
  bool Read_Validity(int32_t& out) const;
  bool Read_Difficulty(int32_t& out) const;
  bool Read_Mode(int32_t& out) const;
  bool Read_Category(int32_t& out) const;
  bool Read_Cost(int32_t& out) const;
  // Whether the member has changed since the lab's changes were last cleared.
  bool Lab_Changed(const char* key) const;
  // The player's "Money"; 0 when absent.
  uint32_t Read_Money() const;
  // The last line told in the chat panel and how many were told.
  const std::string& Get_Last_Chat() const { return LastChat; }
  int Get_Chat_Count() const { return ChatCount; }

 protected:
  LabTerminalInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda, const char* model,
                       const char* text_file);
  ~LabTerminalInterface() override;

  // The two panels over the model's "<MODEL>.E%02d" (6) and "<MODEL>.RESULT" parts, each set up.
  void Build_Panels(const char* components_pattern, const char* target_name);
  SubObjectButtonClass* Add_Button(const char* part, uint32_t command, const char* tooltip_section = nullptr,
                                   const char* tooltip_key = nullptr);
  void Bind_Escape(uint32_t command);
  void Hide_Part(const char* part);

  void Send_Category_Request(int32_t mode);
  void Send_Action(int32_t action);
  void Play(const char* sound) const;
  void Chat(const char* text);
  void UI_Trigger(int32_t action) const;
  void Request_Reset();
  void Show_Terminal_Model(bool shown);
  // Opens PDA page 0 and notes whether that opened it; closes it at Close_PDA when it did.
  void Open_PDA();
  void Close_PDA();
  void Take_Lab() { LabTaken = true; }
  void Forget_Lab() { LabTaken = false; }
  void Create_Texts();
  void Remove_Texts();
  void Set_Text(FontSys* text, const char* value) const;
  void Activate_Panels(bool on);
  // The frame's elapsed seconds.
  float Frame_Seconds() const;

  StarbaseViewClass* Owner;
  SpaceClientClass* Client;
  PDAPageHost* PDA;
  std::string TextFile;
  InvPanelInterface* Components = nullptr;
  InvPanelInterface* Target = nullptr;
  int32_t State = UI_CLOSED;
  bool PDAOpened = false;
  bool LabTaken = false;
  bool TextsMade = false;
  float ResultTimer = 0.0f;
  std::string LastChat;
  int ChatCount = 0;
};
