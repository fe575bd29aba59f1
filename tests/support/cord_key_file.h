#pragma once
// The scripted peer's RSA key (tests/data/net/peer_rsa_key.txt) in the private-key file form that a
// reliable-UDP server reads: the SSH protocol 1 file, version 1.1, private part not enciphered.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cordkey {

using Bytes = std::vector<uint8_t>;

inline std::string Key_Text_Path() { return std::string(TESS_TEST_DATA) + "/net/peer_rsa_key.txt"; }

// "name = hex" lines: each number's big-endian bytes without leading zeros.
inline std::map<std::string, Bytes> Read_Hex_Fields(const std::string& path) {
  std::map<std::string, Bytes> fields;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name, hex;
    for (char ch : line.substr(0, equals))
      if (std::isspace(static_cast<unsigned char>(ch)) == 0) name += ch;
    for (char ch : line.substr(equals + 1))
      if (std::isxdigit(static_cast<unsigned char>(ch)) != 0) hex += ch;
    if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    while (!bytes.empty() && bytes.front() == 0) bytes.erase(bytes.begin());
    fields[name] = bytes;
  }
  return fields;
}

inline void Put_Number(Bytes& out, const Bytes& number) {
  int bits = static_cast<int>(number.size()) * 8;
  if (!number.empty())
    for (uint8_t top = number.front(); (top & 0x80) == 0 && bits > 0; top = static_cast<uint8_t>(top << 1)) --bits;
  out.push_back(static_cast<uint8_t>(bits >> 8));
  out.push_back(static_cast<uint8_t>(bits));
  out.insert(out.end(), number.begin(), number.end());
}

inline void Put_Word(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The file for the given numbers (u, the CRT coefficient, is written as 1: readers drop it).
inline Bytes Key_File_Bytes(const std::map<std::string, Bytes>& f, uint8_t cipher = 0,
                            const std::string& comment = "scripted peer") {
  static const char id[] = "SSH PRIVATE KEY FILE FORMAT 1.1\n";
  Bytes out(id, id + sizeof id);  // with the terminating zero byte
  out.push_back(cipher);
  Put_Word(out, 0);
  Put_Word(out, static_cast<uint32_t>(f.at("n").size() * 8));
  Put_Number(out, f.at("n"));
  Put_Number(out, f.at("e"));
  Put_Word(out, static_cast<uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  out.insert(out.end(), {0x5A, 0xA5, 0x5A, 0xA5});
  Put_Number(out, f.at("d"));
  Put_Number(out, Bytes{1});
  Put_Number(out, f.at("p"));
  Put_Number(out, f.at("q"));
  return out;
}

inline Bytes Test_Key_File_Bytes() { return Key_File_Bytes(Read_Hex_Fields(Key_Text_Path())); }

inline bool Write_File(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace cordkey
