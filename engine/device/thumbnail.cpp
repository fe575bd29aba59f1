/*
 * Keeps small A4R4G4B4 pictures of textures in keyed tables, one table per thumbnail file, and
 * builds new ones from DDS or Targa files. Load fills a manager's table from its file, whose
 * entries then point into one shared pixel block; pictures built here own their pixels instead.
 * Lookups ask the added managers in order, then the global one, and may build a missing thumbnail
 * there when that is switched on. Changes only set a modified flag, and the file is written by
 * Save, which the manager's destructor also calls. The folder and the list of managers are shared
 * by the whole program.
 */
#include "engine/device/thumbnail.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "Qflib/ffactory.h"
#include "Qflib/profile.h"
#include "Qflib/targa.h"
#include "base/report/debug_report.h"
#include "engine/device/dds.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "platform/kernel/byte_order.h"

namespace {

// A function-local static, so the folder exists from the first call on, even when that call comes
// from another static object's constructor.
std::string& Folder() {
  static std::string folder = "..\\data\\client\\mixfiles\\";
  return folder;
}

// Raw pointers that this list owns: Free_Thumbnail_Managers deletes them, and a manager's
// destructor takes itself out.
std::vector<ThumbnailManagerClass*> Managers;
std::unique_ptr<ThumbnailManagerClass> GlobalManager;
bool CreateOnDemand = false;

// Overwrites the last three characters in place, so the length stays the same: "brick.tga" becomes
// "brick.dds". The table key is not affected, because Key_Of cuts those characters off. Names
// under three characters are left as they are.
void Replace_Extension(StringClass& name, const char* ext) {
  const int length = int(std::strlen(name.Peek_Buffer()));
  if (length < 3) return;
  char* text = name.Get_Buffer(length + 1);
  std::memcpy(text + length - 3, ext, 3);
}

// A file of the thumbnail folder, through a disk factory of its own.
class FolderFiles {
 public:
  // The folder is read here, when the object is made. Load and Save each make their own, so a
  // later Set_Folder takes effect at the next of those calls.
  FolderFiles() { Factory.Set_Sub_Directory(Folder().c_str()); }
  DiskFileFactoryClass Factory;
};

// Whether a picture can have that size, level count and format: sides of 1 to 65535 texels (what a
// Targa header holds), at least one level and no more than the texture it loads into (its sides
// raised to powers of two) has, a known format.
bool Full_Size_Possible(uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
  // The upper limit also keeps the doubling below from overflowing: side ends at 65536 at the
  // latest.
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
  uint32_t chain = 1;
  // Counts the levels from the larger side down to one texel. For 100 x 50, side doubles seven
  // times to reach 128, so chain is 8 and a record of 9 levels is refused.
  for (uint32_t side = 1; side < std::max(width, height); side <<= 1) ++chain;
  return levels >= 1 && levels <= chain && format > TF_UNKNOWN && format < TF_COUNT;
}

}  // namespace

void ThumbnailManagerClass::Set_Folder(const char* folder) { Folder() = folder ? folder : ""; }
const std::string& ThumbnailManagerClass::Get_Folder() { return Folder(); }

