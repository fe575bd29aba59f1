/*
 * Describes a light as a scene object, turns it into the record the device wrapper needs, and
 * stores and restores it as chunks. Save nests the output of Save_Q3D in one persistence chunk and
 * writes the transform in a second; Load walks those chunks and calls Load_Q3D once the reader
 * stands inside the light chunk. Both sides use the same fixed byte offsets, so a layout change
 * must be made in each. Two fields carry a dependent value: the far attenuation end is also the
 * bounding radius, and the spot angle has a stored cosine.
 */
#include "engine/core/light.h"

#include <algorithm>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"
#include "platform/kernel/byte_order.h"

namespace {

// Get_Factory hands out the address of this one object for every light, so it needs static
// lifetime.
const SimplePersistFactoryClass<LightClass, LightClass::PERSIST_FACTORY_ID> LightPersistFactory;

// The sizes are sums of the fields: 4 + 4 + 3 * 4 + 4 bytes of light info, five floats of spot
// info, two floats per attenuation range. They also size the stack buffers that Read_Exact fills.
constexpr uint32_t LIGHT_INFO_SIZE = 24;
constexpr uint32_t SPOT_INFO_SIZE = 20;
constexpr uint32_t ATTENUATION_SIZE = 8;

// The clamp comes first because converting a float that does not fit a uint8_t is undefined. The
// cast truncates: 0.5 becomes 127, which reads back as about 0.498.
uint8_t Color_Byte(float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f); }

Vector3 Color_Of(const uint8_t* rgb) { return Vector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f); }

// Reads exactly `size` bytes of the open chunk; anything else is refused with a report.
bool Read_Exact(ChunkReaderClass& reader, uint8_t* buffer, uint32_t size, const char* what) {
  // A shorter chunk is refused before the buffer is touched. A longer one passes, with only its
  // first `size` bytes read.
  const uint32_t length = reader.Cur_Chunk_Length();
  if (length < size || reader.Read(buffer, size) != size) {
    DEBUG_WARN("light", "%s of %u bytes refused (%u expected)", what, length, size);
    return false;
  }
  return true;
}

}  // namespace

LightClass::LightClass(LightType type) : Type(type) {
  if (type == DIRECTIONAL) Set_Always_Visible(true);
}

// Copy_Light_Fields leaves Type out, so the initializer list sets it here and operator= sets it by
// hand.
LightClass::LightClass(const LightClass& src) : RenderObjClass(), Type(src.Type) {
  Copy_Light_Fields(src);
  // The base flags of the copy are a new object's, with a directional light always visible.
  if (Type == DIRECTIONAL) Set_Always_Visible(true);
}

LightClass& LightClass::operator=(const LightClass& that) {
  if (this == &that) return *this;
  RenderObjClass::operator=(that);
  Type = that.Type;
  Copy_Light_Fields(that);
  return *this;
}

// Shared by the copy constructor and operator=; a new field that is not added here is lost by
// both. The cosine is copied with its angle, not worked out again.
void LightClass::Copy_Light_Fields(const LightClass& src) {
  Flags = src.Flags;
  CastShadows = src.CastShadows;
  Intensity = src.Intensity;
  Ambient = src.Ambient;
  Diffuse = src.Diffuse;
  Specular = src.Specular;
  NearAttenStart = src.NearAttenStart;
  NearAttenEnd = src.NearAttenEnd;
  FarAttenStart = src.FarAttenStart;
  FarAttenEnd = src.FarAttenEnd;
  SpotAngle = src.SpotAngle;
  SpotAngleCos = src.SpotAngleCos;
  SpotExponent = src.SpotExponent;
  SpotDirection = src.SpotDirection;
}

// The base class is told first and the light registered second; Notify_Removed undoes the two
// steps in reverse. With a null scene only the base class call is made.
void LightClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  if (scene) scene->Register(this, SceneClass::LIGHT);
}

void LightClass::Notify_Removed(SceneClass* scene) {
  if (scene) scene->Unregister(this, SceneClass::LIGHT);
  RenderObjClass::Notify_Removed(scene);
}

void LightClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const { sphere = SphereClass({0, 0, 0}, FarAttenEnd); }

// The second vector is the half-size: a far end of 100 gives a box from -100 to 100 on each axis,
// which just encloses the bounding sphere.
void LightClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass({0, 0, 0}, {FarAttenEnd, FarAttenEnd, FarAttenEnd});
}

// Takes the cosine as the sine of the shifted angle and stores it for the cone test of the
// lighting environment. Writing SpotAngle without this step would leave the two out of agreement.
void LightClass::Set_Spot_Angle(float angle) {
  SpotAngle = angle;
  SpotAngleCos = QFMath::Fast_Sin(angle + QFMath::FAST_COS_OFFSET);
}

