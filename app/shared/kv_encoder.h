#pragma once
// Key/value descriptions: records and replicated-data members describe themselves as a flat list of
// named, typed pairs. Each pair prints its member as text, parses a text back into it, and tells
// whether the member changed since a snapshot.
//
// KVEncoderBase is what a describer talks to. It builds each key from a stack of prefixes (every
// pushed name followed by "."), decides from a stack of flag words whether a member takes part and
// with which access, and appends the pairs to a KVList.
//
// Flag words: ten bits in five pairs. The even bits (KV_EVEN_ACCESS, 0x155) grant the first access
// kind, the odd bits (KV_ODD_ACCESS, 0x2AA) the second. A member described with a mask takes part when
// mask & flags has a bit of either group.
//
// Texts are read and written in the "C" locale (see strconv_lib.h). Text members are fixed-width
// fields: a text is cut to the member's width less one, so the member always ends with a zero.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shared/perm_string_table.h"
#include "app/shared/strconv_lib.h"

constexpr int KV_EVEN_ACCESS = 0x155;
constexpr int KV_ODD_ACCESS = 0x2AA;
constexpr int KV_ALL_ACCESS = 0x3FF;

class KVEncoderBase;

// ---- Accessors -----------------------------------------------------------------------------------

// Reaches one member whose value is text.
class KVTextAccessor {
 public:
  virtual ~KVTextAccessor() = default;
  // The current text (null counts as empty); valid until the next call on the accessor.
  virtual const char* Get() = 0;
  virtual void Set(const char* text) = 0;
  virtual std::unique_ptr<KVTextAccessor> Clone() const = 0;
};

// The text accessor over a fixed-width character member of size bytes.
class KVAccessor : public KVTextAccessor {
 public:
  KVAccessor(char* buffer, int size) : Buffer(buffer), Size(size) {}
  // The member's text, up to its first zero or its width, whichever comes first.
  const char* Get() override;
  // Copies the text (null = empty) and fills the rest of the member with zero bytes.
  void Set(const char* text) override;
  std::unique_ptr<KVTextAccessor> Clone() const override;

 private:
  char* Buffer;
  int Size;
  std::string Text;
};

// Reaches one member of a value type.
template <class T>
class KVValueAccessor {
 public:
  virtual ~KVValueAccessor() = default;
  virtual T Get() const = 0;
  virtual void Set(const T& value) = 0;
  virtual std::unique_ptr<KVValueAccessor> Clone() const = 0;
};

// The accessor over a member of the value's own type.
template <class T>
class KVFieldAccessor : public KVValueAccessor<T> {
 public:
  explicit KVFieldAccessor(T* member) : Member(member) {}
  T Get() const override { return *Member; }
  void Set(const T& value) override { *Member = value; }
  std::unique_ptr<KVValueAccessor<T>> Clone() const override {
    return std::make_unique<KVFieldAccessor>(Member);
  }

 private:
  T* Member;
};

// The value of a "Vector3" pair; the member itself is three consecutive floats.
struct KVVector3 {
  float x = 0, y = 0, z = 0;
};

class KVVector3Accessor : public KVValueAccessor<KVVector3> {
 public:
  explicit KVVector3Accessor(float* xyz) : Member(xyz) {}
  KVVector3 Get() const override { return {Member[0], Member[1], Member[2]}; }
  void Set(const KVVector3& v) override {
    Member[0] = v.x;
    Member[1] = v.y;
    Member[2] = v.z;
  }
  std::unique_ptr<KVValueAccessor<KVVector3>> Clone() const override {
    return std::make_unique<KVVector3Accessor>(Member);
  }

 private:
  float* Member;
};

// ---- Pairs ---------------------------------------------------------------------------------------

class KVPair {
 public:
  // The key is interned in the permanent string table, which the pair keeps up while it lives.
  KVPair(const char* key, bool even, bool odd);
  virtual ~KVPair() = default;
  KVPair(const KVPair&) = delete;
  KVPair& operator=(const KVPair&) = delete;

