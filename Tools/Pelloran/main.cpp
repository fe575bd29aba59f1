// The creator program: "Pelloran [-W] [@responsefile] ...", run in the folder that holds its data.
#include <string>

#include "Tools/Pelloran/pelloran_app.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int n = 1; n < argc; ++n) {
    if (n > 1) command_line += ' ';
    const std::string argument = argv[n];
    if (argument.find_first_of(" \t") != std::string::npos) command_line += '"' + argument + '"';
    else command_line += argument;
  }
  Hide_Password_Argument(argc, argv);
  return Exit_Status_Of_Entry(Pelloran_Entry(command_line.c_str()));
}
