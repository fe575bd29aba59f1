/*
 * Makes scaled and recoloured variants of named render objects and textures, and keeps each
 * variant under a derived name so that a later request finds it again. An object request with a
 * real change builds the plain object, gives its meshes private data, scales and recolours it,
 * post-processes it, then stores it as a prototype and hands out clones. Recolouring goes by class
 * ID, walks down hierarchies and draws its textures from a shared table keyed by name and shift.
 * Work on mesh internals and emitters goes partly through optional hooks, and a step whose hook is
 * absent is skipped. Functions that return a texture or object pass one reference to the caller,
 * while the Peek calls pass none.
 */
#include "app/Client/figures/client_assetmgr.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Qflib/profile.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "base/report/debug_report.h"
#include "engine/core/assetsub.h"
#include "engine/core/rendobj.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

namespace {

// %g of the "C" locale, whatever the program's locale.
void Append_G(std::string& out, float value) {
  char buffer[32];
  // Six significant digits make the name: 0.5 gives "0.5" and 1.0 gives "1". Values that agree to
  // six digits therefore share one cache entry. to_chars writes no terminator, so the append below
  // is bounded by the returned end pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), double(value), std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

// "H<hue>S<saturation>V<value>".
void Append_HSV(std::string& out, const Vector3& shift) {
  // A shift of (30, 0.5, 1) appends "H30S0.5V1". The letters keep the three numbers apart, so
  // different triples cannot run together into the same text.
  out += 'H';
  Append_G(out, shift.x);
  out += 'S';
  Append_G(out, shift.y);
  out += 'V';
  Append_G(out, shift.z);
}

// Gate for the cache names: a null, empty or overlong name is refused, and the name builders then
// return an empty string, which their callers take as "no derived asset".
bool Name_Ok(const char* name) {
  if (name == nullptr || *name == 0) return false;
  if (std::strlen(name) > ZLTAssetManager::MAX_NAME) {
    DEBUG_WARN("assets", "asset name of %zu characters is too long for a derived asset", std::strlen(name));
    return false;
  }
  return true;
}

// The prefix must be given in lower case, since only the text is folded. A text shorter than the
// prefix fails at its terminator, before anything past its end is read.
bool Starts_No_Case(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

// Decides by the start of the texture's name, ignoring case. Recoloured copies are made with their
// source's name, so they match here just as the source does.
bool Is_Layer_Texture(TextureClass* texture) {
  if (texture == nullptr) return false;
  const char* name = texture->Get_Texture_Name().Peek_Buffer();
  if (name == nullptr) return false;
  return Starts_No_Case(name, "plt_at") || Starts_No_Case(name, "plt3505") || Starts_No_Case(name, "plt9601") ||
         Starts_No_Case(name, "plt9703");
}

// Gives the copy the level-0 picture the source holds, recoloured by the copy's own shift, with the
// copy's mip levels, as a picture made in memory (the file of its name holds another). False when the
// source holds no picture.
bool Take_Recolored_Picture(TextureClass* copy, TextureClass* source) {
  SurfaceClass* level = source->Get_Surface_Level(0);
  if (level == nullptr) return false;
  SurfaceClass::SurfaceDescription desc;
  level->Get_Description(desc);
  // The work surface has a fixed 32-bit format, so the shift below can count on four bytes a pixel
  // whatever format the source has.
  auto* work = new SurfaceClass(desc.Width, desc.Height, TF_A8R8G8B8);
  work->Copy(0, 0, 0, 0, desc.Width, desc.Height, level);
  level->Release_Ref();
  unsigned width = 0, height = 0, bytes = 0;
  uint8_t* pixels = work->Peek_D3D_Surface() ? work->Create_Copy_Of_Pixels(width, height, bytes, false) : nullptr;
  bool taken = false;
  // The shift runs only if the pixels read back have the expected size and depth, because the
  // buffer and the row length of width * 4 are computed from them. On a mismatch the copy is left
  // as it was.
  if (pixels != nullptr && bytes == 4 && width == desc.Width && height == desc.Height) {
    std::vector<uint8_t> shifted(size_t(width) * height * 4);
    // Source and destination have the same size and format, so the copy's HSV shift is the only
    // change made to the pixels.
    Convert_Pixels(shifted.data(), width, height, int(width * 4), TF_A8R8G8B8, pixels, width, height, int(width * 4),
                   TF_A8R8G8B8, nullptr, 0, false, copy->Get_HSV_Shift());
    work->Copy_From_Memory(shifted.data());
    const unsigned levels = copy->Get_Mip_Level_Count();
    // The new texture is built from the shifted level 0 with the copy's level count, so the
    // smaller levels carry the new colours too.
    if (IDirect3DTexture8* d3d = DX8Wrapper::Create_Texture_From_Surface(work->Peek_D3D_Surface(), levels)) {
      copy->Set_D3D_Texture(d3d, true, true);
      copy->Set_In_Memory();
      d3d->Release();
      taken = true;
    }
  }
  // Reached with or without a picture taken; deleting a null pointer does nothing.
  delete[] pixels;
  work->Release_Ref();
  return taken;
}

// Without known caps the answer is false, so no layer meshes are stripped.
bool Device_Lacks_TnL() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return caps != nullptr && !caps->Support_TnL();
}

// Spheres and rings: the constant colour when the colour channel has no keys, else every key; then
// their texture.
template <class Object>
void Recolor_Keyed_Object(Object& object, const Vector3& shift, ZLTAssetManager& assets) {
  auto& channel = object.ColorChannel;
  if (channel.Get_Key_Count() == 0) {
    Vector3 c = object.Get_Current_Color();
    ZLTAssetManager::Shift_Color(c, shift);
    object.Set_Current_Color(c);
  } else {
    // The keys are copied out first because Reset empties the channel. Only the colour of a key
    // changes; the rest of it goes back as it was, in the same order.
    std::vector<typename std::remove_reference_t<decltype(channel)>::Key> keys;
    for (int i = 0; i < channel.Get_Key_Count(); ++i) keys.push_back(channel.Get_Key(i));
    channel.Reset();
    for (auto& k : keys) {
      ZLTAssetManager::Shift_Color(k.Value, shift);
      channel.Add_Key(k);
    }
  }
  // Recolored_For hands over a reference, which is dropped once the object has been given the
  // texture. Null means there is nothing to replace, and the object keeps its texture.
  if (TextureClass* t = assets.Recolored_For(object.Peek_Texture(), shift)) {
    object.Set_Texture(t);
    t->Release_Ref();
  }
}

// Private copies of what will change in one mesh: its model; with recolour its vertex materials and
// colour arrays; with scaled its positions.
void Make_Mesh_Unique(RenderObjClass* mesh, bool scaled, bool recolour) {
  Make_Mesh_Model_Unique(mesh);
  if (recolour) {
    // Vertex materials and colour arrays are changed in place by Recolor_Mesh. Without private
    // copies the new colours would show on other meshes that share them.
    if (MaterialInfoHolder info = Hold_Material_Info(mesh)) {
      for (int i = 0; i < info->Vertex_Material_Count(); ++i)
        if (VertexMaterialClass* vm = info->Peek_Vertex_Material(i)) vm->Make_Private_Copy();
    }
    if (MeshMaterialDescClass* desc = Peek_Mesh_Material_Desc(mesh)) Make_Desc_Color_Arrays_Unique(*desc);
  }
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  if (scaled && hooks.Make_Positions_Unique) hooks.Make_Positions_Unique(mesh);
}

// Make_Mesh_Unique on every mesh of a hierarchy, down through the hierarchies it holds.
void Make_Hierarchy_Unique(RenderObjClass* object, bool scaled, bool recolour) {
  // Get_Sub_Object returns a counted reference, so each child is released after its turn. Children
  // that are neither meshes nor hierarchies are passed over.
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    if (sub->Class_ID() == RenderObjClass::CLASSID_MESH) Make_Mesh_Unique(sub, scaled, recolour);
    else if (sub->Class_ID() == RenderObjClass::CLASSID_HLOD) Make_Hierarchy_Unique(sub, scaled, recolour);
    sub->Release_Ref();
  }
}

}  // namespace

