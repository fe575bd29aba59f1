/*
 * Creates, loads on demand, binds and drops the engine's textures. A file texture starts without
 * pixels: Apply or Init asks TextureLoader for them, Set_D3D_Texture takes the result, and
 * Drop_Stale_Textures or Invalidate returns the object to its unloaded state, so that the next
 * Apply starts the cycle again. Textures made by size or from a surface are complete when
 * constructed, and those in the default pool also have a record through which they are released
 * before a device reset and made again after it. The registry of live textures, the filter tables
 * and the static switches are shared by all textures. Init_Filters has to run before Apply can set
 * meaningful filter states.
 */
#include "engine/device/texture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "Qflib/chunkio.h"
#include "Qflib/mutex.h"
#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_statistics.h"
#include "engine/device/missing_texture.h"
#include "engine/device/surface.h"
#include "engine/device/textureloader.h"
#include "engine/device/thumbnail.h"
#include "platform/kernel/byte_order.h"

bool TextureClass::BackgroundLoading = true;
bool TextureClass::TexturesEnabled = true;
bool TextureClass::ThumbnailsEnabled = true;
unsigned TextureClass::ReductionLevel = 0;
unsigned TextureClass::FilterLevel = 0;
bool TextureClass::LargeTextureExtraReduction = false;
// Loads begun by Apply since the last sweep; Drop_Stale_Textures moves the value to
// LastFrameInitCount and starts again at 0.
unsigned TextureClass::InitCount = 0;
unsigned TextureClass::LastFrameInitCount = 0;

// The re-creation record of one default-pool texture: after a device reset, Recreate makes its device
// texture again with the texture's size, format, mip levels and render-target flag.
class RecreatableTextureClass {
 public:
  explicit RecreatableTextureClass(TextureClass* texture) : Texture(texture) {}
  TextureClass* Peek_Texture() const { return Texture; }
  void Recreate() const;

 private:
  TextureClass* Texture;  // not counted: a texture takes its record out when it goes
};

namespace {

std::atomic<uint32_t> NextID{0};

// Every texture alive, for the sweep and the sums (the asset manager keeps its own table by name).
CriticalSectionClass RegistryLock;
// Built on first use, so the set exists by the time the first texture registers itself. Callers
// hold RegistryLock while they touch it.
std::set<TextureClass*>& Registry() {
  static std::set<TextureClass*> all;
  return all;
}

// Copies the pointers under the lock, so that callers can walk the list and call into textures
// without holding it. The copy takes no references, so a listed texture must not end during the
// walk.
std::vector<TextureClass*> Snapshot() {
  CriticalSectionClass::LockClass hold(RegistryLock);
  return std::vector<TextureClass*>(Registry().begin(), Registry().end());
}

// Re-creation records: the default-pool textures.
std::vector<RecreatableTextureClass> Recreatables;

// Direct3D filter values by stage and filter mode, written by Init_Filters and zero until it first
// runs. Apply picks the column with the mode's low two bits.
DWORD MinTable[TextureClass::STAGES][4];
DWORD MagTable[TextureClass::STAGES][4];
DWORD MipTable[TextureClass::STAGES][4];

// The 32-bit count wraps after about 49.7 days. Times are compared only by unsigned subtraction,
// which survives the wrap: from 4294967290 to 5 gives 11 ms.
uint32_t Steady_Ms() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
TextureClass::ClockFunction Clock = &Steady_Ms;

TextureClass* Default_Get_Texture(const char* name, unsigned mip_count, TextureFormat format, bool allow_compression) {
  return new TextureClass(name, nullptr, mip_count, format, allow_compression);
}
TextureClass::GetTextureFunction GetTexture = &Default_Get_Texture;

// Holds only while the DXT formats lie next to each other in TextureFormat, from TF_DXT1 to
// TF_DXT5.
bool Is_Dxt_Format(TextureFormat f) { return f >= TF_DXT1 && f <= TF_DXT5; }

D3DPOOL To_D3D_Pool(TextureClass::PoolType pool) {
  switch (pool) {
    case TextureClass::POOL_MANAGED: return D3DPOOL_MANAGED;
    case TextureClass::POOL_SYSTEMMEM: return D3DPOOL_SYSTEMMEM;
    default: return D3DPOOL_DEFAULT;
  }
}

}  // namespace

