#pragma once
// ShortcutBarInterface: the cockpit window that holds the player's shortcuts, the model "tsi01a_short"
// with two bars. Each bar shows three buttons at a time and has two banks of three places, so the window
// holds twelve shortcuts. A shortcut is a gadget of the slot windows (an item, skill or action used by
// clicking it) that the bar shows through a proxy button and uses when the button or its key
// "Use Slot %d" is pressed: a synthetic press (and release) at the shortcut's own place, dispatched like
// real input. Alt held shows the other bank of both bars; a slot key while incapacitated is refused with a
// chat line. A shortcut dragged out of its bar leaves its place when the drag is dropped.
//
// The shortcuts and the proxy buttons belong to the slot windows: the bar reaches them through the
// ShortcutBarGadget interface and ShortcutBarButtonHooks (both filled by the slot windows; without the
// hooks the bars keep their places but show no buttons).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Qflib/hook_census.h"
#include "Qflib/ref_ptr.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"

class ShortcutBarClass;
class ShortcutBarInterface;
class SoftwareMouseClass;

// A shortcut as the bars see it.
class ShortcutBarGadget {
 public:
  virtual GadgetClass* As_Gadget() = 0;
  // Told when it joins a bar at a button, and when it leaves it.
  virtual void Joined_Bar(ShortcutBarClass* bar, int button) = 0;
  virtual void Left_Bar(ShortcutBarClass* bar) = 0;
  // Where its render object is (screen fractions), for the synthetic events.
  virtual void Get_Event_Position(float& x, float& y) = 0;
  // Its flag word: bit 1 goes on the synthetic press, bit 4 on the release.
  virtual uint32_t Get_Flag_Word() = 0;

 protected:
  ~ShortcutBarGadget() = default;
};

// The proxy buttons of the bars (the slot windows fill it).
struct ShortcutBarButtonHooks {
  // A proxy button over the model's part for the bar's button (owned by the bar's window), or null.
  GadgetClass* (*Create_Button)(RenderObjClass* part, const LayerClass& layer, ShortcutBarClass* bar, int button) = nullptr;
  // The button shows the shortcut (null: none).
  void (*Show_Shortcut)(GadgetClass* button, ShortcutBarGadget* shortcut) = nullptr;
  // The button tells the shortcut it shows of itself (every frame): the shortcut keeps the button's
  // tooltip up to date while it is on screen.
  void (*Notify_Button)(GadgetClass* button) = nullptr;
  // The sticky gadget saved and replaced by the shown shortcut (on) or none; put back.
  void (*Save_Sticky)(GadgetClass* button, bool on) = nullptr;
  void (*Restore_Sticky)(GadgetClass* button) = nullptr;
  // The shortcut behind a gadget, or null when it is none.
  ShortcutBarGadget* (*As_Shortcut)(GadgetClass* gadget) = nullptr;
};
ShortcutBarButtonHooks Set_Shortcut_Bar_Button_Hooks(const ShortcutBarButtonHooks& hooks);
const ShortcutBarButtonHooks& Get_Shortcut_Bar_Button_Hooks();
HookSlotTable Shortcut_Bar_Button_Hook_Slots();

// What another area keeps with the window (the slot windows' view of the bars): told once, when the
// window goes, after which it must not reach the window again.
class ShortcutBarCompanion {
 public:
  virtual void Window_Gone() = 0;

 protected:
  ~ShortcutBarCompanion() = default;
};

// What the bars ask of the session.
class ShortcutBarLink {
 public:
  virtual ~ShortcutBarLink() = default;
  virtual bool Is_Incapacitated() = 0;
  virtual void Add_Chat_Message(int32_t type, const char* text) = 0;
  virtual void Play_Sound(const char* name) = 0;
  // The synthetic event dispatched like real input to the shortcut's gadget.
  virtual void Dispatch_Event(GadgetClass* shortcut, InputEvent& event, float x, float y, uint32_t flags) = 0;
  virtual bool Is_Alt_Down() = 0;
  // The state of the drag object the software mouse holds; -1 when it holds none.
  virtual int Get_Drag_State() = 0;
  // The enabled gadget of mouse group 1 under the mouse, or null.
  virtual GadgetClass* Get_Gadget_Under_Mouse() = 0;
  // The software mouse, whose input lock is held while a synthetic event is handled; null when none.
  virtual SoftwareMouseClass* Get_Software_Mouse() { return nullptr; }
};

// A bar's bank button: a mesh button on the model's part "bank_%d" (the bar) that carries the bar's two
// bank marks "bank_%d_%d" (bar, bank), both hidden when it is made, and shows the mark of the shown bank.
class ShortcutBankButtonClass : public MeshButtonGadgetClass {
 public:
  static constexpr int GROUPS = 2;

  ShortcutBankButtonClass(RenderObjClass* part, const LayerClass& layer, UIMeshClass* mesh, int bar);
  // The mark of that bank shows, the other hides.
  void Show_Bank(int bank);