DX8LightDescClass LightClass::Get_Device_Description() const {
  DX8LightDescClass d;
  // Any type other than directional or spot is described as a point light.
  d.Type = Type == DIRECTIONAL ? DX8LightDescClass::DIRECTIONAL
           : Type == SPOT      ? DX8LightDescClass::SPOT
                               : DX8LightDescClass::POINT;
  d.Diffuse = Diffuse;
  d.Specular = Specular;
  d.Ambient = Ambient;
  d.Intensity = Intensity;
  const Matrix3x4& m = Get_Transform();
  d.Position = m.Get_Translation();
  // The direction the light shines in, in world space.
  d.SpotDirection = Type == DIRECTIONAL ? m.Get_Z_Vector() : m.Rotate_Vector(SpotDirection);
  // Of the four attenuation distances only the near start and the far end go into the record.
  d.NearAttenStart = NearAttenStart;
  d.FarAttenEnd = FarAttenEnd;
  d.SpotExponent = SpotExponent;
  d.SpotAngle = SpotAngle;
  return d;
}

// ---------------------------------------------------------------------------------------------
// The light chunk.

int LightClass::Load_Q3D(ChunkReaderClass& reader) {
  // The first sub-chunk is the light info, whatever its id.
  if (!reader.Open_Chunk()) {
    DEBUG_WARN("light", "light chunk without its info");
    return 1;
  }
  uint8_t info[LIGHT_INFO_SIZE];
  // The result is kept until the chunk is closed, so the early return leaves the reader at the
  // level where the caller expects it.
  const bool have_info = Read_Exact(reader, info, LIGHT_INFO_SIZE, "light info");
  reader.Close_Chunk();
  if (!have_info) return 1;

  // The low byte selects the type and bit 0x100 the shadows: 0x103 is a spot light that casts
  // shadows. An unknown low byte leaves Type as it was.
  const uint32_t attributes = bytes::Get_LE32(info);
  switch (attributes & 0xFF) {
    case 1: Type = POINT; break;
    case 2: Type = DIRECTIONAL; break;
    case 3: Type = SPOT; break;
    default: break;
  }
  // The constructor saw only the type it was given, so a light that becomes directional here has
  // to be marked now.
  if (Type == DIRECTIONAL) Set_Always_Visible(true);
  CastShadows = (attributes & ATTRIBUTE_CAST_SHADOWS) != 0;
  Ambient = Color_Of(info + 8);
  Diffuse = Color_Of(info + 12);
  Specular = Color_Of(info + 16);
  Intensity = bytes::Get_LE_Float(info + 20);

  // The remaining sub-chunks are optional and may come in any order. One that is too short is
  // reported and its fields keep their values, but the result is still 0; unknown ids are skipped.
  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case CHUNK_SPOT_LIGHT_INFO: {
        uint8_t b[SPOT_INFO_SIZE];
        if (Read_Exact(reader, b, SPOT_INFO_SIZE, "spot info")) {
          SpotDirection = Vector3(bytes::Get_LE_Float(b), bytes::Get_LE_Float(b + 4), bytes::Get_LE_Float(b + 8));
          Set_Spot_Angle(bytes::Get_LE_Float(b + 12));
          SpotExponent = bytes::Get_LE_Float(b + 16);
        }
        break;
      }
      case CHUNK_NEAR_ATTENUATION: {
        uint8_t b[ATTENUATION_SIZE];
        if (Read_Exact(reader, b, ATTENUATION_SIZE, "near attenuation")) {
          NearAttenStart = bytes::Get_LE_Float(b);
          NearAttenEnd = bytes::Get_LE_Float(b + 4);
        }
        break;
      }
      case CHUNK_FAR_ATTENUATION: {
        uint8_t b[ATTENUATION_SIZE];
        if (Read_Exact(reader, b, ATTENUATION_SIZE, "far attenuation")) {
          FarAttenStart = bytes::Get_LE_Float(b);
          FarAttenEnd = bytes::Get_LE_Float(b + 4);
          // The presence of this chunk is what switches far attenuation on; no separate flag is
          // stored.
          Enable_Far_Attenuation(true);
          // The far end just read is the bounding radius, so cached bounds are out of date.
          Invalidate_Cached_Bounding_Volumes();
        }
        break;
      }
      default: break;
    }
    reader.Close_Chunk();
  }
  return 0;
}

