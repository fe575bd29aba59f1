#pragma once
// TextureLoader: reads texture files without stalling the frame.
//
// On the device thread a load job is prepared at once (size and format from the thumbnail record
// or the file's header, a device texture created with every level locked) and pushed on the
// background queue. The loader thread reads the DDS or Targa file into the locked levels and moves
// the job to the finished queue; the service at the next frame start (Service_Frame_Start, called
// by the frame code) unlocks the levels and hands the texture over. The loader thread makes no
// device call. Until its picture arrives a texture shows its thumbnail, or the placeholder.
//
// Locks, always taken in this order: the service lock (the device thread holds it for a whole
// request or service step), the thread lock (the loader thread holds it while it reads one job, so
// that a job is either queued or fully read as the device thread sees it), then one queue lock at
// a time. The free list and a texture's job pointers change only under the service lock.
//
// Stopping is cooperative: the thread is asked to stop and joined (never killed); jobs still
// queued are then finished on the device thread (what was read is handed over, the rest released)
// so that no texture stays locked or referenced. A request from another thread while the loader is
// stopped (before the device exists or after its release) queues nothing: no service would take the
// job, and the texture is asked for again at its next use.

#include <cstdint>

#include "engine/device/formatconv.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class TextureClass;

class TextureJobClass {
 public:
  enum Type : int { TYPE_THUMBNAIL = 1, TYPE_FULL = 2 };
  enum State : int { STATE_NEW = 0, STATE_PREPARED = 1, STATE_READ = 2, STATE_FINISHED = 3, STATE_CANCELLED = 4 };
  static constexpr int MAX_LEVELS = 12;

  void Setup(TextureClass* texture, Type type, bool foreground);
  void Release_Texture();
  void Finish();
  void Hand_Over(bool mark_initialised);

  // The file side (device thread, except Read).
  bool Prepare();
  bool Prepare_Compressed();
  bool Prepare_Uncompressed();
  void Lock_Levels();
  void Unlock_Levels();
  // Fills the locked levels; on failure the levels are filled from the placeholder picture.
  void Read();
  bool Read_Compressed();
  bool Read_Uncompressed();

  // Links: in at most one of the free list and the two queues.
  TextureJobClass* Next = nullptr;
  TextureJobClass* Prev = nullptr;
  void* Owner = nullptr;

  TextureClass* Texture = nullptr;
  IDirect3DTexture8* D3DTexture = nullptr;
  TextureFormat Format = TF_UNKNOWN;
  unsigned Width = 0;
  unsigned Height = 0;
  unsigned LevelCount = 0;
  unsigned Reduction = 0;
  unsigned FileWidth = 0;  // the file's picture as stored, noted in the texture at the hand-over
  unsigned FileHeight = 0;
  Vector3 HSVShift;
  uint8_t* LockedLevels[MAX_LEVELS] = {};
  int LockedPitches[MAX_LEVELS] = {};
  Type JobType = TYPE_FULL;
  bool Foreground = false;
  State JobState = STATE_NEW;
  bool ReadFailed = false;
};

class TextureLoader {
 public:
  TextureLoader() = delete;

  // Device creation and release (the device hooks).
  static void Start();
  static void Stop();
  static bool Is_Started();

  static void Request_Background_Loading(TextureClass* texture);
  static void Request_Foreground_Loading(TextureClass* texture);
  static void Load_Thumbnail(TextureClass* texture);
  // The per-frame service on the device thread; the callback, when given, is called at most once
  // every 20 ms of work.
  static void Update(void (*callback)() = nullptr);
  // Services until no job is pending anywhere.
  static void Flush();
  static bool Is_Device_Thread();

  // The inactivity override handed to the inactivity sweep (0: each texture's own time).
  static void Set_Inactivity_Override(uint32_t ms) { InactivityOverride = ms; }
  static uint32_t Get_Inactivity_Override() { return InactivityOverride; }

  // The size, format and level count of a texture file under a reduction (thumbnail record first);
  // when asked for, the size of the file's picture as stored as well.
  static bool Read_Texture_Header(const char* name, unsigned reduction, unsigned& width, unsigned& height,
                                  TextureFormat& format, unsigned& level_count, bool compressed,
                                  unsigned* file_width = nullptr, unsigned* file_height = nullptr);
  // Each side to a power of two within the device's maximum, aspect at most 8.
  static void Fit_Texture_Size(unsigned& width, unsigned& height);
  static void Fit_Texture_Size(unsigned& width, unsigned& height, unsigned max_width, unsigned max_height);
  // A small texture with a file's thumbnail, or the placeholder; one reference for the caller.
  static IDirect3DTexture8* Create_Thumbnail_Texture(const char* name, const Vector3& hsv_shift);

  // Counts for tests and statistics: jobs waiting in each queue.
  static unsigned Get_Background_Queue_Count();
  static unsigned Get_Finished_Queue_Count();
  // Jobs not yet finished, wherever they are: waiting in a queue or being read by the loader thread
  // (which holds the one it reads in neither queue). Counted under the service lock, so a request or
  // service running on another thread is seen whole; 0 means every requested load has landed.
  static unsigned Get_Unfinished_Job_Count();

 private:
  static uint32_t InactivityOverride;
};

// The service the frame code calls at the start of each frame, on the device thread (the texture
// hand-over); does nothing while the loader is not started.
void Texture_Loader_Service_Frame_Start(void (*callback)() = nullptr);
