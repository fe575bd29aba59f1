/*
 * Keeps two bars of shortcut places and turns slot commands into events sent to the shortcut in
 * that place. Set_Shortcut is the one routine that fills or empties a place during use, so the
 * per-bank counts stay in step with the places, and Find_First_Available and Set_Bank rely on
 * those counts. The window hands each command to its bars in turn and each frame lets them settle
 * drags before it looks at Alt. The proxy buttons are reached only through a table of hooks, so
 * each hook is checked for null before it is called. Shortcuts are held by plain pointer and must
 * be removed from the bars before they are destroyed.
 */
#include "app/Client/hud/ui_scut.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* TEXT_FILE = "fc_scut.ini";
constexpr int32_t CHAT_INCAPACITATED = 11;
constexpr uint32_t SYNTHETIC_FLAG = 4096;

// A function-local static is built on the first call, so the table can be set or read during
// static initialisation too. Its hooks are null until someone sets them.
ShortcutBarButtonHooks& Button_Table() {
  static ShortcutBarButtonHooks hooks;
  return hooks;
}

constexpr std::array BUTTON_SLOTS = {
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), Create_Button, Client),
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), Show_Shortcut, Client),
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), Notify_Button, Client),
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), Save_Sticky, Client),
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), Restore_Sticky, Client),
    TESS_HOOK_MEMBER(ShortcutBarButtonHooks, Get_Shortcut_Bar_Button_Hooks(), As_Shortcut, Client),
};
// Stops the build when the check finds a hook that the list above lacks, so a new member of the
// struct needs an entry there as well.
static_assert(Every_Member_Listed<ShortcutBarButtonHooks>(BUTTON_SLOTS));

// Callers don't count on this to stop them: after each report they return, skip the part or go on
// without it.
void Report(const char* text, int line) { Fail_If_Reported(text, TESS_SOURCE_NAME, line); }

}  // namespace

ShortcutBarButtonHooks Set_Shortcut_Bar_Button_Hooks(const ShortcutBarButtonHooks& hooks) {
  // Copied before the table is overwritten, so the caller can pass the result back later to
  // restore the earlier hooks.
  const ShortcutBarButtonHooks previous = Button_Table();
  Button_Table() = hooks;
  return previous;
}
const ShortcutBarButtonHooks& Get_Shortcut_Bar_Button_Hooks() { return Button_Table(); }
HookSlotTable Shortcut_Bar_Button_Hook_Slots() { return BUTTON_SLOTS; }

// ---- the bank button ----

ShortcutBankButtonClass::ShortcutBankButtonClass(RenderObjClass* part, const LayerClass& layer, UIMeshClass* mesh, int bar)
    : MeshButtonGadgetClass(part, layer, 0x55, 4) {
  RenderObjClass* model = mesh != nullptr ? mesh->Peek_Render_Obj() : nullptr;
  for (int lp = 0; lp < GROUPS; ++lp) {
    char mark[32];
    std::snprintf(mark, sizeof mark, "bank_%d_%d", bar, lp);
    GroupRObj[lp] = RefPtr<RenderObjClass>::Adopt(model != nullptr ? mesh->Find_Sub_Object(mark) : nullptr);
    if (!GroupRObj[lp]) {
      // A missing mark is reported only when there is a model to search. Either way the entry
      // stays null, and Show_Bank passes over it.
      if (model != nullptr) Report("!GroupRObj[lp]", __LINE__);
      continue;
    }
    GroupRObj[lp]->Set_Hidden(true);
  }
}

// A number that matches neither mark hides both.
void ShortcutBankButtonClass::Show_Bank(int bank) {
  for (int lp = 0; lp < GROUPS; ++lp)
    if (GroupRObj[lp]) GroupRObj[lp]->Set_Hidden(lp != bank);
}

// Button plays no part in the order. With room only in bank 1 of bar 0 and in bank 0 of bar 1, bar
// 1 comes first because the bank is compared before the bar.
bool Compare_Shortcut_Places(const ShortcutPlace& a, const ShortcutPlace& b) {
  if (a.Found != b.Found) return a.Found;
  if (a.Bank != b.Bank) return a.Bank < b.Bank;
  return a.Bar < b.Bar;
}

