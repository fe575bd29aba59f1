/*
 * Turns a planet's decorations into static vertex and index buffers, one pair per terrain patch
 * and kind. Placed copies come either from a parsed decoration file or from a seeded scattering,
 * and both paths end in the same DecorationRecord list. Build_Decorations takes that list, loads
 * the prototype models, checks that they share one look, appends each copy's transformed mesh to
 * the list of the patch under it and uploads the lists. The land must already have its height map
 * and patch records, because heights, normals and patch numbers are taken from them. Reference
 * counts are handled by hand throughout.
 */
#include "app/Client/world/land_decoration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/bytesource.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/world/land.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "engine/device/texture.h"

namespace land_decorations {

namespace {

// Little-endian reads that refuse to pass the end.
class ByteReader {
 public:
  // Pos never passes Size, since a read moves it only after checking Remaining. That keeps the
  // unsigned subtraction in Remaining from wrapping round. The bytes stay the caller's and must
  // outlive the reader.
  ByteReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  size_t Remaining() const { return Size - Pos; }
  bool U32(uint32_t& out) {
    if (Remaining() < 4) return false;
    out = uint32_t(Data[Pos]) | uint32_t(Data[Pos + 1]) << 8 | uint32_t(Data[Pos + 2]) << 16 |
          uint32_t(Data[Pos + 3]) << 24;
    Pos += 4;
    return true;
  }
  bool F32(float& out) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    // The bits are copied, not cast through a pointer, because reading a uint32_t as a float
    // through a pointer breaks the aliasing rules.
    std::memcpy(&out, &bits, sizeof out);
    return true;
  }
  // Hands out a pointer into the source buffer, or null with the position unchanged when fewer
  // than n bytes are left.
  const uint8_t* Take(size_t n) {
    if (Remaining() < n) return nullptr;
    const uint8_t* p = Data + Pos;
    Pos += n;
    return p;
  }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

void Put_U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put_F32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put_U32(out, bits);
}

// A float in [0, 1): a 32-bit draw times 2^-32.
float Draw_Unit(TwisterRandomClass& random) {
  const float f = float(random.Get_Float());
  // Narrowing to float can round up to 1: the largest draw, 1 - 2^-32, has no float of its own and
  // becomes 1.0f. It is replaced by the largest float below 1 to keep the range half open.
  return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

// The mark may stand anywhere in the name, not only at its end, and a null name matches neither
// kind.
bool Name_Has_Kind(const char* name, MeshKind kind) {
  if (name == nullptr) return false;
  const char* marks = kind == MeshKind::DECORATION ? ".D" : ".S";
  const char* lower = kind == MeshKind::DECORATION ? ".d" : ".s";
  return std::strstr(name, marks) != nullptr || std::strstr(name, lower) != nullptr;
}

// v turned about the unit axis k by the angle whose cosine and sine are given.
Vector3 Rotate_About(const Vector3& v, const Vector3& k, float c, float s) {
  // Rodrigues' rotation formula. The part of v along k is kept and the part across it is turned,
  // which holds only while k has length 1.
  return v * c + Vector3::Cross_Product(k, v) * s + k * (Vector3::Dot_Product(k, v) * (1.0f - c));
}

}  // namespace

ParseResult Parse_Decoration_File(const uint8_t* data, size_t size, std::vector<std::string>& names,
                                  std::vector<FileRecord>& records) {
  // Null data is read as zero bytes, so it fails at the magic and gives NOT_DECORATIONS.
  ByteReader in(data, data != nullptr ? size : 0);
  uint32_t magic = 0;
  if (!in.U32(magic) || magic != FILE_MAGIC) return ParseResult::NOT_DECORATIONS;
  uint32_t name_count = 0;
  if (!in.U32(name_count)) return ParseResult::SHORT_NAMES;
  // Tested before the first name is taken, so a refused file leaves both lists as they were.
  if (name_count > MAX_FILE_PROTOTYPES) return ParseResult::TOO_MANY_NAMES;
  for (uint32_t i = 0; i < name_count; ++i) {
    const uint8_t* field = in.Take(NAME_FIELD_SIZE);
    if (field == nullptr) return ParseResult::SHORT_NAMES;
    // The search stops at the field's end. A name that fills all 32 bytes has no zero and is kept
    // at its full 32 characters.
    const void* zero = std::memchr(field, 0, NAME_FIELD_SIZE);
    const size_t length = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - field) : NAME_FIELD_SIZE;
    names.emplace_back(reinterpret_cast<const char*>(field), length);
  }
  uint32_t count = 0;
  if (!in.U32(count)) return ParseResult::SHORT_RECORDS;
  // The count cannot ask for more than the bytes hold.
  const size_t available = in.Remaining() / RECORD_SIZE;
  // Reserving by the smaller number keeps a false count from asking for huge memory. A count of 4
  // billion with 64 bytes left reserves room for 2 records, and the loop then ends with
  // SHORT_RECORDS at the third.
  records.reserve(records.size() + std::min<size_t>(count, available));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* head = in.Take(4);
    FileRecord r;
    // The tests run left to right, so their order is the file's field order. Four head bytes and
    // seven floats make the 32 bytes of a record. A record cut off part way is dropped, because it
    // is added only after its last field was read.
    if (head == nullptr || !in.F32(r.Rotation.x) || !in.F32(r.Rotation.y) || !in.F32(r.Rotation.z) ||
        !in.F32(r.Rotation.w) || !in.F32(r.X) || !in.F32(r.Y) || !in.F32(r.Scale))
      return ParseResult::SHORT_RECORDS;
    r.ProtoIndex = head[0];
    records.push_back(r);
  }
  return ParseResult::COMPLETE;
}

