#pragma once
// The extended contexts of the multi-function display's context monitor: a panel that depends on the
// target (the resources a harvestable object still holds, with their counts, for a player who has the
// prospecting skill). A pending context waits for the target's resource data to arrive. Their texts
// come from "fa_harvesting.ini", which the display loads and releases.

#include <cstdint>
#include <string>

#include "Qflib/refcount.h"

class ClientObjectClass;
class MFDInterface;

// What the harvestable context reads of a target's "HarvestableResources" inventory (the inventory
// windows' item records; made through the cockpit hooks). Slots hold an item when their template id is 0
// or more.
class MFDResourceSource {
 public:
  virtual ~MFDResourceSource() = default;
  // 0 while the member has not been set.
  virtual int32_t Get_State() = 0;
  // True when the inventory's data changed since the last look.
  virtual bool Is_Data_Present() = 0;
  virtual int Slot_Count() = 0;
  virtual bool Slot_Changed(int slot) = 0;
  virtual int32_t Get_Template_ID(int slot) = 0;
  // The item template's name; false when the id names no template.
  virtual bool Get_Template_Name(int slot, std::string& name) = 0;
  virtual int32_t Get_Stack_Count(int slot) = 0;
};

class MFDExtendedContextClass : public RefCountedClass {
 public:
  explicit MFDExtendedContextClass(MFDInterface* owner) : Owner(owner) {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Update() {}
  MFDInterface* Peek_Owner() const { return Owner; }

 protected:
  ~MFDExtendedContextClass() override = default;

 private:
  MFDInterface* Owner;
};

// Waits for the target's "HarvestableResources" to be set, then builds the real context.
class MFDPendingContextClass : public MFDExtendedContextClass {
 public:
  // Takes the source (owned).
  MFDPendingContextClass(ClientObjectClass* player, ClientObjectClass* target, MFDResourceSource* source,
                         MFDInterface* owner);
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  MFDExtendedContextClass* Peek_Context() const { return ExtendedContext; }

 protected:
  ~MFDPendingContextClass() override;

 private:
  void Refresh();
  ClientObjectClass* Player;
  ClientObjectClass* Target;
  MFDResourceSource* Source;
  MFDExtendedContextClass* ExtendedContext = nullptr;
  bool Active = false;
};

// The context for a target (one reference for the caller), or null: only a harvestable target (kind 38)
// seen by a player who can prospect has one.
MFDExtendedContextClass* Create_Extended_Context(ClientObjectClass* player, ClientObjectClass* target, MFDInterface* owner);

// The contexts' texts through the font loader; the display loads them when it is built and releases
// them when it goes.
void Load_MFD_Context_Texts();
void Release_MFD_Context_Texts();
