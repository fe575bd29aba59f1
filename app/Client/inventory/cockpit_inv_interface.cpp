/*
 * Puts an inventory window into a cockpit frame model. Init loads the model, turns its parts into
 * slot buttons, a close button and a slider, and leaves the close button disabled until Activate.
 * Activate and Deactivate move the frame in and out of the scene, and share Open so that a
 * repeated call does not restart the frame's animation. The frame is advanced from both think
 * methods, while slots, drags and transactions stay with InvInterface.
 */
#include "app/Client/inventory/cockpit_inv_interface.h"

#include "app/Client/hud/ui_cpit.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_paging.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// The frame's only animation channel and the key its opening and closing runs use.
constexpr int FRAME_CHANNEL = 0;
constexpr int FRAME_KEY = 0;

}  // namespace

CockpitInvInterface::CockpitInvInterface(CockpitInterface* owner, SpaceClientClass* client, int32_t inventory_type)
    : InvInterface(client, inventory_type), Owner(owner) {}

CockpitInvInterface::~CockpitInvInterface() {
  if (Slider != nullptr) {
    Remove_Gadget(Slider);
    Destroy_Gadget(Slider);
    Slider = nullptr;
  }
  if (Frame != nullptr) Frame->Remove_From_Scene();
  Frame.reset();
}

// When the model is missing this returns early, so CloseButton and Slider stay null. That is why
// the other methods test them before use.
void CockpitInvInterface::Init() {
  InvInterface::Init();
  Frame = std::make_unique<UIMeshClass>(MODEL, 1);
  RenderObjClass* model = Frame->Peek_Render_Obj();
  if (model == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Add_Slot_Gadgets(model, SLOT_PATTERN, SLOT_COUNT);
  const auto& slots = Get_Slot_Gadgets();
  // The close button and the slider take the sort order of the first slot button, so the slot
  // gadgets have to be added before this line. Without slots the order is 0.
  const int order = slots.empty() || slots[0] == nullptr ? 0 : slots[0]->Get_Sort_Order();

  if (RenderObjClass* part = model->Get_Sub_Object_By_Name(CLOSE_BUTTON)) {
    Make_Render_Obj_Unique(part, false);
    CloseButton = new SubObjectButtonClass(part, CLOSE_EVENT_MASK, CLOSE_BUTTON_FLAGS);
    // The lookup handed out a reference of its own, which is given back once the button has been
    // built on the part.
    part->Release_Ref();
    CloseButton->Set_Sort_Order(order);
    CloseButton->Set_Tool_Tip("UI_CPIT", CLOSE_BUTTON);
    CloseButton->Set_Enabled(false);
    Add_Gadget(CloseButton, COMMAND_CLOSE);
  } else {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
  }

  Slider = new GadgetInvSlider(this, model, false, 0);
  Slider->Set_Range(ROWS, COLUMNS);
  Slider->Set_Sort_Order(order);
  Add_Gadget(Slider, COMMAND_SLIDER, true, true);
  Add_Background_Gadget(model, COMMAND_BACKGROUND);
}

// Cancels what is queued and clears what is running before adding the new run, so that a close
// soon after an open does not leave two runs on the one channel. The callers check Frame first, as
// this method does not.
void CockpitInvInterface::Restart_Frame_Animation(bool closing) {
  Frame->Cancel_Queued(-1);
  Frame->Clear_Animations();
  Frame->Add_Indexed_Animation(FRAME_CHANNEL, FRAME_KEY, OPEN_ANIMATION, false, closing, closing, 0, -1);
}

void CockpitInvInterface::Activate() {
  LocalInterfaceSort sort(this);
  SlotDataInterface::Activate();
  ViewClass* view = Get_View();
  if (view == nullptr) {
    Fail_If_Reported("!View", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Frame == nullptr || Frame->Peek_Render_Obj() == nullptr) return;
  RenderObjClass* model = Frame->Peek_Render_Obj();
  // A frame that is already in a scene is not added again, so a second Activate is harmless here.
  if (model->Peek_Scene() == nullptr) Frame->Add_To_Scene(view->Get_Interface_Scene());
  if (!Open) {
    Open = true;
    Restart_Frame_Animation(false);
  }
  if (CloseButton != nullptr) CloseButton->Set_Enabled(true);
}

void CockpitInvInterface::Deactivate() {
  if (CloseButton != nullptr) CloseButton->Set_Enabled(false);
  if (Frame != nullptr && Frame->Peek_Render_Obj() != nullptr) {
    if (Open) {
      Open = false;
      Restart_Frame_Animation(true);
    }
    Frame->Remove_From_Scene();
  }
  InvInterface::Deactivate();
}

bool CockpitInvInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_CLOSE) {
    if (Owner != nullptr) Owner->Close_Child_Window(this);
    else Fail_If_Reported("!Owner", TESS_SOURCE_NAME, __LINE__);
  }
  return true;
}

void CockpitInvInterface::Think() {
  if (Frame != nullptr) Frame->Update();
  InvInterface::Think();
}

void CockpitInvInterface::Think_Inactive() {
  if (Frame != nullptr) Frame->Update();
  InvInterface::Think_Inactive();
}
