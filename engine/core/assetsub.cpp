/*
 * Keeps the named assets that model code supplies through the AssetHooks function table, and makes
 * the prototypes that hand out meshes and hierarchy models. A chunk goes to a hook that builds the
 * object, and a name table or prototype then owns it. Trees, animations and model definitions are
 * given back through the hooks as well, so the release entries must still be filled when the
 * managers are freed. Table keys go through Asset_Lower both on entry and on lookup. The rest
 * turns ini sections into metal textures with their lighting values and counts asset names for the
 * log.
 */
#include "engine/core/assetsub.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Qflib/chunkio.h"
#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

AssetTypeHooks AssetHooks;
MeshLoaderClass TheMeshLoader;
HierarchyModelLoaderClass TheHierarchyModelLoader;

bool AssetLogClass::Enabled = false;
std::unordered_map<std::string, int> AssetLogClass::Tables[AssetLogClass::TABLE_COUNT];

// A null name gives an empty string. Only the letters A to Z change, whatever the locale, so names
// that differ in accented capitals stay distinct.
std::string Asset_Lower(const char* name) {
  std::string s = name ? name : "";
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// ---------------------------------------------------------------- animations

HAnimManagerClass::~HAnimManagerClass() { Free_All(); }

int HAnimManagerClass::Load_Anim(ChunkReaderClass& reader) {
  const uint32_t id = reader.Cur_Chunk_ID();
  if (id != 0x0200 && id != 0x0280 && id != 0x02C0) return 1;
  // All three hooks are needed before anything is read: the name hook for the key, the release
  // hook for an animation that is refused.
  if (AssetHooks.Load_Anim == nullptr || AssetHooks.Anim_Name == nullptr || AssetHooks.Anim_Release == nullptr) {
    DEBUG_WARN("assets", "no animation loader yet; animation chunk 0x%X skipped", id);
    return 1;
  }
  HAnimClass* anim = AssetHooks.Load_Anim(id, reader);
  if (anim == nullptr) return 1;
  const char* name = AssetHooks.Anim_Name(anim);
  // A nameless animation or a name held already is given straight back, so a loaded duplicate
  // never replaces the first. Add_Anim makes no such check.
  if (name == nullptr || ByName.count(Asset_Lower(name)) != 0) {
    AssetHooks.Anim_Release(anim);
    return 1;
  }
  Anims.push_back(anim);  // the load's reference becomes the table's
  ByName.emplace(Asset_Lower(name), anim);
  return 0;
}

HAnimClass* HAnimManagerClass::Get_Anim(const char* name) {
  auto it = ByName.find(Asset_Lower(name));
  if (it == ByName.end()) return nullptr;
  if (AssetHooks.Anim_Add_Ref) AssetHooks.Anim_Add_Ref(it->second);
  return it->second;
}

bool HAnimManagerClass::Add_Anim(HAnimClass* anim) {
  if (anim == nullptr || AssetHooks.Anim_Name == nullptr || AssetHooks.Anim_Add_Ref == nullptr) return true;
  AssetHooks.Anim_Add_Ref(anim);
  Anims.push_back(anim);
  ByName.emplace(Asset_Lower(AssetHooks.Anim_Name(anim)), anim);
  return true;
}

bool HAnimManagerClass::Is_Missing(const char* name) const { return Missing.count(Asset_Lower(name)) != 0; }

void HAnimManagerClass::Register_Missing(const char* name) { Missing.insert(Asset_Lower(name)); }

void HAnimManagerClass::Free_All() {
  // The list is moved out and the name table emptied before the first release, so a release hook
  // that calls back into this manager finds no animation that is being freed.
  auto anims = std::move(Anims);
  Anims.clear();
  ByName.clear();
  for (HAnimClass* a : anims)
    if (AssetHooks.Anim_Release) AssetHooks.Anim_Release(a);
}

HAnimClass* HAnimManagerClass::Peek_By_Index(int index) const {
  return index >= 0 && index < int(Anims.size()) ? Anims[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------- trees

int HTreeManagerClass::Load_Tree(ChunkReaderClass& reader) {
  // The delete hook is required up front because Add_Tree may refuse the tree and must then
  // dispose of it.
  if (AssetHooks.Load_Tree == nullptr || AssetHooks.Tree_Name == nullptr || AssetHooks.Delete_Tree == nullptr) {
    DEBUG_WARN("assets", "no hierarchy-tree loader yet; tree chunk skipped");
    return 1;
  }
  HTreeClass* tree = AssetHooks.Load_Tree(reader);
  if (tree == nullptr) return 1;
  return Add_Tree(tree) ? 0 : 1;
}

bool HTreeManagerClass::Add_Tree(HTreeClass* tree) {
  if (tree == nullptr) return false;
  const char* name = AssetHooks.Tree_Name ? AssetHooks.Tree_Name(tree) : nullptr;
  const std::string key = Asset_Lower(name);
  bool ok = name != nullptr && Index.count(key) == 0;
  // The limit is tested only for a tree that would otherwise be entered, so a duplicate is refused
  // without this warning even when the manager is full.
  if (ok && int(Trees.size()) >= MAX_TREES) {
    DEBUG_WARN("assets", "%d hierarchy trees held already; tree %s refused", MAX_TREES, name);
    ok = false;
  }
  if (!ok) {
    if (AssetHooks.Delete_Tree) AssetHooks.Delete_Tree(tree);
    return false;
  }
  Trees.push_back(tree);
  Index.emplace(key, tree);
  return true;
}

HTreeClass* HTreeManagerClass::Get_Tree(const char* name) const {
  auto it = Index.find(Asset_Lower(name));
  return it == Index.end() ? nullptr : it->second;
}

HTreeClass* HTreeManagerClass::Get_Tree_By_Index(int index) const {
  return index >= 0 && index < int(Trees.size()) ? Trees[size_t(index)] : nullptr;
}

void HTreeManagerClass::Free_All() {
  Index.clear();
  auto trees = std::move(Trees);
  Trees.clear();
  for (HTreeClass* t : trees)
    if (AssetHooks.Delete_Tree) AssetHooks.Delete_Tree(t);
}

// ---------------------------------------------------------------- metal maps

namespace {

// Reads up to three comma-separated numbers and scales 0..255 to 0..1. Components not reached keep
// 255: "128,64" gives about 0.502, 0.251 and 1. A field without a number ends the reading, so
// "10,,30" gives about 0.039, 1 and 1.
void Read_Color(const INIClass& ini, const char* section, const char* key, float* out) {
  const StringClass text = ini.Get_String(section, key, "255,255,255");
  int v[3] = {255, 255, 255};
  const char* p = text.Peek_Buffer();
  for (int i = 0; i < 3 && p; ++i) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p) break;
    // Clamped while still a long, so that a huge number cannot overflow the int.
    v[i] = int(std::clamp(n, -100000L, 100000L));
    p = std::strchr(end, ',');
    if (p) ++p;
  }
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(float(v[i]) * 0.003921569f, 0.0f, 1.0f);
}

}  // namespace

MetalMapManagerClass::MetalMapManagerClass(const INIClass& ini) {
  // Room for any int, so that no build (some do not see the loop's bound) warns of a cut name.
  char section[24];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(section, sizeof section, "Metal%02d", i);
    // Sections must be numbered without a gap: with Metal00, Metal01 and Metal03 present, the loop
    // stops at Metal02 and two metals are made.
    if (ini.Find_Section(section) == nullptr) break;
    MetalParams p{};
    Read_Color(ini, section, "AmbientColor", p.Ambient);
    Read_Color(ini, section, "DiffuseColor", p.Diffuse);
    Read_Color(ini, section, "SpecularColor", p.Specular);
    p.Shininess = std::clamp(ini.Get_Float(section, "Shininess", 0.0f), 0.0f, 127.0f);
    Params.push_back(p);
  }
  int w = 0, h = 0, bits = 32;
  bool windowed = true;
  QF3D::Get_Device_Resolution(w, h, bits, windowed);
  SixteenBit = bits < 17;
  for (size_t i = 0; i < Params.size(); ++i) {
    // Textures are made in the order of Params, so one index serves both Get_Metal_Map and
    // Get_Params. The reference from new stays with the list until the destructor releases it.
    TextureClass* t = new TextureClass(16, 16, SixteenBit ? TF_A4R4G4B4 : TF_A8R8G8B8, 1, TextureClass::POOL_MANAGED);
    t->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    t->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    char name[16];
    std::snprintf(name, sizeof name, "!m%02d.tga", int(i));
    t->Set_Texture_Name(name);
    Textures.push_back(t);
  }
}

