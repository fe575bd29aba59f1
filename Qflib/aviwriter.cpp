/*
 * Writes a movie file in three stages: a provisional header at opening, one chunk per frame, and
 * at closing an index followed by the header again with the real counts. Opening works out how
 * many frames fit below the size limit, and that figure later decides when a frame is refused.
 * Every byte goes through one write helper whose failure flag is sticky, so after a short write no
 * more data reaches the file and closing only releases it. The file object belongs to the factory
 * that supplied it, which is why both pointers are kept until closing.
 */
#include "Qflib/aviwriter.h"

#include <cstring>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr int INDEX_ENTRY_SIZE = 16;
constexpr int CHUNK_HEAD_SIZE = 8;
// The whole file stays below 2 GB, so that every size and offset fits the file layer's positions.
constexpr int64_t MAX_FILE_SIZE = 0x7FFFFFFF;

// Copies exactly four characters and no terminator, so the code reads in the file in its written
// order whatever the machine's byte order.
void Put_Fourcc(uint8_t* at, const char* code) { std::memcpy(at, code, 4); }

}  // namespace

AviWriterClass::~AviWriterClass() { Close(); }

bool AviWriterClass::Open(const char* file_name, int width, int height, int frames_per_second) {
  // A movie still open is finished first, and its result is not passed on.
  Close();
  Name = file_name != nullptr ? file_name : "";
  if (width < 1 || width > MAX_DIMENSION || height < 1 || height > MAX_DIMENSION || frames_per_second < 1 ||
      frames_per_second > 1000) {
    DEBUG_WARN("avi", "\"%s\": a movie of %d by %d at %d frames per second cannot be written", Name.c_str(), width,
               height, frames_per_second);
    return false;
  }
  // Worked out in 64 bits, because the largest permitted frame is 98304 * 32767 = 3221127168
  // bytes, more than an int holds. Passing the check below also means that Frame_Size() fits an
  // int and that at least one frame fits.
  const int64_t per_frame = int64_t(Row_Size(width)) * height + CHUNK_HEAD_SIZE + INDEX_ENTRY_SIZE;
  const int64_t room = MAX_FILE_SIZE - HEADER_SIZE - CHUNK_HEAD_SIZE;
  if (per_frame > room) {
    DEBUG_WARN("avi", "\"%s\": frames of %d by %d are too large", Name.c_str(), width, height);
    return false;
  }
  FileFactoryClass* factory = TheWritingFileFactory;
  FileClass* file = factory != nullptr && file_name != nullptr ? factory->Get_File(file_name) : nullptr;
  if (file == nullptr) {
    DEBUG_WARN("avi", "no file \"%s\" to write the movie to", Name.c_str());
    return false;
  }
  if (!file->Open(FileClass::WRITE)) {
    DEBUG_WARN("avi", "\"%s\" could not be opened for writing", Name.c_str());
    // File is still null here, so Close would not give the file back; it has to be returned at
    // this point.
    factory->Return_File(file);
    return false;
  }
  File = file;
  Factory = factory;
  Width = width;
  Height = height;
  Rate = frames_per_second;
  Frames = 0;
  // Each frame is charged for its chunk head and its index entry as well. At 640 by 480 that is
  // 921600 + 8 + 16 bytes, so 2147483415 / 921624 gives 2330 frames.
  MaxFrames = int(room / per_frame);
  Failed = false;
  FullReported = false;
  uint8_t header[HEADER_SIZE];
  Encode_Header(header);
  if (Write_All(header, HEADER_SIZE)) return true;
  // Write_All has set Failed by now, so this Close skips index and header and just releases the
  // file.
  Close();
  return false;
}

bool AviWriterClass::Write_All(const void* data, int size) {
  if (Failed) return false;
  if (File->Write(data, size) != size) {
    DEBUG_WARN("avi", "\"%s\" could not be written whole; the movie is given up", Name.c_str());
    Failed = true;
  }
  return !Failed;
}

bool AviWriterClass::Write_Frame(const uint8_t* frame) {
  if (File == nullptr || Failed || frame == nullptr) return false;
  if (Frames >= MaxFrames) {
    // A full movie is not a failed one: Failed stays false, and Close still writes the index for
    // the frames accepted so far. The flag keeps the warning to one per movie.
    if (!FullReported) DEBUG_WARN("avi", "\"%s\" is full after %d frames; later frames are dropped", Name.c_str(), Frames);
    FullReported = true;
    return false;
  }
  uint8_t head[CHUNK_HEAD_SIZE];
  Put_Fourcc(head, "00db");
  bytes::Put_LE32(head + 4, uint32_t(Frame_Size()));
  if (!Write_All(head, CHUNK_HEAD_SIZE) || !Write_All(frame, Frame_Size())) return false;
  // Counted only once head and pixels are both written, because the index and the header sizes are
  // derived from this number.
  ++Frames;
  return true;
}

