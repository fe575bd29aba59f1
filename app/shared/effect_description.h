#pragma once
// Item effects: the effects an item carries when activated or while equipped, each described by a
// name and a description template with numeric placeholders and the numbers to put in.
//
// A placeholder is "%value", a print format and "%": "Damage +%value0.0f%%" with 12 gives
// "Damage +12%". The format comes from item data received from the server, so only a number
// conversion of one double is printed: flags (-+ #0), a width and a precision of at most two digits
// each, and one of f, e, g, E, G. Any other placeholder keeps its text (reported); the printed value
// is cut to 31 bytes.
//
// Summary texts carry an item instance's own numbers: "#" between the effects of a list, "^" between
// an effect's name values and description values, "," between values ("10,20^3.5").
//
// Wire form (network order big-endian, host order little-endian; a short text is a 16-bit length in
// host order and the bytes, no terminator):
//   EffectDescription      Identifier, NameTemplate, DescriptionTemplate (short texts); count of name
//                          values (int32 BE), the values (float bits BE); count of description values
//                          (int32 BE), the values
//   ItemEffect             an EffectDescription, then Extra1 and Extra2 (int32 LE)
//   ItemEffectDescription  count of effects (int32 BE), and when not 0: the effects, Duration (int32 BE,
//                          clamped to the 32-bit range), ExtraFloat (float bits BE), ExtraInt1,
//                          ExtraInt2 (int32 BE)
// A read refuses (false, list unchanged) a negative count, a count the remaining bytes cannot hold, or
// one beyond the limits below.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shared/item_info.h"
#include "app/shared/linear_buffer.h"

class EffectDescription {
 public:
  static constexpr int MAX_VALUES = 4096;  // values of one array read from the wire

  std::string Get_Name() const;
  std::string Get_Description() const;
  // Replaces the values from a summary "n,n^d,d"; the arrays keep their sizes.
  void Set_Values(const char* encoded);

  int Get_Packed_Size() const;
  bool Write(LinearBuffer& buffer) const;
  // False (reported) on a cut or malformed record; the record is then unchanged.
  bool Read(LinearBuffer& buffer);

  std::string Identifier;
  std::string NameTemplate;
  std::string DescriptionTemplate;
  std::vector<float> NameValues;
  std::vector<float> DescriptionValues;
};

class ItemEffect {
 public:
  void Set_Summary(const char* text) { Description.Set_Values(text); }
  int Get_Packed_Size() const;
  bool Write(LinearBuffer& buffer) const;
  bool Read(LinearBuffer& buffer);

  EffectDescription Description;
  int32_t Extra1 = 0;
  int32_t Extra2 = 0;
};

class ItemEffectDescription : public ItemEffectListBody {
 public:
  static constexpr int MAX_EFFECTS = 1024;

  ItemEffectDescription() = default;
  void Clear() { Effects.clear(); }
  // Gives summary i ("#"-separated) to effect i.
  void Set_Summaries(const char* text);

  int Get_Packed_Size() const override;
  bool Write(LinearBuffer& buffer) const override;
  // A count of 0 reads nothing else and leaves the list as it was.
  bool Read(LinearBuffer& buffer) override;
  std::unique_ptr<ItemEffectListBody> Clone() const override;

  std::vector<ItemEffect> Effects;
  int64_t Duration = 0;
  float ExtraFloat = 0.0f;
  int32_t ExtraInt1 = 0;
  int32_t ExtraInt2 = 0;
};

// The first placeholder of the text and its conversion ("%" and the print format); two empty texts
// when there is none, or when the closing "%" is missing (reported).
std::pair<std::string, std::string> Find_Value_Placeholder(const std::string& text);
std::string Substitute_Values(const std::string& templ, const std::vector<float>& values);

// The maker that the item info's effect lists take their contents from.
std::unique_ptr<ItemEffectListBody> Create_Item_Effect_Description();
