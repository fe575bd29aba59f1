/*
 * Places a unit cube by centre and half size and uses it for queries, drawing and the visibility
 * pass. A chunk record is loaded into a prototype, whose attribute word picks the axis-aligned or
 * the oriented class each time an object is created. Moving a box refreshes its cached world box,
 * and the collision queries read that cache, not the transform. The two draw paths instead build
 * corners in model space and hand over a transform. Init has to run before either path emits
 * triangles, while the collision queries do not depend on it.
 */
#include "engine/core/boxobj.h"

#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/nullobj.h"
#include "engine/core/rinfo.h"
#include "engine/core/simple_draw.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/castresult.h"
#include "engine/math/colltest.h"
#include "engine/math/matrix4.h"
#include "platform/kernel/byte_order.h"

BoxLoaderClass TheBoxLoader;
bool BoxRenderObjClass::Initted = false;
uint32_t BoxRenderObjClass::DisplayMask = 0;

namespace {
SimpleMaterialClass* BoxMaterial = nullptr;
constexpr uint32_t BOX_SHADER = ShaderBits::PRESET_ALPHA_UNTEXTURED;

Vector3 Read_Vector(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}
}  // namespace

// Corners 0 to 3 form the +z face and 4 to 7 repeat them in the same order at -z, so corner i + 4
// lies directly below corner i. The triangle table depends on this order.
const Vector3 BoxRenderObjClass::Corners[8] = {{1, 1, 1},   {-1, 1, 1},   {-1, -1, 1},  {1, -1, 1},
                                               {1, 1, -1},  {-1, 1, -1},  {-1, -1, -1}, {1, -1, -1}};
// Two triangles per face, each wound counterclockwise seen from outside. For example 0, 1, 2 runs
// (1,1,1), (-1,1,1), (-1,-1,1), whose edge cross product points along +z. Keep the winding when
// editing the table.
const uint16_t BoxRenderObjClass::Triangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 7, 6}, {4, 6, 5}, {0, 3, 7}, {0, 7, 4},
                                                      {1, 5, 6}, {1, 6, 2}, {4, 5, 1}, {4, 1, 0}, {3, 2, 6}, {3, 6, 7}};

BoxRenderObjClass::BoxRenderObjClass() = default;

// The record must hold RECORD_SIZE bytes, as nothing here checks its length. The cached world box
// is not filled here: a virtual call from this constructor would not reach the derived class, so
// the derived constructors call Update_Cached_Box themselves.
BoxRenderObjClass::BoxRenderObjClass(const uint8_t* record) {
  const uint32_t attributes = bytes::Get_LE32(record + 4);
  Copy_Record_Name(Name, NAME_SIZE, record + 8, 32);
  Color = Vector3(record[40] / 255.0f, record[41] / 255.0f, record[42] / 255.0f);
  Center = Read_Vector(record + 44);
  Extent = Read_Vector(record + 56);
  // The seven type bits move up by one and bit 0 is always set. Attributes 0x31 give (0x31 >> 4) &
  // 0x7F = 3, hence collision type 3 * 2 + 1 = 7; with no type bits set the result is 1.
  Set_Collision_Type(int(((attributes >> 4) & 0x7F) * 2 + 1));
}

BoxRenderObjClass::BoxRenderObjClass(const BoxRenderObjClass& that)
    : RenderObjClass(that), Color(that.Color), Center(that.Center), Extent(that.Extent) {
  std::memcpy(Name, that.Name, sizeof Name);
}

void BoxRenderObjClass::Set_Name(const char* name) {
  // A null name is stored as an empty one, since strlen must not receive null.
  const char* n = name ? name : "";
  Copy_Record_Name(Name, NAME_SIZE, reinterpret_cast<const uint8_t*>(n), int(std::strlen(n)));
}

// The base class stores the transform first because Update_Cached_Box reads it back through
// Get_Transform. The virtual call then rebuilds the box of the derived class.
void BoxRenderObjClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  Update_Cached_Box();
}

void BoxRenderObjClass::Set_Position(const Vector3& p) {
  RenderObjClass::Set_Position(p);
  Update_Cached_Box();
}

void BoxRenderObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  // The length of the half-size vector is the distance from the centre to a corner, so the sphere
  // encloses the box: half sizes (1, 2, 2) give radius 3.
  sphere = SphereClass(Center, Extent.Length());
}

void BoxRenderObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const { box = AlignedBoxClass(Center, Extent); }

void BoxRenderObjClass::Init() {
  // A repeated Init keeps the existing material instead of allocating a second one.
  if (BoxMaterial == nullptr) {
    BoxMaterial = new SimpleMaterialClass;
    BoxMaterial->Emissive = Vector3(1, 1, 1);
    BoxMaterial->Opacity = 1.0f;
  }
  Initted = true;
}

// Clearing the pointer after the release makes a second Shutdown harmless and lets a later Init
// create a new material.
void BoxRenderObjClass::Shutdown() {
  if (BoxMaterial) BoxMaterial->Release_Ref();
  BoxMaterial = nullptr;
  Initted = false;
}

void BoxRenderObjClass::Render(RenderContextClass& /*context*/) {
  // DisplayMask selects by collision type: a box of type 7 is drawn with mask 2 but not with mask
  // 8.
  if (!Initted || (uint32_t(Get_Collision_Type()) & DisplayMask) == 0) return;
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Draw_Transform()));
  SimpleVertex v[8];
  const uint32_t color = Color_To_ARGB(Color, Opacity);
  for (int i = 0; i < 8; ++i) {
    const Vector3& c = Corners[i];
    v[i].Position = Vector3(Center.x + c.x * Extent.x, Center.y + c.y * Extent.y, Center.z + c.z * Extent.z);
    // 0.57735026 is 1/sqrt(3), which brings the corner vector (±1, ±1, ±1) to unit length.
    v[i].Normal = c * 0.57735026f;
    v[i].Diffuse = color;
  }
  DX8Wrapper::Set_Material(BoxMaterial);
  DX8Wrapper::Set_Shader(BOX_SHADER);
  DX8Wrapper::Set_Texture(0, nullptr);
  Draw_Simple_Triangles(v, 8, &Triangles[0][0], 12, false);
}

void BoxRenderObjClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  if (context.Kind != SpecialRenderContextClass::VIS_RENDER || context.Server == nullptr) return;
  // The model transform is handed over even when the box is not initialised; only the triangles
  // depend on Initted.
  if (VisRasterizer.Set_Model_Transform) VisRasterizer.Set_Model_Transform(context.Server, Draw_Transform());
  if (!Initted || VisRasterizer.Render_Triangles == nullptr) return;
  Vector3 v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = Vector3(Center.x + Corners[i].x * Extent.x, Center.y + Corners[i].y * Extent.y,
                   Center.z + Corners[i].z * Extent.z);
  // The vertices are in model space and rely on the transform set above, while the bounds passed
  // with them are in world space.
  VisRasterizer.Render_Triangles(context.Server, v, 8, &Triangles[0][0], 12, World_Bounds());
}

// ---------------------------------------------------------------- axis-aligned

void AABoxRenderObjClass::Update_Cached_Box() {
  // Only the translation counts, so the centre offset is added unrotated and the box stays aligned
  // to the world axes however the object is turned.
  CachedBox = AlignedBoxClass(Get_Transform().Get_Translation() + Center, Extent);
}

// Drops the rotation so that the drawn box coincides with CachedBox.
Matrix3x4 AABoxRenderObjClass::Draw_Transform() const {
  Matrix3x4 m;
  m.Set_Translation(Get_Transform().Get_Translation());
  return m;
}

bool AABoxRenderObjClass::Cast_Ray(RayCastTestClass& test) {
  // Rays skip boxes hidden by animation, whereas the sweeps and intersection tests below do not
  // look at that state. A result already marked StartInside ends the test before any geometry is
  // compared.
  if (!Types_Match(test.CollisionType) || Is_Hidden_By_Animation() || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Ray, CachedBox, *test.Result)) return false;
  // Set only after a hit, so a miss leaves the object recorded by an earlier test in place.
  test.CollidedObject = this;
  return true;
}

bool AABoxRenderObjClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (!Types_Match(test.CollisionType) || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Box, test.Move, CachedBox, *test.Result)) return false;
  test.CollidedObject = this;
  return true;
}

bool AABoxRenderObjClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (!Types_Match(test.CollisionType) || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Box, test.Move, CachedBox, Vector3(0, 0, 0), *test.Result)) return false;
  test.CollidedObject = this;
  return true;
}

