/*
 * Works in two steps: the constructor reads only the header and works out which levels are kept,
 * with each one's size and its offset from the first kept level, and Load later reads the level
 * bytes into one buffer. The copy and decode methods then find their source through Level_Bytes,
 * which yields null until Load has succeeded. An empty size list is what marks a reader as
 * invalid, so the constructor fills that list last. Both steps open the file by name and close it
 * again, so no handle is held between them.
 */
#include "engine/device/dds.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Qflib/ffactory.h"
#include "base/report/debug_report.h"
#include "engine/device/pixelconv.h"
#include "platform/kernel/byte_order.h"

namespace {

// Offsets inside the 124-byte description (after the 4-byte magic).
constexpr int DESC_SIZE = 0;
constexpr int DESC_HEIGHT = 8;
constexpr int DESC_WIDTH = 12;
constexpr int DESC_MIP_COUNT = 24;
constexpr int DESC_FOURCC = 80;

// Halves the longer side until it reaches 1: a 256x64 picture gives 9 levels.
unsigned Chain_Length(unsigned width, unsigned height) {
  unsigned side = std::max(width, height), levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace

unsigned DDSReaderClass::Block_Size(TextureFormat format) {
  if (format == TF_DXT1) return 8;
  if (format >= TF_DXT2 && format <= TF_DXT5) return 16;
  return 1;
}

// Each early return leaves LevelSizes empty, so Is_Valid stays false.
DDSReaderClass::DDSReaderClass(const char* name, unsigned reduction) : Reduction(reduction) {
  if (!name) return;
  Name = name;
  // "tank.tga" becomes "tank.dds"; a name shorter than three characters is left as it is.
  if (Name.size() >= 3) Name.replace(Name.size() - 3, 3, "dds");
  if (!TheFileFactory) return;
  FileClass* file = TheFileFactory->Get_File(Name.c_str());
  if (!file) return;
  if (!file->Is_Available() || !file->Open(FileClass::READ)) {
    TheFileFactory->Return_File(file);
    return;
  }
  DateTime = file->Get_Date_Time();
  uint8_t header[HEADER_SIZE];
  const int got = file->Read(header, HEADER_SIZE);
  file->Close();
  TheFileFactory->Return_File(file);
  if (got != HEADER_SIZE || bytes::Get_LE32(header + 4 + DESC_SIZE) != uint32_t(DESCRIPTION_SIZE)) return;
  std::memcpy(Description, header + 4, DESCRIPTION_SIZE);

  FullHeight = bytes::Get_LE32(Description + DESC_HEIGHT);
  FullWidth = bytes::Get_LE32(Description + DESC_WIDTH);
  Format = D3DFormat_To_Texture_Format(D3DFORMAT(bytes::Get_LE32(Description + DESC_FOURCC)));
  // Needs FullWidth, FullHeight and Format, so it must follow all three assignments.
  const uint64_t full_size = File_Level_Size(0);
  // Nothing larger than a file can hold, and no level count beyond the size's own chain.
  if (REPORT_IF(FullWidth == 0 || FullHeight == 0 || full_size > uint64_t(INT_MAX))) return;
  unsigned count = bytes::Get_LE32(Description + DESC_MIP_COUNT);
  // A count of at least 1 keeps the subtractions below from wrapping.
  if (count == 0) count = 1;
  const unsigned chain = Chain_Length(FullWidth, FullHeight);
  if (count > chain) {
    DEBUG_WARN("dds", "%s: %u levels for a %ux%u picture; %u used", Name.c_str(), count, FullWidth, FullHeight, chain);
    count = chain;
  }

  // For a 256x256 picture with 9 levels and a reduction of 1, 8 levels remain and dropping the two
  // smallest leaves 6, from 128x128 down to 4x4.
  if (Reduction < count) {
    count -= Reduction;
  } else {
    // The reduction is written back because Load uses it to work out how many bytes to skip.
    Reduction = count - 1;
    count = 1;
  }
  count = count > 2 ? count - 2 : 1;

  Width = FullWidth >> Reduction;
  Height = FullHeight >> Reduction;
  LevelCount = count;
  LevelSizes.resize(count);
  LevelOffsets.resize(count);
  // For 128x128 DXT1 the sizes run 8192, 2048, 512 and the offsets 0, 8192, 10240.
  uint64_t offset = 0;
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t size = File_Level_Size(Reduction + i);
    LevelSizes[i] = unsigned(size);
    LevelOffsets[i] = unsigned(offset);
    offset += size;
  }
}

// Shifting a 32-bit value by 32 or more is undefined, hence the test on i. A 20x12 DXT5 level has
// 5 x 3 blocks, 240 bytes.
uint64_t DDSReaderClass::File_Level_Size(unsigned i) const {
  const uint64_t w = i < 32 ? std::max(FullWidth >> i, 1u) : 1, h = i < 32 ? std::max(FullHeight >> i, 1u) : 1;
  return ((w + 3) / 4) * ((h + 3) / 4) * Block_Size(Format);
}

unsigned DDSReaderClass::Get_Width(unsigned level) const {
  return std::max(level < 32 ? Width >> level : 0u, 4u);
}

unsigned DDSReaderClass::Get_Height(unsigned level) const {
  return std::max(level < 32 ? Height >> level : 0u, 4u);
}

// Returns true only for the call that reads the data; once loaded, a further call returns false
// and keeps the buffer.
bool DDSReaderClass::Load() {
  if (Loaded || !Is_Valid() || !TheFileFactory) return false;
  FileClass* file = TheFileFactory->Get_File(Name.c_str());
  if (!file) return false;
  if (!file->Open(FileClass::READ)) {
    TheFileFactory->Return_File(file);
    return false;
  }
  bool ok = true;
  // Signed, so a file shorter than its header and skipped levels goes negative and is caught
  // below.
  int64_t size = int64_t(file->Size()) - HEADER_SIZE;
  uint64_t skipped = 0;
  for (unsigned i = 0; i < Reduction; ++i) skipped += File_Level_Size(i);
  size -= int64_t(skipped);
  const uint64_t needed = uint64_t(LevelOffsets.back()) + LevelSizes.back();
  if (size <= 0 || uint64_t(size) < needed) {
    DEBUG_WARN("dds", "%s: %lld bytes of levels where %llu are needed", Name.c_str(), (long long)size,
               (unsigned long long)needed);
    ok = false;
  } else {
    // Takes everything up to the end of the file, so the dropped small levels can be in the buffer
    // too, after the kept ones.
    Data.resize(size_t(size));
    const int at = int(HEADER_SIZE + skipped);
    ok = file->Seek(at, FileClass::SEEK_FROM_START) == at && file->Read(Data.data(), int(size)) == int(size);
    if (!ok) Data.clear();
  }
  file->Close();
  TheFileFactory->Return_File(file);
  Loaded = ok;
  return ok;
}

const uint8_t* DDSReaderClass::Level_Bytes(unsigned level, size_t need) const {
  if (level >= LevelCount || Data.empty()) return nullptr;
  const size_t offset = LevelOffsets[level];
  // Compares by subtraction, so a large need cannot overflow a sum.
  if (offset > Data.size() || Data.size() - offset < need) return nullptr;
  return Data.data() + offset;
}

void DDSReaderClass::Copy_Level(unsigned level, TextureFormat format, unsigned width, unsigned height, uint8_t* dst,
                                int pitch, const Vector3& shift) const {
  if (!dst || level >= LevelCount || Data.empty()) return;
  const unsigned lw = Get_Width(level), lh = Get_Height(level);
  if (width != lw || height != lh) return;
  const unsigned block = Block_Size(Format);
  const size_t blocks = size_t(lw / 4) * (lh / 4);
  const bool shifted = Has_HSV_Shift(shift);

  // Blocks are copied back to back here and in the DXT1 to DXT2 case; pitch serves only the
  // decoded path.
  if (format == Format) {
    const size_t size = LevelSizes[level];
    const uint8_t* src = Level_Bytes(level, size);
    if (REPORT_IF(!src)) return;
    std::memcpy(dst, src, size);
    if (shifted && (Format == TF_DXT1 || Format == TF_DXT5)) {
      // A DXT5 block holds 8 bytes of alpha before its colours; a DXT1 block starts with them.
      const size_t colour = Format == TF_DXT5 ? 8 : 0;
      for (size_t i = 0; i + 1 <= size / block; ++i) Shift_DXT_Color_Block(dst + i * block + colour, shift);
    }
    return;
  }

  const uint8_t* src = Level_Bytes(level, blocks * block);
  if (REPORT_IF(!src)) return;
  if (Format == TF_DXT1 && format == TF_DXT2) {
    for (size_t i = 0; i < blocks; ++i) {
      // Eight bytes of 0xFF are sixteen 4-bit alphas at full opacity. Source block 2, at byte 16,
      // lands at byte 32, with its colours at 40.
      std::memset(dst + i * 16, 0xFF, 8);
      std::memcpy(dst + i * 16 + 8, src + i * 8, 8);
      if (shifted) Shift_DXT_Color_Block(dst + i * 16 + 8, shift);
    }
    return;
  }
  for (unsigned y = 0; y < lh; y += 4)
    for (unsigned x = 0; x < lw; x += 4)
      ::Decode_DXT_Block(src + (size_t(lw / 4) * (y / 4) + x / 4) * block, Format, dst, pitch, format, x, y, width,
                         height, shift);
}

void DDSReaderClass::Decode_DXT_Block(uint8_t* dst, int pitch, TextureFormat format, unsigned level, unsigned x,
                                      unsigned y, const Vector3& shift) const {
  const unsigned lw = Get_Width(level), lh = Get_Height(level);
  if (x >= lw || y >= lh) return;
  const unsigned block = Block_Size(Format);
  const size_t index = size_t(lw / 4) * (y / 4) + x / 4;
  // Asks only for the bytes up to the end of this block: in a level 16 texels wide, (8, 4) is
  // block 6.
  const uint8_t* src = Level_Bytes(level, (index + 1) * block);
  if (!src) return;
  ::Decode_DXT_Block(src + index * block, Format, dst, pitch, format, x, y, lw, lh, shift);
}

void DDSReaderClass::Copy_Level_To_Surface(unsigned level, IDirect3DSurface8* surface, const Vector3& shift) const {
  if (!surface) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc))) return;
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return;
  // A surface whose size differs from the level's is left unwritten, but is still unlocked below.
  Copy_Level(level, D3DFormat_To_Texture_Format(desc.Format), desc.Width, desc.Height,
             static_cast<uint8_t*>(locked.pBits), locked.Pitch, shift);
  surface->UnlockRect();
}
