/*
 * Stores a mesh's material passes as counted arrays, with one value per pass as the fallback where
 * no array exists. Reset sets the counts that size arrays created on demand, so it comes before
 * the per-element setters. Those setters create their array on first use; from then on the
 * per-element getters read the array and ignore the single value. Build_Alternate merges two
 * descriptions into a new one, and Finish_Materials binds materials to their sources and
 * multiplies material colours into the vertex colours in place.
 */
#include "engine/mesh/meshmatdesc.h"

#include <algorithm>

#include "Qflib/crc.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/vertmat.h"

namespace {

// Nulls the slot after giving up its reference, so a second Drop, as when the destructor follows a
// Reset, finds nothing to release.
template <class T>
void Drop(MeshSharedArrayClass<T>*& slot) {
  if (slot) slot->Release_Ref();
  slot = nullptr;
}

// Both holders see writes to a shared array, which is why Make_Color_Array_Unique runs before
// colours are changed. Null passes through, so an unset slot stays unset.
template <class T>
MeshSharedArrayClass<T>* Share(MeshSharedArrayClass<T>* a) {
  if (a) a->Add_Ref();
  return a;
}

// A new array with the same elements (references added by the element copies).
template <class T>
MeshSharedArrayClass<T>* Clone(const MeshSharedArrayClass<T>* a) {
  if (!a) return nullptr;
  MeshSharedArrayClass<T>* copy = MeshSharedArrayClass<T>::Create(a->Get_Count());
  std::copy(a->Get_Array(), a->Get_Array() + a->Get_Count(), copy->Get_Array());
  return copy;
}

bool Index_Ok(int index, int count) { return index >= 0 && index < count; }

}  // namespace

// Index 0 is a valid coordinate array, so "no source" needs an explicit -1.
MeshMaterialDescClass::MeshMaterialDescClass() {
  for (auto& pass : UVSource) std::fill(std::begin(pass), std::end(pass), -1);
  std::fill(std::begin(Shader), std::end(Shader), ShaderClass(0));
}

// Coordinates and colours are shared, but texture, material and shader arrays are cloned, because
// Set_Texture, Set_Material and Set_Shader write into them without checking for other holders. The
// texture and material objects themselves stay common to both descriptions.
MeshMaterialDescClass::MeshMaterialDescClass(const MeshMaterialDescClass& that)
    : PassCount(that.PassCount), VertexCount(that.VertexCount), PolyCount(that.PolyCount) {
  for (int i = 0; i < MAX_UV_ARRAYS; ++i) {
    UV[i] = Share(that.UV[i]);
    UVCRC[i] = that.UVCRC[i];
  }
  for (int i = 0; i < MAX_COLOR_ARRAYS; ++i) ColorArray[i] = Share(that.ColorArray[i]);
  for (int p = 0; p < MAX_PASSES; ++p) {
    for (int s = 0; s < MAX_STAGES; ++s) {
      UVSource[p][s] = that.UVSource[p][s];
      Texture[p][s] = that.Texture[p][s];
      TextureArray[p][s] = Clone(that.TextureArray[p][s]);
    }
    VertexColorPass[p] = that.VertexColorPass[p];
    Shader[p] = that.Shader[p];
    Material[p] = that.Material[p];
    MaterialArray[p] = Clone(that.MaterialArray[p]);
    ShaderArray[p] = Clone(that.ShaderArray[p]);
  }
}

// The array slots are raw pointers, so their references are released only through Reset.
MeshMaterialDescClass::~MeshMaterialDescClass() { Reset(0, 0, 0); }

