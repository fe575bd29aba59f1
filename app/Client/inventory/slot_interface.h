#pragma once
// The window base of every window that shows slots (inventory windows of all kinds, vault and PDA pages,
// trade displays, manufacturing slots, skill lists). It owns the window's slot data, one slot gadget per
// button, the drag of a slot and the selection highlight; it keeps the buttons in step with the slot data
// (CHANGE_CONTENTS redraws them, CHANGE_SLOTS hands the slots out again from the first position) and
// pages through more slots than it has buttons, a notch (a group of notch-size positions) at a time.
//
// A right-button release on a slot opens the one slot information window beside the pointer (the same
// slot again closes it) and sends the session's UI trigger 14. The information window is made by
// Create_Slot_Info_Window (null until the examination windows fill its hooks). A window may have a
// shortcut set, which joins the shortcut bars while the window is in the client's main space view.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "Qflib/ref_ptr.h"
#include "app/Client/interface/interface_view.h"

class DragSlotData;
struct InputEvent;
class InvDataClass;
class InvInterface;
class RenderObjClass;
class ShortcutBarSet;
class SkillData;
class SlotDataClass;
class SlotDataGadget;
class SlotDataShortcutInterface;
class SlotInfoInterface;
class SpaceClientClass;
struct SlotDataEventDataChange;

// What the slot windows ask of the areas built above them and of the sound library; the client's install
// fills every entry. Empty, as in tests, a right click opens nothing, a window's shortcut set waits
// detached and the sound step is skipped.
struct SlotWindowHooks {
  // A new information window for inventory data (the item examination window) or for skill data (the
  // skill information window), one reference for the caller, or null.
  SlotInfoInterface* (*Create_Item_Info_Window)(SpaceClientClass* client, InvDataClass* data) = nullptr;
  SlotInfoInterface* (*Create_Skill_Info_Window)(SpaceClientClass* client, SkillData* data) = nullptr;
  // The shortcut bar set of the client's main space view (the HUD's), or null.
  ShortcutBarSet* (*Peek_Shortcut_Bars)(ViewClass* view) = nullptr;
  // A sound played and forgotten (the sound library's mode 2).
  void (*Play_Sound)(const char* name) = nullptr;
  // A sound played and kept until stopped; null when none plays.
  void* (*Play_Held_Sound)(const char* name) = nullptr;
  void (*Stop_Held_Sound)(void* sound) = nullptr;
};
SlotWindowHooks Set_Slot_Window_Hooks(const SlotWindowHooks& hooks);
const SlotWindowHooks& Get_Slot_Window_Hooks();
HookSlotTable Slot_Window_Hook_Slots();
// Plays through the hook when it is filled.
void Play_Slot_Sound(const char* name);
void* Play_Held_Slot_Sound(const char* name);
void Stop_Held_Slot_Sound(void* sound);

class SlotDataInterface : public InterfaceClass {
 public:
  enum : uint8_t { SLOT_SELECTABLE = 1, SLOT_LOOT = 2, SLOT_DRAGGABLE = 4, SLOT_HIDE_EMPTY = 8 };
  // The z translation of the selection highlight.
  static constexpr float HIGHLIGHT_Z = -1.0f;

  // The client whose data the window reads; the view comes with Set_View.
  explicit SlotDataInterface(SpaceClientClass* client);

  // The set-up step: the slot data, the drag, the highlight, the information window, the change callback.
  virtual void Init();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Think_Inactive() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;

  virtual SlotDataClass* Create_Slot_Data() { return nullptr; }
  virtual SlotDataInterface* As_Slot_Data_Interface() { return this; }
  virtual InvInterface* As_Inv_Interface() { return nullptr; }
  virtual SlotDataInterface* As_Skill_Interface() { return nullptr; }
  // The inventory window's kind (0 ship cargo, 1 ship equipment, 7 vendor, 10 PDA cargo, 11 PDA
  // equipment, 12 and 13 manufacturing); -1 for windows that are not inventory windows.
  virtual int32_t Get_Window_Kind() const { return -1; }
  // The base opens the information window on a right-button release.
  virtual bool On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags);
  virtual bool Can_Make_Shortcut(int32_t /*slot*/, bool /*only_activatable*/) { return false; }
  virtual bool Can_Show_Info(SlotDataGadget* /*gadget*/) { return true; }
  virtual void Get_Button_Name(std::string& /*name*/, int32_t /*slot*/, int /*position*/) {}
  virtual const char* Get_Shortcut_Name() { return nullptr; }
  virtual SlotDataGadget* Add_Slot_Gadget(RenderObjClass* object, int32_t slot = -2);
  virtual void Refresh_Slot_Gadgets();
  virtual void Set_Gadget_Slot(int32_t slot, int position);
  virtual void Update_Slot_Gadgets(bool force);
  virtual void Destroy_Slot_Gadgets();
  // The model's sub-objects named by the pattern with 0 .. count - 1 as slot buttons; false at the first
  // one missing ("!bttn").
  virtual bool Add_Slot_Gadgets(RenderObjClass* model, const char* pattern, int count);
  virtual void Update_Highlight();
  virtual void On_Slots_Rebuilt();
  virtual void On_Contents_Changed();

  // Gives the window its shortcut set (before it is activated).
  void Create_Shortcut_UI();
  // The window's background: a gadget over the object that takes the clicks between the buttons.
  void Add_Background_Gadget(RenderObjClass* object, uint32_t command);
  void Enable_Slot_Events(bool on);
  // Paging by notches of notch_size positions; true when the first position moved.
  bool Set_Notch(uint32_t notch, uint32_t notch_size);
  bool Scroll_Notches(uint32_t notches, uint32_t notch_size);
  void On_Slot_Data_Change(SlotDataEventDataChange* event, SlotDataClass* slot_data);

  SpaceClientClass* Get_Client() const { return Client; }
  SlotDataClass* Peek_Slot_Data() const { return SlotData.Peek(); }
  DragSlotData* Peek_Drag() const { return Drag.get(); }
  SlotInfoInterface* Peek_Info_Window() const { return Info_Window; }
  SlotDataShortcutInterface* Peek_Shortcut_UI() const { return ShortcutUI.get(); }
  RenderObjClass* Peek_Highlight() const { return SelectedHilight; }
  const std::vector<SlotDataGadget*>& Get_Slot_Gadgets() const { return Slot_Gadgets; }
  int Get_First_Position() const { return First_Position; }
  int Get_Visible_Buttons() const { return VisibleButtons; }
  void Set_Gadget_Sort_Order(int order) { Gadget_Sort_Order = order; }
  int32_t Get_Selected_Slot() const { return Selected_Slot; }
  void Set_Selected_Slot(int32_t slot) { Selected_Slot = slot; }
  uint8_t Get_Flags() const { return Flags; }
  void Set_Flags(uint8_t bits, bool on) { Flags = on ? uint8_t(Flags | bits) : uint8_t(Flags & ~bits); }

 protected:
  ~SlotDataInterface() override;

  SpaceClientClass* Client;
  std::unique_ptr<SlotDataShortcutInterface> ShortcutUI;
  std::vector<SlotDataGadget*> Slot_Gadgets;
  RefPtr<SlotDataClass> SlotData;
  SlotInfoInterface* Info_Window = nullptr;
  std::unique_ptr<DragSlotData> Drag;
  RenderObjClass* SelectedHilight = nullptr;
  int First_Position = 0;
  int VisibleButtons = 0;
  int Gadget_Sort_Order = -1;
  int32_t Selected_Slot = -1;
  uint8_t Flags = SLOT_HIDE_EMPTY;
  bool Connected = false;
};