bool AABoxRenderObjClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  return Types_Match(test.CollisionType) && CollisionTests::Intersection_Test(CachedBox, test.Box);
}

bool AABoxRenderObjClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  return Types_Match(test.CollisionType) && CollisionTests::Intersection_Test(CachedBox, test.Box);
}

// ---------------------------------------------------------------- oriented

OBBoxRenderObjClass::OBBoxRenderObjClass(const OrientedBoxClass& box) {
  // The box centre goes into the transform and the local centre stays zero; otherwise the offset
  // would be applied twice. Set_Transform also fills the cached box.
  Center = Vector3(0, 0, 0);
  Extent = box.Extent;
  Set_Transform(Matrix3x4(box.Basis, box.Center));
}

void OBBoxRenderObjClass::Update_Cached_Box() {
  const Matrix3x4& m = Get_Transform();
  // Here the local centre goes through the full transform, so an off-centre box swings around the
  // object's origin as it rotates.
  CachedBox.Center = m * Center;
  CachedBox.Extent = Extent;
  CachedBox.Basis = Matrix3(m);
}

AlignedBoxClass OBBoxRenderObjClass::World_Bounds() const {
  Vector3 e;
  for (int r = 0; r < 3; ++r) {
    float sum = 0;
    for (int c = 0; c < 3; ++c) sum += std::fabs(CachedBox.Basis[r][c]) * CachedBox.Extent[c];
    e[r] = sum;
  }
  return AlignedBoxClass(CachedBox.Center, e);
}

bool OBBoxRenderObjClass::Cast_Ray(RayCastTestClass& test) {
  if (!Types_Match(test.CollisionType) || Is_Hidden_By_Animation() || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Ray, CachedBox, *test.Result)) return false;
  test.CollidedObject = this;
  return true;
}

bool OBBoxRenderObjClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (!Types_Match(test.CollisionType) || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Box, test.Move, CachedBox, Vector3(0, 0, 0), *test.Result)) return false;
  test.CollidedObject = this;
  return true;
}

bool OBBoxRenderObjClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (!Types_Match(test.CollisionType) || test.Result->StartInside) return false;
  if (!CollisionTests::Collide(test.Box, test.Move, CachedBox, Vector3(0, 0, 0), *test.Result)) return false;
  test.CollidedObject = this;
  return true;
}

bool OBBoxRenderObjClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  return Types_Match(test.CollisionType) && CollisionTests::Intersection_Test(CachedBox, test.Box);
}

bool OBBoxRenderObjClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  return Types_Match(test.CollisionType) && CollisionTests::Intersection_Test(CachedBox, test.Box);
}

// ---------------------------------------------------------------- prototype and loader

BoxPrototypeClass::BoxPrototypeClass(const uint8_t* record) {
  // The raw record is kept whole because every Create builds its object from it again.
  std::memcpy(Record, record, sizeof Record);
  Copy_Record_Name(Name, int(sizeof Name), Record + 8, 32);
}

// Adds the orientation bit to the axis-aligned id, so it relies on the oriented id being the next
// number. Create tests the same bit, which keeps the reported id and the created class in step.
int BoxPrototypeClass::Get_Class_ID() const {
  return RenderObjClass::CLASSID_AABOX + int(bytes::Get_LE32(Record + 4) & BoxRenderObjClass::ATTRIBUTE_ORIENTED);
}

RenderObjClass* BoxPrototypeClass::Create() {
  if (bytes::Get_LE32(Record + 4) & BoxRenderObjClass::ATTRIBUTE_ORIENTED) return new OBBoxRenderObjClass(Record);
  return new AABoxRenderObjClass(Record);
}

PrototypeClass* BoxLoaderClass::Load(ChunkReaderClass& reader) const {
  uint8_t record[BoxRenderObjClass::RECORD_SIZE];
  // A short chunk yields a warning and no prototype, so a partly filled record is never parsed.
  if (reader.Read(record, sizeof record) != sizeof record) {
    DEBUG_WARN("assets", "box chunk of %u bytes is shorter than its %u-byte record", reader.Cur_Chunk_Length(),
               BoxRenderObjClass::RECORD_SIZE);
    return nullptr;
  }
  return new BoxPrototypeClass(record);
}
