// Sound buffers: whole files, streamed files and their statistics.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qflib/ffactory.h"
#include "engine/audio/sound_buffer.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace wavetest;

// Loads wave images of known size into both kinds of buffer and compares lengths and statistics
// with values worked out by hand. No manager is started, since the buffers need only the file
// factory or a block of memory. A plain buffer holds the whole file, while a streamed one keeps
// its first bytes and its total size.
class SoundBufferTest : public AudioTest {};

TEST_F(SoundBufferTest, WholeFileAndItsStatistics) {
  // 44 bytes of header and 88200 of 16-bit stereo at 22050 Hz: 88244 / 88200 x 1000 ms, truncated.
  Folder.Write_Text("one.wav", Pcm16_Wave(2, 22050, Sine(22050, 2, 22050, 440.0)));
  auto* buffer = new SoundBufferClass;
  ASSERT_TRUE(buffer->Load_From_File("one.wav"));
  EXPECT_EQ(buffer->Get_Raw_Length(), 88244);
  EXPECT_EQ(buffer->Get_Duration(), 1000);
  EXPECT_EQ(buffer->Get_Rate(), 22050);
  EXPECT_EQ(buffer->Get_Bits(), 16);
  EXPECT_EQ(buffer->Get_Channels(), 2);
  EXPECT_EQ(buffer->Get_Type(), 1);
  EXPECT_FALSE(buffer->Is_Streaming());
  // Only the last 7 characters are compared, as the stored name may carry a path in front.
  const std::string name = buffer->Get_Filename();
  EXPECT_EQ(name.substr(name.size() - 7), "one.wav");
  buffer->Free_Buffer();
  EXPECT_EQ(buffer->Get_Raw_Buffer(), nullptr);
  EXPECT_EQ(buffer->Get_Raw_Length(), 0);
  buffer->Release_Ref();
}

TEST_F(SoundBufferTest, FailedLoadsHoldNothing) {
  Folder.Write_Text("empty.wav", "");
  Folder.Write_Text("noise.mp3", std::string(300, 'z'));
  // Loading does not judge the content: 300 bytes of noise load, but yield no statistics.
  struct Case {
    const char* Name;
    bool Loads;
  } cases[] = {{"empty.wav", false}, {"missing.wav", false}, {"noise.mp3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* buffer = new SoundBufferClass;
    EXPECT_EQ(buffer->Load_From_File(c.Name), c.Loads);
    // Not understood as WAVE: no statistics, format 17.
    EXPECT_EQ(buffer->Get_Duration(), 0);
    EXPECT_EQ(buffer->Get_Type(), SoundBufferClass::UNKNOWN_FORMAT);
    if (!c.Loads) {
      EXPECT_EQ(buffer->Get_Raw_Buffer(), nullptr);
    }
    buffer->Release_Ref();
  }
  auto* buffer = new SoundBufferClass;
  EXPECT_FALSE(buffer->Load_From_File(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(buffer->Load_From_Memory(reinterpret_cast<const uint8_t*>("RIFF"), 0));
  EXPECT_STREQ(buffer->Get_Filename(), "unknown.wav");
  const std::string image = Pcm16_Wave(1, 11025, Sine(11025, 1, 11025, 300.0));
  // The same buffer has just failed twice, and a failed load does not keep it from loading
  // afterwards.
  EXPECT_TRUE(buffer->Load_From_Memory(reinterpret_cast<const uint8_t*>(image.data()), int(image.size())));
  EXPECT_EQ(buffer->Get_Duration(), 1001);  // 22094 / 22050 x 1000, truncated
  buffer->Release_Ref();
}

TEST_F(SoundBufferTest, StreamedBufferReadsOnlyTheHeader) {
  const std::string image = Pcm16_Wave(1, 22050, Sine(22050, 1, 22050, 440.0));
  Folder.Write_Text("long.wav", image);
  Folder.Write_Text("short.wav", image.substr(0, 1000));
  auto* stream = new StreamSoundBufferClass;
  FileClass* file = TheFileFactory->Get_File("long.wav");
  ASSERT_TRUE(stream->Load_From_File(*file));
  TheFileFactory->Return_File(file);
  EXPECT_TRUE(stream->Is_Streaming());
  EXPECT_EQ(stream->Get_Raw_Buffer(), nullptr);
  // The length is that of the whole file though no data is held, so a length above 0 does not mean
  // there is a raw buffer.
  EXPECT_EQ(stream->Get_Raw_Length(), int(image.size()));
  EXPECT_EQ(stream->Get_Duration(), 1000);  // from the whole file's size
  EXPECT_FALSE(stream->Load_From_Memory(reinterpret_cast<const uint8_t*>(image.data()), int(image.size())));
  // The form taking a name returns true even though no such file was written, so its result tells
  // nothing about the file.
  EXPECT_TRUE(stream->Load_From_File("anything"));

  // A file shorter than 4096 bytes: what there is, then zeros.
  file = TheFileFactory->Get_File("short.wav");
  ASSERT_TRUE(stream->Load_From_File(*file));
  TheFileFactory->Return_File(file);
  EXPECT_EQ(std::memcmp(stream->Get_Header(), image.data(), 1000), 0);
  // The buffer still had the long file's header from the first load, so this also proves that
  // bytes 1000 to 4095 were cleared and not left over.
  for (int i = 1000; i < SoundBufferClass::STREAM_HEADER_BYTES; ++i) ASSERT_EQ(stream->Get_Header()[i], 0) << i;
  stream->Release_Ref();
}