// Null brings back the steady clock. Stamps already stored in textures stay in the old clock's
// time, so a change of clock while textures live alters their apparent idle time.
void TextureClass::Set_Clock(ClockFunction clock) { Clock = clock ? clock : &Steady_Ms; }
uint32_t TextureClass::Now() { return Clock(); }

// Each constructor calls this first, since it sets the defaults that the constructor may then
// override, such as the filters of a name with '+'.
void TextureClass::Common_Init(unsigned mip_count) {
  MipLevelCount = mip_count;
  MinFilter = FILTER_DEFAULT;
  MagFilter = FILTER_DEFAULT;
  // A single level leaves nothing to filter between.
  MipFilter = mip_count == 1 ? FILTER_NONE : FILTER_DEFAULT;
  UniqueID = NextID.fetch_add(1);
  CriticalSectionClass::LockClass hold(RegistryLock);
  Registry().insert(this);
}

TextureClass::TextureClass(unsigned width, unsigned height, TextureFormat format, unsigned mip_count, PoolType pool,
                           bool render_target)
    : Width(int(width)), Height(int(height)), Format(format) {
  Common_Init(mip_count);
  Initialized = true;
  InMemory = true;
  CompressionAllowed = Is_Dxt_Format(format);
  // A pool value outside the enum is treated as the default pool, and so also gets a re-creation
  // record below.
  if (pool != POOL_DEFAULT && pool != POOL_MANAGED && pool != POOL_SYSTEMMEM) pool = POOL_DEFAULT;
  Pool = pool;
  RenderTarget = render_target;
  D3DTexture = DX8Wrapper::Create_DX8_Texture(width, height, format, mip_count, To_D3D_Pool(pool), render_target);
  // Default-pool contents do not survive a device reset. The record lets the texture be made
  // again, and the flag tells the owner that the pixels still have to be drawn.
  if (pool == POOL_DEFAULT) {
    Recreated = true;
    Register_Recreatable_Texture(this);
  }
  LastUsedTime = Now();
}

TextureClass::TextureClass(const char* name, const char* full_path, unsigned mip_count, TextureFormat format,
                           bool allow_compression)
    : CompressionAllowed(allow_compression), InactivationTime(FILE_INACTIVATION_MS), Format(format) {
  Common_Init(mip_count);
  Pool = POOL_MANAGED;
  // These bump formats are kept only if the device supports them, and then with a single
  // uncompressed level. Otherwise the request falls back to TF_UNKNOWN and the texture goes on as
  // an ordinary one.
  if (format == TF_U8V8 || format == TF_L6V5U5 || format == TF_X8L8V8U8) {
    const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
    if (DX8Wrapper::Is_Initted() && caps && caps->Support_Texture_Format(format)) {
      CompressionAllowed = false;
      MipLevelCount = 1;
      MipFilter = FILTER_NONE;
    } else {
      Format = TF_UNKNOWN;
    }
  } else if (Is_Dxt_Format(format)) {
    CompressionAllowed = true;
  }
  // A '+' anywhere in the name selects the fast filters. A single-level texture keeps FILTER_NONE
  // between levels.
  if (name && std::strchr(name, '+')) {
    FastFilter = true;
    MinFilter = FILTER_FAST;
    MagFilter = FILTER_FAST;
    if (MipLevelCount != 1) MipFilter = FILTER_FAST;
  }
  // Both names must be stored before the thumbnail lookup and Init below, because Get_Load_Name
  // reads them.
  if (name) Name = name;
  if (full_path) FullPath = full_path;
  // Marking the texture initialized without a device texture makes every later Init return at
  // once, even after texturing is switched on again.
  if (!TexturesEnabled) {
    Initialized = true;
  } else if (const ThumbnailClass* thumb = Peek_Thumbnail_Instance_From_Any_Manager(Get_Load_Name())) {
    Width = FileWidth = int(thumb->Get_Original_Width());
    Height = FileHeight = int(thumb->Get_Original_Height());
    // The file's own level count replaces the requested one, except that a request for a single
    // level stands.
    if (MipLevelCount != 1) MipLevelCount = thumb->Get_Original_Mip_Level_Count();
  }
  LastUsedTime = Now();
  // Stays last, since the load needs the names, format and level count set above. A virtual call
  // in a constructor runs this class's Init, not an override.
  if (!BackgroundLoading && TextureLoader::Is_Device_Thread()) Init();
}

