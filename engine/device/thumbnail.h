#pragma once
// Thumbnails: a tiny A4R4G4B4 copy of a texture (at most 32 texels a side when built here) with the
// size, level count and format of the full picture. A texture shows its thumbnail the moment it is
// first used, and the loader learns its size and format without opening the file.
//
// Thumbnail files ("THU6"): magic, entry count, pixel block offset and size, the entries (date
// stamp, pixel offset, thumbnail width and height, full width, height, level count and format,
// name length, name), then the pixels. Every field is checked against the file on loading: a file
// whose header does not fit is read as empty, an entry whose name or pixels lie outside it, or whose
// full picture no picture could be, is dropped. Saving writes the whole file anew (a temporary file
// renamed over the name).
//
// Keys are names without their last 4 characters (the extension with its dot), in lower case.
// Managers are loaded before the loader thread starts and freed after it stops; lookups read only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/wwstring.h"
#include "engine/device/formatconv.h"

class ThumbnailManagerClass;

class ThumbnailClass {
 public:
  // Builds the thumbnail of a texture file (DDS with reduction 3 first, then Targa) into the
  // manager; Has_Pixels is false when neither could be read.
  ThumbnailClass(ThumbnailManagerClass* manager, const char* name);
  // An entry read from a thumbnail file; the pixels lie in the manager's pixel block.
  ThumbnailClass(ThumbnailManagerClass* manager, const char* name, const uint8_t* pixels, unsigned width,
                 unsigned height, unsigned original_width, unsigned original_height, unsigned level_count,
                 TextureFormat format, uint32_t date);
  ~ThumbnailClass();
  ThumbnailClass(const ThumbnailClass&) = delete;
  ThumbnailClass& operator=(const ThumbnailClass&) = delete;

  const StringClass& Get_Name() const { return Name; }
  const uint8_t* Get_Pixels() const { return Pixels; }  // A4R4G4B4, little-endian, top row first
  bool Has_Pixels() const { return Pixels != nullptr; }
  unsigned Get_Width() const { return Width; }
  unsigned Get_Height() const { return Height; }
  unsigned Get_Original_Width() const { return OriginalWidth; }
  unsigned Get_Original_Height() const { return OriginalHeight; }
  unsigned Get_Original_Mip_Level_Count() const { return LevelCount; }
  TextureFormat Get_Original_Format() const { return Format; }
  uint32_t Get_Date_Time() const { return DateTime; }

 private:
  bool Build_From_DDS(const char* name);
  bool Build_From_Targa(const char* name);

  StringClass Name;
  const uint8_t* Pixels = nullptr;
  std::vector<uint8_t> OwnPixels;
  unsigned Width = 0, Height = 0;
  unsigned OriginalWidth = 0, OriginalHeight = 0;
  unsigned LevelCount = 0;
  TextureFormat Format = TF_UNKNOWN;
  uint32_t DateTime = 0;
  [[maybe_unused]] ThumbnailManagerClass* Manager = nullptr;  // the manager that made it
};

class ThumbnailManagerClass {
 public:
  static constexpr uint32_t ENTRY_FIXED_SIZE = 36;
  static constexpr unsigned MAX_NAME_LENGTH = 255;

  ThumbnailManagerClass(const char* file_name, bool check_dates);
  // Saves when modified, then frees every thumbnail.
  ~ThumbnailManagerClass();
  ThumbnailManagerClass(const ThumbnailManagerClass&) = delete;
  ThumbnailManagerClass& operator=(const ThumbnailManagerClass&) = delete;

  void Load();
  // Writes the file when modified or forced; false when it could not be written.
  bool Save(bool force = false);
  // The bytes Save writes: the whole file of the thumbnails in the table.
  std::vector<uint8_t> File_Image() const;
  ThumbnailClass* Peek_Thumbnail(const char* name) const;
  void Remove_Thumbnail(const char* name);
  // Takes the thumbnail into the table under its key (replacing one of the same key); returns it.
  ThumbnailClass* Insert_Thumbnail(std::unique_ptr<ThumbnailClass> thumbnail);
  // A manager marked modified saves its file when freed.
  void Set_Modified(bool modified = true) { Modified = modified; }
  bool Is_Modified() const { return Modified; }
  unsigned Get_Count() const { return unsigned(Table.size()); }
  const StringClass& Get_File_Name() const { return FileName; }

  static std::string Key_Of(const char* name);
  // The folder of thumbnail files (a prefix such as "..\data\client\mixfiles\").
  static void Set_Folder(const char* folder);
  static const std::string& Get_Folder();

 private:
  bool CheckDates;
  StringClass FileName;
  std::map<std::string, std::unique_ptr<ThumbnailClass>> Table;
  std::vector<uint8_t> PixelBlock;
  bool Modified = false;
  uint32_t DateTime = 0;
};

// The global store "global.th6", loaded without date checks when the loader starts.
void Init_Global_Thumbnails();
void Free_Thumbnail_Managers();
ThumbnailManagerClass* Get_Global_Thumbnail_Manager();
// Further managers, asked before the global one (nothing in the engine adds one itself).
void Add_Thumbnail_Manager(ThumbnailManagerClass* manager);
// When on, a missing thumbnail is built from its file into the global manager (off at start).
void Set_Create_Thumbnails_On_Demand(bool on);
ThumbnailClass* Peek_Thumbnail_Instance_From_Any_Manager(const char* name);
