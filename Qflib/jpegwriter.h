#pragma once
// JpegWriterClass: writes a 24-bit picture as a baseline sequential JPEG file.
//
// Fixed choices: no chroma subsampling (every component sampled 1x1), the standard quantisation
// tables (ITU T.81 K.1) with every value divided by 8, the standard Huffman tables (K.3), and one
// scan per colour component (Y, then Cb, then Cr).
//
// Colour conversion is in 15-bit fixed point, rounded to the nearest level. The forward DCT is the
// separable fast transform of Arai, Agui and Nakajima in single precision (five multiplications per
// eight-point pass), its output scale folded into the quantisation, which rounds to the nearest
// step, halves away from zero. A block whose last coefficients are zero ends with end-of-block at
// once. Every implementation gives the same bytes.
//
// Pixels: 3 bytes each in the order red, green, blue; the first row in memory is the top row of the
// picture; rows are pitch bytes apart. Width and height are rounded down to multiples of 8 (the
// pixels beyond are not written); a dimension below 8 gives a file whose frame header states 0 for
// it and whose scans are empty.
//
// Write_File goes through the writing file factory, which writes the whole file under a temporary
// name and renames it into place: a failed write leaves no partial file. It returns false, with a
// report, when the factory gives no file, the file cannot be opened or the write comes up short,
// and when the picture is larger than a JPEG frame can state (65535 pixels either way).

#include <cstdint>
#include <vector>

class JpegWriterClass {
 public:
  static constexpr int MAX_DIMENSION = 65535;

  JpegWriterClass() = default;

  bool Write_File(const char* file_name, const uint8_t* pixels, int width, int height, int pitch);

  // The bytes of the file Write_File writes; empty when the picture is refused.
  std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, int pitch) const;
};

// The block transform (colour conversion, DCT, quantisation) has several implementations giving
// the same bytes; the first encoding picks the fastest the processor has. JPEG_AVX2 works on eight
// columns at once in 256-bit registers (AVX2); JPEG_PORTABLE runs on every processor.
enum class JpegPath { JPEG_PORTABLE, JPEG_AVX2 };

// Whether this processor (and the build) can run the path.
bool JPEG_Path_Supported(JpegPath path);

// The path the encoder uses now.
JpegPath JPEG_Active_Path();

// For tests and benchmarks: makes the encoder use the path. False, and nothing changes, when the
// processor cannot run it.
bool JPEG_Use_Path(JpegPath path);