TextureClass::TextureClass(SurfaceClass* surface, unsigned mip_count) {
  Common_Init(mip_count);
  SurfaceClass::SurfaceDescription desc;
  surface->Get_Description(desc);
  Format = desc.Format;
  Width = int(desc.Width);
  Height = int(desc.Height);
  Initialized = true;
  InMemory = true;
  CompressionAllowed = Is_Dxt_Format(Format);
  D3DTexture = DX8Wrapper::Create_Texture_From_Surface(surface->Peek_D3D_Surface(), mip_count);
  LastUsedTime = Now();
}

TextureClass::~TextureClass() {
  // A job holds a reference, so a texture with a job cannot end here; nothing to cancel.
  G_ASSERT(BackgroundJob == nullptr && ThumbnailJob == nullptr);
  if (D3DTexture) D3DTexture->Release();
  D3DTexture = nullptr;
  // Does nothing for a texture without a record. The record holds a plain pointer, so one left
  // behind would dangle at the next device reset.
  Unregister_Recreatable_Texture(this);
  CriticalSectionClass::LockClass hold(RegistryLock);
  Registry().erase(this);
}

// Lengthens the stay of a texture that is wanted again soon after it was dropped. With the usual
// 20000 ms, a return 5000 ms after the drop sets the extra time to 60000, so the next drop needs
// more than 80000 ms of idling. Zero in LastDropTime means no drop is pending, and clearing it
// makes each drop count once.
void TextureClass::Inactivation_Bookkeeping() {
  if (InactivationTime && LastDropTime) {
    if (Now() - LastDropTime < InactivationTime) ExtraInactivationTime = 3 * InactivationTime;
    LastDropTime = 0;
  }
}

void TextureClass::Init() {
  if (Initialized) return;
  {
    ProfileScopeClass scope("TextureClass::Init");
    Inactivation_Bookkeeping();
  }
  // A texture already showing a thumbnail skips this and only has its full load requested below.
  if (!D3DTexture) {
    if (BackgroundLoading && MipLevelCount != 1) TextureLoader::Load_Thumbnail(this);
    else TextureLoader::Request_Foreground_Loading(this);
  }
  // Tested again because the step above may have completed the texture. After a mere thumbnail it
  // is still uninitialized and the full picture is queued here.
  if (!Initialized) TextureLoader::Request_Background_Loading(this);
  LastUsedTime = Now();
}

void TextureClass::Set_D3D_Texture(IDirect3DTexture8* texture, bool mark_initialised, bool keep_resident) {
  // The new reference is taken before the old one is released, so that passing the texture already
  // held cannot destroy it.
  if (texture) texture->AddRef();
  if (D3DTexture) D3DTexture->Release();
  D3DTexture = texture;
  if (mark_initialised) {
    Initialized = true;
    D3DSURFACE_DESC desc{};
    // With a null texture the object still counts as initialized, but keeps its previous format
    // and size.
    if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
      Format = D3DFormat_To_Texture_Format(desc.Format);
      Width = int(desc.Width);
      Height = int(desc.Height);
    }
  }
  // The sweep skips textures whose inactivation time is 0.
  if (keep_resident) InactivationTime = 0;
}

