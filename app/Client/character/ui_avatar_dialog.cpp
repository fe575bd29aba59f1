/*
 * Runs a talk window in which an avatar speaks, the player picks one of several answers and the
 * avatar may reply before the window closes. The caller sets the avatar, the talk text, the
 * answers and the replies first, and Activate then shows them, after Init has built the buttons
 * and text lines. A chosen answer leads to Choose_Answer, which either closes the window or shows
 * the reply and leaves the closing to Think. State guards opening and closing against repeated
 * calls.
 */
#include "app/Client/character/ui_avatar_dialog.h"

#include <cstdio>

#include "Qflib/ref_ptr.h"
#include "app/Client/character/character_common.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/split_string.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"

namespace {
constexpr const char* MODEL = "TLI01A";
constexpr const char* TEXT_FILE = "fc_TLI01A.ini";
constexpr uint32_t BUTTON_EVENTS = 85;
struct ButtonRow {
  const char* Part;
  const char* Label;
};
// The row order is fixed: row i gets command i + 1, and rows 4 to 8 are the answers, reached
// elsewhere as Buttons[4 + i] and Labels[4 + i]. A null label means the button has no text to tie
// to it.
constexpr ButtonRow BUTTON_TABLE[9] = {{"MORE", "More_TLI01A_AV"},
                                       {"SKILL", "Skill_TLI01A_AV"},
                                       {"TRADE", "Trade_TLI01A_AV"},
                                       {"EXIT", nullptr},
                                       {"ANSWER00", "WRAP_Answer00_TLI01A_AV"},
                                       {"ANSWER01", "WRAP_Answer01_TLI01A_AV"},
                                       {"ANSWER02", "WRAP_Answer02_TLI01A_AV"},
                                       {"ANSWER03", "WRAP_Answer03_TLI01A_AV"},
                                       {"ANSWER04", "WRAP_Answer04_TLI01A_AV"}};

void Show_Button(SubObjectButtonClass* button, bool shown) {
  // Init leaves a null entry for a button whose part is missing from the model, so callers can
  // pass entries unchecked.
  if (button == nullptr) return;
  button->Set_Enabled(shown);
  button->Set_Hidden(!shown);
}
}  // namespace

AvatarDialogInterface::AvatarDialogInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass(MODEL, 1), static_cast<void*>(client)), Client(client) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr)
    fonts->Add_Render_Object_Texts(Peek_Model());
}

AvatarDialogInterface::~AvatarDialogInterface() {
  G_ASSERT(State == UI_CLOSED);
  // Still closes the window where the assertion above does not stop the program.
  if (State != UI_CLOSED) Deactivate();
  // The picture was given AvatarRObj, so it goes before that reference is dropped. The splitter
  // goes before the texts are removed, as it was given the font of the first talk line.
  PIP.reset();
  Splitter.reset();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr)
    fonts->Remove_Render_Object_Texts(Peek_Model());
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  if (AvatarRObj != nullptr) AvatarRObj->Release_Ref();
}

RenderObjClass* AvatarDialogInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

void AvatarDialogInterface::Init() {
  RenderObjClass* model = Peek_Model();
  if (model == nullptr) {
    CHAR_REPORT("!InterfaceMesh");
    return;
  }
  for (int i = 0; i < 9; ++i) {
    RenderObjClass* part = model->Get_Sub_Object_By_Name(BUTTON_TABLE[i].Part);
    if (part == nullptr) {
      CHAR_REPORT("!robj");
      continue;
    }
    Make_Render_Obj_Unique(part, false);
    auto* button = new SubObjectButtonClass(part, Get_Layer(), BUTTON_EVENTS, 3);
    Buttons[i] = button;
    InterfaceClass::Add_Gadget(button, uint32_t(i + 1));
    MeshInterfaceClass::Add_Gadget(button);
    if (BUTTON_TABLE[i].Label != nullptr) {
      FontSys* label = charscreens::Find_Text(model, BUTTON_TABLE[i].Label);
      if (label == nullptr) {
        G_Assert_Failed("font", TESS_SOURCE_NAME, __LINE__);
      } else {
        // Derived from the button's part, so the label stays one sort level below it whatever
        // level the model uses.
        label->Set_Sort_Level(part->Get_Sort_Level() - 1);
        button->Set_Overlay(label);
        Labels[i] = label;
      }
    }
    // Drops the reference that came with the lookup, now that the button has been built on the
    // part.
    part->Release_Ref();
  }
  // These start hidden and disabled; Choose_Answer brings MORE back when there is a reply to read.
  for (uint32_t id : {BTTN_MORE, BTTN_SKILL, BTTN_TRADE}) Show_Button(Peek_Button(id), false);
  for (int i = 0; i < TALK_LINES; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Talk%02d_TLI01A_AV", i);
    Talk_Lines[i] = charscreens::Find_Text(model, name);
    if (Talk_Lines[i] == nullptr) CHAR_REPORT("!font");
  }
  // Widths are measured with the font of the first talk line, so the other lines need the same
  // font for the breaks to fit.
  Splitter = std::make_unique<SplitStringClass>(Talk_Lines[0] != nullptr ? Talk_Lines[0]->Peek_Font() : nullptr);
  auto* back = new UIBackGadgetClass(model);
  InterfaceClass::Add_Gadget(back, BTTN_BACKGROUND);
  back->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
  Hud = std::make_unique<SessionHudClient>(Client);
  PIP = std::make_unique<AvatarPIPClass>();
}