// ---------------------------------------------------------------- cached prototypes

CachedPrototypeClass::CachedPrototypeClass(RenderObjClass* object, const char* name)
    : Proto(object), Name(name ? name : "") {
  // The prototype holds its own reference, so the maker can release the object afterwards and
  // leave the prototype as its keeper.
  if (Proto) Proto->Add_Ref();
}

CachedPrototypeClass::~CachedPrototypeClass() {
  if (Proto) Proto->Release_Ref();
}

int CachedPrototypeClass::Get_Class_ID() const { return Proto ? Proto->Class_ID() : 0; }

// Callers get a clone, never the stored object itself, so the stored one stays as the pattern for
// later requests.
RenderObjClass* CachedPrototypeClass::Create() { return Proto ? Proto->Clone() : nullptr; }

// ---------------------------------------------------------------- names and colours

bool ZLTAssetManager::Is_Neutral_Shift(const Vector3& shift) {
  // Hue may differ from neutral by up to 1, saturation and value by up to 0.01. A hue 0.8 away
  // counts as no shift, one 1.5 away recolours.
  return std::fabs(shift.x - HSV_NO_SHIFT.x) <= 1.0f && std::fabs(shift.y - HSV_NO_SHIFT.y) <= 0.01f &&
         std::fabs(shift.z - HSV_NO_SHIFT.z) <= 0.01f;
}

