#pragma once
// The information window of an inventory slot: a title block (icon, name, tech level, damage type,
// category), the attributes and the description on the left, the specials and the options on the right,
// and a close icon. One window per slot window over an inventory; only one information window shows at a
// time (SlotInfoInterface). It closes only by command 1 (the close icon or Escape), when another information
// window opens, when the same slot is asked for again, or when its slot window goes away: neither the
// pointer leaving it nor a click on its background closes it.
//
//   closed --Activate--> open --Deactivate (panels emptied)--> closed
//   Build_Content only while closed: builder -> router -> title and panels, then the three lists Show.
//
// Main thread only.

#include <cstdint>

#include "Qflib/ref_ptr.h"
#include "app/Client/inventory/slot_info.h"

class InvDataClass;
class ItemExaminationTitle;
class ItemExaminationAttributes;
class ItemExaminationSpecials;
class ItemExaminationOptions;
class ItemExaminationDescription;
class DynamicElementGadget;
class DynamicIconWindow;

class ItemExaminationInterface : public SlotInfoInterface {
 public:
  enum : int32_t { UI_CLOSED = 0, UI_OPEN = 2 };
  static constexpr uint32_t COMMAND_CLOSE = 1;
  static constexpr uint32_t COMMAND_MOVE = 2;
  static constexpr const char* TEXT_FILE = "FA_IEI00.INI";

  ItemExaminationInterface(SpaceClientClass* client, InvDataClass* slot_data);

  void Init() override;
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;
  SlotDataClass* Get_Slot_Data() override;
  bool Build_Content() override;

  int32_t Get_State() const { return State; }
  ItemExaminationTitle* Peek_Title() const { return Title.Peek(); }
  ItemExaminationAttributes* Peek_Attributes() const { return Attributes.Peek(); }
  ItemExaminationSpecials* Peek_Specials() const { return Specials.Peek(); }
  ItemExaminationOptions* Peek_Options() const { return Options.Peek(); }
  ItemExaminationDescription* Peek_Description() const { return Description.Peek(); }
  DynamicElementGadget* Peek_Close_Gadget() const { return CloseGadget; }
  GadgetClass* Peek_Move_Handle() const { return MoveHandle; }

 protected:
  ~ItemExaminationInterface() override;

 private:
  void Clear_Panels();

  RefPtr<InvDataClass> SlotData;
  int32_t State = UI_CLOSED;
  RefPtr<ItemExaminationTitle> Title;
  RefPtr<DynamicIconWindow> CloseButton;
  RefPtr<ItemExaminationAttributes> Attributes;
  RefPtr<ItemExaminationSpecials> Specials;
  RefPtr<ItemExaminationOptions> Options;
  RefPtr<ItemExaminationDescription> Description;
  DynamicElementGadget* CloseGadget = nullptr;
  GadgetClass* MoveHandle = nullptr;
};

// The factory the slot windows call for inventory data (SlotWindowHooks::Create_Item_Info_Window).
SlotInfoInterface* Create_Item_Examination_Window(SpaceClientClass* client, InvDataClass* data);
