#pragma once
// LineDisplayClass: the message line in the middle of the in-space screen. Server notices, chat events,
// mission progress and "ephemeral" flavour lines wait in a queue; each is shown for its display time (or,
// with time 0, until its style text's effect has played), then moves into a history of the last 30 lines
// that two keys page through ("(n) text", n = 1 for the newest, in the style's alternate font).
//
// Each line is drawn with a style: an entry of "fc_line_display.ini" (sections "STR-%d" from 1, key
// "StringID"). Ephemeral lines come from "ephemeral.ini" (sections "Ephemeral-%02d" from 0: "Type", "Text",
// "FontType%02d" and "FontChance%02d", at most 5) and pick their style by weight.
//
// A text wider than 575 layout units is split; the pieces show "a...", "...b...", "...c".
//
// What the display asks of the session goes through LineDisplayLink (sounds, the player's missions, the
// views that show the line). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qflib/random.h"
#include "app/Client/interface/interface_view.h"

class FontSys;
class Font32BitClass;
class INIClass;

// One of the player's 12 missions as the display reads it: the values and whether each changed since the
// record's changes were last cleared.
struct LineDisplayMission {
  bool Present = false;
  std::string Name;
  int32_t Stage = 0;
  int32_t StageCount = 0;
  std::string StageDescription;  // the description of the current stage
  bool Completed = false, Failed = false, Expired = false, Updated = false;
  bool StageChanged = false, CompletedChanged = false, FailedChanged = false, ExpiredChanged = false;
};

class LineDisplayLink {
 public:
  virtual ~LineDisplayLink() = default;
  // False when the session is no space client (reported "!sclient" where the display needs one).
  virtual bool Is_Space_Client() { return true; }
  // True for the views that show the line (the main view and the starbase view).
  virtual bool Is_Line_View(ViewClass* view) = 0;
  virtual void Play_Sound(const char* name) = 0;
  // False without the player's record ("!ad_player"). changed: the "Missions" array changed since the last
  // clear; missions: its 12 entries.
  virtual bool Read_Missions(bool& changed, std::vector<LineDisplayMission>& missions) = 0;
};

struct LineDisplayEntry {
  std::string Text;
  std::string Style;
  int32_t DisplayTimeMS = 0;  // 0: until the style text's effect has finished
};

class EphemeralDefClass {
 public:
  static constexpr int MAX_FONTS = 5;
  // The running total of the weights stops here.
  static constexpr float MAX_TOTAL = 1073741824.0f;
  // Reads section "Ephemeral-%02d"; false when the section is missing.
  bool Load(const INIClass& ini, int index);
  // A style by weight: r in [0, total], the first font whose running total is above r; "" when none.
  std::string Pick_Font(RandomClass& random) const;

  std::string Type;
  std::string Text;
  std::vector<std::string> Fonts;
  std::vector<int> Thresholds;  // running totals of the weights, truncated
  int Total = 0;
};

class LineDisplayClass : public InterfaceClass {
 public:
  static constexpr int HISTORY_SIZE = 30;
  static constexpr float LINE_WIDTH = 575.0f;
  static constexpr int32_t HISTORY_SHOW_MS = 5000;
  static constexpr int32_t MISSION_LINE_MS = 5000;
  enum : uint32_t { COMMAND_PREVIOUS = 1, COMMAND_NEXT = 2 };

  // The link is owned. Loads "fc_line_display.ini" into the font database. The key context is the
  // object the player's control keys are filed under (the session's client); without one the window
  // takes its view's.
  explicit LineDisplayClass(LineDisplayLink* link, void* key_context = nullptr);

  void Load_Layout();
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  bool Handle_Command(uint32_t command) override;
  // Once a frame while active (the frame step is the engine's).
  void Think() override;

  void Queue_Line(const char* text, int32_t display_ms, const char* style);
  void Push_Line(const char* text, int32_t display_ms, const char* style);
  void Show_Ephemeral(const char* type);
  void Clear_Lines();
  void Check_Missions();

  // ---- probes ----
  const LineDisplayEntry* Peek_Current() const { return Current; }
  const std::vector<LineDisplayEntry*>& Peek_Queue() const { return Queue; }
  const std::vector<LineDisplayEntry*>& Peek_History() const { return History; }
  int Get_History_Index() const { return HistoryIndex; }
  bool Is_Showing_History() const { return ShowingHistory; }
  const std::string& Get_Current_Style() const { return CurrentStyle; }
  // The style's text object, or null.
  FontSys* Peek_Style_Text(const char* style) const;
  size_t Get_Ephemeral_Count() const { return Ephemerals.size(); }
  size_t Get_Style_Count() const { return Styles.size(); }
  RandomClass& Get_Random() { return Random; }
  // The decorated pieces of a text as Queue_Line would make them (for the style's font).
  static std::vector<std::string> Split_Pieces(const char* text, Font32BitClass* font);

 protected:
  ~LineDisplayClass() override;

 private:
  struct Style {
    std::string StringID;
    FontSys* Text = nullptr;  // one reference
  };
  Style* Find_Style(const std::string& id) const;
  void Release_Styles();
  void Hide_Current();
  void Insert_Pushed(const std::vector<std::string>& pieces, int32_t display_ms, const std::string& style);
  void Move_Front_To_History(bool trim);
  void Show(LineDisplayEntry* entry);

  std::unique_ptr<LineDisplayLink> Link;
  LineDisplayEntry* Current = nullptr;
  std::vector<LineDisplayEntry*> Queue;
  std::vector<LineDisplayEntry*> History;
  int HistoryIndex = -1;
  bool ShowingHistory = false;
  bool MissionsSynced = false;
  std::unordered_map<std::string, std::unique_ptr<EphemeralDefClass>> Ephemerals;
  std::unordered_map<std::string, std::unique_ptr<Style>> Styles;
  std::string CurrentStyle;
  bool EffectLineShown = true;
  RandomClass Random{0x4C494E45u};
};
