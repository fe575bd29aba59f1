/*
 * Runs a conversation with a character: it wraps the speech to the window's width, pages it,
 * offers the responses as buttons and sends the chosen id. Load_Layout must first create the texts
 * and buttons that the other methods fill. Receive_Talk_Tree stores a tree and shows its first
 * page, MORE turns pages, and an answer or EXIT leaves a pending selection that the next Think
 * sends. Do_Action only records a quit code, which Think or Think_Inactive acts on. ActiveUI is
 * the shared switch: while it is set, the trade screen has taken over and Deactivate does not end
 * the conversation.
 */
#include "app/Client/hud/ui_talkt.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "Qflib/ref_ptr.h"
#include "app/Client/hud/hud_session_link.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/split_string.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Packets/pktalktree.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"

namespace {

constexpr const char* LAYOUT_NAMES[2] = {"TLI00A", "TLI02A"};
constexpr uint32_t BUTTON_EVENTS = 0x55;
constexpr const char* TOOLTIP_SECTION = "UI_TALKTREE";
constexpr const char* POPUP_STYLE = "TALK_TREE_WINDOW";
constexpr int POPUP_SORT_LEVEL = 3;
constexpr int POPUP_ROW_FLAGS = 16;

// The one table behind both the setter and the getter. As a function-local static it is built on
// first use, so it is ready even for a caller that runs during static initialisation.
TalkTradeHooks& Trade_Table() {
  static TalkTradeHooks hooks;
  return hooks;
}

constexpr std::array TRADE_SLOTS = {
    TESS_HOOK_MEMBER(TalkTradeHooks, Get_Talk_Trade_Hooks(), Create_Trade_Screen, Client),
};
static_assert(Every_Member_Listed<TalkTradeHooks>(TRADE_SLOTS));

// Callers pass their own __LINE__ and go on to a fallback or an early return, so a call here does
// not replace handling the case.
void Report(const char* text, int line) { Fail_If_Reported(text, TESS_SOURCE_NAME, line); }

// The width of a sub-object's bounding box times 0.95, or -1 without the sub-object.
int Line_Width(UIMeshClass* mesh, const char* name) {
  const auto part = RefPtr<RenderObjClass>::Adopt(mesh != nullptr ? mesh->Find_Sub_Object(name) : nullptr);
  if (!part) return -1;
  AlignedBoxClass box;
  part->Get_Local_Bounding_Box(box);
  // Extent is half the box, hence the doubling. The cast truncates: a half width of 210.5 gives
  // 421 * 0.95 = 399.95, so 399.
  return static_cast<int>(box.Extent.x * 2.0f * 0.95f);
}

}  // namespace

// Returns the table it replaces, so that a caller can put it back later.
TalkTradeHooks Set_Talk_Trade_Hooks(const TalkTradeHooks& hooks) {
  const TalkTradeHooks previous = Trade_Table();
  Trade_Table() = hooks;
  return previous;
}
const TalkTradeHooks& Get_Talk_Trade_Hooks() { return Trade_Table(); }
HookSlotTable Talk_Trade_Hook_Slots() { return TRADE_SLOTS; }

// The index is normalised twice because the base needs the model name before the members exist.
// LayoutName reads LayoutIndex, so LayoutIndex must stay declared before it. An index other than 1
// selects layout 0.
TalkTreeInterface::TalkTreeInterface(HudSessionLink* link, int layout_index)
    : MeshInterfaceClass(new UIMeshClass(LAYOUT_NAMES[layout_index == 1 ? 1 : 0], 1), static_cast<void*>(nullptr)),
      Link(link),
      LayoutIndex(layout_index == 1 ? 1 : 0),
      LayoutName(LAYOUT_NAMES[LayoutIndex]) {
  G_ASSERT(layout_index == 0 || layout_index == 1);
}

