/*
 * Runs the choice of a new character's class: a command picks a row of the class table, the texts
 * and statistic bars change at once, and the planet then turns to the new row while input waits.
 * The class number is the shared index into the class table, the narration lines and the class
 * buttons. Show_Class starts a turn; Update_Planet, run by Think, carries it on and at its end
 * brings up the sample figures and queues the narration. The choice reaches the view's edit
 * description only on confirm.
 */
#include "app/Client/screens/ui_class.h"

#include <cmath>
#include <cstdio>

#include "Qflib/cmdline.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/shared/chartemplate.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"

using namespace ui_screen;

namespace {

constexpr const char* SETTINGS_FILE = "fa_fe_class00.ini";
constexpr const char* SCREEN_MODEL = "fe_class00";
constexpr const char* PLANET_MODEL = "fe_class01";
constexpr const char* SPIN_SOUND = "planet_spin.wav";
constexpr float PI = 3.14159265358979f;

// {part, label}; the command is the position plus one. Classes 1, 4 and 7 have no button.
struct ButtonEntry {
  const char* Part;
  const char* Label;
};
// Position n sends command n + 1, so "warrior" at position 10 sends 11, which Handle_Command turns
// into class 11 - COMMAND_FIRST_CLASS = 5. Moving an entry therefore changes what it does. Entries
// without a part leave a null in Buttons, which users of that array must test for.
constexpr ButtonEntry ClassGadgetTable[ClassSelectInterface::BUTTON_COUNT] = {
    {"confirm", "confirm_fe_class00"},   {"exit", "back_fe_class00"},
    {"shirt_style_lef", nullptr},        {"shirt_style_rig", nullptr},
    {"detail", "skill_fe_class00"},      {"enforcer", "enforcer_fe_class00"},
    {nullptr, "scout_fe_class00"},       {"tradesman", "tradesman_fe_class00"},
    {"sentinel", "sentinel_fe_class00"}, {nullptr, "privateer_fe_class00"},
    {"warrior", "warrior_fe_class00"},   {"defender", "defender_fe_class00"},
    {nullptr, "seeker_fe_class00"},      {"explorer", "explorer_fe_class00"},
};

constexpr const char* INFO_TEXTS[4] = {"skill01_fe_class00", "skill02_fe_class00", "skill03_fe_class00",
                                       "skill04_fe_class00"};

// The three narration lines of each class (none for the closed ones).
const char* const CLASS_LINES[ClassSelectInterface::CLASS_COUNT][3] = {
    {"1492_00_344se.mp3", "1492_00_345se.mp3", "1492_00_346se.mp3"},
    {nullptr, nullptr, nullptr},
    {"1492_00_335se.mp3", "1492_00_336se.mp3", "1492_00_337se.mp3"},
    {"1492_00_338se.mp3", "1492_00_339se.mp3", "1492_00_340se.mp3"},
    {nullptr, nullptr, nullptr},
    {"1492_00_329se.mp3", "1492_00_330se.mp3", "1492_00_331se.mp3"},
    {"1492_00_341se.mp3", "1492_00_342se.mp3", "1492_00_343se.mp3"},
    {nullptr, nullptr, nullptr},
    {"1492_00_332se.mp3", "1492_00_333se.mp3", "1492_00_334se.mp3"},
};

// The opening line is heard once a run (the tutorial store keeps no items of its own).
bool g_intro_heard = false;

}  // namespace

// CLASS_LINES and the class commands follow the same row order, so rows, narration and buttons
// must be moved together. No two rows share an angle, and Show_Class relies on that: it starts a
// turn only when the new angle differs from StartAngle.
const ClassSelectInterface::ClassInfo ClassSelectInterface::ClassTable[CLASS_COUNT] = {
    {0, 0, 20.0f, false, "Terran Warrior"},   {0, 2, 0.0f, true, "Terran Explorer"},
    {0, 1, 340.0f, false, "Terran Tradesman"}, {2, 2, 260.0f, false, "Kaldri Explorer"},
    {2, 1, 240.0f, true, "Kaldri Tradesman"},  {2, 0, 220.0f, false, "Kaldri Warrior"},
    {1, 0, 140.0f, false, "Ossimar Warrior"},  {1, 1, 120.0f, true, "Ossimar Tradesman"},
    {1, 2, 100.0f, false, "Ossimar Explorer"},
};

