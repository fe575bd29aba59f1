// The decoders: WAVE PCM and IMA ADPCM read here, MPEG audio through libmpg123, and what bad files give.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/decoders.h"
#include "platform/audio/sound_system.h"
#include "tests/platform/audio/wave_bytes.h"
#include "tests/support/report_capture.h"

using namespace plat::audio;
using namespace wavetest;

namespace {

// Decodes sound files held in memory and compares the samples with what went in. WAVE images are
// built from sine tones or raw bytes, and MPEG images are read from the test data. Most checks go
// through Decode, which turns a whole image into samples at once, while the seek and length checks
// open a decoder and ask it directly. PCM must match exactly, ADPCM only closely. Refused images
// must leave a report.
std::string Fixture(const char* name) { return Read_File(std::string(TESS_TEST_DATA) + "/audio/" + name); }

// The last three arguments are outputs and mean something only when the result is true.
bool Decode(const std::string& image, std::vector<int16_t>& pcm, int& channels, int& rate) {
  return Decode_All(image.data(), image.size(), "test", pcm, channels, rate);
}

}  // namespace

TEST(SoundDecoders, Pcm16And8DecodeExactly) {
  const std::vector<int16_t> tone = Sine(1000, 2, 22050, 440.0);
  std::vector<int16_t> pcm;
  int channels = 0;
  int rate = 0;
  ASSERT_TRUE(Decode(Pcm16_Wave(2, 22050, tone), pcm, channels, rate));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(pcm, tone);

  // 8-bit samples are unsigned around 128 and come out shifted to 16 bits.
  const std::string eight = Wave(1, 1, 8000, 8, 1, std::string("\x80\xff\x00\x40", 4));
  ASSERT_TRUE(Decode(eight, pcm, channels, rate));
  // 0xFF is 255 - 128 = 127 and 0x40 is 64 - 128 = -64, each then times 256. pcm still held the
  // tone from the first decode, so equality also shows that old samples are replaced.
  EXPECT_EQ(pcm, (std::vector<int16_t>{0, 127 << 8, -128 << 8, -64 << 8}));
}

TEST(SoundDecoders, ImaAdpcmFollowsTheSourceClosely) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const int block = 256 * channels;
    const std::vector<int16_t> tone = Sine(3000, channels, 22050, 300.0, 0.4);
    std::vector<int16_t> pcm;
    int ch = 0;
    int rate = 0;
    ASSERT_TRUE(Decode(Adpcm_Wave(channels, 22050, tone, block), pcm, ch, rate));
    EXPECT_EQ(ch, channels);
    // Each channel's 4-byte block header carries one sample, and every byte after the headers
    // holds two codes. Mono gives (256 - 4) * 2 + 1 = 505 frames, stereo (512 - 8) * 2 / 2 + 1 =
    // 505.
    const int per_block = (block - 4 * channels) * 2 / channels + 1;
    // Whole blocks, the last one cut short by the end of the data.
    EXPECT_GE(pcm.size() / channels, 3000u);
    EXPECT_LT(pcm.size() / channels, 3000u + per_block);
    double error = 0;
    // Runs over the source only, so the frames that fill up the last block do not count.
    for (size_t i = 0; i < tone.size(); ++i) error += std::abs(pcm[i] - tone[i]);
    EXPECT_LT(error / tone.size(), 300.0);  // a 4-bit code follows a 0.4 sine within about 1 %
  }
}

TEST(SoundDecoders, StreamSeekLandsOnTheFrame) {
  const std::vector<int16_t> tone = Sine(5000, 1, 22050, 500.0);
  const std::string pcm_image = Pcm16_Wave(1, 22050, tone);
  const std::string adpcm_image = Adpcm_Wave(1, 22050, tone, 512);
  std::vector<int16_t> whole;
  int ch = 0;
  int rate = 0;
  ASSERT_TRUE(Decode(adpcm_image, whole, ch, rate));
  for (const std::string* image : {&pcm_image, &adpcm_image}) {
    auto d = Open_Decoder(std::make_unique<MemoryInput>(image->data(), image->size()), "seek");
    ASSERT_NE(d, nullptr);
    // ADPCM loses detail, so its seeks are held against a decode from the start and not against
    // the tone.
    const std::vector<int16_t>& truth = image == &pcm_image ? tone : whole;
    // A mono block of 512 bytes holds (512 - 4) * 2 + 1 = 1017 frames, so frame 1017 is the first
    // of the second block. Frames 0 and 1 are a header sample and the first coded one; 2999 and
    // 4000 lie inside later blocks, where the codes before them must be decoded first.
    for (int frame : {0, 1, 1017, 2999, 4000}) {
      SCOPED_TRACE(frame);
      ASSERT_TRUE(d->Seek_Frame(frame));
      int16_t out[4];
      ASSERT_EQ(d->Read(out, 4), 4);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], truth[size_t(frame) + k]);
    }
  }
}

