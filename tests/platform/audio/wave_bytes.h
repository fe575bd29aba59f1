/*
 * Builds RIFF WAVE images in memory as byte strings, and parses a WAV file back into float samples
 * that a test can measure. Samples such as those from Sine go through Pcm16_Wave or Adpcm_Wave,
 * which encode them and let Wave wrap the result in its chunks; Write_File puts an image on disk.
 * In the other direction Read_Recording loads a file through Read_File and fills a Recording,
 * whose Rms is the measure that First_Sound and Last_Sound scan with. Samples are interleaved
 * throughout, so a frame is one value per channel.
 */
#pragma once
// Sound files made in code for the audio tests, and a reader of what the wave writer recorded.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/byte_order.h"

namespace wavetest {

inline void Put16(std::string& s, uint16_t v) {
  char b[2];
  bytes::Put_LE16(b, v);
  s.append(b, 2);
}
inline void Put32(std::string& s, uint32_t v) {
  char b[4];
  bytes::Put_LE32(b, v);
  s.append(b, 4);
}

// A RIFF WAVE image: the format chunk fields as given, then the data.
inline std::string Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t block_align,
                        const std::string& data, const std::string& extra_fmt = {}) {
  // The format fields are gathered first because the chunk's length, written before them, depends
  // on extra_fmt: 16 bytes without it, 20 with the two values Adpcm_Wave adds.
  std::string fmt;
  Put16(fmt, tag);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, rate * block_align);
  Put16(fmt, block_align);
  Put16(fmt, bits);
  fmt += extra_fmt;
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  Put32(body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string out = "RIFF";
  // The RIFF length counts what follows it, so it leaves out the 8 bytes of the tag and the length
  // itself: 36 plus the data for plain PCM.
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

// Frames of a sine (interleaved; every channel the same), amplitude 0..1 of full scale.
inline std::vector<int16_t> Sine(int frames, int channels, int rate, double hz, double amplitude = 0.5) {
  std::vector<int16_t> v;
  v.reserve(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    // Scaling by 32767 keeps both peaks of amplitude 1 inside int16_t.
    const auto x = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c) v.push_back(x);
  }
  return v;
}

inline std::string Pcm16_Bytes(const std::vector<int16_t>& values) {
  std::string s;
  // The cast keeps the bit pattern, so -2 is stored as the bytes FE FF.
  for (int16_t x : values) Put16(s, static_cast<uint16_t>(x));
  return s;
}

inline std::string Pcm16_Wave(int channels, int rate, const std::vector<int16_t>& values) {
  // Tag 1 is plain PCM, where a block is a single frame: 4 bytes for stereo.
  return Wave(1, uint16_t(channels), uint32_t(rate), 16, uint16_t(channels * 2), Pcm16_Bytes(values));
}

