/*
 * Keeps a fixed row of buff icons in step with the replicated buff array and animates the icons
 * until their time runs out. Think calls Sync_Buffs, which reads the array through the link,
 * applies changed elements slot by slot through Add_Buff, Refresh_Buff and Remove_Icon, and then
 * steps the icons that remain. Slots holds plain pointers to gadgets that are also registered with
 * the window, so both must change together. Times are client milliseconds, compared through
 * Client_Time_Until.
 */
#include "app/Client/hud/ui_buff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

// A function-local static is built on first use, so a call made during another unit's static
// initialisation still finds a constructed map.
std::unordered_map<std::string, BuffInfo>& Table() {
  static std::unordered_map<std::string, BuffInfo> table;
  return table;
}

void Report(const char* text, int line) { Fail_If_Reported(text, TESS_SOURCE_NAME, line); }

}  // namespace

void BuffTable::Add(const BuffInfo& info) { Table()[info.Name] = info; }
void BuffTable::Clear() { Table().clear(); }
// The pointer aims into the map: adding other names leaves it valid, Clear ends it, and adding the
// same name overwrites the record it shows.
const BuffInfo* BuffTable::Find_Buff_Info(const std::string& name) {
  auto found = Table().find(name);
  return found == Table().end() ? nullptr : &found->second;
}

// ---- the icon ----

// A button on the icon that scrolls nothing: the icon's faces take no moving map.

BuffIconGadgetClass::BuffIconGadgetClass(const BuffInfo& info, int64_t removal_time, RenderObjClass* icon,
                                         const LayerClass& layer)
    : UVScrollButtonClass(icon, nullptr, layer, 0.0f, 0.0f, 3), Info(info), RemovalTime(removal_time) {}

void BuffIconGadgetClass::Step(uint32_t now, float seconds) {
  // A running flash has the state value to itself and Phase stands still; half a second into a
  // one-second flash gives 0.5.
  if (FlashElapsed < FlashLength) {
    FlashElapsed += seconds;
    StateValue = std::min(1.0f, FlashElapsed / FlashLength);
    return;
  }
  const int32_t remaining = Client_Time_Until(RemovalTime, now);
  if (remaining < BLINK_MS) {
    // The rate is in radians per second and falls with the time left: 12500 ms gives 6.25, cut to
    // 6, while 2000 ms gives 1, raised to 3.
    const int rate = std::clamp(static_cast<int>(static_cast<double>(remaining) * 0.0005), 3, 15);
    Phase += static_cast<float>(rate) * seconds;
    StateValue = (std::cos(Phase) + 1.0f) / 2.0f;
  } else {
    StateValue = 1.0f;
  }
}

// ---- the bar ----

BuffInterface::BuffInterface(ViewClass* view, const LayerClass& layer, BuffBarLink* link)
    : MeshInterfaceClass(new UIMeshClass("TSI02A", 1), view, layer), Link(link) {}

BuffInterface::~BuffInterface() {
  if (Active) Deactivate();
  for (int i = 0; i < SLOT_COUNT; ++i)
    if (Slots[i] != nullptr) Remove_Icon(i);
}

void BuffInterface::Activate() {
  if (!Active) MeshInterfaceClass::Activate();
  Active = true;
}

void BuffInterface::Deactivate() {
  if (Active) MeshInterfaceClass::Deactivate();
  Active = false;
}

void BuffInterface::Think() {
  Sync_Buffs();
  MeshInterfaceClass::Think();
}

// Calls InterfaceClass directly to take the window down round the change, so Active keeps its
// value and the overrides here do not run.
void BuffInterface::Remove_Icon(int slot) {
  BuffIconGadgetClass* icon = Peek_Slot(slot);
  if (icon == nullptr) return;
  const bool was_active = Is_Active();
  if (was_active) InterfaceClass::Deactivate();
  RenderObjClass* model = Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
  if (model != nullptr && icon->Get_Render_Object() != nullptr) model->Remove_Sub_Object(icon->Get_Render_Object());
  Slots[slot] = nullptr;
  Remove_Gadget(icon);
  if (was_active) InterfaceClass::Activate();
}

