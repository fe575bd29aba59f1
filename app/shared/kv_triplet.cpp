#include "app/shared/kv_triplet.h"

#include <cstring>

#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"

namespace {

// The scratch limits of a path and of a value text (characters, terminator excluded).
constexpr size_t MAX_PATH_TEXT = 1023;
constexpr size_t MAX_VALUE_TEXT = 1023;

void Copy_Member(char* member, size_t member_size, const char* value) {
  using std::strlen;
  if (value == nullptr) value = "";
  G_ASSERT(strlen(value) < member_size);
  Fixed_Width_Copy(member, static_cast<int>(member_size), value);
}

bool Is_In(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

// The next token of text from position, as the classic tokenizer finds it: leading delimiters are
// skipped, the token runs to the next delimiter, and the scan goes on after that delimiter.
bool Next_Token(const std::string& text, size_t& position, const char* delimiters, std::string& token) {
  while (position < text.size() && Is_In(text[position], delimiters)) ++position;
  if (position >= text.size()) return false;
  const size_t start = position;
  while (position < text.size() && !Is_In(text[position], delimiters)) ++position;
  token.assign(text, start, position - start);
  if (position < text.size()) ++position;  // step over the delimiter that ended the token
  return true;
}

void Read_Section(KVTripletList& list, const KVSectionSource& ini, int section_index, const char* section_base) {
  const char* section = ini.Section_Name(section_index);
  if (section == nullptr) {
    G_ASSERT(section);
    return;
  }
  const size_t base_len = std::strlen(section_base);
  const int entries = ini.Entry_Count(section_index);
  for (int index = 0; index < entries; ++index) {
    const char* entry_name = ini.Entry_Name(section_index, index);
    const char* entry_value = ini.Entry_Value(section_index, index);
    const bool entry = entry_name != nullptr && entry_value != nullptr;
    if (!entry) {
      G_ASSERT(entry);
      continue;
    }

    // 1. The path: section name, backslash, entry name.
    std::string buffer = std::string(section) + "\\" + entry_name;
    if (buffer.size() > MAX_PATH_TEXT) {
      G_ASSERT(buffer.size() <= MAX_PATH_TEXT);
      continue;
    }
    if (!(buffer.size() > base_len)) {
      G_ASSERT(buffer.size() > base_len);
      continue;
    }
    const bool same_base = Compare_No_Case_N(section_base, buffer.c_str(), static_cast<int>(base_len)) == 0;
    if (!same_base) {
      G_ASSERT(same_base);
      continue;
    }
    if (buffer[base_len] != '\\') {
      G_ASSERT(buffer[base_len] == '\\');
      continue;
    }

    // 2, 3. Backslashes become points; the key is the path below the base.
    for (char& c : buffer)
      if (c == '\\') c = '.';
    const std::string key = buffer.substr(base_len + 1);

    // 4. The value, "{type}value" or "{type}:value", or a plain value.
    std::string value(entry_value);
    if (value.size() > MAX_VALUE_TEXT) value.resize(MAX_VALUE_TEXT);
    size_t position = 0;
    std::string first;
    std::string second;
    if (!Next_Token(value, position, "{}", first)) continue;  // an empty entry is skipped
    if (Next_Token(value, position, ":{}", second)) {
      list.Add(std::make_unique<KVTriplet>(key.c_str(), second.c_str(), first.c_str()));
    } else {
      list.Add(std::make_unique<KVTriplet>(key.c_str(), first.c_str(), "unknown"));
    }
  }
}

}  // namespace

KVTriplet::KVTriplet(const char* key, const char* value, const char* type) {
  Copy_Member(Key, KEY_SIZE, key);
  Copy_Member(Value, VALUE_SIZE, value);
  Copy_Member(Type, TYPE_SIZE, type);
}

void KVTripletList::Add(std::unique_ptr<KVTriplet> item) {
  if (!item) {
    G_ASSERT(item);
    return;
  }
  Index[item->Key] = item.get();
  Triplets.push_back(std::move(item));
}

const KVTriplet* KVTripletList::Find(const char* key) const {
  if (key == nullptr) {
    G_ASSERT(key);
    return nullptr;
  }
  const auto found = Index.find(key);
  return found == Index.end() ? nullptr : found->second;
}

const KVTriplet* KVTripletList::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Triplets[static_cast<size_t>(index)].get();
}

bool KV_Read_Sections(KVTripletList& list, const KVSectionSource& ini, const char* section_base) {
  if (section_base == nullptr) {
    G_ASSERT(section_base);
    return false;
  }
  const size_t base_len = std::strlen(section_base);
  bool found = false;
  const int sections = ini.Section_Count();
  for (int index = 0; index < sections; ++index) {
    const char* section = ini.Section_Name(index);
    if (section == nullptr) {
      G_ASSERT(section);
      continue;
    }
    if (std::strncmp(section, section_base, base_len) != 0) continue;
    if (section[base_len] != '\0' && section[base_len] != '\\') continue;
    found = true;
    Read_Section(list, ini, index, section_base);
  }
  return found;
}
