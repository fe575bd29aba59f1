/*
 * Shows a numbered browser page over a part of its own framed model. Load_Layout starts a
 * countdown, Think runs it down through Update, and the page is opened when it reaches zero.
 * Activate and Deactivate hide and restore the cursor as a pair, and Deactivate also closes the
 * page.
 */
#include "app/Client/options/ui_popup_browser.h"

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/web_pages.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

PopupBrowserInterface::PopupBrowserInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int page,
                                             const char* title)
    : OptionDialogBase(panel, std::move(services)), Page(page), Title(title != nullptr ? title : "") {}

PopupBrowserInterface::~PopupBrowserInterface() {
  // Destroying an open window must still close its page and bring the cursor back.
  if (Is_Active()) Deactivate();
}

void PopupBrowserInterface::Load_Layout() {
  if (!Load_Mesh("JWEB01", "fc_jweb01.ini")) return;
  if (GadgetClass* exit = Add_Button(1, "exit_button", nullptr)) exit->Set_First_Sort_Group(true);
  FontSys* title = Find_Text("TITLE_JWEB01");
  if (title == nullptr) {
    Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Show_Text("TITLE_JWEB01", Title);
  if (GadgetClass* back = Add_Background(false, Vector3(0, 0, 0))) back->Set_First_Sort_Group(true);
  // Set only after the model and title were found; after an earlier return it stays 0 and Update
  // never asks for a page.
  Countdown = OPEN_DELAY_FRAMES;
}

void PopupBrowserInterface::Activate() {
  if (Is_Active()) return;
  OptionDialogBase::Activate();
  // The cursor is hidden only if activation succeeded, since Deactivate returns early for an
  // inactive window and would not restore it.
  if (Is_Active()) Services->Show_Cursor(false);
}

void PopupBrowserInterface::Deactivate() {
  if (!Is_Active()) return;
  WebBrowserPagesClass::Get_Instance().Close_Page(Page);
  InterfaceClass::Deactivate();
  Services->Show_Cursor(true);
}

void PopupBrowserInterface::Think() {
  OptionDialogBase::Think();
  Update();
}

void PopupBrowserInterface::Update() {
  if (Countdown <= 0) return;
  // From 5, four calls leave 1 and the fifth reaches 0 and goes on. Later calls stop at the test
  // above, so the page is requested once per layout.
  if (--Countdown != 0) return;
  RenderObjClass* box = InterfaceMesh != nullptr ? InterfaceMesh->Get_Sub_Object_By_Name("BROWSER") : nullptr;
  // Records that the request came due, even when the "BROWSER" part is missing and no page opens.
  PageAsked = true;
  // Only the page table's own address: no address is ever taken from outside.
  if (box != nullptr) {
    WebBrowserPagesClass::Get_Instance().Open_Page_In_Box(Page, box, nullptr);
    box->Release_Ref();
  } else {
    Fail_If_Reported("!BROWSER", TESS_SOURCE_NAME, __LINE__);
  }
}

bool PopupBrowserInterface::Handle_Command(uint32_t command) {
  Click();
  if (command != 1) return false;
  Deactivate();
  PendingClose = 1;
  return true;
}
