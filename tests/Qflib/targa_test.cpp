/*
 * Checks loading, saving and run-length coding of Targa pictures through TargaImageClass. Loading
 * is compared with reference pictures in the test data directory and with small files built here
 * from a header and a few pixel bytes. Saving is checked on the bytes of the file and by loading
 * that file again. Built files go through the fixture's temporary directory: Put stores one, P
 * gives its path and Get returns its bytes. Two conventions run through the pixel checks: rows lie
 * bottom-up in memory, and the reverse flag chooses between the file's blue, green, red order and
 * the reversed one.
 */
#include "Qflib/targa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const std::string Data = std::string(TESS_TEST_DATA) + "/textures/";

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string and no error.
std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TargaTest : public ::testing::Test, protected TempDir {
 protected:
  TargaTest() : TempDir("tess_targa") {}
  // The check stands here because a fatal ASSERT returns from its function, which a constructor
  // does not allow; failing in SetUp also keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(Made()); }
};

// Size of the reference picture: src.rgba has to hold 13 * 7 * 4 = 364 bytes.
constexpr int W = 13, H = 7;

// Source pixel (x, y), y counted from the top, as red, green, blue, alpha.
std::vector<uint8_t> Source_Rgba() {
  const std::string s = Slurp(Data + "src.rgba");
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The files another tool wrote from the same sources read back pixel by pixel. Memory after a load
// holds the rows bottom-up; without the reverse flag true colour keeps the file's blue, green, red.
TEST_F(TargaTest, FilesOfAnotherToolReadBackAsTheirSource) {
  const std::vector<uint8_t> rgba = Source_Rgba();
  const std::string grey = Slurp(Data + "src.gray");
  const std::string pal = Slurp(Data + "src_pal.rgb");
  // The loops below index this vector without further checks, so a missing or short source has to
  // stop the test here.
  ASSERT_EQ(rgba.size(), size_t(W * H * 4));

  struct Case {
    const char* file;
    uint8_t type;
    int bpp;
    bool reverse;
  };
  // The columns are the file, the image type expected after loading, the bytes per pixel in memory
  // and the reverse flag given to Load_Alloc. rgb24.tga appears twice to cover both byte orders.
  const Case cases[] = {
      {"rgb24.tga", TGA_TRUECOLOR, 3, false},        {"rgb24_rle.tga", TGA_TRUECOLOR_ENCODED, 3, false},
      {"rgb24.tga", TGA_TRUECOLOR, 3, true},         {"rgb24_top.tga", TGA_TRUECOLOR, 3, false},
      {"rgba32.tga", TGA_TRUECOLOR, 4, false},       {"rgba32_rle.tga", TGA_TRUECOLOR_ENCODED, 4, true},
      {"grey8.tga", TGA_MONO, 1, false},             {"grey8_rle.tga", TGA_MONO_ENCODED, 1, false},
      {"pal8.tga", TGA_CMAPPED, 1, false},           {"pal8_rle.tga", TGA_CMAPPED_ENCODED, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TargaImageClass tga;
    ASSERT_EQ(tga.Load_Alloc((Data + c.file).c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL,
                             c.reverse),
              TGA_OK);
    const TGAHeader& h = tga.Get_Header();
    ASSERT_EQ(h.Width, W);
    ASSERT_EQ(h.Height, H);
    // The header keeps the file's type: a run-length file still reports the encoded type after its
    // pixels have been unpacked.
    EXPECT_EQ(h.ImageType, c.type);
    ASSERT_EQ(tga.Bytes_Per_Pixel(), c.bpp);
    // The origin bits describe the rows in memory after a load. They have to be clear even for a
    // file stored from another corner, or a later user of the header would flip the picture again.
    EXPECT_EQ(h.ImageDescriptor & (TGA_RIGHT_TO_LEFT | TGA_TOP_TO_BOTTOM), 0);
    const uint8_t* img = tga.Get_Image();
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // Row y from the top is row H - 1 - y in memory. For x = 2, y = 0 and 3 bytes per pixel
        // the offset is (6 * 13 + 2) * 3 = 240, while the source pixel lies at 2 * 4 = 8.
        const uint8_t* p = img + (size_t(H - 1 - y) * W + x) * size_t(c.bpp);
        const uint8_t* s = &rgba[size_t(y * W + x) * 4];
        // Grey and colour-mapped pictures both have one byte per pixel, so grey has to be picked
        // out by type before the size is tested.
        if (c.type == TGA_MONO || c.type == TGA_MONO_ENCODED) {
          ASSERT_EQ(p[0], uint8_t(grey[size_t(y * W + x)])) << x << "," << y;
        } else if (c.bpp == 1) {
          // The pixel is an index, so the comparison goes through the palette to the colour. The
          // order of the palette entries does not matter, as long as each index leads to the right
          // colour.
          const int entry = tga.Bytes_Per_Palette_Entry();
          ASSERT_EQ(entry, 3);
          const uint8_t* e = tga.Get_Palette() + size_t(p[0]) * 3;  // blue, green, red
          const auto* want = reinterpret_cast<const uint8_t*>(pal.data()) + size_t(y * W + x) * 3;
          ASSERT_EQ(e[2], want[0]) << x << "," << y;
          ASSERT_EQ(e[1], want[1]);
          ASSERT_EQ(e[0], want[2]);
        } else if (c.reverse) {  // [alpha,] red, green, blue
          // Reversal covers the whole pixel: blue, green, red, alpha becomes alpha, red, green,
          // blue, which moves the colours of a 4-byte pixel up by one.
          const int o = c.bpp == 4 ? 1 : 0;
          if (c.bpp == 4) {
            ASSERT_EQ(p[0], s[3]);
          }
          ASSERT_EQ(p[o + 0], s[0]) << x << "," << y;
          ASSERT_EQ(p[o + 1], s[1]);
          ASSERT_EQ(p[o + 2], s[2]);
        } else {  // blue, green, red[, alpha]
          ASSERT_EQ(p[0], s[2]) << x << "," << y;
          ASSERT_EQ(p[1], s[1]);
          ASSERT_EQ(p[2], s[0]);
          if (c.bpp == 4) {
            ASSERT_EQ(p[3], s[3]);
          }
        }
      }
    }
  }
}


