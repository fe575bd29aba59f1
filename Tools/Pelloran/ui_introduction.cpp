/*
 * Runs the introduction as a small state machine held in the Busy flags: while one of them is set,
 * Handle_Command refuses every command. The constructor builds the stage and sets the welcome
 * flag; Think clears it when the narrator is ready, lights the buttons and queues the greeting.
 * Going on asks the task for the character list, and Think then waits for its arrival, for the
 * narrator to leave and finally moves the flow on.
 */
#include "Tools/Pelloran/ui_introduction.h"

#include "Tools/Pelloran/avatar_view.h"
#include "Tools/Pelloran/creator_task.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/figures/tutorial_manager.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"

using namespace creator_screen;

namespace {

constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESCAPE = 27;
const Vector3 NARRATOR_CAMERA_POSITION(-8.0f, -1.5f, 628.0f);

InputEvent Key(uint16_t code) {
  InputEvent key;
  key.Code = code;
  return key;
}

}  // namespace

IntroductionInterface::IntroductionInterface(AvatarViewClass* view)
    : InterfaceClass(view), View(view), Task(view->Get_Creator_Task()) {
  LocalInterfaceSort sort(this);
  View->Remove_All_View_RObjs();
  View->Set_View_RObj(0, "FE01B");
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(1.0f, 1000.0f);
  View->Set_View_RObj(3, "COMP00A");
  View->Set_Backdrop_Color(0, true);
  View->Set_View_RObj(4, "FE_NARRATOR01");
  View->Create_Narrator();
  View->Show_Platform(false);
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(100000, false);

  // The front camera belongs to the view and outlives this screen, so its position is kept here
  // and put back by the destructor.
  if (CameraClass* camera = View->Peek_Front_Camera()) {
    SavedCameraPosition = camera->Get_Position();
    camera->Set_Position(NARRATOR_CAMERA_POSITION);
  }

  RenderObjClass* backdrop = View->Peek_View_RObj(0);
  Texts.Load("FA_FE01B.INI", backdrop);
  Buttons.push_back(ui_screen::Add_Part_Button(*this, backdrop, "EXIT", 85, 3, COMMAND_EXIT));
  Buttons.push_back(ui_screen::Add_Part_Button(*this, backdrop, "BUTTON_NEW", 85, 3, COMMAND_NEXT));
  Add_Key(Key(KEY_ESCAPE), COMMAND_EXIT);
  Add_Key(Key(KEY_ENTER), COMMAND_NEXT);

  // Set before the first Think, so that Enter or Escape does nothing until the narrator has
  // arrived.
  Busy[BUSY_WELCOME] = true;
  Light(false);
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &IntroductionInterface::On_Gadget_Flashing);
}

IntroductionInterface::~IntroductionInterface() {
  Stop_Narration();
  if (Is_Active()) Deactivate();
  if (CameraClass* camera = View->Peek_Front_Camera()) camera->Set_Position(SavedCameraPosition);
  Texts.Release();
  View->Remove_View_RObj(0);
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &IntroductionInterface::On_Gadget_Flashing);
}

bool IntroductionInterface::Is_Busy() const {
  for (bool flag : Busy)
    if (flag) return true;
  return false;
}

void IntroductionInterface::Light(bool on) { Light_Buttons(Buttons, Texts, {"BUTTON_QUIT", "BUTTON_NEXT"}, on); }

// Without a narrator both this and Narrator_Gone are true, which lets each wait in Think end on
// its next call.
bool IntroductionInterface::Narrator_Ready() const {
  return View->Peek_Narrator() == nullptr || !View->Is_Narrator_Off();
}

bool IntroductionInterface::Narrator_Gone() const {
  return View->Peek_Narrator() == nullptr || View->Is_Narrator_Off();
}

// Stops both sides of the speech: what the figure is playing and the tutorial manager that hands
// out the lines. It looks the narrator up in the view, so it has to run before Remove_Narrator.
void IntroductionInterface::Stop_Narration() {
  if (RenderObjClass* narrator = View->Peek_Narrator()) View->Figure_Services().Stop_Tutorial(narrator);
  if (TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance()) tutorials->Stop();
}

void IntroductionInterface::Think() {
  if (Busy[BUSY_WELCOME] && Narrator_Ready()) {
    Busy[BUSY_WELCOME] = false;
    Busy[BUSY_LEAVING] = false;
    Light(true);
    if (View->Peek_Narrator() != nullptr) {
      // The greeting's recorded lines go to the narrator's queue, which the view plays in turn.
      if (TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance()) {
        // Next_Line is drained here in one go until it returns null, so the whole greeting is
        // queued in a single Think.
        tutorials->Start(WELCOME_TUTORIAL);
        while (const TutorialManagerClass::LineClass* line = tutorials->Next_Line())
          View->Queue_Narrator_Line(line->SpeechFile.c_str());
      }
    }
  }
  // The moving on is held back while the narrator is still walking off. The call that finds him
  // gone clears NarratorLeaving and goes straight on to the step below.
  bool skip_move_on = false;
  if (NarratorLeaving) {
    if (Narrator_Gone()) NarratorLeaving = false;
    else skip_move_on = true;
  }
  if (!skip_move_on && Busy[BUSY_MOVE_ON]) {
    Busy[BUSY_MOVE_ON] = false;
    Stop_Narration();
    View->Flag_View_RObj_Removal(3, true);
    View->Flag_View_RObj_Removal(4, true);
    View->Clear_Narrator_Queue();
    // The queue is emptied before the step is taken, so no greeting line is left for the next
    // screen; the narrator himself is removed last.
    Task->Go_Next_Step();
    View->Clear_Scene_Anim(4);
    View->Remove_Narrator();
  }
  // The flag is cleared at once so that one list starts one walk. As this block stands after the
  // move-on block, the step is taken in a later Think at the earliest.
  if (Task->Is_Character_List_Received()) {
    Task->Set_Character_List_Received(false);
    View->Narrator_Walk(true);
    if (FontSys* banner = Texts.Find("Banner_fe01b")) banner->Restart_Effects(2);
    NarratorLeaving = true;
    Busy[BUSY_MOVE_ON] = true;
  }
  // Only a true result gives the screen back after Ask_Quit; until then BUSY_LEAVING keeps the
  // buttons dim and the commands refused.
  if (View->Update_Quit_Box()) {
    Busy[BUSY_LEAVING] = false;
    Light(true);
  }
}

bool IntroductionInterface::Handle_Command(uint32_t command) {
  if (Is_Busy()) return false;
  switch (command) {
    case COMMAND_EXIT:
      Light(false);
      View->Ask_Quit();
      Busy[BUSY_LEAVING] = true;
      break;
    case COMMAND_NEXT:
      Light(false);
      // Nothing on this path clears the flag again, so a second Enter cannot ask for the list
      // twice while the first request is under way.
      Busy[BUSY_LEAVING] = true;
      Stop_Narration();
      Task->Request_Character_List();
      break;
    default:
      return false;
  }
  Play_Click();
  return true;
}

void IntroductionInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  if (REPORT_IF(!event)) return;
  GadgetClass* gadget = event->Gadget;
  if (REPORT_IF(!gadget)) return;
  if ((gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) != 0) ui_screen::Play(ui_screen::HOVER_SOUND);
}