// "Wall.TGA" and "wall.dds" both give "wall", so a texture is found whichever of the two
// extensions it is asked by. A null name, or one of four characters or fewer, gives the empty key.
std::string ThumbnailManagerClass::Key_Of(const char* name) {
  std::string key = name ? name : "";
  key.resize(key.size() >= 4 ? key.size() - 4 : 0);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char above 127 may be.
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// ---- one thumbnail ----------------------------------------------------------------------------------

ThumbnailClass::ThumbnailClass(ThumbnailManagerClass* manager, const char* name, const uint8_t* pixels,
                               unsigned width, unsigned height, unsigned original_width, unsigned original_height,
                               unsigned level_count, TextureFormat format, uint32_t date)
    : Name(name), Pixels(pixels), Width(width), Height(height), OriginalWidth(original_width),
      OriginalHeight(original_height), LevelCount(level_count), Format(format), DateTime(date), Manager(manager) {}

// Build_From_DDS fails before it changes any member, so the Targa attempt starts from the
// defaults. The thumbnail is not put into the table here; the caller checks Has_Pixels and hands
// it to Insert_Thumbnail.
ThumbnailClass::ThumbnailClass(ThumbnailManagerClass* manager, const char* name) : Name(name), Manager(manager) {
  ProfileScopeClass scope("ThumbnailClass::ThumbnailClass");
  if (!Build_From_DDS(name)) Build_From_Targa(name);
  if (manager) manager->Set_Modified();
}

ThumbnailClass::~ThumbnailClass() = default;

bool ThumbnailClass::Build_From_DDS(const char* name) {
  DDSReaderClass dds(name, 3);
  if (!dds.Is_Valid() || !dds.Load()) return false;
  DateTime = dds.Get_Date_Time();
  Replace_Extension(Name, "dds");
  OriginalWidth = dds.Get_Full_Width();
  OriginalHeight = dds.Get_Full_Height();
  LevelCount = dds.Get_Level_Count();
  Format = dds.Get_Format();
  // Starts from the smallest level, which is used when no level fits into 32 x 32. Otherwise the
  // first that fits wins: with levels of 64 x 16 and 32 x 8 it is the second.
  unsigned level = dds.Get_Level_Count() - 1;
  for (unsigned i = 0; i < dds.Get_Level_Count(); ++i) {
    if (dds.Get_Width(i) <= 32 && dds.Get_Height(i) <= 32) {
      level = i;
      break;
    }
  }
  Width = dds.Get_Width(level);
  Height = dds.Get_Height(level);
  // Two bytes a texel, with rows packed without padding, which is the layout File_Image writes out
  // unchanged.
  OwnPixels.assign(size_t(Width) * Height * 2, 0);
  dds.Copy_Level(level, TF_A4R4G4B4, Width, Height, OwnPixels.data(), int(Width * 2), Vector3());
  Pixels = OwnPixels.data();
  return true;
}

bool ThumbnailClass::Build_From_Targa(const char* name) {
  TargaImageClass targa;
  TextureFormat format = TF_UNKNOWN;
  int bpp = 0;
  if (!Load_Targa_Picture(name, targa, format, bpp)) return false;
  OriginalWidth = targa.Get_Header().Width;
  OriginalHeight = targa.Get_Header().Height;
  LevelCount = 1;
  // Counts doublings up to the smaller side: 256 x 64 gives p = 1 to 32, six steps, so 7 levels.
  for (unsigned p = 1; p < OriginalWidth && p < OriginalHeight; p <<= 1) ++LevelCount;
  Format = format;
  // An eighth of the full size, then quartered until both sides are at most 32. A 300 x 200
  // picture goes from 37 x 25 to 9 x 6, and the rounding up below makes that 16 x 8. Since 32 is
  // itself a power of two, rounding cannot pass the limit.
  unsigned w = OriginalWidth / 8, h = OriginalHeight / 8;
  while (w > 32 || h > 32) {
    w /= 4;
    h /= 4;
  }
  // Gives 1 for an input of 0, so a picture with a side under 8 texels still gets a thumbnail one
  // texel wide or high.
  auto pow2 = [](unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
  };
  Width = pow2(w);
  Height = pow2(h);
  if (!OriginalWidth || !OriginalHeight) return false;
  // The picture is already loaded; the file is opened again just for its date, which a manager
  // with CheckDates compares later. If it cannot be opened, the date stays 0.
  FileClass* file = TheFileFactory ? TheFileFactory->Get_File(name) : nullptr;
  if (file) {
    if (file->Open(FileClass::READ)) DateTime = file->Get_Date_Time();
    file->Close();
    TheFileFactory->Return_File(file);
  }
  Replace_Extension(Name, "tga");
  OwnPixels.assign(size_t(Width) * Height * 2, 0);
  Convert_Pixels(OwnPixels.data(), Width, Height, int(Width * 2), TF_A4R4G4B4, targa.Get_Image(), OriginalWidth,
                 OriginalHeight, int(OriginalWidth) * bpp, format, targa.Get_Palette(), targa.Bytes_Per_Palette_Entry(),
                 false, Vector3());
  // Set last, after OwnPixels has its final size, because a later resize could move the bytes and
  // leave Pixels dangling.
  Pixels = OwnPixels.data();
  return true;
}

// ---- a thumbnail file -------------------------------------------------------------------------------

ThumbnailManagerClass::ThumbnailManagerClass(const char* file_name, bool check_dates)
    : CheckDates(check_dates), FileName(file_name ? file_name : "") {}

// Save has to come before the table is cleared, since it writes what the table holds. Leaving the
// list matters too: the loop in Free_Thumbnail_Managers ends only because each deleted manager
// removes itself.
ThumbnailManagerClass::~ThumbnailManagerClass() {
  Save(false);
  Table.clear();
  Managers.erase(std::remove(Managers.begin(), Managers.end(), this), Managers.end());
}

ThumbnailClass* ThumbnailManagerClass::Peek_Thumbnail(const char* name) const {
  auto it = Table.find(Key_Of(name));
  return it == Table.end() ? nullptr : it->second.get();
}

// Destroys the thumbnail, so pointers to it from earlier lookups become invalid. A name not in the
// table leaves the modified flag alone.
void ThumbnailManagerClass::Remove_Thumbnail(const char* name) {
  auto it = Table.find(Key_Of(name));
  if (it == Table.end()) return;
  Table.erase(it);
  Modified = true;
}

// The thumbnail must not be null, as its name is read for the key. One already stored under that
// key is destroyed. The modified flag is not set here: the building constructor sets it, and Load
// clears it when done.
ThumbnailClass* ThumbnailManagerClass::Insert_Thumbnail(std::unique_ptr<ThumbnailClass> thumbnail) {
  ThumbnailClass* kept = thumbnail.get();
  Table[Key_Of(thumbnail->Get_Name())] = std::move(thumbnail);
  return kept;
}

// Replaces the whole content, so thumbnail pointers handed out before are invalid afterwards. A
// missing or unreadable file leaves the manager empty and unmodified.
void ThumbnailManagerClass::Load() {
  DateTime = 0;
  Table.clear();
  PixelBlock.clear();
  Modified = false;

  FolderFiles files;
  FileClass* file = files.Factory.Get_File(FileName.Peek_Buffer());
  if (!file) return;
  if (!file->Is_Available() || !file->Open(FileClass::READ)) {
    files.Factory.Return_File(file);
    return;
  }
  DateTime = file->Get_Date_Time();
  std::vector<uint8_t> data;
  const int size = file->Size();
  if (size > 0) {
    data.resize(size_t(size));
    // A short read empties the buffer, and the size check below then treats the file as having no
    // thumbnails.
    if (file->Read(data.data(), size) != size) data.clear();
  }
  file->Close();
  files.Factory.Return_File(file);

  // The header and every entry are checked against the bytes the file holds.
  const size_t n = data.size();
  if (n < 16 || std::memcmp(data.data(), "THU6", 4) != 0) return;
  const uint32_t count = bytes::Get_LE32(&data[4]);
  const uint32_t block_offset = bytes::Get_LE32(&data[8]);
  const uint32_t block_size = bytes::Get_LE32(&data[12]);
  if (count == 0) return;
  // The order of the tests matters: n is at least 16 by now, and block_offset is compared with n
  // before it is subtracted, so neither difference can wrap. A file of 1000 bytes has room for at
  // most 984 / 36 = 27 entries.
  if (REPORT_IF(count > (n - 16) / ENTRY_FIXED_SIZE || block_offset < 16 || block_offset > n ||
                block_size > n - block_offset)) {
    DEBUG_WARN("thumbnails", "%s: header does not fit the file; no thumbnails read", FileName.Peek_Buffer());
    return;
  }
  // Filled once, before the first entry, and not resized afterwards, because the thumbnails made
  // below keep raw pointers into it.
  PixelBlock.assign(data.begin() + long(block_offset), data.begin() + long(block_offset + block_size));

  size_t at = 16;
  for (uint32_t i = 0; i < count; ++i) {
    // at stays between 16 and block_offset, and block_offset is at most n, so n - at cannot wrap.
    if (n - at < ENTRY_FIXED_SIZE || at + ENTRY_FIXED_SIZE > block_offset) {
      DEBUG_WARN("thumbnails", "%s: entry %u runs into the pixels; the rest is dropped", FileName.Peek_Buffer(), i);
      break;
    }
    // In file order: date, pixel offset, thumbnail width and height, full width and height, level
    // count, format, name length. Nine words of four bytes make the 36 of ENTRY_FIXED_SIZE.
    uint32_t f[9];
    for (int k = 0; k < 9; ++k) f[k] = bytes::Get_LE32(&data[at + size_t(k) * 4]);
    const uint32_t name_length = f[8];
    // A bad name length ends the loop, since the start of the next entry can no longer be found.
    // The faults tested further down skip one entry only, as at has already moved on.
    if (name_length > MAX_NAME_LENGTH || name_length > block_offset - (at + ENTRY_FIXED_SIZE)) {
      DEBUG_WARN("thumbnails", "%s: entry %u has a name of %u bytes; the rest is dropped", FileName.Peek_Buffer(), i,
                 name_length);
      break;
    }
    const std::string name(reinterpret_cast<const char*>(&data[at + ENTRY_FIXED_SIZE]), name_length);
    at += ENTRY_FIXED_SIZE + name_length;

    const uint32_t pixel_offset = f[1], width = f[2], height = f[3];
    // Pixel offsets count from the start of the file, hence the subtraction of block_offset below.
    // The sum is done in 64 bits so that a large offset cannot wrap round to a small one; the
    // largest entry allowed, 4096 x 4096, takes 33554432 bytes.
    const uint64_t pixel_bytes = uint64_t(width) * height * 2;
    const bool pixels_fit = width && height && width <= 4096 && height <= 4096 && pixel_offset >= block_offset &&
                            uint64_t(pixel_offset - block_offset) + pixel_bytes <= block_size;
    // A name with a zero byte inside would be cut there when passed on as a C string, and would
    // end up under another key.
    if (!pixels_fit || name.find('\0') != std::string::npos) {
      DEBUG_WARN("thumbnails", "%s: entry %u (%s) lies outside the file; dropped", FileName.Peek_Buffer(), i,
                 name.c_str());
      continue;
    }
    // The full picture's size, level count and format prepare the texture's load without its file:
    // a record no picture can have would have the loader walk levels that do not exist.
    if (!Full_Size_Possible(f[4], f[5], f[6], f[7])) {
      DEBUG_WARN("thumbnails", "%s: entry %u (%s) records a %u x %u picture of %u levels in format %u; dropped",
                 FileName.Peek_Buffer(), i, name.c_str(), f[4], f[5], f[6], f[7]);
      continue;
    }
    // Keeps an entry only if the texture file can be opened and has exactly the recorded date. The
    // texture is looked up through TheFileFactory, not in the thumbnail folder, and is handed back
    // on each path.
    if (CheckDates) {
      FileClass* texture = TheFileFactory ? TheFileFactory->Get_File(name.c_str()) : nullptr;
      bool same = false;
      if (texture) {
        if (texture->Is_Available() && texture->Open(FileClass::READ)) {
          same = texture->Get_Date_Time() == f[0];
          texture->Close();
        }
        TheFileFactory->Return_File(texture);
      }
      if (!same) continue;
    }
    Insert_Thumbnail(std::make_unique<ThumbnailClass>(this, name.c_str(), PixelBlock.data() + (pixel_offset - block_offset), width,
                                        height, f[4], f[5], f[6], TextureFormat(f[7]), f[0]));
  }
  // A load leaves the manager not modified, whatever it dropped: a damaged or out-of-date entry is only
  // left out of the table, and the file is written again only when a thumbnail is added or removed.
  Modified = false;
}

// Measures first, then writes the entries, then the pixels. One 32 x 16 thumbnail named "wall.tga"
// puts the pixel block at 16 + 36 + 8 = 60 with 1024 bytes. The three loops must walk the table in
// the same order, or the offsets would point at other pictures.
std::vector<uint8_t> ThumbnailManagerClass::File_Image() const {
  uint32_t block_offset = 16, block_size = 0;
  for (const auto& entry : Table) {
    const ThumbnailClass* t = entry.second.get();
    block_offset += ENTRY_FIXED_SIZE + uint32_t(std::min<size_t>(std::strlen(t->Get_Name()), MAX_NAME_LENGTH));
    block_size += t->Get_Width() * t->Get_Height() * 2;
  }
  std::vector<uint8_t> out(16);
  std::memcpy(out.data(), "THU6", 4);
  bytes::Put_LE32(&out[4], uint32_t(Table.size()));
  bytes::Put_LE32(&out[8], block_offset);
  bytes::Put_LE32(&out[12], block_size);
  uint32_t pixel_offset = block_offset;
  for (const auto& entry : Table) {
    const ThumbnailClass* t = entry.second.get();
    const uint32_t name_length = uint32_t(std::min<size_t>(std::strlen(t->Get_Name()), MAX_NAME_LENGTH));
    const uint32_t f[9] = {t->Get_Date_Time(),          pixel_offset,
                           t->Get_Width(),              t->Get_Height(),
                           t->Get_Original_Width(),     t->Get_Original_Height(),
                           t->Get_Original_Mip_Level_Count(), uint32_t(t->Get_Original_Format()),
                           name_length};
    const size_t at = out.size();
    out.resize(at + ENTRY_FIXED_SIZE);
    for (int k = 0; k < 9; ++k) bytes::Put_LE32(&out[at + size_t(k) * 4], f[k]);
    out.insert(out.end(), t->Get_Name().Peek_Buffer(), t->Get_Name().Peek_Buffer() + name_length);
    pixel_offset += t->Get_Width() * t->Get_Height() * 2;
  }
  for (const auto& entry : Table) {
    const ThumbnailClass* t = entry.second.get();
    const size_t bytes_of = size_t(t->Get_Width()) * t->Get_Height() * 2;
    // A thumbnail without pixels still takes up its full size in zeros, so that the offsets of
    // those after it stay right.
    if (t->Get_Pixels()) out.insert(out.end(), t->Get_Pixels(), t->Get_Pixels() + bytes_of);
    else out.resize(out.size() + bytes_of, 0);
  }
  return out;
}

bool ThumbnailManagerClass::Save(bool force) {
  if (!Modified && !force) return true;
  Modified = false;
  const std::vector<uint8_t> out = File_Image();

  // The file layer writes into a temporary file and renames it over the name on closing, so an
  // interrupted save leaves the previous file whole.
  FolderFiles files;
  FileClass* file = files.Factory.Get_File(FileName.Peek_Buffer());
  if (!file) return false;
  bool ok = file->Open(FileClass::WRITE) && file->Write(out.data(), int(out.size())) == int(out.size());
  // Gives the file the date it had when loaded. A manager that read no file has a date of 0 and
  // leaves the new file's own date.
  if (ok && DateTime) file->Set_Date_Time(DateTime);
  file->Close();
  files.Factory.Return_File(file);
  if (!ok) DEBUG_WARN("thumbnails", "%s could not be written", FileName.Peek_Buffer());
  return ok;
}

// ---- the managers ------------------------------------------------------------------------------------

void Init_Global_Thumbnails() {
  if (GlobalManager) return;
  GlobalManager = std::make_unique<ThumbnailManagerClass>("global.th6", false);
  GlobalManager->Load();
}

void Free_Thumbnail_Managers() {
  while (!Managers.empty()) delete Managers.back();  // handed over by Add_Thumbnail_Manager; each unlinks itself
  // The destructor writes the global file if it was modified, so the thumbnail folder must still
  // be set at this point.
  GlobalManager.reset();
}

ThumbnailManagerClass* Get_Global_Thumbnail_Manager() { return GlobalManager.get(); }

// Takes ownership: the manager must come from new and must not be the global one, which
// GlobalManager already deletes. Null and repeated managers are ignored, since a second entry
// would mean a second delete.
void Add_Thumbnail_Manager(ThumbnailManagerClass* manager) {
  if (manager && std::find(Managers.begin(), Managers.end(), manager) == Managers.end()) Managers.push_back(manager);
}

void Set_Create_Thumbnails_On_Demand(bool on) { CreateOnDemand = on; }

// The first manager that has the key wins, in the order they were added. The result belongs to its
// manager and is valid until that entry is replaced or removed, or the manager is loaded again or
// freed.
ThumbnailClass* Peek_Thumbnail_Instance_From_Any_Manager(const char* name) {
  ProfileScopeClass scope("Peek_Thumbnail_Instance_From_Any_Manager");
  if (!name) return nullptr;
  for (ThumbnailManagerClass* manager : Managers)
    if (ThumbnailClass* t = manager->Peek_Thumbnail(name)) return t;
  if (GlobalManager) {
    if (ThumbnailClass* t = GlobalManager->Peek_Thumbnail(name)) return t;
  }
  // Building reads the texture file within this call and changes the global table. A name that
  // cannot be built is not remembered, so the next lookup tries the files again.
  if (CreateOnDemand && GlobalManager) {
    auto thumbnail = std::make_unique<ThumbnailClass>(GlobalManager.get(), name);
    if (!thumbnail->Has_Pixels()) {
      GlobalManager->Set_Modified();
      return nullptr;
    }
    return GlobalManager->Insert_Thumbnail(std::move(thumbnail));
  }
  return nullptr;
}