std::vector<uint8_t> Write_Decoration_File(const std::vector<std::string>& names,
                                           const std::vector<FileRecord>& records) {
  std::vector<uint8_t> out;
  Put_U32(out, FILE_MAGIC);
  Put_U32(out, uint32_t(names.size()));
  for (const std::string& name : names) {
    // Starts as zeros, so a short name is padded. A name over 32 bytes is cut, and one of exactly
    // 32 is written without a terminator, which Parse_Decoration_File accepts.
    uint8_t field[NAME_FIELD_SIZE] = {};
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), NAME_FIELD_SIZE));
    out.insert(out.end(), field, field + NAME_FIELD_SIZE);
  }
  Put_U32(out, uint32_t(records.size()));
  for (const FileRecord& r : records) {
    out.push_back(r.ProtoIndex);
    // The three unused bytes after the index, which keep the floats at a multiple of four within
    // the record.
    out.insert(out.end(), 3, 0);
    for (float f : {r.Rotation.x, r.Rotation.y, r.Rotation.z, r.Rotation.w, r.X, r.Y, r.Scale}) Put_F32(out, f);
  }
  return out;
}

std::vector<DecorationRecord> Place_File_Records(const std::vector<FileRecord>& records, size_t name_count,
                                                 const std::function<float(float x, float y)>& height_at) {
  std::vector<DecorationRecord> out;
  out.reserve(records.size());
  for (const FileRecord& r : records) {
    DecorationRecord d;
    // With 3 names, index 2 stays and index 7 becomes 0. Without any names the index is 0 as well,
    // and Build_Decorations then stops at the empty name list.
    d.ProtoIndex = r.ProtoIndex < name_count ? r.ProtoIndex : 0;
    d.Transform = Build_Matrix3D_From_Quaternion(r.Rotation);
    // Set after the rotation, because the line above assigns the whole matrix. The file holds no
    // z, so the copy is always stood on the terrain of the current map.
    d.Transform.Set_Translation(Vector3(r.X, r.Y, height_at(r.X, r.Y)));
    // Kept beside the matrix, not multiplied into it, so the matrix's axes stay pure directions
    // for normals and for Shadow_Transform.
    d.Scale = r.Scale;
    out.push_back(d);
  }
  return out;
}

