// The command line: the input as a response file named by "@", and as the command-line text itself;
// the table then searched by switches.

#include <string>

#include "Qflib/cmdline.h"
#include "fuzz/fuzz_support.h"

namespace {

void Search() {
  for (bool exact : {false, true}) {
    CommandLineClass line(false, exact);
    int found = 0;
    while (line.Find("-") != nullptr && found < 300) ++found;
    FUZZ_CHECK(found <= MAX_COMMAND_LINE_ARGUMENTS);
    bool next = false;
    line.Find_Value("-SECT", &next);
    line.Find_Value("@", &next);
    CommandLineClass any(true, false);
    if (any.Find("") != nullptr) {
      any.Get_Value(0, &next);
      any.Get_Value(3, &next);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Scratch_File("args.rsp");
  if (!fuzz::Write_File(path, data, size)) return 0;

  const int from_file = Parse_Command_Line(("program -first @" + path + " \"-last value\"").c_str(), "@");
  FUZZ_CHECK(from_file >= 0 && from_file <= MAX_COMMAND_LINE_ARGUMENTS);
  Search();
  Free_Command_Line();

  // The text as typed, without response files (it could name any file of the machine).
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int from_text = Parse_Command_Line(text.c_str(), nullptr);
  FUZZ_CHECK(from_text >= 0 && from_text <= MAX_COMMAND_LINE_ARGUMENTS);
  Search();
  Free_Command_Line();
  return 0;
}
