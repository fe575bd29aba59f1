/*
 * Fills sound buffers from files or memory and derives format, rate and duration from the WAVE
 * header. Both loads from an open file object go through Read_File, which records the name and
 * full file size, and then Determine_Stats; the whole-file form keeps the bytes, the streamed form
 * only a fixed-size head. Size must be set before the statistics are taken, because the duration
 * is computed from it.
 */
#include "engine/audio/sound_buffer.h"

#include <algorithm>
#include <cstring>

#include "Qflib/ffactory.h"
#include "Qflib/profile.h"
#include "Qflib/wwfile.h"
#include "engine/audio/audio_hooks.h"
#include "platform/audio/sound_system.h"

void SoundBufferClass::Set_Filename(const char* name) {
  HasName = name != nullptr;
  Filename = name != nullptr ? name : "";
}

void SoundBufferClass::Free_Buffer() {
  Data.clear();
  // clear() alone keeps the capacity, so this asks for the memory back too.
  Data.shrink_to_fit();
  Size = 0;
}

// Opens the file unless it is open, reads up to max_bytes (all of it for -1) and closes it again
// when this call opened it. True when every byte asked for was read.
bool SoundBufferClass::Read_File(FileClass& file, int max_bytes, std::vector<uint8_t>& into) {
  Set_Filename(file.Get_Name());
  const bool opened_here = !file.Is_Open();
  if (opened_here && !file.Open(FileClass::READ)) {
    Size = 0;
    return false;
  }
  // Size is the whole file even when the read is capped: for 100000 bytes and a cap of 4096, Size
  // is 100000 and want is 4096.
  Size = std::max(file.Size(), 0);
  const int want = max_bytes < 0 ? Size : std::min(Size, max_bytes);
  into.resize(size_t(want));
  const int got = want > 0 ? file.Read(into.data(), want) : 0;
  if (opened_here) file.Close();
  return got == want;
}

bool SoundBufferClass::Load_From_File(FileClass& file) {
  ProfileScopeClass scope("SoundBufferClass::Load_From_File");
  SoundSystemLockClass lock;
  Free_Buffer();
  std::vector<uint8_t> bytes;
  // An empty file reads 0 of 0 bytes and counts as a success in Read_File, hence the extra size
  // test.
  const bool ok = Read_File(file, -1, bytes) && Size > 0;
  if (ok) {
    Data = std::move(bytes);
  } else {
    // After a short read Size still holds the file's length; this returns it to 0 before the
    // statistics are taken.
    Free_Buffer();
  }
  Determine_Stats(Get_Raw_Buffer(), Size);
  return ok;
}

bool SoundBufferClass::Load_From_File(const char* filename) {
  if (filename == nullptr || TheFileFactory == nullptr) return false;
  FileClass* file = TheFileFactory->Get_File(filename);
  if (file == nullptr) return false;
  const bool ok = Load_From_File(*file);
  TheFileFactory->Return_File(file);
  return ok;
}

bool SoundBufferClass::Load_From_Memory(const uint8_t* data, int size) {
  SoundSystemLockClass lock;
  Free_Buffer();
  Set_Filename("unknown.wav");
  if (data == nullptr || size <= 0) return false;
  Data.assign(data, data + size);
  Size = size;
  Determine_Stats(Data.data(), Size);
  return true;
}

void SoundBufferClass::Determine_Stats(const uint8_t* data, int available) {
  ProfileScopeClass scope("Determine_Stats");
  SoundSystemLockClass lock;
  Duration = 0;
  Rate = 0;
  Bits = 0;
  Channels = 0;
  Format = UNKNOWN_FORMAT;
  plat::audio::SoundInfo info;
  if (data == nullptr || available <= 0 || plat::audio::Wav_Info(data, size_t(available), &info) == 0) return;
  Format = info.Format;
  Rate = info.Rate;
  Bits = info.Bits;
  Channels = info.Channels;
  // For 16 bits, 2 channels and 44100 Hz this is 176400, so a Size of 352800 gives 2000 ms.
  const double bytes_per_second = double(Bits) * Channels * Rate / 8.0;
  if (bytes_per_second > 0.0) Duration = static_cast<int>(double(Size) / bytes_per_second * 1000.0);
}

bool StreamSoundBufferClass::Load_From_File(FileClass& file) {
  ProfileScopeClass scope("StreamSoundBufferClass::Load_From_File");
  SoundSystemLockClass lock;
  std::vector<uint8_t> head;
  Read_File(file, STREAM_HEADER_BYTES, head);
  // Clearing first keeps bytes of an earlier load from showing past the end of a shorter file.
  std::memset(Header, 0, sizeof Header);
  if (!head.empty()) std::memcpy(Header, head.data(), head.size());
  Determine_Stats(Header, STREAM_HEADER_BYTES);
  return true;
}