TEST_F(TargaTest, MissingFileCannotBeOpened) {
  TargaImageClass tga;
  EXPECT_EQ(tga.Load_Alloc(P("none.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_ERR_OPEN);
  EXPECT_EQ(tga.Load(P("none.tga").c_str(), nullptr, nullptr, false), TGA_ERR_OPEN);
}

// Every file cut short fails with an error and never reads past what it has.
TEST_F(TargaTest, TruncatedFilesFailCleanly) {
  for (const char* name : {"rgb24.tga", "rgb24_rle.tga", "rgba32_rle.tga", "grey8_rle.tga", "pal8.tga", "pal8_rle.tga"}) {
    const std::string whole = Slurp(Data + name);
    // Lengths run from 0 to one byte short of the whole file, so cuts fall inside the header as
    // well as in the data behind it.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      Put("cut.tga", whole.substr(0, cut));
      TargaImageClass tga;
      const int result =
          tga.Load_Alloc(P("cut.tga").c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, false);
      // Which error comes back may depend on where the cut falls, so the check asks just for a
      // negative code.
      ASSERT_LT(result, 0) << name << " cut at " << cut;
      EXPECT_FALSE(tga.Is_File_Open());
    }
  }
}

// Builds the 18 header bytes with TGAHeader's own Encode; fields not set here keep their defaults.
// Callers append the id field and pixel data themselves. Width and height are narrowed to 16 bits,
// so 65535 is the largest size that can be asked for.
std::string Header_Bytes(uint8_t type, int w, int h, int depth, uint8_t descriptor = 0, uint8_t id_length = 0) {
  TGAHeader hd;
  hd.IDLength = id_length;
  hd.ImageType = type;
  hd.Width = uint16_t(w);
  hd.Height = uint16_t(h);
  hd.PixelDepth = uint8_t(depth);
  hd.ImageDescriptor = descriptor;
  uint8_t b[TGAHeader::SIZE];
  hd.Encode(b);
  return std::string(reinterpret_cast<char*>(b), sizeof(b));
}

TEST_F(TargaTest, TypesWithoutAReaderAreNotSupported) {
  for (uint8_t type : {uint8_t(TGA_NOIMAGE), uint8_t(4), uint8_t(12), uint8_t(32)}) {
    // A 2 x 2 picture at 8 bits needs exactly these 4 bytes, so a short file cannot be the reason
    // for the failure.
    Put("odd.tga", Header_Bytes(type, 2, 2, 8) + std::string(4, '\x11'));
    uint8_t image[4] = {};
    TargaImageClass tga;
    EXPECT_EQ(tga.Load(P("odd.tga").c_str(), nullptr, image, false), TGA_ERR_NOTSUPPORTED) << int(type);
    EXPECT_FALSE(tga.Is_File_Open());
  }
}

// A run-length packet that reaches beyond the picture's last pixel is an error, not an overrun.
TEST_F(TargaTest, RunLengthPacketBeyondThePictureIsAReadError) {
  struct Case {
    std::string packets;
    int expected;
  };
  // The high bit of a packet's first byte marks a run, and the low seven bits hold the pixel count
  // less one: 0x83 is a run of 4, 0x04 a raw packet of 5. In the fourth case the first packet fits
  // and the second crosses the end.
  const Case cases[] = {
      {std::string("\x83\x11", 2), TGA_OK},                         // 4 pixels, exactly the picture
      {std::string("\x84\x11", 2), TGA_ERR_READ},                   // a run of 5
      {std::string("\x04\x01\x02\x03\x04\x05", 6), TGA_ERR_READ},   // a raw packet of 5
      {std::string("\x81\x11\x82\x22", 4), TGA_ERR_READ},           // 2 + 3
      {std::string("\x81\x11", 2), TGA_ERR_READ},                   // data ends first
  };
  for (const Case& c : cases) {
    // An 8-bit colour-mapped picture of 2 x 2 without a map, and a grey one, both run-length.
    for (uint8_t type : {uint8_t(TGA_CMAPPED_ENCODED), uint8_t(TGA_MONO_ENCODED)}) {
      Put("rle.tga", Header_Bytes(type, 2, 2, 8) + c.packets);
      // The picture takes the first 4 bytes and the other 64 are a guard area. The pixel values in
      // the packets are nonzero, so a fifth pixel written would show up in the loop below.
      uint8_t image[4 + 64] = {};
      TargaImageClass tga;
      EXPECT_EQ(tga.Load(P("rle.tga").c_str(), nullptr, image, false), c.expected)
          << int(type) << " " << testing::PrintToString(c.packets);
      for (size_t i = 4; i < sizeof(image); ++i) ASSERT_EQ(image[i], 0) << "written past the picture";
    }
  }
}

TEST_F(TargaTest, IdFieldIsSkippedAndTopDownRowsAreSwapped) {
  // The length 200 does not fit a signed byte, so reading it as one would give -56 and a wrong
  // start for the pixels.
  std::string file = Header_Bytes(TGA_MONO, 2, 2, 8, TGA_TOP_TO_BOTTOM, 200) + std::string(200, 'x');
  file += std::string("\x01\x02\x03\x04", 4);
  Put("id.tga", file);
  TargaImageClass tga;
  ASSERT_EQ(tga.Load_Alloc(P("id.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  const uint8_t* p = tga.Get_Image();
  // The file has the top row 1 2 first and then 3 4. Bottom-up memory order puts 3 4 in front,
  // with the columns unchanged.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), std::string("\x03\x04\x01\x02", 4));
  EXPECT_EQ(tga.Get_Header().ImageDescriptor, 0);

  // Right to left: each row mirrored.
  Put("rl.tga", Header_Bytes(TGA_MONO, 2, 2, 8, TGA_RIGHT_TO_LEFT) + std::string("\x01\x02\x03\x04", 4));
  TargaImageClass mirrored;
  ASSERT_EQ(mirrored.Load_Alloc(P("rl.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  // Rows 1 2 and 3 4 turn into 2 1 and 4 3. The row order stays, since without the top-to-bottom
  // bit the file is already bottom-up.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mirrored.Get_Image()), 4), std::string("\x02\x01\x04\x03", 4));
}

// A header claiming a huge picture in a tiny file allocates nothing and fails.
TEST_F(TargaTest, HugeHeaderInSmallFileIsRejectedBeforeAllocating) {
  // The header asks for 65535 * 65535 * 4 = 17,179,344,900 bytes, more than 32 bits can count. A
  // run takes 5 bytes and gives at most 128 pixels, so 16 bytes can yield no more than 3 * 128 =
  // 384 pixels.
  Put("huge.tga", Header_Bytes(TGA_TRUECOLOR_ENCODED, 65535, 65535, 32) + std::string(16, '\0'));
  TargaImageClass tga;
  EXPECT_EQ(tga.Load_Alloc(P("huge.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_ERR_READ);
  EXPECT_EQ(tga.Get_Image(), nullptr);
}

// Reserves one packet byte per pixel, the worst any split into packets can need, then cuts the
// vector to the length Encode_RLE returns. The size of pixels has to be a multiple of bpp.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int bpp) {
  std::vector<uint8_t> out(pixels.size() / size_t(bpp) * size_t(bpp + 1) + 1);
  out.resize(TargaImageClass::Encode_RLE(pixels.data(), pixels.size() / size_t(bpp), bpp, out.data()));
  return out;
}

TEST_F(TargaTest, RunLengthPacketsBreakAt128EqualAnd127DifferentPixels) {
  std::vector<uint8_t> same(128 * 3, 0x5A);
  std::vector<uint8_t> packets = Encode(same, 3);
  EXPECT_EQ(packets, (std::vector<uint8_t>{0xFF, 0x5A, 0x5A, 0x5A}));

  // The 129th pixel no longer fits the full run, whose first byte is 0x80 + 127 = 0xFF, and
  // follows as a raw packet of one with first byte 0x00.
  same.resize(129 * 3, 0x5A);
  packets = Encode(same, 3);
  EXPECT_EQ(packets, (std::vector<uint8_t>{0xFF, 0x5A, 0x5A, 0x5A, 0x00, 0x5A, 0x5A, 0x5A}));

  std::vector<uint8_t> different(130);
  for (size_t i = 0; i < different.size(); ++i) different[i] = uint8_t(i);
  packets = Encode(different, 1);
  // The 130 pixels split into 127 and 3. The first packet starts with 126 = 0x7E and takes bytes 0
  // to 127; the second starts at byte 128 with 0x02, and its first pixel has the value 127.
  ASSERT_EQ(packets.size(), 1u + 127 + 1 + 3);
  EXPECT_EQ(packets[0], 0x7E);
  EXPECT_EQ(packets[128], 0x02);
  EXPECT_EQ(packets[129], 127);

  // A raw pixel before a run ends its raw packet; the run's first pixel is not part of it.
  packets = Encode({1, 2, 3, 3, 3}, 1);
  EXPECT_EQ(packets, (std::vector<uint8_t>{0x01, 1, 2, 0x82, 3}));

  // Whatever the mixture, decoding gives back the pixels.
  std::vector<uint8_t> mixed;
  // Seven 9s alternate with fourteen pixels that step by 31 modulo 256, so the encoder keeps
  // switching between runs and raw packets.
  for (int i = 0; i < 1000; ++i) mixed.push_back(uint8_t((i / 7) % 3 == 0 ? 9 : i * 31));
  packets = Encode(mixed, 1);
  std::vector<uint8_t> back(mixed.size());
  size_t used = 0;
  ASSERT_EQ(TargaImageClass::Decode_RLE(packets.data(), packets.size(), back.data(), back.size(), 1, &used), TGA_OK);
  // The decoder stops once the pixels are complete, so equal sizes show that the encoder left no
  // surplus bytes behind them.
  EXPECT_EQ(used, packets.size());
  EXPECT_EQ(back, mixed);
}

TEST_F(TargaTest, SaveWritesWhatLoadReadsAndLeavesTheBufferAlone) {
  const std::vector<uint8_t> rgba = Source_Rgba();
  std::vector<uint8_t> rgb;  // red, green, blue: the reversed order Save expects
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  const std::string grey_text = Slurp(Data + "src.gray");
  std::vector<uint8_t> grey(grey_text.begin(), grey_text.end());
  ASSERT_EQ(grey.size(), size_t(W * H));

  struct Case {
    uint8_t type, encoded_type, depth;
    std::vector<uint8_t>* pixels;
  };
  for (const Case& c : {Case{TGA_TRUECOLOR, TGA_TRUECOLOR_ENCODED, 24, &rgb}, Case{TGA_MONO, TGA_MONO_ENCODED, 8, &grey}}) {
    // Save has to put the colours into the file's blue, green, red order. The copy shows whether
    // the caller's buffer comes out of that unchanged.
    const std::vector<uint8_t> kept = *c.pixels;
    for (bool rle : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << int(c.type) << (rle ? " run-length" : " raw"));
      TargaImageClass out;
      TGAHeader& h = out.Get_Header();
      h.ImageType = c.type;
      h.Width = W;
      h.Height = H;
      h.PixelDepth = c.depth;
      out.Set_Image_Buffer(c.pixels->data());
      const int flags = TargaImageClass::TGAF_IMAGE | (rle ? TargaImageClass::TGAF_COMPRESS : 0);
      // The header names the unencoded type in both passes; TGAF_COMPRESS makes Save write the
      // encoded one. The last argument asks for the extension area that is checked after loading.
      ASSERT_EQ(out.Save(P("out.tga").c_str(), flags, true), TGA_OK);
      EXPECT_EQ(*c.pixels, kept);
      out.Set_Image_Buffer(nullptr);

      const std::string file = Get("out.tga");
      EXPECT_EQ(uint8_t(file[2]), rle ? c.encoded_type : c.type);
      // The explicit length 18 includes the closing zero, which a string built from the bare
      // literal would lose.
      EXPECT_EQ(file.substr(file.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));

      TargaImageClass in;
      // The reverse flag has to match the one pixels were prepared for, or red and blue would come
      // back exchanged.
      ASSERT_EQ(in.Load_Alloc(P("out.tga").c_str(), TargaImageClass::TGAF_IMAGE, true), TGA_OK);
      EXPECT_TRUE(in.Get_Flags() & TargaImageClass::TGAF_TGA2);
      EXPECT_STREQ(in.Get_Extension().SoftID, TargaImageClass::SOFTWARE_ID);
      EXPECT_EQ(in.Get_Extension().SoftVer, 100);
      EXPECT_EQ(in.Get_Extension().ExtSize, 495);
      EXPECT_EQ(std::vector<uint8_t>(in.Get_Image(), in.Get_Image() + kept.size()), kept);
    }
  }
}

TEST_F(TargaTest, WrittenBytesExactly) {
  uint8_t rgb[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // red, green, blue of two pixels
  TargaImageClass out;
  out.Get_Header().ImageType = TGA_TRUECOLOR;
  out.Get_Header().Width = 2;
  out.Get_Header().Height = 1;
  out.Get_Header().PixelDepth = 24;
  // The file has 0 in its first byte although 9 is set here. Since no id field is written, a 9
  // there would make a reader skip pixel data.
  out.Get_Header().IDLength = 9;  // never written
  out.Set_Image_Buffer(rgb);
  ASSERT_EQ(out.Save(P("x.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  out.Set_Image_Buffer(nullptr);
  // Header, 6 pixel bytes, 8 zero bytes for the footer's two offsets and the 18-byte signature
  // make 50 bytes. The first pixel 11 22 33 is stored as 33 22 11.
  const std::string expected = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x18\0", 18) +
                               std::string("\x33\x22\x11\x66\x55\x44", 6) + std::string(8, '\0') +
                               std::string("TRUEVISION-XFILE.\0", 18);
  EXPECT_EQ(Get("x.tga"), expected);
}

TEST_F(TargaTest, GreyWithRunLengthIsType11AndNoFooterMeansNoExtension) {
  uint8_t grey[4] = {7, 7, 7, 1};
  TargaImageClass out;
  out.Get_Header().ImageType = TGA_MONO;
  out.Get_Header().Width = 2;
  out.Get_Header().Height = 2;
  out.Get_Header().PixelDepth = 8;
  out.Set_Image_Buffer(grey);
  ASSERT_EQ(out.Save(P("g.tga").c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_COMPRESS, false), TGA_OK);
  out.Set_Image_Buffer(nullptr);
  const std::string file = Get("g.tga");
  EXPECT_EQ(file[2], 11);
  // The run of three 7s continues from the first row into the second: 0x82 0x07 stands for 3
  // pixels, and 0x00 0x01 is a raw packet with the last one.
  EXPECT_EQ(file.substr(18, 4), std::string("\x82\x07\x00\x01", 4));

  // What was written reads back as it was.
  TargaImageClass back;
  ASSERT_EQ(back.Load_Alloc(P("g.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  EXPECT_EQ(back.Get_Header().ImageType, TGA_MONO_ENCODED);
  EXPECT_EQ(std::vector<uint8_t>(back.Get_Image(), back.Get_Image() + 4), std::vector<uint8_t>(grey, grey + 4));

  TargaImageClass in;
  // The name set in advance shows that loading a file without a footer leaves the extension as it
  // was and does not clear it.
  std::strcpy(in.Get_Extension().AuthName, "kept");
  ASSERT_EQ(in.Load_Alloc((Data + "rgb24.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  EXPECT_FALSE(in.Get_Flags() & TargaImageClass::TGAF_TGA2);
  EXPECT_STREQ(in.Get_Extension().AuthName, "kept");
}

// Set_Image_Buffer returns the buffer it replaces if the caller had supplied it, since the caller
// still owns that memory. A buffer made by Load_Alloc belongs to the object, so replacing it
// returns null.
TEST_F(TargaTest, CallerBuffersAreHandedBackNotFreed) {
  uint8_t mine[4] = {};
  TargaImageClass tga;
  EXPECT_EQ(tga.Set_Image_Buffer(mine), nullptr);
  EXPECT_EQ(tga.Set_Image_Buffer(nullptr), mine);
  ASSERT_EQ(tga.Load_Alloc((Data + "grey8.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
  EXPECT_EQ(tga.Set_Image_Buffer(mine), nullptr);  // the owned buffer is freed, not handed back
  tga.Set_Image_Buffer(nullptr);
}

// An image with no columns but several rows, stored from either corner: the flips have nothing to move
// and must not touch memory for it.
TEST_F(TargaTest, ZeroWideImageFromEitherCornerLoadsWithoutPixels) {
  // The first corner needs no flip, the second a swap of rows, and the third a swap of rows and a
  // mirroring of columns. A mirror that starts at column Width - 1 would begin at -1 here.
  const uint8_t corners[] = {0, TGA_TOP_TO_BOTTOM, TGA_RIGHT_TO_LEFT | TGA_TOP_TO_BOTTOM};
  for (const uint8_t descriptor : corners) {
    SCOPED_TRACE(int(descriptor));
    // Header: no id, no colour map, true colour, origin 0,0, width 0, height 3, 24 bits per pixel.
    const uint8_t header[18] = {0, 0, TGA_TRUECOLOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 24, descriptor};
    Put("zero.tga", std::string(reinterpret_cast<const char*>(header), sizeof(header)));
    TargaImageClass tga;
    EXPECT_EQ(tga.Load_Alloc(P("zero.tga").c_str(), TargaImageClass::TGAF_IMAGE, false), TGA_OK);
    EXPECT_EQ(tga.Get_Header().Width, 0);
    EXPECT_EQ(tga.Get_Header().Height, 3);
    // The origin bits have to be cleared even though no pixel was moved.
    EXPECT_EQ(tga.Get_Header().ImageDescriptor & (TGA_RIGHT_TO_LEFT | TGA_TOP_TO_BOTTOM), 0);
  }
}

}  // namespace