// A scale of 1.005 counts as unscaled, 1.02 does not.
bool ZLTAssetManager::Is_Neutral_Scale(float scale) { return std::fabs(scale - 1.0f) <= 0.01f; }

// "Grass.tga" with the shift (30, 0.5, 1) becomes "#grass.tga!H30S0.5V1". Lowering the name lets
// spellings that differ only in case share an entry. Recolor_Copies_Of searches by the part up to
// "!H", so the two must change together.
std::string ZLTAssetManager::Texture_Cache_Name(const char* name, const Vector3& shift) {
  if (!Name_Ok(name)) return {};
  std::string out(1, '#');
  out += Asset_Lower(name);
  out += '!';
  Append_HSV(out, shift);
  return out;
}

// As for textures, but with the scale between "!" and "H": "Tree" at scale 2 with the shift (30,
// 0.5, 1) becomes "#tree!2H30S0.5V1".
std::string ZLTAssetManager::Object_Cache_Name(const char* name, float scale, const Vector3& shift) {
  if (!Name_Ok(name)) return {};
  std::string out(1, '#');
  out += Asset_Lower(name);
  out += '!';
  Append_G(out, scale);
  Append_HSV(out, shift);
  return out;
}

void ZLTAssetManager::Shift_Color(Vector3& color, const Vector3& shift) { Shift_Color_HSV(color, shift); }

uint32_t ZLTAssetManager::Shift_Packed_Color(uint32_t argb, const Vector3& shift) {
  float a = float((argb >> 24) & 0xFF) / 255.0f;
  Vector3 c(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f);
  Shift_Color(c, shift);
  // Clamping keeps a channel inside its eight bits, so that it cannot spill into its neighbour
  // when packed: 1.2 becomes 255. The cast drops the fraction, so 0.5 gives 127. Alpha is unpacked
  // and packed again without being shifted.
  auto to_byte = [](float v) { return uint32_t(255.0f * Clamp_Float(v, 0.0f, 1.0f)); };
  return (to_byte(a) << 24) | (to_byte(c.x) << 16) | (to_byte(c.y) << 8) | to_byte(c.z);
}

// ---------------------------------------------------------------- render objects

