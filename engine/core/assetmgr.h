#pragma once
// QF3DAssetManager: the one place from which the program gets every model, animation, hierarchy
// tree and texture by name (names compare without regard to case).
//
// Models are kept as prototypes: a PrototypeClass per named model, made from Q3D chunk files by
// PrototypeLoaderClass objects registered by chunk id, and asked for a fresh render object whenever
// one is needed. Trees and animations go to two sub-managers (engine/core/assetsub.h). Textures are
// shared through a table keyed by the lower-cased name. With load on demand on, an unknown name makes
// the manager read the Q3D file named after it through the reading file factory.
//
// There is one manager: the application makes it before QF3D::Init and deletes it after
// QF3D::Shutdown. While it lives it fills the engine's asset hooks (Create_Render_Obj, Free_Assets,
// Invalidate_Asset_Textures, Get_HTree_Name) and the texture module's lookup by name.
//
// Top-level chunks: 0x0100 trees and 0x0200 / 0x0280 / 0x02C0 animations go to the sub-managers;
// every other id to the first registered loader of that id. Ids no loader reads are skipped with a
// report. The name "NULL" always answers the null object. The first prototype of a name keeps it.
//
// Objects handed out carry one reference for the caller (trees are not reference counted).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/device/formatconv.h"

class ChunkReaderClass;
class FileClass;
class HAnimClass;
class HAnimManagerClass;
class HTreeClass;
class HTreeManagerClass;
class MetalMapManagerClass;
class RenderObjClass;
class TextureClass;

class PrototypeClass {
 public:
  PrototypeClass() = default;
  PrototypeClass(const PrototypeClass&) = delete;
  PrototypeClass& operator=(const PrototypeClass&) = delete;
  virtual ~PrototypeClass() = default;
  virtual const char* Get_Name() const { return nullptr; }
  virtual int Get_Class_ID() const { return 0; }
  // A new render object with one reference for the caller, or null.
  virtual RenderObjClass* Create() { return nullptr; }

 private:
  PrototypeClass* NextHash = nullptr;
  friend class QF3DAssetManager;
};

class PrototypeLoaderClass {
 public:
  virtual ~PrototypeLoaderClass() = default;
  virtual uint32_t Chunk_Type() const { return 0; }
  // A new prototype read from the open chunk, or null when the chunk cannot be read.
  virtual PrototypeClass* Load(ChunkReaderClass& /*reader*/) const { return nullptr; }
};

// Walks one kind of asset; made by the manager, deleted with Release_Iterator.
class AssetIterator {
 public:
  virtual ~AssetIterator() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Is_Done() const = 0;
  virtual const char* Current_Item_Name() const = 0;
};

class RenderObjIterator : public AssetIterator {
 public:
  virtual int Current_Item_Class_ID() const = 0;
};

class Font3DDataClass;
class Font3DInstanceClass;
class FontCharsClass;

class QF3DAssetManager {
 public:
  static constexpr uint32_t CHUNK_HTREE = 0x0100;
  static constexpr uint32_t CHUNK_ANIM_RAW = 0x0200;
  static constexpr uint32_t CHUNK_ANIM_COMPRESSED = 0x0280;
  static constexpr uint32_t CHUNK_ANIM_MORPH = 0x02C0;
  static constexpr int HASH_SIZE = 4096;
  // The longest model or animation name load on demand builds a file name from.
  static constexpr int MAX_DEMAND_NAME = 251;
  // How many unused textures Release_Unused_Textures takes off the table per pass.
  static constexpr int RELEASE_BATCH = 256;

  QF3DAssetManager();
  virtual ~QF3DAssetManager();
  QF3DAssetManager(const QF3DAssetManager&) = delete;
  QF3DAssetManager& operator=(const QF3DAssetManager&) = delete;

  static QF3DAssetManager* Get_Instance() { return Instance; }

  // Loaders that subsystems built on the engine core want in every manager (collections, level-of-
  // detail models, aggregates, dazzles, shader meshes): each constructor registers them after its
  // own, in the order they were added here. The loaders are static objects.
  static void Add_Default_Loader(PrototypeLoaderClass* loader);
  static void Remove_Default_Loader(PrototypeLoaderClass* loader);
  static bool Is_Default_Loader(const PrototypeLoaderClass* loader);

  // ---- loading ----
  virtual bool Load_3D_Assets(FileClass& file);
  virtual bool Load_3D_Assets(const char* filename);
  bool Load_Prototype(ChunkReaderClass& reader);
  virtual void Register_Prototype_Loader(PrototypeLoaderClass* loader);
  void Add_Prototype(PrototypeClass* proto);
  void Remove_Prototype(PrototypeClass* proto);
  void Remove_Prototype(const char* name);

  // ---- freeing ----
  virtual void Free_Assets();
  virtual void Free_Unused_Assets();