void MeshMaterialDescClass::Reset(int poly_count, int vertex_count, int pass_count) {
  const bool bad = poly_count < 0 || poly_count > MeshGeometryClass::MAX_VERTICES || vertex_count < 0 ||
                   vertex_count > MeshGeometryClass::MAX_VERTICES || pass_count < 0 || pass_count > MAX_PASSES;
  // One bad count zeroes all three, so the stored sizes always come from one accepted set.
  if (REPORT_IF(bad)) poly_count = vertex_count = pass_count = 0;
  PolyCount = poly_count;
  VertexCount = vertex_count;
  PassCount = pass_count;
  for (auto& a : ColorArray) Drop(a);
  for (auto& a : UV) Drop(a);
  std::fill(std::begin(UVCRC), std::end(UVCRC), 0u);
  for (int p = 0; p < MAX_PASSES; ++p) {
    for (int s = 0; s < MAX_STAGES; ++s) {
      UVSource[p][s] = -1;
      Texture[p][s].Set(nullptr);
      Drop(TextureArray[p][s]);
    }
    VertexColorPass[p] = 0;
    Shader[p] = ShaderClass(0);
    Material[p].Set(nullptr);
    Drop(MaterialArray[p]);
    Drop(ShaderArray[p]);
  }
}

// Checks against MAX_PASSES and not PassCount, so a pass can be filled before Set_Pass_Count
// brings it into use. Pass 3 is accepted, pass 4 is reported and refused.
bool MeshMaterialDescClass::Pass_Ok(int pass) const { return !REPORT_IF(!Index_Ok(pass, MAX_PASSES)); }

bool MeshMaterialDescClass::Stage_Ok(int pass, int stage) const {
  return Pass_Ok(pass) && !REPORT_IF(!Index_Ok(stage, MAX_STAGES));
}

Vector2* MeshMaterialDescClass::Get_UV_Array(int index, bool create) {
  if (REPORT_IF(!Index_Ok(index, MAX_UV_ARRAYS))) return nullptr;
  if (!UV[index] && create) {
    // Sized by the current VertexCount. The caller fills the array later, so the slot gets a fixed
    // marker where Add_UV_Array would store a checksum.
    UV[index] = MeshSharedArrayClass<Vector2>::Create(size_t(VertexCount));
    UVCRC[index] = 0xFFFFFFFFu;
  }
  return UV[index] ? UV[index]->Get_Array() : nullptr;
}

int MeshMaterialDescClass::Get_UV_Source(int pass, int stage) const {
  return Stage_Ok(pass, stage) ? UVSource[pass][stage] : -1;
}

void MeshMaterialDescClass::Set_UV_Source(int pass, int stage, int index) {
  // The index is not compared with the arrays that exist, so a source may be set before its array
  // is created.
  if (!Stage_Ok(pass, stage) || REPORT_IF(index < -1 || index >= MAX_UV_ARRAYS)) return;
  UVSource[pass][stage] = index;
}

void MeshMaterialDescClass::Add_UV_Array(int pass, int stage, const Vector2* uvs, int count) {
  if (!Stage_Ok(pass, stage) || REPORT_IF(count < 0 || (count > 0 && uvs == nullptr))) return;
  const uint32_t crc = CRC_Memory(uvs, size_t(count) * sizeof(Vector2));
  // The first empty slot ends the search. With slots 0, 1 and 3 filled, used is 2: slots 0 and 1
  // are compared, and a new array goes into slot 2.
  int used = 0;
  while (used < MAX_UV_ARRAYS && UV[used]) ++used;
  for (int i = 0; i < used; ++i) {
    if (UVCRC[i] == crc) {
      UVSource[pass][stage] = i;
      return;
    }
  }
  if (used == MAX_UV_ARRAYS) {
    DEBUG_WARN("Mesh", "no room for a ninth texture coordinate array (pass %d stage %d)", pass, stage);
    return;
  }
  UV[used] = MeshSharedArrayClass<Vector2>::Create(size_t(count));
  std::copy(uvs, uvs + count, UV[used]->Get_Array());
  UVCRC[used] = crc;
  UVSource[pass][stage] = used;
}

