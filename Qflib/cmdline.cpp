/*
 * Splits command-line text into one file-wide table of separately allocated strings, then searches
 * that table with cursors. Parsing appends, so several texts can be parsed in turn; an argument
 * that names a readable response file is swapped for the lines of that file. Each cursor holds
 * only an index and its last switch, while the strings stay shared. Parsing has to come before
 * searching, and the pointers that searches return stay valid until the table is freed.
 */
#include "Qflib/cmdline.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Qflib/ffactory.h"
#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

namespace {

// Entries 0 to ArgumentCount - 1 are never null, which lets Get_Value read them without a check.
std::array<std::unique_ptr<char[]>, MAX_COMMAND_LINE_ARGUMENTS> Arguments;
int ArgumentCount = 0;  // -1 once freed
bool ReportedOverflow = false;

int Count() { return ArgumentCount < 0 ? 0 : ArgumentCount; }

// The cast matters in these three helpers: the ctype functions are undefined for negative values,
// which a signed char above 127 would give.
bool Is_Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool Is_Graph(char c) { return std::isgraph(static_cast<unsigned char>(c)) != 0; }
int Fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool Table_Full() { return Count() >= MAX_COMMAND_LINE_ARGUMENTS; }

// Appends a copy of the text; false (with one report) when the table is full.
bool Add_Argument(std::string_view text) {
  // A freed table has count -1, which must become 0 before it serves as an index below.
  if (ArgumentCount < 0) ArgumentCount = 0;
  if (Table_Full()) {
    if (!ReportedOverflow) {
      ReportedOverflow = true;
      DEBUG_WARN("cmdline", "more than %d command-line arguments; the rest are ignored", MAX_COMMAND_LINE_ARGUMENTS);
    }
    return false;
  }
  // The table owns a terminated copy, because the view passed in points into a buffer that the
  // caller reuses.
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  Arguments[static_cast<size_t>(ArgumentCount++)] = std::move(copy);
  return true;
}

FILE* Open_Text(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const std::string path = plat::Resolve_Path(name);
  return std::fopen(path.c_str(), "r");
}

// Opens the response file by the path the reading factory gives it, else by its own name.
FILE* Open_Response_File(const char* name) {
  FILE* file = nullptr;
  if (TheFileFactory != nullptr) {
    if (FileClass* found = TheFileFactory->Get_File(name)) {
      // The name is used up before the object goes back to the factory, so no pointer into it is
      // kept.
      file = Open_Text(found->Get_Name());
      TheFileFactory->Return_File(found);
    }
  }
  if (file == nullptr) file = Open_Text(name);
  return file;
}

// Adds the lines of a response file; false when it cannot be opened.
bool Read_Response_File(const char* name) {
  FILE* file = Open_Response_File(name);
  if (file == nullptr) {
    DEBUG_WARN("cmdline", "response file \"%s\" cannot be read; \"@%s\" stays an argument", name, name);
    return false;
  }
  std::string line;
  int number = 0;
  bool at_end = false;
  while (!at_end && !Table_Full()) {
    line.clear();
    bool has_zero = false;
    for (;;) {
      const int c = std::fgetc(file);
      if (c == EOF) {
        at_end = true;
        break;
      }
      if (c == '\n') break;
      if (c == '\0') has_zero = true;
      // At most 254 characters are stored, one past the limit. That is enough to recognise an
      // overlong line, while the loop still consumes the line to its end.
      if (line.size() <= static_cast<size_t>(RESPONSE_LINE_LENGTH)) line += static_cast<char>(c);
    }
    // A newline at the end of the file leaves an empty last line, which is not counted.
    if (at_end && line.empty()) break;
    // Blank and comment lines count too, so reported numbers match those in a text editor.
    ++number;
    if (line.size() > static_cast<size_t>(RESPONSE_LINE_LENGTH)) {
      DEBUG_WARN("cmdline", "line %d of response file \"%s\" is longer than %d characters and is left out", number,
                 name, RESPONSE_LINE_LENGTH);
      continue;
    }
    if (has_zero) {
      DEBUG_WARN("cmdline", "line %d of response file \"%s\" holds a zero byte and is left out", number, name);
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Cutting at codes up to 32 also removes the carriage return of a CR LF line. A line of blanks
    // shrinks to nothing and adds no argument.
    size_t length = line.size();
    while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= 32) --length;
    if (length > 0) Add_Argument(std::string_view(line).substr(0, length));
  }
  // After a read error the lines already added stay, and the result is still true, so the "@"
  // argument itself is not added.
  if (std::ferror(file)) {
    DEBUG_WARN("cmdline", "reading response file \"%s\" failed", name);
  }
  std::fclose(file);
  return true;
}

}  // namespace