// An index outside the table or a template without a name gives an empty string, not null, so
// callers can pass the result straight on.
const char* ClassSelectInterface::Template_Name(int index) {
  if (index < 0 || index >= CLASS_COUNT) return "";
  const char* name = Get_Char_Template_Name(Get_Char_Template(unsigned(ClassTable[index].Race),
                                                              unsigned(ClassTable[index].Profession)));
  return name != nullptr ? name : "";
}

bool ClassSelectInterface::Classes_Unrestricted() {
  CommandLineClass command_line;
  return command_line.Find("-NOCLASSRESTRICTIONS") != nullptr;
}

// Steps at least once and stops at the first row that may be chosen. Without the switch, forward
// from 0 passes the closed row 1 and gives 2; forward from 8 wraps to 0, and backward from 0 wraps
// to 8. An index outside the table counts as 0.
int ClassSelectInterface::Next_Class(int index, bool forward) {
  if (index < 0 || index >= CLASS_COUNT) index = 0;
  // At most one lap: a table with every class closed cannot loop for ever.
  for (int step = 0; step < CLASS_COUNT; ++step) {
    index = forward ? (index + 1) % CLASS_COUNT : (index > 0 ? index - 1 : CLASS_COUNT - 1);
    if (!ClassTable[index].Restricted || Classes_Unrestricted()) break;
  }
  return index;
}

// The result may lie outside 0 to 360, so that the blend in Update_Planet runs the short way. From
// 340 to 20 the difference is -320, which becomes 40 and gives 380; from 20 to 340 it is 320,
// which becomes -40 and gives -20. One lap is corrected at most, so both angles should lie within
// 0 to 360.
float ClassSelectInterface::Turn_Target(float start, float angle) {
  int difference = int(angle - start);
  if (difference > 180) difference -= 360;
  if (difference < -180) difference += 360;
  return start + float(difference);
}

ClassSelectInterface::ClassSelectInterface(CharacterViewClass* view, const LayerClass&)
    : InterfaceClass(view), View(view), Task(Login_Task_Of(view)) {
  LocalInterfaceSort sort(this);
  View->Remove_All_View_RObjs();
  View->Clear_Scene_Anim(0);
  View->Clear_Scene_Anim(1);
  View->Set_View_RObj(0, SCREEN_MODEL);
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(10.0f, 10000.0f);
  if (View->Peek_View_RObj(1) == nullptr) {
    View->Set_View_RObj(1, PLANET_MODEL);
    View->Set_Camera_Offsets(Vector3(0, 0, 0), Vector3(0, -90, -90), 90.0f);
    View->Set_Main_Lights(0);
    Apply_Class_Restrictions();
  }
  if (View->Peek_View_RObj(3) == nullptr) {
    View->Set_View_RObj(3, "comp00a");
    View->Set_View_RObj(4, "FE_NAR_AGG");
  }
  View->Show_Platform(true);

  Settings.Load_File(SETTINGS_FILE);
  RenderObjClass* model = View->Peek_View_RObj(0);
  Texts.Load(SETTINGS_FILE, model);
  for (int n = 0; n < BUTTON_COUNT; ++n)
    if (ClassGadgetTable[n].Part != nullptr)
      Buttons[n] = Add_Part_Button(*this, model, ClassGadgetTable[n].Part, 0x55, 3, uint32_t(n + 1));
  Add_Key(Key(KEY_ESCAPE), COMMAND_QUIT);
  Add_Key(Key(KEY_ENTER), COMMAND_CONFIRM);
  Set_Buttons_Enabled(true);

  const AvatarDescClass& desc = View->Get_Edit_Desc();
  // Stays 0 when no row matches the description's race and profession.
  Class = 0;
  for (int n = 0; n < CLASS_COUNT; ++n)
    if (ClassTable[n].Race == desc.race && ClassTable[n].Profession == desc.profession) {
      Class = n;
      break;
    }
  // A closed class that matches opens as it is (stepping then skips the closed ones).
  StartAngle = TargetAngle = PlanetAngle = ClassTable[Class].Angle;
  View->Set_Backdrop_Color(ClassTable[Class].Race, true);
  // StartAngle already equals this class's angle, so no turn starts here. The sample figures,
  // which otherwise appear when a turn ends, are therefore shown directly, and only after this
  // call because it removes them.
  Show_Class();
  View->Show_Class_Avatars(ClassTable[Class].Race, ClassTable[Class].Profession);
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(100000, false);
  View->Clear_Narrator_Queue();

  if (!g_intro_heard) {
    View->Queue_Narrator_Line("1492_00_328se.mp3");
    g_intro_heard = true;
  }
  const int previous = Task != nullptr ? Task->Get_Previous_State() : -1;
  // Queued behind the opening line, if that was just added. Coming back from the appearance step
  // does not repeat the class lines; without a task, -1 counts as coming from elsewhere.
  if (previous != LoginTaskClass::STATE_APPEARANCE && Class == 0) Queue_Class_Lines(0);
  // Connected without naming a sender, so the handler must pick out this screen's own buttons. The
  // destructor has to undo this, or the signal map would be left with a destroyed screen.
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &ClassSelectInterface::On_Gadget_Flashing);
}

