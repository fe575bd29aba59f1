#pragma once
// The parts the asset manager hands work to: the animation manager (named animations and the names
// known to be missing), the hierarchy-tree manager (named skeletons), the metal-map manager (the
// small textures "metals.ini" describes), the asset log (counts of names loaded on demand or not
// found), and the loaders of the engine's own model kinds that the asset manager registers: meshes
// (chunk 0x0000) and hierarchy models (chunk 0x0300).
//
// Trees, animations, meshes and hierarchy-model definitions belong to the model subsystems built on
// the engine core. They plug in through AssetTypeHooks: until an entry is filled, chunks of that
// kind are refused (result 1 or null) with a report, and nothing else changes.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/assetmgr.h"

class ChunkReaderClass;
class HAnimClass;
class HTreeClass;
class INIClass;
class RenderObjClass;
class TextureClass;

// What the model subsystems provide to the asset manager. Each entry is filled by its owner.
struct AssetTypeHooks {
  // ---- hierarchy trees (chunk 0x0100) ----
  // A new tree read from the open chunk, or null when it cannot be read.
  HTreeClass* (*Load_Tree)(ChunkReaderClass& reader) = nullptr;
  void (*Delete_Tree)(HTreeClass* tree) = nullptr;
  const char* (*Tree_Name)(const HTreeClass* tree) = nullptr;

  // ---- animations (chunks 0x0200 raw, 0x0280 compressed, 0x02C0 morph) ----
  // A new animation (one reference) read from the open chunk of that id, or null.
  HAnimClass* (*Load_Anim)(uint32_t chunk_id, ChunkReaderClass& reader) = nullptr;
  const char* (*Anim_Name)(const HAnimClass* anim) = nullptr;
  void (*Anim_Add_Ref)(HAnimClass* anim) = nullptr;
  void (*Anim_Release)(HAnimClass* anim) = nullptr;

  // ---- meshes (chunk 0x0000) ----
  // A new mesh render object (one reference) read from the open chunk, or null.
  RenderObjClass* (*Load_Mesh)(ChunkReaderClass& reader) = nullptr;

  // ---- hierarchy models (chunk 0x0300) ----
  // A new definition read from the open chunk, or null; its name; a new model (class id 25, one
  // reference) built from it; and its release.
  void* (*Load_HModel_Def)(ChunkReaderClass& reader) = nullptr;
  const char* (*HModel_Def_Name)(const void* def) = nullptr;
  RenderObjClass* (*Create_HModel)(const void* def) = nullptr;
  void (*Free_HModel_Def)(void* def) = nullptr;
};

extern AssetTypeHooks AssetHooks;

// ---- animations ----
class HAnimManagerClass {
 public:
  HAnimManagerClass() = default;
  ~HAnimManagerClass();
  HAnimManagerClass(const HAnimManagerClass&) = delete;
  HAnimManagerClass& operator=(const HAnimManagerClass&) = delete;

  // 0 when an animation was added, 1 otherwise (unknown kind, unreadable, or a name already held).
  int Load_Anim(ChunkReaderClass& reader);
  // With a reference added, or null.
  HAnimClass* Get_Anim(const char* name);
  // Adds a reference and enters it (a second one of a name is entered too; lookups find the first).
  bool Add_Anim(HAnimClass* anim);
  bool Is_Missing(const char* name) const;
  void Register_Missing(const char* name);
  // Releases every animation; the missing names stay.
  void Free_All();

  int Count() const { return int(Anims.size()); }
  // The animation at an index of the iteration order (no reference), or null.
  HAnimClass* Peek_By_Index(int index) const;

 private:
  std::vector<HAnimClass*> Anims;
  std::unordered_multimap<std::string, HAnimClass*> ByName;  // lower-cased names
  std::unordered_set<std::string> Missing;                    // lower-cased names
};

// ---- hierarchy trees ----
class HTreeManagerClass {
 public:
  static constexpr int MAX_TREES = 4096;

