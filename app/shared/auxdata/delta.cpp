/*
 * Implements the node tree that updates are applied to: interned names, numbering, change states
 * and lookup. Attaching runs from the root down, handing one counter through the nodes and
 * building each path from the parent's. Notifications run the other way, from a node through its
 * Parent links. The lookup is filled by a visitor in the same pre-order as the numbering, so a
 * root's positions equal the serial indexes; it must therefore be built after attaching. Names are
 * compared by pointer throughout, which works only while each text goes through Intern.
 */
#include "app/shared/auxdata/delta.h"

#include <cstring>
#include <string>

#include "app/shared/perm_string_table.h"
#include "base/report/debug_report.h"

namespace {

PermanentStringTableInit g_NameTableUser;

const char* Intern(const char* text) { return PermanentStringTable::Intern(text ? text : ""); }

// The text cut to the longest a name may be, with a report when it was longer.
std::string Bounded_Text(const std::string& text) {
  // A text of 255 characters passes unchanged; one of 256 is reported and loses its last
  // character.
  if (static_cast<int>(text.size()) <= MAX_NAME_TEXT_LENGTH) return text;
  G_Assert_Failed("name length <= MAX_NAME_TEXT_LENGTH", TESS_SOURCE_NAME, __LINE__);
  return text.substr(0, MAX_NAME_TEXT_LENGTH);
}

}  // namespace

// The first id is 1. Ids follow the order in which the classes first ask for one, so they are fit
// for comparison within a running process, not for sending or storing.
int32_t Next_Delta_Type_Id() {
  static int32_t next = 0;
  return ++next;
}

// ---- AuxNameClass --------------------------------------------------------------------------------

AuxNameClass::AuxNameClass(const char* text)
    : Text(Intern(Bounded_Text(text ? text : "").c_str())), Wildcard(std::strchr(Text, '*') != nullptr) {}

// Cuts the text at its dots and interns each piece. An empty piece is reported and skipped: "a..b"
// gives "a" and "b", Count 2. A dot at the very end adds nothing and is not reported. Pieces
// beyond the tenth are dropped with a single report.
void AuxNameClass::Split() {
  Count = 0;
  const std::string work(Text);
  size_t start = 0;
  bool dropped = false;
  auto store = [&](size_t end) {
    if (end == start) {
      G_Assert_Failed("name != cur", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    if (Count + 1 > MAX_NAME_LENGTH) {
      if (!dropped) G_Assert_Failed("Count+1 <= MAX_NAME_LENGTH", TESS_SOURCE_NAME, __LINE__);
      dropped = true;
      return;
    }
    Components[Count++] = Intern(work.substr(start, end - start).c_str());
  };
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i] == '.') {
      store(i);
      start = i + 1;
    }
  }
  if (start < work.size()) store(work.size());
  G_ASSERT(Count);
}

void AuxNameClass::Append(const AuxNameClass& other) {
  std::string joined(Text);
  joined += '.';
  joined += other.Text;
  Text = Intern(Bounded_Text(joined).c_str());
  Wildcard = Wildcard || other.Wildcard;
  // Components can be carried over only when both names are already split. Otherwise Count goes
  // back to -1, and Matches splits the joined text when it needs the pieces.
  if (Count != -1 && other.Count != -1) {
    if (Count + other.Count > MAX_NAME_LENGTH) {
      G_Assert_Failed("Count + rhs.Count <= MAX_NAME_LENGTH", TESS_SOURCE_NAME, __LINE__);
    }
    for (int i = 0; i < other.Count && Count < MAX_NAME_LENGTH; ++i) Components[Count++] = other.Components[i];
  } else {
    Count = -1;
  }
}

// The pattern "a.*" matches "a.b" and also "a.b.c", since only the pattern's own components are
// compared; the path "a" is too short and fails. The path is not const because it may be split
// here.
bool AuxNameClass::Matches(AuxNameClass& path) {
  if (Count == -1) Split();
  if (path.Count == -1) path.Split();
  if (path.Count < Count) return false;
  const char* star = Intern("*");
  for (int i = 0; i < Count; ++i) {
    const char* a = Components[i];
    const char* b = path.Components[i];
    if (a != b && a != star && b != star) return false;
  }
  return true;
}