// ---- one bar ----

ShortcutBarClass::ShortcutBarClass(ShortcutBarInterface* owner, int index, uint32_t& next_id) : Owner(owner), Index(index) {
  UIMeshClass* mesh = owner->Peek_Mesh();
  const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
  // Ids are handed out in a fixed block per bar: three presses, three releases, one bank button.
  // Starting from 2, bar 0 gets presses 2 to 4, releases 5 to 7 and bank 8, and bar 1 gets 9 to
  // 11, 12 to 14 and 15.
  PressBase = next_id;
  for (int i = 0; i < BUTTONS; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bttn_%d_%02d", index, i);
    const auto part = RefPtr<RenderObjClass>::Adopt(mesh != nullptr ? mesh->Find_Sub_Object(name) : nullptr);
    if (part && hooks.Create_Button != nullptr) ProxyButtons[i] = hooks.Create_Button(part.Peek(), owner->Get_Layer(), this, i);
    if (ProxyButtons[i] != nullptr) {
      ProxyButtons[i]->Set_Tool_Tip("UI_SCUT", "SHORTCUTS");
      ProxyButtons[i]->Set_Name("UI_SCUT_SHORTCUTS");
      owner->InterfaceClass::Add_Gadget(ProxyButtons[i], next_id);
    }
    // Advances even when no button was made, because Handle_Command and Add_Control_Keys work out
    // the button from its distance to PressBase.
    ++next_id;
  }
  ReleaseBase = next_id;
  // Release ids are reserved without a gadget; they arrive through the keys that Add_Control_Keys
  // binds.
  next_id += BUTTONS;
  BankID = next_id++;
  char bank_name[32];
  std::snprintf(bank_name, sizeof bank_name, "bank_%d", index);
  if (const auto part = RefPtr<RenderObjClass>::Adopt(mesh != nullptr ? mesh->Find_Sub_Object(bank_name) : nullptr)) {
    BankButton = new ShortcutBankButtonClass(part.Peek(), owner->Get_Layer(), mesh, index);
    owner->InterfaceClass::Add_Gadget(BankButton, BankID);
  }
  // A new bar holds no shortcuts, so there is no second bank to switch to yet.
  BankEnabled = false;
  if (BankButton != nullptr) BankButton->Set_Enabled(false);
  if (mesh != nullptr) mesh->Add_Observer(this);
}

// Needs the owner's mesh, so the bar must go before the window's base does. Each shortcut still in
// a place is told that it has left.
ShortcutBarClass::~ShortcutBarClass() {
  if (UIMeshClass* mesh = Owner->Peek_Mesh()) mesh->Remove_Observer(this);
  for (auto& bank : Shortcuts)
    for (ShortcutBarGadget*& gadget : bank)
      if (gadget != nullptr) {
        gadget->Left_Bar(this);
        gadget = nullptr;
      }
}

bool ShortcutBarClass::Find_First_Available(int& bank, int& button) const {
  for (int k = 0; k < GROUPS; ++k) {
    // The shown bank is tried first, then the other. The subtraction gives the other bank only
    // while there are exactly two. With bank 1 shown and its places 0 and 1 taken, the answer is
    // bank 1, button 2.
    const int b = k == 0 ? ShownBank : 1 - ShownBank;
    if (Counts[b] >= BUTTONS) continue;
    for (int i = 0; i < BUTTONS; ++i) {
      if (Shortcuts[b][i] == nullptr) {
        bank = b;
        button = i;
        return true;
      }
    }
    break;  // room by the count but no empty place
  }
  // Both values lie one past the last valid index, so they must not be used to index the places
  // when the result is false.
  bank = 2;
  button = 3;
  return false;
}

void ShortcutBarClass::Refresh_Buttons() {
  const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
  // An empty place passes null, which makes its button drop the shortcut it showed before.
  for (int i = 0; i < BUTTONS; ++i)
    if (ProxyButtons[i] != nullptr && hooks.Show_Shortcut != nullptr) hooks.Show_Shortcut(ProxyButtons[i], Shortcuts[ShownBank][i]);
}

void ShortcutBarClass::On_Mesh_Event(UIMeshClass& /*mesh*/, const UIMeshNotification& note) {
  if (note.Code == UIMeshAnimClass::CODE_FINISHED) Refresh_Buttons();
}

