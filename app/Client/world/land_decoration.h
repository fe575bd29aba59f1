#pragma once
// Terrain decorations: many copies of a few small prototype models (trees and the like) standing on a
// planet's land, each with an optional ground shadow laid on the slope under it. They come from the
// planet's decoration file "land%04d.dcb" or, when that gives nothing, from a seeded scattering that
// "decoration.ini" describes, and are baked at load time into static buffers, one pair per terrain
// patch and kind (decoration, shadow), so that a visible patch costs two draw calls.
//
// The decoration file, little-endian: magic 0xDEC0DEC0; P (u32) prototype names of 32 bytes each,
// the text up to the first zero byte; D (u32) decorations of 32 bytes each: u8 prototype index, 3
// unused bytes, rotation quaternion x, y, z, w, world x, world y and scale (floats). Every count is
// read against the bytes that remain, a name is always terminated, and a file naming more prototypes
// than an index byte can reach is refused.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class INIClass;
class MeshClass;
class RenderObjClass;

// One placed copy.
struct DecorationRecord {
  int32_t ProtoIndex = 0;
  Matrix3x4 Transform;  // rotation and world position; the position's z is the terrain height there
  float Scale = 1.0f;
};

namespace land_decorations {

constexpr uint32_t FILE_MAGIC = 0xDEC0DEC0u;
constexpr int NAME_FIELD_SIZE = 32;
constexpr int RECORD_SIZE = 32;
// A prototype index is one byte: more names than this cannot be reached.
constexpr uint32_t MAX_FILE_PROTOTYPES = 256;
constexpr uint32_t GENERATION_SEED = 4357;
// Placement draws tried for one copy before it is skipped (a land under the sea everywhere).
constexpr int MAX_PLACEMENT_TRIES = 1000;
// The vertices, and the indices, one patch can hold of one kind (16-bit indices and buffer counts).
constexpr int MAX_PATCH_VERTICES = 0xFFFF;
constexpr uint32_t BAKED_FVF = 0x112;  // position, normal, one coordinate pair
constexpr float SHADOW_LIFT = 3.0f;     // along the terrain normal

// The baked vertex (32 bytes).
struct BakedVertex {
  Vector3 Position;
  Vector3 Normal;
  float U = 0.0f, V = 0.0f;
};
static_assert(sizeof(BakedVertex) == 32);

// One decoration as the file stores it.
struct FileRecord {
  uint8_t ProtoIndex = 0;
  Quaternion Rotation;
  float X = 0.0f, Y = 0.0f, Scale = 1.0f;
};

enum class ParseResult {
  NOT_DECORATIONS,   // no magic: nothing was read
  TOO_MANY_NAMES,    // refused: more names than an index can reach
  SHORT_NAMES,       // the names ended early: the names read are kept, no decorations
  SHORT_RECORDS,     // the decorations ended early: what was read is kept
  COMPLETE,
};
// Reads a decoration file's bytes, appending to `names` and `records`.
ParseResult Parse_Decoration_File(const uint8_t* data, size_t size, std::vector<std::string>& names,
                                  std::vector<FileRecord>& records);
// The bytes of a decoration file (the counts are those of the lists).
std::vector<uint8_t> Write_Decoration_File(const std::vector<std::string>& names,
                                           const std::vector<FileRecord>& records);

// The records of a file's decorations on a terrain: an index not below the name count becomes 0, the
// rotation comes from the quaternion, the position is (x, y, terrain height there).
std::vector<DecorationRecord> Place_File_Records(const std::vector<FileRecord>& records, size_t name_count,
                                                 const std::function<float(float x, float y)>& height_at);

// The "decoration.ini" section of one land.
struct GenerationSettings {
  int NumDecos = 0;
  float MinScale = 1.0f;
  float MaxScale = 2.0f;
  std::vector<std::string> Names;
};
GenerationSettings Read_Generation_Settings(INIClass& ini, int land_number);

// The seeded scattering: per copy the prototype, the scale, the place (drawn again while it lies at
// or below the sea, at most MAX_PLACEMENT_TRIES times, else the copy is skipped) and the heading.
// `point_at` is the height field's surface point for unit coordinates (u, v).
std::vector<DecorationRecord> Generate_Records(const GenerationSettings& settings,
                                               const std::function<Vector3(float u, float v)>& point_at,
                                               bool has_sea, float sea_level);

// Which mesh of a prototype to find: the decoration (name holds ".D" or ".d") or its shadow (".S"
// or ".s").
enum class MeshKind { DECORATION, SHADOW };
// The first mesh of the kind in the object, its sub-objects searched depth first; a reference is
// added. Null when there is none.
MeshClass* Find_Decoration_Mesh(RenderObjClass* object, MeshKind kind);

// Appends the mesh's vertices, scaled by `scale` and moved by `transform`, and its triangles with
// `base` added to each index. Returns the largest triangle index before the base (0 without
// triangles).
int Append_Decoration_Mesh(MeshClass* mesh, std::vector<BakedVertex>& vertices, std::vector<uint16_t>& indices,
                           uint16_t base, const Matrix3x4& transform, float scale);

// The transform of a copy's shadow: moved 3 units along the terrain normal N and turned so that the
// copy's up axis lies on N.
Matrix3x4 Shadow_Transform(const Matrix3x4& transform, const Vector3& normal);

}  // namespace land_decorations
