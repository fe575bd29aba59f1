/*
 * Stores an item record as a vector of fields plus a byte index from field number to position, and
 * converts it between text, memory and wire bytes. The setters go through Get_Or_Add, which keeps
 * vector and index in step, and the typed getters go through Find. One type table decides how a
 * field is parsed, printed and packed, so Write, Read and Get_Packed_Size must agree with it and
 * with each other. The two effect lists pass their work to a body made by an installable factory;
 * the factory is consulted only when a list is default-constructed, so it has to be installed
 * before the records that need it.
 */
#include "app/shared/item_info.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shared/string_split.h"
#include "base/report/debug_report.h"

namespace {

// Every number starts as an integer and the two lists then override some, so no number in 0..34 is
// left as FT_NONE. For example 9 is a float, 11 a text and 12 an integer.
constexpr std::array<ItemFieldType, NUM_ITEM_INFO> FieldTypes = [] {
  std::array<ItemFieldType, NUM_ITEM_INFO> t{};
  for (ItemFieldType& type : t) type = FT_INT;
  for (int f : {0, 9, 10, 20, 21, 23, 25, 26, 34}) t[static_cast<size_t>(f)] = FT_FLOAT;
  for (int f : {1, 11, 13, 27}) t[static_cast<size_t>(f)] = FT_STRING;
  return t;
}();

// Shared by all lists. A list built while this is null gets no body from a later install.
ItemEffectListFactory g_EffectListFactory = nullptr;

// Shifts fix the byte order whatever the host: 0x01020304 is stored as 04 03 02 01.
void Put_U32(uint8_t* b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}
// Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
// sign bit of an int.
uint32_t Get_U32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The result is false in every case, so callers can report and fail in one return statement.
bool Refuse(const char* why) {
  Debug_Warn("item info", "refused", TESS_SOURCE_NAME, __LINE__, "item info record refused: %s", why);
  return false;
}

}  // namespace

ItemFieldType Item_Field_Type(int32_t field) {
  return (field >= 0 && field < NUM_ITEM_INFO) ? FieldTypes[static_cast<size_t>(field)] : FT_NONE;
}

// ---- Effect lists ------------------------------------------------------------------------------------

void Set_Item_Effect_List_Factory(ItemEffectListFactory factory) { g_EffectListFactory = factory; }

HookSlotTable Item_Info_Hook_Slots() {
  // The client's install fills it with the item effect descriptions; without it the lists stay empty.
  static const std::array SLOTS = {TESS_HOOK_SLOT("Item_Effect_List_Factory", g_EffectListFactory, Client)};
  return SLOTS;
}

// Body stays null without a factory, which is why the methods below test it first.
ItemEffectDescriptionList::ItemEffectDescriptionList() {
  if (g_EffectListFactory) Body = g_EffectListFactory();
}

// The body has a single owner, so a copy needs its own clone. A copy of a list without a body has
// none either, even if a factory is installed by then.
ItemEffectDescriptionList::ItemEffectDescriptionList(const ItemEffectDescriptionList& other)
    : Body(other.Body ? other.Body->Clone() : nullptr) {}

ItemEffectDescriptionList& ItemEffectDescriptionList::operator=(const ItemEffectDescriptionList& other) {
  if (this != &other) Body = other.Body ? other.Body->Clone() : nullptr;
  return *this;
}

ItemEffectDescriptionList::~ItemEffectDescriptionList() = default;

// The 4 is the size of the zero count that Write emits without a body.
int ItemEffectDescriptionList::Get_Packed_Size() const { return Body ? Body->Get_Packed_Size() : 4; }

bool ItemEffectDescriptionList::Write(LinearBuffer& buffer) const {
  if (Body) return Body->Write(buffer);
  const uint8_t zero[4] = {0, 0, 0, 0};
  return buffer.Write(zero, 4) == 4;
}

