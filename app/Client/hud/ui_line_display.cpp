/*
 * Shows one message line at a time from a queue and keeps finished lines in a history that can be
 * paged. Load_Layout has to fill the styles first, since Queue_Line, Push_Line and Show_Ephemeral
 * drop a line whose style is not found; Set_View then places the style texts. Think turns mission
 * changes into lines, ends the current line and picks the next, which Show puts in the scene. An
 * entry is owned by either Queue or History, and Current only points into one of them.
 * HistoryIndex is -1 unless the user is paging.
 */
#include "app/Client/hud/ui_line_display.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/split_string.h"
#include "app/Client/session/text_markup.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"

namespace {

constexpr const char* STYLE_FILE = "fc_line_display.ini";
constexpr const char* EPHEMERAL_FILE = "ephemeral.ini";
constexpr const char* MISSION_STYLE = "MessageLine";

std::string Decorate_Split_Line(const char* line, int index, int count) {
  std::string out = line != nullptr ? line : "";
  if (count <= 1) return out;
  if (index > 0) out = "..." + out;
  if (index < count - 1) out += "...";
  return out;
}

}  // namespace

// ---- ephemeral definitions ----

bool EphemeralDefClass::Load(const INIClass& ini, int index) {
  char section[32];
  std::snprintf(section, sizeof section, "Ephemeral-%02d", index);
  if (ini.Find_Section(section) == nullptr) return false;
  Type = ini.Get_String(section, "Type", "").Peek_Buffer();
  Text = ini.Get_String(section, "Text", "").Peek_Buffer();
  Fonts.clear();
  Thresholds.clear();
  float running = 0.0f;
  for (int i = 0; i < MAX_FONTS; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "FontType%02d", i);
    // The first missing FontType ends the list, so fonts after a gap in the numbering are not
    // read.
    if (ini.Find_Entry(section, key) == nullptr) break;
    Fonts.push_back(ini.Get_String(section, key, "").Peek_Buffer());
    std::snprintf(key, sizeof key, "FontChance%02d", i);
    float weight = ini.Get_Float(section, key, 0.0f);
    // A weight that is negative, not a number or beyond the range counts as none (or the most).
    if (!(weight >= 0.0f)) {
      Fail_If_Reported("FontChance is not a weight", TESS_SOURCE_NAME, __LINE__);
      weight = 0.0f;
    }
    // The cap is 2^30, which fits an int, so the casts below stay in range even for an infinite
    // weight.
    running = std::min(running + weight, MAX_TOTAL);
    // Fonts and Thresholds grow together and share an index. The running total is truncated, not
    // the single weight: weights 0.5 and 0.5 give thresholds 0 and 1.
    Thresholds.push_back(static_cast<int>(running));
  }
  Total = static_cast<int>(running);
  return true;
}

// Weights 30 and 70 give thresholds 30 and 100, so r = 29 picks the first font and r = 30 the
// second. A font with an empty name is passed over, and its share falls to the next named one.
// With an empty result Show_Ephemeral finds no style and shows nothing.
std::string EphemeralDefClass::Pick_Font(RandomClass& random) const {
  const int r = random.Get_Range(0, Total);
  for (size_t i = 0; i < Fonts.size(); ++i)
    if (Thresholds[i] > r && !Fonts[i].empty()) return Fonts[i];
  return std::string();
}

// ---- the display ----

LineDisplayClass::LineDisplayClass(LineDisplayLink* link, void* key_context) : InterfaceClass(key_context), Link(link) {
  G_ASSERT(link != nullptr);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(STYLE_FILE);
}

LineDisplayClass::~LineDisplayClass() {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(STYLE_FILE);
  // Current points into Queue or History, so it is cleared before their entries are deleted.
  Hide_Current();
  for (LineDisplayEntry* entry : Queue) delete entry;
  for (LineDisplayEntry* entry : History) delete entry;
  Queue.clear();
  History.clear();
  Ephemerals.clear();
  Release_Styles();
}

