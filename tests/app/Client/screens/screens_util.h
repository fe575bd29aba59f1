#pragma once
// A stage for the front end's game screens: a character view on the recording device with fonts, screen
// texts, the dialog box, stand-in figures and models by name, a login task that records its steps, a
// hidden window to post keys to, and a frame driver on the manual clock.

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/interface/tooltip.h"
#include "app/Client/screens/ui_screen_parts.h"
#include "app/shared/ro_funcs.h"
#include "engine/math/qfmath.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/input/input_fixture.h"

namespace screentest {

using charviewtest::StageModel;
using charviewtest::StandInFigure;
using charviewtest::StandInFigures;

// The login task of the tests: the flow steps are recorded instead of taken.
class RecordingTask : public LoginTaskClass {
 public:
  RecordingTask() : LoginTaskClass(DerivedTag{}) {}
  void Go_Next_Step() override { Steps.push_back("next"); }
  void Go_Back_Step() override { Steps.push_back("back"); }
  void Set_State(int state, bool) override { Steps.push_back("state " + std::to_string(state)); }
  void Enter_Selected_Galaxy() override { Steps.push_back("galaxy"); }
  void Delete_Character() override {
    Steps.push_back("delete " + std::to_string(Get_Current_Slot()));
    LoginTaskClass::Delete_Character();
  }
  bool Reset_View() override {
    Steps.push_back("reset");
    return true;
  }
  // The connection stand-in: connecting is counted; a list request is answered at once (a refusal) or
  // left waiting until the test delivers the list.
  bool Connect() override {
    ++Connects;
    return false;
  }
  bool Request_Character_List() override {
    Steps.push_back("list " + Get_Login_Name() + (Has_Password() ? " +password" : ""));
    return AnswerAtOnce;
  }
  void Deliver_List() { Set_Character_List_Received(true); }
  void* Create_Character(AvatarDescClass& desc, ShipCustomizationClass&, int galaxy, bool skip) override {
    Steps.push_back(std::string("create ") + desc.avatar_first_name + " " + std::to_string(galaxy) + (skip ? " skip" : ""));
    return nullptr;
  }
  int Connects = 0;
  bool AnswerAtOnce = true;