TalkTreeInterface::~TalkTreeInterface() {
  // A window that is open says goodbye; one that is closed has nothing to end.
  if (Is_Active()) Deactivate();
  if (ActiveUI != nullptr) ActiveUI->Set_View(nullptr, false);
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  // Undoes Load_Layout's registration here, while the model still exists; the base destructor runs
  // later.
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Remove_Render_Object_Texts(model);
  // LayoutFile is empty until Load_Layout has run, so a window that was never laid out releases
  // nothing.
  if (!LayoutFile.empty())
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(LayoutFile.c_str());
  SpeechFile.clear();
  // ActiveUI and TradeScreen can point to the same screen, but each holds its own reference
  // (Open_Trade adds the second), so both are released.
  if (ActiveUI != nullptr) ActiveUI->Release_Ref();
  if (TradeScreen != nullptr) {
    TradeScreen->Set_View(nullptr, false);
    TradeScreen->Release_Ref();
  }
  ActiveUI = TradeScreen = nullptr;
  if (Popup) {
    Popup->Remove_From_Scene();
    Popup->Clear(true);
    Popup = nullptr;
  }
}

// Joins prefix and layout name: "Talk00_" in layout 0 looks up "Talk00_TLI00A" on this window's
// model. Null without the font manager or the model, so callers have to check.
FontSys* TalkTreeInterface::Find_Text(const char* prefix) const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  if (fonts == nullptr || model == nullptr) return nullptr;
  char name[96];
  std::snprintf(name, sizeof name, "%s%s", prefix, LayoutName);
  return fonts->Get_Text(name, model);
}

FontSys* TalkTreeInterface::Peek_Answer_Text(int index) const {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Answer%02d_", index);
  return Find_Text(prefix);
}

// The steps depend on each other: the ini file and the model's texts come before any Find_Text,
// and the buttons before the Do_Action calls that hide two of them. It is virtual, so a call from
// the constructor would not reach a derived class's version.
void TalkTreeInterface::Load_Layout() {
  UIMeshClass* mesh = Peek_Mesh();
  RenderObjClass* model = mesh != nullptr ? mesh->Peek_Render_Obj() : nullptr;
  // 1. The screen texts.
  char file[64];
  std::snprintf(file, sizeof file, "fa_%s.ini", LayoutName);
  LayoutFile = file;
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(file);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Add_Render_Object_Texts(model);
  // 2-3. The speech lines and the splitter in the first line's font.
  for (int i = 0; i < NPC_LINES; ++i) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Talk%02d_", i);
    NPCLines[i] = Find_Text(prefix);
    if (NPCLines[i] == nullptr) Report("NPCLines[lp]", __LINE__);
  }
  // Measures with the font the lines are drawn in, so that the wrapped text matches the width
  // taken in step 8.
  Speech = std::make_unique<SplitStringClass>(NPCLines[0] != nullptr ? NPCLines[0]->Peek_Font() : nullptr);
  // 4. The answer buttons.
  for (int i = 0; i < ANSWERS; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ANSWER%02d", i);
    auto* button = new SubObjectButtonClass(model, name, Get_Layer(), BUTTON_EVENTS, 4);
    // Answer i sits at index i + 1 and has the command i + 1, which Handle_Command turns back into
    // response i. Index 0 stays null.
    Buttons[i + 1] = button;
    InterfaceClass::Add_Gadget(button, static_cast<uint32_t>(i + 1));
    if (mesh != nullptr) MeshInterfaceClass::Add_Gadget(button);
    // Stays off until Show_Answers has a response for it.
    button->Set_Enabled(false);
  }
  // 5. MORE, SKILL, TRADE and EXIT.
  struct Extra {
    uint32_t Id;
    const char* Part;
    const char* Overlay;
    const char* Tip;
    uint32_t Flags;
  };
  // Each id is both the command and the index in Buttons; they start at 6, right after the five
  // answers.
  const Extra extras[] = {{BTTN_MORE, "MORE", "More_", "MORE", 4},
                          {BTTN_SKILL, "SKILL", "Skill_", "SKILLS", 4},
                          {BTTN_TRADE, "TRADE", "Trade_", "TRADE", 4},
                          {BTTN_EXIT, "EXIT", nullptr, "EXIT", 3}};
  for (const Extra& extra : extras) {
    auto* button = new SubObjectButtonClass(model, extra.Part, Get_Layer(), BUTTON_EVENTS, extra.Flags);
    Buttons[extra.Id] = button;
    if (extra.Overlay != nullptr) {
      FontSys* overlay = Find_Text(extra.Overlay);
      if (overlay != nullptr) button->Set_Overlay(overlay);
      // Kept because Set_More_Label rewrites this text during the conversation.
      if (extra.Id == BTTN_MORE) MoreText = overlay;
    }
    button->Set_Tool_Tip(TOOLTIP_SECTION, extra.Tip);
    InterfaceClass::Add_Gadget(button, extra.Id);
    if (mesh != nullptr) MeshInterfaceClass::Add_Gadget(button);
  }
  // 6. The frame takes clicks.
  if (const auto frame = RefPtr<RenderObjClass>::Adopt(mesh != nullptr ? mesh->Find_Sub_Object("frame01") : nullptr)) {
    // Its command is accepted by Handle_Command without any effect.
    auto* back = new UIBackGadgetClass(frame.Peek());
    InterfaceClass::Add_Gadget(back, CMD_FRAME);
    MeshInterfaceClass::Add_Gadget(back);
  }
  // 7. Escape.
  InputEvent escape;
  // 27 is the Escape character; the command shares EXIT's branch in Handle_Command.
  escape.Code = 27;
  Add_Key(escape, CMD_ESCAPE);
  // 8. The line widths.
  NPCLineWidth = Line_Width(mesh, "TALK00");
  if (NPCLineWidth < 0) {
    Report("npc_line", __LINE__);
    NPCLineWidth = 400;
  }
  AnswerLineWidth = Line_Width(mesh, "ANSWER00");
  if (AnswerLineWidth < 0) {
    Report("player_line", __LINE__);
    // Falls back on the speech width, which has already been replaced by 400 if it was missing.
    AnswerLineWidth = NPCLineWidth;
  }
  // 9. The captions.
  ReplyCaption = Find_Text("Reply_");
  NPCName = Find_Text("NAME_");
  Set_NPC_Name(" ");
  // 10. The popup that shows a shortened answer whole.
  Popup = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass(POPUP_STYLE));
  Popup->Set_Sort_Level(POPUP_SORT_LEVEL);
  // 11. SKILL and TRADE start hidden.
  Do_Action(2);
  Do_Action(4);
}

