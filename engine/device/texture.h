#pragma once
// TextureClass: the engine's texture. A reference-counted object that owns one device texture and
// the settings with which it is bound to a stage (filter modes, address modes).
//
// Textures made from a file start empty and get their pixels lazily: on first use they show their
// thumbnail (or the placeholder) at once and the texture loader reads the full picture in the
// background (engine/device/textureloader.h), or they are read at once. Textures nobody binds for
// their inactivation time are dropped and load again on their next use. Textures made in memory
// (by size, as render targets, from a surface) are complete at once; those in the device's default
// pool sit on the re-creation list, so they can be released before a device reset and made again
// after it (their pixels are lost: their owners draw them again). A texture of a file that is given a
// picture made in memory instead (Set_In_Memory) counts as made in memory from then on: its file would
// give another picture, so it is neither dropped nor invalidated, and a load asked for before does not
// land on it.
//
// Also here: the per-stage filter tables, the switches the frame code sets (background loading,
// textures on, reduction), the frame clock the textures read, and the reader of the texture chunk
// of model files. Textures are used on the device thread; Init may also be called on another
// thread (the loader then only queues work for the device thread).

#include <cstdint>
#include <vector>

#include "Qflib/wwstring.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/formatconv.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class SurfaceClass;
class TextureJobClass;
class ChunkReaderClass;

class TextureClass : public TextureBaseClass {
 public:
  enum FilterType : unsigned { FILTER_NONE = 0, FILTER_FAST = 1, FILTER_BEST = 2, FILTER_DEFAULT = 3 };
  enum AddressType : unsigned { ADDRESS_WRAP = 0, ADDRESS_CLAMP = 1 };
  enum PoolType : int { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
  static constexpr int STAGES = 8;
  static constexpr uint32_t FILE_INACTIVATION_MS = 20000;

  // An empty texture made in memory.
  TextureClass(unsigned width, unsigned height, TextureFormat format, unsigned mip_count = 0,
               PoolType pool = POOL_MANAGED, bool render_target = false);
  // A texture to be loaded from a file (full path when not empty, else the name).
  TextureClass(const char* name, const char* full_path = nullptr, unsigned mip_count = 0,
               TextureFormat format = TF_UNKNOWN, bool allow_compression = true);
  // A texture holding a surface's picture, its lower levels filtered down.
  TextureClass(SurfaceClass* surface, unsigned mip_count = 0);
  ~TextureClass() override;

  // Makes sure the texture is, or is becoming, loaded.
  virtual void Init();
  // Takes a device texture (with a reference of its own). With mark_initialised the texture is
  // complete and takes format and size from level 0; keep_resident sets the inactivation time to 0.
  virtual void Set_D3D_Texture(IDirect3DTexture8* texture, bool mark_initialised, bool keep_resident);
  int Apply(unsigned stage) override;
  virtual TextureClass* As_Texture() { return this; }

  void Invalidate();
  void Set_HSV_Shift(const Vector3& shift);
  const Vector3& Get_HSV_Shift() const { return HSVShift; }
  void Set_Texture_Name(const char* name);
  const StringClass& Get_Texture_Name() const { return Name; }
  const StringClass& Get_Full_Path() const { return FullPath; }
  // The name a load reads: the full path when not empty, else the name.
  const char* Get_Load_Name() const { return FullPath.Is_Empty() ? Name.Peek_Buffer() : FullPath.Peek_Buffer(); }

  void Set_Mip_Mapping(FilterType mode) { MipFilter = mode; }
  void Set_Min_Filter(FilterType mode) { MinFilter = mode; }
  void Set_Mag_Filter(FilterType mode) { MagFilter = mode; }
  FilterType Get_Min_Filter() const { return MinFilter; }
  FilterType Get_Mag_Filter() const { return MagFilter; }
  FilterType Get_Mip_Mapping() const { return MipFilter; }
  void Set_U_Addr_Mode(unsigned mode) { UAddress = mode; }
  void Set_V_Addr_Mode(unsigned mode) { VAddress = mode; }
  unsigned Get_U_Addr_Mode() const { return UAddress; }
  unsigned Get_V_Addr_Mode() const { return VAddress; }

