/*
 * Moves texture pictures from files to device textures through reusable job records, whose state
 * decides the next step whichever queue they come from. A request on the device thread prepares
 * its job and puts it on BackgroundQueue; one from another thread goes unprepared to
 * FinishedQueue, because the device calls are left to the device thread. Update and Flush drain
 * FinishedQueue, where a new job is prepared, a read one finished and a thumbnail request
 * answered. Each failure to prepare or read ends in the placeholder texture. Start must run before
 * other threads can queue work, and Stop empties both queues before it destroys the records.
 */
#include "engine/device/textureloader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Qflib/mutex.h"
#include "Qflib/profile.h"
#include "Qflib/targa.h"
#include "Qflib/thread.h"
#include "base/report/debug_report.h"
#include "engine/device/dds.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/missing_texture.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/device/thumbnail.h"

// Update and Flush pass this to the stale texture sweep. Start sets it back to 0, so a value set
// before the loader starts does not last.
uint32_t TextureLoader::InactivityOverride = 0;

namespace {

// Relies on the DXT formats standing next to each other in the enumeration, from TF_DXT1 to
// TF_DXT5.
bool Is_Dxt(TextureFormat f) { return f >= TF_DXT1 && f <= TF_DXT5; }

// A doubly linked job list with a head node; its own spin lock guards it.
class JobQueue {
 public:
  // An empty list is the head linked to itself, so Insert and Remove need no special case for the
  // first or last job.
  JobQueue() { Head.Next = Head.Prev = &Head; }
  // Reads only the atomic count, so it may be called without the lock. The answer can be out of
  // date at once; Pop_Front under the lock decides.
  bool Empty() const { return Count.load(std::memory_order_acquire) == 0; }
  unsigned Size() const { return Count.load(std::memory_order_acquire); }
  void Push_Front(TextureJobClass* job) { Insert(job, &Head, Head.Next); }
  void Push_Back(TextureJobClass* job) { Insert(job, Head.Prev, &Head); }
  TextureJobClass* Pop_Front() {
    if (Head.Next == &Head) return nullptr;
    TextureJobClass* job = Head.Next;
    Remove(job);
    return job;
  }
  // Takes the job out when it is in this queue.
  bool Remove(TextureJobClass* job) {
    // The owner check makes removal from the wrong queue, or of a job in no queue, a harmless
    // false. Callers use this to try both queues without knowing where a job is.
    if (job->Owner != this) return false;
    job->Prev->Next = job->Next;
    job->Next->Prev = job->Prev;
    job->Next = job->Prev = nullptr;
    job->Owner = nullptr;
    Count.fetch_sub(1, std::memory_order_release);
    return true;
  }
  bool Holds(const TextureJobClass* job) const { return job->Owner == this; }
  SpinLockClass Lock;

 private:
  // Links the job between two neighbours, either of which may be the head. The job must be in no
  // queue, since its old links are overwritten without being undone.
  void Insert(TextureJobClass* job, TextureJobClass* before, TextureJobClass* after) {
    job->Prev = before;
    job->Next = after;
    before->Next = job;
    after->Prev = job;
    job->Owner = this;
    Count.fetch_add(1, std::memory_order_release);
  }
  TextureJobClass Head;
  std::atomic<unsigned> Count{0};
};

// The lock order: ServiceLock, then ThreadLock, then one queue lock at a time. The service and
// thread locks are held across file reads and device calls, so they are critical sections, not
// spin locks (a spin-lock holder may not wait).
CriticalSectionClass ServiceLock;
CriticalSectionClass ThreadLock;
// Holds only prepared jobs: both places that push here do so after Prepare has succeeded, so the
// reader finds the levels already locked.
JobQueue BackgroundQueue;
// Work for the device thread: jobs that were read, new full jobs and thumbnail requests from other
// threads, and prepared jobs taken back by a foreground request.
JobQueue FinishedQueue;
std::vector<TextureJobClass*> FreeList;  // under the service lock
std::vector<std::unique_ptr<TextureJobClass>> AllJobs;  // owns every record (service lock)
// Set and cleared on the device thread; the requests of other threads read it under the service lock.
std::atomic<bool> Started{false};

void Push_Front_Locked(JobQueue& queue, TextureJobClass* job) {
  SpinLockClass::LockClass hold(queue.Lock);
  queue.Push_Front(job);
}

void Push_Back_Locked(JobQueue& queue, TextureJobClass* job) {
  SpinLockClass::LockClass hold(queue.Lock);
  queue.Push_Back(job);
}

TextureJobClass* Pop_Front_Locked(JobQueue& queue) {
  SpinLockClass::LockClass hold(queue.Lock);
  return queue.Pop_Front();
}

// The result tells Request_Foreground_Loading whether the job was still waiting here, and so
// whether it has to be moved.
bool Remove_Locked(JobQueue& queue, TextureJobClass* job) {
  SpinLockClass::LockClass hold(queue.Lock);
  return queue.Remove(job);
}

// Needs the service lock. Records are held by unique_ptr, so their addresses stay good when
// AllJobs grows, which the queue links and the textures' job pointers depend on. A reused record
// still carries old values until Setup runs.
TextureJobClass* Allocate_Job() {
  if (FreeList.empty()) return AllJobs.emplace_back(std::make_unique<TextureJobClass>()).get();
  TextureJobClass* job = FreeList.back();
  FreeList.pop_back();
  return job;
}

// Needs the service lock, and a job already taken out of its queue. It does not unlock levels, so
// a job with locked levels must go through Unlock_Levels first.
void Free_Job(TextureJobClass* job) {
  job->Release_Texture();
  if (job->D3DTexture) job->D3DTexture->Release();
  job->D3DTexture = nullptr;
  FreeList.push_back(job);
}

// The placeholder, marked initialised, for a texture whose file cannot be read.
void Hand_Over_Placeholder(TextureJobClass* job) {
  // The levels are unlocked while D3DTexture still points to the texture they belong to; after the
  // release UnlockRect could no longer be called on it.
  job->Unlock_Levels();
  if (job->D3DTexture) job->D3DTexture->Release();
  // Takes the place of the job's own texture, so Hand_Over drops this reference in the same way as
  // that of a loaded picture.
  job->D3DTexture = Get_Missing_Texture();
  job->Hand_Over(true);
  job->JobState = TextureJobClass::STATE_FINISHED;
}

class TextureLoaderThreadClass : public ThreadClass {
 public:
  TextureLoaderThreadClass() : ThreadClass("Texture loader thread") {}
  // Stops the thread while this class is still whole, since Thread_Function is its override and
  // must not run during or after destruction.
  ~TextureLoaderThreadClass() override { Stop(); }

