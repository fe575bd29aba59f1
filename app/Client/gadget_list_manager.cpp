/*
 * Keeps gadgets in sorted lists, one per group, and hands each input event to them from front to
 * back. GroupOrder holds the lists in that order: FirstList at the front, LastList at the end, the
 * groups in use between them. Process_Interface_Input serves the gadget holding the mouse first,
 * then walks the others until one takes the event, and finally moves the taker's group forward.
 * Handlers may remove gadgets during the walk, because iterators run over a snapshot and register
 * in Walks, where Remove_Gadget blanks their entries.
 */
#include "app/Client/gadget_list_manager.h"

#include <algorithm>
#include <cstring>

#include "app/Client/signal_map.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"

GadgetListManager::GadgetListManager() {
  Groups.reserve(193);
  GroupOrder.push_back(&FirstList);
  GroupOrder.push_back(&LastList);
}

GadgetListManager::~GadgetListManager() {
  G_ASSERT(GroupOrder.size() == 2 && "GroupLists.empty()");
  // Gadgets left behind forget this manager rather than point at it.
  for (GadgetList* list : GroupOrder)
    for (GadgetClass* g : *list) {
      g->Manager = nullptr;
      g->State &= ~GADGET_STATE_IN_LIST;
    }
  // An iterator that outlives the manager ends its walk and no longer tries to unregister.
  for (Iterator* walk : Walks) walk->Manager = nullptr, walk->Snapshot.clear();
}

// The state bits win over the group, and the last-group bit over the first-group bit.
// Remove_Gadget searches through the same choice, so a gadget whose bits or group change while it
// is listed would be looked for in the wrong list.
GadgetListManager::GadgetList* GadgetListManager::List_For(GadgetClass* gadget, bool create) {
  const uint32_t state = gadget->Get_State();
  if (state & GADGET_STATE_LAST_SORT_GROUP) return &LastList;
  if (state & GADGET_STATE_FIRST_SORT_GROUP) return &FirstList;
  auto found = Groups.find(gadget->Get_Group());
  if (found != Groups.end()) return found->second.get();
  if (!create) return nullptr;
  // The list sits behind a pointer, so its address, which GroupOrder stores, survives a rehash of
  // Groups.
  return Groups.emplace(gadget->Get_Group(), std::make_unique<GadgetList>()).first->second.get();
}

void GadgetListManager::Add_Gadget(GadgetClass* gadget) {
  if (REPORT_IF(!gadget)) return;
  GadgetList* list = List_For(gadget, true);
  if (REPORT_IF(!list)) return;
  // A group joins the order with its first gadget, directly behind FirstList and so in front of
  // the other groups.
  if (list != &FirstList && list != &LastList &&
      std::find(GroupOrder.begin(), GroupOrder.end(), list) == GroupOrder.end())
    GroupOrder.insert(GroupOrder.begin() + 1, list);
  // Equal sort orders keep their order of arrival: a new 2 among 1, 2, 2, 5 goes just before the
  // 5.
  auto it = list->begin();
  for (; it != list->end() && (*it)->Get_Sort_Order() <= gadget->Get_Sort_Order(); ++it)
    if (REPORT_IF((*it) == gadget)) return;
  // The loop above compares only up to the insertion point. A gadget already listed further on, as
  // when its sort order was lowered since, is caught here.
  if (std::find(it, list->end(), gadget) != list->end()) {
    REPORT_IF((*it) == gadget);
    return;
  }
  list->insert(it, gadget);
}

void GadgetListManager::Remove_Gadget(GadgetClass* gadget) {
  if (REPORT_IF(!gadget)) return;
  GadgetList* list = List_For(gadget, false);
  if (REPORT_IF(!list)) return;
  const bool ordinary = list != &FirstList && list != &LastList;
  const bool add = !list->empty();
  if (ordinary) G_ASSERT(add);
  // The whole hover list is dropped, so Find_Gadget_Under_Mouse finds nothing until the next input
  // pass fills it again.
  UnderMouse.clear();
  const size_t size = list->size();
  list->erase(std::remove(list->begin(), list->end(), gadget), list->end());
  G_ASSERT(size != list->size());
  // The empty list leaves the order but stays in Groups for reuse.
  if (ordinary && list->empty()) GroupOrder.erase(std::remove(GroupOrder.begin(), GroupOrder.end(), list), GroupOrder.end());
  // Entries are blanked and not erased, so the index of a running walk still points at the right
  // place.
  for (Iterator* walk : Walks) std::replace(walk->Snapshot.begin(), walk->Snapshot.end(), gadget, static_cast<GadgetClass*>(nullptr));
}