GenerationSettings Read_Generation_Settings(INIClass& ini, int land_number) {
  GenerationSettings s;
  char section[16];
  // The section is the plain decimal number without leading zeros, such as "7" for land 7.
  std::snprintf(section, sizeof section, "%d", land_number);
  s.NumDecos = ini.Get_Int(section, "NUM_DECOS", 0);
  // A land without a section gets 0 here and keeps the defaults with no names, from which
  // Generate_Records makes nothing.
  if (s.NumDecos <= 0) return s;
  s.MinScale = ini.Get_Float(section, "MIN_SCALE", 1.0f);
  s.MaxScale = ini.Get_Float(section, "MAX_SCALE", 2.0f);
  const int count = ini.Get_Int(section, "NUM_PROTOS", 0);
  for (int i = 0; i < count && i < int(MAX_FILE_PROTOTYPES); ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "PROTO%d", i);
    char name[1024];
    // A missing key yields the default model instead of a gap, so Names[i] always belongs to PROTO
    // i.
    ini.Get_String(section, key, "TDTREE01A", name, int(sizeof name));
    s.Names.emplace_back(name);
  }
  return s;
}

// The order and number of draws are part of the result. One draw added, removed or moved changes
// every later copy, although the seed stays the same.
std::vector<DecorationRecord> Generate_Records(const GenerationSettings& settings,
                                               const std::function<Vector3(float u, float v)>& point_at,
                                               bool has_sea, float sea_level) {
  std::vector<DecorationRecord> out;
  if (settings.NumDecos <= 0 || settings.Names.empty()) return out;
  // Seeded anew on each call, so the same settings on the same terrain give the same scattering at
  // every load.
  TwisterRandomClass random(GENERATION_SEED);
  const uint32_t top = uint32_t(settings.Names.size() - 1);
  // Becomes the smallest number of the form 2^n - 1 that is not below top. With 6 names top is 5
  // and the mask 7, so draws of 6 and 7 are thrown away. That gives each name an equal chance,
  // which a remainder would not.
  uint32_t mask = 0;
  while (mask < top) mask = (mask << 1) | 1u;
  for (int copy = 0; copy < settings.NumDecos; ++copy) {
    DecorationRecord d;
    // With a single name no number is drawn, and the index stays 0.
    if (top > 0) {
      uint32_t index;
      do index = random.Next() & mask;
      while (index > top);
      d.ProtoIndex = int32_t(index);
    }
    // A draw of 0.5 between scales 1 and 2 gives 1.5.
    d.Scale = settings.MinScale + Draw_Unit(random) * (settings.MaxScale - settings.MinScale);
    Vector3 place;
    bool placed = false;
    for (int tries = 0; tries < MAX_PLACEMENT_TRIES; ++tries) {
      const float f1 = Draw_Unit(random);
      const float f2 = Draw_Unit(random);
      // The second draw is u and the first is v. Swapping them would mirror the layout that the
      // seed gives.
      place = point_at(f2, f1);
      // A point exactly at sea level counts as under water. Without a sea the first point is
      // taken.
      if (!has_sea || place.z > sea_level) {
        placed = true;
        break;
      }
    }
    // The list can therefore be shorter than NumDecos. The draws spent on a skipped copy still
    // move the sequence on for the next one.
    if (!placed) continue;
    const float angle = Draw_Unit(random) * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    // A turn about the vertical axis by an angle in a full circle, with the place in the fourth
    // column. At 90 degrees the model's x axis points along world y. Copies stand upright whatever
    // the slope.
    d.Transform = Matrix3x4(c, -s, 0.0f, place.x, s, c, 0.0f, place.y, 0.0f, 0.0f, 1.0f, place.z);
    out.push_back(d);
  }
  return out;
}

MeshClass* Find_Decoration_Mesh(RenderObjClass* object, MeshKind kind) {
  if (object == nullptr) return nullptr;
  if (object->Class_ID() == RenderObjClass::CLASSID_MESH && Name_Has_Kind(object->Get_Name(), kind)) {
    // This reference belongs to the caller, who must release it.
    object->Add_Ref();
    return static_cast<MeshClass*>(object);
  }
  // Reached also by a mesh whose name does not match, so its own sub-objects are still searched.
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    MeshClass* found = Find_Decoration_Mesh(sub, kind);
    // Get_Sub_Object hands out a reference, which is given back on both outcomes. A mesh that was
    // found holds its own added reference and so survives this.
    sub->Release_Ref();
    if (found != nullptr) return found;
  }
  return nullptr;
}