 protected:
  void Thread_Function() override {
    while (Is_Running()) {
      bool worked = false;
      // A look at the count without a lock keeps an idle thread from taking ThreadLock every
      // millisecond.
      if (!BackgroundQueue.Empty()) {
        // Taken before the pop and kept until the job is on FinishedQueue. While a job is in
        // neither queue this lock is held, so whoever gets it finds the job in one of them.
        CriticalSectionClass::LockClass hold(ThreadLock);
        if (TextureJobClass* job = Pop_Front_Locked(BackgroundQueue)) {
          job->Read();
          Push_Back_Locked(FinishedQueue, job);
          worked = true;
        }
      }
      // Between jobs the lock is free, and the yield gives a device thread waiting for it a chance
      // to run. With nothing to do the thread sleeps instead of spinning.
      if (worked) std::this_thread::yield();
      else ThreadClass::Sleep_Ms(1);
    }
  }
};

// Built at the first call, so when that comes after static initialisation the thread object is
// destroyed, and the thread stopped, before the queues and locks above go away.
TextureLoaderThreadClass& Loader_Thread() {
  static TextureLoaderThreadClass thread;
  return thread;
}

// Completes a full load now, from whatever state it has reached (device thread, service lock held):
// prepared if new (the placeholder when that fails), read if not yet read, then finished.
void Complete_Job(TextureJobClass* job) {
  if (job->JobState == TextureJobClass::STATE_NEW) {
    if (!job->Prepare()) {
      Hand_Over_Placeholder(job);
      return;
    }
  }
  // Separate tests rather than a switch let one call run through several states: a new job goes
  // from prepared to read to finished here, while a job that was read only needs Finish.
  if (job->JobState == TextureJobClass::STATE_PREPARED) job->Read();
  if (job->JobState == TextureJobClass::STATE_READ) job->Finish();
}

// One job of the finished queue on the device thread (service lock held). In a flush a read job is
// finished as a foreground one.
void Handle_Finished_Job(TextureJobClass* job) {
  if (job->JobType == TextureJobClass::TYPE_THUMBNAIL) {
    TextureClass* texture = job->Texture;
    // A cancelled request, or a texture that has gained a picture since the request, is only
    // freed. Otherwise a late thumbnail would replace the better picture.
    if (job->JobState == TextureJobClass::STATE_NEW && texture && !texture->Is_Initialized() &&
        !texture->Is_In_Memory() && !texture->Peek_D3D_Texture()) {
      IDirect3DTexture8* thumb = TextureLoader::Create_Thumbnail_Texture(texture->Get_Load_Name(), job->HSVShift);
      // Not marked initialised, so a later request for the full picture is still accepted.
      texture->Set_D3D_Texture(thumb, false, false);
      if (thumb) thumb->Release();
    }
    Free_Job(job);
    return;
  }
  // A new background job needs the device thread only for Prepare. It then goes to the loader
  // thread and comes back through FinishedQueue as a read job.
  if (job->JobState == TextureJobClass::STATE_NEW && !job->Foreground) {
    if (job->Prepare()) {
      Push_Front_Locked(BackgroundQueue, job);
      return;
    }
    // This leaves the job in STATE_FINISHED, so Complete_Job below passes over it and only
    // Free_Job has an effect.
    Hand_Over_Placeholder(job);
  }
  Complete_Job(job);
  Free_Job(job);
}

// The value wraps after 2^32 ms, about 49.7 days, so only differences may be used. Unsigned
// subtraction stays right across the wrap: from 0xFFFFFFF0 to 5 gives 21.
uint32_t Millis() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// ---- jobs ---------------------------------------------------------------------------------------------

void TextureJobClass::Setup(TextureClass* texture, Type type, bool foreground) {
  // The new reference is taken before the old one is dropped, so setting a record up again for the
  // same texture cannot let go of its last reference in between.
  if (texture) texture->Add_Ref();
  Release_Texture();
  Texture = texture;
  JobType = type;
  Foreground = foreground;
  JobState = STATE_NEW;
  ReadFailed = false;
  if (D3DTexture) D3DTexture->Release();
  D3DTexture = nullptr;
  TextureClass* as_texture = texture ? texture->As_Texture() : nullptr;
  Format = as_texture ? as_texture->Get_Texture_Format() : TF_UNKNOWN;
  Width = Height = 0;
  FileWidth = FileHeight = 0;
  LevelCount = texture ? texture->Get_Mip_Level_Count() : 0;
  Reduction = texture ? texture->Get_Reduction() : 0;
  HSVShift = texture ? texture->Get_HSV_Shift() : Vector3();
  std::fill(std::begin(LockedLevels), std::end(LockedLevels), nullptr);
  std::fill(std::begin(LockedPitches), std::end(LockedPitches), 0);
  // The texture points back to its job by kind. Request_Background_Loading and Load_Thumbnail test
  // these pointers so as not to queue the same work twice.
  if (texture) (type == TYPE_THUMBNAIL ? texture->ThumbnailJob : texture->BackgroundJob) = this;
}

// Clears a back pointer only when it names this job, as the texture may have another job of the
// other kind. Release_Ref comes last, because the texture may be gone after it. A second call does
// nothing.
void TextureJobClass::Release_Texture() {
  if (!Texture) return;
  if (Texture->ThumbnailJob == this) Texture->ThumbnailJob = nullptr;
  if (Texture->BackgroundJob == this) Texture->BackgroundJob = nullptr;
  TextureClass* texture = Texture;
  Texture = nullptr;
  texture->Release_Ref();
}

void TextureJobClass::Hand_Over(bool mark_initialised) {
  // A texture given a picture made in memory while its load was under way (a composed environment
  // map, a recoloured copy of one) keeps that picture: the file's would take its place for good, since
  // nothing loads a texture made in memory again.
  if (Texture && !Texture->Is_In_Memory()) Texture->Set_D3D_Texture(D3DTexture, mark_initialised, false);
  // The job's reference is dropped in either case, also when the texture kept the picture it
  // already had.
  if (D3DTexture) D3DTexture->Release();
  D3DTexture = nullptr;
}

void TextureJobClass::Finish() {
  // A read that failed hands over the placeholder, never levels holding whatever they held.
  if (ReadFailed) {
    Hand_Over_Placeholder(this);
  } else {
    // Unlocking comes before the hand-over, so the texture is not given to drawing code with
    // levels still locked.
    Unlock_Levels();
    Hand_Over(true);
    if (Texture && JobType == TYPE_FULL && !Texture->Is_In_Memory() && FileWidth && FileHeight)
      Texture->Set_File_Size(int(FileWidth), int(FileHeight));
  }
  // Follows every use of Texture above. Free_Job calls it again later, which has no effect once
  // Texture is null.
  Release_Texture();
  JobState = STATE_FINISHED;
}

// Runs on the device thread, so the loader thread later needs nothing but the stored pointers and
// pitches.
void TextureJobClass::Lock_Levels() {
  if (!D3DTexture) return;
  const unsigned count = std::min<unsigned>(D3DTexture->GetLevelCount(), MAX_LEVELS);
  for (unsigned i = 0; i < count; ++i) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = D3DTexture->LockRect(i, &locked, nullptr, 0);
    if (FAILED(hr)) {
      DX8Wrapper::Report_DX8_Error("LockRect", hr);
      // The pointer of a level that fails to lock stays null from Setup, and the read and unlock
      // loops skip it.
      continue;
    }
    LockedLevels[i] = static_cast<uint8_t*>(locked.pBits);
    LockedPitches[i] = locked.Pitch;
  }
}

