#include "Qflib/jpegwriter.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Fixed tables

// The standard zig-zag sequence: ZIGZAG[k] is the natural (row * 8 + column) index of the k-th
// coefficient in coding order.
constexpr uint8_t ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantisation tables in natural order: the luminance and chrominance tables of T.81 K.1, each
// value divided by 8 (remainder dropped).
constexpr std::array<uint8_t, 64> Divided_By_8(const std::array<uint8_t, 64>& table) {
  std::array<uint8_t, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(table[i] / 8);
  return out;
}

constexpr std::array<uint8_t, 64> QUANT_LUMINANCE = Divided_By_8({
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
});

constexpr std::array<uint8_t, 64> QUANT_CHROMINANCE = Divided_By_8({
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
});

// A Huffman table as the file states it (code counts per length 1..16 and the symbols in code
// order), with the (code, length) pair of every symbol derived from it.
struct HuffmanTable {
  uint8_t Counts[16];
  std::array<uint8_t, 162> Symbols;
  int SymbolCount;
  uint16_t Code[256];
  uint8_t Length[256];
};

constexpr HuffmanTable Make_Table(const std::array<uint8_t, 16>& counts, const std::array<uint8_t, 162>& symbols) {
  HuffmanTable table{};
  int k = 0;
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    table.Counts[length - 1] = counts[length - 1];
    for (int i = 0; i < counts[length - 1]; ++i, ++k) {
      table.Code[symbols[k]] = static_cast<uint16_t>(code++);
      table.Length[symbols[k]] = static_cast<uint8_t>(length);
    }
    code <<= 1;
  }
  table.Symbols = symbols;
  table.SymbolCount = k;
  return table;
}

// The four tables of T.81 K.3.
constexpr HuffmanTable DC_LUMINANCE = Make_Table({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
constexpr HuffmanTable DC_CHROMINANCE = Make_Table({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
constexpr HuffmanTable AC_LUMINANCE = Make_Table(
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
     0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
     0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
     0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA});
constexpr HuffmanTable AC_CHROMINANCE = Make_Table(
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
     0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
     0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
     0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
     0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA});

static_assert(DC_LUMINANCE.SymbolCount == 12 && DC_CHROMINANCE.SymbolCount == 12);
static_assert(AC_LUMINANCE.SymbolCount == 162 && AC_CHROMINANCE.SymbolCount == 162);

constexpr uint8_t SYMBOL_END_OF_BLOCK = 0x00;
constexpr uint8_t SYMBOL_SIXTEEN_ZEROS = 0xF0;

// C[u][t] = cos ((2t + 1) u pi / 16).
struct CosineTable {
  float C[8][8];
  float Transposed[8][8];  // Transposed[t][u] = C[u][t]
  CosineTable() {
    for (int u = 0; u < 8; ++u)
      for (int t = 0; t < 8; ++t) {
        C[u][t] = static_cast<float>(std::cos((2 * t + 1) * u * std::numbers::pi / 16.0));
        Transposed[t][u] = C[u][t];
      }
  }
};
const CosineTable COSINES;

// ---------------------------------------------------------------------------------------------
// Entropy-coded data of one scan

class JpegBitBufferClass {
 public:
  JpegBitBufferClass() { Data.reserve(4096); }

  // Writes the low count bits of value (count <= 32), most significant first.
  void Put_Bits(uint32_t value, int count) {
    Bits = (Bits << count) | (value & ((uint64_t(1) << count) - 1));
    Count += count;
    while (Count >= 8) {
      Count -= 8;
      Put_Byte(static_cast<uint8_t>(Bits >> Count));
    }
  }

  // Completes a partly filled last byte with one bits.
  void Flush() {
    if (Count == 0) return;
    const int free_bits = 8 - Count;
    Put_Byte(static_cast<uint8_t>((Bits << free_bits) | ((1u << free_bits) - 1)));
    Count = 0;
  }

  const std::vector<uint8_t>& Get_Data() const { return Data; }

 private:
  void Put_Byte(uint8_t byte) {
    Data.push_back(byte);
    if (byte == 0xFF) Data.push_back(0x00);
  }

  std::vector<uint8_t> Data;
  uint64_t Bits = 0;  // pending bits in the low Count bits (higher bits are stale)
  int Count = 0;      // 0..7 between calls
};

// Size category: 1 + the position of the highest set bit of |value| (0 for 0).
int Size_Of(int value) {
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  int size = 0;
  while (magnitude != 0 && size < 12) {
    ++size;
    magnitude >>= 1;
  }
  return size;
}

void Put_Symbol(JpegBitBufferClass& bits, const HuffmanTable& table, uint8_t symbol) {
  bits.Put_Bits(table.Code[symbol], table.Length[symbol]);
}

// A symbol's code followed by the size low bits of the value (of value + 2^size - 1 when negative).
void Put_Symbol_And_Value(JpegBitBufferClass& bits, const HuffmanTable& table, uint8_t symbol, int value, int size) {
  const uint32_t coded = static_cast<uint32_t>(value < 0 ? value + (1 << size) - 1 : value) & ((1u << size) - 1);
  bits.Put_Bits((uint32_t(table.Code[symbol]) << size) | coded, table.Length[symbol] + size);
}

enum Component { COMPONENT_Y = 0, COMPONENT_CB = 1, COMPONENT_CR = 2 };

// One component of the 8x8 block at (bx, by), converted from the pixels (truncated toward zero).
void Convert_Block(const uint8_t* pixels, int pitch, int bx, int by, Component component, float samples[8][8]) {
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = pixels + static_cast<std::ptrdiff_t>(by * 8 + y) * pitch + bx * 8 * 3;
    for (int x = 0; x < 8; ++x) {
      const float r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
      float value;
      switch (component) {
        case COMPONENT_Y: value = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f; break;
        case COMPONENT_CB: value = -0.1687f * r - 0.3313f * g + 0.5f * b; break;
        default: value = 0.5f * r - 0.4187f * g - 0.0813f * b; break;
      }
      samples[y][x] = static_cast<float>(static_cast<int8_t>(static_cast<int>(value)));
    }
  }
}

// Forward DCT, quantisation and zig-zag reordering of one block.
void Transform_Block(const float samples[8][8], const std::array<uint8_t, 64>& quant, int coefficients[64]) {
  const auto& C = COSINES.C;
  const auto& CT = COSINES.Transposed;
  // rows[y][j] = sum over x of f(y, x) C[j][x], then sums[i][j] = sum over y of rows[y][j] C[i][y],
  // each sum taken in order of x (or y), one frequency j per vector lane.
  float rows[8][8] = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int j = 0; j < 8; ++j) rows[y][j] += samples[y][x] * CT[x][j];
  float sums[8][8] = {};
  for (int i = 0; i < 8; ++i)
    for (int y = 0; y < 8; ++y)
      for (int j = 0; j < 8; ++j) sums[i][j] += rows[y][j] * C[i][y];
  int natural[64];
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const float si = i == 0 ? 0.70710677f : 1.0f;
      const float sj = j == 0 ? 0.70710677f : 1.0f;
      const int16_t f = static_cast<int16_t>(static_cast<int>(si * sj / 4.0f * sums[i][j]));
      // Rounded to the nearest step, halves away from zero, for either sign alike.
      const float steps = static_cast<float>(f) / quant[i * 8 + j];
      natural[i * 8 + j] = static_cast<int>(steps + (steps < 0.0f ? -0.5f : 0.5f));
    }
  }
  for (int k = 0; k < 64; ++k) coefficients[k] = natural[ZIGZAG[k]];
}

