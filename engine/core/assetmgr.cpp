/*
 * Loads model files and hands out what they define by name: render objects, animations and trees,
 * along with shared fonts and textures. Load_3D_Assets sends tree and animation chunks to their
 * managers and offers the others to the registered loaders, whose prototypes go into an owning
 * list and a hash table for lookup. Lookups of render objects, animations and trees that miss may
 * load a file named after the asset and look again. Fonts and textures are reference counted: the
 * manager keeps one reference, and its getters add one for the caller. The constructor installs
 * global hooks that lead back to the current instance.
 */
#include "engine/core/assetmgr.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/core/assetsub.h"
#include "engine/core/boxobj.h"
#include "engine/core/dazzle_proto.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/texproject.h"
#include "engine/device/font3d.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

QF3DAssetManager* QF3DAssetManager::Instance = nullptr;

namespace {

// A function-local static exists from the first call on, so loaders may be added during static
// initialisation, before a manager is built.
std::vector<PrototypeLoaderClass*>& Default_Loaders() {
  static std::vector<PrototypeLoaderClass*> loaders;
  return loaders;
}

// Folds only A to Z, so the result does not depend on the locale. Two null names do not count as
// equal.
bool Same_No_Case(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = char(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = char(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// The mask reaches all buckets only if HASH_SIZE is a power of two. The checksum ignores case
// because Same_No_Case does: names that compare equal must land in the same bucket.
uint32_t Bucket(const char* name) { return CRC_String_No_Case(name, 0) & uint32_t(QF3DAssetManager::HASH_SIZE - 1); }

// ---- the engine's asset hooks while a manager lives ----
RenderObjClass* Hook_Create_Render_Obj(const char* name) {
  QF3DAssetManager* m = QF3DAssetManager::Get_Instance();
  return m ? m->Create_Render_Obj(name) : nullptr;
}
void Hook_Free_Assets() {
  if (QF3DAssetManager* m = QF3DAssetManager::Get_Instance()) m->Free_Assets();
}
void Hook_Invalidate_Textures() {
  if (QF3DAssetManager* m = QF3DAssetManager::Get_Instance()) m->Invalidate_Textures();
}
const char* Hook_Tree_Name(const HTreeClass* tree) {
  return tree && AssetHooks.Tree_Name ? AssetHooks.Tree_Name(tree) : nullptr;
}
TextureClass* Hook_Get_Texture(const char* name, unsigned mip_count, TextureFormat format, bool allow_compression) {
  QF3DAssetManager* m = QF3DAssetManager::Get_Instance();
  if (m) return m->Get_Texture(name, mip_count, format, allow_compression);
  return name && *name ? new TextureClass(name, nullptr, mip_count, format, allow_compression) : nullptr;
}

TextureClass* Hook_Get_Named_Texture(const char* name) { return Hook_Get_Texture(name, 0, TF_UNKNOWN, true); }

class ProtoIterator : public RenderObjIterator {
 public:
  // Refers to the manager's own list and not to a copy, so the iterator must not outlive the
  // manager, and removing an item during a walk shifts the later ones down by one.
  explicit ProtoIterator(const std::vector<PrototypeClass*>& protos) : Protos(protos) {}
  void First() override { Index = 0; }
  void Next() override { ++Index; }
  bool Is_Done() const override { return Index >= Protos.size(); }
  const char* Current_Item_Name() const override { return Is_Done() ? nullptr : Protos[Index]->Get_Name(); }
  int Current_Item_Class_ID() const override { return Is_Done() ? -1 : Protos[Index]->Get_Class_ID(); }

 private:
  const std::vector<PrototypeClass*>& Protos;
  size_t Index = 0;
};

class AnimIterator : public AssetIterator {
 public:
  explicit AnimIterator(const HAnimManagerClass& m) : M(m) {}
  void First() override { Index = 0; }
  void Next() override { ++Index; }
  bool Is_Done() const override { return Index >= M.Count(); }
  const char* Current_Item_Name() const override {
    HAnimClass* a = M.Peek_By_Index(Index);
    return a && AssetHooks.Anim_Name ? AssetHooks.Anim_Name(a) : nullptr;
  }

 private:
  const HAnimManagerClass& M;
  int Index = 0;
};

class TreeIterator : public AssetIterator {
 public:
  explicit TreeIterator(const HTreeManagerClass& m) : M(m) {}
  void First() override { Index = 0; }
  void Next() override { ++Index; }
  bool Is_Done() const override { return Index >= M.Num_Trees(); }
  const char* Current_Item_Name() const override { return Hook_Tree_Name(M.Get_Tree_By_Index(Index)); }

 private:
  const HTreeManagerClass& M;
  int Index = 0;
};

class FontDataIterator : public AssetIterator {
 public:
  explicit FontDataIterator(const std::vector<Font3DDataClass*>& fonts) : Fonts(fonts) {}
  void First() override { Index = 0; }
  void Next() override { ++Index; }
  bool Is_Done() const override { return Index >= Fonts.size(); }
  const char* Current_Item_Name() const override { return Is_Done() ? nullptr : Fonts[Index]->Get_Name().Peek_Buffer(); }

 private:
  const std::vector<Font3DDataClass*>& Fonts;
  size_t Index = 0;
};

}  // namespace

// Reaches only managers built afterwards, since the constructor copies this list into its own.
void QF3DAssetManager::Add_Default_Loader(PrototypeLoaderClass* loader) {
  if (loader && std::find(Default_Loaders().begin(), Default_Loaders().end(), loader) == Default_Loaders().end())
    Default_Loaders().push_back(loader);
}

bool QF3DAssetManager::Is_Default_Loader(const PrototypeLoaderClass* loader) {
  return std::find(Default_Loaders().begin(), Default_Loaders().end(), loader) != Default_Loaders().end();
}

void QF3DAssetManager::Remove_Default_Loader(PrototypeLoaderClass* loader) {
  auto& v = Default_Loaders();
  v.erase(std::remove(v.begin(), v.end(), loader), v.end());
}

QF3DAssetManager::QF3DAssetManager()
    : Hash(new PrototypeClass*[HASH_SIZE]()),
      TreeManager(std::make_unique<HTreeManagerClass>()),
      AnimManager(std::make_unique<HAnimManagerClass>()) {
  Loaders.reserve(32);
  Prototypes.reserve(256);
  REPORT_IF(Instance != nullptr);  // a second manager replaces the first as the instance
  Instance = this;
  // Load_Prototype takes the first loader whose chunk type matches, so the built-in ones
  // registered here win over a default loader for the same type.
  Register_Prototype_Loader(&TheMeshLoader);
  Register_Prototype_Loader(&TheHierarchyModelLoader);
  Register_Prototype_Loader(&TheBoxLoader);
  Register_Prototype_Loader(&TheNullLoader);
  Register_Prototype_Loader(&TheDazzleLoader);
  for (PrototypeLoaderClass* loader : Default_Loaders()) Register_Prototype_Loader(loader);
  QF3DHooks.Create_Render_Obj = &Hook_Create_Render_Obj;
  QF3DHooks.Free_Assets = &Hook_Free_Assets;
  QF3DHooks.Invalidate_Asset_Textures = &Hook_Invalidate_Textures;
  QF3DHooks.Get_HTree_Name = &Hook_Tree_Name;
  TextureClass::Set_Get_Texture_Function(&Hook_Get_Texture);
  TexProjectClass::Set_Get_Texture_Function(&Hook_Get_Named_Texture);
}

QF3DAssetManager::~QF3DAssetManager() {
  MetalMaps.reset();
  QF3DAssetManager::Free_Assets();
  // A manager that a later one has replaced leaves the hooks alone, as they now serve the newer
  // instance.
  if (Instance == this) {
    Instance = nullptr;
    QF3DHooks.Create_Render_Obj = nullptr;
    QF3DHooks.Free_Assets = nullptr;
    QF3DHooks.Invalidate_Asset_Textures = nullptr;
    QF3DHooks.Get_HTree_Name = nullptr;
    TextureClass::Set_Get_Texture_Function(nullptr);
    TexProjectClass::Set_Get_Texture_Function(nullptr);
  }
}

// ---------------------------------------------------------------- loading

bool QF3DAssetManager::Load_3D_Assets(const char* filename) {
  if (filename == nullptr || TheFileFactory == nullptr) return false;
  FileClass* file = TheFileFactory->Get_File(filename);
  if (file == nullptr) return false;
  const bool ok = file->Is_Available() && Load_3D_Assets(*file);
  TheFileFactory->Return_File(file);
  return ok;
}

// Returns true once the file could be opened and walked, even if chunks were refused; those are
// counted by id in SkippedChunks. A caller that needs a certain asset has to look it up
// afterwards, as Create_Render_Obj does.
bool QF3DAssetManager::Load_3D_Assets(FileClass& file) {
  ProfileScopeClass scope("QF3DAssetManager::Load_3D_Assets");
  if (!file.Open(FileClass::READ)) return false;
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    bool loaded;
    if (id == CHUNK_HTREE) {
      // Load_Tree and Load_Anim report success as 0, while Load_Prototype returns true.
      loaded = TreeManager->Load_Tree(reader) == 0;
    } else if (id == CHUNK_ANIM_RAW || id == CHUNK_ANIM_COMPRESSED || id == CHUNK_ANIM_MORPH) {
      loaded = AnimManager->Load_Anim(reader) == 0;
    } else {
      loaded = Load_Prototype(reader);
    }
    if (!loaded) ++SkippedChunks[id];
    reader.Close_Chunk();
  }
  file.Close();
  return true;
}

bool QF3DAssetManager::Load_Prototype(ChunkReaderClass& reader) {
  ProfileScopeClass scope("QF3DAssetManager::Load_Prototype");
  const uint32_t id = reader.Cur_Chunk_ID();
  PrototypeLoaderClass* loader = nullptr;
  for (PrototypeLoaderClass* l : Loaders)
    if (l && l->Chunk_Type() == id) {
      loader = l;
      break;
    }
  if (loader == nullptr) {
    DEBUG_WARN("assets", "no loader reads model chunk 0x%X; skipped", id);
    return false;
  }
  PrototypeClass* proto = loader->Load(reader);
  if (proto == nullptr) return false;
  const char* name = proto->Get_Name();
  // The first prototype with a name stays, and a later one from a file is dropped. Has_Render_Obj
  // also finds the built-in prototype for "NULL" in any letter case, so a model named "null" is
  // refused.
  if (name == nullptr || *name == 0 || Has_Render_Obj(name)) {
    delete proto;
    return false;
  }
  Add_Prototype(proto);
  return true;
}

void QF3DAssetManager::Register_Prototype_Loader(PrototypeLoaderClass* loader) {
  if (Loaders.size() == Loaders.capacity()) Loaders.reserve(Loaders.capacity() + 16);
  Loaders.push_back(loader);
}

// Takes ownership of a named prototype: Delete_All_Prototypes later deletes what is listed here.
// The new entry goes to the head of its chain, so a lookup meets it before an older one with the
// same name.
void QF3DAssetManager::Add_Prototype(PrototypeClass* proto) {
  if (proto == nullptr || proto->Get_Name() == nullptr) return;
  if (Prototypes.size() == Prototypes.capacity()) Prototypes.reserve(Prototypes.capacity() + 32);
  const uint32_t b = Bucket(proto->Get_Name());
  proto->NextHash = Hash[b];
  Hash[b] = proto;
  Prototypes.push_back(proto);
}

// Unlinks without deleting, which is left to the caller.
void QF3DAssetManager::Remove_Prototype(PrototypeClass* proto) {
  if (proto == nullptr || proto->Get_Name() == nullptr) return;
  const uint32_t b = Bucket(proto->Get_Name());
  // link points at the pointer that leads to the current entry, so the head of the chain and the
  // entries behind it are unlinked by the same assignment.
  for (PrototypeClass** link = &Hash[b]; *link; link = &(*link)->NextHash) {
    if (Same_No_Case((*link)->Get_Name(), proto->Get_Name())) {
      *link = (*link)->NextHash;
      break;
    }
  }
  Prototypes.erase(std::remove(Prototypes.begin(), Prototypes.end(), proto), Prototypes.end());
}

void QF3DAssetManager::Remove_Prototype(const char* name) {
  if (name == nullptr || Same_No_Case(name, "NULL")) return;  // the null prototype is static
  PrototypeClass* proto = Find_Prototype(name);
  if (proto == nullptr) return;
  // Unlinking has to come before the delete, because it reads the prototype's name and chain
  // pointer.
  Remove_Prototype(proto);
  delete proto;
}

PrototypeClass* QF3DAssetManager::Find_Prototype(const char* name) const {
  if (name == nullptr) return nullptr;
  // Answered before the hash table is searched, so "NULL" is found even when nothing has been
  // loaded.
  if (Same_No_Case(name, "NULL")) return &NullPrototypeClass::Builtin();
  for (PrototypeClass* p = Hash[Bucket(name)]; p; p = p->NextHash)
    if (Same_No_Case(p->Get_Name(), name)) return p;
  return nullptr;
}

// ---------------------------------------------------------------- freeing

void QF3DAssetManager::Free_Assets() {
  // The loaders and the metal map manager are kept, so files can be loaded again after this.
  ProfileScopeClass scope("QF3DAssetManager::Free_Assets");
  Delete_All_Prototypes();
  AnimManager->Free_All();
  TreeManager->Free_All();
  Release_All_Textures();
  Release_All_Font3DData();
  Release_All_FontChars();
}

void QF3DAssetManager::Delete_All_Prototypes() {
  while (!Prototypes.empty()) {
    PrototypeClass* p = Prototypes.back();
    Prototypes.pop_back();
    delete p;
  }
  // The chains still hold pointers to the deleted prototypes, so the whole table is cleared.
  std::fill(Hash.get(), Hash.get() + HASH_SIZE, nullptr);
}

// Covers only textures and font data; prototypes, trees, animations and font characters stay
// loaded.
void QF3DAssetManager::Free_Unused_Assets() {
  Release_Unused_Textures();
  Release_Unused_Font3DData();
}

// ---------------------------------------------------------------- fonts

Font3DInstanceClass* QF3DAssetManager::Get_Font3DInstance(const char* name) {
  ProfileScopeClass scope("QF3DAssetManager::Get_Font3DInstance");
  Font3DDataClass* data = Get_Font3DData(name);
  Font3DInstanceClass* instance = new Font3DInstanceClass(data);
  // Gives back the reference that Get_Font3DData added for this method. For a null or empty name
  // data is null, and the instance is built on null.
  if (data) data->Release_Ref();
  return instance;
}

FontCharsClass* QF3DAssetManager::Get_FontChars(const char* name, int point_size, bool bold) {
  ProfileScopeClass scope("QF3DAssetManager::Get_FontChars");
  if (name == nullptr) return nullptr;
  for (FontCharsClass* font : FontChars) {
    if (font->Is_Font(name, point_size, bold)) {
      font->Add_Ref();
      return font;
    }
  }
  FontCharsClass* font = new FontCharsClass;
  // A font that fails here is dropped and not remembered, so the next request tries again.
  if (!font->Initialize(name, point_size, bold)) {
    font->Release_Ref();
    return nullptr;
  }
  font->Add_Ref();  // the array's reference
  FontChars.push_back(font);
  return font;
}

AssetIterator* QF3DAssetManager::Create_Font3DData_Iterator() { return new FontDataIterator(FontData); }

void QF3DAssetManager::Add_Font3DData(Font3DDataClass* font) {
  if (font == nullptr) return;
  font->Add_Ref();
  // Searches run from the front, so a font added later hides an older one with the same name.
  FontData.insert(FontData.begin(), font);
}

void QF3DAssetManager::Remove_Font3DData(Font3DDataClass* font) {
  auto it = std::find(FontData.begin(), FontData.end(), font);
  if (it == FontData.end()) return;
  FontData.erase(it);
  font->Release_Ref();
}

Font3DDataClass* QF3DAssetManager::Get_Font3DData(const char* name) {
  ProfileScopeClass scope("QF3DAssetManager::Get_Font3DData");
  if (name == nullptr || *name == '\0') return nullptr;
  for (Font3DDataClass* font : FontData) {
    if (font->Get_Name().Compare_No_Case(name) == 0) {
      font->Add_Ref();
      return font;
    }
  }
  Font3DDataClass* font = new Font3DDataClass(name);
  Add_Font3DData(font);
  return font;  // the caller holds the construction reference, the list its own
}

void QF3DAssetManager::Release_All_Font3DData() {
  std::vector<Font3DDataClass*> fonts;
  // The member is empty before the first release, so anything a release sets off finds no font in
  // it that is on its way out.
  fonts.swap(FontData);
  for (Font3DDataClass* font : fonts) font->Release_Ref();
}

void QF3DAssetManager::Release_Unused_Font3DData() {
  for (size_t i = 0; i < FontData.size();) {
    Font3DDataClass* font = FontData[i];
    // One reference left means that only this list holds the font. The index stays put after an
    // erase because the next font moves into the slot: with counts 1, 3, 1 the first and third
    // fonts go and the second stays.
    if (font->Num_Refs() == 1) {
      FontData.erase(FontData.begin() + static_cast<std::ptrdiff_t>(i));
      font->Release_Ref();
    } else {
      ++i;
    }
  }
}

void QF3DAssetManager::Release_All_FontChars() {
  std::vector<FontCharsClass*> fonts;
  fonts.swap(FontChars);
  for (FontCharsClass* font : fonts) font->Release_Ref();
}

// ---------------------------------------------------------------- render objects

std::string QF3DAssetManager::Demand_File_Name(const char* name, bool after_dot) {
  // The name is split at its first dot: "hero.walk" gives "hero.q3d" for the part before it and
  // "walk.q3d" for the part after, and "a.b.c" gives "b.c.q3d" after the dot. An empty result
  // means there is no file to try.
  std::string n(name);
  const size_t dot = n.find('.');
  if (after_dot) {
    if (dot == std::string::npos) return {};
    n = n.substr(dot + 1);
  } else if (dot != std::string::npos) {
    n = n.substr(0, dot);
  }
  if (n.empty()) return {};
  if (int(n.size()) > MAX_DEMAND_NAME) {
    DEBUG_WARN("assets", "name of %d characters too long to load on demand", int(n.size()));
    return {};
  }
  return n + ".q3d";
}

bool QF3DAssetManager::Load_Demand_File(const std::string& filename) {
  if (filename.empty()) return false;
  // Asset names come from model files and settings: a name that would reach into another folder is
  // not a file name to load.
  if (filename.find_first_of("/\\:") != std::string::npos) {
    DEBUG_WARN("assets", "name \"%s\" holds a folder separator; not loaded on demand", filename.c_str());
    return false;
  }
  // The parent folder is tried only if the first load fails. Its prefix is added after the
  // separator check, which would refuse it.
  return Load_3D_Assets(filename.c_str()) || Load_3D_Assets(("..\\" + filename).c_str());
}

RenderObjClass* QF3DAssetManager::Create_Render_Obj(const char* name) {
  ProfileScopeClass scope("QF3DAssetManager::Create_Render_Obj");
  if (name == nullptr) return nullptr;
  PrototypeClass* proto = Find_Prototype(name);
  if (proto == nullptr && LoadOnDemand) {
    AssetLogClass::Log_Asset_Name(AssetLogClass::LOAD_ON_DEMAND_ROBJ, name);
    // The result is not used: a file can load and still lack the object, so the second lookup
    // decides. For "hero.head" the file is "hero.q3d".
    Load_Demand_File(Demand_File_Name(name, false));
    proto = Find_Prototype(name);
  }
  if (proto == nullptr) {
    AssetLogClass::Log_Asset_Name(AssetLogClass::MISSING_ROBJ, name);
    return nullptr;
  }
  return proto->Create();
}

bool QF3DAssetManager::Has_Render_Obj(const char* name) { return Find_Prototype(name) != nullptr; }

RenderObjIterator* QF3DAssetManager::Create_Render_Obj_Iterator() { return new ProtoIterator(Prototypes); }

// ---------------------------------------------------------------- animations and trees

AssetIterator* QF3DAssetManager::Create_HAnim_Iterator() { return new AnimIterator(*AnimManager); }
AssetIterator* QF3DAssetManager::Create_HTree_Iterator() { return new TreeIterator(*TreeManager); }

HAnimClass* QF3DAssetManager::Get_HAnim(const char* name) {
  ProfileScopeClass scope("QF3DAssetManager::Get_HAnim");
  if (name == nullptr) return nullptr;
  HAnimClass* anim = AnimManager->Get_Anim(name);
  // A name already marked as missing skips the file search, so an animation that was looked for in
  // vain does not cost a file access on each request.
  if (anim == nullptr && LoadOnDemand && !AnimManager->Is_Missing(name)) {
    AssetLogClass::Log_Asset_Name(AssetLogClass::LOAD_ON_DEMAND_HANIM, name);
    const std::string file = Demand_File_Name(name, true);
    if (file.empty()) return nullptr;
    Load_Demand_File(file);
    anim = AnimManager->Get_Anim(name);
    if (anim == nullptr) {
      AnimManager->Register_Missing(name);
      AssetLogClass::Log_Asset_Name(AssetLogClass::MISSING_HANIM, name);
    }
  }
  return anim;
}

bool QF3DAssetManager::Add_Anim(HAnimClass* anim) { return AnimManager->Add_Anim(anim); }

HTreeClass* QF3DAssetManager::Get_HTree(const char* name) {
  ProfileScopeClass scope("QF3DAssetManager::Get_HTree");
  if (name == nullptr) return nullptr;
  HTreeClass* tree = TreeManager->Get_Tree(name);
  if (tree == nullptr && LoadOnDemand) {
    AssetLogClass::Log_Asset_Name(AssetLogClass::LOAD_ON_DEMAND_HTREE, name);
    // The full name is the file name here, with no split at a dot: the tree "hero" is looked for
    // in "hero.q3d".
    std::string file = name;
    if (int(file.size()) > MAX_DEMAND_NAME) return nullptr;
    Load_Demand_File(file + ".q3d");
    tree = TreeManager->Get_Tree(name);
    // Only logged and not remembered as missing, so the next request for the same tree tries the
    // file again.
    if (tree == nullptr) AssetLogClass::Log_Asset_Name(AssetLogClass::MISSING_HTREE, name);
  }
  return tree;
}

// ---------------------------------------------------------------- textures

TextureClass* QF3DAssetManager::Get_Texture(const char* name, unsigned mip_count, TextureFormat format,
                                            bool allow_compression) {
  ProfileScopeClass scope("QF3DAssetManager::Get_Texture 1");
  if (name == nullptr || *name == 0) return nullptr;
  // Keys are in lower case, so "Wood.tga" and "wood.TGA" share one texture.
  const std::string key = Asset_Lower(name);
  auto it = Textures.find(key);
  TextureClass* texture;
  if (it == Textures.end()) {
    if (format == TF_U8V8) mip_count = 1;
    texture = new TextureClass(key.c_str(), nullptr, mip_count, format, allow_compression);
    Textures.emplace(key, texture);  // the construction reference is the table's
  } else {
    // The other arguments have no effect here: the settings of the request that created the
    // texture hold as long as it stays in the table.
    texture = it->second;
  }
  // This reference is the caller's to release; a newly created texture leaves here with two.
  texture->Add_Ref();
  return texture;
}

// Adds no reference, and does not lower the key: to find what Get_Texture filed, the caller passes
// it in lower case.
TextureClass* QF3DAssetManager::Peek_Table_Texture(const std::string& key) const {
  auto it = Textures.find(key);
  return it == Textures.end() ? nullptr : it->second;
}

// An empty prefix matches every entry. The pointers are borrowed, so they hold only while the
// table or another owner keeps the textures.
std::vector<TextureClass*> QF3DAssetManager::Table_Textures_With_Prefix(const std::string& prefix) const {
  std::vector<TextureClass*> found;
  for (const auto& [key, texture] : Textures)
    if (key.compare(0, prefix.size(), prefix) == 0) found.push_back(texture);
  return found;
}

// Takes over the caller's reference whether or not the key is free. A duplicate is released here,
// so after false the caller must not use the texture unless it holds another reference.
bool QF3DAssetManager::File_Texture(const std::string& key, TextureClass* texture) {
  if (texture == nullptr) return false;
  if (!Textures.emplace(key, texture).second) {
    texture->Release_Ref();
    return false;
  }
  return true;
}

void QF3DAssetManager::Release_All_Textures() {
  auto table = std::move(Textures);
  // A moved-from container is only promised to be valid, not empty, hence the clear before the
  // loop.
  Textures.clear();
  for (auto& [name, texture] : table) texture->Release_Ref();
}

void QF3DAssetManager::Release_Unused_Textures() {
  // Erasing inside the loop over the table would invalidate its iterator, so names are gathered
  // first and erased after. A full batch may have ended the search early and calls for another
  // pass; a shorter one means the whole table was walked.
  for (;;) {
    std::vector<std::string> batch;
    for (auto& [name, texture] : Textures) {
      if (texture->Num_Refs() != 1) continue;
      batch.push_back(name);
      if (int(batch.size()) == RELEASE_BATCH) break;
    }
    for (const std::string& name : batch) {
      auto it = Textures.find(name);
      TextureClass* t = it->second;
      Textures.erase(it);
      t->Release_Ref();
    }
    if (int(batch.size()) < RELEASE_BATCH) break;
  }
}

void QF3DAssetManager::Remove_Texture(TextureClass* texture) {
  if (texture == nullptr) return;
  // Only the table's own reference is given up: a texture that is not (or no longer) in the table
  // keeps every reference its holders have.
  auto it = Textures.find(Asset_Lower(texture->Get_Texture_Name().Peek_Buffer()));
  if (it == Textures.end() || it->second != texture) {
    DEBUG_WARN("assets", "texture %s is not in the table; nothing released", texture->Get_Texture_Name().Peek_Buffer());
    return;
  }
  Textures.erase(it);
  texture->Release_Ref();
}

void QF3DAssetManager::Invalidate_Textures() {
  TextureLoader::Flush();
  for (auto& [name, texture] : Textures) texture->Invalidate();
}

// ---------------------------------------------------------------- metal maps

void QF3DAssetManager::Load_Metal_Maps() {
  // The settings are read on the first call only. Later calls file the existing maps again, for
  // instance after Free_Assets has emptied the table.
  if (!MetalMaps) {
    const INIClass ini("metals.ini");
    MetalMaps = std::make_unique<MetalMapManagerClass>(ini);
  }
  for (int i = 0; i < MetalMaps->Metal_Count(); ++i) {
    TextureClass* t = MetalMaps->Get_Metal_Map(i);  // the table's reference
    const std::string key = Asset_Lower(t->Get_Texture_Name().Peek_Buffer());
    auto it = Textures.find(key);
    if (it != Textures.end()) {
      if (it->second == t) {
        // An earlier call filed this same texture and the table has its reference, so the one just
        // handed out would be one too many.
        t->Release_Ref();
        continue;
      }
      // A different texture under the same name loses the table's reference and makes way for the
      // metal map; references held elsewhere are not touched.
      it->second->Release_Ref();
      it->second = t;
    } else {
      Textures.emplace(key, t);
    }
  }
}