// Clears each pointer after use, so calling it again is harmless. Stop depends on this when it
// unlocks a job that Finish has already dealt with.
void TextureJobClass::Unlock_Levels() {
  for (unsigned i = 0; i < unsigned(MAX_LEVELS); ++i) {
    if (!LockedLevels[i]) continue;
    const HRESULT hr = D3DTexture ? D3DTexture->UnlockRect(i) : D3DERR_INVALIDCALL;
    if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("UnlockRect", hr);
    LockedLevels[i] = nullptr;
  }
}

bool TextureJobClass::Prepare() {
  if (!Texture) return false;
  bool ok = false;
  // The compressed form is tried first. When there is none, or its texture cannot be made, the
  // Targa path gets its turn before the load counts as failed.
  if (Texture->Is_Compression_Allowed()) ok = Prepare_Compressed();
  if (!ok) ok = Prepare_Uncompressed();
  if (!ok) return false;
  Lock_Levels();
  JobState = STATE_PREPARED;
  return true;
}

bool TextureJobClass::Prepare_Compressed() {
  unsigned w = 0, h = 0, file_levels = 0;
  TextureFormat file_format = TF_UNKNOWN;
  if (!TextureLoader::Read_Texture_Header(Texture->Get_Load_Name(), Reduction, w, h, file_format, file_levels, true,
                                         &FileWidth, &FileHeight))
    return false;
  unsigned fw = w, fh = h;
  TextureLoader::Fit_Texture_Size(fw, fh);
  unsigned skipped = 0;
  // Compressed blocks are copied, not rescaled, so a size the device cannot take is replaced by
  // the first smaller level that fits unchanged. With a 4096 by 4096 file and a limit of 2048,
  // level 1 fits, and skipped becomes 1.
  if ((fw != w || fh != h) && file_levels > 1) {
    for (unsigned i = 1; i < file_levels; ++i) {
      // Sides are held at 4 because a DXT block covers 4 by 4 texels.
      unsigned lw = std::max(w >> i, 4u), lh = std::max(h >> i, 4u);
      unsigned tw = lw, th = lh;
      TextureLoader::Fit_Texture_Size(tw, th);
      if (tw == lw && th == lh) {
        fw = lw;
        fh = lh;
        skipped = i;
        break;
      }
    }
  }
  // Read_Compressed opens the file with this reduction, so its level 0 is the level chosen above
  // and its size matches Width and Height.
  Reduction += skipped;
  Width = fw;
  Height = fh;
  Format = Get_Valid_Texture_Format(file_format, Texture->Is_Compression_Allowed());
  // A LevelCount of 0 asks for all levels the file has; the skipped ones no longer count.
  unsigned levels = LevelCount ? LevelCount : file_levels;
  levels = std::min(levels, file_levels - skipped);
  // Counts the levels whose sides are both at least 4. For 64 by 16 these are 64x16, 32x8 and
  // 16x4, so usable is 3.
  unsigned usable = 1;
  for (unsigned sw = Width, sh = Height; sw > 4 && sh > 4; sw >>= 1, sh >>= 1)
    if ((sw >> 1) >= 4 && (sh >> 1) >= 4) ++usable;
  levels = std::clamp(std::min(levels, usable), 1u, unsigned(MAX_LEVELS));
  D3DTexture = DX8Wrapper::Create_DX8_Texture(Width, Height, Format, levels, D3DPOOL_MANAGED);
  if (!D3DTexture) return false;
  // Taken from the texture as created, since the read loops must not go beyond the levels that
  // exist.
  LevelCount = std::min<unsigned>(D3DTexture->GetLevelCount(), MAX_LEVELS);
  return true;
}