const char* AuxNameClass::Root_Relative() const {
  const char* dot = std::strchr(Text, '.');
  // The tail is interned again because a pointer into the middle of Text would not equal the
  // pointer of the same text interned alone. "root.a.b" gives "a.b", and a root's own path gives
  // the empty text.
  return Intern(dot ? dot + 1 : "");
}

// ---- Visitor -------------------------------------------------------------------------------------

bool DeltaVisitorClass::Visit_Children(DeltaContainerClass* container) {
  for (int i = 0; i < container->Get_Child_Count(); ++i) {
    if (!container->Get_Child(i)->Accept(*this)) return false;
  }
  return true;
}

// ---- DeltaClass ----------------------------------------------------------------------------------

int32_t DeltaClass::Type_Id() {
  static const int32_t id = Next_Delta_Type_Id();
  return id;
}

DeltaClass::DeltaClass(const char* name) : TypeId(Type_Id()), Name(name), Path(name) {}

void DeltaClass::Encode_KV(KVEncoderBase& /*encoder*/) {}

bool DeltaClass::Accept(DeltaVisitorClass& visitor) { return visitor.Visit_Item(this); }

bool DeltaClass::Write_All(LinearBuffer& buffer) {
  Child_Written(this);
  return Write_Self(buffer);
}

bool DeltaClass::Read_All(LinearBuffer& buffer, const int64_t* time_ref) {
  if (!Read_Self(buffer, time_ref)) return false;
  // Reached only after a successful read, so a failed one leaves the node's State as it was.
  Set_Changed(this);
  return true;
}

void DeltaClass::Attach(DeltaContainerClass* parent, int32_t index, int32_t& counter) {
  Index = index;
  Parent = parent;
  SerialIndex = counter++;
  if (parent != nullptr) {
    // The path is assigned before the name is appended, so attaching again does not lengthen it.
    // The parent's path must already be final.
    Path = parent->Get_Path();
    Path.Append(Name);
  }
}

void DeltaClass::Invalidate() {
  State = 0;
  // Ancestors are told but keep their own State, so a container can stay valid while a child holds
  // no value.
  Child_Invalidated(this);
}

void DeltaClass::Clear_Changed() {
  if (State > 1) State = 1;
}

bool DeltaClass::Read_Self(LinearBuffer& /*buffer*/, const int64_t* /*time_ref*/) { return true; }
bool DeltaClass::Write_Self(LinearBuffer& /*buffer*/) { return true; }

void DeltaClass::Child_Touched(DeltaClass* node) {
  // Counts up where Set_Changed assigns 2: a node without a value goes from 0 to 1, valid but not
  // changed, and the next touch makes it 2, changed. Each ancestor steps up in the same way.
  State += 1;
  if (Parent) Parent->Child_Touched(node);
}

void DeltaClass::Child_Written(DeltaClass* node) {
  if (Parent) Parent->Child_Written(node);
}

void DeltaClass::Set_Changed(DeltaClass* node) {
  // Marking the ancestors as well lets a container's Clear_Changed skip its subtree when its own
  // State is below 2.
  State = 2;
  if (Parent) Parent->Set_Changed(node);
}

void DeltaClass::Child_Invalidated(DeltaClass* node) {
  if (Parent) Parent->Child_Invalidated(node);
}

// ---- DeltaContainerClass -------------------------------------------------------------------------

int32_t DeltaContainerClass::Type_Id() {
  static const int32_t id = Next_Delta_Type_Id();
  return id;
}

// The base constructor has already stored its own id. A derived class that sets TypeId does so
// later, so the last id written stays.
DeltaContainerClass::DeltaContainerClass(const char* name) : DeltaClass(name) { TypeId = Type_Id(); }

DeltaContainerClass::~DeltaContainerClass() = default;

void DeltaContainerClass::Encode_KV(KVEncoderBase& encoder) {
  for (DeltaClass* child : Children) encoder.Describe_Node(static_cast<int>(AccessMask), Name.Get_Text(), child);
}

bool DeltaContainerClass::Accept(DeltaVisitorClass& visitor) { return visitor.Visit_Container(this); }