  virtual std::unique_ptr<KVPair> Clone() const { return nullptr; }
  virtual const char* Type_Name() const { return nullptr; }
  virtual char* Get_Value_Text(char* /*buffer*/, int /*size*/) { return nullptr; }
  virtual bool Set_Value_Text(const char* /*text*/) { return false; }
  virtual bool Is_Changed() { return false; }
  virtual void Take_Snapshot() {}

  const char* Get_Key() const { return Key; }
  bool Get_Even_Access() const { return EvenAccess; }
  bool Get_Odd_Access() const { return OddAccess; }

 private:
  PermanentStringTableInit TableUser;

 protected:
  const char* Key;
  bool EvenAccess;
  bool OddAccess;
};

// The pair over any text accessor ("char *").
class KVPairString : public KVPair {
 public:
  KVPairString(const char* key, std::unique_ptr<KVTextAccessor> accessor, bool even, bool odd);

  std::unique_ptr<KVPair> Clone() const override;
  const char* Type_Name() const override { return "char *"; }
  // The current text as a fixed-width copy: the text, then zero bytes to the end of the buffer.
  char* Get_Value_Text(char* buffer, int size) override;
  bool Set_Value_Text(const char* text) override;
  bool Is_Changed() override;
  void Take_Snapshot() override;

 private:
  std::string Current() const;

  std::unique_ptr<KVTextAccessor> Accessor;
  std::string Snapshot;
};

// Value kinds of the typed pairs: the type name, the texts (strconv_lib.h) and the change test.
struct KVIntTraits {
  using ValueType = int32_t;
  static const char* Name() { return "int"; }
  static void To_Text(char* b, int s, ValueType v) { Int_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Int(t, v); }
};
struct KVQuadTraits {
  using ValueType = int64_t;
  static const char* Name() { return "quad"; }
  static void To_Text(char* b, int s, ValueType v) { Int64_To_Decimal(v, b, s); }
  static bool From_Text(const char* t, ValueType* v) { return Decimal_To_Int64(t, v); }
};
struct KVLongTraits {
  using ValueType = int32_t;
  static const char* Name() { return "long"; }
  static void To_Text(char* b, int s, ValueType v) { Long_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Long(t, v); }
};
struct KVCharTraits {
  using ValueType = int8_t;
  static const char* Name() { return "char"; }
  static void To_Text(char* b, int s, ValueType v) { Char_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Char(t, v); }
};
struct KVUnsignedTraits {
  using ValueType = uint32_t;
  static const char* Name() { return "unsigned int"; }
  static void To_Text(char* b, int s, ValueType v) { Unsigned_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Unsigned(t, v); }
};
struct KVFloatTraits {
  using ValueType = float;
  static const char* Name() { return "float"; }
  static void To_Text(char* b, int s, ValueType v) { Float_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Float(t, v); }
};
struct KVBoolTraits {
  using ValueType = bool;
  static const char* Name() { return "bool"; }
  static void To_Text(char* b, int s, ValueType v) { Bool_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Bool(t, v); }
};
struct KVVector3Traits {
  using ValueType = KVVector3;
  static const char* Name() { return "Vector3"; }
  static void To_Text(char* b, int s, const ValueType& v) { Vector3_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return Parse_Vector3(t, v); }
};
struct KVProfessionTraits {
  using ValueType = int32_t;
  static const char* Name() { return Profession_Type_Name(); }
  static void To_Text(char* b, int s, ValueType v) { Profession_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Profession(t, v); }
};
struct KVRaceTraits {
  using ValueType = int32_t;
  static const char* Name() { return Race_Type_Name(); }
  static void To_Text(char* b, int s, ValueType v) { Race_To_String(b, s, v); }
  static bool From_Text(const char* t, ValueType* v) { return String_To_Race(t, v); }
};

// Reports a pair whose accessor could not be cloned.
void KV_Report_Missing_Accessor();