  // The top levels a load leaves out: none for a single-level texture or a picture 32 texels wide or
  // high or less, else the reduction level (one more for a picture over 256 with the large-texture
  // switch), at most the mip count. The picture judged is the file's as it is stored, also while a
  // reduced one, or one whose short side was widened to fit the device, is held.
  unsigned Get_Reduction() const;
  // The size of the file's picture as it is stored (0 x 0 while not known): from the thumbnail
  // record when the texture is made, else from the loader when it hands a full load over.
  void Set_File_Size(int width, int height) {
    FileWidth = width;
    FileHeight = height;
  }
  SurfaceClass* Get_Surface_Level(unsigned level = 0);
  IDirect3DSurface8* Get_D3D_Surface_Level(unsigned level = 0);
  IDirect3DTexture8* Peek_D3D_Texture() const { return D3DTexture; }
  bool Is_Missing_Texture() const;
  unsigned Get_Texture_Memory_Usage() const;

  bool Is_Initialized() const { return Initialized; }
  bool Is_In_Memory() const { return InMemory; }
  // After Set_D3D_Texture gave the texture a picture made in memory in place of its file's: the
  // texture keeps it as a texture made in memory keeps its own, through every invalidation, the
  // inactivity sweep and the hand-over of a load still under way.
  void Set_In_Memory() {
    InMemory = true;
    InactivationTime = 0;
  }
  bool Is_Compression_Allowed() const { return CompressionAllowed; }
  bool Is_Fast_Filter() const { return FastFilter; }
  // The contents-lost flag: set when a default-pool texture is made and again when it is made anew after
  // a device reset; the texture's owner clears it once it has filled the texture.
  bool Is_Recreated() const { return Recreated; }
  void Set_Recreated(bool on) { Recreated = on; }
  TextureFormat Get_Texture_Format() const { return Format; }
  int Get_Width() const { return Width; }
  int Get_Height() const { return Height; }
  unsigned Get_Mip_Level_Count() const { return MipLevelCount; }
  PoolType Get_Pool() const { return Pool; }
  uint32_t Get_ID() const { return UniqueID; }
  uint32_t Get_Inactivation_Time() const { return InactivationTime; }
  uint32_t Get_Extra_Inactivation_Time() const { return ExtraInactivationTime; }
  void Set_Inactivation_Time(uint32_t ms) { InactivationTime = ms; }
  uint32_t Get_Last_Used_Time() const { return LastUsedTime; }

  // The loader's jobs of this texture (engine/device/textureloader.cpp); changed under its lock.
  TextureJobClass* BackgroundJob = nullptr;
  TextureJobClass* ThumbnailJob = nullptr;

  // ---- class-wide ---------------------------------------------------------------------------
  // Filter tables from the global filter level (0 bilinear, 1 trilinear, 2 anisotropic).
  static void Init_Filters(unsigned global_level);
  static DWORD Get_Filter(int table, unsigned stage, unsigned mode);  // table 0 min, 1 mag, 2 mip
  // The inactivity sweep; threshold 0 means each texture's own time.
  static void Drop_Stale_Textures(uint32_t threshold_ms);
  static unsigned Get_Foreground_Load_Count() { return LastFrameInitCount; }
  static unsigned Get_Total_Texture_Memory();
  static unsigned Get_Unloaded_Texture_Memory();
  static unsigned Get_Total_Texture_Count();
  static unsigned Get_Unloaded_Texture_Count();
  // Every texture drops its device texture (before a reset or a reduction change).
  static void Invalidate_All();

  // The default-pool textures, each with its re-creation record, made again after a device reset.
  static void Register_Recreatable_Texture(TextureClass* texture);
  static void Unregister_Recreatable_Texture(TextureClass* texture);
  static void Release_Recreatable_Textures();
  static void Recreate_Recreatable_Textures();
  static void Free_Recreatable_Texture_List();