void Encode_Block(JpegBitBufferClass& bits, const int coefficients[64], int& previous_dc, const HuffmanTable& dc,
                  const HuffmanTable& ac) {
  const int diff = coefficients[0] - previous_dc;
  previous_dc = coefficients[0];
  const int dc_size = Size_Of(diff);
  Put_Symbol_And_Value(bits, dc, static_cast<uint8_t>(dc_size), diff, dc_size);

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int value = coefficients[k];
    if (value == 0) {
      if (++run == 16) {
        Put_Symbol(bits, ac, SYMBOL_SIXTEEN_ZEROS);
        run = 0;
      }
      continue;
    }
    const int size = Size_Of(value);
    Put_Symbol_And_Value(bits, ac, static_cast<uint8_t>((run << 4) | size), value, size);
    run = 0;
  }
  if (run > 0) Put_Symbol(bits, ac, SYMBOL_END_OF_BLOCK);
}

std::vector<uint8_t> Encode_Scan(const uint8_t* pixels, int pitch, int blocks_x, int blocks_y, Component component) {
  const bool luminance = component == COMPONENT_Y;
  const auto& quant = luminance ? QUANT_LUMINANCE : QUANT_CHROMINANCE;
  const HuffmanTable& dc = luminance ? DC_LUMINANCE : DC_CHROMINANCE;
  const HuffmanTable& ac = luminance ? AC_LUMINANCE : AC_CHROMINANCE;
  JpegBitBufferClass bits;
  int previous_dc = 0;
  float samples[8][8];
  int coefficients[64];
  for (int by = 0; by < blocks_y; ++by) {
    for (int bx = 0; bx < blocks_x; ++bx) {
      Convert_Block(pixels, pitch, bx, by, component, samples);
      Transform_Block(samples, quant, coefficients);
      Encode_Block(bits, coefficients, previous_dc, dc, ac);
    }
  }
  bits.Flush();
  return bits.Get_Data();
}