int Append_Decoration_Mesh(MeshClass* mesh, std::vector<BakedVertex>& vertices, std::vector<uint16_t>& indices,
                           uint16_t base, const Matrix3x4& transform, float scale) {
  MeshDataClass* model = mesh != nullptr ? mesh->Peek_Model() : nullptr;
  if (model == nullptr) return 0;
  const int count = model->Get_Vertex_Count();
  const Vector3* positions = model->Get_Vertex_Array();
  const Vector3* normals = model->Get_Vertex_Normal_Array();
  const Vector2* uvs = nullptr;
  if (MeshMaterialDescClass* desc = model->Peek_Current_Material_Desc()) {
    const int source = desc->Get_UV_Source(0, 0);
    // With no description or a source outside the range, uvs stays null and the vertices keep U
    // and V at 0.
    if (source >= 0 && source < MeshMaterialDescClass::MAX_UV_ARRAYS) uvs = desc->Get_UV_Array(source);
  }
  for (int i = 0; i < count && positions != nullptr; ++i) {
    BakedVertex v;
    // The scale is applied in the model's own space, before the transform. Applied afterwards it
    // would also multiply the world position.
    v.Position = transform * (positions[i] * scale);
    // Normals are only rotated. An even scale does not change their direction and the translation
    // does not apply to them.
    v.Normal = normals != nullptr ? transform.Rotate_Vector(normals[i]) : Vector3(0.0f, 0.0f, 0.0f);
    if (uvs != nullptr) {
      v.U = uvs[i].x;
      v.V = uvs[i].y;
    }
    vertices.push_back(v);
  }
  int largest = 0;
  const TriIndex* tris = model->Get_Polygon_Array();
  for (int t = 0; t < model->Get_Polygon_Count() && tris != nullptr; ++t)
    for (int k = 0; k < 3; ++k) {
      const int index = tris[t][k];
      largest = std::max(largest, index);
      // With base 100 the triangle 0, 1, 2 becomes 100, 101, 102. The sum must fit 16 bits, which
      // Append_Copy ensures for well-formed meshes by its limit on the list.
      indices.push_back(uint16_t(index + base));
    }
  return largest;
}

// Works on a transform without scale and a normal of length 1. For up (0, 0, 1) and normal (0.6,
// 0, 0.8) the axis is (0, 1, 0), the cosine 0.8 and the sine 0.6, and up is turned to (0.6, 0,
// 0.8), the normal itself.
Matrix3x4 Shadow_Transform(const Matrix3x4& transform, const Vector3& normal) {
  Matrix3x4 out = transform;
  out.Set_Translation(transform.Get_Translation() + normal * SHADOW_LIFT);
  const Vector3 up = transform.Get_Z_Vector();
  const Vector3 axis = Vector3::Cross_Product(up, normal);
  const float length2 = axis.Length2();
  // The squared length is the squared sine of the angle, so below about 0.6 degrees the shadow is
  // lifted but not turned. The axis would be too short to normalise, and on level ground it is
  // zero.
  if (length2 <= 0.0001f) return out;
  const Vector3 k = axis * (1.0f / std::sqrt(length2));
  // Rounding can push the dot product slightly past 1, where acos returns NaN and would spoil the
  // whole matrix.
  const float angle = std::acos(std::clamp(Vector3::Dot_Product(up, normal), -1.0f, 1.0f));
  const float c = std::cos(angle), s = std::sin(angle);
  const Vector3 x = Rotate_About(transform.Get_X_Vector(), k, c, s);
  const Vector3 y = Rotate_About(transform.Get_Y_Vector(), k, c, s);
  const Vector3 z = Rotate_About(up, k, c, s);
  // The turned axes are stored as columns. The fourth column is left alone, so the lifted position
  // set above stays.
  for (int r = 0; r < 3; ++r) {
    out.Row[r].x = r == 0 ? x.x : r == 1 ? x.y : x.z;
    out.Row[r].y = r == 0 ? y.x : r == 1 ? y.y : y.z;
    out.Row[r].z = r == 0 ? z.x : r == 1 ? z.y : z.z;
  }
  return out;
}

}  // namespace land_decorations

