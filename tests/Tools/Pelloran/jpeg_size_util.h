#pragma once
// The size of a JPEG file as an independent decoder (libjpeg-turbo's djpeg) reads it.

#include <cstdio>
#include <cstdlib>
#include <string>

// True when djpeg can be run.
inline bool Have_Djpeg() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

// "WxH" from the header of djpeg's PNM output, or "" when djpeg cannot read the file.
inline std::string Decoded_Size(const std::string& file) {
  const std::string command = "djpeg -pnm '" + file + "' 2>/dev/null | head -c 20";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[32] = {};
  const size_t n = fread(buffer, 1, sizeof(buffer) - 1, pipe);
  pclose(pipe);
  int width = 0, height = 0;
  if (std::sscanf(std::string(buffer, n).c_str(), "P6 %d %d", &width, &height) != 2) return {};
  return std::to_string(width) + "x" + std::to_string(height);
}
