#pragma once
// TalkTreeInterface: the conversation window with a non-player character. The server sends a talk tree
// (the character's speech, an optional speech file and numbered responses); the window pages the speech
// six lines at a time, then offers up to five responses as answer buttons and sends the chosen one back
// (SELECT_TALK_TREE). Server actions show or hide the SKILL and TRADE buttons, open the trade screen, turn
// MORE into "Done", or end the conversation.
//
// Two layouts: 0 "TLI00A" (the space talk window derives from this class) and 1 "TLI02A" (the starbase
// view's). The layout names the model, the screen-text file "fa_%s.ini" and ends every text name.
//
// Selections travel as one byte: a response id outside 0..255 is refused and reported rather than sent
// as its low byte (which would answer another response). The SKILL button has a command of its own: it
// never stands for an answer by position, so it sends nothing and is reported.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "Qflib/ref_ptr.h"
#include "app/Client/hud/mesh_interface.h"

class DynamicWindowClass;
class FontSys;
class GadgetClass;
class HudSessionLink;
class SplitStringClass;
class TalkTreePacketClass;

// The trade screen that a conversation opens (the inventory area fills it). When no screen can be made,
// TRADE and action 5 report "!trade" and the conversation goes on.
struct TalkTradeHooks {
  // A new trade screen of the session (one reference for the caller), laid out; null when none.
  InterfaceClass* (*Create_Trade_Screen)(HudSessionLink* link) = nullptr;
};
TalkTradeHooks Set_Talk_Trade_Hooks(const TalkTradeHooks& hooks);
const TalkTradeHooks& Get_Talk_Trade_Hooks();
HookSlotTable Talk_Trade_Hook_Slots();

class TalkTreeInterface : public MeshInterfaceClass {
 public:
  static constexpr int NPC_LINES = 6;
  static constexpr int ANSWERS = 5;
  static constexpr int32_t SELECTION_EXIT = -26;
  static constexpr int32_t QUIT_UNKNOWN_ACTION = -30;
  enum : uint32_t {
    BTTN_EXIT = 6,
    BTTN_MORE = 7,
    BTTN_SKILL = 8,
    BTTN_TRADE = 9,
    CMD_ESCAPE = 11,
    CMD_FRAME = 12,
  };
  struct Response {
    int32_t Id = 0;
    std::string Text;
  };

  // The link is not owned (it outlives the window).
  TalkTreeInterface(HudSessionLink* link, int layout_index);

  virtual void Load_Layout();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Think_Inactive() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  virtual void Receive_Talk_Tree(const TalkTreePacketClass* packet);
  // The speech and responses of a tree, as the packet carries them.
  void Receive_Talk_Tree(const std::string& say, const std::string& sound, const std::vector<Response>& responses);
  int32_t Do_Action(int32_t action);
  void Set_NPC_Name(const char* name);
  const char* Get_Queued_Text() const { return QueuedText.empty() ? nullptr : QueuedText.c_str(); }
  const char* Get_Reply_Text() const { return ReplyText.empty() ? nullptr : ReplyText.c_str(); }
  // The answers chosen since the last call (each followed by one space), taken out; false when none.
  bool Take_Reply_Text(std::string* reply);
  void Clear_Queued_Text() { QueuedText.clear(); }
  bool Is_Quitting() const { return QuitCode < 0; }
  bool Is_Trade_Active() const { return ActiveUI == TradeScreen; }
  // Strips '/'-runs (up to and including the next blank) and the '.' right after a '?'.
  static std::string Strip_Commands(const std::string& line);

  // ---- probes ----
  const char* Get_Layout_Name() const { return LayoutName; }
  const char* Get_NPC_Name() const;
  const std::vector<Response>& Get_Responses() const { return Responses; }
  GadgetClass* Peek_Button(int index) const { return index >= 0 && index < 10 ? Buttons[index] : nullptr; }
  FontSys* Peek_NPC_Line(int index) const { return index >= 0 && index < NPC_LINES ? NPCLines[index] : nullptr; }
  FontSys* Peek_Answer_Text(int index) const;
  int Get_Line_Cursor() const { return LineCursor; }
  int32_t Get_Quit_Code() const { return QuitCode; }
  bool Is_Send_Pending() const { return SendPending; }
  int32_t Get_Pending_Selection() const { return Selection; }
  const std::string& Get_More_Label() const { return MoreLabel; }
  bool Is_Shortened(int index) const { return index >= 0 && index < ANSWERS && Shortened[index]; }
  int Get_Popup_Index() const { return PopupIndex; }
  InterfaceClass* Peek_Trade_Screen() const { return TradeScreen; }
  const std::vector<std::string>& Get_Popup_Rows() const { return PopupRows; }
  // The full-answer popup (null before Load_Layout) and whether it is in the window's scene.
  DynamicWindowClass* Peek_Popup() const { return Popup.Peek(); }
  bool Is_Popup_Shown() const;
  const std::string& Get_Speech_File() const { return SpeechFile; }
  bool Is_Speech_Playing() const { return SpeechHandle != nullptr; }
  InterfaceClass* Peek_Active_UI() const { return ActiveUI; }
  // The answer under the pointer as Update_Full_Answer sees it (-1 none); tests set it.
  void Set_Hovered_Answer_Probe(int index) { HoverProbe = index; }

 protected:
  ~TalkTreeInterface() override;
  HudSessionLink* Peek_Link() const { return Link; }
  UIMeshClass* Peek_Model() const { return Peek_Mesh(); }

 private:
  FontSys* Find_Text(const char* prefix) const;
  void Show_Page(bool first);
  bool Fill_NPC_Lines();
  bool Show_Answers(bool hide);
  void Update_Full_Answer();
  void Reset_Popup();
  void Open_Trade(bool opened_by_server);
  void Set_More_Label(const char* label);
  void Set_Button_Shown(int index, bool shown);
  void Make_Pending(int32_t selection);
  void Send_Selection(int32_t selection);
  void Stop_Speech();
  int Hovered_Answer() const;

  HudSessionLink* Link;
  int LayoutIndex;
  const char* LayoutName;
  std::vector<Response> Responses;
  GadgetClass* Buttons[10] = {};
  std::string LayoutFile;
  int NPCLineWidth = 400;
  int AnswerLineWidth = 400;
  int LineCursor = 0;
  FontSys* NPCLines[NPC_LINES] = {};
  FontSys* NPCName = nullptr;
  FontSys* ReplyCaption = nullptr;
  FontSys* MoreText = nullptr;
  std::unique_ptr<SplitStringClass> Speech;
  std::string SpeechFile;
  void* SpeechHandle = nullptr;
  std::string QueuedText;
  std::string ReplyText;
  bool SendPending = false;
  int32_t Selection = 0;
  int32_t QuitCode = 0;
  InterfaceClass* TradeScreen = nullptr;
  InterfaceClass* ActiveUI = nullptr;
  bool OpenedByServer = false;
  bool Shortened[ANSWERS] = {};
  int PopupIndex = -1;
  std::vector<std::string> PopupRows;
  RefPtr<DynamicWindowClass> Popup;
  std::string MoreLabel;
  int HoverProbe = -2;
};