bool TextureJobClass::Prepare_Uncompressed() {
  unsigned w = 0, h = 0, file_levels = 0;
  TextureFormat file_format = TF_UNKNOWN;
  if (!TextureLoader::Read_Texture_Header(Texture->Get_Load_Name(), Reduction, w, h, file_format, file_levels, false,
                                         &FileWidth, &FileHeight))
    return false;
  // Palette and grey files are expanded to 32-bit colour, so the device texture needs no palette.
  const TextureFormat wanted = file_format == TF_P8 || file_format == TF_L8 ? TF_X8R8G8B8 : file_format;
  const TextureFormat mapped = Get_Valid_Texture_Format(wanted, false);
  TextureLoader::Fit_Texture_Size(w, h);
  Width = w;
  Height = h;
  // A format already set in the job goes before the file's own; TF_UNKNOWN leaves the choice to
  // the file.
  Format = Format != TF_UNKNOWN ? Get_Valid_Texture_Format(Format, false) : mapped;
  // At most the levels a job can lock; a texture asking for all gets the top twelve.
  unsigned levels = Texture->Get_Mip_Level_Count();
  // Length of the full chain, counted on the longer side: 256 by 64 gives 9 levels, from 256 down
  // to 1. A request for 0 levels, or for more than the chain has, becomes the whole chain.
  unsigned chain = 1;
  for (unsigned side = std::max(Width, Height); side > 1; side >>= 1) ++chain;
  if (!levels || levels > chain) levels = chain;
  levels = std::min(levels, unsigned(MAX_LEVELS));
  D3DTexture = DX8Wrapper::Create_DX8_Texture(Width, Height, Format, levels, D3DPOOL_MANAGED);
  if (!D3DTexture) return false;
  LevelCount = std::min<unsigned>(D3DTexture->GetLevelCount(), MAX_LEVELS);
  return true;
}

// Makes no device call, so it can run on the loader thread as well as on the device thread. The
// state becomes STATE_READ even on failure; ReadFailed then makes Finish hand over the
// placeholder.
void TextureJobClass::Read() {
  ReadFailed = false;
  bool ok = false;
  if (Texture && Texture->Is_Compression_Allowed()) ok = Read_Compressed();
  if (!ok && Texture) ok = Read_Uncompressed();
  ReadFailed = !ok;
  JobState = STATE_READ;
}