bool BuffInterface::Add_Buff(const std::string& name, int64_t removal_time, int slot) {
  if (slot < 0 || slot >= SLOT_COUNT) return false;
  if (Slots[slot] != nullptr) {
    Report("BuffTable[slot]", __LINE__);
    return false;
  }
  if (Link == nullptr) {
    Report("!Client", __LINE__);
    return false;
  }
  // A time equal to now passes here, though Refresh_Buff refuses it; the expiry test later in the
  // same Sync_Buffs pass then removes the icon.
  if (removal_time < 0 || Client_Time_Until(removal_time, Link->Get_Client_Time()) < 0) {
    Report("buffremovaltime < now", __LINE__);
    return false;
  }
  const BuffInfo* info = BuffTable::Find_Buff_Info(name);
  if (info == nullptr) {
    Report("!buffinfo", __LINE__);
    return false;
  }
  const bool was_active = Is_Active();
  if (was_active) InterfaceClass::Deactivate();
  RenderObjClass* icon = Link->Create_Icon(info->IconModel.c_str());
  if (icon == nullptr) {
    Report("!buff_obj", __LINE__);
    return false;  // the window stays deactivated, as the bar leaves it
  }
  char bone[16];
  std::snprintf(bone, sizeof bone, "buff%02d", slot);
  if (Peek_Mesh() != nullptr) Peek_Mesh()->Attach_To_Bone(icon, bone);
  auto* gadget = new BuffIconGadgetClass(*info, removal_time, icon, Get_Layer());
  // Gives back the reference that came with Create_Icon, once the model and the gadget have both
  // been handed the icon.
  icon->Release_Ref();
  Slots[slot] = gadget;
  InterfaceClass::Add_Gadget(gadget, static_cast<uint32_t>(slot));
  gadget->Set_Tool_Tip_Text(info->DisplayName.c_str());
  gadget->Flash();
  Link->Play_Sound(info->Beneficial ? "click1c.wav" : "cost.wav");
  if (was_active) InterfaceClass::Activate();
  return true;
}

bool BuffInterface::Refresh_Buff(int64_t removal_time, int slot) {
  BuffIconGadgetClass* icon = Peek_Slot(slot);
  if (icon == nullptr) {
    Report("!BuffTable[slot]", __LINE__);
    return false;
  }
  if (Link == nullptr) {
    Report("!Client", __LINE__);
    return false;
  }
  if (removal_time < 0 || Client_Time_Until(removal_time, Link->Get_Client_Time()) <= 0) return false;
  const int64_t previous = icon->Get_Removal_Time();
  icon->Set_Removal_Time(removal_time);
  // Measures against the previous end, not against now: moving from 50000 to 60000 flashes, while
  // the same time sent again gives 0 and stays quiet.
  if (Client_Time_Until(removal_time, static_cast<uint32_t>(previous)) > 0) {
    icon->Flash();
    Link->Play_Sound(icon->Get_Info().Beneficial ? "click1c.wav" : "cost.wav");
  }
  return true;
}

bool BuffInterface::Is_Frame_Shown() const {
  const auto frame = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object("frame") : nullptr);
  return frame && !frame->Is_Hidden();
}

void BuffInterface::Sync_Buffs() {
  if (Link == nullptr) return;
  bool changed = false;
  std::vector<BuffElement> elements;
  // A failed read leaves the icons and LastTime untouched, so the next good pass steps over the
  // whole gap.
  if (!Link->Read_Buffs(changed, elements)) return;
  const uint32_t now = Link->Get_Client_Time();
  if (changed) {
    for (int i = 0; i < SLOT_COUNT && i < static_cast<int>(elements.size()); ++i) {
      const BuffElement& element = elements[static_cast<size_t>(i)];
      if (!element.Changed) continue;
      if (!element.Name.empty()) {
        if (Slots[i] != nullptr && Slots[i]->Get_Info().Name == element.Name) {
          Refresh_Buff(element.RemovalTime, i);
        } else {
          // Add_Buff refuses an occupied slot, so the old icon must go first; on an empty slot
          // this does nothing.
          Remove_Icon(i);
          Add_Buff(element.Name, element.RemovalTime, i);
        }
      } else {
        Remove_Icon(i);
      }
    }
  }
  // The first pass has no earlier time and steps by 0, as does a clock that moved back; 16 ms
  // gives 0.016.
  const float seconds =
      LastTime < 0 ? 0.0f : static_cast<float>(std::max(0, Client_Time_Until(now, static_cast<uint32_t>(LastTime)))) * 0.001f;
  LastTime = now;
  bool any = false;
  for (int i = 0; i < SLOT_COUNT; ++i) {
    BuffIconGadgetClass* icon = Slots[i];
    if (icon == nullptr) continue;
    if (icon->Is_Expired(now)) {
      Remove_Icon(i);
      continue;
    }
    // Details stay until the tooltip closes, and a click made meanwhile is cleared below without
    // effect.
    if (icon->Details_State == 1) {
      if (!Link->Is_Tool_Tip_Shown()) {
        icon->Set_Tool_Tip_Text(icon->Get_Info().DisplayName.c_str());
        icon->Details_State = 0;
      }
    } else if (icon->Was_Pressed() || icon->Was_Released()) {
      icon->Set_Tool_Tip_Text(icon->Get_Info().Details.c_str());
      Link->Show_Tool_Tip_Now();
      icon->Details_State = 1;
    }
    icon->Step(now, seconds);
    icon->Update_Scroll();
    icon->Clear_Button_Presses();
    any = true;
  }
  const auto frame = RefPtr<RenderObjClass>::Adopt(Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object("frame") : nullptr);
  if (frame) frame->Set_Hidden(!any);
}