uint32_t* MeshMaterialDescClass::Get_Color_Array(int index, bool create) {
  if (REPORT_IF(!Index_Ok(index, MAX_COLOR_ARRAYS))) return nullptr;
  if (!ColorArray[index] && create) ColorArray[index] = MeshSharedArrayClass<uint32_t>::Create(size_t(VertexCount));
  return ColorArray[index] ? ColorArray[index]->Get_Array() : nullptr;
}

void MeshMaterialDescClass::Make_Color_Array_Unique(int index) {
  if (REPORT_IF(!Index_Ok(index, MAX_COLOR_ARRAYS))) return;
  MeshSharedArrayClass<uint32_t>*& a = ColorArray[index];
  // A sole holder can write in place. Otherwise this description moves to a copy and the other
  // holders keep the old colours.
  if (!a || a->Num_Refs() == 1) return;
  MeshSharedArrayClass<uint32_t>* copy = Clone(a);
  a->Release_Ref();
  a = copy;
}

bool MeshMaterialDescClass::Get_Vertex_Color_Pass(int pass) const { return Pass_Ok(pass) && VertexColorPass[pass]; }

void MeshMaterialDescClass::Set_Vertex_Color_Pass(int pass, bool on) {
  if (Pass_Ok(pass)) VertexColorPass[pass] = on ? 1 : 0;
}

void MeshMaterialDescClass::Set_Single_Material(VertexMaterialClass* material, int pass) {
  if (Pass_Ok(pass)) Material[pass].Set(material);
}

// The pass's single material is not copied into the new array, yet Peek_Material stops looking at
// it once the array exists. A caller that wants it on the remaining vertices has to set it there.
void MeshMaterialDescClass::Make_Material_Array(int pass) {
  if (Pass_Ok(pass) && !MaterialArray[pass])
    MaterialArray[pass] = MeshSharedArrayClass<MaterialRef>::Create(size_t(VertexCount));
}

bool MeshMaterialDescClass::Has_Material_Array(int pass) const { return Pass_Ok(pass) && MaterialArray[pass]; }

void MeshMaterialDescClass::Set_Material(int vertex, VertexMaterialClass* material, int pass) {
  // Checked before the array is made, so a bad vertex number does not leave behind an array that
  // hides the single material.
  if (!Pass_Ok(pass) || REPORT_IF(!Index_Ok(vertex, VertexCount))) return;
  Make_Material_Array(pass);
  MaterialArray[pass]->Get_Array()[vertex].Set(material);
}

// Returns a borrowed pointer. Without an array the vertex number goes unchecked, since one
// material answers for the whole pass.
VertexMaterialClass* MeshMaterialDescClass::Peek_Material(int vertex, int pass) const {
  if (!Pass_Ok(pass)) return nullptr;
  if (!MaterialArray[pass]) return Material[pass].Peek();
  if (REPORT_IF(!Index_Ok(vertex, VertexCount))) return nullptr;
  return MaterialArray[pass]->Get_Array()[vertex].Peek();
}

VertexMaterialClass* MeshMaterialDescClass::Get_Material(int vertex, int pass) const {
  VertexMaterialClass* m = Peek_Material(vertex, pass);
  if (m) m->Add_Ref();
  return m;
}

void MeshMaterialDescClass::Set_Single_Texture(TextureClass* texture, int pass, int stage) {
  if (Stage_Ok(pass, stage)) Texture[pass][stage].Set(texture);
}

// Reads the single slot even when the stage has a texture array, unlike Get_Texture.
TextureClass* MeshMaterialDescClass::Get_Single_Texture(int pass, int stage) const {
  if (!Stage_Ok(pass, stage)) return nullptr;
  TextureClass* t = Texture[pass][stage].Peek();
  if (t) t->Add_Ref();
  return t;
}

void MeshMaterialDescClass::Make_Texture_Array(int pass, int stage) {
  if (Stage_Ok(pass, stage) && !TextureArray[pass][stage])
    TextureArray[pass][stage] = MeshSharedArrayClass<TextureRef>::Create(size_t(PolyCount));
}