void LineDisplayClass::Release_Styles() {
  for (auto& [id, style] : Styles) {
    if (style->Text == nullptr) continue;
    // The text leaves its scene before this class gives up its reference.
    if (style->Text->Peek_Scene() != nullptr) style->Text->Remove();
    style->Text->Release_Ref();
  }
  Styles.clear();
}

void LineDisplayClass::Load_Layout() {
  Ephemerals.clear();
  INIClass ephemeral(EPHEMERAL_FILE);
  for (int i = 0;; ++i) {
    auto def = std::make_unique<EphemeralDefClass>();
    // Sections are read from 0 up to the first missing number. A Type that occurs again replaces
    // the earlier definition.
    if (!def->Load(ephemeral, i)) break;
    const std::string type = def->Type;
    Ephemerals[type] = std::move(def);
  }
  // The style texts are about to be released, so no line may stay current. Waiting lines survive a
  // reload because they hold the style's name, not a pointer to it.
  Hide_Current();
  Release_Styles();
  INIClass styles(STYLE_FILE);
  for (int i = 1;; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "STR-%d", i);
    if (styles.Find_Section(section) == nullptr) break;
    auto style = std::make_unique<Style>();
    style->StringID = styles.Get_String(section, "StringID", "").Peek_Buffer();
    // An empty StringID skips this section only, while a missing section ends the loop. It also
    // keeps the empty name out of Styles.
    if (style->StringID.empty()) continue;
    style->Text = new FontSys(style->StringID.c_str(), nullptr, nullptr);
    style->Text->Set_Sort_Level(1);
    const std::string id = style->StringID;
    Styles[id] = std::move(style);
  }
}

void LineDisplayClass::Activate() {
  // Makes Check_Missions take the next reported change as its starting point instead of announcing
  // it.
  MissionsSynced = false;
  InterfaceClass::Activate();
}

void LineDisplayClass::Deactivate() {
  // A queued line that is cut off here stays at the front of the queue with its remaining time, so
  // Think can show it again later.
  Hide_Current();
  InterfaceClass::Deactivate();
}

// Passes the view on to the base only if it shows the line; otherwise the base gets null. The
// position is given to the styles that exist at this moment, so styles loaded later have none
// until the next call.
void LineDisplayClass::Set_View(ViewClass* view, bool activate) {
  Hide_Current();
  if (!Link->Is_Space_Client()) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    view = nullptr;
  } else if (view != nullptr && Link->Is_Line_View(view)) {
    for (auto& [id, style] : Styles)
      if (style->Text != nullptr) style->Text->Set_Position(Vector3(0.0f, -161.0f, 0.0f));
  } else {
    view = nullptr;
  }
  InterfaceClass::Set_View(view, activate);
}

void LineDisplayClass::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  manager->Add_User_Keys(this, "Prev Ephemeral History", COMMAND_PREVIOUS, 0);
  manager->Add_User_Keys(this, "Next Ephemeral History", COMMAND_NEXT, 0);
}

void LineDisplayClass::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  manager->Remove_Restore_Keys(this, "Prev Ephemeral History", 0);
  manager->Remove_Restore_Keys(this, "Next Ephemeral History", 0);
}

LineDisplayClass::Style* LineDisplayClass::Find_Style(const std::string& id) const {
  auto found = Styles.find(id);
  return found == Styles.end() ? nullptr : found->second.get();
}

FontSys* LineDisplayClass::Peek_Style_Text(const char* style) const {
  Style* found = style != nullptr ? Find_Style(style) : nullptr;
  return found != nullptr ? found->Text : nullptr;
}

std::vector<std::string> LineDisplayClass::Split_Pieces(const char* text, Font32BitClass* font) {
  std::vector<std::string> pieces;
  if (text == nullptr) return pieces;
  SplitStringClass split(font);
  split.Split(text, LINE_WIDTH, -1);
  const int count = split.Get_Line_Count();
  for (int i = 0; i < count; ++i) pieces.push_back(Decorate_Split_Line(split.Get_Line(i), i, count));
  return pieces;
}