void AvatarDialogInterface::Set_Avatar(const AvatarDescClass& description) {
  // The old avatar goes first, so a failed build leaves none at all, and Activate and Think then
  // skip the picture.
  if (AvatarRObj != nullptr) {
    AvatarRObj->Release_Ref();
    AvatarRObj = nullptr;
  }
  AvatarRObj = new AvatarClass(description, true, false, Client != nullptr ? Client->Peek_Env_Map_Manager() : nullptr);
  // An avatar that could not be built is released and treated like a missing one.
  if (!AvatarRObj->Is_Built()) {
    AvatarRObj->Release_Ref();
    AvatarRObj = nullptr;
  }
  if (AvatarRObj == nullptr) {
    CHAR_REPORT("!AvatarRObj");
    return;
  }
  RenderObjClass* model = Peek_Model();
  SubObjectButtonClass* exit = Peek_Button(BTTN_EXIT);
  RenderObjClass* exit_object = exit != nullptr ? exit->Peek_Render_Object() : nullptr;
  // Name and reply texts go one sort level below the exit button's object, or to level 0 when
  // there is no exit button.
  const int level = exit_object != nullptr ? exit_object->Get_Sort_Level() - 1 : 0;
  FontSys* name = charscreens::Find_Text(model, "NAME_TLI01A_AV");
  FontSys* reply = charscreens::Find_Text(model, "Reply_TLI01A_AV");
  if (name == nullptr || reply == nullptr) CHAR_REPORT("!font");
  if (name != nullptr) {
    name->Set_Sort_Level(level);
    name->Change_Text(description.Get_Full_Name().Peek_Buffer(), 0);
  }
  if (reply != nullptr) reply->Set_Sort_Level(level);
}

void AvatarDialogInterface::Set_Talk_Text(const char* text) {
  // Stored before the early return, because Activate passes this text to the picture even when the
  // lines cannot be laid out.
  Talk_Text = text != nullptr ? text : "";
  RenderObjClass* model = Peek_Model();
  RenderObjClass* line = model != nullptr ? model->Get_Sub_Object_By_Name("TALK00") : nullptr;
  if (line == nullptr || Splitter == nullptr) return;
  AlignedBoxClass box;
  line->Get_Local_Bounding_Box(box);
  line->Release_Ref();
  // Extent is half the box, so twice its x is the full width, and 0.95 keeps a small margin: an
  // extent of 100 allows lines of 190.
  Splitter->Split(Talk_Text.c_str(), 2.0f * box.Extent.x * 0.95f, -1);
  for (int i = 0; i < TALK_LINES; ++i) {
    if (Talk_Lines[i] == nullptr) continue;
    // Lines past the end of the text are blanked, or words of a longer earlier text would remain.
    // Text that splits into more than TALK_LINES lines is cut off on screen.
    const char* part = i < Splitter->Get_Line_Count() ? Splitter->Get_Line(i) : "";
    Talk_Lines[i]->Change_Text(part != nullptr ? part : "", 0);
  }
}

void AvatarDialogInterface::Set_Answers(std::vector<std::string> answers) {
  if (answers.size() > size_t(NUM_ANSWERS)) CHAR_REPORT("num > NUM_ANSWERS");
  // Every slot is rewritten, so answers of an earlier talk cannot linger. An empty slot hides its
  // button at the next Activate, and entries beyond NUM_ANSWERS are dropped.
  for (int i = 0; i < NUM_ANSWERS; ++i) Answers[i] = size_t(i) < answers.size() ? answers[size_t(i)] : std::string();
}

