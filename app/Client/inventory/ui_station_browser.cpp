/*
 * Puts a web page into a window whose screen is one part of a 3D model. Build_Gadgets wires the
 * exits once; Activate only starts a countdown, Think opens the page when it runs out, and
 * Deactivate cancels the countdown and closes the page. The exits ask the starbase view for a
 * reset and do not close the window themselves. Hiding the software mouse in Activate is matched
 * by showing it in Deactivate and in the destructor.
 */
#include "app/Client/inventory/ui_station_browser.h"

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/input/input_event.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/interface/web_pages.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/sbaseview.h"
#include "engine/core/rendobj.h"

namespace {
constexpr uint32_t BUTTON_EVENTS = 0x55;
constexpr const char* EXIT_SOUND = "INTERFACE_MenuSlide01C.wav";

RenderObjClass* Model_Of(const MeshInterfaceClass& window) {
  return window.Peek_Mesh() != nullptr ? window.Peek_Mesh()->Peek_Render_Obj() : nullptr;
}
}  // namespace

StationBrowserInterface::StationBrowserInterface(StarbaseViewClass* view, SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass(MODEL, 1), static_cast<void*>(client)), Owner(view), Client(client) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Model_Of(*this) != nullptr)
    fonts->Add_Render_Object_Texts(Model_Of(*this));
}

// Cleans up even if Deactivate never ran: page, base window and cursor first, then the texts and
// the ini in the reverse of the constructor's order.
StationBrowserInterface::~StationBrowserInterface() {
  Close_Page();
  if (Is_Active()) MeshInterfaceClass::Deactivate();
  if (Client != nullptr && Client->Peek_Software_Mouse() != nullptr) Client->Peek_Software_Mouse()->Show();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Model_Of(*this) != nullptr)
    fonts->Remove_Render_Object_Texts(Model_Of(*this));
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

void StationBrowserInterface::Build_Gadgets() {
  if (GadgetsBuilt) return;
  GadgetsBuilt = true;
  RenderObjClass* model = Model_Of(*this);
  const struct {
    const char* Part;
    uint32_t Command;
  } buttons[] = {{"exit", COMMAND_EXIT}, {"exit_button", COMMAND_EXIT_BUTTON}};
  for (int i = 0; i < 2; ++i) {
    // Adopt takes over the reference returned by the search, so it is dropped at the end of each
    // pass.
    const auto part = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(buttons[i].Part) : nullptr);
    if (!part) continue;  // no such part: no button
    auto* button = new SubObjectButtonClass(part.Peek(), Get_Layer(), BUTTON_EVENTS, 3);
    ExitButtons[i] = button;
    // Registered twice: InterfaceClass ties the gadget to its command, while MeshInterfaceClass
    // takes it for the window.
    InterfaceClass::Add_Gadget(button, buttons[i].Command);
    MeshInterfaceClass::Add_Gadget(button);
  }
  if (const auto box = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object("Box01") : nullptr)) {
    auto* back = new UIBackGadgetClass(box.Peek());
    InterfaceClass::Add_Gadget(back, COMMAND_BACKGROUND);
    MeshInterfaceClass::Add_Gadget(back);
  }
  (void)model;
  InputEvent escape;
  escape.Code = 27;
  Add_Key(escape, COMMAND_EXIT);
}

void StationBrowserInterface::Activate() {
  if (Client != nullptr && Client->Peek_Software_Mouse() != nullptr) Client->Peek_Software_Mouse()->Hide();
  Countdown = OPEN_DELAY;
  MeshInterfaceClass::Activate();
}

void StationBrowserInterface::Think() {
  // Decrements before testing, so the page opens on the call that turns 1 into 0, and only once:
  // at 0 the first test skips the block until the next Activate.
  if (Countdown > 0 && --Countdown == 0) {
    const auto box = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object("BROWSER") : nullptr);
    // Records the request, not its success: it is set even if the model has no BROWSER part and
    // box is null.
    PageRequested = true;
    WebBrowserPagesClass::Get_Instance().Open_Page_In_Box(PAGE, box.Peek(), nullptr);
  }
  MeshInterfaceClass::Think();
}

void StationBrowserInterface::Close_Page() {
  PageRequested = false;
  WebBrowserPagesClass& pages = WebBrowserPagesClass::Get_Instance();
  if (pages.Query_Page(PAGE)) pages.Close_Page(PAGE);
}

void StationBrowserInterface::Deactivate() {
  // Cancels a page that is still waiting to open, in case Think runs again.
  Countdown = 0;
  Close_Page();
  MeshInterfaceClass::Deactivate();
  if (Client != nullptr && Client->Peek_Software_Mouse() != nullptr) Client->Peek_Software_Mouse()->Show();
}

bool StationBrowserInterface::Handle_Command(uint32_t command) {
  // Only the two exits are consumed; the background command is reported as unhandled.
  if (command != COMMAND_EXIT && command != COMMAND_EXIT_BUTTON) return false;
  if (Get_Slot_Window_Hooks().Play_Sound != nullptr) Get_Slot_Window_Hooks().Play_Sound(EXIT_SOUND);
  if (Owner != nullptr) Owner->Request_Reset();
  return true;
}