bool TextureJobClass::Read_Compressed() {
  DDSReaderClass dds(Texture->Get_Load_Name(), Reduction);
  if (!dds.Is_Valid() || !dds.Load()) return false;
  // The levels were made for this file's size; a file that changed since is not copied.
  if (dds.Get_Width(0) != Width || dds.Get_Height(0) != Height || dds.Get_Level_Count() < LevelCount) return false;
  for (unsigned i = 0; i < LevelCount; ++i) {
    if (!LockedLevels[i]) continue;
    // The shifted sizes cannot reach 0, as Prepare_Compressed keeps only levels with sides of 4 or
    // more. The colour shift goes to every level, because each is copied from the file separately.
    dds.Copy_Level(i, Format, Width >> i, Height >> i, LockedLevels[i], LockedPitches[i], HSVShift);
  }
  return true;
}

bool TextureJobClass::Read_Uncompressed() {
  // Level 0 must be locked, because it is the pass that applies the colour shift and the smaller
  // levels follow from it.
  if (!LevelCount || !LockedLevels[0]) return false;
  TargaImageClass targa;
  TextureFormat file_format = TF_UNKNOWN;
  int bpp = 0;
  if (!Load_Targa_Picture(Texture->Get_Load_Name(), targa, file_format, bpp)) return false;
  unsigned sw = targa.Get_Header().Width, sh = targa.Get_Header().Height;
  if (!sw || !sh) return false;
  uint8_t* source = targa.Get_Image();
  TextureFormat source_format = file_format;
  int source_pitch = int(sw) * bpp;
  Vector3 shift = HSVShift;
  std::vector<uint8_t> temporary;
  // These formats, and any picture of another size than the texture, are first turned into a
  // 32-bit copy at the texture's size. The level loop then starts with source and target equally
  // large.
  if (file_format == TF_R5G6B5 || file_format == TF_A1R5G5B5 || file_format == TF_A4R4G4B4 ||
      file_format == TF_P8 || file_format == TF_L8 || sw != Width || sh != Height) {
    temporary.resize(size_t(Width) * Height * 4);
    Convert_Pixels(temporary.data(), Width, Height, int(Width) * 4, TF_A8R8G8B8, source, sw, sh, source_pitch,
                   file_format, targa.Get_Palette(), targa.Bytes_Per_Palette_Entry(), false, shift);
    // The shift is already in the copy; keeping it would change the colours a second time in the
    // loop.
    shift = Vector3();
    source = temporary.data();
    source_format = TF_A8R8G8B8;
    source_pitch = int(Width) * 4;
    sw = Width;
    sh = Height;
  }
  unsigned dw = Width, dh = Height;
  // The source pointer and pitch stay the same while sw and sh halve, so each pass reads the upper
  // left quarter of the area the pass before it read.
  for (unsigned level = 0; level < LevelCount; ++level) {
    if (LockedLevels[level])
      Convert_Pixels(LockedLevels[level], dw, dh, LockedPitches[level], Format, source, sw, sh, source_pitch,
                     source_format, targa.Get_Palette(), targa.Bytes_Per_Palette_Entry(), true, shift);
    shift = Vector3();
    if (sw < 2 || sh < 2 || dw < 2 || dh < 2) break;
    sw /= 2;
    sh /= 2;
    dw /= 2;
    dh /= 2;
  }
  return true;
}

// ---- the loader -----------------------------------------------------------------------------------------

bool TextureLoader::Is_Device_Thread() { return std::this_thread::get_id() == DX8Wrapper::Get_Main_Thread_ID(); }

bool TextureLoader::Is_Started() { return Started; }

void TextureLoader::Start() {
  if (Started) return;
  Init_Global_Thumbnails();
  Loader_Thread().Execute();
  Loader_Thread().Set_Priority(-4);
  InactivityOverride = 0;
  // Set last, so other threads can queue requests only once the thumbnails are set up and the
  // loader thread has been started.
  Started = true;
}

void TextureLoader::Stop() {
  if (!Started) return;
  // The thread is asked to stop and joined; it holds no lock between jobs, so it sees the request.
  Loader_Thread().Stop();
  // Cleared before the service lock is taken. A request that already holds the lock finishes
  // queueing before the drain below, and a later one sees false, so no job from another thread
  // lands in a queue already emptied.
  Started = false;
  CriticalSectionClass::LockClass service(ServiceLock);
  // Jobs still queued: what was read is handed over, the rest is unlocked and released, so that
  // no texture stays locked or referenced.
  while (TextureJobClass* job = Pop_Front_Locked(FinishedQueue)) {
    // Only full loads that were read can be finished; a new or cancelled job has no picture to
    // give.
    if (job->JobType == TextureJobClass::TYPE_FULL && job->JobState == TextureJobClass::STATE_READ) job->Finish();
    job->Unlock_Levels();
    Free_Job(job);
  }
  while (TextureJobClass* job = Pop_Front_Locked(BackgroundQueue)) {
    job->Unlock_Levels();
    Free_Job(job);
  }
  Free_Thumbnail_Managers();
  // The free list holds plain pointers into AllJobs, so it goes first. Both queues are empty by
  // now, and Free_Job has cleared the textures' pointers to their jobs.
  FreeList.clear();
  AllJobs.clear();
}

