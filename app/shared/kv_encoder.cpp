/*
 * Turns the members that objects describe into keyed pairs in a list, and implements the text
 * pairs, the list and the encoder's stacks. An Add call tests its mask against the current flags,
 * checks its arguments, builds the key from the current prefix and hands the list a pair that owns
 * its accessor. Accessors hold raw pointers to the described members, so those members must stay
 * alive as long as the pairs are used. Nested objects run through the same encoder, with prefix
 * and flags pushed around their Describe call.
 */
#include "app/shared/kv_encoder.h"

#include <cstring>

#include "base/report/debug_report.h"

// ---- Accessors -----------------------------------------------------------------------------------

const char* KVAccessor::Get() {
  if (Buffer == nullptr || Size <= 0) return "";
  // The member may be full to its last byte: never read past its width.
  Text.assign(Buffer, strnlen(Buffer, static_cast<size_t>(Size)));
  return Text.c_str();
}

void KVAccessor::Set(const char* text) {
  if (Buffer == nullptr || Size <= 0) return;
  Fixed_Width_Copy(Buffer, Size, text ? text : "");
}

// The copy reaches the same member, so a Set through either accessor is seen by both.
std::unique_ptr<KVTextAccessor> KVAccessor::Clone() const { return std::make_unique<KVAccessor>(Buffer, Size); }

// ---- Pairs ---------------------------------------------------------------------------------------

KVPair::KVPair(const char* key, bool even, bool odd) : Key(""), EvenAccess(even), OddAccess(odd) {
  if (key == nullptr) {
    G_ASSERT(key);
    key = "";
  }
  // TableUser is declared before Key and is therefore constructed first, so the table is up by the
  // time the key is interned.
  Key = PermanentStringTable::Intern(key);
}

// A plain function that the pair templates in the header can share; the reported source and line
// are the ones here, not the caller's.
void KV_Report_Missing_Accessor() { G_Assert_Failed("Accessor", TESS_SOURCE_NAME, __LINE__); }

KVPairString::KVPairString(const char* key, std::unique_ptr<KVTextAccessor> accessor, bool even, bool odd)
    : KVPair(key, even, odd) {
  G_ASSERT(key && accessor);
  Accessor = std::move(accessor);
  // Taking the snapshot at construction makes a new pair start as unchanged.
  Snapshot = Current();
}

// Copies the text, because the accessor's pointer lasts only until its next call. A missing
// accessor and a null text both read as empty.
std::string KVPairString::Current() const {
  if (!Accessor) return std::string();
  const char* text = Accessor->Get();
  return text ? std::string(text) : std::string();
}

std::unique_ptr<KVPair> KVPairString::Clone() const {
  std::unique_ptr<KVTextAccessor> copy = Accessor ? Accessor->Clone() : nullptr;
  if (!copy) {
    KV_Report_Missing_Accessor();
    return nullptr;
  }
  auto pair = std::make_unique<KVPairString>(Key, std::move(copy), EvenAccess, OddAccess);
  // The constructor has just taken a snapshot of the present text; the original's replaces it so
  // that pending changes survive. With snapshot "a" and member "b", the clone also reports a
  // change.
  pair->Snapshot = Snapshot;
  return pair;
}

char* KVPairString::Get_Value_Text(char* buffer, int size) {
  return Fixed_Width_Copy(buffer, size, Current().c_str());
}

// True means that an accessor was there to take the text, not that the text fitted: a fixed-width
// member may have cut it.
bool KVPairString::Set_Value_Text(const char* text) {
  if (!Accessor) return false;
  Accessor->Set(text);
  return true;
}

bool KVPairString::Is_Changed() { return Current() != Snapshot; }

void KVPairString::Take_Snapshot() { Snapshot = Current(); }

// ---- List ----------------------------------------------------------------------------------------

