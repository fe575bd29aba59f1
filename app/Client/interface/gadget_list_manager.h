#pragma once
// The gadgets of all active interfaces of one view, front to back, and the input pass that offers each
// input event to them.
//
// Gadgets sit in groups (one per interface); the group order starts with the first-sort-group list and ends
// with the last-sort-group list. Within a list gadgets are ordered by ascending sort order, equal orders in
// the order they were added. A press brings its gadget's group to the front.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/Client/interface/gadget.h"
#include "app/input/input_event.h"

class GadgetListManager {
 public:
  GadgetListManager();
  ~GadgetListManager();
  GadgetListManager(const GadgetListManager&) = delete;
  GadgetListManager& operator=(const GadgetListManager&) = delete;

  // Called by GadgetClass::Add_To_Manager and Remove_From_Manager.
  void Add_Gadget(GadgetClass* gadget);
  void Remove_Gadget(GadgetClass* gadget);

  bool Bring_Group_To_Front(GadgetGroup group);
  GadgetClass* Find_Gadget_By_Name(const char* name) const;
  GadgetClass* Find_Gadget_Under_Mouse(bool enabled_only, bool topmost) const;
  // Every gadget, front to back.
  std::vector<GadgetClass*> Gadgets() const;

  // The front-to-back walk over the gadgets the manager held when it started. It survives gadgets leaving the
  // manager (or being destroyed) during the walk: such a gadget is not visited any more.
  class Iterator {
   public:
    explicit Iterator(GadgetListManager* manager);
    ~Iterator();
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    GadgetClass* Current() const { return Index < Snapshot.size() ? Snapshot[Index] : nullptr; }
    void Next();

   private:
    friend class GadgetListManager;
    void Skip_Removed();
    GadgetListManager* Manager;
    std::vector<GadgetClass*> Snapshot;
    size_t Index = 0;
  };

 private:
  using GadgetList = std::vector<GadgetClass*>;
  GadgetList* List_For(GadgetClass* gadget, bool create);

  GadgetList FirstList;
  GadgetList LastList;
  std::unordered_map<GadgetGroup, std::unique_ptr<GadgetList>> Groups;
  std::vector<GadgetList*> GroupOrder;  // FirstList first, LastList last
  std::vector<GadgetClass*> UnderMouse;
  std::vector<Iterator*> Walks;  // walks in progress

  friend InputEvent Process_Interface_Input(GadgetListManager* manager);
};

// One input pass: takes the next input event, offers it to the gadgets (captured gadgets first, then front to
// back) and returns it, its code now the id of the gadget that took it.
InputEvent Process_Interface_Input(GadgetListManager* manager);