int TextureClass::Apply(unsigned stage) {
  // Wraps the stage into the eight table rows, so stage 9 acts as stage 1.
  stage &= 7;
  if (!Initialized) {
    // Single-level textures get no thumbnail, so they load in full here and do not count against
    // the limit below.
    if (MipLevelCount == 1) {
      // Textures with more levels may call Init twice between sweeps; after that, Apply only gives
      // them a thumbnail. If five unloaded ones are bound in one frame, the first two start their
      // load and the other three wait for a later frame. Calls are counted, not textures, so one
      // still loading uses up the limit again at each bind.
      Init();
    } else if (ThumbnailsEnabled && BackgroundLoading && InitCount >= 2) {
      if (!D3DTexture) TextureLoader::Load_Thumbnail(this);
    } else {
      ++InitCount;
      Init();
    }
  }
  LastUsedTime = Now();
  FrameStatistics::Record_Texture_Use(this);

  if (TexturesEnabled) {
    if (DX8Wrapper::Get_DX8_Texture(stage) != D3DTexture) DX8Wrapper::Set_DX8_Texture(stage, D3DTexture);
  } else {
    DX8Wrapper::Release_Stage_Texture(stage);
  }
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_MINFILTER, MinTable[stage][MinFilter & 3]);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_MAGFILTER, MagTable[stage][MagFilter & 3]);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_MIPFILTER, MipTable[stage][MipFilter & 3]);
  // A mode above ADDRESS_CLAMP leaves the stage's address state as the previous texture set it.
  if (UAddress <= ADDRESS_CLAMP)
    DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ADDRESSU, UAddress ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
  if (VAddress <= ADDRESS_CLAMP)
    DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ADDRESSV, VAddress ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
  return 0;
}

void TextureClass::Invalidate() {
  Inactivation_Bookkeeping();
  // A texture with a loader job, or one made in memory, keeps its device texture; for the latter
  // no file could bring the picture back.
  if (BackgroundJob || ThumbnailJob || InMemory) return;
  if (D3DTexture) D3DTexture->Release();
  D3DTexture = nullptr;
  Initialized = false;
  LastUsedTime = Now();
}

void TextureClass::Set_HSV_Shift(const Vector3& shift) {
  // The held picture goes first, so that the next load starts from the new shift. Where Invalidate
  // keeps the picture, only the stored value changes.
  Invalidate();
  HSVShift = shift;
}

void TextureClass::Set_Texture_Name(const char* name) {
  // Only the name changes: nothing is reloaded, and a full path, if there is one, still decides
  // which file a load reads.
  if (name) Name = name;
}

// A size not yet known is 0 x 0 and so counts as small, giving no reduction.
unsigned TextureClass::Get_Reduction() const {
  // The file's picture, not the one held: a texture loaded reduced once is not taken for a smaller one
  // at its next load, nor a strip whose short side the loader widened for a larger one.
  if (MipLevelCount == 1 || FileWidth <= 32 || FileHeight <= 32) return 0;
  unsigned reduction = ReductionLevel;
  // With a reduction level of 1 and the switch on, a 512 x 128 picture gives 2, while a 256 x 256
  // one stays at 1.
  if (LargeTextureExtraReduction && (FileWidth > 256 || FileHeight > 256)) ++reduction;
  // A level count of 0 sets no upper limit here.
  if (MipLevelCount && reduction > MipLevelCount) reduction = MipLevelCount;
  return reduction;
}

IDirect3DSurface8* TextureClass::Get_D3D_Surface_Level(unsigned level) {
  if (!D3DTexture) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  // GetSurfaceLevel adds a reference, which passes to the caller to release.
  const HRESULT hr = D3DTexture->GetSurfaceLevel(level, &surface);
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("GetSurfaceLevel", hr);
    return nullptr;
  }
  return surface;
}

SurfaceClass* TextureClass::Get_Surface_Level(unsigned level) {
  IDirect3DSurface8* d3d = Get_D3D_Surface_Level(level);
  if (!d3d) return nullptr;
  SurfaceClass* surface = new SurfaceClass(d3d);
  // The SurfaceClass holds its own reference, so the one from GetSurfaceLevel is given back here.
  // The returned object belongs to the caller.
  d3d->Release();
  return surface;
}

bool TextureClass::Is_Missing_Texture() const { return D3DTexture && D3DTexture == Peek_Missing_Texture(); }

unsigned TextureClass::Get_Texture_Memory_Usage() const {
  if (!D3DTexture) return 0;
  unsigned total = 0;
  for (DWORD i = 0; i < D3DTexture->GetLevelCount(); ++i) {
    D3DSURFACE_DESC desc{};
    const HRESULT hr = D3DTexture->GetLevelDesc(i, &desc);
    if (FAILED(hr)) {
      // A level that cannot be described is reported and left out, so the total may come out low
      // but the other levels still count.
      DX8Wrapper::Report_DX8_Error("GetLevelDesc", hr);
      continue;
    }
    total += desc.Size;
  }
  return total;
}