  HTreeManagerClass() = default;
  ~HTreeManagerClass() { Free_All(); }
  HTreeManagerClass(const HTreeManagerClass&) = delete;
  HTreeManagerClass& operator=(const HTreeManagerClass&) = delete;

  // 0 when a tree was added; 1 when it cannot be read, its name is held already, or the manager is
  // full (MAX_TREES).
  int Load_Tree(ChunkReaderClass& reader);
  HTreeClass* Get_Tree(const char* name) const;
  HTreeClass* Get_Tree_By_Index(int index) const;
  int Num_Trees() const { return int(Trees.size()); }
  void Free_All();

  // Enters a tree made elsewhere (the manager owns it from then on); false under the same rules as
  // Load_Tree, and the tree is then deleted.
  bool Add_Tree(HTreeClass* tree);

 private:
  std::vector<HTreeClass*> Trees;
  std::unordered_map<std::string, HTreeClass*> Index;  // lower-cased names
};

// ---- metal maps ----
struct MetalParams {
  float Ambient[3];
  float Diffuse[3];
  float Specular[3];
  float Shininess;
};

class MetalMapManagerClass {
 public:
  explicit MetalMapManagerClass(const INIClass& ini);
  ~MetalMapManagerClass();
  MetalMapManagerClass(const MetalMapManagerClass&) = delete;
  MetalMapManagerClass& operator=(const MetalMapManagerClass&) = delete;

  // With a reference added, or null outside 0..count-1.
  TextureClass* Get_Metal_Map(int index) const;
  int Metal_Count() const { return int(Textures.size()); }
  const MetalParams& Get_Params(int index) const { return Params[size_t(index)]; }
  bool Is_16_Bit_Display() const { return SixteenBit; }

 private:
  std::vector<TextureClass*> Textures;
  std::vector<MetalParams> Params;
  bool SixteenBit = false;
};

// ---- asset log ----
class AssetLogClass {
 public:
  enum Table : int {
    LOAD_ON_DEMAND_ROBJ = 0,
    LOAD_ON_DEMAND_HANIM,
    LOAD_ON_DEMAND_HTREE,
    MISSING_ROBJ,
    MISSING_HANIM,
    MISSING_HTREE,
    TABLE_COUNT
  };

  static void Enable(bool on) { Enabled = on; }
  static bool Is_Enabled() { return Enabled; }
  // Counts the lower-cased name in the table; the load-on-demand tables only while enabled.
  static void Log_Asset_Name(Table table, const char* name);
  static int Get_Count(Table table, const char* name);
  static const char* Table_Label(Table table);
  static void Clear();

 private:
  static bool Enabled;
  static std::unordered_map<std::string, int> Tables[TABLE_COUNT];
};

// ---- the engine's own prototypes and loaders ----
// A prototype that holds one render object (with a reference) and answers copies of it.
class RenderObjPrototypeClass : public PrototypeClass {
 public:
  explicit RenderObjPrototypeClass(RenderObjClass* object);  // takes the caller's reference
  ~RenderObjPrototypeClass() override;
  const char* Get_Name() const override;
  int Get_Class_ID() const override;
  RenderObjClass* Create() override;

 private:
  RenderObjClass* Proto;
};

class HierarchyModelPrototypeClass : public PrototypeClass {
 public:
  explicit HierarchyModelPrototypeClass(void* def) : Def(def) {}
  ~HierarchyModelPrototypeClass() override;
  const char* Get_Name() const override;
  int Get_Class_ID() const override { return 25; }
  RenderObjClass* Create() override;

 private:
  void* Def;
};

class MeshLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return 0x0000; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

class HierarchyModelLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return 0x0300; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern MeshLoaderClass TheMeshLoader;
extern HierarchyModelLoaderClass TheHierarchyModelLoader;

// Lower-cases a-z of a copy.
std::string Asset_Lower(const char* name);