void LineDisplayClass::Queue_Line(const char* text, int32_t display_ms, const char* style) {
  if (text == nullptr || style == nullptr) return;
  Style* found = Find_Style(style);
  if (found == nullptr || found->Text == nullptr) return;
  // A time of 0 becomes 1 because 0 marks a line that waits for its effect, and Insert_Pushed
  // expects such lines ahead of the timed ones.
  for (const std::string& piece : Split_Pieces(text, found->Text->Peek_Font()))
    Queue.push_back(new LineDisplayEntry{piece, style, display_ms == 0 ? 1 : display_ms});
}

// Puts the pieces behind the leading entries with time 0 and before the first timed one. With
// times 0, 0, 5000 in the queue they go in at index 2. Pieces of one call keep their order, but a
// later timed push lands ahead of an earlier one that still waits.
void LineDisplayClass::Insert_Pushed(const std::vector<std::string>& pieces, int32_t display_ms, const std::string& style) {
  if (pieces.empty()) return;
  // Cuts short a history line: with time 0 Think drops it once its effect has finished, not after
  // its remaining milliseconds.
  if (ShowingHistory && Current != nullptr) Current->DisplayTimeMS = 0;
  auto at = std::find_if(Queue.begin(), Queue.end(), [](const LineDisplayEntry* e) { return e->DisplayTimeMS != 0; });
  const size_t position = static_cast<size_t>(at - Queue.begin());
  std::vector<LineDisplayEntry*> entries;
  for (const std::string& piece : pieces) entries.push_back(new LineDisplayEntry{piece, style, display_ms});
  Queue.insert(Queue.begin() + static_cast<std::ptrdiff_t>(position), entries.begin(), entries.end());
}

void LineDisplayClass::Push_Line(const char* text, int32_t display_ms, const char* style) {
  if (text == nullptr || style == nullptr) return;
  Style* found = Find_Style(style);
  if (found == nullptr || found->Text == nullptr) return;
  Insert_Pushed(Split_Pieces(text, found->Text->Peek_Font()), display_ms, style);
}

void LineDisplayClass::Show_Ephemeral(const char* type) {
  if (type == nullptr) return;
  auto def = Ephemerals.find(type);
  if (def == Ephemerals.end()) return;
  const std::string font = def->second->Pick_Font(Random);
  Style* found = Find_Style(font);
  if (found == nullptr || found->Text == nullptr || def->second->Text.empty()) return;
  // Time 0 lets the line stay until its effect has played and puts it ahead of timed lines.
  Insert_Pushed(Split_Pieces(def->second->Text.c_str(), found->Text->Peek_Font()), 0, font);
}

void LineDisplayClass::Clear_Lines() {
  // Unshown lines go to the history too. Ownership moves with the pointer, so nothing is deleted
  // here.
  for (LineDisplayEntry* entry : Queue) History.push_back(entry);
  Queue.clear();
  Hide_Current();
}

// Takes the texts off the screen and forgets the current line, but neither deletes the entry nor
// removes it from its list. HistoryIndex is kept, so paging goes on after a call.
void LineDisplayClass::Hide_Current() {
  CurrentStyle.clear();
  EffectLineShown = false;
  for (auto& [id, style] : Styles)
    if (style->Text != nullptr && style->Text->Peek_Scene() != nullptr) style->Text->Remove();
  Current = nullptr;
  ShowingHistory = false;
}

void LineDisplayClass::Move_Front_To_History(bool trim) {
  // Does nothing for a history line, which is already in History, or when a pushed line now stands
  // ahead of the current one.
  if (Queue.empty() || Queue.front() != Current) return;
  if (trim) {
    // A loop, because untrimmed moves and Clear_Lines can take the history past the limit: with 32
    // entries three are deleted, and the new one makes 30.
    while (static_cast<int>(History.size()) >= HISTORY_SIZE) {
      delete History.front();
      History.erase(History.begin());
    }
  }
  History.push_back(Current);
  Queue.erase(Queue.begin());
}