bool MeshMaterialDescClass::Has_Texture_Array(int pass, int stage) const {
  return Stage_Ok(pass, stage) && TextureArray[pass][stage];
}

void MeshMaterialDescClass::Set_Texture(int poly, TextureClass* texture, int pass, int stage) {
  if (!Stage_Ok(pass, stage) || REPORT_IF(!Index_Ok(poly, PolyCount))) return;
  Make_Texture_Array(pass, stage);
  TextureArray[pass][stage]->Get_Array()[poly].Set(texture);
}

TextureClass* MeshMaterialDescClass::Peek_Texture(int poly, int pass, int stage) const {
  if (!Stage_Ok(pass, stage)) return nullptr;
  if (!TextureArray[pass][stage]) return Texture[pass][stage].Peek();
  if (REPORT_IF(!Index_Ok(poly, PolyCount))) return nullptr;
  return TextureArray[pass][stage]->Get_Array()[poly].Peek();
}

TextureClass* MeshMaterialDescClass::Get_Texture(int poly, int pass, int stage) const {
  TextureClass* t = Peek_Texture(poly, pass, stage);
  if (t) t->Add_Ref();
  return t;
}

void MeshMaterialDescClass::Set_Single_Shader(ShaderClass shader, int pass) {
  if (Pass_Ok(pass)) Shader[pass] = shader;
}

ShaderClass MeshMaterialDescClass::Get_Single_Shader(int pass) const {
  return Pass_Ok(pass) ? Shader[pass] : ShaderClass(0);
}

void MeshMaterialDescClass::Make_Shader_Array(int pass) {
  if (!Pass_Ok(pass) || ShaderArray[pass]) return;
  ShaderArray[pass] = MeshSharedArrayClass<ShaderClass>::Create(size_t(PolyCount));
  // Polygons start with the word 0, not with the pass's single shader.
  std::fill(ShaderArray[pass]->Get_Array(), ShaderArray[pass]->Get_Array() + PolyCount, ShaderClass(0));
}

bool MeshMaterialDescClass::Has_Shader_Array(int pass) const { return Pass_Ok(pass) && ShaderArray[pass]; }

void MeshMaterialDescClass::Set_Shader(int poly, ShaderClass shader, int pass) {
  if (!Pass_Ok(pass) || REPORT_IF(!Index_Ok(poly, PolyCount))) return;
  Make_Shader_Array(pass);
  ShaderArray[pass]->Get_Array()[poly] = shader;
}

ShaderClass MeshMaterialDescClass::Get_Shader(int poly, int pass) const {
  if (!Pass_Ok(pass)) return ShaderClass(0);
  if (!ShaderArray[pass]) return Shader[pass];
  if (REPORT_IF(!Index_Ok(poly, PolyCount))) return ShaderClass(0);
  return ShaderArray[pass]->Get_Array()[poly];
}

// Shaders, coordinate sources and vertex colour flags do not count: a description holding nothing
// else is still empty.
bool MeshMaterialDescClass::Is_Empty() const {
  for (auto* a : ColorArray)
    if (a) return false;
  for (auto* a : UV)
    if (a) return false;
  for (int p = 0; p < MAX_PASSES; ++p) {
    if (Material[p].Peek() || MaterialArray[p]) return false;
    for (int s = 0; s < MAX_STAGES; ++s)
      if (Texture[p][s].Peek() || TextureArray[p][s]) return false;
  }
  return true;
}

namespace {

bool Material_Needs_Normals(const VertexMaterialClass* m) {
  if (!m) return false;
  for (int stage = 0; stage < VertexMaterialClass::MAX_STAGES; ++stage) {
    const TextureMapperClass* mapper = m->Peek_Mapper(stage);
    if (mapper && mapper->Needs_Normals()) return true;
  }
  return false;
}

}  // namespace