// ---- the land's decorations ---------------------------------------------------------------------

PatchRenderRecord::~PatchRenderRecord() {
  // The record owns one reference to each buffer it holds. Buffers exist only for patches with
  // copies of that kind, hence the null tests.
  if (DecorationVertexBuffer != nullptr) DecorationVertexBuffer->Release_Ref();
  if (DecorationIndexBuffer != nullptr) DecorationIndexBuffer->Release_Ref();
  if (ShadowVertexBuffer != nullptr) ShadowVertexBuffer->Release_Ref();
  if (ShadowIndexBuffer != nullptr) ShadowIndexBuffer->Release_Ref();
}

namespace {

// The largest decoration file read; a planet's file is a few kilobytes.
constexpr int MAX_DECORATION_FILE_BYTES = 64 << 20;

template <class T>
void Release(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// One patch's lists of one kind while baking.
struct BakeList {
  std::vector<land_decorations::BakedVertex> Vertices;
  std::vector<uint16_t> Indices;
  // The number of vertices already in the list, which is where the next copy's indices begin.
  uint16_t Base = 0;
};

// The material of a prototype mesh: texture 0, the shader of pass 0 polygon 0, the first vertex
// material.
struct MeshLook {
  TextureClass* Texture = nullptr;
  ShaderClass Shader;
  VertexMaterialClass* Material = nullptr;
};
// The pointers are borrowed without adding references. They are good only as long as the mesh
// keeps them, so whoever stores them must add its own.
MeshLook Look_Of(MeshClass* mesh) {
  MeshLook look;
  MeshDataClass* model = mesh->Peek_Model();
  if (model == nullptr) return look;
  if (MaterialInfoClass* info = model->Peek_Material_Info()) {
    look.Texture = info->Peek_Texture(0);
    look.Material = info->Peek_Vertex_Material(0);
  }
  if (model->Get_Polygon_Count() > 0) look.Shader = model->Get_Shader(0, 0);
  return look;
}
// Textures must be the same object, while materials match by checksum, so two separate but equal
// materials pass. A missing material matches only a missing one.
bool Same_Look(const MeshLook& a, TextureClass* texture, const ShaderClass& shader, const VertexMaterialClass* material) {
  if (a.Texture != texture || !(a.Shader == shader)) return false;
  if ((a.Material == nullptr) != (material == nullptr)) return false;
  return a.Material == nullptr || a.Material->Get_CRC() == material->Get_CRC();
}

// Appends one copy's mesh to a patch list unless the list would pass what 16-bit indices reach.
// The next copy's indices start after every vertex this one appended.
bool Append_Copy(MeshClass* mesh, BakeList& list, const Matrix3x4& transform, float scale) {
  MeshDataClass* model = mesh->Peek_Model();
  const int count = model != nullptr ? model->Get_Vertex_Count() : 0;
  const int indices = model != nullptr ? 3 * model->Get_Polygon_Count() : 0;
  // Checked before anything is appended, so a copy goes in whole or not at all. With 65000
  // vertices in the list a mesh of 600 is refused, while a later one of 500 still fits. The limit
  // also keeps Base within 16 bits.
  if (int(list.Vertices.size()) + count > land_decorations::MAX_PATCH_VERTICES ||
      int(list.Indices.size()) + indices > land_decorations::MAX_PATCH_VERTICES)
    return false;
  land_decorations::Append_Decoration_Mesh(mesh, list.Vertices, list.Indices, list.Base, transform, scale);
  list.Base = uint16_t(list.Vertices.size());
  return true;
}

// Static buffers for a gathered list (the record's counts follow).
void Make_Buffers(BakeList& list, DX8VertexBufferClass*& vb, DX8IndexBufferClass*& ib, int32_t& vertex_count,
                  int32_t& index_count) {
  // The old buffers go first and the counts are zeroed, so a list with nothing to upload leaves
  // the patch with null buffers and zero counts.
  Release(vb);
  Release(ib);
  vertex_count = index_count = 0;
  if (list.Vertices.empty() || list.Indices.empty() || list.Indices.size() > 0xFFFF) return;
  vertex_count = int32_t(list.Vertices.size());
  index_count = int32_t(list.Indices.size());
  vb = new DX8VertexBufferClass(land_decorations::BAKED_FVF, uint16_t(vertex_count));
  {
    // The inner block ends this lock before the index buffer is made.
    VertexBufferClass::WriteLockClass lock(vb);
    if (void* out = lock.Get_Vertex_Array())
      std::memcpy(out, list.Vertices.data(), list.Vertices.size() * sizeof(land_decorations::BakedVertex));
  }
  ib = new DX8IndexBufferClass(uint16_t(index_count));
  IndexBufferClass::WriteLockClass lock(ib);
  if (uint16_t* out = lock.Get_Index_Array())
    std::memcpy(out, list.Indices.data(), list.Indices.size() * sizeof(uint16_t));
}

}  // namespace

bool LandClass::Load_Decorations(std::vector<std::string>& names, std::vector<DecorationRecord>& records,
                                 const char* file_name) {
  // Emptied before the first exit, so a failed load never leaves the caller with lists from an
  // earlier planet.
  names.clear();
  records.clear();
  if (file_name == nullptr || HeightMap == nullptr) return false;
  std::vector<uint8_t> bytes;
  {
    FileHolderClass file(TheFileFactory, file_name);
    if (!file->Is_Available() || !file->Open(FileClass::READ)) return false;
    const int size = file->Size();
    // An empty file fails quietly, an oversized one with a warning, and neither is read into
    // memory.
    if (size <= 0 || size > MAX_DECORATION_FILE_BYTES) {
      if (size > MAX_DECORATION_FILE_BYTES) DEBUG_WARN("Terrain", "%s: %d bytes, too large to be decorations", file_name, size);
      file->Close();
      return false;
    }
    bytes.resize(size_t(size));
    // Cut to what was really read, and to nothing when Read returns a negative number. Otherwise
    // the zeros from the first resize would be parsed as file content.
    bytes.resize(size_t(std::max(file->Read(bytes.data(), size), 0)));
    file->Close();
  }
  std::vector<land_decorations::FileRecord> raw;
  const land_decorations::ParseResult result = land_decorations::Parse_Decoration_File(bytes.data(), bytes.size(), names, raw);
  if (result == land_decorations::ParseResult::TOO_MANY_NAMES)
    DEBUG_WARN("Terrain", "%s names more prototypes than a decoration can use; refused", file_name);
  if (result == land_decorations::ParseResult::SHORT_NAMES) raw.clear();
  const HeightMapClass* map = HeightMap.get();
  // The lambda holds a plain pointer to the map, which is enough because it is used only during
  // this call.
  records = land_decorations::Place_File_Records(raw, names.size(),
                                                 [map](float x, float y) { return map->Get_Height(x, y); });
  // A file whose records end early still succeeds with the complete ones. On false the names read
  // so far may remain in the list.
  return !names.empty() && !records.empty();
}

void LandClass::Generate_Decorations(int land_number) {
  if (HeightMap == nullptr) return;
  INIClass ini;
  {
    FileHolderClass file(TheFileFactory, "decoration.ini");
    // Without the file the ini stays empty, NUM_DECOS reads as 0 and no records result.
    if (file->Is_Available()) {
      FileSourceClass source(*file.Get_File());
      ini.Load(source);
    }
  }
  const land_decorations::GenerationSettings settings = land_decorations::Read_Generation_Settings(ini, land_number);
  const HeightMapClass* map = HeightMap.get();
  const std::vector<DecorationRecord> records = land_decorations::Generate_Records(
      settings, [map](float u, float v) { return map->Get_Point(u, v); }, HasSea, SeaLevel);
  // With no records Build_Decorations is not called, so decorations baked earlier are left as they
  // are.
  if (!records.empty()) Build_Decorations(settings.Names, records);
}

// Drops only the shared texture, materials and flags. The baked buffers belong to the patch
// records, and Build_Decorations clears those itself.
void LandClass::Release_Decorations() {
  Release(DecorationTexture);
  Release(DecorationMaterial);
  Release(ShadowMaterial);
  HasDecorations = HasDecorationShadows = false;
}

// All or nothing as far as prototypes go: a model that cannot be created or does not share the
// look leaves the land bare. Single copies that do not fit a patch are merely left out and
// counted.
void LandClass::Build_Decorations(const std::vector<std::string>& names, const std::vector<DecorationRecord>& records) {
  using land_decorations::MeshKind;
  Release_Decorations();
  // Done before the early exits below, so each of them leaves the land without decorations and not
  // with old ones.
  for (auto& record : PatchRenderRecords)
    if (record != nullptr) {
      Release(record->DecorationVertexBuffer);
      Release(record->DecorationIndexBuffer);
      Release(record->ShadowVertexBuffer);
      Release(record->ShadowIndexBuffer);
      record->DecorationVertexCount = record->DecorationIndexCount = 0;
      record->ShadowVertexCount = record->ShadowIndexCount = 0;
    }
  if (records.empty() || names.empty() || HeightMap == nullptr || HeightMap->Wrapping) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // The size test matters because a patch's place in the list is column + GridWidth * row.
  if (assets == nullptr || PatchCells <= 0 || GridWidth <= 0 ||
      PatchRenderRecords.size() != size_t(GridWidth) * size_t(GridWidth))
    return;

  // The prototypes, created with the overbright switch of the land.
  struct Prototype {
    RenderObjClass* Object = nullptr;
    MeshClass* Decoration = nullptr;
    MeshClass* Shadow = nullptr;
  };
  std::vector<Prototype> prototypes;
  auto release_prototypes = [&prototypes] {
    for (Prototype& p : prototypes) {
      Release(p.Decoration);
      Release(p.Shadow);
      Release(p.Object);
    }
  };
  // The switch is global to the engine, so its old state is put back after the loop. The loop
  // therefore leaves by break and not by return.
  const bool was_overbright = QF3D::Is_Overbright_Modify_On_Load_Enabled();
  if (Overbright) QF3D::Enable_Overbright_Modify_On_Load(true);
  bool all_made = true;
  for (const std::string& name : names) {
    Prototype p;
    p.Object = assets->Create_Render_Obj(name.c_str());
    if (p.Object == nullptr) {
      // Record indices refer to the name list, so the prototypes must match it entry by entry, and
      // a gap cannot be skipped.
      all_made = false;
      break;
    }
    p.Decoration = land_decorations::Find_Decoration_Mesh(p.Object, MeshKind::DECORATION);
    p.Shadow = land_decorations::Find_Decoration_Mesh(p.Object, MeshKind::SHADOW);
    // The pushed copy takes over the three references without adding to them, and
    // release_prototypes gives each back once.
    prototypes.push_back(p);
  }
  QF3D::Enable_Overbright_Modify_On_Load(was_overbright);
  if (!all_made) {
    release_prototypes();
    return;
  }

  // The shared look from the first prototype of each kind.
  bool have_decoration = false, have_shadow = false;
  for (const Prototype& p : prototypes) {
    if (!have_decoration && p.Decoration != nullptr) {
      const MeshLook look = Look_Of(p.Decoration);
      DecorationTexture = look.Texture;
      DecorationShader = look.Shader;
      DecorationMaterial = look.Material;
      have_decoration = true;
    }
    if (!have_shadow && p.Shadow != nullptr) {
      const MeshLook look = Look_Of(p.Shadow);
      ShadowShader = look.Shader;
      ShadowMaterial = look.Material;
      have_shadow = true;
    }
  }
  // Look_Of only borrowed these pointers, so the land takes its own references. This has to come
  // before the look test, whose failure path releases them, and before the prototypes go.
  if (DecorationTexture != nullptr) DecorationTexture->Add_Ref();
  if (DecorationMaterial != nullptr) DecorationMaterial->Add_Ref();
  if (ShadowMaterial != nullptr) ShadowMaterial->Add_Ref();
  // False when no prototype has either mesh, which takes the same way out as a mismatch.
  bool same = have_decoration || have_shadow;
  for (const Prototype& p : prototypes) {
    // One draw call covers all copies of a kind in a patch and can use just one texture, shader
    // and material, so each prototype must agree with the first.
    if (p.Decoration != nullptr && !Same_Look(Look_Of(p.Decoration), DecorationTexture, DecorationShader, DecorationMaterial))
      same = false;
    // No separate shadow texture is stored, so shadow meshes must use the decorations' texture.
    if (p.Shadow != nullptr && !Same_Look(Look_Of(p.Shadow), DecorationTexture, ShadowShader, ShadowMaterial))
      same = false;
  }
  if (!same) {
    Release_Decorations();
    release_prototypes();
    return;
  }
  HasDecorations = have_decoration;
  HasDecorationShadows = have_shadow;

  const size_t patch_count = PatchRenderRecords.size();
  std::vector<BakeList> decorations(patch_count), shadows(patch_count);
  int refused = 0;
  for (const DecorationRecord& record : records) {
    // Skips indices without a prototype, since the list may come from any caller.
    if (record.ProtoIndex < 0 || size_t(record.ProtoIndex) >= prototypes.size()) continue;
    const Prototype& p = prototypes[size_t(record.ProtoIndex)];
    const Vector3 at = record.Transform.Get_Translation();
    // The height field's grid coordinates of the copy.
    const float gx = at.x / HeightMap->CellSizeX + float(HeightMap->HalfWidth);
    const float gy = at.y / HeightMap->CellSizeY + float(HeightMap->HalfWidth);
    // Rounded down before the cast, because a cast alone would turn -0.5 into 0 and not -1. With
    // 32 cells to a patch, gx 70 gives column 2. The mask must keep the result inside the grid, as
    // it indexes the lists directly. A copy belongs wholly to the patch under its origin, even
    // where its mesh reaches over the edge.
    const int column = int(std::floor(gx / float(PatchCells))) & GridMask;
    const int row = int(std::floor(gy / float(PatchCells))) & GridMask;
    const size_t patch = size_t(column) + size_t(GridWidth) * size_t(row);
    if (HasDecorations && p.Decoration != nullptr &&
        !Append_Copy(p.Decoration, decorations[patch], record.Transform, record.Scale))
      ++refused;
    if (HasDecorationShadows && p.Shadow != nullptr) {
      // The shadow is tilted to the slope at the copy's origin, while the copy itself keeps its
      // own rotation.
      const Matrix3x4 shadow = land_decorations::Shadow_Transform(record.Transform, HeightMap->Get_Normal(at.x, at.y));
      // The two kinds fill separate lists, so a copy may lose its shadow and keep its mesh, or the
      // reverse.
      if (!Append_Copy(p.Shadow, shadows[patch], shadow, record.Scale)) ++refused;
    }
  }
  if (refused > 0) DEBUG_WARN("Terrain", "%d decoration copies left out: a patch holds at most 65535 vertices of a kind", refused);
  // Runs over all patches, including those without copies, whose counts become 0.
  for (size_t i = 0; i < patch_count; ++i) {
    PatchRenderRecord* r = PatchRenderRecords[i].get();
    if (r == nullptr) continue;
    Make_Buffers(decorations[i], r->DecorationVertexBuffer, r->DecorationIndexBuffer, r->DecorationVertexCount,
                 r->DecorationIndexCount);
    Make_Buffers(shadows[i], r->ShadowVertexBuffer, r->ShadowIndexBuffer, r->ShadowVertexCount, r->ShadowIndexCount);
  }
  // The baked vertices are copies and the shared look has its own references, so nothing kept by
  // the land depends on the prototypes any more.
  release_prototypes();
}