void TalkTreeInterface::Set_NPC_Name(const char* name) {
  if (NPCName == nullptr) {
    Report("!NPCName", __LINE__);
    return;
  }
  NPCName->Change_Text(name != nullptr ? name : " ", 0);
}

const char* TalkTreeInterface::Get_NPC_Name() const { return NPCName != nullptr ? NPCName->Get_Text() : nullptr; }

void TalkTreeInterface::Set_More_Label(const char* label) {
  // Stored before the checks, so Get_More_Label gives the last label asked for even when the
  // button or its text is missing.
  MoreLabel = label;
  if (Buttons[BTTN_MORE] == nullptr) {
    Report("!Buttons[BTTN_MORE]", __LINE__);
    return;
  }
  if (MoreText == nullptr) {
    Report("!more", __LINE__);
    return;
  }
  MoreText->Change_Text(label, 0);
}

// Switches both input and visibility, so a hidden button cannot be pressed. The index must be
// within 0..9.
void TalkTreeInterface::Set_Button_Shown(int index, bool shown) {
  GadgetClass* button = Buttons[index];
  if (button == nullptr) return;
  button->Set_Enabled(shown);
  if (RenderObjClass* object = button->Get_Render_Object()) object->Set_Hidden(!shown);
}

void TalkTreeInterface::Activate() {
  if (Is_Active()) return;
  // A set ActiveUI means the window is coming back from the trade screen: no sound then, and a
  // "Done" label is kept.
  if (ActiveUI == nullptr) {
    Link->Play_Sound("message_1.wav");
    Set_More_Label("More");
  }
  // A negative code left from the last conversation would make the next Think close the window
  // again.
  QuitCode = 0;
  MeshInterfaceClass::Activate();
}

// Leaves SpeechFile alone. Think starts any named file that has no handle, so a caller that wants
// silence must clear SpeechFile too.
void TalkTreeInterface::Stop_Speech() {
  if (SpeechHandle != nullptr) Link->Stop_Sound(SpeechHandle);
  SpeechHandle = nullptr;
}

void TalkTreeInterface::Reset_Popup() {
  // With -1 the next Update_Full_Answer sees a hovered answer as new and builds its popup again.
  PopupIndex = -1;
  PopupRows.clear();
  if (Popup) {
    Popup->Remove_From_Scene();
    Popup->Clear(true);
  }
}

// A null reply still discards the stored text and returns true.
bool TalkTreeInterface::Take_Reply_Text(std::string* reply) {
  if (ReplyText.empty()) return false;
  if (reply != nullptr) *reply = ReplyText;
  ReplyText.clear();
  return true;
}