TEST(SoundDecoders, Mp3LengthsAndFormat) {
  struct Case {
    const char* File;
    int Channels;
    int Frames;  // the tone the file was encoded from
  } cases[] = {{"tone_250ms.mp3", 1, 5512}, {"tone_1s_stereo.mp3", 2, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string image = Fixture(c.File);
    ASSERT_FALSE(image.empty());
    auto d = Open_Decoder(std::make_unique<MemoryInput>(image.data(), image.size()), c.File);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Channels(), c.Channels);
    EXPECT_EQ(d->Rate(), 22050);
    // The length is known before decoding: the encoded tone and at most the encoder's delay and padding.
    EXPECT_GE(d->Total_Frames(), c.Frames);
    EXPECT_LE(d->Total_Frames(), c.Frames + 1500);
    std::vector<int16_t> pcm;
    int ch = 0;
    int rate = 0;
    ASSERT_TRUE(Decode(image, pcm, ch, rate));
    // The length announced before decoding must be the count of frames that really come out, not
    // an estimate.
    EXPECT_EQ(int64_t(pcm.size() / ch), d->Total_Frames());
  }
}

TEST(SoundDecoders, WavInfoReadsTheFormat) {
  const std::string pcm = Pcm16_Wave(2, 22050, Sine(100, 2, 22050, 100.0));
  SoundInfo info;
  ASSERT_EQ(Wav_Info(pcm.data(), pcm.size(), &info), 1);
  EXPECT_EQ(info.Format, 1);
  EXPECT_EQ(info.Rate, 22050);
  EXPECT_EQ(info.Bits, 16);
  EXPECT_EQ(info.Channels, 2);
  // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header make 44.
  EXPECT_EQ(info.DataOffset, 44u);
  // 100 frames * 2 channels * 2 bytes.
  EXPECT_EQ(info.DataSize, 400u);

  const std::string adpcm = Adpcm_Wave(1, 11025, Sine(600, 1, 11025, 100.0), 256);
  ASSERT_EQ(Wav_Info(adpcm.data(), adpcm.size(), &info), 1);
  EXPECT_EQ(info.Format, 0x11);
  EXPECT_EQ(info.Bits, 4);

  const std::string mp3 = Fixture("tone_250ms.mp3");
  EXPECT_EQ(Wav_Info(mp3.data(), mp3.size(), &info), 0);  // not a WAVE file
  // A null image gives 0 even though the size claims ten bytes.
  EXPECT_EQ(Wav_Info(nullptr, 10, &info), 0);
}