RenderObjClass* ZLTAssetManager::Create_Render_Obj(const char* name) {
  ProfileScopeClass scope("ZLTAssetManager::Create_Render_Obj()");
  RenderObjClass* object = QF3DAssetManager::Create_Render_Obj(name);
  if (object) Post_Process_Top(object);
  return object;
}

// Returns a reference for the caller, or null when the name is unusable or the plain object cannot
// be made. The first request for a combination builds the variant and files it; later ones clone
// it.
RenderObjClass* ZLTAssetManager::Create_Render_Obj(const char* name, float scale, const Vector3& shift) {
  const bool scaled = !Is_Neutral_Scale(scale);
  const bool recolour = !Is_Neutral_Shift(shift);
  // With both values near neutral no variant is filed, and the plain object is used.
  if (!scaled && !recolour) return Create_Render_Obj(name);

  // The name holds the exact scale and shift even when one of them is near neutral. Scale 1.005
  // with a real recolour is filed under 1.005, though the object is not scaled.
  const std::string cache = Object_Cache_Name(name, scale, shift);
  if (cache.empty()) return nullptr;
  if (Has_Render_Obj(cache.c_str())) {
    RenderObjClass* copy = QF3DAssetManager::Create_Render_Obj(cache.c_str());
    if (copy) Post_Process_Top(copy);
    return copy;
  }

  // The base class makes the object here so that post-processing waits until the scale and colours
  // are final.
  RenderObjClass* object = QF3DAssetManager::Create_Render_Obj(name);
  if (object == nullptr) return nullptr;

  // Private copies of what will change.
  if (object->Class_ID() == RenderObjClass::CLASSID_MESH) Make_Mesh_Unique(object, scaled, recolour);
  else if (object->Class_ID() == RenderObjClass::CLASSID_HLOD) Make_Hierarchy_Unique(object, scaled, recolour);

  // These steps must follow the private copies above, or they would alter data shared with the
  // plain object. Post-processing comes last, so a culling tree is generated on the mesh at its
  // final size.
  if (scaled) object->Scale(scale);
  if (recolour) Recolor_By_Class(object, shift);
  Post_Process_Top(object);

  auto* proto = new CachedPrototypeClass(object, cache.c_str());
  Add_Prototype(proto);
  // Drops the construction reference; the prototype is now the keeper, and even the first caller
  // receives a clone.
  object->Release_Ref();
  return proto->Create();
}

void ZLTAssetManager::Recolor_By_Class(RenderObjClass* object, const Vector3& shift) {
  switch (object->Class_ID()) {
    case RenderObjClass::CLASSID_MESH: Recolor_Mesh(object, shift); break;
    case RenderObjClass::CLASSID_PARTICLEEMITTER: Recolor_Emitter(object, shift); break;
    case RenderObjClass::CLASSID_HLOD: Recolor_Hierarchy(object, shift); break;
    case RenderObjClass::CLASSID_SPHERE: Recolor_Sphere(object, shift); break;
    case RenderObjClass::CLASSID_RING: Recolor_Ring(object, shift); break;
    // Other classes keep their colours.
    default: break;
  }
}

void ZLTAssetManager::Post_Process(RenderObjClass* object) { Post_Process_Top(object); }

void ZLTAssetManager::Post_Process_Top(RenderObjClass* object) {
  ProfileScopeClass scope("ZLTAssetManager::Post_Process");
  Post_Process_Tree(object);
  const char* name = object->Get_Name();
  // Only the name of the top object is tested, not the names of its children, and only on devices
  // without hardware transform and lighting.
  if (Device_Lacks_TnL() && name && Starts_No_Case(name, "plt")) Strip_Layer_Meshes(object);
}