void AvatarDialogInterface::Set_Replies(std::vector<std::string> replies) {
  if (replies.size() > size_t(NUM_ANSWERS)) CHAR_REPORT("num > NUM_ANSWERS");
  // Slot i is the reply to answer i. An empty one makes that answer close the window at once.
  for (int i = 0; i < NUM_ANSWERS; ++i) Replies[i] = size_t(i) < replies.size() ? replies[size_t(i)] : std::string();
}

void AvatarDialogInterface::Activate() {
  if (State != UI_CLOSED) return;
  // The picture's scene joins this window's list, drawn with it.
  LocalInterfaceSort sort(this);
  State = UI_OPEN;
  RenderObjClass* model = Peek_Model();
  for (int i = 0; i < NUM_ANSWERS; ++i) {
    const bool shown = !Answers[i].empty();
    if (Labels[4 + i] != nullptr) Labels[4 + i]->Change_Text(shown ? Answers[i].c_str() : "", 0);
    Show_Button(Buttons[4 + i], shown);
  }
  // Choose_Answer hides this text, so a window opened again has to show it.
  if (FontSys* reply = charscreens::Find_Text(model, "Reply_TLI01A_AV")) reply->Set_Hidden(false);
  if (PIP != nullptr && model != nullptr) {
    const auto picture = RefPtr<RenderObjClass>::Adopt(model->Get_Sub_Object_By_Name("PICTURE"));
    PIP->Init(Hud.get(), picture.Peek(), false, this);
    // The talk text goes along on this first call; the calls from Think pass null in its place.
    if (AvatarRObj != nullptr) PIP->Show_Avatar(Talk_Text.c_str(), 0, AvatarRObj);
  }
  // Left set from the last talk, this flag would let Think close the new one as soon as no
  // gestures were queued.
  Answered = false;
  Answer = -1;
  charscreens::Play("message_1.wav");
  Show_Button(Peek_Button(BTTN_MORE), false);
  MeshInterfaceClass::Activate();
}

void AvatarDialogInterface::Deactivate() {
  if (State != UI_OPEN) return;
  // Set before the base call, so a nested Deactivate returns at the guard above.
  State = UI_CLOSED;
  MeshInterfaceClass::Deactivate();
  if (PIP != nullptr) PIP->Clear_Avatar();
}

void AvatarDialogInterface::Think() {
  if (PIP != nullptr && AvatarRObj != nullptr) PIP->Show_Avatar(nullptr, 0, AvatarRObj);
  if (Answered) {
    AvatarClass* speaker = PIP != nullptr ? PIP->Peek_Avatar() : nullptr;
    // After a reply the window stays open until the speaker's queued gestures have run out. With
    // no speaker there is nothing to wait for, and it closes on this pass.
    if (speaker == nullptr || speaker->Get_Gesture_Queue().empty()) {
      Deactivate();
      // Leaves out the base class's Think, as the window has just been closed.
      return;
    }
  }
  MeshInterfaceClass::Think();
}

bool AvatarDialogInterface::Handle_Command(uint32_t command) {
  if (command == BTTN_MORE || command == BTTN_EXIT) {
    charscreens::Play("Roll_Select02b.wav");
    Deactivate();
    return true;
  }
  if (command >= BTTN_ANSWER0 && command < BTTN_ANSWER0 + NUM_ANSWERS) {
    charscreens::Play("fontclick.wav");
    // The offset from BTTN_ANSWER0 is the index into Answers and Replies.
    Choose_Answer(int(command - BTTN_ANSWER0));
    return true;
  }
  return false;
}

void AvatarDialogInterface::Choose_Answer(int index) {
  if (index < 0 || index >= NUM_ANSWERS) return;
  Answer = index;
  // All answers go away at once, so a second one cannot be picked while the reply is showing.
  for (int i = 0; i < NUM_ANSWERS; ++i) {
    if (Labels[4 + i] != nullptr) Labels[4 + i]->Change_Text("", 0);
    Show_Button(Buttons[4 + i], false);
  }
  if (FontSys* reply = charscreens::Find_Text(Peek_Model(), "Reply_TLI01A_AV")) reply->Set_Hidden(true);
  if (!Replies[index].empty()) {
    const std::string reply = Replies[index];
    Set_Talk_Text(reply.c_str());
    if (PIP != nullptr && AvatarRObj != nullptr) PIP->Show_Avatar(reply.c_str(), 0, AvatarRObj);
    // Hands the closing over to Think; the MORE button shown next lets the player close the window
    // sooner.
    Answered = true;
    Show_Button(Peek_Button(BTTN_MORE), true);
  } else {
    Deactivate();
  }
}