bool MeshMaterialDescClass::Needs_Normals() const {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // N-patches curve the surface by its vertex normals, so they need normals whatever the materials
  // say.
  if (DX8Wrapper::Is_Initted() && caps && caps->Support_NPatches() && QF3D::Get_NPatch_Level() > 1) return true;
  for (int p = 0; p < PassCount; ++p) {
    if (!MaterialArray[p]) {
      if (Material_Needs_Normals(Material[p].Peek())) return true;
      continue;
    }
    // Runs of one material are looked at once.
    const MaterialRef* a = MaterialArray[p]->Get_Array();
    const VertexMaterialClass* last = nullptr;
    for (int v = 0; v < VertexCount; ++v) {
      const VertexMaterialClass* m = a[v].Peek();
      if (m == last) continue;
      last = m;
      if (Material_Needs_Normals(m)) return true;
    }
  }
  return false;
}

void MeshMaterialDescClass::Set_Pass_Count(int pass_count) {
  if (REPORT_IF(pass_count < 0 || pass_count > MAX_PASSES)) return;
  PassCount = pass_count;
}

namespace {

// Which of a pass's materials have a non-black diffuse, ambient or emissive colour.
struct ColorPresence {
  bool D = false, A = false, E = false;
  // The last non-null material noted; Finish_Materials takes the ambient and emissive tint of a
  // pass from it.
  const VertexMaterialClass* Last = nullptr;
};

bool Non_Black(const Vector3& c) { return c.x != 0.0f || c.y != 0.0f || c.z != 0.0f; }

void Note_Colors(const VertexMaterialClass* m, ColorPresence& out) {
  if (!m) return;
  out.D |= Non_Black(m->Get_Diffuse());
  out.A |= Non_Black(m->Get_Ambient());
  out.E |= Non_Black(m->Get_Emissive());
  out.Last = m;
}

// One channel byte times a colour fraction, as the vertex colours store it.
uint32_t Scale_Channel(uint32_t byte, float factor) {
  // Colours and opacities from files may be negative, above 1 or not numbers at all.
  const float v = float(byte) / 255.0f * factor;
  // Written as !(v > 0) because comparisons with NaN are false: NaN becomes 0 here, while a test
  // for v <= 0 would let it reach the integer conversion, which is undefined for it. The
  // conversion drops the fraction, so byte 255 with factor 0.5 gives 127.5 and is stored as 127.
  const float clamped = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
  return uint32_t(255.0f * clamped);
}

// Alpha is the top byte, followed by red, green and blue. 0xFFFF00FF with rgb (0.5, 1, 0) and
// alpha 1 becomes 0xFF7F0000.
uint32_t Scale_Color(uint32_t argb, const Vector3& rgb, float alpha) {
  return Scale_Channel(argb >> 24, alpha) << 24 | Scale_Channel((argb >> 16) & 0xFF, rgb.x) << 16 |
         Scale_Channel((argb >> 8) & 0xFF, rgb.y) << 8 | Scale_Channel(argb & 0xFF, rgb.z);
}

}  // namespace

