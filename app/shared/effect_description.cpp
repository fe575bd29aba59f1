/*
 * Fills number placeholders in item effect texts and carries effect lists through byte buffers.
 * Encoded values arrive as one string: "#" parts the effects, "^" parts name from description and
 * "," parts the numbers, which are later printed into the templates. Write, Read and
 * Get_Packed_Size of each level must agree on the same layout. The Read methods fill local objects
 * and store them only once everything has arrived, so a refused message leaves the target as it
 * was, though the buffer has moved on.
 */
#include "app/shared/effect_description.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/shared/string_split.h"
#include "base/report/debug_report.h"

namespace {

constexpr char SUMMARY_SEPARATOR[] = "#";
constexpr char NAME_DESCRIPTION_SEPARATOR[] = "^";
constexpr char VALUE_SEPARATOR[] = ",";
constexpr size_t PRINTED_VALUE_SIZE = 32;  // 31 bytes and the terminator
// The largest length that the two-byte prefix of a text can hold.
constexpr int MAX_SHORT_TEXT = 65535;

// Returns false so that a reader can log the reason and fail in one statement.
bool Refuse(const char* why) {
  Debug_Warn("effect_description", "refused", TESS_SOURCE_NAME, __LINE__, "effect list refused: %s", why);
  return false;
}

// A partial write counts as failure; the callers chain these results with && and stop at the first
// one.
bool Put_Bytes(LinearBuffer& b, const uint8_t* bytes, int n) { return b.Write(bytes, n) == n; }

// Counts, floats and the closing fields of a list go most significant byte first: 258 is sent as
// 0, 0, 1, 2.
bool Put_BE32(LinearBuffer& b, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  return Put_Bytes(b, bytes, 4);
}
// The two extras of each effect use this opposite order, so the two helpers can't be exchanged.
bool Put_LE32(LinearBuffer& b, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Put_Bytes(b, bytes, 4);
}
bool Put_Float_BE(LinearBuffer& b, float f) {
  uint32_t bits = 0;
  // Copies the bit pattern, not the number: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
  std::memcpy(&bits, &f, 4);
  return Put_BE32(b, bits);
}
bool Get_BE32(LinearBuffer& b, uint32_t* v) {
  uint8_t x[4];
  if (b.Read(x, 4) != 4) return false;
  *v = uint32_t(x[0]) << 24 | uint32_t(x[1]) << 16 | uint32_t(x[2]) << 8 | uint32_t(x[3]);
  return true;
}
bool Get_LE32(LinearBuffer& b, uint32_t* v) {
  uint8_t x[4];
  if (b.Read(x, 4) != 4) return false;
  *v = uint32_t(x[0]) | uint32_t(x[1]) << 8 | uint32_t(x[2]) << 16 | uint32_t(x[3]) << 24;
  return true;
}
bool Get_Float_BE(LinearBuffer& b, float* f) {
  uint32_t bits = 0;
  if (!Get_BE32(b, &bits)) return false;
  std::memcpy(f, &bits, 4);
  return true;
}

// Shared by the size calculation and the writer, so that a text cut to the limit is counted as it
// is sent.
size_t Short_Text_Length(const std::string& text) {
  return text.size() > size_t(MAX_SHORT_TEXT) ? size_t(MAX_SHORT_TEXT) : text.size();
}
bool Put_Short_Text(LinearBuffer& b, const std::string& text) {
  if (text.size() > size_t(MAX_SHORT_TEXT)) {
    Debug_Warn("effect_description", "cut", TESS_SOURCE_NAME, __LINE__, "text of %zu bytes cut to %d", text.size(),
               MAX_SHORT_TEXT);
  }
  const size_t n = Short_Text_Length(text);
  // The length goes low byte first: 300 bytes are announced as 2C 01.
  const uint8_t len[2] = {uint8_t(n), uint8_t(n >> 8)};
  if (!Put_Bytes(b, len, 2)) return false;
  return n == 0 || Put_Bytes(b, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(n));
}
bool Get_Short_Text(LinearBuffer& b, std::string* text) {
  uint8_t len[2];
  if (b.Read(len, 2) != 2) return false;
  const int n = len[0] | len[1] << 8;
  // Checked before the string is sized, so a false length can't cause an allocation larger than
  // the message.
  if (n > b.Get_Remaining()) return false;
  text->assign(static_cast<size_t>(n), '\0');
  return n == 0 || b.Read(text->data(), n) == n;
}

// A count read from the wire: not negative, within the limit and within what the bytes left can hold
// at min_bytes per element.
bool Get_Count(LinearBuffer& b, int32_t* count, int limit, int min_bytes) {
  // The checks run from sign to limit to payload, and callers allocate only after all three pass.
  // With min_bytes 4, a count of 10 needs at least 40 bytes left. The product is taken in 64 bits
  // so that it can't overflow.
  uint32_t raw = 0;
  if (!Get_BE32(b, &raw)) return Refuse("count cut short");
  *count = static_cast<int32_t>(raw);
  if (*count < 0) return Refuse("negative count");
  if (*count > limit) return Refuse("count beyond the limit");
  if (int64_t(*count) * min_bytes > b.Get_Remaining()) return Refuse("count beyond the payload");
  return true;
}

bool Read_Floats(LinearBuffer& b, std::vector<float>* values) {
  int32_t count = 0;
  if (!Get_Count(b, &count, EffectDescription::MAX_VALUES, 4)) return false;
  // Replaces the old contents before the values are read, so a failure leaves the vector partly
  // filled; EffectDescription::Read passes vectors of a local object.
  values->assign(static_cast<size_t>(count), 0.0f);
  for (float& v : *values) {
    if (!Get_Float_BE(b, &v)) return Refuse("value cut short");
  }
  return true;
}
bool Write_Floats(LinearBuffer& b, const std::vector<float>& values) {
  if (!Put_BE32(b, static_cast<uint32_t>(values.size()))) return false;
  for (float v : values) {
    if (!Put_Float_BE(b, v)) return false;
  }
  return true;
}

// True when the conversion is "%" with flags, a width and a precision of at most two digits, and one
// of f, e, g, E, G: the only forms printed from outside data.
bool Is_One_Of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Checks the string that will be handed to snprintf as its format, so that it consumes exactly one
// double. "%.1f" passes: no flags, no width, one digit of precision, then a last letter from the
// set. "%s", "%n" and "%*f" fail, as does "%.1fx", because the letter must be the last character.
bool Is_Number_Conversion(const std::string& conversion) {
  size_t i = 1;
  const size_t n = conversion.size();
  if (n < 2 || conversion[0] != '%') return false;
  while (i < n && Is_One_Of(conversion[i], "-+ #0")) ++i;
  size_t digits = 0;
  while (i < n && conversion[i] >= '0' && conversion[i] <= '9' && digits < 3) ++i, ++digits;
  // The loop above takes up to three digits, so a third one is seen and refused here.
  if (digits > 2) return false;
  if (i < n && conversion[i] == '.') {
    ++i;
    digits = 0;
    while (i < n && conversion[i] >= '0' && conversion[i] <= '9' && digits < 3) ++i, ++digits;
    if (digits > 2) return false;
  }
  return i + 1 == n && Is_One_Of(conversion[i], "feEgG");
}

void Convert_Strings(const std::vector<StringClass>& strings, std::vector<float>& values) {
  // The target vector sets how many numbers are used: surplus strings are ignored, and values
  // without a string keep their old number.
  G_ASSERT(strings.size() == values.size());
  for (size_t i = 0; i < strings.size() && i < values.size(); ++i) {
    // strtod reads the leading number and gives 0 for text that has none.
    values[i] = static_cast<float>(std::strtod(strings[i].Peek_Buffer(), nullptr));
  }
}

}  // namespace