template <class T>
bool KV_Values_Differ(const T& a, const T& b) {
  return !(a == b);
}
inline bool KV_Values_Differ(const KVVector3& a, const KVVector3& b) {
  return a.x != b.x || a.y != b.y || a.z != b.z;
}

// A typed pair: an owned accessor to the member and a snapshot of its value. Set_Value_Text parses the
// whole text first and leaves the member unchanged when it does not parse (Parse_Vector3 included).
template <class Traits>
class TypedKVPair : public KVPair {
 public:
  using ValueType = typename Traits::ValueType;
  using AccessorType = KVValueAccessor<ValueType>;

  TypedKVPair(const char* key, std::unique_ptr<AccessorType> accessor, bool even, bool odd)
      : KVPair(key, even, odd), Accessor(std::move(accessor)) {
    if (Accessor) Snapshot = Accessor->Get();
  }

  std::unique_ptr<KVPair> Clone() const override {
    std::unique_ptr<AccessorType> copy = Accessor ? Accessor->Clone() : nullptr;
    if (!copy) {
      KV_Report_Missing_Accessor();
      return nullptr;
    }
    auto pair = std::make_unique<TypedKVPair>(Key, std::move(copy), EvenAccess, OddAccess);
    pair->Snapshot = Snapshot;
    return pair;
  }
  const char* Type_Name() const override { return Traits::Name(); }
  char* Get_Value_Text(char* buffer, int size) override {
    if (buffer == nullptr || size <= 0) return buffer;
    if (!Accessor) return Safe_String_Copy(buffer, size, "");
    Traits::To_Text(buffer, size, Accessor->Get());
    return buffer;
  }
  bool Set_Value_Text(const char* text) override {
    if (!Accessor || text == nullptr) return false;
    ValueType value = Accessor->Get();
    if (!Traits::From_Text(text, &value)) return false;
    Accessor->Set(value);
    return true;
  }
  bool Is_Changed() override { return Accessor && KV_Values_Differ(Accessor->Get(), Snapshot); }
  void Take_Snapshot() override {
    if (Accessor) Snapshot = Accessor->Get();
  }

  const ValueType& Get_Snapshot() const { return Snapshot; }

 private:
  std::unique_ptr<AccessorType> Accessor;
  ValueType Snapshot{};
};

using KVPairInt = TypedKVPair<KVIntTraits>;
using KVPairQuad = TypedKVPair<KVQuadTraits>;
using KVPairLong = TypedKVPair<KVLongTraits>;
using KVPairChar = TypedKVPair<KVCharTraits>;
using KVPairUnsigned = TypedKVPair<KVUnsignedTraits>;
using KVPairFloat = TypedKVPair<KVFloatTraits>;
using KVPairBool = TypedKVPair<KVBoolTraits>;
using KVPairVector3 = TypedKVPair<KVVector3Traits>;
using KVPairProfession = TypedKVPair<KVProfessionTraits>;
using KVPairRace = TypedKVPair<KVRaceTraits>;

// ---- List ----------------------------------------------------------------------------------------

// The pairs in the order they were added, indexed by key text. The list owns its pairs.
class KVList {
 public:
  // A pair whose key is already listed takes the old pair's place (which is destroyed).
  void Add(std::unique_ptr<KVPair> item);
  int Count() const { return static_cast<int>(Pairs.size()); }
  // The pair at an index, or null outside 0 .. Count() - 1.
  KVPair* Get(int index) const;
  KVPair* Find(const char* key) const;

 private:
  std::vector<std::unique_ptr<KVPair>> Pairs;
  std::unordered_map<std::string, size_t> Index;
};

// ---- Encoder -------------------------------------------------------------------------------------

// Objects that describe their members to an encoder.
class KVDescribableClass {
 public:
  virtual ~KVDescribableClass() = default;
  virtual void Describe(KVEncoderBase& encoder) = 0;
};

