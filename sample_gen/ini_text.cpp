/*
 * Gathers entries in an INI object and turns them into bytes. Numbers become text first and go
 * through the string form of Put, so one check covers all of them. The first refused entry is kept
 * in Problem; later calls still work, but Bytes then returns nothing.
 */
#include "sample_gen/ini_text.h"

#include <cstdio>

#include "Qflib/bytesource.h"

namespace {

// Collects what the INI class writes.
class VectorSinkClass : public DataSinkClass {
 public:
  int Put(const void* buffer, int length) override {
    if (buffer == nullptr || length <= 0) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    Data.insert(Data.end(), p, p + length);
    return length;
  }
  ByteVector Data;
};

// Codes up to 32 at either end, blanks and control characters alike, fail the test, and so does an
// empty string.
bool Trimmed(const std::string& s) {
  return !s.empty() && static_cast<unsigned char>(s.front()) > 32 && static_cast<unsigned char>(s.back()) > 32;
}

}  // namespace

IniText& IniText::Put(const std::string& section, const std::string& key, const std::string& value) {
  if (!Trimmed(section) || !Trimmed(key) || !Trimmed(value) || key.find('=') != std::string::npos ||
      value.find(';') != std::string::npos) {
    if (Problem.empty()) Problem = "INI entry [" + section + "] " + key + "=" + value + " would not read back";
    return *this;
  }
  Ini.Put_String(section.c_str(), key.c_str(), value.c_str());
  return *this;
}

IniText& IniText::Put(const std::string& section, const std::string& key, int value) {
  return Put(section, key, std::to_string(value));
}

IniText& IniText::Put_Float(const std::string& section, const std::string& key, float value) {
  return Put_Floats(section, key, {value});
}

// The values 1 and 0.5 give "1.000000,0.500000". An empty list gives empty text, which Put
// refuses.
IniText& IniText::Put_Floats(const std::string& section, const std::string& key, std::initializer_list<float> values) {
  std::string text;
  for (float v : values) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    if (!text.empty()) text += ',';
    text += buf;
  }
  return Put(section, key, text);
}

ByteVector IniText::Bytes() {
  if (!Problem.empty()) return {};
  VectorSinkClass sink;
  Ini.Save_To(sink);
  return std::move(sink.Data);
}