// ---- Placeholders --------------------------------------------------------------------------------

std::pair<std::string, std::string> Find_Value_Placeholder(const std::string& text) {
  // Returns the placeholder as it stands in the text and the printf conversion made from it, or
  // two empty strings when there is none or its closing "%" is absent.
  const size_t start = text.find("%value");
  if (start == std::string::npos) return {};
  const size_t close = text.find('%', start + 1);
  if (close == std::string::npos) {
    Fail_If_Reported("\"%value\" without its closing \"%\"", TESS_SOURCE_NAME, __LINE__);
    return {};
  }
  std::string placeholder = text.substr(start, close - start + 1);
  std::string format(1, '%');
  // Drops the six characters of "%value" and the closing "%", seven in all: "%value.1f%" has 10
  // characters, so 3 are kept and the result is "%.1f". A bare "%value%" gives "%", which
  // Is_Number_Conversion refuses.
  format.append(placeholder, 6, placeholder.size() - 7);
  return {placeholder, format};
}

// Values are used strictly in the order of the placeholders: "+%value.0f% for %value.0f% s" with 5
// and 10 becomes "+5 for 10 s".
std::string Substitute_Values(const std::string& templ, const std::vector<float>& values) {
  std::string result = templ;
  auto value_iterator = values.begin();
  // Searching on from the last placeholder finds what a search from the start would: printed numbers
  // hold no "%value", and a placeholder kept as text is passed over.
  size_t from = 0;
  for (;;) {
    const std::string rest = result.substr(from);
    const auto [placeholder, conversion] = Find_Value_Placeholder(rest);
    if (placeholder.empty()) break;
    double value = 0.0;
    G_ASSERT(value_iterator != values.end());
    // A placeholder without a value is reported and printed as 0. The value is taken before the
    // conversion is checked, so a placeholder kept as text still uses up its own and the later
    // ones stay aligned.
    if (value_iterator != values.end()) value = *value_iterator++;
    const size_t at = from + rest.find(placeholder);
    if (!Is_Number_Conversion(conversion)) {
      Debug_Warn("effect_description", "placeholder", TESS_SOURCE_NAME, __LINE__,
                 "placeholder \"%s\" is not a number conversion; kept as text", placeholder.c_str());
      from = at + placeholder.size();
      continue;
    }
    char printed[PRINTED_VALUE_SIZE];
    // The buffer bounds the output: a width of 99 is allowed by the check, but only 31 characters
    // are printed.
    std::snprintf(printed, sizeof printed, conversion.c_str(), value);
    result.replace(at, placeholder.size(), printed);
    from = at + std::strlen(printed);
  }
  // Values left over mean that the template and the list disagree, which is reported; the text is
  // still returned.
  G_ASSERT(value_iterator == values.end());
  return result;
}

