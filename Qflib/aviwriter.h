#pragma once
// AviWriterClass: writes an uncompressed AVI movie (one video stream of 24-bit frames) through the
// writing file factory.
//
// File layout (RIFF, every number little-endian):
//   "RIFF" size "AVI "
//     "LIST" size "hdrl"
//       "avih" 56: microseconds per frame, bytes per second, 0, flags (has index), frames, 0,
//                  streams 1, suggested buffer (frame size), width, height, 4 reserved words
//       "LIST" size "strl"
//         "strh" 56: "vids" "DIB ", flags 0, priority 0, language 0, initial frames 0, scale 1,
//                    rate (frames per second), start 0, length (frames), suggested buffer,
//                    quality 0xFFFFFFFF, sample size 0, frame rectangle (0, 0, width, height; 16-bit)
//         "strf" 40: the bitmap header: 40, width, height (positive: rows bottom-up), planes 1,
//                    24 bits, no compression, image size (frame size), 0, 0, 0, 0
//     "LIST" size "movi"
//       "00db" frame size, frame bytes       (once per frame)
//     "idx1" 16 * frames: "00db", key frame flag 0x10, offset from the "movi" word, frame size
//
// A frame is height rows of Row_Size bytes, the bottom row first, pixels blue, green, red; each row
// is padded with zero bytes to a multiple of 4, as bitmap rows are.
//
// The header is written at Open with no frames and written again by Close with the counts, after
// the index. The writing factory's disk files put the bytes under a temporary name and rename them
// into place at Close; a write that comes up short drops them, so a failed movie leaves no partial
// file. Failures are reported: a failed open or write, and a frame beyond the 2 GB a RIFF file of
// this writer holds (the frame is refused; the movie so far is kept).

#include <cstdint>
#include <string>

class FileClass;
class FileFactoryClass;

class AviWriterClass {
 public:
  static constexpr int HEADER_SIZE = 224;  // every byte before the first frame chunk
  static constexpr uint32_t KEY_FRAME = 0x10;
  static constexpr int MAX_DIMENSION = 32767;

  AviWriterClass() = default;
  ~AviWriterClass();
  AviWriterClass(const AviWriterClass&) = delete;
  AviWriterClass& operator=(const AviWriterClass&) = delete;

  // Opens the named file for a movie of frames of the given size; false, reported, when the size or
  // rate is out of range (1..32767 pixels, 1..1000 frames per second) or the file does not open.
  bool Open(const char* file_name, int width, int height, int frames_per_second);
  // Appends one frame of Frame_Size() bytes; false, reported, when it could not be written whole
  // (the movie is then given up: later frames are refused) or would pass the size limit.
  bool Write_Frame(const uint8_t* frame);
  // Writes the index and the final header and closes the file; true when every byte was written.
  // Does nothing (false) when no movie is open.
  bool Close();

  bool Is_Open() const { return File != nullptr; }
  bool Has_Failed() const { return Failed; }
  int Get_Width() const { return Width; }
  int Get_Height() const { return Height; }
  int Get_Frame_Count() const { return Frames; }
  int Row_Size() const { return Row_Size(Width); }
  int Frame_Size() const { return Row_Size() * Height; }
  static int Row_Size(int width) { return (width * 3 + 3) & ~3; }

 private:
  bool Write_All(const void* data, int size);
  void Encode_Header(uint8_t (&out)[HEADER_SIZE]) const;

  FileClass* File = nullptr;
  FileFactoryClass* Factory = nullptr;
  int Width = 0;
  int Height = 0;
  int Rate = 0;
  int Frames = 0;
  int MaxFrames = 0;
  bool Failed = false;
  bool FullReported = false;
  std::string Name;
};
