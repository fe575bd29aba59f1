#pragma once
// Box objects: collision volumes placed in models, an axis-aligned box (class id 26) or an oriented
// box (class id 27). They answer ray casts, box sweeps and box intersection queries against their
// world box for the collision types they carry, take part in the visibility pass as solid
// occluders, and are drawn as translucent coloured boxes when their collision type shares a bit
// with the display mask (0 at start, so nothing is drawn).
//
// Model chunk 0x0740: one 68-byte record, little-endian: u32 (not read); u32 attributes (bit 0
// oriented, bits 4..10 collision types); 32-byte name; colour bytes r, g, b and one unused; centre
// (3 floats); extent (3 floats, half sizes).
//
// The box module's material and shader exist between device creation and release (Init and
// Shutdown, called through the device layer's hooks); before Init a box neither draws nor takes part
// in the visibility pass.

#include <cstdint>

#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/obbox.h"

class BoxRenderObjClass : public RenderObjClass {
 public:
  static constexpr int NAME_SIZE = 32;
  static constexpr uint32_t RECORD_SIZE = 68;
  static constexpr uint32_t ATTRIBUTE_ORIENTED = 1;

  BoxRenderObjClass();
  // From a box definition record of RECORD_SIZE bytes.
  explicit BoxRenderObjClass(const uint8_t* record);
  BoxRenderObjClass(const BoxRenderObjClass& that);

  const char* Get_Name() const override { return Name; }
  void Set_Name(const char* name) override;
  int Get_Num_Polys() const override { return 12; }
  RenderObjClass* Clone() const override { return nullptr; }
  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& p) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  virtual void Update_Cached_Box() {}

  void Set_Color(const Vector3& color) { Color = color; }
  const Vector3& Get_Color() const { return Color; }
  const Vector3& Get_Local_Center() const { return Center; }
  const Vector3& Get_Local_Extent() const { return Extent; }
  float Get_Opacity() const { return Opacity; }
  void Set_Opacity(float opacity) { Opacity = opacity; }

  static void Init();
  static void Shutdown();
  static bool Is_Initted() { return Initted; }
  static void Set_Box_Display_Mask(uint32_t mask) { DisplayMask = mask; }
  static uint32_t Get_Box_Display_Mask() { return DisplayMask; }
  // The 12 triangles over the 8 unit-cube corners.
  static const uint16_t Triangles[12][3];
  static const Vector3 Corners[8];

 protected:
  bool Types_Match(uint32_t collision_type) const { return (uint32_t(Get_Collision_Type()) & collision_type) != 0; }
  // The world transform the box is drawn with: the translation only (axis-aligned) or all of it.
  virtual Matrix3x4 Draw_Transform() const = 0;
  virtual AlignedBoxClass World_Bounds() const = 0;

  char Name[NAME_SIZE] = {};
  Vector3 Color{1, 1, 1};
  Vector3 Center{0, 0, 0};
  Vector3 Extent{1, 1, 1};
  float Opacity = 0.25f;

 private:
  static bool Initted;
  static uint32_t DisplayMask;
};

class AABoxRenderObjClass : public BoxRenderObjClass {
 public:
  AABoxRenderObjClass() { Update_Cached_Box(); }
  explicit AABoxRenderObjClass(const uint8_t* record) : BoxRenderObjClass(record) { Update_Cached_Box(); }
  AABoxRenderObjClass(const AABoxRenderObjClass& that) = default;

  RenderObjClass* Clone() const override { return new AABoxRenderObjClass(*this); }
  int Class_ID() const override { return CLASSID_AABOX; }
  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;
  void Update_Cached_Box() override;
  const AlignedBoxClass& Get_Box() const { return CachedBox; }

 protected:
  Matrix3x4 Draw_Transform() const override;
  AlignedBoxClass World_Bounds() const override { return CachedBox; }

 private:
  AlignedBoxClass CachedBox;
};

class OBBoxRenderObjClass : public BoxRenderObjClass {
 public:
  OBBoxRenderObjClass() { Update_Cached_Box(); }
  explicit OBBoxRenderObjClass(const uint8_t* record) : BoxRenderObjClass(record) { Update_Cached_Box(); }
  explicit OBBoxRenderObjClass(const OrientedBoxClass& box);
  OBBoxRenderObjClass(const OBBoxRenderObjClass& that) = default;

  RenderObjClass* Clone() const override { return new OBBoxRenderObjClass(*this); }
  int Class_ID() const override { return CLASSID_OBBOX; }
  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;
  void Update_Cached_Box() override;
  const OrientedBoxClass& Get_Box() const { return CachedBox; }

 protected:
  Matrix3x4 Draw_Transform() const override { return Get_Transform(); }
  AlignedBoxClass World_Bounds() const override;

 private:
  OrientedBoxClass CachedBox;
};

class BoxPrototypeClass : public PrototypeClass {
 public:
  explicit BoxPrototypeClass(const uint8_t* record);
  const char* Get_Name() const override { return Name; }
  int Get_Class_ID() const override;
  RenderObjClass* Create() override;

 private:
  uint8_t Record[BoxRenderObjClass::RECORD_SIZE];
  char Name[BoxRenderObjClass::NAME_SIZE];
};

class BoxLoaderClass : public PrototypeLoaderClass {
 public:
  static constexpr uint32_t CHUNK_BOX = 0x0740;
  uint32_t Chunk_Type() const override { return CHUNK_BOX; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern BoxLoaderClass TheBoxLoader;