  // Reads a texture chunk (0x31) of a model file: name (0x32) and info (0x33).
  static TextureClass* Load_Texture(ChunkReaderClass& reader);
  // Where Load_Texture gets textures by name (the asset manager installs its own); the default
  // makes a new texture.
  using GetTextureFunction = TextureClass* (*)(const char* name, unsigned mip_count, TextureFormat format,
                                               bool allow_compression);
  static void Set_Get_Texture_Function(GetTextureFunction function);

  // The switches the textures read. They are kept here and nowhere else: the frame class's settings
  // (QF3D) read and write these, so that whoever sets one reaches every texture.
  // Background loading (on at start): off, a texture loads at once on the device thread (made there,
  // or at its first use), never shows a thumbnail, and the inactivity sweep drops nothing.
  static void Set_Background_Loading(bool on) { BackgroundLoading = on; }
  static bool Is_Background_Loading() { return BackgroundLoading; }
  // Texturing (on at start): off, Apply binds no texture, and a file texture made meanwhile never loads.
  static void Enable_Textures(bool on) { TexturesEnabled = on; }
  static bool Are_Textures_Enabled() { return TexturesEnabled; }
  // Thumbnails (on at start): off, Apply never stands in a thumbnail for a full load.
  static void Enable_Thumbnails(bool on) { ThumbnailsEnabled = on; }
  static bool Are_Thumbnails_Enabled() { return ThumbnailsEnabled; }
  // The top levels that loads leave out (Get_Reduction); a texture already loaded keeps its picture
  // until it is invalidated.
  static void Set_Reduction_Level(unsigned level) { ReductionLevel = level; }
  static unsigned Get_Reduction_Level() { return ReductionLevel; }
  static void Enable_Large_Texture_Extra_Reduction(bool on) { LargeTextureExtraReduction = on; }
  static bool Is_Large_Texture_Extra_Reduction_Enabled() { return LargeTextureExtraReduction; }
  // The global filter level (0 bilinear, 1 trilinear, 2 anisotropic) the filter tables are built for,
  // at device creation and by the filter hook; Init_Filters with another level builds them for that one.
  static void Set_Filter_Level(unsigned level) { FilterLevel = level; }
  static unsigned Get_Filter_Level() { return FilterLevel; }
  // The frame clock in milliseconds (the engine's frame time); the default reads a steady clock.
  using ClockFunction = uint32_t (*)();
  static void Set_Clock(ClockFunction clock);
  static uint32_t Now();

  // The device-layer hooks of the texture module (placeholder texture, filters, loader, reset,
  // stale textures); Remove_Hooks clears them.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  friend class RecreatableTextureClass;

  void Common_Init(unsigned mip_count);
  void Inactivation_Bookkeeping();
  void Load_Thumbnail_Locked();

  unsigned MipLevelCount = 0;
  bool Initialized = false;
  bool FastFilter = false;
  bool CompressionAllowed = false;
  bool InMemory = false;
  uint32_t InactivationTime = 0;
  uint32_t ExtraInactivationTime = 0;
  uint32_t LastDropTime = 0;
  uint32_t LastUsedTime = 0;
  Vector3 HSVShift;
  int Width = 0;
  int Height = 0;
  int FileWidth = 0;  // the file's picture, before any reduction or fitting (Get_Reduction)
  int FileHeight = 0;
  IDirect3DTexture8* D3DTexture = nullptr;
  StringClass Name;
  StringClass FullPath;
  uint32_t UniqueID = 0;
  PoolType Pool = POOL_MANAGED;
  bool Recreated = false;
  bool RenderTarget = false;

  TextureFormat Format = TF_UNKNOWN;
  FilterType MinFilter = FILTER_DEFAULT;
  FilterType MagFilter = FILTER_DEFAULT;
  FilterType MipFilter = FILTER_DEFAULT;
  unsigned UAddress = ADDRESS_WRAP;
  unsigned VAddress = ADDRESS_WRAP;

  static unsigned InitCount;
  static unsigned LastFrameInitCount;
  static bool BackgroundLoading;
  static bool TexturesEnabled;
  static bool ThumbnailsEnabled;
  static unsigned ReductionLevel;
  static unsigned FilterLevel;
  static bool LargeTextureExtraReduction;
};