// ---- EffectDescription ----------------------------------------------------------------------------

std::string EffectDescription::Get_Name() const { return Substitute_Values(NameTemplate, NameValues); }
std::string EffectDescription::Get_Description() const {
  return Substitute_Values(DescriptionTemplate, DescriptionValues);
}

// Takes the name's numbers, "^", then the description's: "5^5,10" gives the name 5 and the
// description 5 and 10.
void EffectDescription::Set_Values(const char* encoded) {
  std::vector<StringClass> name_and_description;
  Split_String(name_and_description, encoded ? encoded : "", NAME_DESCRIPTION_SEPARATOR);
  // Without exactly two parts nothing is changed.
  if (name_and_description.size() != 2) {
    FAIL_IF(name_and_description.size() != 2);
    return;
  }
  std::vector<StringClass> name_value_strings;
  std::vector<StringClass> description_value_strings;
  Split_String(name_value_strings, name_and_description[0].Peek_Buffer(), VALUE_SEPARATOR);
  Split_String(description_value_strings, name_and_description[1].Peek_Buffer(), VALUE_SEPARATOR);
  // The vectors must already have the size their templates need, since the conversion overwrites
  // elements and adds none.
  G_ASSERT(name_value_strings.size() == NameValues.size());
  G_ASSERT(description_value_strings.size() == DescriptionValues.size());
  Convert_Strings(name_value_strings, NameValues);
  Convert_Strings(description_value_strings, DescriptionValues);
}

// Must equal what Write produces: 6 is three text lengths of 2 bytes, 8 is two counts of 4. Texts
// of 2, 0 and 0 bytes with one value give 2 + 6 + 8 + 4 = 20.
int EffectDescription::Get_Packed_Size() const {
  return static_cast<int>(Short_Text_Length(Identifier) + Short_Text_Length(NameTemplate) +
                          Short_Text_Length(DescriptionTemplate) + 6 + 8 +
                          4 * (NameValues.size() + DescriptionValues.size()));
}

bool EffectDescription::Write(LinearBuffer& buffer) const {
  return Put_Short_Text(buffer, Identifier) && Put_Short_Text(buffer, NameTemplate) &&
         Put_Short_Text(buffer, DescriptionTemplate) && Write_Floats(buffer, NameValues) &&
         Write_Floats(buffer, DescriptionValues);
}

bool EffectDescription::Read(LinearBuffer& buffer) {
  // Filled aside and moved into place at the end, so that a failure part way leaves this object
  // unchanged.
  EffectDescription read;
  if (!Get_Short_Text(buffer, &read.Identifier) || !Get_Short_Text(buffer, &read.NameTemplate) ||
      !Get_Short_Text(buffer, &read.DescriptionTemplate)) {
    return Refuse("text cut short");
  }
  if (!Read_Floats(buffer, &read.NameValues) || !Read_Floats(buffer, &read.DescriptionValues)) return false;
  *this = std::move(read);
  return true;
}

// ---- ItemEffect -----------------------------------------------------------------------------------

int ItemEffect::Get_Packed_Size() const { return Description.Get_Packed_Size() + 8; }

// The extras follow the description as two words of 4 bytes, the 8 that Get_Packed_Size adds.
bool ItemEffect::Write(LinearBuffer& buffer) const {
  return Description.Write(buffer) && Put_LE32(buffer, static_cast<uint32_t>(Extra1)) &&
         Put_LE32(buffer, static_cast<uint32_t>(Extra2));
}