// The bars are attached to view object 0 and the texts were loaded with it, so both are let go
// before it is removed. The planet and objects 3 and 4 are left alone here: Handle_Command flags
// the ones that have to go.
ClassSelectInterface::~ClassSelectInterface() {
  View->Remove_Class_Avatars();
  if (Is_Active()) Deactivate();
  Texts.Release();
  for (RenderObjClass*& bar : Stats) {
    if (bar == nullptr) continue;
    bar->Remove();
    bar->Release_Ref();
    bar = nullptr;
  }
  View->Remove_View_RObj(0);
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &ClassSelectInterface::On_Gadget_Flashing);
}

void ClassSelectInterface::Queue_Class_Lines(int index) {
  for (const char* line : CLASS_LINES[index])
    if (line != nullptr) View->Queue_Narrator_Line(line);
}

// Expects Class to be set already. The figures of the former class go at once, but the new ones
// and their narration wait until the turn has ended.
void ClassSelectInterface::Show_Class() {
  View->Remove_Class_Avatars();
  const ClassInfo& info = ClassTable[Class];
  if (Texts.Find("title_fe_class00") != nullptr) Texts.Change("title_fe_class00", Template_Name(Class));
  if (Texts.Find("subtitle_fe_class00") != nullptr) Texts.Change("subtitle_fe_class00", info.DisplayName);

  char section[32];
  // Race 2 with profession 0 reads the section "CLASS-20".
  std::snprintf(section, sizeof(section), "CLASS-%d%d", info.Race, info.Profession);
  for (int n = 0; n < 4; ++n) {
    char key[16];
    std::snprintf(key, sizeof(key), "Info%d", n);
    // A missing entry gives a blank, which still overwrites the line of the class shown before.
    StringClass text = Settings.Get_String(section, key, " ");
    if (Texts.Find(INFO_TEXTS[n]) != nullptr) Texts.Change(INFO_TEXTS[n], text.Peek_Buffer());
  }

  RenderObjClass* model = View->Peek_View_RObj(0);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int n = 0; n < STAT_COUNT; ++n) {
    // The old bar goes before the entry is looked up, so a class with fewer statistics leaves none
    // of the former bars standing. Remove detaches it, and Release_Ref gives up the reference held
    // in Stats.
    if (Stats[n] != nullptr) {
      Stats[n]->Remove();
      Stats[n]->Release_Ref();
      Stats[n] = nullptr;
    }
    char key[16];
    std::snprintf(key, sizeof(key), "Stat%d", n);
    if (Settings.Find_Entry(section, key) == nullptr || model == nullptr || assets == nullptr) continue;
    char name[24], bone[24];
    std::snprintf(name, sizeof(name), "fe_stats%02d", Settings.Get_Int(section, key, 0));
    // Keys count from 0 and bones from 1: a value of 7 under Stat0 loads "fe_stats07" and hangs it
    // on "stats01".
    std::snprintf(bone, sizeof(bone), "stats%02d", n + 1);
    Stats[n] = assets->Create_Render_Obj(name);
    if (Stats[n] == nullptr) {
      DEBUG_WARN("Screens", "class %d: no statistic bar \"%s\"", Class, name);
      continue;
    }
    model->Attach_To_Bone(Stats[n], bone);
  }

  View->Set_Backdrop_Color(info.Race, false);
  if (info.Angle != StartAngle) {
    TargetAngle = Turn_Target(StartAngle, info.Angle);
    TurnLeft = TURN_SECONDS;
    Play(SPIN_SOUND);
  }
  View->Clear_Narrator_Queue();
}

