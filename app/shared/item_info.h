#pragma once
// ItemInfoClass: the property record of an item template, a sparse set of numbered fields (0 to 34,
// each an integer, a float or a text) and two item effect description lists (the activated effects,
// then the equip effects). It travels in the item message, can be parsed from "n:value^n:value" text,
// and prints each field as text.
//
// Wire form (little-endian): a byte count of fields; per field its number (int32) and its value: 4
// bytes for integers and floats, a 16-bit length including the terminator and the zero-terminated
// text for texts; then the two lists. A received record whose field number lies outside 0..34, whose
// field repeats, or whose text is longer than 32767 bytes or lacks its terminator is refused whole.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "Qflib/refcount.h"
#include "app/shared/linear_buffer.h"

constexpr int32_t ITEM_INFO_NONE = -1;
constexpr int32_t NUM_ITEM_INFO = 35;
constexpr int32_t ITEM_INFO_MAX_TEXT = 32767;  // bytes of a text field, terminator included

enum ItemFieldType : int32_t { FT_NONE = 0, FT_INT = 1, FT_FLOAT = 2, FT_STRING = 4 };

// The type of a field number (FT_NONE outside 0..34).
ItemFieldType Item_Field_Type(int32_t field);

// ---- Item effect description lists ----------------------------------------------------------------

// The contents of one list, made by the module that knows item effects. Its wire form starts with a
// 32-bit count in network order.
class ItemEffectListBody {
 public:
  virtual ~ItemEffectListBody() = default;
  virtual int Get_Packed_Size() const = 0;
  virtual bool Write(LinearBuffer& buffer) const = 0;
  // Empties the list first; false when the list cannot be read.
  virtual bool Read(LinearBuffer& buffer) = 0;
  virtual std::unique_ptr<ItemEffectListBody> Clone() const = 0;
};

using ItemEffectListFactory = std::unique_ptr<ItemEffectListBody> (*)();

// Installs the maker of list contents (null: none). Until one is installed every list is empty: it
// writes a count of 0 and refuses a non-zero count with a report.
void Set_Item_Effect_List_Factory(ItemEffectListFactory factory);
HookSlotTable Item_Info_Hook_Slots();

class ItemEffectDescriptionList {
 public:
  ItemEffectDescriptionList();
  ItemEffectDescriptionList(const ItemEffectDescriptionList& other);
  ItemEffectDescriptionList& operator=(const ItemEffectDescriptionList& other);
  ~ItemEffectDescriptionList();

  int Get_Packed_Size() const;
  bool Write(LinearBuffer& buffer) const;
  bool Read(LinearBuffer& buffer);
  ItemEffectListBody* Get_Body() const { return Body.get(); }

 private:
  std::unique_ptr<ItemEffectListBody> Body;
};

// ---- Item info --------------------------------------------------------------------------------------

class ItemInfoClass : public RefCountedClass {
 public:
  ItemInfoClass();

  // False when absent; a field of another type is reported and false.
  bool Get_Int(int32_t field, int32_t* out) const;
  bool Get_Float(int32_t field, float* out) const;
  bool Has_Field(int32_t field) const;
  void Set_Int(int32_t field, int32_t value);
  void Set_Float(int32_t field, float value);
  void Set_Text(int32_t field, const char* text);

  int Get_Field_Count() const { return static_cast<int>(Fields.size()); }
  // The field number at a position, -1 outside the list.
  int32_t Get_Field_Kind(int position) const;
  // "%d", "%.2f" or the text; the empty text when absent.
  std::string Get_String_At(int position) const;
  std::string Get_Value_Text(int32_t field) const;

  // Replaces every field by those of "n:value^n:value..." (zeros, tiny floats and empty texts are not
  // stored; malformed pieces are reported and skipped).
  void Set_From_Text(const char* text);
  void Clear_Fields();

  int Get_Packed_Size() const;
  bool Write(LinearBuffer& buffer) const;
  // Reads a whole record; on any fault the record is refused (reported, false) and left unchanged.
  bool Read(LinearBuffer& buffer);

  ItemEffectDescriptionList ActivatedEffects;
  ItemEffectDescriptionList EquipEffects;

 private:
  struct Field {
    int32_t Number = ITEM_INFO_NONE;
    int32_t Int = 0;
    float Float = 0.0f;
    std::string Text;
  };
  Field* Get_Or_Add(int32_t field);
  const Field* Find(int32_t field) const;

  std::vector<Field> Fields;
  uint8_t EnumMapping[NUM_ITEM_INFO];
};
