// WAVE and MPEG audio decoding for the sound system.

#include "platform/audio/decoders.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace plat::audio {

namespace {

constexpr int FORMAT_PCM = 1;
constexpr int FORMAT_IMA_ADPCM = 0x11;
constexpr int FORMAT_EXTENSIBLE = 0xFFFE;
// Parse_Wave_Header refuses rates above this, so a damaged rate field never reaches a decoder.
constexpr int MAX_RATE = 384000;
constexpr int MAX_ADPCM_BLOCK = 32768;
// Decoding a whole image stops here (about 6 minutes of stereo at 44100 Hz): an image that claims
// more is refused rather than filling memory.
constexpr size_t MAX_DECODED_VALUES = 32u * 1024u * 1024u;

// Indexed by the whole nibble. Bit 3 is only the sign, so the second half repeats the first: small
// magnitudes (0 to 3) lower the step index by one, larger ones raise it by 2 to 8.
constexpr int IMA_INDEX[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int IMA_STEP[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// A short read counts as failure, and a request for 0 bytes succeeds without touching the input.
bool Read_Exact(ByteInput& in, void* buffer, int bytes) { return bytes == 0 || in.Read(buffer, bytes) == bytes; }

// One IMA ADPCM channel state.
struct ImaChannel {
  // Held as int so that the sum in Decode can pass the 16-bit range before it is clamped.
  int Predictor = 0;
  int Index = 0;

  // Rebuilds one sample from a 4-bit difference and adapts the step for the next one, so nibbles
  // must arrive in stream order. From predictor 0 and index 0 (step 7), nibble 7 gives 0 + 1 + 3 +
  // 7 = 11, and the index moves to 8 (step 16).
  int16_t Decode(int nibble) {
    const int step = IMA_STEP[Index];
    int diff = step >> 3;
    if (nibble & 1) diff += step >> 2;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 4) diff += step;
    if (nibble & 8) diff = -diff;
    Predictor = std::clamp(Predictor + diff, -32768, 32767);
    // The clamp keeps the index inside the 89 entries of IMA_STEP.
    Index = std::clamp(Index + IMA_INDEX[nibble & 15], 0, 88);
    return static_cast<int16_t>(Predictor);
  }
};

class WaveDecoder : public Decoder {
 public:
  // Needs an info that Parse_Wave_Header accepted: the divisions below rely on its checks for
  // channels, bits and block size. A failed first seek is not reported to the maker; it sets
  // Failed, and Read then gives 0.
  WaveDecoder(std::unique_ptr<ByteInput> input, const SoundInfo& info) : Input(std::move(input)), Info(info) {
    ChannelCount = info.Channels;
    SampleRate = info.Rate;
    if (info.Format == FORMAT_PCM) {
      FrameBytes = info.Channels * info.Bits / 8;
      TotalFrames = info.DataSize / FrameBytes;
    } else {
      // Each block holds one sample per channel in its header, then two per data byte. Mono blocks
      // of 256 bytes give 252 * 2 + 1 = 505 frames; stereo blocks of 512 bytes give 505 as well.
      FramesPerBlock = static_cast<int>((info.BlockAlign - 4u * info.Channels) * 2u / info.Channels + 1u);
      const uint32_t full = info.DataSize / info.BlockAlign;
      const uint32_t rest = info.DataSize % info.BlockAlign;
      // A cut last block still counts, by the same rule Decode_Block uses, so the total agrees
      // with what can be decoded.
      TotalFrames = int64_t(full) * FramesPerBlock + Partial_Block_Frames(rest);
      Block.resize(size_t(FramesPerBlock) * info.Channels);
      Raw.resize(info.BlockAlign);
    }
    Seek_Frame(0);
  }

  int Read(int16_t* out, int frames) override {
    if (Failed) return 0;
    // Stops at the end of the sample data, so that chunks stored after it are not played as sound.
    frames = static_cast<int>(std::min<int64_t>(frames, TotalFrames - Frame));
    if (frames <= 0) return 0;
    return Info.Format == FORMAT_PCM ? Read_Pcm(out, frames) : Read_Adpcm(out, frames);
  }

  // PCM seeks straight to the frame. ADPCM can only start at a block header, so it goes to the
  // block's start and decodes up to the frame. Seeking to TotalFrames itself is allowed and leaves
  // nothing to read.
  bool Seek_Frame(int64_t frame) override {
    if (frame < 0 || frame > TotalFrames) return false;
    // A seek clears an earlier failure, so a decoder that ended early can be rewound and read
    // again.
    Failed = false;
    if (Info.Format == FORMAT_PCM) {
      const int64_t at = Info.DataOffset + frame * FrameBytes;
      // Comparing with the 64-bit offset also catches one that does not fit the int passed to
      // Seek.
      if (Input->Seek(static_cast<int>(at), 0) != at) return Fail("cannot seek in the sample data");
      Frame = frame;
      return true;
    }
    const int64_t block = frame / FramesPerBlock;
    const int64_t at = Info.DataOffset + block * Info.BlockAlign;
    if (Input->Seek(static_cast<int>(at), 0) != at) return Fail("cannot seek in the sample data");
    NextBlock = block;
    // Marks the decoded block as used up, so the next read decodes afresh instead of giving
    // samples from the old position.
    BlockFrames = 0;
    BlockUsed = 0;
    Frame = block * FramesPerBlock;
    // Skip into the block.
    if (frame > Frame) {
      if (!Decode_Block()) return false;
      // With 505 frames per block, frame 1200 lies in block 2, which starts at frame 1010, so 190
      // decoded frames are skipped.
      BlockUsed = static_cast<int>(frame - Frame);
      Frame = frame;
    }
    return true;
  }

 private:
  bool Fail(const char* why) {
    // Warns only on the first failure; later ones stay quiet until a seek clears the flag.
    if (!Failed) DEBUG_WARN("sound", "WAVE data: %s", why);
    Failed = true;
    return false;
  }

  // The header and one group of 8 samples both take 4 bytes per channel, so `head` serves for
  // both. Incomplete groups are dropped: 100 stereo bytes give 1 + (92 / 8) * 8 = 89 frames, and
  // less than a header gives 0.
  int Partial_Block_Frames(uint32_t rest) const {
    const uint32_t head = 4u * Info.Channels;
    if (rest < head) return 0;
    return 1 + static_cast<int>((rest - head) / head) * 8;
  }

  int Read_Pcm(int16_t* out, int frames) {
    const int bytes = frames * FrameBytes;
    Raw.resize(bytes);
    const int got = Input->Read(Raw.data(), bytes);
    // Only whole frames count, so a file cut inside a stereo pair cannot swap or split the
    // channels.
    const int whole = got / FrameBytes;
    const int values = whole * Info.Channels;
    if (Info.Bits == 16) {
      for (int i = 0; i < values; ++i) out[i] = static_cast<int16_t>(bytes::Get_LE16(&Raw[size_t(i) * 2]));
    } else {
      // 8-bit WAVE samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
      // 255 becomes 32512.
      for (int i = 0; i < values; ++i) out[i] = static_cast<int16_t>((int(Raw[i]) - 128) << 8);
    }
    Frame += whole;
    // The frames that did arrive are still returned; the next Read gives 0.
    if (whole < frames) Fail("the file ends inside its sample data");
    return whole;
  }

  // Decodes the next block (or what the file holds of it) into Block.
  bool Decode_Block() {
    // Reads from wherever the input stands, without seeking. Seek_Frame places it at the start of
    // NextBlock, and each full block read leaves it at the next, so nothing else may move the
    // input in between.
    const int channels = Info.Channels;
    const int64_t block_start = Info.DataOffset + NextBlock * Info.BlockAlign;
    const int64_t left = int64_t(Info.DataOffset) + Info.DataSize - block_start;
    // Never more than BlockAlign, which is the size the constructor gave Raw.
    const int bytes = static_cast<int>(std::min<int64_t>(left, Info.BlockAlign));
    const int frames = bytes == int(Info.BlockAlign) ? FramesPerBlock : Partial_Block_Frames(bytes > 0 ? bytes : 0);
    if (frames <= 0) return Fail("the file ends inside its sample data");
    if (!Read_Exact(*Input, Raw.data(), bytes)) return Fail("the file ends inside its sample data");
    // Two states are enough because the header parser refuses more than two channels.
    ImaChannel state[2];
    for (int c = 0; c < channels; ++c) {
      const uint8_t* head = &Raw[size_t(c) * 4];
      state[c].Predictor = static_cast<int16_t>(bytes::Get_LE16(head));
      // The index comes from the file, so it is limited to the last entry of the step table.
      state[c].Index = std::min<int>(head[2], 88);
      // The header's predictor is itself the block's first frame, which is why the groups below
      // begin at frame 1.
      Block[c] = static_cast<int16_t>(state[c].Predictor);
    }
    // After the headers, groups of 4 bytes (8 samples) per channel in turn.
    const uint8_t* data = &Raw[size_t(channels) * 4];
    const int groups = (frames - 1) / 8;
    for (int g = 0; g < groups; ++g) {
      for (int c = 0; c < channels; ++c) {
        const uint8_t* group = data + (size_t(g) * channels + c) * 4;
        for (int k = 0; k < 8; ++k) {
          // The low half of each byte is the earlier sample.
          const int nibble = (k & 1) ? (group[k >> 1] >> 4) : (group[k >> 1] & 15);
          Block[(size_t(1) + g * 8 + k) * channels + c] = state[c].Decode(nibble);
        }
      }
    }
    ++NextBlock;
    BlockFrames = frames;
    BlockUsed = 0;
    return true;
  }

  // Copies from the decoded block and decodes the next when it runs out, so a request may span
  // several blocks. A failing block ends the loop, and the frames copied before it are still
  // returned.
  int Read_Adpcm(int16_t* out, int frames) {
    int done = 0;
    while (done < frames) {
      if (BlockUsed >= BlockFrames && !Decode_Block()) break;
      const int n = std::min(frames - done, BlockFrames - BlockUsed);
      std::memcpy(out + size_t(done) * Info.Channels, &Block[size_t(BlockUsed) * Info.Channels],
                  size_t(n) * Info.Channels * sizeof(int16_t));
      BlockUsed += n;
      done += n;
    }
    Frame += done;
    return done;
  }

  std::unique_ptr<ByteInput> Input;
  SoundInfo Info;
  int FrameBytes = 0;
  int FramesPerBlock = 0;
  // The next frame that Read gives, counted from the start of the sample data.
  int64_t Frame = 0;
  // The block Decode_Block reads next, which is one past the block held in Block.
  int64_t NextBlock = 0;
  // Frames held in Block, with BlockUsed of them already given out. Equal values mean that a new
  // block is needed.
  int BlockFrames = 0;
  int BlockUsed = 0;
  bool Failed = false;
  std::vector<int16_t> Block;
  // File bytes before conversion: one block for ADPCM, resized to each request for PCM.
  std::vector<uint8_t> Raw;
};

// ---- MPEG audio through libmpg123 ----

ssize_t Mpg_Read(void* handle, void* buffer, size_t bytes) {
  auto* in = static_cast<ByteInput*>(handle);
  // The cap keeps the count within the int that ByteInput takes; libmpg123 accepts a shorter read.
  const int n = in->Read(buffer, static_cast<int>(std::min<size_t>(bytes, 1 << 30)));
  return n < 0 ? -1 : n;
}

off_t Mpg_Seek(void* handle, off_t offset, int whence) {
  auto* in = static_cast<ByteInput*>(handle);
  // ByteInput positions are int, so a wider offset is refused rather than cut to a wrong place.
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  const int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
  return in->Seek(static_cast<int>(offset), origin);
}

void Mpg_Library_Init() {
  static std::once_flag once;
  std::call_once(once, [] {
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
  });
}

class Mp3Decoder : public Decoder {
 public:
  explicit Mp3Decoder(std::unique_ptr<ByteInput> input) : Input(std::move(input)) {}
  // Also cleans up after an Open that failed partway. Input is a member and so outlives this body,
  // which leaves the reader valid while libmpg123 closes.
  ~Mp3Decoder() override {
    if (Handle != nullptr) {
      mpg123_close(Handle);
      mpg123_delete(Handle);
    }
  }

  // Must succeed before Read or Seek_Frame is used. The order matters: output formats and the
  // reader are set before the stream is opened.
  bool Open(const char* name) {
    Mpg_Library_Init();
    int err = MPG123_OK;
    Handle = mpg123_new(nullptr, &err);
    if (Handle == nullptr) return Refuse(name, "the MPEG decoder could not be made");
    mpg123_param(Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Limits the search for a frame header, so data that is not MPEG audio is given up early
    // instead of being searched to its end.
    mpg123_param(Handle, MPG123_RESYNC_LIMIT, 4096, 0.0);
    // Clears the accepted formats, then allows only signed 16-bit at each rate the library
    // supports, since Read writes straight into int16_t values.
    mpg123_format_none(Handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // No cleanup function is passed, because Input stays owned by this object.
    if (mpg123_replace_reader_handle(Handle, Mpg_Read, Mpg_Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(Handle, Input.get()) != MPG123_OK)
      return Refuse(name, "not a sound file");
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Reads ahead to the first frame to learn its format, so data without a usable MPEG frame is
    // refused here.
    if (mpg123_getformat(Handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
        channels > 2 || encoding != MPG123_ENC_SIGNED_16)
      return Refuse(name, "not a sound file");
    SampleRate = static_cast<int>(rate);
    ChannelCount = channels;
    // The length of the whole stream, decoded frame headers included (exact for variable rates).
    if (Input->Size() >= 0) mpg123_scan(Handle);
    const off_t length = mpg123_length(Handle);
    // A negative length is an error code from the library; it becomes the -1 that means unknown.
    TotalFrames = length >= 0 ? int64_t(length) : -1;
    return true;
  }

  int Read(int16_t* out, int frames) override {
    if (Ended) return 0;
    // libmpg123 counts bytes, so frames are converted here and back on return: 4096 stereo frames
    // are 16384 bytes.
    size_t want = size_t(frames) * ChannelCount * sizeof(int16_t);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    size_t got = 0;
    while (got < want) {
      size_t done = 0;
      const int r = mpg123_read(Handle, dst + got, want - got, &done);
      // Counted before the result is looked at, since the last call can give data together with
      // its end code.
      got += done;
      if (r == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        mpg123_getformat(Handle, &rate, &channels, &encoding);
        // The notice may also come with an unchanged format, and decoding then goes on. A real
        // change ends the sound, because callers take the channel count and rate as fixed.
        if (rate != SampleRate || channels != ChannelCount) {
          DEBUG_WARN("sound", "MPEG audio changes its format midway; the rest is not played");
          Ended = true;
          break;
        }
        continue;
      }
      if (r != MPG123_OK) {
        if (r != MPG123_DONE) DEBUG_WARN("sound", "MPEG audio: %s", mpg123_strerror(Handle));
        Ended = true;
        break;
      }
      // Success without any data would otherwise repeat this loop for ever.
      if (done == 0) {
        Ended = true;
        break;
      }
    }
    return static_cast<int>(got / (size_t(ChannelCount) * sizeof(int16_t)));
  }

  bool Seek_Frame(int64_t frame) override {
    if (frame < 0) return false;
    // The offset is in decoded frames, not file bytes.
    const off_t at = mpg123_seek(Handle, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) return false;
    // Lets a stream that has played to its end be rewound for another pass; a failed seek leaves
    // the flag as it was.
    Ended = false;
    return true;
  }

 private:
  bool Refuse(const char* name, const char* why) {
    DEBUG_WARN("sound", "%s: %s", name != nullptr ? name : "(no name)", why);
    return false;
  }

  std::unique_ptr<ByteInput> Input;
  mpg123_handle* Handle = nullptr;
  bool Ended = false;
};

}  // namespace

MemoryInput::MemoryInput(const void* data, size_t size, bool borrow) {
  if (data == nullptr || size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  // Seek and Size report positions as int, so bytes past INT32_MAX are left out.
  Length = std::min<size_t>(size, INT32_MAX);
  if (borrow) {
    Data = p;
  } else {
    Owned.assign(p, p + Length);
    Data = Owned.data();
  }
}

int MemoryInput::Read(void* buffer, int bytes) {
  if (bytes <= 0 || Position >= Length) return 0;
  const size_t n = std::min<size_t>(size_t(bytes), Length - Position);
  std::memcpy(buffer, Data + Position, n);
  Position += n;
  return static_cast<int>(n);
}

int MemoryInput::Seek(int offset, int origin) {
  // Worked out in 64 bits, so position plus offset cannot overflow.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(Position) : int64_t(Length);
  const int64_t at = base + offset;
  // The end itself is a valid position, where Read gives 0. A refused seek leaves the position
  // unchanged.
  if (at < 0 || at > int64_t(Length)) return -1;
  Position = size_t(at);
  return static_cast<int>(at);
}

// Walks the chunks until both format and data are found, in either order, then checks the values.
// `info` is reset first and may be partly filled when the answer is false.
bool Parse_Wave_Header(ByteInput& in, SoundInfo& info, std::string* why) {
  auto refuse = [why](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  info = SoundInfo{};
  uint8_t head[12];
  if (in.Seek(0, 0) != 0 || !Read_Exact(in, head, 12)) return refuse("shorter than a RIFF header");
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return refuse("not a RIFF WAVE file");
  const int size = in.Size();
  // The file's own length bounds every chunk; when it is unknown the RIFF length does.
  const int64_t end = size >= 0 ? size : int64_t(bytes::Get_LE32(head + 4)) + 8;
  int64_t pos = 12;
  bool have_format = false;
  bool have_data = false;
  while (pos + 8 <= end && !(have_format && have_data)) {
    uint8_t chunk[8];
    // Leaves the loop rather than refusing: the checks after it name the chunk that was not found.
    if (in.Seek(static_cast<int>(pos), 0) != pos || !Read_Exact(in, chunk, 8)) break;
    const uint32_t length = bytes::Get_LE32(chunk + 4);
    const int64_t body = pos + 8;
    const int64_t remaining = end - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || remaining < 16) return refuse("format chunk too short");
      uint8_t fmt[40] = {};
      // Takes at most the 40 bytes of the extensible layout; a longer chunk is skipped over by its
      // stated length.
      const int want = static_cast<int>(std::min<int64_t>({int64_t(length), remaining, 40}));
      if (!Read_Exact(in, fmt, want)) return refuse("format chunk too short");
      info.Format = bytes::Get_LE16(fmt);
      info.Channels = bytes::Get_LE16(fmt + 2);
      // Capped so that a huge unsigned rate does not turn negative; the rate check below then
      // refuses it.
      info.Rate = static_cast<int32_t>(std::min<uint32_t>(bytes::Get_LE32(fmt + 4), INT32_MAX));
      info.BlockAlign = bytes::Get_LE16(fmt + 12);
      info.Bits = bytes::Get_LE16(fmt + 14);
      // The extensible layout keeps the real format code in the two bytes at offset 24, hence the
      // need for 26.
      if (info.Format == FORMAT_EXTENSIBLE && want >= 26) info.Format = bytes::Get_LE16(fmt + 24);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      info.DataOffset = static_cast<uint32_t>(body);
      info.DataSize = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>(length, remaining)));
      have_data = true;
    }
    // Chunks are padded to even length: a body of 5 bytes at 20 puts the next chunk at 26. The
    // 64-bit sum cannot wrap, so the walk always moves forward.
    pos = body + length + (length & 1);
  }
  if (!have_format) return refuse("no format chunk");
  if (!have_data) return refuse("no data chunk");
  if (info.Channels == 0) return refuse("zero channels");
  if (info.Channels > 2) return refuse("more than two channels");
  if (info.Rate <= 0 || info.Rate > MAX_RATE) return refuse("zero or impossible sample rate");
  if (info.Format == FORMAT_PCM) {
    if (info.Bits != 8 && info.Bits != 16) return refuse("PCM other than 8 or 16 bits");
    // Drops a trailing part of a frame: 1003 bytes of 16-bit stereo become 1000.
    info.DataSize -= info.DataSize % uint32_t(info.Channels * info.Bits / 8);
  } else if (info.Format == FORMAT_IMA_ADPCM) {
    if (info.Bits != 4) return refuse("IMA ADPCM other than 4 bits");
    if (info.BlockAlign == 0) return refuse("ADPCM block size 0");
    const uint32_t head_bytes = 4u * info.Channels;
    // A block must hold its header and at least one whole group for all channels. Mono 256 passes,
    // as 252 divides by 4; mono 258 does not.
    if (info.BlockAlign <= head_bytes || info.BlockAlign > MAX_ADPCM_BLOCK || (info.BlockAlign - head_bytes) % head_bytes != 0)
      return refuse("impossible ADPCM block size");
  } else {
    return refuse("a sample format not played here");
  }
  // Checked after the trimming above, so data shorter than one PCM frame is refused too.
  if (info.DataSize == 0) return refuse("no sample data");
  return true;
}

// Takes over the input in every case; when no decoder results, the input is destroyed with the
// failed attempt.
std::unique_ptr<Decoder> Open_Decoder(std::unique_ptr<ByteInput> input, const char* name) {
  if (input == nullptr) return nullptr;
  const char* shown = name != nullptr ? name : "(no name)";
  uint8_t magic[4] = {};
  const bool riff = input->Seek(0, 0) == 0 && input->Read(magic, 4) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
  // Undoes the four-byte look, since libmpg123 starts reading at the current position.
  input->Seek(0, 0);
  if (riff) {
    SoundInfo info;
    std::string why;
    if (!Parse_Wave_Header(*input, info, &why)) {
      DEBUG_WARN("sound", "%s: %s", shown, why.c_str());
      return nullptr;
    }
    return std::make_unique<WaveDecoder>(std::move(input), info);
  }
  auto mp3 = std::make_unique<Mp3Decoder>(std::move(input));
  if (!mp3->Open(shown)) return nullptr;
  return mp3;
}

// Channels and rate stay 0 unless decoding succeeds. Sound that breaks off partway still counts as
// success, with the frames decoded so far.
bool Decode_All(const void* data, size_t size, const char* name, std::vector<int16_t>& pcm, int& channels, int& rate) {
  pcm.clear();
  channels = 0;
  rate = 0;
  if (data == nullptr || size == 0) {
    DEBUG_WARN("sound", "%s: no data", name != nullptr ? name : "(no name)");
    return false;
  }
  // Borrowing avoids a second copy of the image; the decoder is gone before this function returns.
  std::unique_ptr<Decoder> decoder = Open_Decoder(std::make_unique<MemoryInput>(data, size, true), name);
  if (decoder == nullptr) return false;
  const int ch = decoder->Channels();
  // The total is only a claim of the file, so memory is reserved for it only within the limit; the
  // loop below enforces the limit on what is really decoded.
  if (decoder->Total_Frames() > 0 && size_t(decoder->Total_Frames()) * ch <= MAX_DECODED_VALUES)
    pcm.reserve(size_t(decoder->Total_Frames()) * ch);
  // Room for 4096 frames of two channels, the most either decoder gives.
  int16_t block[4096 * 2];
  for (;;) {
    const int n = decoder->Read(block, 4096);
    if (n <= 0) break;
    if (pcm.size() + size_t(n) * ch > MAX_DECODED_VALUES) {
      DEBUG_WARN("sound", "%s: too long to hold decoded", name != nullptr ? name : "(no name)");
      pcm.clear();
      return false;
    }
    pcm.insert(pcm.end(), block, block + size_t(n) * ch);
  }
  // Reached by files with a valid header but no decodable frame, such as ADPCM data shorter than a
  // block header.
  if (pcm.empty()) {
    DEBUG_WARN("sound", "%s: no sound in the file", name != nullptr ? name : "(no name)");
    return false;
  }
  channels = ch;
  rate = decoder->Rate();
  return true;
}

int Wav_Info(const void* data, size_t size, SoundInfo* info) {
  if (data == nullptr || info == nullptr) return 0;
  MemoryInput in(data, size, true);
  // Parsed into a local first, so the caller's record stays untouched when the answer is 0.
  SoundInfo found;
  if (!Parse_Wave_Header(in, found, nullptr)) return 0;
  *info = found;
  return 1;
}

}  // namespace plat::audio