MetalMapManagerClass::~MetalMapManagerClass() {
  for (TextureClass* t : Textures) t->Release_Ref();
}

TextureClass* MetalMapManagerClass::Get_Metal_Map(int index) const {
  if (index < 0 || index >= int(Textures.size())) return nullptr;
  Textures[size_t(index)]->Add_Ref();
  return Textures[size_t(index)];
}

// ---------------------------------------------------------------- asset log

void AssetLogClass::Log_Asset_Name(Table table, const char* name) {
  if (table < 0 || table >= TABLE_COUNT || name == nullptr) return;
  // Relies on the enum order: tables 0 to 2 count loads on demand and need logging enabled, while
  // 3 to 5 count missing names regardless.
  if (table <= LOAD_ON_DEMAND_HTREE && !Enabled) return;
  ++Tables[table][Asset_Lower(name)];
}

int AssetLogClass::Get_Count(Table table, const char* name) {
  if (table < 0 || table >= TABLE_COUNT || name == nullptr) return 0;
  auto it = Tables[table].find(Asset_Lower(name));
  return it == Tables[table].end() ? 0 : it->second;
}

const char* AssetLogClass::Table_Label(Table table) {
  // Indexed by the enum value, so the labels and the enum must change together.
  static const char* const labels[TABLE_COUNT] = {"LOAD_ON_DEMAND_ROBJ", "LOAD_ON_DEMAND_HANIM", "LOAD_ON_DEMAND_HTREE",
                                                  "MISSING_ROBJ",        "MISSING_HANIM",        "MISSING_HTREE"};
  return table >= 0 && table < TABLE_COUNT ? labels[table] : "";
}

