/*
 * Ties each value type to the code that moves it over the wire and to the code that turns it into
 * text. A DeltaTemplateClass leaf looks up DeltaValueTraits for its type: Size fixes its byte
 * buffer, Put and Take fill and read that buffer, Default gives the starting value, and KV names
 * the text form handed to the encoder. The primary template is only declared, so a leaf of a type
 * with no specialization does not compile. Put and Take of one type must agree on offsets and stay
 * within Size.
 */
#pragma once
// The value types of replicated leaves: how each travels (its bytes, little-endian, field by field),
// its default, and its key/value text form (the pair's type name, to text, from text).

#include <cstdint>
#include <cstring>

#include "app/shared/game_def_text.h"
#include "app/shared/item_state_text.h"
#include "app/shared/kv_encoder.h"
#include "app/shared/strconv_lib.h"
#include "engine/math/vector3.h"

// ---- Value types ---------------------------------------------------------------------------------

struct InvSlotStruct {
  // The defaults are not all zero, so a fresh slot goes out as eight FF bytes followed by four 00
  // bytes.
  int32_t Values[3] = {-1, -1, 0};
  // Three 32-bit integers have no padding between them, so comparing the raw bytes is the same as
  // comparing the values.
  bool operator==(const InvSlotStruct& o) const { return std::memcmp(Values, o.Values, sizeof Values) == 0; }
};

struct SkillLevelAvailabilityStruct {
  int32_t Levels[4] = {0, 0, 0, 0};
  // The byte comparison is exact for integers. It would not suit float fields, where 0.0 and -0.0
  // are equal but differ in their bytes.
  bool operator==(const SkillLevelAvailabilityStruct& o) const {
    return std::memcmp(Levels, o.Levels, sizeof Levels) == 0;
  }
};

// A decal projected onto an object: from direction (x, y, z), asset id (negative: none), size scale.
struct ProjectedDecalClass {
  float X = 1.0f, Y = 0.0f, Z = 0.0f;
  int32_t ProjDecalAssetID = -1;
  float SizeScale = 0.0f;
  // Fields are compared one by one with no tolerance. A decal holding a NaN is unequal even to
  // itself.
  bool operator==(const ProjectedDecalClass& o) const {
    return X == o.X && Y == o.Y && Z == o.Z && ProjDecalAssetID == o.ProjDecalAssetID && SizeScale == o.SizeScale;
  }
};