bool AviWriterClass::Close() {
  if (File == nullptr) return false;
  if (!Failed) {
    // The index: one key frame entry per frame, its offset counted from the "movi" word.
    std::vector<uint8_t> index(size_t(CHUNK_HEAD_SIZE) + size_t(Frames) * INDEX_ENTRY_SIZE);
    Put_Fourcc(index.data(), "idx1");
    bytes::Put_LE32(index.data() + 4, uint32_t(Frames) * INDEX_ENTRY_SIZE);
    const uint32_t step = uint32_t(CHUNK_HEAD_SIZE + Frame_Size());
    for (int i = 0; i < Frames; ++i) {
      uint8_t* entry = index.data() + CHUNK_HEAD_SIZE + size_t(i) * INDEX_ENTRY_SIZE;
      Put_Fourcc(entry, "00db");
      bytes::Put_LE32(entry + 4, KEY_FRAME);
      // Offsets start at 4 because the "movi" word itself is counted. For 2 by 2 pixels a frame is
      // 16 bytes and the step 24, giving 4, 28, 52.
      bytes::Put_LE32(entry + 8, 4 + uint32_t(i) * step);
      bytes::Put_LE32(entry + 12, uint32_t(Frame_Size()));
    }
    // The index has to go out before the seek, while the file position is still just behind the
    // last frame.
    if (Write_All(index.data(), int(index.size()))) {
      uint8_t header[HEADER_SIZE];
      Encode_Header(header);
      if (File->Seek(0, FileClass::SEEK_FROM_START) != 0) {
        DEBUG_WARN("avi", "\"%s\": could not go back to the header", Name.c_str());
        Failed = true;
      } else {
        Write_All(header, HEADER_SIZE);
      }
    }
  }
  File->Close();
  Factory->Return_File(File);
  File = nullptr;
  Factory = nullptr;
  return !Failed;
}

void AviWriterClass::Encode_Header(uint8_t (&out)[HEADER_SIZE]) const {
  std::memset(out, 0, sizeof(out));
  const uint32_t frame_size = uint32_t(Frame_Size());
  const uint32_t movi_size = 4 + uint32_t(Frames) * (CHUNK_HEAD_SIZE + frame_size);
  // Everything after the first 8 bytes of the file. Three frames of 16 bytes give 216 + 72 + 8 +
  // 48 = 344, for a file of 352 bytes.
  const uint32_t riff_size =
      HEADER_SIZE - 8 + uint32_t(Frames) * (CHUNK_HEAD_SIZE + frame_size) + CHUNK_HEAD_SIZE + uint32_t(Frames) * INDEX_ENTRY_SIZE;
  const uint64_t bytes_per_second = uint64_t(frame_size) * uint32_t(Rate);

  Put_Fourcc(out + 0, "RIFF");
  bytes::Put_LE32(out + 4, riff_size);
  Put_Fourcc(out + 8, "AVI ");
  Put_Fourcc(out + 12, "LIST");
  // 4 for the "hdrl" word, 64 for the avih chunk with its head and 124 for the stream list with
  // its head; the frame list therefore starts at 20 + 192 = 212.
  bytes::Put_LE32(out + 16, 192);
  Put_Fourcc(out + 20, "hdrl");

  Put_Fourcc(out + 24, "avih");
  bytes::Put_LE32(out + 28, 56);
  bytes::Put_LE32(out + 32, uint32_t(1000000 / Rate));
  // Held at the 32-bit maximum instead of wrapping: 1920 by 1080 at 1000 frames per second would
  // need 6220800000.
  bytes::Put_LE32(out + 36, bytes_per_second > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes_per_second));
  bytes::Put_LE32(out + 40, 0);
  bytes::Put_LE32(out + 44, AVIF_HASINDEX);
  bytes::Put_LE32(out + 48, uint32_t(Frames));
  bytes::Put_LE32(out + 52, 0);
  bytes::Put_LE32(out + 56, 1);
  bytes::Put_LE32(out + 60, frame_size);
  bytes::Put_LE32(out + 64, uint32_t(Width));
  bytes::Put_LE32(out + 68, uint32_t(Height));
  // 72..87: reserved, zero.

  Put_Fourcc(out + 88, "LIST");
  bytes::Put_LE32(out + 92, 116);
  Put_Fourcc(out + 96, "strl");
  Put_Fourcc(out + 100, "strh");
  bytes::Put_LE32(out + 104, 56);
  Put_Fourcc(out + 108, "vids");
  Put_Fourcc(out + 112, "DIB ");
  bytes::Put_LE32(out + 116, 0);   // flags
  bytes::Put_LE16(out + 120, 0);   // priority
  bytes::Put_LE16(out + 122, 0);   // language
  bytes::Put_LE32(out + 124, 0);   // initial frames
  bytes::Put_LE32(out + 128, 1);   // scale
  bytes::Put_LE32(out + 132, uint32_t(Rate));
  bytes::Put_LE32(out + 136, 0);   // start
  bytes::Put_LE32(out + 140, uint32_t(Frames));
  bytes::Put_LE32(out + 144, frame_size);
  bytes::Put_LE32(out + 148, 0xFFFFFFFFu);  // quality: default
  bytes::Put_LE32(out + 152, 0);   // sample size: one frame per chunk
  bytes::Put_LE16(out + 156, 0);
  bytes::Put_LE16(out + 158, 0);
  bytes::Put_LE16(out + 160, uint16_t(Width));
  bytes::Put_LE16(out + 162, uint16_t(Height));

  Put_Fourcc(out + 164, "strf");
  bytes::Put_LE32(out + 168, 40);
  bytes::Put_LE32(out + 172, 40);
  bytes::Put_LE32(out + 176, uint32_t(Width));
  bytes::Put_LE32(out + 180, uint32_t(Height));
  bytes::Put_LE16(out + 184, 1);
  bytes::Put_LE16(out + 186, 24);
  bytes::Put_LE32(out + 188, 0);   // no compression
  bytes::Put_LE32(out + 192, frame_size);
  // 196..211: resolution and colour counts, zero.

  Put_Fourcc(out + 212, "LIST");
  bytes::Put_LE32(out + 216, movi_size);
  Put_Fourcc(out + 220, "movi");
}