void TextureLoader::Request_Background_Loading(TextureClass* texture) {
  ProfileScopeClass scope("TextureLoader::Request_Background_Loading()");
  if (!texture) return;
  CriticalSectionClass::LockClass service(ServiceLock);
  // A finished texture, or one with a full job under way, needs nothing more. As the placeholder
  // also marks a texture initialised, a file that cannot be read is not tried again on every
  // request.
  if (texture->Is_Initialized() || texture->BackgroundJob) return;
  const bool device_thread = Is_Device_Thread();
  if (!device_thread && !Started) return;  // no service would ever take it (see Request_Foreground_Loading)
  TextureJobClass* job = Allocate_Job();
  job->Setup(texture, TextureJobClass::TYPE_FULL, false);
  if (device_thread) {
    if (job->Prepare()) {
      // Put in front, so the latest request is read first.
      Push_Front_Locked(BackgroundQueue, job);
    } else {
      Hand_Over_Placeholder(job);
      Free_Job(job);
    }
  } else {
    // Only the device thread may prepare the job, so it goes to the queue that thread serves,
    // still in STATE_NEW.
    Push_Back_Locked(FinishedQueue, job);
  }
}

void TextureLoader::Request_Foreground_Loading(TextureClass* texture) {
  ProfileScopeClass scope("TextureLoader::Request_Foreground_Loading()");
  if (!texture) return;
  CriticalSectionClass::LockClass service(ServiceLock);
  if (texture->Is_Initialized()) return;
  TextureJobClass* full = texture->BackgroundJob;
  TextureJobClass* thumb = texture->ThumbnailJob;
  if (Is_Device_Thread()) {
    // The full picture is about to arrive, so a waiting thumbnail request has no more use.
    if (thumb) {
      Remove_Locked(FinishedQueue, thumb);
      Free_Job(thumb);
    }
    if (full) {
      // Waits until the loader thread has finished a read in progress. After that the job is in
      // one of the queues, and once removed nobody else can reach it, so Complete_Job can run
      // without this lock.
      CriticalSectionClass::LockClass thread(ThreadLock);
      Remove_Locked(BackgroundQueue, full);
      Remove_Locked(FinishedQueue, full);
    } else {
      full = Allocate_Job();
      full->Setup(texture, TextureJobClass::TYPE_FULL, true);
    }
    Complete_Job(full);
    Free_Job(full);
    return;
  }
  // Another thread's job waits for the device thread's service, which runs only while the loader does:
  // without it (no device yet, or released) a queued job would hold its texture for the rest of the
  // process. The texture stays as it is and is asked for again when it is next used.
  if (!Started) return;
  CriticalSectionClass::LockClass thread(ThreadLock);
  // Left in the queue and only marked; the service frees it without making a thumbnail.
  if (thumb) thumb->JobState = TextureJobClass::STATE_CANCELLED;
  if (full) {
    // A job still waiting for the loader thread moves to the device thread's queue, where the next
    // service reads and finishes it in one go. If it was not waiting there, it is already in
    // FinishedQueue and needs only the flag.
    if (Remove_Locked(BackgroundQueue, full)) Push_Back_Locked(FinishedQueue, full);
    full->Foreground = true;
  } else {
    full = Allocate_Job();
    full->Setup(texture, TextureJobClass::TYPE_FULL, true);
    Push_Back_Locked(FinishedQueue, full);
  }
}

void TextureLoader::Load_Thumbnail(TextureClass* texture) {
  if (!texture) return;
  CriticalSectionClass::LockClass service(ServiceLock);
  // Any picture will do, even an earlier thumbnail or the placeholder.
  if (texture->Peek_D3D_Texture()) return;
  if (Is_Device_Thread()) {
    ProfileScopeClass scope("TextureClass::Load_Locked_Surface()");
    IDirect3DTexture8* thumb = Create_Thumbnail_Texture(texture->Get_Load_Name(), texture->Get_HSV_Shift());
    texture->Set_D3D_Texture(thumb, false, false);
    if (thumb) thumb->Release();
    if (TextureJobClass* job = texture->ThumbnailJob) {
      Remove_Locked(FinishedQueue, job);
      Free_Job(job);
    }
    return;
  }
  if (!Started) return;  // as in Request_Foreground_Loading
  TextureJobClass* full = texture->BackgroundJob;
  // A full job that has already been read will bring its picture at the next service, so a
  // thumbnail is queued only while the full job is new or prepared. This comparison depends on the
  // order of the state values.
  if (!texture->ThumbnailJob && (!full || full->JobState <= TextureJobClass::STATE_PREPARED)) {
    TextureJobClass* job = Allocate_Job();
    job->Setup(texture, TextureJobClass::TYPE_THUMBNAIL, false);
    Push_Back_Locked(FinishedQueue, job);
  }
}