// IMA ADPCM encoding (the reference step and index tables), block by block.
inline std::string Ima_Encode(const std::vector<int16_t>& values, int channels, int block_align) {
  static const int index_table[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  static const int step_table[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  // Each block opens with 4 bytes per channel and then holds two 4-bit codes per byte; the added 1
  // is the frame stored whole in that header. Mono with a block_align of 36 gives 32 * 2 + 1 = 65
  // frames.
  const int per_block = (block_align - 4 * channels) * 2 / channels + 1;
  const int frames = static_cast<int>(values.size()) / channels;
  std::string out;
  int pred[2] = {0, 0};
  int index[2] = {0, 0};
  // Turns the distance from the prediction into a 4-bit code, then moves pred and index as a
  // decoder would, so the encoder follows the decoded signal and rounding errors do not pile up.
  // With index 0 (step 7), prediction 0 and sample 10, the tests against 7 and 3 pass and the one
  // against 1 fails: the code is 6, the prediction becomes 7 + 3 = 10 and the index 6.
  auto encode = [&](int c, int sample) {
    const int step = step_table[index[c]];
    int diff = sample - pred[c];
    int nibble = 0;
    if (diff < 0) {
      nibble = 8;
      diff = -diff;
    }
    int delta = step >> 3;
    if (diff >= step) { nibble |= 4; diff -= step; delta += step; }
    if (diff >= step >> 1) { nibble |= 2; diff -= step >> 1; delta += step >> 1; }
    if (diff >= step >> 2) { nibble |= 1; delta += step >> 2; }
    pred[c] = std::clamp(pred[c] + ((nibble & 8) ? -delta : delta), -32768, 32767);
    index[c] = std::clamp(index[c] + index_table[nibble], 0, 88);
    return nibble;
  };
  for (int start = 0; start < frames; start += per_block) {
    for (int c = 0; c < channels; ++c) {
      // The prediction restarts from a true sample in every block while the index carries on from
      // the block before; the header stores both, so a block can be decoded by itself.
      pred[c] = values[size_t(start) * channels + c];
      Put16(out, static_cast<uint16_t>(pred[c]));
      out.push_back(static_cast<char>(index[c]));
      out.push_back(0);
    }
    // Only whole groups of 8 codes per channel are written, so a block fills its block_align only
    // when per_block - 1 is a multiple of 8.
    const int groups = (per_block - 1) / 8;
    for (int g = 0; g < groups; ++g) {
      for (int c = 0; c < channels; ++c) {
        for (int k = 0; k < 8; k += 2) {
          auto at = [&](int j) {
            const int f = start + 1 + g * 8 + j;
            // Frames past the end are encoded as silence, which keeps the last block as long as
            // the others.
            return f < frames ? values[size_t(f) * channels + c] : 0;
          };
          // The earlier sample goes into the low four bits, and must be encoded first because each
          // call moves the prediction for the next.
          const int lo = encode(c, at(k));
          const int hi = encode(c, at(k + 1));
          out.push_back(static_cast<char>(lo | (hi << 4)));
        }
      }
    }
  }
  return out;
}

inline std::string Adpcm_Wave(int channels, int rate, const std::vector<int16_t>& values, int block_align) {
  std::string extra;
  // The format chunk's extension: its size in bytes, then the frames per block, which must agree
  // with per_block in Ima_Encode.
  Put16(extra, 2);
  Put16(extra, static_cast<uint16_t>((block_align - 4 * channels) * 2 / channels + 1));
  return Wave(0x11, uint16_t(channels), uint32_t(rate), 4, uint16_t(block_align),
              Ima_Encode(values, channels, block_align), extra);
}

inline std::string Read_File(const std::string& path) {
  // A file that cannot be opened gives an empty string, which Read_Recording turns down by its
  // size.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write_File(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What the wave writer recorded: 16-bit (or float) interleaved frames, as floats -1..1.
struct Recording {
  int Channels = 0;
  int Rate = 0;
  std::vector<float> Values;

  int Frames() const { return Channels > 0 ? static_cast<int>(Values.size()) / Channels : 0; }
  // Root mean square of one channel between two times (seconds).
  double Rms(int channel, double from, double to) const {
    // Both ends are clamped to the recording, so a span reaching past it is measured only where
    // there are frames, and an empty span gives 0.
    const int a = std::clamp(static_cast<int>(from * Rate), 0, Frames());
    const int b = std::clamp(static_cast<int>(to * Rate), 0, Frames());
    if (b <= a) return 0.0;
    double sum = 0.0;
    for (int i = a; i < b; ++i) {
      const double x = Values[size_t(i) * Channels + channel];
      sum += x * x;
    }
    return std::sqrt(sum / (b - a));
  }
  // The first time (seconds) from which a window of 10 ms on any channel is above the level.
  double First_Sound(double level, double from = 0.0) const {
    // Windows overlap by half: at 44100 Hz a window is 441 frames and the step 220. The result is
    // the start of the window, so it can lie a little before the sound itself; -1 means no window
    // was loud enough.
    const int window = std::max(1, Rate / 100);
    for (int i = static_cast<int>(from * Rate); i + window <= Frames(); i += window / 2) {
      for (int c = 0; c < Channels; ++c)
        if (Rms(c, double(i) / Rate, double(i + window) / Rate) > level) return double(i) / Rate;
    }
    return -1.0;
  }
  // The last time (seconds) up to which a 10 ms window is above the level.
  double Last_Sound(double level) const {
    const int window = std::max(1, Rate / 100);
    // Scans backwards from the last whole window, so the first hit is the latest one, and its end
    // is returned.
    for (int i = Frames() - window; i >= 0; i -= window / 2) {
      for (int c = 0; c < Channels; ++c)
        if (Rms(c, double(i) / Rate, double(i + window) / Rate) > level) return double(i + window) / Rate;
    }
    return -1.0;
  }
};

// Walks the chunks up to the data chunk. The format chunk has to come before it, since the sample
// size is taken from there. Samples are appended, so r should start out empty.
inline bool Read_Recording(const std::string& path, Recording& r) {
  const std::string s = Read_File(path);
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0) return false;
  size_t pos = 12;
  int format = 0;
  int bits = 0;
  while (pos + 8 <= s.size()) {
    const uint32_t len = bytes::Get_LE32(&s[pos + 4]);
    const std::string id = s.substr(pos, 4);
    const size_t body = pos + 8;
    if (id == "fmt ") {
      format = bytes::Get_LE16(&s[body]);
      r.Channels = bytes::Get_LE16(&s[body + 2]);
      r.Rate = static_cast<int>(bytes::Get_LE32(&s[body + 4]));
      bits = bytes::Get_LE16(&s[body + 14]);
      // In the extensible format the real tag is the first two bytes of the sub-format, which
      // follows 16 basic bytes and 8 of extension.
      if (format == 0xFFFE) format = bytes::Get_LE16(&s[body + 24]);
    } else if (id == "data") {
      // The writer fills in the length at its end; a length it never wrote means "to the end".
      size_t n = (len == 0 || body + len > s.size()) ? s.size() - body : len;
      const int step = bits / 8;
      // A part of a sample left at the end is dropped. Dividing 16-bit values by 32768 maps -32768
      // to exactly -1.
      for (size_t i = 0; i + step <= n; i += step) {
        if (format == 3 && bits == 32)
          r.Values.push_back(bytes::Get_LE_Float(&s[body + i]));
        else if (bits == 16)
          r.Values.push_back(static_cast<int16_t>(bytes::Get_LE16(&s[body + i])) / 32768.0f);
      }
      return r.Channels > 0;
    }
    // Chunks are padded to an even length that len does not count: a len of 5 moves on by 8 + 6
    // bytes.
    pos = body + len + (len & 1);
  }
  return false;
}

}  // namespace wavetest