 private:
  RefPtr<RenderObjClass> GroupRObj[GROUPS];
};

// Where a shortcut can go on one bar: the bar's first free place, or a full bar's answer.
struct ShortcutPlace {
  bool Found;
  int Bank, Button, Bar;
};
// The order of the bars' places for a new shortcut: a free place before none, then the lower bank, then
// the lower bar.
bool Compare_Shortcut_Places(const ShortcutPlace& a, const ShortcutPlace& b);

// A bar listens to its window's model: an animation that ends there (the bank toggle's) shows the shown
// bank's shortcuts on the three buttons again.
class ShortcutBarClass : public UIMeshObserver {
 public:
  static constexpr int BUTTONS = 3;
  static constexpr int GROUPS = ShortcutBankButtonClass::GROUPS;
  static constexpr int FIRST_AVAIL = -1;
  static constexpr int CURRENT_GROUP = -1;

  ShortcutBarClass(ShortcutBarInterface* owner, int index, uint32_t& next_id);
  ~ShortcutBarClass() override;
  ShortcutBarClass(const ShortcutBarClass&) = delete;
  ShortcutBarClass& operator=(const ShortcutBarClass&) = delete;

  bool Find_First_Available(int& bank, int& button) const;
  bool Set_Shortcut(ShortcutBarGadget* gadget, int button, int bank, bool switch_bank);
  void Set_Bank(int bank);
  bool Remove_Shortcut(ShortcutBarGadget* gadget);
  bool Find(ShortcutBarGadget* gadget, int& bank, int& button) const;
  void Set_Active_Shortcut(ShortcutBarGadget* gadget) { ActiveShortcut = gadget; }
  void Clear_Active_Shortcut() { ActiveShortcut = nullptr; }
  bool Handle_Command(uint32_t id);
  void Update();
  void Refresh_Buttons();
  void On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) override;

  int Get_Index() const { return Index; }
  int Get_Shown_Bank() const { return ShownBank; }
  int Get_Bank_Count(int bank) const { return Counts[bank]; }
  ShortcutBarGadget* Peek(int bank, int button) const { return Shortcuts[bank][button]; }
  uint32_t Get_Press_Base() const { return PressBase; }
  uint32_t Get_Release_Base() const { return ReleaseBase; }
  uint32_t Get_Bank_ID() const { return BankID; }
  bool Is_Bank_Button_Enabled() const { return BankEnabled; }
  bool Is_Pressed(int button) const { return Pressed[button]; }
  GadgetClass* Peek_Button(int button) const { return ProxyButtons[button]; }

 private:
  void Synthetic_Event(int button, bool press);

  ShortcutBarInterface* Owner;
  int Index;
  GadgetClass* ProxyButtons[BUTTONS] = {};
  ShortcutBarGadget* Shortcuts[GROUPS][BUTTONS] = {};
  int Counts[GROUPS] = {};
  ShortcutBankButtonClass* BankButton = nullptr;
  bool BankEnabled = false;
  ShortcutBarGadget* ActiveShortcut = nullptr;
  int ShownBank = 0;
  uint32_t PressBase = 0;
  uint32_t ReleaseBase = 0;
  uint32_t BankID = 0;
  bool Pressed[BUTTONS] = {};
};

class ShortcutBarInterface : public MeshInterfaceClass {
 public:
  static constexpr int NUM_SHORTCUT_BARS = 2;
  static constexpr uint32_t CMD_CLEAR_UNDER_MOUSE = 1;

  // The link is owned. Loads "fc_scut.ini" for the window's lifetime.
  ShortcutBarInterface(ViewClass* view, const LayerClass& layer, ShortcutBarLink* link);

  void Load_Layout();
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;

  bool Place_Shortcut(ShortcutBarGadget* gadget);
  bool Add_To_Bar(ShortcutBarGadget* gadget, int bar);
  bool Set_Shortcut_At(ShortcutBarGadget* gadget, int bar, int bank, int button);
  bool Find_Shortcut(ShortcutBarGadget* gadget, int* bar, int* bank, int* button) const;
  bool Remove_Shortcut(ShortcutBarGadget* gadget);

  ShortcutBarClass* Peek_Bar(int bar) const { return bar >= 0 && bar < NUM_SHORTCUT_BARS ? Bars[bar].get() : nullptr; }
  ShortcutBarLink* Peek_Link() const { return Link.get(); }
  bool Get_Alt_Flag() const { return AltDown; }
  // The companion kept with the window (one; a second replaces the first, which is not told).
  void Set_Companion(ShortcutBarCompanion* companion) { Companion = companion; }
  ShortcutBarCompanion* Peek_Companion() const { return Companion; }

 protected:
  ~ShortcutBarInterface() override;

 private:
  std::unique_ptr<ShortcutBarLink> Link;
  std::unique_ptr<ShortcutBarClass> Bars[NUM_SHORTCUT_BARS];
  bool AltDown = false;
  ShortcutBarCompanion* Companion = nullptr;
};