void KVList::Add(std::unique_ptr<KVPair> item) {
  if (!item) {
    G_ASSERT(item);
    return;
  }
  const std::string key = item->Get_Key();
  const auto found = Index.find(key);
  if (found != Index.end()) {
    // The new pair keeps the old position: adding keys a, b, a leaves two pairs, with the newer a
    // at index 0.
    Pairs[found->second] = std::move(item);  // the old pair is destroyed here
    return;
  }
  // The position is the size before the push. Stored positions stay valid because pairs are only
  // appended or replaced in place; removing one would require renumbering the index.
  Index.emplace(key, Pairs.size());
  Pairs.push_back(std::move(item));
}

KVPair* KVList::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Pairs[static_cast<size_t>(index)].get();
}

KVPair* KVList::Find(const char* key) const {
  // The index is keyed by std::string, which cannot be built from a null pointer.
  if (key == nullptr) return nullptr;
  const auto found = Index.find(key);
  return found == Index.end() ? nullptr : Pairs[found->second].get();
}

// ---- Encoder -------------------------------------------------------------------------------------

struct KVEncoderBase::DataClass {
  std::vector<std::string> PrefixList;
  std::vector<int> FlagList;
  int Flags = 0;
  std::string Prefix;
  // Storage behind the pointer that Make_Key returns; each call overwrites it.
  std::string Key;
};

KVEncoderBase::KVEncoderBase(KVList& list, int flags) : Data(std::make_unique<DataClass>()), List(&list) {
  Data->Flags = flags;
}

// Defined here because destroying Data needs the complete DataClass, which the header only
// declares.
KVEncoderBase::~KVEncoderBase() = default;

const char* KVEncoderBase::Make_Key(const char* name) {
  if (!Data) {
    G_ASSERT(Data);
    return "";
  }
  // With "a" and "b" pushed, the prefix is "a.b." and the name "c" gives "a.b.c"; a null name
  // gives the prefix alone.
  Data->Key = Data->Prefix;
  if (name != nullptr) Data->Key += name;
  return Data->Key.c_str();
}

int KVEncoderBase::Get_Flags() const {
  if (!Data) {
    G_ASSERT(Data);
    return 0;
  }
  return Data->Flags;
}

void KVEncoderBase::Set_Flags(int flags) {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  Data->Flags = flags;
}

void KVEncoderBase::Push_Flags() {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  Data->FlagList.push_back(Data->Flags);
}

void KVEncoderBase::Pop_Flags() {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  // An unmatched pop is reported and leaves the current flags as they are.
  if (Data->FlagList.empty()) {
    G_ASSERT(Data->FlagList.size() > 0);
    return;
  }
  Data->Flags = Data->FlagList.back();
  Data->FlagList.pop_back();
}

// Joins the whole list anew, so a pop needs no search for the last point, which could lie inside a
// pushed name. An empty element still adds its point.
void KVEncoderBase::Rebuild_Prefix() {
  Data->Prefix.clear();
  for (const std::string& element : Data->PrefixList) {
    Data->Prefix += element;
    Data->Prefix += '.';
  }
}

void KVEncoderBase::Push_Prefix(const char* text) {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  Data->PrefixList.emplace_back(text ? text : "");
  Rebuild_Prefix();
}

void KVEncoderBase::Pop_Prefix() {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  if (Data->PrefixList.empty()) {
    G_ASSERT(Data->PrefixList.size() > 0);
    return;
  }
  Data->PrefixList.pop_back();
  Rebuild_Prefix();
}

const char* KVEncoderBase::Get_Prefix() const { return Data ? Data->Prefix.c_str() : ""; }

// Mask 0x003 with flags 0x155 leaves 0x001, which grants even access but not odd.
void KVEncoderBase::Get_Access(int mask, bool* even, bool* odd) const {
  const int flags = Get_Flags();
  if (even) *even = (mask & flags & KV_EVEN_ACCESS) != 0;
  if (odd) *odd = (mask & flags & KV_ODD_ACCESS) != 0;
}

// The second argument only tells whether the caller has something to access. Callers test access
// first, so a null name or member that takes no part is not reported.
bool KVEncoderBase::Check_Add(const char* key, bool accessor) const {
  G_ASSERT(Data);
  if (!Data) return false;
  G_ASSERT(key && accessor);
  return key && accessor;
}