void LineDisplayClass::Think() {
  // Runs before the scene test, so mission lines are queued even while there is no scene to show
  // them in.
  Check_Missions();
  if (Get_Scene() == nullptr) return;
  if (Current != nullptr && Current->DisplayTimeMS > 0) {
    const int32_t dt = static_cast<int32_t>(QF3D::Get_Frame_Time());
    // The strict comparison keeps the remaining time above 0 after the subtraction; 0 would turn
    // the line into one that waits for its effect.
    if (dt < Current->DisplayTimeMS) {
      if (ShowingHistory || Queue.empty() || Queue.front() == Current) {
        Current->DisplayTimeMS -= dt;
        G_ASSERT(Current->DisplayTimeMS > 0);
      } else {
        Hide_Current();  // a line pushed ahead takes its place
      }
    } else {
      Current->DisplayTimeMS = 0;
      if (ShowingHistory) {
        // A history line that has run its full time ends the paging, and the queue takes over
        // again.
        HistoryIndex = -1;
        Hide_Current();
      } else {
        Move_Front_To_History(true);
        Hide_Current();
      }
    }
    if (Current != nullptr) return;
  }
  if (Current != nullptr && Current->DisplayTimeMS == 0) {
    Style* style = Find_Style(Current->Style);
    FontSys* text = style != nullptr ? style->Text : nullptr;
    // A line whose style no longer exists counts as finished, so it cannot block the queue.
    const bool finished = text == nullptr || text->Is_Effect_Finished() || text->Get_Phase() == 3 ||
                          (text->Get_Phase() == 2 && text->Is_Complete());
    if (!finished) return;
    Move_Front_To_History(false);
    Hide_Current();
  }
  // Only a negative display time can lead here, since the branches above either return or hide the
  // line.
  if (Current != nullptr) {
    Fail_If_Reported("Current", TESS_SOURCE_NAME, __LINE__);
    Current = nullptr;
  }
  LineDisplayEntry* next = Queue.empty() ? nullptr : Queue.front();
  bool history = false;
  // While paging, the history line wins over a timed queue line, but a front entry with time 0
  // goes first.
  if ((next == nullptr || next->DisplayTimeMS != 0) && HistoryIndex != -1 &&
      HistoryIndex < static_cast<int>(History.size())) {
    next = History[static_cast<size_t>(HistoryIndex)];
    // Finished lines were left with time 0, so the entry needs a fresh time to be shown as a timed
    // line.
    next->DisplayTimeMS = HISTORY_SHOW_MS;
    history = true;
  }
  if (next == nullptr) return;
  Current = next;
  ShowingHistory = history;
  Show(next);
}

// Relies on Think having set ShowingHistory, which selects the font and the number prefix. With 30
// entries, index 29 gives "(1)" and index 0 gives "(30)".
void LineDisplayClass::Show(LineDisplayEntry* entry) {
  CurrentStyle = entry->Style;
  Style* style = Find_Style(entry->Style);
  if (style == nullptr || style->Text == nullptr) return;
  EffectLineShown = entry->DisplayTimeMS == 0;
  style->Text->Use_Alt_Font(ShowingHistory ? 1 : 0);
  if (ShowingHistory) {
    char buffer[1100];
    std::snprintf(buffer, sizeof buffer, "(%d) %s", static_cast<int>(History.size()) - HistoryIndex, entry->Text.c_str());
    style->Text->Change_Text(buffer, 0);
  } else {
    style->Text->Change_Text(entry->Text.c_str(), 0);
  }
  LocalInterfaceSort sort(this);
  if (Get_Scene() != nullptr) Get_Scene()->Add_Render_Object(style->Text);
}

