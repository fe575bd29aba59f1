#pragma once
// Replicated data: the nodes of the trees that the server keeps in step with the client.
//
// A tree is built from the same code on both ends, so its shape (which nodes, in which order) is the
// schema that updates rely on: an update addresses a node by its pre-order number (SerialIndex) or by
// walking the shape, never by name. A node's State tells whether it holds a value (not 0) and whether
// that value changed since the changes were last cleared (above 1).
//
// Calling order: build the root and its members (children added in schema order), Attach_As_Root once,
// then apply updates, look values up and Clear_Changed the root when the changes were consumed.
//
// Containers do not own their children: a record owns its members, an array its elements.
//
// Every node class has a run-time type id (Type_Id, drawn once from one counter); a node keeps the id of
// its most derived class in TypeId, and Delta_Cast / Find_Delta compare it. Classes that only add
// members to a container (records, roots) keep the container's id.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/shared/kv_encoder.h"

class LinearBuffer;
class DeltaClass;
class DeltaContainerClass;
class DeltaLookupClass;

// The next free type id; each node class draws one in a function-local static.
int32_t Next_Delta_Type_Id();

// ---- Names ---------------------------------------------------------------------------------------

constexpr int MAX_NAME_LENGTH = 10;      // components of a name
constexpr int MAX_NAME_TEXT_LENGTH = 255;  // characters of a name or path

// A member name or dotted path, interned so that equal names are equal pointers. Split into its dotted
// components on demand; "*" as a component matches any component (replication policy patterns).
// Names are kept within MAX_NAME_LENGTH components and MAX_NAME_TEXT_LENGTH characters: the excess is
// reported and left out.
class AuxNameClass {
 public:
  explicit AuxNameClass(const char* text);
  AuxNameClass(const AuxNameClass&) = default;
  AuxNameClass& operator=(const AuxNameClass&) = default;

  void Split();
  // This name, ".", then the other name.
  void Append(const AuxNameClass& other);
  // This name as a pattern: true when every component of the pattern equals the path's (or either is
  // "*"); a pattern also matches every path that continues below it.
  bool Matches(AuxNameClass& path);
  // The interned text after the first "."; the empty text when there is none.
  const char* Root_Relative() const;

  const char* Get_Text() const { return Text; }
  int Get_Count() const { return Count; }
  const char* Get_Component(int i) const { return (i >= 0 && i < Count) ? Components[i] : nullptr; }
  bool Is_Wildcard() const { return Wildcard; }

 private:
  const char* Text;
  const char* Components[MAX_NAME_LENGTH] = {};
  int32_t Count = -1;
  bool Wildcard = false;
};

// ---- Visitor -------------------------------------------------------------------------------------

class DeltaVisitorClass {
 public:
  virtual ~DeltaVisitorClass() = default;
  virtual bool Visit_Item(DeltaClass* node) = 0;
  virtual bool Visit_Container(DeltaContainerClass* container) = 0;
  // Accept on every child of the container, in order; false as soon as one answers false.
  bool Visit_Children(DeltaContainerClass* container);
};

// ---- Nodes ---------------------------------------------------------------------------------------

class DeltaClass : public KVDescribableClass {
 public:
  explicit DeltaClass(const char* name);
  ~DeltaClass() override = default;
  DeltaClass(const DeltaClass&) = delete;
  DeltaClass& operator=(const DeltaClass&) = delete;

  static int32_t Type_Id();

  virtual void Encode_KV(KVEncoderBase& encoder);
  virtual bool Accept(DeltaVisitorClass& visitor);
  // The full value of the subtree in pre-order.
  virtual bool Write_All(LinearBuffer& buffer);
  // Reads the subtree's values; each value read marks itself and its ancestors changed. time_ref is the
  // session's clock correction (server minus client, ms), used by time values only; it may be null.
  virtual bool Read_All(LinearBuffer& buffer, const int64_t* time_ref);
  virtual void Attach(DeltaContainerClass* parent, int32_t index, int32_t& counter);
  virtual void Invalidate();
  virtual void Clear_Changed();
  DeltaClass* As_Delta() { return this; }
  virtual DeltaContainerClass* As_Container() { return nullptr; }
  virtual bool Read_Self(LinearBuffer& buffer, const int64_t* time_ref);
  virtual bool Write_Self(LinearBuffer& buffer);
  // The notification chain: each passes the originating node up to the root.
  virtual void Child_Touched(DeltaClass* node);
  virtual void Child_Written(DeltaClass* node);
  virtual void Set_Changed(DeltaClass* node);
  virtual void Child_Invalidated(DeltaClass* node);

  // KVDescribableClass: the node's own description.
  void Describe(KVEncoderBase& encoder) override { Encode_KV(encoder); }

  int32_t Get_Type_Id() const { return TypeId; }
  const AuxNameClass& Get_Name() const { return Name; }
  const AuxNameClass& Get_Path() const { return Path; }
  AuxNameClass& Get_Path() { return Path; }
  int32_t Get_State() const { return State; }
  bool Is_Valid() const { return State != 0; }
  bool Is_Changed() const { return State > 1; }
  DeltaContainerClass* Get_Parent() const { return Parent; }
  int32_t Get_Index() const { return Index; }
  int32_t Get_Serial_Index() const { return SerialIndex; }
  uint32_t Get_Access_Mask() const { return AccessMask; }
  void Set_Access_Mask(uint32_t mask) { AccessMask = mask; }

 protected:
  int32_t TypeId;
  AuxNameClass Name;
  AuxNameClass Path;
  int32_t State = 0;
  DeltaContainerClass* Parent = nullptr;
  int32_t Index = 0;
  int32_t SerialIndex = 0;
  uint32_t AccessMask = 0x3FF;
};

