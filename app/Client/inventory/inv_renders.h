#pragma once
// The inventory renderers beyond the plain item slot:
//   InvTradeRender          a row of a vendor's list: the item slot plus the row's texts (cost each,
//                           stack size, how many the player owns and in how many slots, the name)
//   InvCargoShortcutRender  a shortcut to a kind of item in the cargo: it follows the last stack of its
//                           template and shows the total over all stacks; with none left it shows an
//                           empty slot and keeps its template
//   InvEquipShortcutRender  a shortcut to an equipped item: on, out of ammunition, not valid, cannot use
//                           and recharging marks, the range ring against the current target, the
//                           switch sounds, and a tooltip with the range and the time left

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/inventory/slot_render.h"

class ShortcutRangeGauge;
class TextSetClass;

class InvTradeRender : public InvRender {
 public:
  static constexpr const char* TEXT_FILE = "fa_ce02a.ini";

  InvTradeRender();

  SlotDataRender* As_Inv_Trade_Render() override { return this; }
  void Refresh(bool force) override;
  // Binds the row's texts by their names formatted with the row number and suffix ("cost%02d_%s" ...).
  bool Bind_Row_Texts(RenderObjClass* row, int row_number, const char* suffix);

  FontSys* Peek_Cost_Text() const { return Cost_Text; }
  FontSys* Peek_Stack_Text() const { return Stack_Text; }
  FontSys* Peek_Owned_Title() const { return Owned_Title; }
  FontSys* Peek_Owned_Value() const { return Owned_Value; }
  const std::string& Get_Description_Key() const { return Description_Key; }
  const std::string& Get_Body_Key() const { return Body_Key; }

 protected:
  ~InvTradeRender() override;

 private:
  void Show_Texts(bool shown);
  void Release_Texts();
  // The row's text set, found again each time (the set may go with its model).
  TextSetClass* Description_Set() const;

  std::string Description_Key;
  std::string Body_Key;
  RenderObjClass* Row = nullptr;
  FontSys* Cost_Text = nullptr;
  FontSys* Stack_Text = nullptr;
  FontSys* Owned_Title = nullptr;
  FontSys* Owned_Value = nullptr;
  bool Loaded_Text_File = false;
};

class InvCargoShortcutRender : public InvRender {
 public:
  InvCargoShortcutRender() : InvRender(true) {}

  void Set_Slot(int32_t slot) override;
  void Refresh(bool force) override;
  void Show_Count(int32_t count) override;
  // Sums the stacks of the template; true when the total or the followed slot changed.
  bool Recount(bool force);

  int32_t Get_Total_Count() const { return Total_Count; }
  int32_t Get_Template_ID() const { return Template_ID; }

 private:
  int32_t Total_Count = 0;
  int32_t Template_ID = -1;
};

class InvEquipShortcutRender : public InvRender {
 public:
  enum Indicator : int { ON = 0, OUT_OF_AMMO, VALIDITY, CANNOT_USE, RECHARGE, INDICATOR_COUNT };

  InvEquipShortcutRender();

  bool Init(SlotDataClass* slot_data, RenderObjClass* object) override;
  void On_Press() override { Sound_Armed = true; }
  void Refresh(bool force) override;
  const char* Get_Tool_Tip(std::string* text) override;

  RenderObjClass* Peek_Indicator(int which) const { return Indicators[which]; }
  bool Is_Indicator_Shown(int which) const;
  ShortcutRangeGauge* Peek_Range_Gauge() const { return Gauge.get(); }
  float Get_Range() const { return Range; }
  float Get_Max_Range() const { return Max_Range; }
  uint64_t Get_Remaining() const { return Remaining; }

 protected:
  ~InvEquipShortcutRender() override;

 private:
  void Show_Indicator(int which, bool shown);

  RenderObjClass* Indicators[INDICATOR_COUNT] = {};
  std::unique_ptr<ShortcutRangeGauge> Gauge;
  float Max_Range = 0.0f;
  float Range = -1.0f;
  uint64_t Remaining = 0;
  uint32_t Last_State = 0;
  uint32_t Last_Validity = 256;
  bool Sound_Armed = true;
};

// The recharge time left as a tooltip line ("Time: 1:05\n"); at least one second.
std::string Format_Recharge_Time(uint64_t remaining_ms);