void ClassSelectInterface::Set_Buttons_Enabled(bool on) {
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr) button->Set_Enabled(on);
  for (const ButtonEntry& entry : ClassGadgetTable)
    if (entry.Label != nullptr) Texts.Set_Alpha(entry.Label, on ? 1.0f : DIM_ALPHA);
  // Must follow the loops above, which have just treated this button like the others: the details
  // button and its label stay hidden whatever is asked for.
  if (SubObjectButtonClass* details = Buttons[COMMAND_DETAILS - 1]) {
    details->Set_Enabled(false);
    details->Set_Hidden(true);
  }
  if (FontSys* label = Texts.Find("skill_fe_class00")) label->Set_Hidden(true);
}

void ClassSelectInterface::Apply_Class_Restrictions() {
  RenderObjClass* planet = View->Peek_View_RObj(1);
  if (planet == nullptr) return;
  const bool open = Classes_Unrestricted();
  for (const ClassInfo& info : ClassTable) {
    char bone_name[24];
    // The emblems hang on the bone named after the template plus "03"; the bone with the plain
    // template name is the one Update_Planet spins.
    std::snprintf(bone_name, sizeof(bone_name), "%s03",
                  Get_Char_Template_Name(Get_Char_Template(unsigned(info.Race), unsigned(info.Profession))));
    const int bone = planet->Get_Bone_Index(bone_name);
    if (bone <= 0) continue;
    for (int n = planet->Get_Num_Sub_Objects_On_Bone(bone) - 1; n >= 0; --n) {
      RenderObjClass* emblem = planet->Get_Bone_Sub_Object(n, bone);
      if (emblem == nullptr) continue;
      const bool hide = !open && info.Restricted;
      emblem->Set_Hidden(hide);
      if (!hide) Set_LOD_To_Max_Recursive(emblem);
      emblem->Release_Ref();
    }
  }
}

void ClassSelectInterface::Rotate_Bone(const char* bone_name, float radians) {
  RenderObjClass* planet = View->Peek_View_RObj(1);
  if (planet == nullptr) return;
  // A missing bone would be the root: the whole model would turn, so it is left alone.
  const int bone = planet->Get_Bone_Index(bone_name);
  if (bone <= 0) return;
  planet->Take_Bone_Control(bone);
  // Starting from the identity makes radians the bone's absolute angle, not a step added to the
  // last one.
  Matrix3x4 m = Matrix3x4::Identity;
  m.Rotate_Z(radians);
  planet->Set_Controlled_Bone_Transform(bone, m, false);
}

void ClassSelectInterface::Update_Planet(float dt) {
  Set_Buttons_Enabled(true);
  // Noted before the countdown, so it is still true in the update that ends the turn and has
  // dimmed the buttons. Is_Input_Deferred then holds clicks for one more update, which lights them
  // again.
  TurnDimmed = TurnLeft > 0.0f;
  if (TurnLeft > 0.0f) {
    Set_Buttons_Enabled(false);
    TurnLeft -= dt;
    if (TurnLeft >= 0.0f) {
      // Cosine easing, slow at both ends: e falls from 1 to 0 as the time runs out. With 0.25 s
      // left, e = (1 - 0.707) / 2 = 0.146, so a turn from 340 to 380 stands at about 374.1.
      // TurnLeft serves directly as the phase, which fits a TURN_SECONDS of 1.
      float e = (1.0f - std::cos(PI * TurnLeft)) / 2.0f;
      e = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
      PlanetAngle = (1.0f - e) * TargetAngle + e * StartAngle;
    } else {
      StartAngle = TargetAngle;
      TurnLeft = 0.0f;
      // Folds the resting angle back for the next Turn_Target: 380 becomes 20 and -20 becomes 340,
      // the same position on the planet.
      if (StartAngle > 360.0f) StartAngle -= 360.0f;
      if (StartAngle < 0.0f) StartAngle += 360.0f;
      TargetAngle = StartAngle;
      View->Show_Class_Avatars(ClassTable[Class].Race, ClassTable[Class].Profession);
      View->Clear_Narrator_Queue();
      Queue_Class_Lines(Class);
      PlanetAngle = StartAngle;
    }
  } else {
    PlanetAngle = StartAngle;
  }
  Rotate_Bone("planet", PlanetAngle * PI / 180.0f);
  SpinAngle += dt * 0.33f;
  for (int n = 0; n < CLASS_COUNT; ++n) Rotate_Bone(Template_Name(n), SpinAngle);
}