// Values go out without names or numbers, so Read_All must visit the node itself and then its
// children in exactly this order.
bool DeltaContainerClass::Write_All(LinearBuffer& buffer) {
  if (!DeltaClass::Write_All(buffer)) return false;
  for (DeltaClass* child : Children) {
    if (!child->Write_All(buffer)) return false;
  }
  return true;
}

bool DeltaContainerClass::Read_All(LinearBuffer& buffer, const int64_t* time_ref) {
  if (!DeltaClass::Read_All(buffer, time_ref)) return false;
  for (DeltaClass* child : Children) {
    if (!child->Read_All(buffer, time_ref)) return false;
  }
  return true;
}

void DeltaContainerClass::Attach(DeltaContainerClass* parent, int32_t index, int32_t& counter) {
  const int32_t before = counter;
  // The container takes its number and path first, because the children number on from it and
  // build their paths on its path.
  DeltaClass::Attach(parent, index, counter);
  for (int i = 0; i < Get_Child_Count(); ++i) Children[i]->Attach(this, i, counter);
  // The count includes the container itself: one with two leaves gets 3.
  DescendantCount = counter - before;
}

void DeltaContainerClass::Invalidate() {
  // A container at State 0 does not pass the call to its children, yet the ancestors are still
  // notified below.
  if (State != 0) {
    for (DeltaClass* child : Children) child->Invalidate();
  }
  State = 0;
  Child_Invalidated(this);
}

void DeltaContainerClass::Clear_Changed() {
  if (State < 2) return;
  for (DeltaClass* child : Children) child->Clear_Changed();
  State = 1;
}

void DeltaContainerClass::Attach_As_Root() {
  int32_t counter = 0;
  Attach(nullptr, 0, counter);
}

void DeltaContainerClass::Add_Child(DeltaClass* node) {
  G_ASSERT(node);
  if (node) Children.push_back(node);
}

DeltaLookupClass* DeltaContainerClass::Get_Lookup() {
  // Children added after this first call would not appear in the lookup, nor would later path
  // changes.
  if (!Lookup) Lookup = std::make_unique<DeltaLookupClass>(this);
  G_ASSERT(Lookup);
  return Lookup.get();
}

// ---- Lookup --------------------------------------------------------------------------------------

namespace {

class LookupBuilder : public DeltaVisitorClass {
 public:
  LookupBuilder(std::vector<DeltaClass*>& nodes, std::map<const char*, DeltaClass*>& names)
      : Nodes(nodes), Names(names) {}
  bool Visit_Item(DeltaClass* node) override {
    Enter(node);
    return true;
  }
  bool Visit_Container(DeltaContainerClass* container) override {
    Enter(container);
    return Visit_Children(container);
  }

 private:
  void Enter(DeltaClass* node) {
    Nodes.push_back(node);
    // When two nodes share a path the later one takes the key, while both keep their positions in
    // Nodes. The root is entered under the empty text.
    Names[node->Get_Path().Root_Relative()] = node;
  }
  std::vector<DeltaClass*>& Nodes;
  std::map<const char*, DeltaClass*>& Names;
};

}  // namespace

DeltaLookupClass::DeltaLookupClass(DeltaContainerClass* container) {
  if (container == nullptr) return;
  LookupBuilder builder(Nodes, Names);
  container->Accept(builder);
}

DeltaClass* DeltaLookupClass::Get(int32_t index) const {
  if (index < 0 || index >= Get_Count()) {
    G_Assert_Failed("Is_Valid_Index(index)", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Nodes[static_cast<size_t>(index)];
}

DeltaClass* DeltaLookupClass::Find(const AuxNameClass& name) const {
  G_ASSERT(!name.Is_Wildcard());
  // Keys leave out just the root's name, even in the lookup of a nested container: member "b" of
  // container "a" is found as "a.b", not as "b".
  auto it = Names.find(name.Get_Text());
  return it == Names.end() ? nullptr : it->second;
}

bool DeltaLookupClass::Is_Changed(const AuxNameClass& name) const {
  DeltaClass* node = Find(name);
  return node != nullptr && node->Get_State() > 1;
}

void Delta_Report_Wrong_Type() { G_Assert_Failed("t", TESS_SOURCE_NAME, __LINE__); }
void Delta_Report_Null_Cast() { G_Assert_Failed("b", TESS_SOURCE_NAME, __LINE__); }
