#pragma once
// The program's command line: split once at start-up into a global table of argument texts, and
// searched afterwards through small cursor objects.
//
// Parse_Command_Line (text, response prefix)
//   Arguments are separated by blanks; one that begins with a double quote runs to the next double
//   quote (or the end of the text) and loses its quotes. An argument that begins with the prefix
//   ("@") and names a response file that can be read is replaced by that file's lines: each line
//   that is not empty and does not begin with '#' or ';' becomes one argument, whole (blanks inside
//   kept, blanks and control characters at its end dropped). Lines of a response file are not
//   split again, so a line naming another response file is an ordinary argument: nothing recurses.
//   A response file that cannot be read leaves its argument in the table as it is, with a report.
//   A response-file line longer than RESPONSE_LINE_LENGTH characters, or holding a zero byte, is
//   reported and left out. The table holds MAX_COMMAND_LINE_ARGUMENTS; further arguments are
//   reported once and left out. Returns the number of arguments added.
// Free_Command_Line
//   Frees every argument; the table is empty (count -1) until the next Parse_Command_Line.
//
// CommandLineClass (case-sensitive, exact)
//   Find (switch) moves the cursor forward to the next argument that matches and returns it, or
//   null when the table is exhausted; a null switch searches again for the last one. Without
//   `exact` an argument matches when it begins with the switch.
//   Find_Value (switch) searches from the first argument and returns the switch's value (see
//   Get_Value), or null.
//   Get_Value (offset) returns the current argument from the offset on, past blanks and control
//   characters, when anything graphic remains ("-SECT3", "-SECT=3"); otherwise the next argument
//   from its first graphic character, telling so through *from_next_argument ("-SECT 3").
//
// The table is written at start-up and read afterwards; it takes no lock.

#include <cstdint>

#include "Qflib/wwstring.h"

constexpr int MAX_COMMAND_LINE_ARGUMENTS = 256;
constexpr int RESPONSE_LINE_LENGTH = 253;

int Parse_Command_Line(const char* text, const char* response_prefix);
void Free_Command_Line();

class CommandLineClass {
 public:
  CommandLineClass(bool case_sensitive = false, bool exact = false);

  const char* Find(const char* switch_text = nullptr);
  const char* Find_Value(const char* switch_text, bool* from_next_argument = nullptr);
  const char* Get_Value(int offset, bool* from_next_argument = nullptr);

 private:
  static constexpr uint8_t MODE_CASE_SENSITIVE = 1;
  static constexpr uint8_t MODE_EXACT = 2;

  bool Matches(const char* argument) const;

  int Index = -1;
  StringClass Switch;
  bool HasSwitch = false;
  uint8_t Mode : 2;
};