// Puts a gadget in a place, or empties the place when the gadget is null. Button -1 picks the
// first free place and overrides the bank given; bank -1 means the shown bank. Other out-of-range
// values are reported, and a false result leaves the bar unchanged.
bool ShortcutBarClass::Set_Shortcut(ShortcutBarGadget* gadget, int button, int bank, bool switch_bank) {
  LocalInterfaceSort sort(Owner);
  if (button < 0 || button >= BUTTONS) {
    if (button != FIRST_AVAIL) {
      Report("bttn_idx == FIRST_AVAIL", __LINE__);
      return false;
    }
    if (gadget == nullptr) {
      Report("gadget", __LINE__);
      return false;
    }
    if (!Find_First_Available(bank, button)) return false;
  }
  if (bank < 0 || bank >= GROUPS) {
    if (bank != CURRENT_GROUP) {
      Report("group == CURRENT_GROUP", __LINE__);
      return false;
    }
    bank = ShownBank;
  }
  // The old shortcut leaves before the new one joins. Putting a gadget back in its own place
  // therefore tells it both things and leaves the count as it was.
  if (ShortcutBarGadget* old = Shortcuts[bank][button]) {
    old->Left_Bar(this);
    --Counts[bank];
  }
  Shortcuts[bank][button] = gadget;
  if (gadget != nullptr) {
    gadget->Joined_Bar(this, button);
    ++Counts[bank];
  }
  // The buttons stand for the shown bank only. A change in the other bank appears when Set_Bank
  // next refreshes them.
  if (bank == ShownBank && ProxyButtons[button] != nullptr) {
    const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
    if (hooks.Show_Shortcut != nullptr) hooks.Show_Shortcut(ProxyButtons[button], gadget);
  }
  // Emptying a place without switching takes neither branch, so the shown bank and the bank button
  // stay as they are until the next Set_Bank.
  if (switch_bank) {
    Set_Bank(bank);
  } else if (gadget != nullptr) {
    BankEnabled = true;
    if (BankButton != nullptr) BankButton->Set_Enabled(true);
  }
  return true;
}

void ShortcutBarClass::Set_Bank(int bank) {
  // An empty bar counts as having one bank, which makes every request end at bank 0.
  const int in_use = Counts[0] == 0 && Counts[1] == 0 ? 1 : 2;
  // In C++ the remainder of a negative number is not positive, so a negative bank is first raised
  // by whole multiples of in_use. With two in use, -1 becomes 1, and -3 gains 4 and also becomes
  // 1; going up, 2 wraps to 0.
  if (bank < 0) bank += in_use * ((-bank + in_use - 1) / in_use);
  bank %= in_use;
  if (bank != ShownBank) {
    ShownBank = bank;
    if (BankButton != nullptr) {
      BankButton->Show_Bank(bank);
      char key[16];
      std::snprintf(key, sizeof key, "GROUP_%d", bank);
      BankButton->Set_Tool_Tip("UI_SCUT", key);
    }
    if (ShortcutBarLink* link = Owner->Peek_Link())
      link->Play_Sound(bank != 0 ? "bank_toggle_a_sn_1.wav" : "bank_toggle_b_sn_1.wav");
    Refresh_Buttons();
  }
  // Set on every call, not just on a change, because the bar may have gained its first shortcut or
  // lost its last while the bank stayed the same.
  BankEnabled = in_use == 2;
  if (BankButton != nullptr) BankButton->Set_Enabled(BankEnabled);
}

// Looks through both banks without stopping at the first match, so a gadget held in several places
// leaves them all.
bool ShortcutBarClass::Remove_Shortcut(ShortcutBarGadget* gadget) {
  bool found = false;
  for (int bank = 0; bank < GROUPS; ++bank)
    for (int i = 0; i < BUTTONS; ++i)
      if (gadget != nullptr && Shortcuts[bank][i] == gadget) {
        Set_Shortcut(nullptr, i, bank, false);
        found = true;
      }
  return found;
}