void TextureLoader::Update(void (*callback)()) {
  CriticalSectionClass::LockClass service(ServiceLock);
  uint32_t mark = Millis();
  // Takes one job at a time, holding the queue lock only for the pop, so the loader thread can add
  // jobs meanwhile. Those are handled in the same call.
  while (TextureJobClass* job = Pop_Front_Locked(FinishedQueue)) {
    // Checked only between jobs, so one slow job can delay the callback well beyond 20 ms.
    if (callback && Millis() - mark > 20) {
      callback();
      mark = Millis();
    }
    Handle_Finished_Job(job);
  }
  TextureClass::Drop_Stale_Textures(InactivityOverride);
}

void TextureLoader::Flush() {
  for (;;) {
    {
      // The loader thread holds this lock while its job is in neither queue; without it both could
      // look empty in the middle of a read. It is released before the service lock is taken, to
      // keep the lock order.
      CriticalSectionClass::LockClass thread(ThreadLock);
      if (BackgroundQueue.Empty() && FinishedQueue.Empty()) return;
    }
    {
      CriticalSectionClass::LockClass service(ServiceLock);
      while (TextureJobClass* job = Pop_Front_Locked(FinishedQueue)) {
        // Makes a new job complete here instead of taking the way through the loader thread.
        if (job->JobType == TextureJobClass::TYPE_FULL) job->Foreground = true;
        Handle_Finished_Job(job);
      }
      // Without a running loader thread nobody else reads the queued jobs.
      if (!Loader_Thread().Is_Running()) {
        while (TextureJobClass* job = Pop_Front_Locked(BackgroundQueue)) {
          job->Read();
          job->Finish();
          Free_Job(job);
        }
      }
      TextureClass::Drop_Stale_Textures(InactivityOverride);
    }
    // Sleeps with no lock held, so the loader thread can go on with the jobs that remain.
    ThreadClass::Sleep_Ms(1);
  }
}

unsigned TextureLoader::Get_Background_Queue_Count() { return BackgroundQueue.Size(); }
unsigned TextureLoader::Get_Finished_Queue_Count() { return FinishedQueue.Size(); }

unsigned TextureLoader::Get_Unfinished_Job_Count() {
  // Records are taken and freed only under the service lock; every record not on the free list
  // belongs to a job that has not been finished yet.
  CriticalSectionClass::LockClass service(ServiceLock);
  return unsigned(AllJobs.size() - FreeList.size());
}

// ---- file side ---------------------------------------------------------------------------------------------

bool TextureLoader::Read_Texture_Header(const char* name, unsigned reduction, unsigned& width, unsigned& height,
                                        TextureFormat& format, unsigned& level_count, bool compressed,
                                        unsigned* file_width, unsigned* file_height) {
  const auto file_size = [&](unsigned full_width, unsigned full_height) {
    if (file_width) *file_width = full_width;
    if (file_height) *file_height = full_height;
  };
  // A thumbnail record answers without opening the texture file.
  if (const ThumbnailClass* thumb = Peek_Thumbnail_Instance_From_Any_Manager(name)) {
    // Refusing here sends Prepare on to the uncompressed path.
    if (compressed && !Is_Dxt(thumb->Get_Original_Format())) return false;
    file_size(thumb->Get_Original_Width(), thumb->Get_Original_Height());
    // A shift by 32 or more is undefined for a 32-bit value, so such a reduction gives 0, which
    // Fit_Texture_Size later raises to 1. A width of 256 with reduction 2 gives 64.
    width = reduction < 32 ? thumb->Get_Original_Width() >> reduction : 0;
    height = reduction < 32 ? thumb->Get_Original_Height() >> reduction : 0;
    format = thumb->Get_Original_Format();
    level_count = thumb->Get_Original_Mip_Level_Count();
    return true;
  }
  if (compressed) {
    DDSReaderClass dds(name, reduction);
    if (!dds.Is_Valid()) return false;
    width = dds.Get_Width(0);
    height = dds.Get_Height(0);
    format = dds.Get_Format();
    level_count = dds.Get_Level_Count();
    file_size(dds.Get_Full_Width(), dds.Get_Full_Height());
    return true;
  }
  TargaImageClass targa;
  if (targa.Open(name, TargaImageClass::TGA_READMODE) != TGA_OK) return false;
  uint8_t header[TGAHeader::SIZE];
  targa.Get_Header_Bytes(header);
  int bpp = 0;
  Get_Targa_Format(header, format, bpp);
  width = reduction < 32 ? unsigned(targa.Get_Header().Width) >> reduction : 0;
  height = reduction < 32 ? unsigned(targa.Get_Header().Height) >> reduction : 0;
  // The Targa path reports no levels; Prepare_Uncompressed works out the chain from the size.
  level_count = 0;
  file_size(unsigned(targa.Get_Header().Width), unsigned(targa.Get_Header().Height));
  targa.Close();
  return format != TF_UNKNOWN;
}