// ---- filters ------------------------------------------------------------------------------------

void TextureClass::Init_Filters(unsigned level) {
  // Without caps no filter bit is set, so the best modes built below all fall back to point
  // filtering.
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  const DWORD fc = caps ? caps->Get_DX8_Caps().TextureFilterCaps : 0;
  // Anisotropic filtering needs both level 2 and the device's bit; otherwise the choice is linear
  // if supported, else point.
  auto best = [&](DWORD linear_bit, DWORD aniso_bit) -> DWORD {
    if (level == 2 && (fc & aniso_bit)) return D3DTEXF_ANISOTROPIC;
    return (fc & linear_bit) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  };
  const DWORD min2 = best(D3DPTFILTERCAPS_MINFLINEAR, D3DPTFILTERCAPS_MINFANISOTROPIC);
  const DWORD mag2 = best(D3DPTFILTERCAPS_MAGFLINEAR, D3DPTFILTERCAPS_MAGFANISOTROPIC);
  const DWORD mip2 = (level >= 1 && (fc & D3DPTFILTERCAPS_MIPFLINEAR)) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  // The positions in these arrays are the FilterType values: none, fast and best. Only the best
  // entry depends on the level and the caps.
  const DWORD min_modes[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, min2};
  const DWORD mag_modes[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, mag2};
  const DWORD mip_modes[3] = {D3DTEXF_NONE, D3DTEXF_POINT, mip2};
  for (int stage = 0; stage < STAGES; ++stage) {
    for (int mode = 0; mode < 3; ++mode) {
      // Anisotropic filtering is kept for stage 0; the other stages get linear in its place.
      auto lower = [&](DWORD v) { return stage && v == D3DTEXF_ANISOTROPIC ? DWORD(D3DTEXF_LINEAR) : v; };
      MinTable[stage][mode] = lower(min_modes[mode]);
      MagTable[stage][mode] = lower(mag_modes[mode]);
      MipTable[stage][mode] = lower(mip_modes[mode]);
    }
    // FILTER_DEFAULT is 3, so the fourth column repeats the best mode and Apply needs no special
    // case for it.
    MinTable[stage][3] = MinTable[stage][2];
    MagTable[stage][3] = MagTable[stage][2];
    MipTable[stage][3] = MipTable[stage][2];
  }
  // The tables can be built without a device, but this state can only be set on an existing one.
  if (DX8Wrapper::_Get_D3D_Device8())
    for (unsigned stage = 0; stage < STAGES; ++stage)
      DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_MAXANISOTROPY, 2);
}

DWORD TextureClass::Get_Filter(int table, unsigned stage, unsigned mode) {
  const auto& t = table == 0 ? MinTable : table == 1 ? MagTable : MipTable;
  return t[stage & 7][mode & 3];
}

// ---- the sweep and the sums ---------------------------------------------------------------------

void TextureClass::Drop_Stale_Textures(uint32_t threshold) {
  // The counter is reset before the early return, so that Apply's limit is renewed even when
  // nothing is swept.
  LastFrameInitCount = InitCount;
  InitCount = 0;
  if (!BackgroundLoading) return;
  const uint32_t now = Now();
  for (TextureClass* t : Snapshot()) {
    if (!t->Initialized || !t->InactivationTime) continue;
    const uint32_t idle = now - t->LastUsedTime;
    // A nonzero threshold replaces the texture's own time and its extra time alike. With 0, a file
    // texture goes after more than 20000 ms of idling, or more than 80000 once it has earned the
    // extra time.
    const bool stale = threshold ? idle > threshold : idle > t->InactivationTime + t->ExtraInactivationTime;
    if (!stale) continue;
    t->Inactivation_Bookkeeping();
    // Set_Inactivation_Time can give a texture made in memory a nonzero time, so InMemory is
    // checked here as well.
    if (!t->ThumbnailJob && !t->BackgroundJob && !t->InMemory) {
      if (t->D3DTexture) t->D3DTexture->Release();
      t->D3DTexture = nullptr;
      t->Initialized = false;
      t->LastUsedTime = now;
    }
    // Inactivation_Bookkeeping measures from this stamp, at the next Init, how soon the texture
    // was wanted again.
    t->LastDropTime = now;
  }
}