// Gives the first match, bank 0 before bank 1, and leaves the outputs untouched when there is
// none. Null is refused because it would match an empty place.
bool ShortcutBarClass::Find(ShortcutBarGadget* gadget, int& bank, int& button) const {
  for (int b = 0; b < GROUPS; ++b)
    for (int i = 0; i < BUTTONS; ++i)
      if (gadget != nullptr && Shortcuts[b][i] == gadget) {
        bank = b;
        button = i;
        return true;
      }
  return false;
}

void ShortcutBarClass::Synthetic_Event(int button, bool press) {
  ShortcutBarLink* link = Owner->Peek_Link();
  ShortcutBarGadget* gadget = Shortcuts[ShownBank][button];
  if (link == nullptr || gadget == nullptr) return;
  const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
  GadgetClass* proxy = ProxyButtons[button];
  // A press puts no sticky gadget in place, a release the shown shortcut. The saved one is put
  // back once the event has been handled.
  if (proxy != nullptr && hooks.Save_Sticky != nullptr) hooks.Save_Sticky(proxy, !press);
  float x = 0.0f, y = 0.0f;
  gadget->Get_Event_Position(x, y);
  InputEvent event;
  event.X = x;
  event.Y = y;
  event.Flags = press ? 0 : SYNTHETIC_FLAG;
  // Keeps just the bit of the shortcut's flag word that fits this half of the click. A word of 7
  // gives 4097 on the press and 4100 on the release.
  const uint32_t flags = (gadget->Get_Flag_Word() & (press ? 1u : 4u)) | SYNTHETIC_FLAG;
  // The mouse's input stays locked while the program's own event is handled.
  SoftwareMouseClass* mouse = link->Get_Software_Mouse();
  // Without a mouse the event is still dispatched, only without the lock.
  if (mouse == nullptr) Report("mouse", __LINE__);
  else mouse->Lock_Input();
  link->Dispatch_Event(gadget->As_Gadget(), event, x, y, flags);
  if (mouse != nullptr) mouse->Unlock_Input();
  if (proxy != nullptr && hooks.Restore_Sticky != nullptr) hooks.Restore_Sticky(proxy);
}

// Returns false for an id outside this bar's block, so that the window can offer it to the next
// bar.
bool ShortcutBarClass::Handle_Command(uint32_t id) {
  ShortcutBarLink* link = Owner->Peek_Link();
  if (id == BankID) {
    if (link != nullptr) link->Play_Sound("SR_generalclick04.wav");
    Set_Bank(ShownBank + 1);
    return true;
  }
  if (id >= PressBase && id < PressBase + BUTTONS) {
    const int i = static_cast<int>(id - PressBase);
    // An empty place or a button already down uses up the command without acting, so a repeated
    // press does not fire the shortcut again.
    if (Shortcuts[ShownBank][i] == nullptr || Pressed[i]) return true;
    // Refused before Pressed is set, so the release that follows sends nothing either.
    if (link != nullptr && link->Is_Incapacitated()) {
      link->Add_Chat_Message(CHAT_INCAPACITATED, "Cannot perform action while incapacitated.");
      return true;
    }
    Synthetic_Event(i, true);
    Pressed[i] = true;
    return true;
  }
  if (id >= ReleaseBase && id < ReleaseBase + BUTTONS) {
    const int i = static_cast<int>(id - ReleaseBase);
    if (!Pressed[i]) return false;
    Synthetic_Event(i, false);
    // Cleared even if the place was emptied in the meantime and no event went out; otherwise the
    // button would ignore later presses.
    Pressed[i] = false;
    return true;
  }
  return false;
}

void ShortcutBarClass::Update() {
  const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
  if (hooks.Notify_Button != nullptr)
    for (GadgetClass* button : ProxyButtons)
      if (button != nullptr) hooks.Notify_Button(button);
  // The rest follows a drag of the active shortcut across frames, until the drag ends or the
  // shortcut is no longer on this bar.
  if (ActiveShortcut == nullptr) return;
  int bank = 0, button = 0;
  if (!Find(ActiveShortcut, bank, button)) {
    Report("ActiveShortcut->Owner == this", __LINE__);
    ActiveShortcut = nullptr;
    return;
  }
  ShortcutBarLink* link = Owner->Peek_Link();
  const int state = link != nullptr ? link->Get_Drag_State() : -1;
  // A drag in another state is still under way, so the shortcut stays active and is looked at
  // again next frame. A negative state means there is no drag, and the shortcut is forgotten but
  // keeps its place.
  if (state >= 0 && state != 2) return;
  // Only a drop while its bank is shown empties the place. Asking for the switch runs Set_Bank on
  // the same bank, so a bar that loses its last shortcut from bank 1 returns to bank 0 and
  // disables its bank button.
  if (state == 2 && bank == ShownBank) Set_Shortcut(nullptr, button, CURRENT_GROUP, true);
  ActiveShortcut = nullptr;
}