bool ItemEffectDescriptionList::Read(LinearBuffer& buffer) {
  if (Body) return Body->Read(buffer);
  uint8_t count[4];
  if (buffer.Read(count, 4) != 4) return Refuse("effect list cut short");
  // Or-ing the bytes finds a non-zero count in either byte order. Without a body the size of the
  // entries is unknown, so they cannot be skipped to reach what follows.
  if (count[0] | count[1] | count[2] | count[3]) return Refuse("item effect descriptions cannot be read here");
  return true;
}

// ---- Item info ------------------------------------------------------------------------------------

ItemInfoClass::ItemInfoClass() { std::memset(EnumMapping, 255, sizeof EnumMapping); }

// 255 in the index marks an absent field; it cannot clash with a real position, since 35 numbers
// need only positions 0 to 34.
const ItemInfoClass::Field* ItemInfoClass::Find(int32_t field) const {
  if (field < 0 || field >= NUM_ITEM_INFO) return nullptr;
  const uint8_t at = EnumMapping[field];
  if (at == 255) return nullptr;
  // Index and vector disagree here; the field is treated as absent instead of reading past the
  // end.
  if (at >= Fields.size()) {
    Fail_If_Reported("EnumMapping[iteminfo] >= Fields.size()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return &Fields[at];
}

// The pointer refers into Fields and is valid only until the next field is added, so the setters
// use it at once. A number outside the range gives null, and the setters then do nothing.
ItemInfoClass::Field* ItemInfoClass::Get_Or_Add(int32_t field) {
  if (field < 0 || field >= NUM_ITEM_INFO) return nullptr;
  uint8_t at = EnumMapping[field];
  if (at != 255 && at >= Fields.size()) {
    Fail_If_Reported("EnumMapping[iteminfo] >= Fields.size()", TESS_SOURCE_NAME, __LINE__);
    // Treating a bad position as absent appends a new entry and corrects the index.
    at = 255;
  }
  if (at == 255) {
    Fields.push_back(Field{});
    // The entry keeps its number because Write and Get_String_At walk by position and need it to
    // find the type.
    Fields.back().Number = field;
    at = static_cast<uint8_t>(Fields.size() - 1);
    EnumMapping[field] = at;
  }
  return &Fields[at];
}

bool ItemInfoClass::Has_Field(int32_t field) const { return Find(field) != nullptr; }

// An absent field is an ordinary, unreported false; a null output or a wrong type is reported. The
// output is written only on success.
bool ItemInfoClass::Get_Int(int32_t field, int32_t* out) const {
  const Field* f = Find(field);
  if (f == nullptr) return false;
  if (out == nullptr) {
    Fail_If_Reported("!val", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Item_Field_Type(field) != FT_INT) {
    Fail_If_Reported("!_ItemField.Is_Int(field->ItemInfo)", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  *out = f->Int;
  return true;
}

// Integers are not converted: asking for field 12 here fails even when it is present.
bool ItemInfoClass::Get_Float(int32_t field, float* out) const {
  const Field* f = Find(field);
  if (f == nullptr) return false;
  if (out == nullptr) {
    Fail_If_Reported("!val", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Item_Field_Type(field) != FT_FLOAT) {
    Fail_If_Reported("!_ItemField.Is_Float(field->ItemInfo)", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  *out = f->Float;
  return true;
}

// The setters do not check the type, so the caller must pick the one matching Item_Field_Type.
// Printing and packing read only the member that the type table names.
void ItemInfoClass::Set_Int(int32_t field, int32_t value) {
  if (Field* f = Get_Or_Add(field)) f->Int = value;
}
void ItemInfoClass::Set_Float(int32_t field, float value) {
  if (Field* f = Get_Or_Add(field)) f->Float = value;
}
void ItemInfoClass::Set_Text(int32_t field, const char* text) {
  if (Field* f = Get_Or_Add(field)) f->Text = text ? text : "";
}

int32_t ItemInfoClass::Get_Field_Kind(int position) const {
  return (position >= 0 && position < Get_Field_Count()) ? Fields[static_cast<size_t>(position)].Number : -1;
}

std::string ItemInfoClass::Get_String_At(int position) const {
  if (position < 0 || position >= Get_Field_Count()) return std::string();
  const Field& f = Fields[static_cast<size_t>(position)];
  // 64 bytes are enough: the largest float prints 39 digits, a point and 2 decimals, 44 bytes with
  // sign and terminator.
  char text[64];
  switch (Item_Field_Type(f.Number)) {
    case FT_INT:
      std::snprintf(text, sizeof text, "%d", f.Int);
      return text;
    case FT_FLOAT:
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(f.Float));
      return text;
    case FT_STRING:
      return f.Text;
    default:
      G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
      return std::string();
  }
}

std::string ItemInfoClass::Get_Value_Text(int32_t field) const {
  if (field < 0 || field >= NUM_ITEM_INFO || EnumMapping[field] == 255) return std::string();
  return Get_String_At(EnumMapping[field]);
}

// Both must be reset together, or the index would point at removed entries. The effect lists are
// kept.
void ItemInfoClass::Clear_Fields() {
  Fields.clear();
  std::memset(EnumMapping, 255, sizeof EnumMapping);
}

// "0:1.5^2:7^11:abc" gives float 1.5, integer 7 and text "abc". When a number repeats, the later
// value replaces the earlier, but a later zero or empty value is dropped and leaves the earlier
// one: "2:7^2:0" keeps 7.
void ItemInfoClass::Set_From_Text(const char* text) {
  Clear_Fields();
  std::vector<StringClass> pieces;
  Split_String(pieces, text, "^");
  for (const StringClass& piece : pieces) {
    const char* p = piece.Peek_Buffer();
    const char* colon = std::strchr(p, ':');
    if (colon == nullptr) {
      Fail_If_Reported("no ':' in item info field", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(p, &end, 10);
    // The number must end exactly at the colon, so "12x:5" is skipped.
    if (end != colon || errno != 0) {
      Fail_If_Reported("item info field number", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // Both range checks work on the long, before narrowing, so a large number cannot wrap into the
    // valid range.
    if (number <= ITEM_INFO_NONE) {
      Fail_If_Reported("item_info <= ITEM_INFO_NONE", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (number >= NUM_ITEM_INFO) {
      Fail_If_Reported("item_info >= NUM_ITEM_INFO", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    const int32_t field = static_cast<int32_t>(number);
    const char* value = colon + 1;
    switch (Item_Field_Type(field)) {
      case FT_INT: {
        const int32_t v = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        if (v != 0) Set_Int(field, v);
        break;
      }
      case FT_FLOAT: {
        const float v = std::strtof(value, nullptr);
        if (std::fabs(v) >= 0.0001f) Set_Float(field, v);
        break;
      }
      case FT_STRING:
        // The value starts after the first colon and may hold more: "11:a:b" stores "a:b".
        if (value[0] != 0) Set_Text(field, value);
        break;
      default:
        G_Assert_Failed("FieldTypes[lp] != FT_NONE", TESS_SOURCE_NAME, __LINE__);
        break;
    }
  }
}

// One byte for the count. A number takes 4 + 4 bytes; a text takes 4 for its number, 2 for its
// length, then its characters and terminator, so "abc" takes 10.
int ItemInfoClass::Get_Packed_Size() const {
  int size = 1;
  for (const Field& f : Fields) {
    size += Item_Field_Type(f.Number) == FT_STRING ? static_cast<int>(f.Text.size()) + 7 : 8;
  }
  return size + ActivatedEffects.Get_Packed_Size() + EquipEffects.Get_Packed_Size();
}

// Fields go out in the order they were added, not by number. After a failure, bytes already
// written stay in the buffer.
bool ItemInfoClass::Write(LinearBuffer& buffer) const {
  if (Fields.size() > 255) return Refuse("more than 255 fields");
  const uint8_t count = static_cast<uint8_t>(Fields.size());
  if (buffer.Write(&count, 1) != 1) return false;
  for (const Field& f : Fields) {
    uint8_t head[4];
    Put_U32(head, static_cast<uint32_t>(f.Number));
    if (buffer.Write(head, 4) != 4) return false;
    uint8_t word[4];
    switch (Item_Field_Type(f.Number)) {
      case FT_INT:
        Put_U32(word, static_cast<uint32_t>(f.Int));
        if (buffer.Write(word, 4) != 4) return false;
        break;
      case FT_FLOAT: {
        uint32_t u;
        // Copies the bit pattern, so the float arrives exactly as it was.
        std::memcpy(&u, &f.Float, 4);
        Put_U32(word, u);
        if (buffer.Write(word, 4) != 4) return false;
        break;
      }
      case FT_STRING: {
        const size_t length = f.Text.size() + 1;
        if (length > static_cast<size_t>(ITEM_INFO_MAX_TEXT)) return Refuse("text field too long to send");
        const uint8_t l[2] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        if (buffer.Write(l, 2) != 2) return false;
        if (buffer.Write(f.Text.c_str(), static_cast<int>(length)) != static_cast<int>(length)) return false;
        break;
      }
      default:
        G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
        break;
    }
  }
  return ActivatedEffects.Write(buffer) && EquipEffects.Write(buffer);
}

// Everything is parsed into a local record first, so a failure at any point leaves this one as it
// was.
bool ItemInfoClass::Read(LinearBuffer& buffer) {
  ItemInfoClass incoming;
  uint8_t count = 0;
  if (buffer.Read(&count, 1) != 1) return Refuse("cut short");
  for (int i = 0; i < count; ++i) {
    uint8_t word[4];
    if (buffer.Read(word, 4) != 4) return Refuse("cut short");
    const int32_t field = static_cast<int32_t>(Get_U32(word));
    if (field < 0 || field >= NUM_ITEM_INFO) return Refuse("field number outside 0..34");
    // With repeats refused, at most 35 fields are accepted although the count byte allows 255.
    if (incoming.Has_Field(field)) return Refuse("field repeated");
    switch (Item_Field_Type(field)) {
      case FT_INT:
        if (buffer.Read(word, 4) != 4) return Refuse("cut short");
        incoming.Set_Int(field, static_cast<int32_t>(Get_U32(word)));
        break;
      case FT_FLOAT: {
        if (buffer.Read(word, 4) != 4) return Refuse("cut short");
        const uint32_t u = Get_U32(word);
        float v;
        std::memcpy(&v, &u, 4);
        incoming.Set_Float(field, v);
        break;
      }
      // Only text fields get here, since the number is already in range and the table has no
      // FT_NONE.
      default: {
        uint8_t l[2];
        if (buffer.Read(l, 2) != 2) return Refuse("cut short");
        const int length = l[0] | (l[1] << 8);
        if (length < 1 || length > ITEM_INFO_MAX_TEXT) return Refuse("text length outside 1..32767");
        // Checked before the allocation, and it also means the read below has all its bytes
        // available.
        if (buffer.Get_Remaining() < length) return Refuse("cut short");
        std::string text(static_cast<size_t>(length), '\0');
        buffer.Read(text.data(), length);
        if (text.back() != 0) return Refuse("text without its terminator");
        // The text ends at its first zero, even when the sent length goes beyond it.
        text.resize(std::strlen(text.c_str()));
        incoming.Set_Text(field, text.c_str());
        break;
      }
    }
  }
  if (!incoming.ActivatedEffects.Read(buffer) || !incoming.EquipEffects.Read(buffer)) return false;
  // Fields and index are taken over together because the positions in one refer to the other. The
  // effect lists are cloned by their assignment.
  Fields = std::move(incoming.Fields);
  std::memcpy(EnumMapping, incoming.EnumMapping, sizeof EnumMapping);
  ActivatedEffects = incoming.ActivatedEffects;
  EquipEffects = incoming.EquipEffects;
  return true;
}