bool TalkTreeInterface::Is_Popup_Shown() const { return Popup && Popup->Peek_Scene() != nullptr; }

void TalkTreeInterface::Send_Selection(int32_t selection) {
  // One byte on the wire: an id that does not fit would answer another response.
  if (selection != SELECTION_EXIT && (selection < 0 || selection > 255)) {
    Report("selection does not fit the talk tree's byte", __LINE__);
    return;
  }
  // The exit selection is negative and goes out as its low byte: -26 & 0xFF = 230.
  SelectTalkTreePacketClass packet(Link->Get_Player_ID(), static_cast<uint8_t>(selection & 0xFF));
  Link->Send_Packet(packet);
}

// Holds one selection for the next Think; a second call before then replaces the first.
void TalkTreeInterface::Make_Pending(int32_t selection) {
  Selection = selection;
  SendPending = true;
}

// Without ActiveUI this ends the conversation and tells the server. With ActiveUI set nothing is
// sent: an active window just makes room for the sub-window, while an inactive one closes and
// releases it. The speech, reply and answers are cleared in each case.
void TalkTreeInterface::Deactivate() {
  const bool was_active = Is_Active();
  if (ActiveUI != nullptr) {
    if (!was_active) {
      ActiveUI->Deactivate();
      ActiveUI->Release_Ref();
      ActiveUI = nullptr;
    } else if (ActiveUI->Is_Active()) {
      Report("!ActiveUI->Is_Active()", __LINE__);
    }
  } else {
    if (Peek_Mesh() != nullptr) Peek_Mesh()->Clear_Animations();
    Set_Button_Shown(BTTN_SKILL, false);
    Set_Button_Shown(BTTN_TRADE, false);
    if (NPCName != nullptr) NPCName->Change_Text(" ", 0);
    // Sent at once rather than through Make_Pending, whose selection would have to wait for
    // another Think.
    Send_Selection(SELECTION_EXIT);
  }
  Stop_Speech();
  SpeechFile.clear();
  ReplyText.clear();
  for (int i = 1; i <= ANSWERS; ++i)
    if (Buttons[i] != nullptr) Buttons[i]->Set_Enabled(false);
  Show_Answers(true);
  Reset_Popup();
  // Uses the state from the start of the call; when the window was already inactive, only the
  // conversation's own state is cleaned up.
  if (was_active) MeshInterfaceClass::Deactivate();
}

void TalkTreeInterface::Think() {
  MeshInterfaceClass::Think();
  // Goes before the quit check, so a chosen answer leaves before the exit message that Deactivate
  // sends. The flag is cleared first, so each selection is sent once.
  if (SendPending) {
    SendPending = false;
    Send_Selection(Selection);
  }
  if (QuitCode < 0) Deactivate();
  if (!SpeechFile.empty() && SpeechHandle == nullptr) {
    SpeechHandle = Link->Play_Dialog_Sound(SpeechFile.c_str());
    // Forgetting the name stops a file that cannot be played from being tried again on every
    // Think. The branch below clears it for a similar reason: a finished speech would start over.
    if (SpeechHandle == nullptr) SpeechFile.clear();
  } else if (SpeechHandle != nullptr && !Link->Is_Sound_Playing(SpeechHandle)) {
    Stop_Speech();
    SpeechFile.clear();
  }
  Update_Full_Answer();
}

// Watches the sub-window while this one is inactive. A quit code closes both. If the sub-window
// closed by itself, the conversation returns when the player had opened it and ends when the
// server had.
void TalkTreeInterface::Think_Inactive() {
  if (ActiveUI == nullptr) return;
  if (QuitCode != 0) {
    ActiveUI->Deactivate();
    ActiveUI->Release_Ref();
    ActiveUI = nullptr;
    Deactivate();
    return;
  }
  if (ActiveUI->Is_Active()) return;
  if (!OpenedByServer) {
    Activate();  // no sound: the sub-window is still set
    ActiveUI->Release_Ref();
    ActiveUI = nullptr;
  } else {
    QuitCode = SELECTION_EXIT;
    // ActiveUI must be null before Deactivate, which sends the exit message only then.
    ActiveUI->Release_Ref();
    ActiveUI = nullptr;
    Deactivate();  // sends the end
  }
}

void TalkTreeInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) {
    MeshInterfaceClass::Set_View(view, activate);
    return;
  }
  // The trade screen follows to the new view without being activated; Open_Trade does that. A call
  // with the current view leaves it alone.
  if (TradeScreen != nullptr) TradeScreen->Set_View(view, false);
  MeshInterfaceClass::Set_View(view, activate);
}

void TalkTreeInterface::Receive_Talk_Tree(const TalkTreePacketClass* packet) {
  if (packet == nullptr) {
    Report("!packet", __LINE__);
    return;
  }
  std::vector<Response> responses;
  for (const TalkTreeResponseClass& r : packet->Responses) responses.push_back(Response{r.Value, r.Text});
  Receive_Talk_Tree(packet->NPCSay, packet->NPCSoundFileName, responses);
}

void TalkTreeInterface::Receive_Talk_Tree(const std::string& say, const std::string& sound,
                                          const std::vector<Response>& responses) {
  // While the trade screen is up the window stays inactive, but the new tree is still filled in
  // and shows on return.
  if (!Is_Active() && ActiveUI == nullptr) Activate();
  Responses = responses;
  if (Speech == nullptr) Speech = std::make_unique<SplitStringClass>();
  Speech->Split(say.c_str(), static_cast<float>(NPCLineWidth), -1);
  // The old handle has to go before the new name is set: Think starts a file only when no handle
  // is held, and Show_Page reports a leftover one.
  Stop_Speech();
  SpeechFile = sound;
  Show_Page(true);
}

// Shows the next six lines, and the answers once the speech is used up. With 8 lines, page one
// leaves the cursor at 6, so MORE stays on; page two moves it to 12 and the answers appear.
// Without responses MORE stays on, and the press that finds no more lines queues selection 0.
void TalkTreeInterface::Show_Page(bool first) {
  if (first) {
    LineCursor = 0;
    if (SpeechHandle != nullptr) {
      Report("NPCSpeechHandle", __LINE__);
      Stop_Speech();
      SpeechFile.clear();
    }
  }
  // Get_Queued_Text therefore covers the current page only.
  QueuedText.clear();
  const bool shown = Fill_NPC_Lines();
  bool more = Speech != nullptr && LineCursor < Speech->Get_Line_Count();
  if (!Show_Answers(more)) {
    if (!shown) Make_Pending(0);
    more = true;
  }
  if (Buttons[BTTN_MORE] != nullptr) Buttons[BTTN_MORE]->Set_Enabled(more);
  if (ReplyCaption != nullptr) ReplyCaption->Set_Hidden(more);
}

// "Hi /wave there?. Ok" becomes "Hi there? Ok": the blank that ends the command goes with it. A
// '/' with no blank after it drops the rest of the line.
std::string TalkTreeInterface::Strip_Commands(const std::string& line) {
  std::string out;
  bool hidden = false;
  bool after_question = false;
  for (char c : line) {
    if (after_question && c == '.') {
      after_question = false;
      continue;
    }
    after_question = c == '?';
    if (hidden) {
      if (c == ' ') hidden = false;
      continue;
    }
    if (c == '/') {
      hidden = true;
      continue;
    }
    out += c;
  }
  return out;
}

bool TalkTreeInterface::Fill_NPC_Lines() {
  bool any = false;
  for (int i = 0; i < NPC_LINES; ++i) {
    const char* line = Speech != nullptr ? Speech->Get_Line(LineCursor) : nullptr;
    // Advances for empty rows too, so the cursor moves six per page and can pass the line count.
    ++LineCursor;
    if (line != nullptr) {
      std::string raw(line, std::min<size_t>(std::strlen(line), 1023));
      if (NPCLines[i] != nullptr) NPCLines[i]->Change_Text(Strip_Commands(raw).c_str(), 0);
      // Queues the raw line, commands included; only the displayed text is stripped.
      QueuedText += raw + " ";
      any = true;
    } else if (NPCLines[i] != nullptr) {
      NPCLines[i]->Change_Text("", 0);
    }
  }
  return any;
}