void AssetLogClass::Clear() {
  for (auto& t : Tables) t.clear();
}

// ---------------------------------------------------------------- mesh and hierarchy-model prototypes

RenderObjPrototypeClass::RenderObjPrototypeClass(RenderObjClass* object) : Proto(object) {}
RenderObjPrototypeClass::~RenderObjPrototypeClass() {
  if (Proto) Proto->Release_Ref();
}
const char* RenderObjPrototypeClass::Get_Name() const { return Proto ? Proto->Get_Name() : nullptr; }
int RenderObjPrototypeClass::Get_Class_ID() const { return Proto ? Proto->Class_ID() : 0; }
// Callers get a clone, never the held object itself, which stays with the prototype until its
// destructor.
RenderObjClass* RenderObjPrototypeClass::Create() { return Proto ? Proto->Clone() : nullptr; }

HierarchyModelPrototypeClass::~HierarchyModelPrototypeClass() {
  if (Def && AssetHooks.Free_HModel_Def) AssetHooks.Free_HModel_Def(Def);
}
const char* HierarchyModelPrototypeClass::Get_Name() const {
  return AssetHooks.HModel_Def_Name ? AssetHooks.HModel_Def_Name(Def) : nullptr;
}
RenderObjClass* HierarchyModelPrototypeClass::Create() {
  return AssetHooks.Create_HModel ? AssetHooks.Create_HModel(Def) : nullptr;
}

PrototypeClass* MeshLoaderClass::Load(ChunkReaderClass& reader) const {
  if (AssetHooks.Load_Mesh == nullptr) {
    DEBUG_WARN("assets", "no mesh loader yet; mesh chunk skipped");
    return nullptr;
  }
  RenderObjClass* mesh = AssetHooks.Load_Mesh(reader);
  return mesh ? new RenderObjPrototypeClass(mesh) : nullptr;
}

PrototypeClass* HierarchyModelLoaderClass::Load(ChunkReaderClass& reader) const {
  // The free hook is checked along with the load hook because the prototype made below owns the
  // definition and releases it through that hook.
  if (AssetHooks.Load_HModel_Def == nullptr || AssetHooks.Free_HModel_Def == nullptr) {
    DEBUG_WARN("assets", "no hierarchy-model loader yet; model chunk skipped");
    return nullptr;
  }
  void* def = AssetHooks.Load_HModel_Def(reader);
  return def ? new HierarchyModelPrototypeClass(def) : nullptr;
}