// Returns true only if the order changed, which decides whether the caller sends its signal. With
// groups A, B, C, bringing C forward gives C, A, B; FirstList stays ahead of them.
bool GadgetListManager::Bring_Group_To_Front(GadgetGroup group) {
  auto& slot = Groups[group];
  if (!slot) slot = std::make_unique<GadgetList>();
  GadgetList* list = slot.get();
  if (list->empty()) return false;
  if (GroupOrder.size() > 1 && GroupOrder[1] == list) return false;
  GroupOrder.erase(std::remove(GroupOrder.begin(), GroupOrder.end(), list), GroupOrder.end());
  GroupOrder.insert(GroupOrder.begin() + 1, list);
  return true;
}

std::vector<GadgetClass*> GadgetListManager::Gadgets() const {
  std::vector<GadgetClass*> all;
  for (const GadgetList* list : GroupOrder) all.insert(all.end(), list->begin(), list->end());
  return all;
}

GadgetClass* GadgetListManager::Find_Gadget_By_Name(const char* name) const {
  if (REPORT_IF(!name)) return nullptr;
  for (GadgetClass* g : Gadgets())
    if (std::strcmp(g->Get_Name(), name) == 0) return g;
  return nullptr;
}

GadgetClass* GadgetListManager::Find_Gadget_Under_Mouse(bool enabled_only, bool topmost) const {
  for (GadgetClass* g : UnderMouse) {
    if (REPORT_IF(!g)) continue;
    const uint32_t s = g->Get_State();
    if (enabled_only && !(s & GADGET_STATE_ENABLED)) continue;
    if (!(s & GADGET_STATE_UNDER_MOUSE)) continue;
    // The flag must match exactly: asking with topmost false passes over the topmost gadget.
    if (((s & GADGET_STATE_TOPMOST) != 0) != topmost) continue;
    return g;
  }
  return nullptr;
}

GadgetListManager::Iterator::Iterator(GadgetListManager* manager) : Manager(manager) {
  if (REPORT_IF(!Manager)) return;
  // Gadgets added during the walk are not visited, since the snapshot is taken once.
  Snapshot = Manager->Gadgets();
  Manager->Walks.push_back(this);
  Skip_Removed();
}

GadgetListManager::Iterator::~Iterator() {
  if (Manager != nullptr) Manager->Walks.erase(std::remove(Manager->Walks.begin(), Manager->Walks.end(), this), Manager->Walks.end());
}

// Without this a blanked entry would read as null and end the caller's loop early.
void GadgetListManager::Iterator::Skip_Removed() {
  while (Index < Snapshot.size() && Snapshot[Index] == nullptr) ++Index;
}

void GadgetListManager::Iterator::Next() {
  if (Index < Snapshot.size()) ++Index;
  Skip_Removed();
}