// Returns true only when answers are really offered, so both hiding and an empty response list
// give false; Show_Page relies on this. Responses after the fifth get no button.
bool TalkTreeInterface::Show_Answers(bool hide) {
  for (int i = 0; i < ANSWERS; ++i) {
    FontSys* text = Peek_Answer_Text(i);
    if (text == nullptr) Report("!font", __LINE__);
    GadgetClass* button = Buttons[i + 1];
    if (!hide && i < static_cast<int>(Responses.size())) {
      SplitStringClass split(text != nullptr ? text->Peek_Font() : nullptr);
      split.Split(Responses[static_cast<size_t>(i)].Text.c_str(), static_cast<float>(AnswerLineWidth), -1);
      std::string first = split.Get_Line(0) != nullptr ? split.Get_Line(0) : "";
      // An answer that wraps to three lines shows its first line plus "...", and the flag lets
      // Update_Full_Answer offer the whole text.
      Shortened[i] = split.Get_Line_Count() >= 2;
      if (Shortened[i]) first += "...";
      if (text != nullptr) {
        text->Change_Text(first.c_str(), 0);
        text->Set_Hidden(false);
      }
      if (button != nullptr) button->Set_Enabled(true);
    } else {
      if (text != nullptr) text->Set_Hidden(true);
      if (button != nullptr) button->Set_Enabled(false);
      Shortened[i] = false;
    }
  }
  return !hide && !Responses.empty();
}

int TalkTreeInterface::Hovered_Answer() const {
  // -2 means that no probe is set; another value, -1 included, replaces the real pointer state.
  if (HoverProbe != -2) return HoverProbe;
  for (int i = 0; i < ANSWERS; ++i) {
    GadgetClass* button = Buttons[i + 1];
    // Show_Answers enables answers from the first on without gaps, so the first disabled one ends
    // the search.
    if (button == nullptr || !button->Is_Enabled()) break;
    const uint32_t both = GADGET_STATE_UNDER_MOUSE | GADGET_STATE_HOT;
    if ((button->Get_State() & both) == both) return i;
  }
  return -1;
}

void TalkTreeInterface::Update_Full_Answer() {
  const int hovered = Hovered_Answer();
  // The popup is rebuilt only when the hovered answer changes, not on each Think.
  if (hovered == PopupIndex) return;
  Reset_Popup();
  // Must follow Reset_Popup, which sets the index to -1. It is recorded even for an answer that
  // needs no popup, so that case is not repeated either.
  PopupIndex = hovered;
  if (hovered < 0 || hovered >= ANSWERS || !Shortened[hovered] || hovered >= static_cast<int>(Responses.size())) return;
  // Each line of the whole answer is a row of the popup, in the popup's own font.
  char entry[64];
  std::snprintf(entry, sizeof entry, "FULL_ANSWER__%s", LayoutName);
  // Created only to learn whether the popup's text style has a font and to measure with it; the
  // answer's own font is the fallback for splitting.
  const auto sample = RefPtr<FontSys>::Adopt(new FontSys(entry, nullptr, " "));
  const bool has_font = sample->Peek_Font() != nullptr;
  if (!has_font) Report("!font", __LINE__);
  FontSys* answer = Peek_Answer_Text(hovered);
  SplitStringClass split(has_font ? sample->Peek_Font() : answer != nullptr ? answer->Peek_Font() : nullptr);
  split.Split(Responses[static_cast<size_t>(hovered)].Text.c_str(), static_cast<float>(AnswerLineWidth), -1);
  for (int j = 0; j < split.Get_Line_Count(); ++j) {
    const char* line = split.Get_Line(j);
    // Filled even when the popup or its font is missing, so Get_Popup_Rows still gives the whole
    // answer.
    PopupRows.emplace_back(line != nullptr ? line : "");
    if (!Popup || !has_font) continue;  // a row without its text object is skipped
    auto* text = new FontSys(entry, nullptr, PopupRows.back().c_str());
    Popup->Add_Element(RefPtr<DynamicWindowBase>::Adopt(new DynamicWindowElement(text, POPUP_ROW_FLAGS)), j);
    text->Release_Ref();
  }
  if (!Popup || !has_font) return;
  GadgetClass* button = Buttons[hovered + 1];
  if (button == nullptr || button->Get_Render_Object() == nullptr) {
    Report("!bttn_obj", __LINE__);
    return;
  }
  float centre[3] = {}, extent[3] = {};
  button->Get_Bounding_Box(centre, extent);
  Popup->Set_Center(Vector2(centre[0], centre[1]));
  if (SceneClass* scene = Get_Layer().Peek_Scene()) Popup->Add_To_Scene(scene);
}