// ---------------------------------------------------------------------------------------------
// Markers

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : Out(out) {}
  void Byte(uint8_t value) { Out.push_back(value); }
  void Word(uint16_t value) {
    uint8_t two[2];
    bytes::Put_BE16(two, value);
    Out.insert(Out.end(), two, two + 2);
  }
  void Marker(uint8_t code) {
    Byte(0xFF);
    Byte(code);
  }
  void Bytes(const uint8_t* data, size_t count) { Out.insert(Out.end(), data, data + count); }

 private:
  std::vector<uint8_t>& Out;
};

void Put_Quant_Table(ByteWriter& out, uint8_t id, const std::array<uint8_t, 64>& table) {
  out.Byte(id);
  for (int k = 0; k < 64; ++k) out.Byte(table[ZIGZAG[k]]);
}

void Put_Huffman_Table(ByteWriter& out, uint8_t class_and_id, const HuffmanTable& table) {
  out.Marker(0xC4);
  out.Word(static_cast<uint16_t>(2 + 1 + 16 + table.SymbolCount));
  out.Byte(class_and_id);
  out.Bytes(table.Counts, 16);
  out.Bytes(table.Symbols.data(), static_cast<size_t>(table.SymbolCount));
}

}  // namespace

std::vector<uint8_t> JpegWriterClass::Encode(const uint8_t* pixels, int width, int height, int pitch) const {
  std::vector<uint8_t> file;
  const int blocks_x = width > 0 ? width / 8 : 0;
  const int blocks_y = height > 0 ? height / 8 : 0;
  if (blocks_x * 8 > MAX_DIMENSION || blocks_y * 8 > MAX_DIMENSION) {
    DEBUG_WARN("jpeg", "a picture of %d x %d is larger than a JPEG frame can state", width, height);
    return file;
  }
  if (pixels == nullptr && blocks_x > 0 && blocks_y > 0) {
    DEBUG_WARN("jpeg", "no pixels for a picture of %d x %d", width, height);
    return file;
  }
  ByteWriter out(file);
  out.Marker(0xD8);  // SOI

  out.Marker(0xE0);  // APP0
  out.Word(16);
  out.Bytes(reinterpret_cast<const uint8_t*>("JFIF"), 5);  // with its zero byte
  out.Byte(1);
  out.Byte(1);
  out.Byte(1);  // dots per inch
  out.Word(96);
  out.Word(96);
  out.Byte(0);
  out.Byte(0);

  out.Marker(0xDB);  // DQT
  out.Word(132);
  Put_Quant_Table(out, 0x00, QUANT_LUMINANCE);
  Put_Quant_Table(out, 0x01, QUANT_CHROMINANCE);

  Put_Huffman_Table(out, 0x10, AC_LUMINANCE);
  Put_Huffman_Table(out, 0x11, AC_CHROMINANCE);
  Put_Huffman_Table(out, 0x00, DC_LUMINANCE);
  Put_Huffman_Table(out, 0x01, DC_CHROMINANCE);

  out.Marker(0xC0);  // SOF0
  out.Word(17);
  out.Byte(8);
  out.Word(static_cast<uint16_t>(blocks_y * 8));
  out.Word(static_cast<uint16_t>(blocks_x * 8));
  out.Byte(3);
  const uint8_t components[3][3] = {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
  for (const auto& c : components) out.Bytes(c, 3);

  const bool has_blocks = blocks_x > 0 && blocks_y > 0;
  for (int c = COMPONENT_Y; c <= COMPONENT_CR; ++c) {
    out.Marker(0xDA);  // SOS
    out.Word(8);
    out.Byte(1);
    out.Byte(components[c][0]);
    out.Byte(c == COMPONENT_Y ? 0x00 : 0x11);
    out.Byte(0);
    out.Byte(63);
    out.Byte(0);
    if (has_blocks) {
      const std::vector<uint8_t> scan = Encode_Scan(pixels, pitch, blocks_x, blocks_y, static_cast<Component>(c));
      out.Bytes(scan.data(), scan.size());
    }
  }
  out.Marker(0xD9);  // EOI
  return file;
}

bool JpegWriterClass::Write_File(const char* file_name, const uint8_t* pixels, int width, int height, int pitch) {
  const char* name = file_name != nullptr ? file_name : "";
  const std::vector<uint8_t> data = Encode(pixels, width, height, pitch);
  if (data.empty()) return false;
  FileFactoryClass* factory = TheWritingFileFactory;
  FileClass* file = factory != nullptr && file_name != nullptr ? factory->Get_File(file_name) : nullptr;
  if (file == nullptr) {
    DEBUG_WARN("jpeg", "no file \"%s\" to write the picture to", name);
    return false;
  }
  bool ok = file->Open(FileClass::WRITE);
  if (!ok) {
    DEBUG_WARN("jpeg", "\"%s\" could not be opened for writing", name);
  } else {
    ok = file->Write(data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
    if (!ok) DEBUG_WARN("jpeg", "\"%s\" could not be written whole", name);
    file->Close();
  }
  factory->Return_File(file);
  return ok;
}