namespace {

bool Is_Modifier_Key(uint16_t code) { return code == 0x10 || code == 0x11 || code == 0x12; }

// Drops modifier keys from the queue, since later events carry their state in Flags. With nothing
// left it returns an event of code 0 at the current mouse position, so hovering and held buttons
// are still processed on idle passes.
InputEvent Take_Next_Event() {
  InputEvent event;
  InputEvent peek;
  while (Input_Peek_Event(peek)) {
    Input_Get_Event(event);
    if (!Is_Modifier_Key(event.Code)) return event;
  }
  event = InputEvent{};
  Input_Get_Mouse_Position(event.X, event.Y);
  return event;
}

uint32_t Flag_Word(const InputEvent& e) {
  uint32_t word = 0;
  const bool release = (e.Flags & INPUT_FLAG_RELEASE) != 0;
  if (e.Code == 1) word = release ? GADGET_LEFT_RELEASE : GADGET_LEFT_PRESS;
  else if (e.Code == 2) word = release ? GADGET_RIGHT_RELEASE : GADGET_RIGHT_PRESS;
  else if (e.Code == INPUT_CODE_WHEEL_AWAY || e.Code == INPUT_CODE_WHEEL_TOWARDS) word = GADGET_WHEEL;
  else if (e.Code != 0) word = GADGET_KEY;
  if (e.Code != 0) {
    if (e.Flags & INPUT_FLAG_SHIFT) word |= GADGET_SHIFT;
    if (e.Flags & INPUT_FLAG_CONTROL) word |= GADGET_CONTROL;
    if (e.Flags & INPUT_FLAG_ALT) word |= GADGET_ALT;
  }
  // Only mouse, idle and modifier events carry the up and down state of the buttons; other keys
  // and the wheel do not.
  if (e.Code <= 2 || Is_Modifier_Key(e.Code)) {
    word |= Input_Is_Key_Down(1) ? GADGET_LEFT_DOWN : GADGET_LEFT_UP;
    word |= Input_Is_Key_Down(2) ? GADGET_RIGHT_DOWN : GADGET_RIGHT_UP;
  }
  return word;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

InputEvent Process_Interface_Input(GadgetListManager* manager) {
  GadgetClass::Clear_Last_Fired();
  InputEvent event = Take_Next_Event();
  GadgetClass::Last_Event() = event;
  if (REPORT_IF(!manager)) return event;
  // Hit tests get the clamped position, while the event keeps the raw one.
  const float x = Clamp01(event.X);
  const float y = Clamp01(event.Y);
  const uint32_t word = Flag_Word(event);

  GadgetClass* taker = nullptr;
  GadgetClass* sticky = nullptr;
  GadgetClass** slot = nullptr;
  if (GadgetClass::Left_Sticky() != nullptr && (word & GADGET_LEFT_GROUP)) slot = &GadgetClass::Left_Sticky();
  else if (GadgetClass::Right_Sticky() != nullptr && (word & GADGET_RIGHT_GROUP)) slot = &GadgetClass::Right_Sticky();
  if (slot != nullptr) {
    GadgetClass* held = *slot;
    // The result is ignored: a held gadget gets the event even off its area, but the test lets it
    // note the mouse position first.
    held->Hit_Test(x, y);
    held->Process_Input(event, x, y, word);
    // The slot is read again because the handler may have let go. Then taker stays null and the
    // walk below can still offer the event to others.
    if (*slot != nullptr) taker = sticky = *slot;
  }

  std::vector<GadgetClass*> under_mouse;
  GadgetClass* previous_topmost = GadgetClass::Topmost();
  GadgetClass::Topmost() = nullptr;
  bool first_under_mouse = true;
  bool first_enabled = true;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    if (g->Has_Flash()) g->Update_Flash();
    if (walk.Current() != g) continue;  // the flash update took the gadget away
    if (g == sticky) continue;
    // Away from the mouse a gadget can receive key events only, and only while nobody has taken
    // this one.
    if (!g->Hit_Test(x, y)) {
      g->Set_State_Bits(GADGET_STATE_UNDER_MOUSE, false);
      if (taker == nullptr && g->Is_Enabled() && (g->Get_Event_Mask() & word & GADGET_KEY)) {
        if (g->Process_Input(event, x, y, word)) taker = g;
      }
      continue;
    }
    under_mouse.push_back(g);
    g->Set_State_Bits(GADGET_STATE_UNDER_MOUSE, true);
    // The first gadget hit is topmost even when disabled; the hot state below goes to the first
    // enabled one. A held gadget suppresses both.
    const bool topmost = first_under_mouse && sticky == nullptr;
    g->Set_State_Bits(GADGET_STATE_TOPMOST, topmost);
    if (topmost) GadgetClass::Topmost() = g;
    first_under_mouse = false;
    g->Set_State_Bits(GADGET_STATE_HOT, false);
    if (taker != nullptr || !g->Is_Enabled()) continue;
    if (first_enabled && sticky == nullptr) {
      g->Set_State_Bits(GADGET_STATE_HOT, true);
      // Flashing starts only if the gadget was also topmost in the previous pass.
      if (g == previous_topmost && !g->Has_Flash()) g->Start_Flashing(false);
    }
    first_enabled = false;
    if (walk.Current() != g) continue;
    if (g->Process_Input(event, x, y, word)) {
      taker = g;
      if (walk.Current() != g) continue;  // the gadget went away during its own event
      if (g->Has_Flash()) {
        g->Stop_Flashing();
      } else {
        g->Start_Flashing(false);
      }
    }
  }
  // Gadgets that left during the walk are not kept.
  under_mouse.erase(std::remove_if(under_mouse.begin(), under_mouse.end(),
                                   [manager](GadgetClass* g) {
                                     const auto all = manager->Gadgets();
                                     return std::find(all.begin(), all.end(), g) == all.end();
                                   }),
                    under_mouse.end());
  manager->UnderMouse.swap(under_mouse);

  if (taker != nullptr && (word & 0x1111)) {
    // The taker may be gone by now; its group was read while it lived.
    const auto all = manager->Gadgets();
    // The pointer is only compared until the manager proves to still list it; only then is it
    // read.
    if (std::find(all.begin(), all.end(), taker) != all.end()) {
      GadgetGroup group = taker->Get_Group();
      if (manager->Bring_Group_To_Front(group)) {
        GadgetGroupToFrontEvent front{group};
        // Listeners find the signal under the group value itself, cast to a pointer.
        Get_Signal_Map().Emit<void>(reinterpret_cast<const void*>(group), &front);
      }
    }
  }
  return event;
}