int LightClass::Save_Q3D(ChunkWriterClass& writer) const {
  // Zero filling gives the reserved word and the pad byte after each colour a defined value.
  uint8_t info[LIGHT_INFO_SIZE] = {};
  // Type + 1 is the inverse of the switch in Load_Q3D: SPOT is 2 here and 3 in the chunk.
  bytes::Put_LE32(info, uint32_t(Type + 1) | (CastShadows ? ATTRIBUTE_CAST_SHADOWS : 0u));
  const Vector3* colors[3] = {&Ambient, &Diffuse, &Specular};
  for (int i = 0; i < 3; ++i) {
    info[8 + 4 * i] = Color_Byte(colors[i]->x);
    info[9 + 4 * i] = Color_Byte(colors[i]->y);
    info[10 + 4 * i] = Color_Byte(colors[i]->z);
  }
  bytes::Put_LE_Float(info + 20, Intensity);

  bool ok = writer.Begin_Chunk(CHUNK_LIGHT);
  ok = ok && writer.Begin_Chunk(CHUNK_LIGHT_INFO) && writer.Write(info, LIGHT_INFO_SIZE) == LIGHT_INFO_SIZE &&
       writer.End_Chunk();
  if (ok && Type == SPOT) {
    uint8_t b[SPOT_INFO_SIZE];
    bytes::Put_LE_Float(b, SpotDirection.x);
    bytes::Put_LE_Float(b + 4, SpotDirection.y);
    bytes::Put_LE_Float(b + 8, SpotDirection.z);
    bytes::Put_LE_Float(b + 12, SpotAngle);
    bytes::Put_LE_Float(b + 16, SpotExponent);
    ok = writer.Begin_Chunk(CHUNK_SPOT_LIGHT_INFO) && writer.Write(b, SPOT_INFO_SIZE) == SPOT_INFO_SIZE &&
         writer.End_Chunk();
  }
  // Written only while far attenuation is on, because loading this chunk would turn it on.
  if (ok && Get_Far_Attenuation_Enabled()) {
    uint8_t b[ATTENUATION_SIZE];
    bytes::Put_LE_Float(b, FarAttenStart);
    bytes::Put_LE_Float(b + 4, FarAttenEnd);
    ok = writer.Begin_Chunk(CHUNK_FAR_ATTENUATION) && writer.Write(b, ATTENUATION_SIZE) == ATTENUATION_SIZE &&
         writer.End_Chunk();
  }
  // End_Chunk stands on the left so that it is called even after an earlier failure, which `ok`
  // still carries into the result.
  ok = writer.End_Chunk() && ok;
  return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Persistence.

const PersistFactoryClass* LightClass::Get_Factory() const { return &LightPersistFactory; }

bool LightClass::Save(ChunkWriterClass& writer) {
  Refresh_Transform();
  bool ok = writer.Begin_Chunk(PERSIST_CHUNK_Q3D) && Save_Q3D(writer) == 0;
  ok = writer.End_Chunk() && ok;
  uint8_t matrix[48];
  const Matrix3x4& m = Peek_Transform();
  // Rows follow one another, 16 bytes each: row 2, column 3 lands at byte 44, the last float of
  // the 48.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) bytes::Put_LE_Float(matrix + 16 * r + 4 * c, m[r][c]);
  ok = ok && writer.Begin_Chunk(PERSIST_CHUNK_TRANSFORM) && writer.Begin_Micro_Chunk(0) &&
       writer.Write(matrix, 48) == 48 && writer.End_Micro_Chunk();
  ok = writer.End_Chunk() && ok;
  return ok;
}

bool LightClass::Load(ChunkReaderClass& reader) {
  Matrix3x4 transform;
  bool ok = true;
  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case PERSIST_CHUNK_Q3D:
        if (reader.Open_Chunk()) {
          if (reader.Cur_Chunk_ID() == CHUNK_LIGHT) {
            // Load_Q3D stands left of the && so that it runs even when an earlier chunk has
            // failed. A failure is remembered but does not stop the walk.
            ok = Load_Q3D(reader) == 0 && ok;
          } else {
            DEBUG_WARN("light", "saved light holds chunk 0x%X instead of a light", reader.Cur_Chunk_ID());
            ok = false;
          }
          reader.Close_Chunk();
        }
        break;
      case PERSIST_CHUNK_TRANSFORM:
        while (reader.Open_Micro_Chunk()) {
          if (reader.Cur_Micro_Chunk_ID() == 0) {
            uint8_t b[48];
            if (reader.Cur_Micro_Chunk_Length() != 48 || reader.Read(b, 48) != 48) {
              DEBUG_WARN("light", "saved light transform of %u bytes refused", reader.Cur_Micro_Chunk_Length());
              ok = false;
            } else {
              for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) transform[r][c] = bytes::Get_LE_Float(b + 16 * r + 4 * c);
            }
          }
          reader.Close_Micro_Chunk();
        }
        break;
      default: break;
    }
    reader.Close_Chunk();
  }
  // Applied once after the walk, whether or not it succeeded; without a usable transform chunk the
  // light receives the default-constructed matrix.
  Set_Transform(transform);
  return ok;
}
