#include "sample_gen/thumbnail_store.h"

#include <strings.h>

#include <memory>

#include "Qflib/ffactory.h"
#include "engine/device/thumbnail.h"
#include "sample_gen/memory_file.h"

namespace {

// The sets' files by name (any letter case), each handed out as a file over a copy of its bytes.
class SetFileFactory : public FileFactoryClass {
 public:
  explicit SetFileFactory(const std::vector<const SampleSet*>& sets) : Sets(sets) {}
  FileClass* Get_File(const char* name) override {
    if (name == nullptr) return nullptr;
    for (const SampleSet* set : Sets)
      if (const SampleFile* file = set->Find(name)) return new MemoryFileClass(file->Data);
    return nullptr;
  }
  void Return_File(FileClass* file) override { delete file; }

 private:
  const std::vector<const SampleSet*>& Sets;
};

// The reading factory points at the sets while the thumbnails are built, and back when done.
class ReadingFrom {
 public:
  explicit ReadingFrom(FileFactoryClass* factory) : Previous(TheFileFactory) { TheFileFactory = factory; }
  ~ReadingFrom() { TheFileFactory = Previous; }
  ReadingFrom(const ReadingFrom&) = delete;
  ReadingFrom& operator=(const ReadingFrom&) = delete;

 private:
  FileFactoryClass* Previous;
};

bool Has_Extension(const std::string& name, const char* extension) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, extension) == 0;
}

}  // namespace

bool Is_Texture_File(const std::string& name) { return Has_Extension(name, ".tga") || Has_Extension(name, ".dds"); }

bool Build_Thumbnail_Store(const std::vector<const SampleSet*>& sets, ByteVector& store, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // Every name once; a second set's file of a name already seen must be the same picture.
  std::vector<const SampleFile*> textures;
  for (const SampleSet* set : sets) {
    for (const SampleFile& file : set->Files) {
      if (!Is_Texture_File(file.Name)) continue;
      const SampleFile* seen = nullptr;
      for (const SampleFile* other : textures)
        if (strcasecmp(other->Name.c_str(), file.Name.c_str()) == 0) seen = other;
      if (seen == nullptr) textures.push_back(&file);
      else if (seen->Data != file.Data) return fail("texture " + file.Name + " differs between the sets; one thumbnail cannot show both");
    }
  }

  SetFileFactory files(sets);
  ReadingFrom reading(&files);
  ThumbnailManagerClass manager("global.th6", false);
  std::string refused;
  for (const SampleFile* texture : textures) {
    auto thumbnail = std::make_unique<ThumbnailClass>(&manager, texture->Name.c_str());
    if (!thumbnail->Has_Pixels()) {
      refused = texture->Name;
      break;
    }
    manager.Insert_Thumbnail(std::move(thumbnail));
  }
  // The manager saves nothing of its own when freed: the store is written with the rest of the set.
  manager.Set_Modified(false);
  if (!refused.empty()) return fail("texture " + refused + " gives no thumbnail");
  const std::vector<uint8_t> image = manager.File_Image();
  store.assign(image.begin(), image.end());
  return true;
}

bool Add_Thumbnail_Store(SampleSet& set, const SampleSet& session) {
  ByteVector store;
  std::string error;
  if (!Build_Thumbnail_Store({&set, &session}, store, &error)) {
    set.Fail(error);
    return false;
  }
  set.Add_Beside(THUMBNAIL_STORE, std::move(store));
  return set.Ok();
}