bool ItemEffect::Read(LinearBuffer& buffer) {
  ItemEffect read;
  if (!read.Description.Read(buffer)) return false;
  uint32_t e1 = 0;
  uint32_t e2 = 0;
  if (!Get_LE32(buffer, &e1) || !Get_LE32(buffer, &e2)) return Refuse("effect cut short");
  read.Extra1 = static_cast<int32_t>(e1);
  read.Extra2 = static_cast<int32_t>(e2);
  *this = std::move(read);
  return true;
}

// ---- ItemEffectDescription --------------------------------------------------------------------------

namespace {

// Fits a duration into the 32 bits of the wire. One too large is reported and becomes the maximum;
// one too small becomes the minimum without a report.
int32_t Clamped_Duration(int64_t duration) {
  if (duration > std::numeric_limits<int32_t>::max()) {
    Fail_If_Reported("Time > INT_MAX", "duration", __LINE__);
    return std::numeric_limits<int32_t>::max();
  }
  if (duration < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(duration);
}

// The smallest effect on the wire: three empty texts, two counts and the two extras.
constexpr int MIN_EFFECT_BYTES = 6 + 8 + 8;

}  // namespace

// Parts are matched to effects by position, so the effects must already be in the list. A
// differing count is reported, and only the pairs that exist are set.
void ItemEffectDescription::Set_Summaries(const char* text) {
  std::vector<StringClass> summary_strings;
  Split_String(summary_strings, text ? text : "", SUMMARY_SEPARATOR);
  G_ASSERT(summary_strings.size() == Effects.size());
  for (size_t i = 0; i < summary_strings.size() && i < Effects.size(); ++i) {
    Effects[i].Set_Summary(summary_strings[i].Peek_Buffer());
  }
}

int ItemEffectDescription::Get_Packed_Size() const {
  // An empty list is its count alone; Write likewise stops after the count.
  if (Effects.empty()) return 4;
  // The count, then 16 bytes for the duration, the float and the two integers that follow the
  // effects.
  int size = 4 + 16;
  for (const ItemEffect& effect : Effects) size += effect.Get_Packed_Size();
  Clamped_Duration(Duration);
  return size;
}

bool ItemEffectDescription::Write(LinearBuffer& buffer) const {
  if (!Put_BE32(buffer, static_cast<uint32_t>(Effects.size()))) return false;
  if (Effects.empty()) return true;
  for (const ItemEffect& effect : Effects) {
    if (!effect.Write(buffer)) return false;
  }
  return Put_BE32(buffer, static_cast<uint32_t>(Clamped_Duration(Duration))) && Put_Float_BE(buffer, ExtraFloat) &&
         Put_BE32(buffer, static_cast<uint32_t>(ExtraInt1)) && Put_BE32(buffer, static_cast<uint32_t>(ExtraInt2));
}

bool ItemEffectDescription::Read(LinearBuffer& buffer) {
  int32_t count = 0;
  // Each effect takes at least 22 bytes, so a count of 3 is refused when fewer than 66 are left.
  if (!Get_Count(buffer, &count, MAX_EFFECTS, MIN_EFFECT_BYTES)) return false;
  if (count == 0) return true;
  std::vector<ItemEffect> effects(static_cast<size_t>(count));
  for (ItemEffect& effect : effects) {
    if (!effect.Read(buffer)) return false;
  }
  uint32_t duration = 0;
  float extra_float = 0.0f;
  uint32_t extra1 = 0;
  uint32_t extra2 = 0;
  if (!Get_BE32(buffer, &duration) || !Get_Float_BE(buffer, &extra_float) || !Get_BE32(buffer, &extra1) ||
      !Get_BE32(buffer, &extra2)) {
    return Refuse("list cut short");
  }
  // Nothing can fail from here on, so the members change together.
  Effects = std::move(effects);
  // The cast restores the sign: FFFFFFFF on the wire becomes -1.
  Duration = static_cast<int32_t>(duration);
  ExtraFloat = extra_float;
  ExtraInt1 = static_cast<int32_t>(extra1);
  ExtraInt2 = static_cast<int32_t>(extra2);
  return true;
}

// Copies the whole list into a new object that the caller owns.
std::unique_ptr<ItemEffectListBody> ItemEffectDescription::Clone() const {
  return std::make_unique<ItemEffectDescription>(*this);
}

// Gives an empty list through the base type, so callers needn't name the concrete class.
std::unique_ptr<ItemEffectListBody> Create_Item_Effect_Description() {
  return std::make_unique<ItemEffectDescription>();
}