  void Set_Previous(int state) { PreviousState = state; }
  // A used slot of the creator (no galaxy) with that character.
  void Fill_Slot(int slot, const AvatarDescClass& desc, int64_t id = 1, int shard = -1) {
    Get_Character_Info(slot).avatar_id = id;
    Get_Character_Info(slot).shard_id = shard;
    Get_Avatar_Desc(slot) = desc;
  }
  std::vector<std::string> Steps;
};

// A screen-text file with one entry a name, each on that model (white, red when chosen).
inline std::string Screen_Text_File(const std::string& model, const std::vector<std::string>& ids,
                                    const std::string& extra = "") {
  std::string ini;
  int n = 0;
  for (const std::string& id : ids)
    ini += "[STR-" + std::to_string(n++) + "]\nStringID=" + id + "\nString0=x\nRenderObj=" + model +
           "\nFontType=space6\nColor=WHITE\nAltColor=RED\n" + extra;
  return ini;
}

// A stage model that also lists what hangs on each bone.
class BoneModel : public StageModel {
 public:
  // The named parts join the model's scene with it, so that their buttons can be picked.
  void Notify_Added(SceneClass* scene) override {
    StageModel::Notify_Added(scene);
    for (RenderObjClass* sub : Subs) sub->Notify_Added(scene);
  }
  void Notify_Removed(SceneClass* scene) override {
    for (RenderObjClass* sub : Subs) sub->Notify_Removed(scene);
    StageModel::Notify_Removed(scene);
  }
  int Get_Num_Sub_Objects_On_Bone(int bone) const override {
    auto it = Attached.find(bone);
    return it == Attached.end() ? 0 : int(it->second.size());
  }
  RenderObjClass* Get_Bone_Sub_Object(int index, int bone) const override {
    auto it = Attached.find(bone);
    if (it == Attached.end() || index < 0 || index >= int(it->second.size())) return nullptr;
    it->second[size_t(index)]->Add_Ref();
    return it->second[size_t(index)];
  }
};

// Where the pick stand-in shows objects: by name, a box of the screen in fractions (left, top, right,
// bottom). Objects not listed are never hit.
struct PickBox {
  float Left, Top, Right, Bottom;
};
inline std::map<std::string, PickBox>& Pick_Boxes() {
  static std::map<std::string, PickBox> boxes;
  return boxes;
}
inline bool Pick_By_Name(RenderObjClass* object, float x, float y, SceneClass*, CameraClass*) {
  auto it = Pick_Boxes().find(object->Get_Name());
  return it != Pick_Boxes().end() && x >= it->second.Left && x < it->second.Right && y >= it->second.Top &&
         y < it->second.Bottom;
}

// A model with named parts (sub-objects) and bones at the origin.
inline RenderObjClass* Parts_Model(const std::string& name, const std::vector<std::string>& parts,
                                   const std::vector<std::string>& bones) {
  auto* model = new BoneModel;
  model->Set_Name(name.c_str());
  for (const std::string& part : parts) {
    auto* sub = new uitest::TestModel(part.c_str());
    model->Add_Sub_Object(sub);
    sub->Release_Ref();
  }
  for (const std::string& bone : bones) model->Add_Bone(bone, Vector3(0, 0, 0));
  model->Extent = Vector3(320, 240, 1);  // the whole layout, so that texts on it are not clipped away
  return model;
}

// The session stand-in: a galaxy list, replies the test queues, and the narrator's lines.
class FakeSession : public FrontEndSessionServices {
 public:
  std::vector<GalaxyEntryClass> Get_Galaxies(LoginTaskClass*) override { return Galaxies; }
  int Take_Reply(LoginTaskClass*, int& error) override {
    if (Replies.empty()) return 0;
    const auto [status, code] = Replies.front();
    Replies.pop_front();
    error = code;
    return status;
  }
  void Speak(CharacterViewClass*, const char* tutorial) override { Spoken.push_back(tutorial); }
  bool Has_Finished(CharacterViewClass*, const char* tutorial) override {
    return Finished && !Spoken.empty() && Spoken.back() == tutorial;
  }
  std::vector<GalaxyEntryClass> Galaxies;
  std::deque<std::pair<int, int>> Replies;
  std::vector<std::string> Spoken;
  bool Finished = false;
};

class ScreenTest : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    charviewtest::Write_Quit_Box_Files(Folder);
    Set_Dynamic_Window_File(nullptr);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Loader->Load_Ini("fc_default.ini");
    Fonts = new FontManagerClass;
    FontManagerClass::Set_Instance(Fonts);
    Assets = std::make_unique<charviewtest::CharViewAssets>();
    PreviousSession = Set_Session_Services(&Session);
    RenderObjMeshHooks hooks;
    hooks.Pick = &Pick_By_Name;
    Set_Render_Obj_Mesh_Hooks(hooks);
    Pick_Boxes().clear();
  }
  void TearDown() override {
    delete View;
    View = nullptr;
    Set_Character_Screen_Factory(nullptr);
    Assets.reset();
    Set_Character_View_Task_Hooks(CharacterViewTaskHooks{});
    FontManagerClass::Set_Instance(nullptr);
    delete Fonts;
    Loader->Release_Ini("fc_default.ini");
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    Set_Dynamic_Window_File(nullptr);
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    Set_Session_Services(PreviousSession);
    Set_Render_Obj_Mesh_Hooks(RenderObjMeshHooks{});
    Pick_Boxes().clear();
    TextObjectTest::TearDown();
  }

  // The view of the task, showing the screen of the mode through the factory.
  // The character selection's stand-ins: the screen model FE12B with its parts, the room FE01C with its
  // camera and five slots, FE_ROOM, and their animations (a 0.3 s fly-in).
  void Add_Selection_Models() {
    Assets->Add_Model("FE12B", [] {
      return Parts_Model("FE12B", {"name00", "name01", "name02", "name03", "name04", "delete", "continue", "cancel"}, {});
    });
    Assets->Add_Model("FE01C", [] {
      return Parts_Model("FE01C", {}, {"CAMERA", "DUDE00", "DUDE01", "DUDE02", "DUDE03", "DUDE04"});
    });
    Assets->Add_Model("FE_ROOM", [] { return new uitest::TestModel("FE_ROOM"); });
    Assets->Add_Anim("FE01C.FE01C-1", 10, 30.0f);
    for (int n = 5; n <= 9; ++n) Assets->Add_Anim(("FE01C.FE01C-" + std::to_string(n)).c_str(), 7, 30.0f);
    Assets->Add_Anim("FE01C.FE01C-10", 30, 30.0f);
    Assets->Add_Anim("FE12B.FE12B-1", 7, 30.0f);
  }
  void Open(CharacterScreenFactory factory, int mode) {
    Set_Character_Screen_Factory(factory);
    View = new CharacterViewClass(static_cast<LoginTaskClass*>(&Task), mode, Figures());
    View->Set_Mode(mode);
    Box = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box());
  }
  void Frame(uint32_t ms = 20) {
    plat::Advance_Manual_Clock(ms);
    QF3D::Sync(QF3D::Get_Sync_Time() + ms);
    Process_View_Input(View);
    View->Think();
    View->Render(true);
  }
  void Frames(int count, uint32_t ms = 20) {
    for (int i = 0; i < count; ++i) Frame(ms);
  }
  // A key pressed and let go through the window: two frames, one event each.
  void Press(int vk) {
    PostMessageA(Window, WM_KEYDOWN, WPARAM(vk), plat::window::Key_LParam(vk, true, false, false, false));
    PostMessageA(Window, WM_KEYUP, WPARAM(vk), plat::window::Key_LParam(vk, false, true, false, false));
    Pump();
    Frame();
    Frame();
  }
  // The pointer moved to (x, y), fractions of the window, and a frame.
  void Move(float x, float y) {
    RECT client{};
    GetClientRect(Window, &client);
    Input_Set_Mouse_Position(x, y);
    PostMessageA(Window, WM_MOUSEMOVE, 0, MAKELPARAM(int(x * float(client.right)), int(y * float(client.bottom))));
    Pump();
    Frame();
  }
  // A left click through the window at the middle of the named object's pick box: move, press, let go,
  // a frame after each (a press acts; the release frees the mouse capture).
  void Click(const std::string& name) {
    const PickBox& box = Pick_Boxes().at(name);
    const float x = (box.Left + box.Right) * 0.5f, y = (box.Top + box.Bottom) * 0.5f;
    Move(x, y);
    RECT client{};
    GetClientRect(Window, &client);
    const LPARAM at = MAKELPARAM(int(x * float(client.right)), int(y * float(client.bottom)));
    PostMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pump();
    Frame();
    PostMessageA(Window, WM_LBUTTONUP, 0, at);
    Pump();
    Frame();
  }
  // Types the text through the window (lower-case letters and digits), two frames a key.
  void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) Press(std::toupper(static_cast<unsigned char>(*c)));
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // The text of that name on the screen model (view object 0 unless another model is given).
  FontSys* Text(const char* name, RenderObjClass* model = nullptr) {
    TextSetClass* set = Fonts->Find_Text_Set(model != nullptr ? model : View->Peek_View_RObj(0));
    return set != nullptr ? set->Find_Text(name) : nullptr;
  }
  StandInFigures& Figures() { return Assets->Figures; }

  HWND Window = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  FontManagerClass* Fonts = nullptr;
  std::unique_ptr<charviewtest::CharViewAssets> Assets;
  RecordingTask Task;
  FakeSession Session;
  FrontEndSessionServices* PreviousSession = nullptr;
  CharacterViewClass* View = nullptr;
  DialogBoxClass* Box = nullptr;
};

}  // namespace screentest