class DeltaContainerClass : public DeltaClass {
 public:
  explicit DeltaContainerClass(const char* name);
  ~DeltaContainerClass() override;

  static int32_t Type_Id();

  void Encode_KV(KVEncoderBase& encoder) override;
  bool Accept(DeltaVisitorClass& visitor) override;
  bool Write_All(LinearBuffer& buffer) override;
  bool Read_All(LinearBuffer& buffer, const int64_t* time_ref) override;
  void Attach(DeltaContainerClass* parent, int32_t index, int32_t& counter) override;
  void Invalidate() override;
  void Clear_Changed() override;
  DeltaContainerClass* As_Container() override { return this; }
  // Numbers the whole tree from 0 and sets every path.
  virtual void Attach_As_Root();

  // Appends a child; children are added before the tree is attached.
  void Add_Child(DeltaClass* node);
  // The lookup of the attached subtree, built on the first call and kept.
  DeltaLookupClass* Get_Lookup();

  int Get_Child_Count() const { return static_cast<int>(Children.size()); }
  DeltaClass* Get_Child(int i) const { return (i >= 0 && i < Get_Child_Count()) ? Children[i] : nullptr; }
  int32_t Get_Descendant_Count() const { return DescendantCount; }

 protected:
  std::vector<DeltaClass*> Children;
  std::unique_ptr<DeltaLookupClass> Lookup;
  int32_t DescendantCount = 0;
};

// The root of an object's tree and of the player's records.
class AuxRecordNode : public DeltaContainerClass {
 public:
  AuxRecordNode(uint32_t owner_id, const char* name) : DeltaContainerClass(name), OwnerID(owner_id) {}
  uint32_t Get_Owner_ID() const { return OwnerID; }

 private:
  uint32_t OwnerID;
};

// A container that owns the members it adds; they are destroyed last added first.
template <class Base>
class OwningDeltaContainer : public Base {
 public:
  using Base::Base;
  ~OwningDeltaContainer() override {
    while (!Members.empty()) Members.pop_back();
  }

  template <class N, class... Args>
  N* Add(Args&&... args) {
    auto node = std::make_unique<N>(std::forward<Args>(args)...);
    N* raw = node.get();
    Members.push_back(std::move(node));
    this->Add_Child(raw);
    return raw;
  }
  // The same with an access mask set right after adding.
  template <class N, class... Args>
  N* Add_Masked(uint32_t mask, Args&&... args) {
    N* node = Add<N>(std::forward<Args>(args)...);
    node->Set_Access_Mask(mask);
    return node;
  }

 private:
  std::vector<std::unique_ptr<DeltaClass>> Members;
};

// A record that owns its members: each is made by Add in schema order, added as a child, and destroyed
// with the record in reverse order. Keeps the container's type id.
class DeltaRecordClass : public OwningDeltaContainer<DeltaContainerClass> {
 public:
  explicit DeltaRecordClass(const char* name) : OwningDeltaContainer(name) {}
};

// An AuxRecordNode root that owns its members in the same way.
class AuxRecordRoot : public OwningDeltaContainer<AuxRecordNode> {
 public:
  AuxRecordRoot(uint32_t owner_id, const char* name) : OwningDeltaContainer(owner_id, name) {}
};

// ---- Lookup --------------------------------------------------------------------------------------

// The nodes of a container's subtree by position (pre-order from the container) and by root-relative
// key.
class DeltaLookupClass {
 public:
  explicit DeltaLookupClass(DeltaContainerClass* container);

  // The node at position index (the serial index, for a root); null with a report out of range.
  DeltaClass* Get(int32_t index) const;
  DeltaClass* Find(const AuxNameClass& name) const;
  DeltaClass* Find(const char* key) const { return Find(AuxNameClass(key)); }
  bool Is_Changed(const AuxNameClass& name) const;
  int32_t Get_Count() const { return static_cast<int32_t>(Nodes.size()); }

 private:
  std::vector<DeltaClass*> Nodes;
  std::map<const char*, DeltaClass*> Names;
};

// ---- Typed access --------------------------------------------------------------------------------

void Delta_Report_Wrong_Type();
void Delta_Report_Null_Cast();

// The node if its class is T, else null (silently); a null node is reported.
template <class T>
T* Delta_Cast(DeltaClass* node) {
  if (node == nullptr) {
    Delta_Report_Null_Cast();
    return nullptr;
  }
  return node->Get_Type_Id() == T::Type_Id() ? static_cast<T*>(node) : nullptr;
}

// The member under a root-relative key if its class is T; null without a container or member; a
// member of another class is reported and gives null.
template <class T>
T* Find_Delta(DeltaContainerClass* container, const AuxNameClass& name) {
  if (container == nullptr) return nullptr;
  DeltaLookupClass* lookup = container->Get_Lookup();
  DeltaClass* node = lookup ? lookup->Find(name) : nullptr;
  if (node == nullptr) return nullptr;
  if (node->Get_Type_Id() == T::Type_Id()) return static_cast<T*>(node);
  Delta_Report_Wrong_Type();
  return nullptr;
}
template <class T>
T* Find_Delta(DeltaContainerClass* container, const char* key) {
  return Find_Delta<T>(container, AuxNameClass(key));
}
// As Find_Delta, and null while the member holds no value.
template <class T>
T* Find_Valid_Delta(DeltaContainerClass* container, const char* key) {
  T* node = Find_Delta<T>(container, key);
  return (node && node->Get_State() != 0) ? node : nullptr;
}
