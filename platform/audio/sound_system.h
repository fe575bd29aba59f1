#pragma once
// The sound system: every sound operation the audio library calls, on OpenAL Soft and libmpg123.
// This header is the whole contract; nothing above platform/ includes an OpenAL or mpg123 header.
//
// Handles are small integers; -1 (samples, 3D samples, streams) or 0 (providers) is "none". Every
// call takes the service lock itself; callers that change several things at once hold it around them
// (Lock/Unlock nest). Samples play decoded 16-bit PCM through OpenAL sources fed in blocks by the
// service thread, which also decodes streams; it counts finite loops and keeps millisecond positions.
// Failures report through the report hook (category "sound") and answer the neutral value; with no
// output device everything stays silent.
//
// Data the sound system is given is copied or decoded at once: a caller may free it after the call.
// Formats: RIFF WAVE with PCM (8 or 16 bits) or IMA ADPCM (tag 0x11, 4 bits), one or two channels,
// and MPEG audio (layer I to III) through libmpg123. The content decides, not the name.

#include <cstddef>
#include <cstdint>

namespace plat::audio {

// The output driver. Emulated is 1 when the output is emulated (never, on this system).
struct DriverRecord {
  int32_t Emulated = 0;
  int32_t Rate = 0;
  int32_t Bits = 0;
  int32_t Channels = 0;
};
using HDRIVER = DriverRecord*;
using HSAMPLE = int32_t;    // 2D sample, -1 = none
using H3DSAMPLE = int32_t;  // 3D sample, -1 = none
using HSTREAM = int32_t;    // stream, -1 = none
using HPROVIDER = int32_t;  // 3D provider, 0 = none
using HFILTER = int32_t;    // filter, 0 = none

constexpr HSAMPLE NO_SAMPLE = -1;
constexpr HSTREAM NO_STREAM = -1;

// A PCM wave format as an output device is asked for.
struct WaveFormat {
  uint16_t FormatTag = 1;
  uint16_t Channels = 2;
  uint32_t SamplesPerSec = 44100;
  uint32_t AvgBytesPerSec = 176400;
  uint16_t BlockAlign = 4;
};

// What Wav_Info understands of a sound file image.
struct SoundInfo {
  int32_t Format = 0;  // wave format tag: 1 PCM, 0x11 IMA ADPCM
  int32_t Rate = 0;
  int32_t Bits = 0;
  int32_t Channels = 0;
  uint32_t DataOffset = 0;  // of the sample data in the image
  uint32_t DataSize = 0;
  uint32_t BlockAlign = 0;
};

// File callbacks (through which streams open their files): open gives a handle (null = failed),
// seek(handle, offset, 0 start / 1 current / 2 end) gives the new position, read gives bytes read.
// They are called on the service thread as well as on the caller's.
using FileOpenCallback = void* (*)(const char* name);
using FileCloseCallback = void (*)(void* file);
using FileSeekCallback = int (*)(void* file, int offset, int origin);
using FileReadCallback = int (*)(void* file, void* buffer, int bytes);

// Library
void Startup();                                             // starts the sound system (nested calls count)
void Shutdown();                                            // closes everything, ends the service thread; not under Lock
void Set_Preference(int number, int value);                 // stored; no preference changes this system
int Get_Preference(int number);                             // the stored value, 0 when never set
void Set_File_Callbacks(FileOpenCallback, FileCloseCallback, FileSeekCallback, FileReadCallback);  // null = the C library's files
const char* Last_Error();                                   // text of the last failure ("" when none)
void Lock();                                                // the service lock; nests; the service thread waits
void Unlock();                                              // leaves one level of Lock
void Lock_Mutex();                                          // the same lock, for code that only guards data
void Unlock_Mutex();                                        // leaves one level of Lock_Mutex
int Background();                                           // 1 on the service thread, else 0
// Opening and closing the output device wait Device_Wait_Ms() at most for a sound server that does not
// answer; the number of such openings or closings still under way, left to finish by themselves. A
// program that ends while one is left should end without running the sound library's exit handlers.
int Device_Threads_Waiting();
// That wait: 3,000 ms, or the milliseconds the setting TESS_SOUND_DEVICE_WAIT_MS gives (1 to 600,000),
// for a machine where the sound library starts slowly (the test runs give it a minute, so that a busy
// machine does not leave them silent). A setting that is not such a number is reported once and the
// 3,000 ms kept. Read once, at the first call.
int Device_Wait_Ms();
// The wait a setting's text gives (null or empty: not set); `valid` (when not null) is false for a text
// that is not a whole number of milliseconds from 1 to 600,000, which gives the 3,000 ms.
int Device_Wait_Ms_From(const char* setting, bool* valid = nullptr);

// Driver
int Wave_Out_Open(HDRIVER* driver, void* reserved1, int reserved2, const WaveFormat* format);  // 0 = opened
void Wave_Out_Close(HDRIVER driver);                        // stops and frees everything of the driver

// 2D samples
HSAMPLE Allocate_Sample_Handle(HDRIVER driver);             // -1 when none is left or no driver
void Release_Sample_Handle(HSAMPLE s);                      // ends and frees the sample
void Init_Sample(HSAMPLE s);                                // stops it, forgets its data, default settings
int Set_Named_Sample_File(HSAMPLE s, const char* name, const void* data, size_t size, int reserved);  // 1 = decoded
void Start_Sample(HSAMPLE s);                               // plays from the start with its loop count
void Stop_Sample(HSAMPLE s);                                // pauses where it is
void Resume_Sample(HSAMPLE s);                              // goes on after Stop_Sample
void End_Sample(HSAMPLE s);                                 // stops for good; position back to 0
int Sample_Status(HSAMPLE s);                               // 0 free or done, 1 playing, 2 stopped/paused
void Set_Sample_Pan(HSAMPLE s, int pan);                    // 0 left .. 64 centre .. 127 right
int Sample_Pan(HSAMPLE s);
void Set_Sample_Volume(HSAMPLE s, int volume);              // 0 .. 127
int Sample_Volume(HSAMPLE s);
void Set_Sample_Loop_Count(HSAMPLE s, int count);           // passes to play; 0 = forever
int Sample_Loop_Count(HSAMPLE s);
void Set_Sample_Ms_Position(HSAMPLE s, int ms);             // moves within the pass
void Sample_Ms_Position(HSAMPLE s, int* total_ms, int* current_ms);  // either pointer may be null
void Set_Sample_Playback_Rate(HSAMPLE s, int hz);           // the data's rate is normal pitch
int Sample_Playback_Rate(HSAMPLE s);
void Set_Sample_User_Data(HSAMPLE s, int index, intptr_t value);  // slots 0..7
intptr_t Sample_User_Data(HSAMPLE s, int index);
void Set_Sample_Processor(HSAMPLE s, int stage, HFILTER filter);  // stored; the reverb is not mixed
void Set_Filter_Sample_Preference(HSAMPLE s, const char* name, const float* value);  // accepted and ignored
HFILTER Sample_Processor(HSAMPLE s, int stage);

// Streams (opened on a 2D sample, decoded on the service thread, read through the file callbacks)
HSTREAM Open_Stream_By_Sample(HDRIVER driver, HSAMPLE s, const char* filename, int reserved);  // -1 on failure
void Start_Stream(HSTREAM st);                              // plays from the start
void Pause_Stream(HSTREAM st, int onoff);                   // 1 pauses, 0 goes on
void Close_Stream(HSTREAM st);                              // stops and closes the file; the sample stays
void Set_Stream_Pan(HSTREAM st, int pan);
int Stream_Pan(HSTREAM st);
void Set_Stream_Volume(HSTREAM st, int volume);
int Stream_Volume(HSTREAM st);
void Set_Stream_Loop_Block(HSTREAM st, int start, int end); // only (0, -1), the whole file, is kept
void Set_Stream_Loop_Count(HSTREAM st, int count);          // 0 = forever
int Stream_Loop_Count(HSTREAM st);
void Set_Stream_Ms_Position(HSTREAM st, int ms);
void Stream_Ms_Position(HSTREAM st, int* total_ms, int* current_ms);  // the total of an MP3 is its decoded length
void Set_Stream_Playback_Rate(HSTREAM st, int hz);
int Stream_Playback_Rate(HSTREAM st);
HSAMPLE Stream_Sample(HSTREAM st);                          // the sample the stream plays on
int Stream_Status(HSTREAM st);                              // as Sample_Status

// 3D (one provider, "OpenAL Soft"; positions in the sound system's axes: x right, y up, z ahead)
int Enumerate_3D_Providers(int* cursor, HPROVIDER* provider, const char** name);  // >0 while one is returned
int Open_3D_Provider(HPROVIDER provider);                   // 0 = opened (needs an open driver)
void Close_3D_Provider(HPROVIDER provider);                 // frees its 3D samples
void Set_3D_Speaker_Type(HPROVIDER provider, int type);     // stored
H3DSAMPLE Allocate_3D_Sample_Handle(HPROVIDER provider);    // -1 when none is left
void Release_3D_Sample_Handle(H3DSAMPLE s);
void Set_3D_User_Data(H3DSAMPLE s, int index, intptr_t value);
intptr_t Get_3D_User_Data(H3DSAMPLE s, int index);
int Set_3D_Sample_File(H3DSAMPLE s, const void* data, size_t size);  // mono WAV image; 1 = decoded
void Start_3D_Sample(H3DSAMPLE s);
void Stop_3D_Sample(H3DSAMPLE s);
void Resume_3D_Sample(H3DSAMPLE s);
void End_3D_Sample(H3DSAMPLE s);
void Set_3D_Sample_Volume(H3DSAMPLE s, int volume);
int Get_3D_Sample_Volume(H3DSAMPLE s);
void Set_3D_Sample_Loop_Count(H3DSAMPLE s, int count);
int Get_3D_Sample_Loop_Count(H3DSAMPLE s);
void Set_3D_Sample_Offset(H3DSAMPLE s, uint32_t bytes);    // in bytes of the file's sample data
uint32_t Get_3D_Sample_Offset(H3DSAMPLE s);
uint32_t Get_3D_Sample_Length(H3DSAMPLE s);                 // bytes of the file's sample data
void Set_3D_Sample_Playback_Rate(H3DSAMPLE s, int hz);
int Get_3D_Sample_Playback_Rate(H3DSAMPLE s);
void Set_3D_Sample_Distances(H3DSAMPLE s, float maximum, float minimum);
void Set_3D_Sample_Effects_Level(H3DSAMPLE s, float level); // stored
void Set_3D_Position(H3DSAMPLE s, float x, float y, float z);
void Set_3D_Orientation(H3DSAMPLE s, float fx, float fy, float fz, float ux, float uy, float uz);

// Filters and file information
int Enumerate_Filters(int* cursor, HFILTER* filter, const char** name);  // >0 while one is returned ("Reverb")
int Wav_Info(const void* data, size_t size, SoundInfo* info);  // 1 when the image is a WAVE file understood here

}  // namespace plat::audio