// Walks down to the meshes; an object that is not a mesh has nothing of its own to set here.
void ZLTAssetManager::Post_Process_Tree(RenderObjClass* object) {
  if (object->Class_ID() != RenderObjClass::CLASSID_MESH) {
    for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
      ProfileScopeClass scope("Post_Process_Sub");
      RenderObjClass* sub = object->Get_Sub_Object(i);
      if (sub == nullptr) continue;
      Post_Process_Tree(sub);
      sub->Release_Ref();
    }
    return;
  }
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  // A tree is generated only for a mesh of 31 or more polygons that has none yet and whose model
  // flags lack 0x400. Both tree hooks are required; without the flags hook that last test is left
  // out.
  if (object->Get_Num_Polys() > 30 && hooks.Has_Culling_Tree && hooks.Generate_Culling_Tree &&
      !hooks.Has_Culling_Tree(object) && !(hooks.Get_Model_Flags && (hooks.Get_Model_Flags(object) & 0x400))) {
    ProfileScopeClass scope("Generate_Culling_Tree");
    hooks.Generate_Culling_Tree(object);
  }
  // An opaque mesh with neither of the bits 0x6 gets the type 0x10: 0x1 is replaced by 0x10, while
  // 0x2 stays. Translucent meshes keep what they have.
  if (!object->Is_Translucent() && (object->Get_Collision_Type() & 0x6) == 0) object->Set_Collision_Type(0x10);
}

// True asks the parent to remove this mesh. A hierarchy removes its own marked children and
// answers false, so it stays even if nothing is left in it. A mesh at the top stays as well, since
// Post_Process_Top ignores the answer.
bool ZLTAssetManager::Strip_Layer_Meshes(RenderObjClass* object) {
  if (object->Class_ID() != RenderObjClass::CLASSID_MESH) {
    // Removal waits until the loop is over, because taking a child out during it would change the
    // count and the indices being walked. The references kept in the list hold the children alive
    // until they are removed.
    std::vector<RenderObjClass*> doomed;
    for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = object->Get_Sub_Object(i);
      if (sub == nullptr) continue;
      if (Strip_Layer_Meshes(sub)) doomed.push_back(sub);
      else sub->Release_Ref();
    }
    for (RenderObjClass* sub : doomed) {
      object->Remove_Sub_Object(sub);
      sub->Release_Ref();
    }
    return false;
  }
  MeshMaterialDescClass* desc = Peek_Mesh_Material_Desc(object);
  if (desc == nullptr) return false;
  return Desc_Has_Single_Texture(*desc, &Is_Layer_Texture);
}

// ---------------------------------------------------------------- recolouring

TextureClass* ZLTAssetManager::Recolored_For(TextureClass* texture, const Vector3& shift) {
  if (texture == nullptr) return nullptr;
  const char* name = texture->Get_Texture_Name().Peek_Buffer();
  TextureClass* result = Find_Recolored_Texture(name, shift);
  return result ? result : Recolor_Texture(texture, shift);
}

void ZLTAssetManager::Recolor_Mesh(RenderObjClass* mesh, const Vector3& shift) {
  // Writes straight into the mesh's materials and colour arrays, so Make_Mesh_Unique must have run
  // on the mesh first.
  MaterialInfoHolder info = Hold_Material_Info(mesh);
  if (info) {
    for (int i = 0; i < info->Vertex_Material_Count(); ++i) {
      VertexMaterialClass* vm = info->Peek_Vertex_Material(i);
      if (vm == nullptr) continue;
      Vector3 c = vm->Get_Ambient();
      Shift_Color(c, shift);
      vm->Set_Ambient(c);
      c = vm->Get_Diffuse();
      Shift_Color(c, shift);
      vm->Set_Diffuse(c);
      c = vm->Get_Emissive();
      Shift_Color(c, shift);
      vm->Set_Emissive(c);
      c = vm->Get_Specular();
      Shift_Color(c, shift);
      vm->Set_Specular(c);
    }
  }
  MeshMaterialDescClass* desc = Peek_Mesh_Material_Desc(mesh);
  // Vertex colours are shifted even if the mesh has no material info or textures, so this comes
  // before the early return.
  if (desc) Shift_Desc_Vertex_Colors(*desc, &Shift_Packed_Color, shift);
  if (info == nullptr || info->Texture_Count() == 0) return;

  // The info has no slot setter: rebuild its lists with the recoloured textures in place.
  std::vector<TextureClass*> textures;
  std::vector<VertexMaterialClass*> materials;
  // The Get calls take references, which keep the textures and materials alive when Free empties
  // the info.
  for (int i = 0; i < info->Texture_Count(); ++i) textures.push_back(info->Get_Texture(i));
  for (int i = 0; i < info->Vertex_Material_Count(); ++i) materials.push_back(info->Get_Vertex_Material(i));
  for (TextureClass*& t : textures) {
    TextureClass* recolored = Recolored_For(t, shift);
    if (recolored == nullptr) continue;
    // The description is searched for the old texture, so it is updated before that texture is
    // released and its entry overwritten. An entry with no recoloured version stays in the list
    // and goes back unchanged.
    if (desc) Replace_Texture_In_Desc(*desc, t, recolored);
    t->Release_Ref();
    t = recolored;
  }
  info->Free();
  // Materials and textures go back in their former order, and each local reference is dropped once
  // the info has taken the entry.
  for (VertexMaterialClass* m : materials) {
    if (m == nullptr) continue;
    info->Add_Vertex_Material(m);
    m->Release_Ref();
  }
  for (TextureClass* t : textures) {
    if (t == nullptr) continue;
    info->Add_Texture(t);
    t->Release_Ref();
  }
}