// ---- the window ----

ShortcutBarInterface::ShortcutBarInterface(ViewClass* view, const LayerClass& layer, ShortcutBarLink* link)
    : MeshInterfaceClass(new UIMeshClass("tsi01a_short", 1), view, layer), Link(link) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Add_Render_Object_Texts(model);
  // Command 1 is CMD_CLEAR_UNDER_MOUSE, so the bars' ids start after it.
  uint32_t next_id = 2;
  for (int bar = 0; bar < NUM_SHORTCUT_BARS; ++bar) Bars[bar] = std::make_unique<ShortcutBarClass>(this, bar, next_id);
}

ShortcutBarInterface::~ShortcutBarInterface() {
  if (Is_Active()) Deactivate();
  if (ShortcutBarCompanion* companion = Companion) {
    // Cleared before the call, so the companion finds itself already detached if it looks at the
    // window from there.
    Companion = nullptr;
    companion->Window_Gone();
  }
  // The bars take themselves off the mesh as they go, so they are dropped here, before the model's
  // texts and the ini file are released in the reverse order of the constructor.
  for (auto& bar : Bars) bar.reset();
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Remove_Render_Object_Texts(model);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

void ShortcutBarInterface::Load_Layout() {
  for (auto& bar : Bars) {
    bar->Set_Bank(0);
    // Set_Bank refreshes only when the bank changes, so a bar already at bank 0 needs this call.
    bar->Refresh_Buttons();
  }
}

void ShortcutBarInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (int bar = 0; bar < NUM_SHORTCUT_BARS; ++bar) {
    for (int i = 0; i < ShortcutBarClass::BUTTONS; ++i) {
      char name[32];
      // Slots are numbered from 1 across the bars: bar 1, button 2 is 1 * 3 + 2 + 1 = "Use Slot
      // 6". Remove_Control_Keys rebuilds the same names and must use the same four bit values.
      std::snprintf(name, sizeof name, "Use Slot %d", bar * 3 + i + 1);
      const uint32_t press = Bars[bar]->Get_Press_Base() + static_cast<uint32_t>(i);
      const uint32_t release = Bars[bar]->Get_Release_Base() + static_cast<uint32_t>(i);
      manager->Add_User_Keys(this, name, press, 0);
      manager->Add_User_Keys(this, name, press, 1024);
      // The release bindings are the two press bindings with 4096 added: 0 becomes 4096 and 1024
      // becomes 5120.
      manager->Add_User_Keys(this, name, release, 4096);
      manager->Add_User_Keys(this, name, release, 5120);
    }
  }
}

void ShortcutBarInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (int n = 1; n <= NUM_SHORTCUT_BARS * ShortcutBarClass::BUTTONS; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Use Slot %d", n);
    for (uint16_t bits : {0, 1024, 4096, 5120}) manager->Remove_Restore_Keys(this, name, bits);
  }
}

void ShortcutBarInterface::Think() {
  // Runs before the Alt check, so a drop is judged against the bank that was shown until now.
  for (auto& bar : Bars) bar->Update();
  const bool alt = Link != nullptr && Link->Is_Alt_Down();
  if (alt != AltDown) {
    AltDown = alt;
    // Acts only when Alt changes, stepping up when it goes down and back when it comes up. From
    // bank 1 the step gives 2, which wraps to 0, and letting go gives -1, which wraps to 1 again.
    // An empty bar stays at bank 0.
    for (auto& bar : Bars) bar->Set_Bank(bar->Get_Shown_Bank() + (alt ? 1 : -1));
  }
  MeshInterfaceClass::Think();
}