// An exact comparison without tolerance: the smallest change in one component counts as different,
// and a NaN component differs from itself.
inline bool KV_Values_Differ(const Vector3& a, const Vector3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

// 32-bit enumerations and bit-flag words, each its own type so that each leaf class has its own id.
enum HullPreviewStatusEnum : int32_t {};
// With a fixed underlying type and no enumerators, these can hold any 32-bit pattern, so a number
// off the wire is kept as it came even if no name exists for it.
enum ItemStateEnum : uint32_t {};
enum EffectGeneratorUsageBF : uint32_t {};
enum TargetGeneratorSummaryBF : uint32_t {};
enum GameActionValidityBitFlag : uint32_t {};
enum GuildRankType : int32_t {};
enum QF3DLightAttenuationType : int32_t {};
enum ItemCategoryType : int32_t {};
enum ManufacturingModeType : int32_t {};
enum ManufacturingValidityType : int32_t {};
enum ManufacturingDifficultyType : int32_t {};

// ---- Wire helpers --------------------------------------------------------------------------------

inline void Delta_Put_U32(uint8_t* b, uint32_t v) {
  // Shifting instead of copying memory makes the byte order independent of the host: 0x12345678 is
  // written as 78 56 34 12. The caller provides room for four bytes.
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t Delta_Get_U32(const uint8_t* b) {
  // Each byte is widened to uint32_t before the shift. Left as a promoted int, a top byte of 0x80
  // or more shifted by 24 would not fit the signed type.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}
inline void Delta_Put_F32(uint8_t* b, float v) {
  // The float's bits are copied into an integer, since reading it through a cast pointer would
  // break the aliasing rules. 1.0f has the bits 0x3F800000 and goes out as 00 00 80 3F.
  uint32_t u;
  std::memcpy(&u, &v, 4);
  Delta_Put_U32(b, u);
}
inline float Delta_Get_F32(const uint8_t* b) {
  uint32_t u = Delta_Get_U32(b);
  // The bits are taken as they arrived, without a range check, so infinities and NaN come through
  // unchanged.
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// ---- Key/value text forms ------------------------------------------------------------------------

// A 32-bit enumeration shown with the given type name and text functions over int32_t.
template <class E, const char* (*TypeName)(), char* (*ToText)(char*, int, int32_t), bool (*FromText)(const char*, int32_t*)>
struct KVEnumTraits {
  using ValueType = E;
  // The type name comes from a function separate from the text functions, so an enumeration can be
  // labelled "int" and still print names.
  static const char* Name() { return TypeName(); }
  static void To_Text(char* b, int s, ValueType v) {
    // If the text function returns null, the buffer becomes an empty text instead of keeping what
    // it held before. The size test avoids writing into a buffer of length zero.
    if (!ToText(b, s, static_cast<int32_t>(v)) && s > 0) b[0] = 0;
  }
  static bool From_Text(const char* t, ValueType* v) {
    // Parsing works on a copy that starts as the current value. The target is written only on
    // success, so a text that does not parse leaves it intact.
    int32_t raw = static_cast<int32_t>(*v);
    if (!FromText(t, &raw)) return false;
    *v = static_cast<E>(raw);
    return true;
  }
};

// A bit-flag word shown as the names of its set bits.
template <class E, const BitFlagTable* Table>
struct KVBitFlagTraits {
  using ValueType = E;
  // The table is passed as a template argument by address, so it must be an object with static
  // storage. Each table yields a distinct traits type.
  static const char* Name() { return Table->TypeName; }
  static void To_Text(char* b, int s, ValueType v) {
    if (!Bit_Flags_To_String(b, s, *Table, static_cast<uint32_t>(v)) && s > 0) b[0] = 0;
  }
  static bool From_Text(const char* t, ValueType* v) {
    // Starting from zero means the parsed names replace the whole word: bits set earlier are not
    // carried over. On failure the old word stays.
    uint32_t raw = 0;
    if (!String_To_Bit_Flags(t, *Table, &raw)) return false;
    *v = static_cast<E>(raw);
    return true;
  }
};

// The names of the kinds that have no text module of their own.
const char* Delta_Int_Type_Name();                  // "int"
const char* Delta_Hull_Preview_Status_Type_Name();  // "HullPreviewStatusEnum"
const char* Delta_Light_Attenuation_Type_Name();    // "QF3DLightAttenuationType"
// The text functions are used as template arguments of KVEnumTraits, so their parameter and return
// types have to match its function pointer types.
char* Delta_Decimal_To_String(char* b, int s, int32_t v);  // "%d"
bool Delta_String_To_Decimal(const char* t, int32_t* v);
bool Delta_String_To_Light_Attenuation(const char* t, int32_t* v);  // case-blind name

struct KVInvSlotTraits {
  using ValueType = InvSlotStruct;
  static const char* Name() { return "InvSlotStruct"; }
  static void To_Text(char* b, int s, const ValueType& v);
  static bool From_Text(const char* t, ValueType* v);
};
struct KVSkillAvailabilityTraits {
  using ValueType = SkillLevelAvailabilityStruct;
  static const char* Name() { return "SkillLevelAvailabilityStruct"; }
  static void To_Text(char* b, int s, const ValueType& v) {
    if (!Skill_Level_Availability_To_String(b, s, v.Levels) && s > 0) b[0] = 0;
  }
  // Parses straight into the live array, unlike the enumeration form with its copy. What a failed
  // parse leaves in the levels is therefore decided by the called function.
  static bool From_Text(const char* t, ValueType* v) { return String_To_Skill_Level_Availability(t, v->Levels); }
};
struct KVProjectedDecalTraits {
  using ValueType = ProjectedDecalClass;
  static const char* Name() { return "ProjectedDecalClass"; }
  static void To_Text(char* b, int s, const ValueType& v);
  static bool From_Text(const char* t, ValueType* v);
};
struct KVDeltaVector3Traits {
  using ValueType = Vector3;
  static const char* Name() { return "Vector3"; }
  static void To_Text(char* b, int s, const ValueType& v) { Vector3_To_String(b, s, KVVector3{v.x, v.y, v.z}); }
  static bool From_Text(const char* t, ValueType* v) {
    // The text functions work on KVVector3, so the value is converted both ways. It is assigned
    // back only after the whole text has parsed.
    KVVector3 k{v->x, v->y, v->z};
    if (!Parse_Vector3(t, &k)) return false;
    *v = Vector3(k.x, k.y, k.z);
    return true;
  }
};
// Separate from KVEnumTraits because the item state functions work on uint32_t, while that
// template takes functions over int32_t.
struct KVItemStateTraits {
  using ValueType = ItemStateEnum;
  static const char* Name() { return Item_State_Type_Name(); }
  static void To_Text(char* b, int s, ValueType v) {
    if (!Item_State_To_String(b, s, static_cast<uint32_t>(v)) && s > 0) b[0] = 0;
  }
  static bool From_Text(const char* t, ValueType* v) {
    // As with the flag words, parsing starts from zero and the target changes only on success.
    uint32_t raw = 0;
    if (!String_To_Item_State(t, &raw)) return false;
    *v = static_cast<ItemStateEnum>(raw);
    return true;
  }
};

// ---- Per-type traits -----------------------------------------------------------------------------

template <class T>
struct DeltaValueTraits;

// Every 32-bit scalar: its four bytes.
template <class T, class KVTraits>
struct DeltaWordTraits {
  static constexpr int Size = 4;
  using KV = KVTraits;
  // Exactly four bytes are copied whatever T is, so T must be a trivially copyable type of that
  // size. A smaller type would be read past its end.
  static void Put(uint8_t* b, const T& v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Delta_Put_U32(b, u);
  }
  static void Take(const uint8_t* b, T& v) {
    uint32_t u = Delta_Get_U32(b);
    std::memcpy(&v, &u, 4);
  }
  // Value initialization gives zero for numbers and enumerations. A leaf that needs another start,
  // such as -1, passes it to its constructor.
  static T Default() { return T{}; }
};

// The specializations from here on share the four-byte form and differ only in their text traits.
// A new 32-bit type needs one more of them.
template <>
struct DeltaValueTraits<int32_t> : DeltaWordTraits<int32_t, KVIntTraits> {};
template <>
struct DeltaValueTraits<uint32_t> : DeltaWordTraits<uint32_t, KVUnsignedTraits> {};
template <>
struct DeltaValueTraits<float> : DeltaWordTraits<float, KVFloatTraits> {};
template <>
struct DeltaValueTraits<RaceType> : DeltaWordTraits<RaceType, KVEnumTraits<RaceType, Race_Type_Name, Race_To_String, String_To_Race>> {};
template <>
struct DeltaValueTraits<ProfessionType>
    : DeltaWordTraits<ProfessionType, KVEnumTraits<ProfessionType, Profession_Type_Name, Profession_To_String, String_To_Profession>> {};
template <>
struct DeltaValueTraits<FormationState>
    : DeltaWordTraits<FormationState, KVEnumTraits<FormationState, Formation_State_Type_Name, Formation_State_To_String,
                                                   String_To_Formation_State>> {};
template <>
struct DeltaValueTraits<GuildRankType>
    : DeltaWordTraits<GuildRankType, KVEnumTraits<GuildRankType, Guild_Rank_Type_Name, Guild_Rank_To_String, String_To_Guild_Rank>> {};
// This one has no names for its values, so its text is the plain decimal number.
template <>
struct DeltaValueTraits<HullPreviewStatusEnum>
    : DeltaWordTraits<HullPreviewStatusEnum, KVEnumTraits<HullPreviewStatusEnum, Delta_Hull_Preview_Status_Type_Name,
                                                          Delta_Decimal_To_String, Delta_String_To_Decimal>> {};
// Writing and parsing use functions from different families, so the names in both must agree for a
// text to read back.
template <>
struct DeltaValueTraits<QF3DLightAttenuationType>
    : DeltaWordTraits<QF3DLightAttenuationType,
                      KVEnumTraits<QF3DLightAttenuationType, Delta_Light_Attenuation_Type_Name, Viewer_Target_To_String,
                                   Delta_String_To_Light_Attenuation>> {};
// The pair is labelled "int" although its text goes through the sub-category functions. The three
// manufacturing types below do the same.
template <>
struct DeltaValueTraits<ItemCategoryType>
    : DeltaWordTraits<ItemCategoryType, KVEnumTraits<ItemCategoryType, Delta_Int_Type_Name, Mfg_Sub_Category_To_String,
                                                     String_To_Mfg_Sub_Category>> {};
template <>
struct DeltaValueTraits<ManufacturingModeType>
    : DeltaWordTraits<ManufacturingModeType,
                      KVEnumTraits<ManufacturingModeType, Delta_Int_Type_Name, Mfg_Mode_To_String, String_To_Mfg_Mode>> {};
template <>
struct DeltaValueTraits<ManufacturingValidityType>
    : DeltaWordTraits<ManufacturingValidityType, KVEnumTraits<ManufacturingValidityType, Delta_Int_Type_Name,
                                                              Mfg_Validity_To_String, String_To_Mfg_Validity>> {};
template <>
struct DeltaValueTraits<ManufacturingDifficultyType>
    : DeltaWordTraits<ManufacturingDifficultyType, KVEnumTraits<ManufacturingDifficultyType, Delta_Int_Type_Name,
                                                                Mfg_Difficulty_To_String, String_To_Mfg_Difficulty>> {};
template <>
struct DeltaValueTraits<ItemStateEnum> : DeltaWordTraits<ItemStateEnum, KVItemStateTraits> {};
template <>
struct DeltaValueTraits<EffectGeneratorUsageBF>
    : DeltaWordTraits<EffectGeneratorUsageBF, KVBitFlagTraits<EffectGeneratorUsageBF, &EffectGeneratorUsageFlags>> {};
template <>
struct DeltaValueTraits<TargetGeneratorSummaryBF>
    : DeltaWordTraits<TargetGeneratorSummaryBF, KVBitFlagTraits<TargetGeneratorSummaryBF, &TargetGeneratorSummaryFlags>> {};
template <>
struct DeltaValueTraits<GameActionValidityBitFlag>
    : DeltaWordTraits<GameActionValidityBitFlag, KVBitFlagTraits<GameActionValidityBitFlag, &GameActionValidityFlags>> {};

template <>
struct DeltaValueTraits<bool> {
  static constexpr int Size = 1;
  using KV = KVBoolTraits;
  static void Put(uint8_t* b, const bool& v) { b[0] = v ? 1 : 0; }
  // Any non-zero byte counts as true, and Put writes it back as 1, so a received 2 is sent on as
  // 1. Testing the byte also avoids copying a pattern that is not a valid bool.
  static void Take(const uint8_t* b, bool& v) { v = b[0] != 0; }
  static bool Default() { return false; }
};

template <>
struct DeltaValueTraits<InvSlotStruct> {
  static constexpr int Size = 12;
  using KV = KVInvSlotTraits;
  static void Put(uint8_t* b, const InvSlotStruct& v) {
    // The values sit at offsets 0, 4 and 8. The cast to unsigned keeps the bits, so -1 travels as
    // FF FF FF FF and Take turns it back into -1.
    for (int i = 0; i < 3; ++i) Delta_Put_U32(b + 4 * i, static_cast<uint32_t>(v.Values[i]));
  }
  static void Take(const uint8_t* b, InvSlotStruct& v) {
    for (int i = 0; i < 3; ++i) v.Values[i] = static_cast<int32_t>(Delta_Get_U32(b + 4 * i));
  }
  static InvSlotStruct Default() { return InvSlotStruct{}; }
};

template <>
struct DeltaValueTraits<SkillLevelAvailabilityStruct> {
  static constexpr int Size = 16;
  using KV = KVSkillAvailabilityTraits;
  static void Put(uint8_t* b, const SkillLevelAvailabilityStruct& v) {
    // Four levels at offsets 0, 4, 8 and 12 fill the 16 bytes; a change to the array length has to
    // reach both loops and Size.
    for (int i = 0; i < 4; ++i) Delta_Put_U32(b + 4 * i, static_cast<uint32_t>(v.Levels[i]));
  }
  static void Take(const uint8_t* b, SkillLevelAvailabilityStruct& v) {
    for (int i = 0; i < 4; ++i) v.Levels[i] = static_cast<int32_t>(Delta_Get_U32(b + 4 * i));
  }
  static SkillLevelAvailabilityStruct Default() { return SkillLevelAvailabilityStruct{}; }
};

template <>
struct DeltaValueTraits<Vector3> {
  static constexpr int Size = 12;
  using KV = KVDeltaVector3Traits;
  static void Put(uint8_t* b, const Vector3& v) {
    // Writing the components one by one keeps the wire form independent of how Vector3 is laid out
    // in memory.
    Delta_Put_F32(b, v.x);
    Delta_Put_F32(b + 4, v.y);
    Delta_Put_F32(b + 8, v.z);
  }
  static void Take(const uint8_t* b, Vector3& v) {
    v = Vector3(Delta_Get_F32(b), Delta_Get_F32(b + 4), Delta_Get_F32(b + 8));
  }
  static Vector3 Default() { return Vector3(0.0f, 0.0f, 0.0f); }
};

template <>
struct DeltaValueTraits<ProjectedDecalClass> {
  // Five four-byte fields. The leaf allocates exactly this many bytes for Put and Take, so a new
  // field must raise Size too or it would run past the buffer.
  static constexpr int Size = 20;
  using KV = KVProjectedDecalTraits;
  static void Put(uint8_t* b, const ProjectedDecalClass& v) {
    Delta_Put_F32(b, v.X);
    Delta_Put_F32(b + 4, v.Y);
    Delta_Put_F32(b + 8, v.Z);
    Delta_Put_U32(b + 12, static_cast<uint32_t>(v.ProjDecalAssetID));
    Delta_Put_F32(b + 16, v.SizeScale);
  }
  // The offsets mirror Put: direction at 0, 4 and 8, asset id at 12, scale at 16.
  static void Take(const uint8_t* b, ProjectedDecalClass& v) {
    v.X = Delta_Get_F32(b);
    v.Y = Delta_Get_F32(b + 4);
    v.Z = Delta_Get_F32(b + 8);
    v.ProjDecalAssetID = static_cast<int32_t>(Delta_Get_U32(b + 12));
    v.SizeScale = Delta_Get_F32(b + 16);
  }
  // Not all zero: the direction is (1, 0, 0) and the asset id -1, which means no decal.
  static ProjectedDecalClass Default() { return ProjectedDecalClass{}; }
};