bool LineDisplayClass::Handle_Command(uint32_t command) {
  const int size = static_cast<int>(History.size());
  if (command == COMMAND_PREVIOUS) {
    if (HistoryIndex == -1) {
      // Hiding a timed line lets Think pick the history entry next; it keeps its place in the
      // queue and its remaining time. An effect line is left to play out.
      if (!EffectLineShown && !CurrentStyle.empty()) Hide_Current();
      // With an empty history this is -1, so paging does not start.
      HistoryIndex = size - 1;
    } else {
      if (ShowingHistory && Current != nullptr) {
        Current->DisplayTimeMS = 0;
        Hide_Current();
      }
      // Stepping back past the oldest entry leaves the history.
      HistoryIndex = HistoryIndex > 0 ? HistoryIndex - 1 : -1;
    }
  } else if (command == COMMAND_NEXT) {
    if (HistoryIndex == -1) {
      // Outside the history this key skips the line: with 1 ms left, the next frame step of at
      // least 1 ms ends it.
      if (Current != nullptr && Current->DisplayTimeMS > 0) Current->DisplayTimeMS = 1;
    } else {
      ++HistoryIndex;
      if (HistoryIndex >= size) HistoryIndex = -1;
      if (ShowingHistory && Current != nullptr) {
        Current->DisplayTimeMS = 0;
        Hide_Current();
      }
    }
  }
  return true;
}

void LineDisplayClass::Check_Missions() {
  if (!Link->Is_Space_Client()) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  bool changed = false;
  std::vector<LineDisplayMission> missions;
  if (!Link->Read_Missions(changed, missions)) {
    Fail_If_Reported("!ad_player", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!changed) return;
  // The first change after Activate only sets the baseline, so missions the player already has are
  // not announced as news.
  if (!MissionsSynced) {
    MissionsSynced = true;
    return;
  }
  for (size_t i = 0; i < 12; ++i) {
    if (i >= missions.size() || !missions[i].Present) {
      Fail_If_Reported("!delta_item", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    const LineDisplayMission& m = missions[i];
    if (m.Name.empty()) continue;
    std::string name = m.Name;
    const char* stage_sound = nullptr;
    const char* sound = nullptr;
    if (m.StageChanged) {
      // Stages 0 and 1 have no completed stage before them, so only a sound is chosen. At stage 3
      // the line reads "Completed Stage 2 of" and the name.
      if (m.Stage == 0 || m.Stage == 1) {
        stage_sound = m.Updated ? "Mission_Updated" : "Mission_New";
      } else {
        std::string line = "Completed Stage " + std::to_string(m.Stage - 1) + " of " + name + ".";
        Strip_Markup(line);
        Push_Line(line.c_str(), MISSION_LINE_MS, MISSION_STYLE);
      }
    }
    // At most one outcome is announced for a mission, in the order completed, expired, failed; the
    // new stage's description is queued only if none of them applies.
    if (m.CompletedChanged && m.Completed) {
      Push_Line((name + " Completed!").c_str(), MISSION_LINE_MS, MISSION_STYLE);
      sound = "Mission_Accomplished";
    } else if (m.ExpiredChanged && m.Expired) {
      Push_Line((name + " Time Expired!").c_str(), MISSION_LINE_MS, MISSION_STYLE);
      sound = "Mission_Failed";
    } else if (m.FailedChanged && m.Failed) {
      Push_Line((name + " Failed!").c_str(), MISSION_LINE_MS, MISSION_STYLE);
      sound = "Mission_Failed";
    } else if (m.StageChanged) {
      char prefix[64];
      // Stage 3 of 5 gives "(3/5) "; with a count of 0 the total is left out and it gives "(3) ".
      if (m.StageCount != 0) std::snprintf(prefix, sizeof prefix, "(%d/%d) ", m.Stage, m.StageCount);
      else std::snprintf(prefix, sizeof prefix, "(%d) ", m.Stage);
      std::string description = m.StageDescription;
      Strip_Markup(description);
      Queue_Line((prefix + description).c_str(), MISSION_LINE_MS, MISSION_STYLE);
      sound = "Mission_Updated";
    }
    // The sound for a new or updated mission replaces the one chosen with the text, so a mission
    // plays at most one sound per pass.
    if (stage_sound != nullptr) sound = stage_sound;
    if (sound != nullptr) Link->Play_Sound(sound);
  }
}