  // ---- render objects ----
  virtual RenderObjClass* Create_Render_Obj(const char* name);
  virtual bool Has_Render_Obj(const char* name);
  virtual RenderObjIterator* Create_Render_Obj_Iterator();
  virtual void Release_Iterator(AssetIterator* it) { delete it; }
  int Num_Prototypes() const { return int(Prototypes.size()); }

  // ---- animations and trees ----
  virtual AssetIterator* Create_HAnim_Iterator();
  virtual HAnimClass* Get_HAnim(const char* name);
  virtual bool Add_Anim(HAnimClass* anim);
  virtual AssetIterator* Create_HTree_Iterator();
  virtual HTreeClass* Get_HTree(const char* name);
  HAnimManagerClass& Anim_Manager() { return *AnimManager; }
  HTreeManagerClass& Tree_Manager() { return *TreeManager; }

  // ---- textures ----
  virtual TextureClass* Get_Texture(const char* name, unsigned mip_count = 0, TextureFormat format = TF_UNKNOWN,
                                    bool allow_compression = true);
  virtual void Release_All_Textures();
  virtual void Release_Unused_Textures();
  virtual void Remove_Texture(TextureClass* texture);
  int Num_Textures() const { return int(Textures.size()); }
  // Every texture of the table drops its device texture, so that it loads again on next use.
  void Invalidate_Textures();

  // ---- fonts ----
  // A new instance over the shared font data of the name (not cached).
  virtual Font3DInstanceClass* Get_Font3DInstance(const char* name);
  // The shared system font of the face, size and weight, made the first time; with a reference for the
  // caller; null when no font can be made.
  virtual FontCharsClass* Get_FontChars(const char* name, int point_size, bool bold);
  virtual AssetIterator* Create_Font3DData_Iterator();
  // The list holds one reference on each font data; a new one goes to the head.
  virtual void Add_Font3DData(Font3DDataClass* font);
  virtual void Remove_Font3DData(Font3DDataClass* font);
  // The font data of the name (compared without regard to case), made and added the first time; with a
  // reference for the caller; null for a null or empty name.
  virtual Font3DDataClass* Get_Font3DData(const char* name);
  virtual void Release_All_Font3DData();
  // Every font data whose only reference is the list's.
  virtual void Release_Unused_Font3DData();
  virtual void Release_All_FontChars();
  int Num_Font3DData() const { return int(FontData.size()); }
  int Num_FontChars() const { return int(FontChars.size()); }

  // ---- metal maps ----
  virtual void Load_Metal_Maps();
  virtual MetalMapManagerClass* Peek_Metal_Map_Manager() { return MetalMaps.get(); }

  // ---- settings ----
  void Set_Load_On_Demand(bool on) { LoadOnDemand = on; }
  bool Get_Load_On_Demand() const { return LoadOnDemand; }
  void Set_Mesh_Load_Option(bool on) { ActivateFogOnLoad = on; }
  bool Get_Mesh_Load_Option() const { return ActivateFogOnLoad; }

  // Per top-level chunk id, how many chunks Load_3D_Assets read without keeping anything (no loader
  // for the id yet, unreadable data, or a name held already) since construction or the last Clear.
  const std::unordered_map<uint32_t, int>& Skipped_Chunks() const { return SkippedChunks; }
  void Clear_Skipped_Chunks() { SkippedChunks.clear(); }

 protected:
  // For managers built on this one, which file derived textures under keys of their own: the texture
  // of a table key (no reference added) or null, and filing a texture under a key (the table takes the
  // caller's reference; a key held already keeps its texture and the new one is released, false).
  TextureClass* Peek_Table_Texture(const std::string& key) const;
  bool File_Texture(const std::string& key, TextureClass* texture);
  // The textures filed under keys that begin with the prefix (no reference added).
  std::vector<TextureClass*> Table_Textures_With_Prefix(const std::string& prefix) const;
  // Deletes every prototype and empties the hash (the built-in null prototype stays).
  void Delete_All_Prototypes();

 private:
  PrototypeClass* Find_Prototype(const char* name) const;
  static std::string Demand_File_Name(const char* name, bool after_dot);
  bool Load_Demand_File(const std::string& filename);

  static QF3DAssetManager* Instance;

  std::vector<PrototypeLoaderClass*> Loaders;
  std::vector<PrototypeClass*> Prototypes;
  std::unique_ptr<PrototypeClass*[]> Hash;
  std::unique_ptr<HTreeManagerClass> TreeManager;
  std::unique_ptr<HAnimManagerClass> AnimManager;
  bool LoadOnDemand = false;
  bool ActivateFogOnLoad = false;
  std::unique_ptr<MetalMapManagerClass> MetalMaps;
  std::unordered_map<std::string, TextureClass*> Textures;  // lower-cased names, one reference each
  std::unordered_map<uint32_t, int> SkippedChunks;
  std::vector<Font3DDataClass*> FontData;  // head first, one reference each
  std::vector<FontCharsClass*> FontChars;  // one reference each
};
