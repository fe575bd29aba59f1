// Fuzz entry for the registry store (platform/registry): the input is the store file. Every key the
// file opens must open for reading and its values read as a number or a text; a text and a number
// set through the calls must read back as set, and each change must keep every other line of the
// file as it was, in order. The store path is set back to the default at the end.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library platform_registry. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Registry_Store.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

namespace {

std::string Read_Whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a store as it reads them: pieces between line feeds, without a last empty one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// How many of the old lines are missing from the new ones, taken in order: the old count less the
// longest run of lines, in order, that both share.
size_t Lines_Lost(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<size_t> row(after.size() + 1, 0), next(after.size() + 1, 0);
  for (const std::string& line : before) {
    for (size_t j = 0; j < after.size(); ++j)
      next[j + 1] = line == after[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return before.size() - row[after.size()];
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool Starts_With_Machine_Root(std::string_view key) {
  constexpr std::string_view root = "hkey_local_machine";
  if (key.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != root[i]) return false;
  }
  return true;
}

// A quoted name at the start of a line, when it holds no escape.
bool Simple_Name(std::string_view line, std::string& name) {
  if (line.size() < 2 || line[0] != '"') return false;
  const size_t close = line.find('"', 1);
  if (close == std::string_view::npos) return false;
  name = std::string(line.substr(1, close - 1));
  return name.find('\\') == std::string::npos;
}

}  // namespace

extern "C" int Tess_Fuzz_Registry_Store(const uint8_t* data, size_t size) {
  const std::string store = fuzz::Scratch_File("registry.ini");
  FUZZ_CHECK(fuzz::Write_File(store, data, size));
  plat::Set_Registry_Store_Path(store);

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string first_key;
  bool have_key = false;
  int keys = 0;
  std::string current;
  for (const std::string& raw : Lines(text)) {
    const std::string_view line = Trimmed(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = std::string(line.substr(1, line.size() - 2));
      if (Starts_With_Machine_Root(current) || ++keys > 16) {
        current.clear();
        continue;
      }
      plat::RegKey key;
      FUZZ_CHECK(plat::Reg_Open_Key(current, plat::RegAccess::READ, key) == plat::REG_RESULT_SUCCESS);
      if (!have_key) first_key = current;
      have_key = true;
      plat::RegValue value;
      const LONG unnamed = plat::Reg_Query_Value(key, "", value);
      FUZZ_CHECK(unnamed == plat::REG_RESULT_NOT_FOUND ||
                 (unnamed == plat::REG_RESULT_SUCCESS &&
                  (value.Type == plat::REG_TYPE_DWORD || value.Type == plat::REG_TYPE_SZ)));
      plat::Reg_Close_Key(key);
      continue;
    }
    std::string name;
    if (!current.empty() && Simple_Name(line, name)) {
      plat::RegKey key;
      FUZZ_CHECK(plat::Reg_Open_Key(current, plat::RegAccess::READ, key) == plat::REG_RESULT_SUCCESS);
      plat::RegValue value;
      const LONG result = plat::Reg_Query_Value(key, name, value);
      FUZZ_CHECK(result == plat::REG_RESULT_NOT_FOUND ||
                 (result == plat::REG_RESULT_SUCCESS &&
                  (value.Type == plat::REG_TYPE_DWORD || value.Type == plat::REG_TYPE_SZ)));
    }
  }

  // A text of the input's own bytes (up to its first zero) in a new key, then a number in the first
  // key of the file under the name of the first value line; each must read back, and each change may
  // replace at most the one line of its value.
  const std::vector<std::string> before = Lines(Read_Whole(store));
  plat::RegKey written;
  FUZZ_CHECK(plat::Reg_Create_Key("Fuzz\\Written", written) == plat::REG_RESULT_SUCCESS);
  plat::RegValue set;
  set.Type = plat::REG_TYPE_SZ;
  set.Text = text.substr(0, 64);
  FUZZ_CHECK(plat::Reg_Set_Value(written, "Bytes", set) == plat::REG_RESULT_SUCCESS);
  plat::RegValue back;
  FUZZ_CHECK(plat::Reg_Query_Value(written, "Bytes", back) == plat::REG_RESULT_SUCCESS);
  FUZZ_CHECK(back.Type == plat::REG_TYPE_SZ && back.Text == set.Text.substr(0, set.Text.find('\0')));
  FUZZ_CHECK(Lines_Lost(before, Lines(Read_Whole(store))) <= 1);

  if (have_key) {
    const std::vector<std::string> middle = Lines(Read_Whole(store));
    plat::RegKey key;
    FUZZ_CHECK(plat::Reg_Open_Key(first_key, plat::RegAccess::WRITE, key) == plat::REG_RESULT_SUCCESS);
    plat::RegValue number;
    number.Type = plat::REG_TYPE_DWORD;
    number.Dword = uint32_t(size) * 2654435761u;
    FUZZ_CHECK(plat::Reg_Set_Value(key, "Count", number) == plat::REG_RESULT_SUCCESS);
    plat::RegValue read;
    FUZZ_CHECK(plat::Reg_Query_Value(key, "count", read) == plat::REG_RESULT_SUCCESS);
    FUZZ_CHECK(read.Type == plat::REG_TYPE_DWORD && read.Dword == number.Dword);
    FUZZ_CHECK(Lines_Lost(middle, Lines(Read_Whole(store))) <= 1);
  }

  plat::Set_Registry_Store_Path("");  // the default store again
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Registry_Store(data, size); }
#endif