void ZLTAssetManager::Recolor_Emitter(RenderObjClass* emitter, const Vector3& shift) {
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  std::vector<Vector3> colors;
  // Colours are read as a list, shifted and written back whole. This needs both hooks and a
  // successful read; the texture part below works independently of it.
  if (hooks.Get_Emitter_Colors && hooks.Set_Emitter_Colors && hooks.Get_Emitter_Colors(emitter, colors)) {
    for (Vector3& c : colors) Shift_Color(c, shift);
    hooks.Set_Emitter_Colors(emitter, colors);
  }
  if (hooks.Peek_Emitter_Texture && hooks.Set_Emitter_Texture) {
    if (TextureClass* t = Recolored_For(hooks.Peek_Emitter_Texture(emitter), shift)) {
      hooks.Set_Emitter_Texture(emitter, t);
      t->Release_Ref();
    }
  }
}

void ZLTAssetManager::Recolor_Sphere(RenderObjClass* object, const Vector3& shift) {
  // The cast relies on Recolor_By_Class having checked the class ID; another kind of object must
  // not be passed in. The same holds for rings.
  Recolor_Keyed_Object(*static_cast<SphereRenderObjClass*>(object), shift, *this);
}

void ZLTAssetManager::Recolor_Ring(RenderObjClass* object, const Vector3& shift) {
  Recolor_Keyed_Object(*static_cast<RingRenderObjClass*>(object), shift, *this);
}

void ZLTAssetManager::Recolor_Hierarchy(RenderObjClass* object, const Vector3& shift) {
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    // Going back through the class switch lets nested hierarchies, emitters, spheres and rings be
    // handled at any depth.
    Recolor_By_Class(sub, shift);
    sub->Release_Ref();
  }
}

// ---------------------------------------------------------------- textures

TextureClass* ZLTAssetManager::Get_Texture(const char* name, const Vector3& shift, unsigned mip_count) {
  ProfileScopeClass scope("ZLTAssetManager::Get_Texture with HSV shift");
  // A near-neutral shift goes to the plain texture and adds no entry to the table.
  if (Is_Neutral_Shift(shift)) return QF3DAssetManager::Get_Texture(name, mip_count, TF_UNKNOWN, true);
  if (name == nullptr || *name == 0) return nullptr;
  // The table is asked before the plain texture is fetched, so a hit loads nothing. The key has no
  // mip count, so a hit keeps the level count it was first made with, whatever mip_count says.
  if (TextureClass* found = Find_Recolored_Texture(name, shift)) return found;
  TextureClass* plain = QF3DAssetManager::Get_Texture(name, mip_count, TF_UNKNOWN, true);
  if (plain == nullptr) return nullptr;
  TextureClass* recolored = Recolor_Texture(plain, shift);
  // If no recoloured copy can be made, the caller gets the plain texture and the reference already
  // held on it.
  if (recolored == nullptr) return plain;
  plain->Release_Ref();
  return recolored;
}

