#pragma once
// BuffInterface: the row of buff icons of the in-space HUD, the model "TSI02A" with 15 places (bones
// "buff%02d"). Each frame it compares its places with the player ship's replicated "BuffArray": a new or
// different buff gets an icon (a button showing the buff's name as tooltip and its details when clicked,
// flashing when added or extended, blinking in its last 30 seconds), an emptied place loses it, and an
// icon whose time has passed goes even without a change. The model's "frame" shows while an icon does.
//
// The buffs' names map to their icon model, display name, details and kind through the buff table
// (BuffTable), which the session fills; a name it does not hold is reported and shows nothing.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/small_controls.h"
#include "app/shared/auxdata/delta_time.h"

struct BuffInfo {
  std::string Name;
  std::string IconModel;
  std::string DisplayName;
  std::string Details;
  bool Beneficial = true;
};

// The buff table: records by buff name.
class BuffTable {
 public:
  static void Add(const BuffInfo& info);
  static void Clear();
  static const BuffInfo* Find_Buff_Info(const std::string& name);
};

// One element of "BuffArray" as the bar reads it.
struct BuffElement {
  bool Changed = false;
  std::string Name;          // empty: no buff there
  int64_t RemovalTime = 0;   // client time in milliseconds
};

class BuffBarLink {
 public:
  virtual ~BuffBarLink() = default;
  // False without the player's ship or its record. changed: the array changed since its last clear.
  virtual bool Read_Buffs(bool& changed, std::vector<BuffElement>& elements) = 0;
  virtual uint32_t Get_Client_Time() = 0;
  virtual void Play_Sound(const char* name) = 0;
  // A new render object of the model (one reference for the caller), or null.
  virtual RenderObjClass* Create_Icon(const char* model) = 0;
  // True while the view's tooltip window shows a tip.
  virtual bool Is_Tool_Tip_Shown() = 0;
  virtual void Show_Tool_Tip_Now() = 0;
};

class BuffIconGadgetClass : public UVScrollButtonClass {
 public:
  static constexpr float FLASH_SECONDS = 1.0f;
  static constexpr int64_t BLINK_MS = 30000;
  BuffIconGadgetClass(const BuffInfo& info, int64_t removal_time, RenderObjClass* icon, const LayerClass& layer);

  void Flash() { FlashElapsed = 0.0f; }
  bool Is_Expired(uint32_t now) const { return Client_Time_Until(RemovalTime, now) <= 0; }
  void Set_Removal_Time(int64_t time) { RemovalTime = time; }
  int64_t Get_Removal_Time() const { return RemovalTime; }
  // The frame's step: the state value (flash 0 -> 1 over a second, then 1; blink in the last 30 s).
  void Step(uint32_t now, float seconds);
  float Get_State_Value() const { return StateValue; }
  bool Is_Flashing() const { return FlashElapsed < FlashLength; }
  const BuffInfo& Get_Info() const { return Info; }
  int Details_State = 0;  // 0 name shown, 1 details shown

 private:
  BuffInfo Info;
  int64_t RemovalTime;
  float FlashLength = FLASH_SECONDS;
  float FlashElapsed = FLASH_SECONDS;
  float Phase = 0.0f;
  float StateValue = 1.0f;
};

class BuffInterface : public MeshInterfaceClass {
 public:
  static constexpr int SLOT_COUNT = 15;
  // The link is owned.
  BuffInterface(ViewClass* view, const LayerClass& layer, BuffBarLink* link);

  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Sync_Buffs();
  bool Add_Buff(const std::string& name, int64_t removal_time, int slot);
  bool Refresh_Buff(int64_t removal_time, int slot);
  void Remove_Icon(int slot);

  BuffIconGadgetClass* Peek_Slot(int slot) const { return slot >= 0 && slot < SLOT_COUNT ? Slots[slot] : nullptr; }
  bool Is_Frame_Shown() const;

 protected:
  ~BuffInterface() override;

 private:
  std::unique_ptr<BuffBarLink> Link;
  bool Active = false;
  BuffIconGadgetClass* Slots[SLOT_COUNT] = {};
  int64_t LastTime = -1;
};