void ClassSelectInterface::Think() {
  Update_Planet(Frame_Seconds());
  for (int n = 0; n < CLASS_COUNT; ++n) {
    SubObjectButtonClass* button = Buttons[COMMAND_FIRST_CLASS - 1 + n];
    if (button == nullptr) continue;
    const bool current = n == Class;
    if (current && !button->Has_Flash()) button->Start_Flashing();
    if (!current && button->Has_Flash()) button->Stop_Flashing();
    button->Set_State_Bits(GADGET_STATE_KEEP_FLASHING, current);
  }
  // The quit box is asked about separately from Dialog_Open, so the block below is lifted only
  // when neither reports an open box.
  if (View->Update_Quit_Box()) Blocked = false;
  const bool box_open = Dialog_Open(View);
  if (box_open && !Blocked) {
    Blocked = true;
    Set_Buttons_Enabled(false);
  } else if (!box_open && Blocked && !View->Is_Quit_Box_Open()) {
    Blocked = false;
    Set_Buttons_Enabled(true);
  }
}

bool ClassSelectInterface::Handle_Command(uint32_t command) {
  if (Blocked) return false;
  Play(CLICK_SOUND);
  switch (command) {
    case COMMAND_CONFIRM: {
      AvatarDescClass& desc = View->Get_Edit_Desc();
      // The right side is built first, so the old gender is read before the assignment replaces
      // the description.
      desc = AvatarDescClass(ClassTable[Class].Race, ClassTable[Class].Profession, desc.gender);
      // Only the planet is flagged on the way forward; going back also flags objects 3 and 4.
      View->Flag_View_RObj_Removal(1);
      if (Task != nullptr) Task->Go_Next_Step();
      View->Clear_Narrator_Queue();
      return true;
    }
    case COMMAND_BACK:
      if (Task != nullptr) {
        if (Task->Get_Previous_State() == LoginTaskClass::STATE_LOGIN) Task->Set_State(LoginTaskClass::STATE_LOGIN, false);
        else Task->Go_Back_Step();
      }
      View->Clear_Scene_Anim(1);
      for (int type : {1, 3, 4}) View->Flag_View_RObj_Removal(type);
      View->Clear_Narrator_Queue();
      return true;
    case COMMAND_PREVIOUS:
    case COMMAND_NEXT:
      Class = Next_Class(Class, command == COMMAND_NEXT);
      Show_Class();
      return true;
    case COMMAND_DETAILS:
      return true;
    case COMMAND_QUIT:
      View->Ask_Quit();
      Blocked = true;
      return true;
    default:
      if (command >= COMMAND_FIRST_CLASS && command < COMMAND_FIRST_CLASS + CLASS_COUNT) {
        const int chosen = int(command - COMMAND_FIRST_CLASS);
        // Showing the current class again would remove its figures, and with no change of angle no
        // turn would follow to bring them back.
        if (chosen != Class) {
          Class = chosen;
          Show_Class();
        }
        return true;
      }
      return false;
  }
}

void ClassSelectInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  GadgetClass* gadget = Flashing_Under_Pointer(event);
  if (gadget == nullptr) return;
  // The class buttons make no hover sound; the current one flashes all the time anyway.
  for (uint32_t command : {COMMAND_CONFIRM, COMMAND_BACK, COMMAND_PREVIOUS, COMMAND_NEXT, COMMAND_DETAILS})
    if (Buttons[command - 1] == gadget) Play(HOVER_SOUND);
}