void TalkTreeInterface::Open_Trade(bool opened_by_server) {
  // The screen is made on first use and kept until the destructor; a failed attempt is repeated on
  // the next call.
  if (TradeScreen == nullptr) {
    const TalkTradeHooks& hooks = Get_Talk_Trade_Hooks();
    TradeScreen = hooks.Create_Trade_Screen != nullptr ? hooks.Create_Trade_Screen(Link) : nullptr;
    if (TradeScreen == nullptr) {
      Report("!trade", __LINE__);
      return;
    }
  }
  if (!Is_Active()) Activate();
  if (ActiveUI != nullptr) {
    Report("!ActiveUI", __LINE__);
    ActiveUI->Release_Ref();
  }
  ActiveUI = TradeScreen;
  // A reference of its own, since ActiveUI is released each time the trade ends while TradeScreen
  // stays.
  ActiveUI->Add_Ref();
  OpenedByServer = opened_by_server;
  // ActiveUI is set by now, so this steps aside without sending the exit message. The screen is
  // activated only afterwards, because Deactivate reports a sub-window that is already active.
  Deactivate();
  TradeScreen->Set_View(Get_View(), true);
}

// Returns the action itself for 1 to 7, and otherwise the quit code, except for 0, which is
// reported. In the first two pairs the odd number shows the button and the even one hides it.
int32_t TalkTreeInterface::Do_Action(int32_t action) {
  switch (action) {
    case 0:
      Report("false", __LINE__);
      return 0;
    case 1:
    case 2:
      Set_Button_Shown(BTTN_SKILL, action == 1);
      return action;
    case 3:
    case 4:
      Set_Button_Shown(BTTN_TRADE, action == 3);
      return action;
    case 5:
      // Is_Active is read before Open_Trade changes it: a trade that starts with no conversation
      // on screen counts as opened by the server, and closing it ends everything.
      Open_Trade(!Is_Active());
      return action;
    case 6:
    case 7:
      Set_More_Label("Done");
      return action;
    default:
      break;
  }
  if (action > 0) {
    Report("!Quit_Talk_Tree(action)", __LINE__);
    // An unknown action such as 12 ends the conversation with -30; a negative one such as -5 is
    // stored as it is. Closing waits for the next Think or Think_Inactive.
    QuitCode = QUIT_UNKNOWN_ACTION;
  } else {
    QuitCode = action;
  }
  return QuitCode;
}

bool TalkTreeInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case BTTN_EXIT:
    case CMD_ESCAPE:
      Link->Play_Sound("Roll_Select02b.wav");
      // Only queues the exit; the window itself stays open until a quit code or a Deactivate call
      // closes it.
      Make_Pending(SELECTION_EXIT);
      return true;
    case BTTN_MORE:
      Link->Play_Sound("fontclick.wav");
      Show_Page(false);
      return true;
    case BTTN_TRADE:
      Link->Play_Sound("Roll_Select02b.wav");
      Open_Trade(false);
      return true;
    case CMD_FRAME:
      return true;
    case BTTN_SKILL:
      // SKILL is no answer: it never picks a response by its position.
      Report("SKILL has no answer of its own", __LINE__);
      return true;
    default:
      break;
  }
  const int n = static_cast<int>(command);
  if (n < 1) {
    Report("event_id < 0", __LINE__);
    return true;
  }
  // Both limits are needed, as a tree may hold fewer or more responses than there are buttons.
  // Command 3 picks Responses[2].
  if (n - 1 >= static_cast<int>(Responses.size()) || n > ANSWERS) {
    Report("event_id >= (int)Responses.size()", __LINE__);
    return true;
  }
  const Response& chosen = Responses[static_cast<size_t>(n - 1)];
  if (chosen.Id < 0 || chosen.Id > 255) {
    // The wire carries one byte: refuse rather than answer another response.
    Report("response id outside 0..255", __LINE__);
    return true;
  }
  // Replaces an earlier reply that was not taken; Deactivate clears it as well.
  ReplyText = chosen.Text + " ";
  // Turns the answers off until another tree arrives, so one tree cannot be answered twice.
  for (int i = 1; i <= ANSWERS; ++i)
    if (Buttons[i] != nullptr) Buttons[i]->Set_Enabled(false);
  Show_Answers(true);
  Reset_Popup();
  Link->Play_Sound("fontclick.wav");
  // Queues the response's own id, not its position among the buttons.
  Make_Pending(chosen.Id);
  return true;
}