void TextureLoader::Fit_Texture_Size(unsigned& width, unsigned& height, unsigned max_width, unsigned max_height) {
  auto pow2 = [](unsigned v) {
    // Starts at 1, so a side of 0 becomes 1 and the divisions below are never by zero. The bound
    // in the loop stops the shift before it overflows to 0, which would make it endless.
    unsigned p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
  };
  // Rounds up, then widens the shorter side: 300 by 20 becomes 512 by 32, a ratio of 16, and then
  // 512 by 64, which is the allowed 8.
  width = pow2(width);
  height = pow2(height);
  if (max_width) width = std::min(width, max_width);
  if (max_height) height = std::min(height, max_height);
  while (width / height > 8) height *= 2;
  while (height / width > 8) width *= 2;
  // The doubled side stays within the device's limits too.
  if (max_width) width = std::min(width, max_width);
  if (max_height) height = std::min(height, max_height);
}

void TextureLoader::Fit_Texture_Size(unsigned& width, unsigned& height) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // Without device capabilities the limits are 0, which the other overload takes as no limit.
  const unsigned max_width = caps ? caps->Get_DX8_Caps().MaxTextureWidth : 0;
  const unsigned max_height = caps ? caps->Get_DX8_Caps().MaxTextureHeight : 0;
  Fit_Texture_Size(width, height, max_width, max_height);
}

IDirect3DTexture8* TextureLoader::Create_Thumbnail_Texture(const char* name, const Vector3& shift) {
  const ThumbnailClass* thumb = Peek_Thumbnail_Instance_From_Any_Manager(name);
  // A missing record or one without pixels still gives a texture, so callers need no separate path
  // for it.
  if (!thumb || !thumb->Has_Pixels()) return Get_Missing_Texture();
  const unsigned tw = thumb->Get_Width(), th = thumb->Get_Height();
  const TextureFormat format = Get_Valid_Texture_Format(TF_A4R4G4B4, false);
  unsigned chain = 1;
  for (unsigned side = std::max(tw, th); side > 1; side >>= 1) ++chain;
  IDirect3DTexture8* texture = DX8Wrapper::Create_DX8_Texture(
      tw, th, format, std::min(chain, unsigned(TextureJobClass::MAX_LEVELS)), D3DPOOL_MANAGED);
  if (!texture) return Get_Missing_Texture();
  const unsigned levels = std::min<unsigned>(texture->GetLevelCount(), TextureJobClass::MAX_LEVELS);
  uint8_t* bits[TextureJobClass::MAX_LEVELS] = {};
  int pitch[TextureJobClass::MAX_LEVELS] = {};
  for (unsigned i = 0; i < levels; ++i) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
    if (FAILED(hr)) {
      DX8Wrapper::Report_DX8_Error("LockRect", hr);
      // The level's pointer stays null; the loops below neither write nor unlock it.
      continue;
    }
    bits[i] = static_cast<uint8_t*>(locked.pBits);
    pitch[i] = locked.Pitch;
  }
  auto* pixels = const_cast<uint8_t*>(thumb->Get_Pixels());
  unsigned w = tw, h = th;
  for (unsigned k = 0; k < levels; ++k) {
    const unsigned nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
    // One pass can write a level and its half only while both sides can be halved. For 8 by 2,
    // pass 0 writes 8x2 and 4x1; the height is then 1, so 4x1, 2x1 and 1x1 are taken from the
    // thumbnail itself.
    const bool halves = k + 1 < levels && w >= 2 && h >= 2 && bits[k] && bits[k + 1];
    if (halves) {
      // Pass 0 reads the thumbnail (with the shift); each further pass the level the one before wrote.
      if (k == 0)
        Convert_Level_And_Half(w, h, bits[0], pitch[0], format, pixels, int(tw * 2), TF_A4R4G4B4, bits[1], pitch[1],
                               shift);
      else
        Convert_Level_And_Half(w, h, bits[k], pitch[k], format, bits[k], pitch[k], format, bits[k + 1], pitch[k + 1],
                               Vector3());
    } else if (bits[k] && (k == 0 || w < 2 || h < 2)) {
      // A side of one texel: the level straight from the thumbnail by nearest texel.
      Convert_Pixels(bits[k], w, h, pitch[k], format, pixels, tw, th, int(tw * 2), TF_A4R4G4B4, nullptr, 0, false,
                     shift);
    }
    // Fills the next level when this pass could not halve into it, for instance because this level
    // failed to lock.
    if (k + 1 < levels && !halves && bits[k + 1])
      Convert_Pixels(bits[k + 1], nw, nh, pitch[k + 1], format, pixels, tw, th, int(tw * 2), TF_A4R4G4B4, nullptr, 0,
                     false, shift);
    w = nw;
    h = nh;
  }
  for (unsigned i = 0; i < levels; ++i)
    if (bits[i]) texture->UnlockRect(i);
  return texture;
}

void Texture_Loader_Service_Frame_Start(void (*callback)()) {
  // Frame code may call this before the device exists or after its release; nothing is serviced
  // then.
  if (TextureLoader::Is_Started()) TextureLoader::Update(callback);
}