// Device textures are not matched against each other, so one held by several textures, such as the
// placeholder, is counted once for each holder.
unsigned TextureClass::Get_Total_Texture_Memory() {
  unsigned sum = 0;
  for (TextureClass* t : Snapshot()) sum += t->Get_Texture_Memory_Usage();
  return sum;
}

unsigned TextureClass::Get_Unloaded_Texture_Memory() {
  unsigned sum = 0;
  for (TextureClass* t : Snapshot())
    if (!t->Initialized) sum += t->Get_Texture_Memory_Usage();
  return sum;
}

unsigned TextureClass::Get_Total_Texture_Count() { return unsigned(Snapshot().size()); }

unsigned TextureClass::Get_Unloaded_Texture_Count() {
  unsigned count = 0;
  for (TextureClass* t : Snapshot())
    if (!t->Initialized) ++count;
  return count;
}

void TextureClass::Invalidate_All() {
  for (TextureClass* t : Snapshot()) t->Invalidate();
}

// ---- re-creation ------------------------------------------------------------------------------

void RecreatableTextureClass::Recreate() const {
  TextureClass* t = Texture;
  // The new texture is made before any old one is released; after Release_Recreatable_Textures
  // there is none left to release.
  IDirect3DTexture8* d3d = DX8Wrapper::Create_DX8_Texture(unsigned(t->Width), unsigned(t->Height), t->Format,
                                                          t->MipLevelCount, D3DPOOL_DEFAULT, t->RenderTarget);
  if (t->D3DTexture) t->D3DTexture->Release();
  t->D3DTexture = d3d;
  // The new texture has none of the old pixels, so the owner is told to draw them again.
  t->Recreated = true;
}

void TextureClass::Register_Recreatable_Texture(TextureClass* texture) {
  auto of_texture = [texture](const RecreatableTextureClass& r) { return r.Peek_Texture() == texture; };
  // One record per texture: registering it twice would otherwise make its device texture twice
  // after a reset.
  if (std::none_of(Recreatables.begin(), Recreatables.end(), of_texture)) Recreatables.emplace_back(texture);
}

void TextureClass::Unregister_Recreatable_Texture(TextureClass* texture) {
  auto of_texture = [texture](const RecreatableTextureClass& r) { return r.Peek_Texture() == texture; };
  Recreatables.erase(std::remove_if(Recreatables.begin(), Recreatables.end(), of_texture), Recreatables.end());
}

// A Direct3D 8 device cannot be reset while default-pool textures exist, so this has to run first.
// The records stay in the list for Recreate_Recreatable_Textures to use afterwards.
void TextureClass::Release_Recreatable_Textures() {
  for (const RecreatableTextureClass& r : Recreatables) {
    TextureClass* t = r.Peek_Texture();
    if (t->D3DTexture) t->D3DTexture->Release();
    t->D3DTexture = nullptr;
  }
}

void TextureClass::Recreate_Recreatable_Textures() {
  for (const RecreatableTextureClass& r : Recreatables) r.Recreate();
}

// Forgets the records only. The textures keep their device textures, but are no longer released or
// made again around a reset.
void TextureClass::Free_Recreatable_Texture_List() { Recreatables.clear(); }

// ---- the texture chunk of model files -------------------------------------------------------------

void TextureClass::Set_Get_Texture_Function(GetTextureFunction function) {
  GetTexture = function ? function : &Default_Get_Texture;
}

