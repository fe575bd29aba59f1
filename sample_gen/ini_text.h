#pragma once
// INI files of the sample set, written by the project's own INI class: sections and keys in the order
// they are put, "key=value" lines ended by CR LF.

#include <string>

#include "Qflib/ini.h"
#include "sample_gen/byte_writer.h"

class IniText {
 public:
  IniText() = default;
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  // Values must not be empty nor begin or end with blanks: the reader trims them.
  IniText& Put(const std::string& section, const std::string& key, const std::string& value);
  IniText& Put(const std::string& section, const std::string& key, int value);
  // "%f" as the project's readers expect floats.
  IniText& Put_Float(const std::string& section, const std::string& key, float value);
  IniText& Put_Floats(const std::string& section, const std::string& key, std::initializer_list<float> values);
  bool Has_Section(const std::string& section) const { return Ini.Find_Section(section.c_str()) != nullptr; }

  // The file's bytes; empty when a value was refused (see Error).
  ByteVector Bytes();
  const std::string& Error() const { return Problem; }

 private:
  INIClass Ini;
  std::string Problem;
};