// Vertex colours are scaled in place, so this belongs once after a load: a second call would
// multiply the tint in again. The material objects are changed directly too, and every other
// holder of them sees that.
void MeshMaterialDescClass::Finish_Materials(bool lighting) {
  bool single_pass = PassCount == 1;
  // Visits the single material or, with an array, each run of one material once, skipping nulls.
  // Materials in the order A A B A give calls for A, B and A, so fn must tolerate repeats.
  auto for_each_material = [&](int p, auto&& fn) {
    if (!MaterialArray[p]) {
      if (Material[p].Peek()) fn(Material[p].Peek());
      return;
    }
    const VertexMaterialClass* last = nullptr;
    for (int v = 0; v < VertexCount; ++v) {
      VertexMaterialClass* m = MaterialArray[p]->Get_Array()[v].Peek();
      if (!m || m == last) continue;
      last = m;
      fn(m);
    }
  };
  auto presence = [&](int p) {
    ColorPresence c;
    for_each_material(p, [&](VertexMaterialClass* m) { Note_Colors(m, c); });
    return c;
  };

  for (int p = 0; p < PassCount; ++p) {
    if (!Material[p].Peek() && !MaterialArray[p]) {
      // Set adds the pass's reference, so the creator's own is released and the pass remains as
      // owner.
      VertexMaterialClass* fresh = new VertexMaterialClass;
      Material[p].Set(fresh);
      fresh->Release_Ref();
    }
    for_each_material(p, [&](VertexMaterialClass* m) {
      m->Set_Emissive_Color_Source(VertexColorPass[p] ? VertexMaterialClass::COLOR1 : VertexMaterialClass::MATERIAL);
      m->Set_Diffuse_Color_Source(VertexMaterialClass::MATERIAL);
      m->Set_Lighting(lighting);
      // A stage without a source (-1) reads coordinate set 0.
      for (int s = 0; s < MAX_STAGES; ++s) m->Set_UV_Source(s, UVSource[p][s] < 0 ? 0 : UVSource[p][s]);
    });
    if (!ColorArray[0] && !ColorArray[1]) continue;
    const ColorPresence c = presence(p);
    if (!VertexColorPass[p] || !ColorArray[0]) continue;
    // A vertex has one colour to hold the product, so a pass is folded only for diffuse alone,
    // diffuse with ambient (using the diffuse tint), ambient alone or emissive alone. Other mixes,
    // such as diffuse with emissive, and all-black passes keep their colours and the sources set
    // above.
    const bool d_only = c.D && !c.A && !c.E, d_and_a = c.D && c.A && !c.E;
    const bool a_only = !c.D && c.A && !c.E, e_only = !c.D && !c.A && c.E;
    if (!d_only && !d_and_a && !a_only && !e_only) continue;
    if (PassCount > 1 && !e_only && VertexCount > 0) single_pass = false;
    // The colour array may be shared with a copy of this description. The pointer is fetched
    // afterwards because the slot may then hold a new array.
    Make_Color_Array_Unique(0);
    uint32_t* colors = ColorArray[0]->Get_Array();
    const VertexMaterialClass* last = c.Last;
    // Ambient and emissive are taken once for the whole pass, while diffuse and opacity are reread
    // whenever the vertex's material changes.
    const Vector3 ambient = last ? last->Get_Ambient() : Vector3(0, 0, 0);
    const Vector3 emissive = last ? last->Get_Emissive() : Vector3(0, 0, 0);
    VertexMaterialClass* current = nullptr;
    Vector3 diffuse(0, 0, 0);
    float opacity = 1.0f;
    for (int v = 0; v < VertexCount; ++v) {
      VertexMaterialClass* m = MaterialArray[p] ? MaterialArray[p]->Get_Array()[v].Peek() : Material[p].Peek();
      if (!m) continue;
      if (m != current) {
        current = m;
        diffuse = m->Get_Diffuse();
        opacity = m->Get_Opacity();
      }
      using VM = VertexMaterialClass;
      if (d_only || d_and_a) {
        // The diffuse tint now sits in the vertex colour, which is read through the emissive
        // source: diffuse (0.5, 0.5, 0.5) with opacity 1 turns 0xFFFFFFFF into 0xFF7F7F7F.
        colors[v] = Scale_Color(colors[v], diffuse, opacity);
        m->Set_Ambient_Color_Source(d_only ? VM::MATERIAL : VM::COLOR1);
        m->Set_Emissive_Color_Source(VM::COLOR1);
      } else if (a_only) {
        colors[v] = Scale_Color(colors[v], ambient, opacity);
        m->Set_Ambient_Color_Source(VM::COLOR1);
        m->Set_Emissive_Color_Source(VM::MATERIAL);
      } else {
        colors[v] = Scale_Color(colors[v], emissive, opacity);
        m->Set_Ambient_Color_Source(VM::MATERIAL);
        m->Set_Emissive_Color_Source(VM::COLOR1);
      }
      m->Set_Diffuse_Color_Source(VM::MATERIAL);
    }
  }

  // Only a one-pass description goes on. Without lighting the vertex colour is drawn directly, and
  // in an emissive-only pass it already contains the tint.
  if (!single_pass) return;
  for (int p = 0; p < PassCount; ++p) {
    if (!VertexColorPass[p] || !ColorArray[0]) continue;
    const ColorPresence c = presence(p);
    if (c.E && !c.D && !c.A) for_each_material(p, [](VertexMaterialClass* m) { m->Set_Lighting(false); });
  }
}