class KVEncoderBase {
 public:
  // An encoder over the list that receives the pairs, with empty stacks and the given flag word.
  explicit KVEncoderBase(KVList& list, int flags = KV_ALL_ACCESS);
  virtual ~KVEncoderBase();
  KVEncoderBase(const KVEncoderBase&) = delete;
  KVEncoderBase& operator=(const KVEncoderBase&) = delete;

  // A compound member described under its name: its own keys get the prefix name. and the flags are
  // narrowed by the mask while it describes itself.
  virtual void Add_Object(int mask, const char* name, KVDescribableClass* object);
  // A child node of a container named name, described the same way under the container's name.
  virtual void Describe_Node(int mask, const char* name, KVDescribableClass* child);
  // A colour member (three floats) as a "Vector3" pair.
  virtual void Add_Color(int mask, const char* name, float* rgb);

  // Prefix + name; valid until the next key is built.
  const char* Make_Key(const char* name);
  int Get_Flags() const;
  void Set_Flags(int flags);
  void Push_Flags();
  void Pop_Flags();
  void Push_Prefix(const char* text);
  void Pop_Prefix();
  const char* Get_Prefix() const;
  void Get_Access(int mask, bool* even, bool* odd) const;

  // A text pair over the accessor, with both access kinds; the accessor is destroyed when the member
  // does not take part.
  void Add_Pair(int mask, const char* name, std::unique_ptr<KVTextAccessor> accessor);
  // A fixed-width text member of size bytes (the same as Add_String).
  void Add_Pair(int mask, const char* name, char* buffer, int size) { Add_String(mask, name, buffer, size); }
  void Add_String(int mask, const char* name, char* buffer, int size);

  void Add_Int(int mask, const char* name, int32_t* member);
  void Add_Quad(int mask, const char* name, int64_t* member);
  void Add_Long(int mask, const char* name, int32_t* member);
  void Add_Char(int mask, const char* name, int8_t* member);
  void Add_Unsigned(int mask, const char* name, uint32_t* member);
  void Add_Float(int mask, const char* name, float* member);
  void Add_Bool(int mask, const char* name, bool* member);
  void Add_Vector3(int mask, const char* name, float* xyz);
  template <class V>
    requires requires(V v) { v.x; v.y; v.z; }
  void Add_Vector3(int mask, const char* name, V* member) {
    static_assert(sizeof(V) == 3 * sizeof(float), "a Vector3 member is three floats");
    Add_Vector3(mask, name, member ? &member->x : nullptr);
  }
  void Add_Profession(int mask, const char* name, int32_t* member);
  void Add_Race(int mask, const char* name, int32_t* member);

  // A typed pair of any kind over the given accessor (kinds of other modules use this).
  template <class Traits>
  void Add_Typed(int mask, const char* name, std::unique_ptr<KVValueAccessor<typename Traits::ValueType>> accessor) {
    bool even = false;
    bool odd = false;
    Get_Access(mask, &even, &odd);
    if (!even && !odd) return;
    if (!Check_Add(name, accessor != nullptr)) return;
    List->Add(std::make_unique<TypedKVPair<Traits>>(Make_Key(name), std::move(accessor), even, odd));
  }

  KVList& Get_List() { return *List; }

 private:
  struct DataClass;

  template <class Traits>
  void Add_Field(int mask, const char* name, typename Traits::ValueType* member) {
    bool even = false;
    bool odd = false;
    Get_Access(mask, &even, &odd);
    if (!even && !odd) return;
    if (!Check_Add(name, member != nullptr)) return;
    Add_Typed<Traits>(mask, name, std::make_unique<KVFieldAccessor<typename Traits::ValueType>>(member));
  }
  bool Check_Add(const char* key, bool accessor) const;
  void Describe_Nested(int mask, const char* name, KVDescribableClass* object);
  void Rebuild_Prefix();

  std::unique_ptr<DataClass> Data;
  KVList* List;
};
