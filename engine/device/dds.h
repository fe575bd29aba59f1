#pragma once
// DDSReaderClass: reads the DXT-compressed levels of a DDS file. It parses the header, keeps the
// levels below a texture reduction except the two smallest, reads their bytes and copies any kept
// level into memory: as it is, with its block colours hue-shifted, or decoded into an uncompressed
// format. No device call, except Copy_Level_To_Surface, which locks the surface it is given.
//
// The name's last three characters are replaced by "dds" whatever the extension was. Every size the
// header gives is checked: a header whose sizes do not fit leaves the reader invalid, and level data
// shorter than the kept levels need makes Load fail, so no copy reads past what the file held.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/device/formatconv.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class DDSReaderClass {
 public:
  static constexpr int HEADER_SIZE = 128;      // magic and the surface description
  static constexpr int DESCRIPTION_SIZE = 124;

  DDSReaderClass(const char* name, unsigned reduction);

  bool Is_Valid() const { return !LevelSizes.empty(); }
  bool Load();
  bool Is_Loaded() const { return Loaded; }

  // The first kept level's width or height shifted right by the level, never below 4.
  unsigned Get_Width(unsigned level) const;
  unsigned Get_Height(unsigned level) const;
  unsigned Get_Full_Width() const { return FullWidth; }
  unsigned Get_Full_Height() const { return FullHeight; }
  unsigned Get_Level_Count() const { return LevelCount; }
  unsigned Get_Reduction() const { return Reduction; }
  uint32_t Get_Date_Time() const { return DateTime; }
  TextureFormat Get_Format() const { return Format; }
  unsigned Get_Level_Size(unsigned level) const { return level < LevelCount ? LevelSizes[level] : 0; }
  unsigned Get_Level_Offset(unsigned level) const { return level < LevelCount ? LevelOffsets[level] : 0; }
  const std::string& Get_Name() const { return Name; }
  const uint8_t* Get_Level_Data() const { return Data.empty() ? nullptr : Data.data(); }
  size_t Get_Data_Size() const { return Data.size(); }

  // Writes kept level `level` into memory of the given format and size (which must be the level's
  // size; any other size writes nothing). Same format: the bytes as they are (block colours shifted
  // when a shift is present); DXT1 into DXT2: opaque explicit-alpha blocks; else decoded.
  void Copy_Level(unsigned level, TextureFormat format, unsigned width, unsigned height, uint8_t* dst, int pitch,
                  const Vector3& shift) const;
  void Copy_Level_To_Surface(unsigned level, IDirect3DSurface8* surface, const Vector3& shift) const;

  // Decodes the 4 x 4 block at texel (x, y) of a kept level into the destination at (x, y).
  void Decode_DXT_Block(uint8_t* dst, int pitch, TextureFormat format, unsigned level, unsigned x, unsigned y,
                        const Vector3& shift) const;

  // Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT2 to DXT5, 1 for anything else.
  static unsigned Block_Size(TextureFormat format);
  // Bytes of level i of the file (0 = full size): its 4 x 4 blocks, a side below 4 counting as one
  // block. For square pictures this is a quarter of the level above down to one block.
  uint64_t File_Level_Size(unsigned i) const;

 private:
  const uint8_t* Level_Bytes(unsigned level, size_t need) const;

  unsigned Width = 0, Height = 0;
  unsigned FullWidth = 0, FullHeight = 0;
  unsigned LevelCount = 0;
  uint32_t DateTime = 0;
  unsigned Reduction = 0;
  std::vector<uint8_t> Data;
  bool Loaded = false;
  TextureFormat Format = TF_UNKNOWN;
  std::vector<unsigned> LevelSizes;
  std::vector<unsigned> LevelOffsets;
  uint8_t Description[DESCRIPTION_SIZE] = {};
  std::string Name;
};