// Counts and shaders come from d; for colours, coordinates, textures and materials w is asked
// first. The caller owns the result.
MeshMaterialDescClass* MeshMaterialDescClass::Build_Alternate(const MeshMaterialDescClass& w,
                                                              const MeshMaterialDescClass& d) {
  auto* alt = new MeshMaterialDescClass;
  alt->PassCount = d.PassCount;
  alt->VertexCount = d.VertexCount;
  alt->PolyCount = d.PolyCount;
  for (int i = 0; i < MAX_COLOR_ARRAYS; ++i) alt->ColorArray[i] = Share(w.ColorArray[i] ? w.ColorArray[i] : d.ColorArray[i]);
  for (int i = 0; i < MAX_UV_ARRAYS; ++i) {
    // Arrays of w keep their indices, so its sources carry over unchanged; arrays from d fill free
    // slots as stages need them.
    alt->UV[i] = Share(w.UV[i]);
    alt->UVCRC[i] = w.UVCRC[i];
  }
  for (int p = 0; p < MAX_PASSES; ++p) {
    for (int s = 0; s < MAX_STAGES; ++s) {
      int source = w.UVSource[p][s];
      const int from = d.UVSource[p][s];
      // An index into d's arrays means nothing in alt, so the array is found by checksum or added.
      // If w holds one array and d's stage reads its array 3, a match gives source 0; otherwise
      // that array becomes alt's array 1. With all slots taken and no match, the source stays -1.
      if (source < 0 && from >= 0 && d.UV[from]) {
        int used = 0;
        while (used < MAX_UV_ARRAYS && alt->UV[used]) ++used;
        for (int i = 0; i < used && source < 0; ++i)
          if (alt->UVCRC[i] == d.UVCRC[from]) source = i;
        if (source < 0 && used < MAX_UV_ARRAYS) {
          alt->UV[used] = Share(d.UV[from]);
          alt->UVCRC[used] = d.UVCRC[from];
          source = used;
        }
      }
      alt->UVSource[p][s] = source;
      // Single texture and array come from the same side, since an array from d would hide a
      // single texture from w.
      const bool from_w = w.Texture[p][s].Peek() || w.TextureArray[p][s];
      const MeshMaterialDescClass& t = from_w ? w : d;
      alt->Texture[p][s] = t.Texture[p][s];
      alt->TextureArray[p][s] = Clone(t.TextureArray[p][s]);
    }
    alt->VertexColorPass[p] = w.VertexColorPass[p] ? 1 : d.VertexColorPass[p];
    alt->Shader[p] = d.Shader[p];
    alt->ShaderArray[p] = Share(d.ShaderArray[p]);
    if (w.Material[p].Peek() || w.MaterialArray[p]) {
      alt->Material[p] = w.Material[p];
      alt->MaterialArray[p] = Clone(w.MaterialArray[p]);
    } else if (d.Material[p].Peek()) {
      // A new object and not another reference, because Finish_Materials alters materials in place
      // and would otherwise change d's as well.
      VertexMaterialClass* copy = new VertexMaterialClass(*d.Material[p].Peek());
      alt->Material[p].Set(copy);
      copy->Release_Ref();
    }
  }
  return alt;
}
