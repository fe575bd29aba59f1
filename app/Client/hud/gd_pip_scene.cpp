/*
 * Links a picture's rectangle on the screen with the mouse. Hit_Test converts the point and stores
 * it as a fraction of the picture, which derived gadgets read together with the drag origin and
 * flag. Set_Cursor reaches the software mouse through the picture's client. Without a picture both
 * report the failure and do nothing else.
 */
#include "app/Client/hud/gd_pip_scene.h"

#include "app/Client/hud/hud_client.h"
#include "app/Client/interface/software_mouse.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

PIPSceneGadgetClass::PIPSceneGadgetClass(PIPSceneClass* picture) : GadgetClass(EVENT_MASK), Picture(picture) {
  if (Picture == nullptr) G_Assert_Failed("PIPScene", TESS_SOURCE_NAME, __LINE__);
}

PIPSceneGadgetClass::~PIPSceneGadgetClass() { Set_Held_Object(nullptr); }

void PIPSceneGadgetClass::Set_Held_Object(RenderObjClass* object) {
  if (object != nullptr) object->Add_Ref();
  if (HeldObject != nullptr) HeldObject->Release_Ref();
  HeldObject = object;
}

bool PIPSceneGadgetClass::Hit_Test(float x, float y) {
  if (Picture == nullptr) {
    Fail_If_Reported("!PIPScene", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Is_Enabled()) return false;
  // Screen fractions become units of a 640 by 480 screen with its centre at 0 and y upwards:
  // (0.75, 0.25) gives (160, 120).
  const float lx = x * 640.0f - 320.0f, ly = 240.0f - y * 480.0f;
  MouseInside = Picture->Get_Left() <= lx && lx <= Picture->Get_Right() && Picture->Get_Bottom() <= ly &&
                ly <= Picture->Get_Top();
  // A picture without a rectangle has nothing to divide by: the point stays where it was.
  if ((MouseInside || Dragging) && Picture->Get_Width() != 0.0f && Picture->Get_Height() != 0.0f) {
    MouseX = (lx - Picture->Get_Left()) / Picture->Get_Width();
    MouseY = (Picture->Get_Top() - ly) / Picture->Get_Height();
  }
  return MouseInside;
}

void PIPSceneGadgetClass::Set_Cursor(int cursor) {
  if (Picture == nullptr) {
    Fail_If_Reported("!PIPScene", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  HudClientInterface* client = Picture->Peek_Client();
  if (client == nullptr) {
    Fail_If_Reported("!PIPScene->Peek_Client()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SoftwareMouseClass* mouse = client->Get_Software_Mouse();
  FAIL_IF(!mouse);
  if (mouse != nullptr) mouse->Set_Cursor(cursor);
}
