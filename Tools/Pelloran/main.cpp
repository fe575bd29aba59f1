// The creator program: "Pelloran [-W] [@responsefile] ...", run in the folder that holds its data.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/Pelloran/pelloran_app.h"

namespace {

// The switches the program reads.
constexpr const char* USAGE =
    "Usage: Pelloran [switches] [@file]\n"
    "Designs characters and starships in an 800 by 600 window. Start it in the folder that holds its\n"
    "Data folder (scripts/run.sh does this for the sample data).\n"
    "\n"
    "  -W                    in a window instead of the full screen\n"
    "  -NOCLASSRESTRICTIONS  every class can be chosen\n"
    "  -NOAUDIO              no sound\n"
    "  -FONTDUMP             writes the fonts' measures to fontdump.ini\n"
    "  -DEBUG                debug output as well (also: TESSIVAL_DEBUG=1 in the environment)\n"
    "  @file                 reads further switches from the file\n"
    "  --help                shows this and stops\n"
    "\n"
    "Switches are not case-sensitive. Errors and warnings go to standard error and to the log\n"
    "$XDG_STATE_HOME/tessival/pelloran.log (~/.local/state/tessival/pelloran.log when it is not set).\n";

}  // namespace

// Joins the arguments back into one string, since Pelloran_Entry parses a single command line. A
// help switch at any position prints the usage and returns before anything is started.
int main(int argc, char** argv) {
  std::string command_line;
  for (int n = 1; n < argc; ++n) {
    const std::string argument = argv[n];
    if (argument == "--help" || argument == "-h" || argument == "-?") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (n > 1) command_line += ' ';
    // Quotes keep an argument with blanks in one piece: -W and "@my file" become -W "@my file".
    if (argument.find_first_of(" \t") != std::string::npos) command_line += '"' + argument + '"';
    else command_line += argument;
  }
  // Comes after the joining because it overwrites argv in place; the joined copy keeps the
  // password for the parser.
  Hide_Password_Argument(argc, argv);
  const int status = Exit_Status_Of_Entry(Pelloran_Entry(command_line.c_str()));
  if (Sound_Device_Left_Waiting()) {
    // Everything of the program's own is closed and written by now.
    std::fflush(nullptr);
    // Ends the process without running static destructors or exit handlers while sound threads
    // still wait on the device. It need not flush open streams, hence the fflush before it.
    std::_Exit(status);
  }
  return status;
}