void KVEncoderBase::Add_Pair(int mask, const char* name, std::unique_ptr<KVTextAccessor> accessor) {
  if ((mask & Get_Flags() & KV_ALL_ACCESS) == 0) return;  // the accessor is destroyed on return
  if (!Check_Add(name, accessor != nullptr)) return;
  List->Add(std::make_unique<KVPairString>(Make_Key(name), std::move(accessor), true, true));
}

void KVEncoderBase::Add_String(int mask, const char* name, char* buffer, int size) {
  bool even = false;
  bool odd = false;
  Get_Access(mask, &even, &odd);
  if (!even && !odd) return;
  if (!Check_Add(name, buffer != nullptr && size > 0)) return;
  List->Add(std::make_unique<KVPairString>(Make_Key(name), std::make_unique<KVAccessor>(buffer, size), even, odd));
}

// This and the other one-line adders go through Add_Field, which checks the member pointer before
// wrapping it.
void KVEncoderBase::Add_Int(int mask, const char* name, int32_t* member) { Add_Field<KVIntTraits>(mask, name, member); }
void KVEncoderBase::Add_Quad(int mask, const char* name, int64_t* member) { Add_Field<KVQuadTraits>(mask, name, member); }
void KVEncoderBase::Add_Long(int mask, const char* name, int32_t* member) { Add_Field<KVLongTraits>(mask, name, member); }
void KVEncoderBase::Add_Char(int mask, const char* name, int8_t* member) { Add_Field<KVCharTraits>(mask, name, member); }
void KVEncoderBase::Add_Unsigned(int mask, const char* name, uint32_t* member) {
  Add_Field<KVUnsignedTraits>(mask, name, member);
}
void KVEncoderBase::Add_Float(int mask, const char* name, float* member) { Add_Field<KVFloatTraits>(mask, name, member); }
void KVEncoderBase::Add_Bool(int mask, const char* name, bool* member) { Add_Field<KVBoolTraits>(mask, name, member); }
void KVEncoderBase::Add_Profession(int mask, const char* name, int32_t* member) {
  Add_Field<KVProfessionTraits>(mask, name, member);
}
void KVEncoderBase::Add_Race(int mask, const char* name, int32_t* member) { Add_Field<KVRaceTraits>(mask, name, member); }

void KVEncoderBase::Add_Vector3(int mask, const char* name, float* xyz) {
  bool even = false;
  bool odd = false;
  Get_Access(mask, &even, &odd);
  if (!even && !odd) return;
  // Must precede the accessor's creation: an accessor around a null pointer is itself not null,
  // would pass the check in Add_Typed, and the pair's constructor would then read through it for
  // the snapshot.
  if (!Check_Add(name, xyz != nullptr)) return;
  Add_Typed<KVVector3Traits>(mask, name, std::make_unique<KVVector3Accessor>(xyz));
}

void KVEncoderBase::Add_Color(int mask, const char* name, float* rgb) { Add_Vector3(mask, name, rgb); }

void KVEncoderBase::Describe_Nested(int mask, const char* name, KVDescribableClass* object) {
  if (!Data) {
    G_ASSERT(Data);
    return;
  }
  if (object == nullptr) {
    G_ASSERT(object);
    return;
  }
  Push_Prefix(name);
  Push_Flags();
  // Saved first, then narrowed, so nesting can only remove bits here: flags 0x3FF under mask 0x155
  // become 0x155, and an inner member with mask 0x3FF gets even access only. With mask 0 the
  // object is still asked to describe itself.
  Set_Flags(Get_Flags() & mask);
  object->Describe(*this);
  // Each pop takes whatever is on top, so Describe must pop exactly what it pushed; otherwise
  // later members get wrong flags or keys.
  Pop_Flags();
  Pop_Prefix();
}

void KVEncoderBase::Add_Object(int mask, const char* name, KVDescribableClass* object) {
  Describe_Nested(mask, name, object);
}

void KVEncoderBase::Describe_Node(int mask, const char* name, KVDescribableClass* child) {
  Describe_Nested(mask, name, child);
}