// Every bad file is refused with a report and nothing decoded; nothing is read past its end.
TEST(SoundDecoders, BadFilesAreRefusedWithAReport) {
  const std::string good = Pcm16_Wave(1, 22050, Sine(200, 1, 22050, 440.0));
  std::string data_past_end = good;
  bytes::Put_LE32(&data_past_end[40], 0x7FFFFFF0u);  // data size far past the end: cut to the file
  std::string riff_only = good.substr(0, 12);
  // Ends right after the format chunk's own header: 12 + 8 bytes. The size field at 16 then
  // promises 1000 bytes that are not there.
  std::string fmt_past_end = good.substr(0, 20);
  bytes::Put_LE32(&fmt_past_end[16], 1000);
  std::string chunk_huge = good;
  // In 32 bits, 20 + 0xFFFFFFF0 wraps round to 4, so an end worked out that way would seem to lie
  // within the file. The chunk claims all that follows it, hence the expected report of a missing
  // data chunk.
  bytes::Put_LE32(&chunk_huge[16], 0xFFFFFFF0u);  // the format chunk claims 4 GB

  // Report is a piece of the expected text and is looked for only when Plays is false. Among the
  // ADPCM cases, 4 bytes is just a mono header, and a stereo block of 10 leaves 2 bytes after its
  // 8 of headers, less than the 4 bytes per channel that a group takes.
  struct Case {
    const char* Name;
    std::string Image;
    bool Plays;
    const char* Report;
  } cases[] = {
      {"empty", "", false, "no data"},
      {"riff header only", riff_only, false, "no format chunk"},
      {"format chunk past the end", fmt_past_end, false, "format chunk too short"},
      {"format chunk of 4 GB", chunk_huge, false, "no data chunk"},
      {"zero channels", Wave(1, 0, 22050, 16, 2, "abcd"), false, "zero channels"},
      {"three channels", Wave(1, 3, 22050, 16, 6, "abcdef"), false, "more than two channels"},
      {"zero rate", Wave(1, 1, 0, 16, 2, "abcd"), false, "zero or impossible sample rate"},
      {"24 bits", Wave(1, 1, 22050, 24, 3, "abcdef"), false, "PCM other than 8 or 16 bits"},
      {"ADPCM block 0", Wave(0x11, 1, 22050, 4, 0, std::string(64, 'x')), false, "ADPCM block size 0"},
      {"ADPCM block of the header only", Wave(0x11, 1, 22050, 4, 4, std::string(64, 'x')), false,
       "impossible ADPCM block size"},
      {"ADPCM stereo block not in groups", Wave(0x11, 2, 22050, 4, 10, std::string(64, 'x')), false,
       "impossible ADPCM block size"},
      {"unknown format", Wave(0x55, 1, 22050, 0, 1, std::string(64, 'x')), false, "a sample format not played here"},
      {"no sample data", Wave(1, 1, 22050, 16, 2, ""), false, "no sample data"},
      {"odd byte of data only", Wave(1, 1, 22050, 16, 2, "a"), false, "no sample data"},
      {"not sound at all", std::string(3000, '\x11'), false, "not a sound file"},
      {"data size past the end", data_past_end, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new capture for each case, so the report of an earlier one cannot satisfy this one.
    ReportCapture reports;
    std::vector<int16_t> pcm;
    int ch = 0;
    int rate = 0;
    EXPECT_EQ(Decode(c.Image, pcm, ch, rate), c.Plays);
    if (c.Plays) {
      // The size field is cut back to the 400 bytes present, which are the 200 samples.
      EXPECT_EQ(pcm.size(), 200u);
    } else {
      EXPECT_TRUE(pcm.empty());
      EXPECT_TRUE(reports.Contains(c.Report)) << (reports.Count() ? reports.Texts()[0] : "no report");
    }
  }
}

TEST(SoundDecoders, TruncatedFilesDecodeWhatTheyHold) {
  const std::vector<int16_t> tone = Sine(2000, 1, 22050, 440.0);
  const std::string pcm = Pcm16_Wave(1, 22050, tone);
  const std::string adpcm = Adpcm_Wave(1, 22050, tone, 256);
  const std::string mp3 = Fixture("tone_1s_stereo.mp3");
  for (const std::string* image : {&pcm, &adpcm, &mp3}) {
    // For the PCM image, 45 bytes leave the header and half a sample, and losing the last byte
    // leaves an odd data size.
    for (size_t cut : {size_t(45), image->size() / 2, image->size() - 1}) {
      SCOPED_TRACE(cut);
      ReportCapture reports;
      std::vector<int16_t> out;
      int ch = 0;
      int rate = 0;
      const std::string part = image->substr(0, cut);
      // Either outcome is accepted, but success must bring samples and refusal must bring a
      // report.
      if (Decode(part, out, ch, rate)) {
        EXPECT_GT(out.size(), 0u);
        // The slack is the encoder's padding for MPEG and one block of 505 frames for ADPCM; PCM
        // may never give more than went in.
        EXPECT_LE(out.size() / ch, image == &mp3 ? 22050u + 1500u : image == &adpcm ? 2000u + 505u : 2000u);
      } else {
        EXPECT_GT(reports.Count(), 0u);
      }
    }
  }
}