bool ShortcutBarInterface::Handle_Command(uint32_t command) {
  if (command == CMD_CLEAR_UNDER_MOUSE) {
    const ShortcutBarButtonHooks& hooks = Get_Shortcut_Bar_Button_Hooks();
    GadgetClass* under = Link != nullptr ? Link->Get_Gadget_Under_Mouse() : nullptr;
    ShortcutBarGadget* shortcut = under != nullptr && hooks.As_Shortcut != nullptr ? hooks.As_Shortcut(under) : nullptr;
    for (auto& bar : Bars) {
      int bank = 0, button = 0;
      if (shortcut != nullptr && bar->Find(shortcut, bank, button) && bank == bar->Get_Shown_Bank())
        bar->Set_Shortcut(nullptr, button, bank, false);
    }
    // Returns false even after clearing a place, so the command is not reported as used up.
    return false;
  }
  for (auto& bar : Bars)
    if (bar->Handle_Command(command)) return true;
  return false;
}

bool ShortcutBarInterface::Place_Shortcut(ShortcutBarGadget* gadget) {
  // Each candidate starts as a full bar's answer (bank 2, button 3), so the order below never reads a
  // value that nobody wrote.
  ShortcutPlace candidates[NUM_SHORTCUT_BARS];
  for (int bar = 0; bar < NUM_SHORTCUT_BARS; ++bar) {
    ShortcutPlace& c = candidates[bar];
    c = ShortcutPlace{false, ShortcutBarClass::GROUPS, ShortcutBarClass::BUTTONS, bar};
    c.Found = Bars[bar]->Find_First_Available(c.Bank, c.Button);
  }
  // After sorting, the first entry is the best place, and if that one is not free then neither bar
  // has room. Each bar offers its shown bank first, so a bar showing bank 1 offers bank 1 while it
  // has room there.
  std::stable_sort(std::begin(candidates), std::end(candidates), Compare_Shortcut_Places);
  if (!candidates[0].Found) return false;
  return Bars[candidates[0].Bar]->Set_Shortcut(gadget, candidates[0].Button, candidates[0].Bank, true);
}

// Unlike Place_Shortcut it never falls back to the other bar: a full bar means false.
bool ShortcutBarInterface::Add_To_Bar(ShortcutBarGadget* gadget, int bar) {
  if (bar < 0 || bar >= NUM_SHORTCUT_BARS) {
    Report("bar >= NUM_SHORTCUT_BARS", __LINE__);
    return false;
  }
  int bank = 0, button = 0;
  if (!Bars[bar]->Find_First_Available(bank, button)) return false;
  return Bars[bar]->Set_Shortcut(gadget, button, bank, true);
}

bool ShortcutBarInterface::Set_Shortcut_At(ShortcutBarGadget* gadget, int bar, int bank, int button) {
  if (bar < 0 || bar >= NUM_SHORTCUT_BARS) {
    Report("bar >= NUM_SHORTCUT_BARS", __LINE__);
    return false;
  }
  // Button and bank change order here. Values of -1 keep their special meaning from the bar's
  // Set_Shortcut, and the bank on show does not change.
  return Bars[bar]->Set_Shortcut(gadget, button, bank, false);
}

bool ShortcutBarInterface::Find_Shortcut(ShortcutBarGadget* gadget, int* bar, int* bank, int* button) const {
  // Each null argument gets its own report before the single return. The outputs are written only
  // when the gadget is found.
  if (gadget == nullptr) Report("!gadget", __LINE__);
  if (button == nullptr) Report("!bttn_idx", __LINE__);
  if (bank == nullptr) Report("!group", __LINE__);
  if (bar == nullptr) Report("!bar", __LINE__);
  if (gadget == nullptr || button == nullptr || bank == nullptr || bar == nullptr) return false;
  for (int b = 0; b < NUM_SHORTCUT_BARS; ++b)
    if (Bars[b]->Find(gadget, *bank, *button)) {
      *bar = b;
      return true;
    }
  return false;
}

bool ShortcutBarInterface::Remove_Shortcut(ShortcutBarGadget* gadget) {
  bool any = false;
  // The call comes before the "or" on purpose: the other way round, a hit on the first bar would
  // skip the second.
  for (auto& bar : Bars) any = bar->Remove_Shortcut(gadget) || any;
  return any;
}
