#pragma once
// The spline database: named one-dimensional key curves that tune values over time, looked up by
// the CRC-32 of their name. It is loaded from a chunk file ("splines.wsd") and changed at run time by
// the server's spline messages.
//
// File: chunk 0x800 header {version 0x100, spline count, 8 reserved bytes}; chunk 0x808 string
// table; then one chunk 0x810 or 0x811 per spline (0x811 adds a description and keeps the references
// of a referencing curve as CRCs). Kinds: 1 colour triple (the splines "<name>_R", "_G", "_B"),
// 2 referencing curve (hermite, two other splines), 3 linear curve, 4 hermite curve.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/curve.h"

struct SplineRecord {
  enum : int32_t { COLOUR_TRIPLE = 1, REFERENCING = 2, LINEAR = 3, HERMITE = 4 };

  // Reports a type of 0 or above 4; kinds 2 and 4 get an empty hermite curve, 3 a linear one.
  SplineRecord(const char* name, const char* description, int32_t type);

  std::string Name;
  std::optional<std::string> Description;
  int32_t Type = -1;
  bool ComponentFlag = false;
  uint8_t FileFlag = 0;
  uint32_t Words[4] = {0, 0, 0, 0};
  std::unique_ptr<Curve1DClass> Curve;
  uint32_t FirstRef = 0;
  uint32_t SecondRef = 0;
  uint32_t RedRef = 0;
  uint32_t GreenRef = 0;
  uint32_t BlueRef = 0;
};

class SplineDatabase {
 public:
  static constexpr uint32_t CHUNK_HEADER = 0x800;
  static constexpr uint32_t CHUNK_STRINGS = 0x808;
  static constexpr uint32_t CHUNK_SPLINE = 0x810;
  static constexpr uint32_t CHUNK_SPLINE_DESCRIBED = 0x811;
  static constexpr uint32_t VERSION = 0x100;
  static constexpr uint32_t MAX_NAME_LENGTH = 128;

  explicit SplineDatabase(const char* name = nullptr);
  ~SplineDatabase();
  SplineDatabase(const SplineDatabase&) = delete;
  SplineDatabase& operator=(const SplineDatabase&) = delete;

  // Reads the file through the reading file factory. True when it was read completely and every
  // reference resolved; a failed load keeps what was read before the failure.
  bool Load(const char* file_name);
  // The same over bytes already in memory.
  bool Load_From_Memory(const char* name, const uint8_t* data, size_t size);

  // The curves of a colour triple's three components; false at the first one missing.
  bool Get_Colour_Curves(const char* name, Curve1DClass** red, Curve1DClass** green, Curve1DClass** blue);

  // Applies a spline message's payload of size bytes. Reading stops at the end of the bytes and at
  // the first refused entry (a type change or an unknown type), since the entries that follow cannot
  // be located; false then.
  bool Apply_Message(const uint8_t* bytes, size_t size);

  SplineRecord* Find(uint32_t crc) const;
  SplineRecord* Find(const char* name) const;
  size_t Count() const;
  const std::vector<std::optional<std::string>>& Get_Strings() const { return Strings; }
  const char* Get_Name() const { return Name ? Name->c_str() : nullptr; }
  bool Is_Changed() const { return Changed; }
  void Clear_Changed() { Changed = false; }

 private:
  struct Entry {
    uint32_t Key;
    std::unique_ptr<SplineRecord> Record;
  };
  void Clear();
  // Enters the record, or hands its curve to the record already there under its name's CRC.
  void Enter(std::unique_ptr<SplineRecord> record);
  bool Validate();

  std::array<std::vector<Entry>, 512> Table;
  std::vector<std::optional<std::string>> Strings;
  std::optional<std::string> Name;
  bool Changed = false;
};
