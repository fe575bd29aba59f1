#pragma once
// JpegWriterClass: writes a 24-bit picture as a baseline sequential JPEG file.
//
// Fixed choices: no chroma subsampling (every component sampled 1x1), the standard quantisation
// tables (ITU T.81 K.1) with every value divided by 8, the standard Huffman tables (K.3), and one
// scan per colour component (Y, then Cb, then Cr). The forward DCT is the direct 64-term sum;
// coefficients are rounded to the nearest quantisation step, halves away from zero.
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