TextureClass* TextureClass::Load_Texture(ChunkReaderClass& reader) {
  // The caller must already have opened the texture chunk; with any other chunk nothing is read.
  if (reader.Cur_Chunk_ID() != 0x31) return nullptr;
  char name[257] = {};
  bool have_name = false, have_info = false;
  uint32_t attributes = 0;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == 0x32) {
      // At most 256 bytes go into the 257-byte buffer, so the last byte stays zero and ends the
      // string. A 300-byte chunk is cut to 256 and reported.
      const uint32_t length = std::min<uint32_t>(reader.Cur_Chunk_Length(), 256);
      // Clears what an earlier, longer name chunk may have left behind.
      std::memset(name, 0, sizeof(name));
      have_name = reader.Read(name, length) == length;
      REPORT_IF(reader.Cur_Chunk_Length() > 256);
    } else if (reader.Cur_Chunk_ID() == 0x33) {
      uint8_t info[12];
      // A shorter info chunk is ignored, as if there were none. Of the 12 bytes only the first
      // four are used, as little-endian flags.
      if (reader.Cur_Chunk_Length() >= 12 && reader.Read(info, 12) == 12) {
        attributes = bytes::Get_LE32(info);
        have_info = true;
      }
    }
    // Chunks with other IDs come straight here and are passed over.
    reader.Close_Chunk();
  }
  if (REPORT_IF(!have_name)) return nullptr;
  if (!have_info) return GetTexture(name, 0, TF_UNKNOWN, true);

  unsigned mips = 0;
  TextureFormat format = TF_UNKNOWN;
  // Bit 0x0004 asks for a single level and outranks the two-bit field 0x00C0. That field gives 2
  // levels for 0x0040, 3 for 0x0080 and 4 for 0x00C0, while 0 leaves the count open.
  if (attributes & 0x0004) mips = 1;
  else mips = (attributes & 0x00C0) ? ((attributes & 0x00C0) >> 6) + 1 : 0;
  // Bit 0x1000 marks a bump map. The first supported format in the list wins; without bump support
  // on the device, the texture loads as an ordinary one with the level count found above.
  if (attributes & 0x1000) {
    const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
    if (DX8Wrapper::Is_Initted() && caps && caps->Support_Bump_Envmap()) {
      mips = 1;
      for (TextureFormat f : {TF_U8V8, TF_X8L8V8U8, TF_L6V5U5})
        if (caps->Support_Texture_Format(f)) {
          format = f;
          break;
        }
    }
  }
  // If the installed function returns a texture that others already use, the filter and address
  // modes set below change for them too.
  TextureClass* texture = GetTexture(name, mips, format, true);
  if (!texture) return nullptr;
  if (attributes & 0x0004) texture->Set_Mip_Mapping(FILTER_NONE);
  texture->Set_U_Addr_Mode((attributes & 0x0008) ? ADDRESS_CLAMP : ADDRESS_WRAP);
  texture->Set_V_Addr_Mode((attributes & 0x0010) ? ADDRESS_CLAMP : ADDRESS_WRAP);
  return texture;
}

// ---- the device hooks -------------------------------------------------------------------------------

namespace {
// The hook passes no level, so the stored global one is supplied here.
void Init_Filters_Hook() { TextureClass::Init_Filters(TextureClass::Get_Filter_Level()); }
void Release_Unused(uint32_t ms) { TextureClass::Drop_Stale_Textures(ms); }
}  // namespace

// Until this has run, the device layer cannot reach the placeholder, filter, loader and reset
// functions through DX8Hooks.
void TextureClass::Install_Hooks() {
  DX8Hooks.Create_Missing_Texture = &Create_Missing_Texture;
  DX8Hooks.Release_Missing_Texture = &Release_Missing_Texture;
  DX8Hooks.Init_Texture_Filters = &Init_Filters_Hook;
  DX8Hooks.Texture_Loader_Start = &TextureLoader::Start;
  DX8Hooks.Texture_Loader_Stop = &TextureLoader::Stop;
  DX8Hooks.Invalidate_Textures = &TextureClass::Invalidate_All;
  DX8Hooks.Release_Recreatable_Textures = &TextureClass::Release_Recreatable_Textures;
  DX8Hooks.Recreate_Textures = &TextureClass::Recreate_Recreatable_Textures;
  DX8Hooks.Release_Unused_Textures = &Release_Unused;
}

void TextureClass::Remove_Hooks() {
  DX8Hooks.Create_Missing_Texture = nullptr;
  DX8Hooks.Release_Missing_Texture = nullptr;
  DX8Hooks.Init_Texture_Filters = nullptr;
  DX8Hooks.Texture_Loader_Start = nullptr;
  DX8Hooks.Texture_Loader_Stop = nullptr;
  DX8Hooks.Invalidate_Textures = nullptr;
  DX8Hooks.Release_Recreatable_Textures = nullptr;
  DX8Hooks.Recreate_Textures = nullptr;
  DX8Hooks.Release_Unused_Textures = nullptr;
}