int Parse_Command_Line(const char* text, const char* response_prefix) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (ArgumentCount < 0) ArgumentCount = 0;
  const int before = Count();
  const size_t prefix_length = (response_prefix != nullptr) ? std::strlen(response_prefix) : 0;

  const char* p = text;
  while (*p != '\0') {
    if (Is_Space(*p)) {
      ++p;
      continue;
    }
    const char* start;
    const char* end;
    // Quotes count only at the start of an argument: -x"a b" splits into -x"a and b". Text
    // straight after a closing quote starts a new argument, and "" adds an empty one.
    if (*p == '"') {
      start = p + 1;
      end = std::strchr(start, '"');
      if (end == nullptr) end = start + std::strlen(start);
      p = (*end == '"') ? end + 1 : end;
    } else {
      start = p;
      end = p;
      while (*end != '\0' && !Is_Space(*end)) ++end;
      p = end;
    }
    const std::string argument(start, end);
    // A lone "@" names no file and stays an ordinary argument. With a full table the file is not
    // opened, and Add_Argument below reports the overflow.
    if (prefix_length != 0 && argument.size() > prefix_length &&
        argument.compare(0, prefix_length, response_prefix) == 0 && !Table_Full() &&
        Read_Response_File(argument.c_str() + prefix_length)) {
      continue;
    }
    Add_Argument(argument);
  }
  return Count() - before;
}

void Free_Command_Line() {
  for (auto& argument : Arguments) argument.reset();
  ArgumentCount = -1;
  ReportedOverflow = false;
}

CommandLineClass::CommandLineClass(bool case_sensitive, bool exact)
    : Mode(static_cast<uint8_t>((case_sensitive ? MODE_CASE_SENSITIVE : 0) | (exact ? MODE_EXACT : 0))) {}

bool CommandLineClass::Matches(const char* argument) const {
  const char* s = Switch.Peek_Buffer();
  const bool case_sensitive = (Mode & MODE_CASE_SENSITIVE) != 0;
  if (Mode & MODE_EXACT) {
    if (case_sensitive) return std::strcmp(argument, s) == 0;
    for (; *argument != '\0' && *s != '\0'; ++argument, ++s) {
      if (Fold(*argument) != Fold(*s)) return false;
    }
    // True only when both texts ended together; if one is a mere prefix of the other, a character
    // is compared with the terminator.
    return *argument == *s;
  }
  const size_t length = std::strlen(s);
  if (case_sensitive) return std::strncmp(argument, s, length) == 0;
  for (size_t i = 0; i < length; ++i) {
    if (argument[i] == '\0' || Fold(argument[i]) != Fold(s[i])) return false;
  }
  return true;
}

// The index advances before the test, so a repeated call moves past the last hit, and a new switch
// also continues from there rather than from the start. After a failed search the index equals the
// count and later calls return null, until Find_Value rewinds it.
const char* CommandLineClass::Find(const char* switch_text) {
  if (switch_text != nullptr) {
    Switch = switch_text;
    HasSwitch = true;
  }
  if (!HasSwitch) return nullptr;
  const int count = Count();
  if (Index >= count) return nullptr;
  for (++Index; Index < count; ++Index) {
    const char* argument = Arguments[static_cast<size_t>(Index)].get();
    if (argument != nullptr && Matches(argument)) return argument;
  }
  return nullptr;
}

const char* CommandLineClass::Find_Value(const char* switch_text, bool* from_next_argument) {
  if (from_next_argument != nullptr) *from_next_argument = false;
  if (switch_text == nullptr || switch_text[0] == '\0') return nullptr;
  Index = -1;
  if (Find(switch_text) == nullptr) return nullptr;
  // In prefix mode the rest of the matched argument is examined first; in exact mode nothing
  // remains, so the value comes from the next argument.
  return Get_Value(static_cast<int>(std::strlen(switch_text)), from_next_argument);
}

const char* CommandLineClass::Get_Value(int offset, bool* from_next_argument) {
  if (from_next_argument != nullptr) *from_next_argument = false;
  const int count = Count();
  if (Index < 0 || Index >= count || offset < 0) return nullptr;
  const char* argument = Arguments[static_cast<size_t>(Index)].get();
  // An offset equal to the length is allowed: it lands on the terminator and leads on to the next
  // argument.
  if (std::strlen(argument) < static_cast<size_t>(offset)) return nullptr;
  const char* value = argument + offset;
  while (*value != '\0' && !Is_Graph(*value)) ++value;
  // With offset 5, "-SECT3" gives "3" and "-SECT=3" gives "=3", as the equals sign is graphic.
  if (*value != '\0') return value;
  if (Index + 1 >= count) return nullptr;
  const char* next = Arguments[static_cast<size_t>(Index + 1)].get();
  while (*next != '\0' && !Is_Graph(*next)) ++next;
  if (*next == '\0') return nullptr;
  if (from_next_argument != nullptr) *from_next_argument = true;
  // The next argument is returned even if it looks like a switch itself; the cursor does not move
  // onto it.
  return next;
}