TextureClass* ZLTAssetManager::Find_Recolored_Texture(const char* name, const Vector3& shift) {
  const std::string key = Texture_Cache_Name(name, shift);
  if (key.empty()) return nullptr;
  TextureClass* t = Peek_Table_Texture(key);
  // The table lookup adds no reference, so the caller's is added here.
  if (t) t->Add_Ref();
  return t;
}

TextureClass* ZLTAssetManager::Recolor_Texture(TextureClass* source, const Vector3& shift) {
  ProfileScopeClass scope("Recolor_Texture()");
  if (source == nullptr) return nullptr;
  const char* name = source->Get_Texture_Name().Peek_Buffer();
  // Names that begin with "!" are never recoloured, and Recolor_Copies_Of leaves them out as well.
  if (name == nullptr || name[0] == '!') return nullptr;
  const std::string key = Texture_Cache_Name(name, shift);
  if (key.empty()) return nullptr;
  // Looked up again because Recolor_Texture can be called without a search first; filing a second
  // copy under the same key is avoided.
  if (TextureClass* held = Peek_Table_Texture(key)) {
    held->Add_Ref();
    return held;
  }
  // The copy carries the source's own name, not the cache key, and takes over its format, filters
  // and address modes. Only the shift set below tells the two apart.
  auto* t = new TextureClass(name, nullptr, source->Get_Mip_Level_Count(), source->Get_Texture_Format(),
                             source->Is_Compression_Allowed());
  t->Set_Min_Filter(source->Get_Min_Filter());
  t->Set_Mag_Filter(source->Get_Mag_Filter());
  t->Set_Mip_Mapping(source->Get_Mip_Mapping());
  t->Set_U_Addr_Mode(source->Get_U_Addr_Mode());
  t->Set_V_Addr_Mode(source->Get_V_Addr_Mode());
  t->Set_HSV_Shift(shift);
  // Its file would give the copy another picture than the source's.
  if (source->Is_In_Memory()) Take_Recolored_Picture(t, source);
  t->Add_Ref();  // the caller's; the construction reference goes to the table
  File_Texture(key, t);
  return t;
}

// Renews the pictures of the filed copies from what the source holds now, for whichever shifts
// they were made with. The copies are changed in place, so objects already using them need no new
// texture.
void ZLTAssetManager::Recolor_Copies_Of(TextureClass* source) {
  if (source == nullptr) return;
  const char* name = source->Get_Texture_Name().Peek_Buffer();
  if (!Name_Ok(name) || name[0] == '!') return;
  const std::string lower = Asset_Lower(name);
  // For "Face.tga" the prefix is "#face.tga!H", which finds the copies at any shift.
  for (TextureClass* copy : Table_Textures_With_Prefix("#" + lower + "!H")) {
    // The source may itself be a filed copy of that name and must not be shifted from its own
    // picture. Comparing the full names keeps out textures that only match by prefix.
    if (copy == source || Asset_Lower(copy->Get_Texture_Name().Peek_Buffer()) != lower) continue;
    // When no picture can be taken, the copy keeps the one it had.
    Take_Recolored_Picture(copy, source);
  }
}

// ---------------------------------------------------------------- freeing

void ZLTAssetManager::Free_Unused_Assets() {
  // Prototypes go first: the stored variants hold references to their textures, which would
  // otherwise still count as used when the base class looks for unused assets. Variants are built
  // anew on the next request.
  Delete_All_Prototypes();
  QF3DAssetManager::Free_Unused_Assets();
}

// Null when there is no asset manager or when the current one is of another class, so callers must
// check.
ZLTAssetManager* Get_Client_Asset_Manager() { return dynamic_cast<ZLTAssetManager*>(QF3DAssetManager::Get_Instance()); }
