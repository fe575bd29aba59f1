// Box objects: records read from model files, world boxes under transforms, collision queries by
// collision type, drawing only with a matching display mask after the module is initialised.

#include <gtest/gtest.h>

#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/math/castresult.h"

using assettest::MemFactory;
using assettest::Q3DWriter;

namespace {

// Loads one box chunk and creates the box.
BoxRenderObjClass* Make_Box(uint32_t attributes, Vector3 center = {0, 0, 0}, Vector3 extent = {1, 1, 1}) {
  // The factory and the manager live only inside this function, so the box has to survive the
  // prototype it came from. The caller owns it, and gets null if the creation failed.
  MemFactory factory;
  Q3DWriter w;
  const uint8_t rgb[3] = {255, 128, 0};
  w.Box("box", attributes, rgb, center, extent);
  factory.Files["b.q3d"] = w.Data();
  QF3DAssetManager manager;
  EXPECT_TRUE(manager.Load_3D_Assets("b.q3d"));
  return static_cast<BoxRenderObjClass*>(manager.Create_Render_Obj("box"));
}

bool Ray_Hits(BoxRenderObjClass* box, uint32_t types, Vector3 from, Vector3 to) {
  CastResult result;
  // A fresh result for each ray, so that an earlier hit cannot limit how far the next one reaches.
  RayCastTestClass test(LineSegmentClass(from, to), &result, types);
  // Both must agree: the cast reports a hit, and the test names this box as the object that was
  // struck.
  return box->Cast_Ray(test) && test.CollidedObject == box;
}

}  // namespace

TEST(BoxObject, RecordFieldsAndKinds) {
  coretest::Ensure_Math();
  // The types start at bit 4: 0x20 >> 4 is 2, and the object stores it as 2 * 2 + 1 = 5. Bit 0 is
  // clear, which makes the box axis-aligned.
  BoxRenderObjClass* aa = Make_Box(0x20, Vector3(1, 2, 3), Vector3(0.5f, 1, 2));
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->Class_ID(), RenderObjClass::CLASSID_AABOX);
  EXPECT_STREQ(aa->Get_Name(), "box");
  EXPECT_EQ(aa->Get_Collision_Type(), 0x2 * 2 + 1);  // bit 1 of the types, bit 0 always
  EXPECT_NEAR(aa->Get_Color().y, 128 / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(aa->Get_Opacity(), 0.25f);
  EXPECT_EQ(aa->Get_Num_Polys(), 12);
  SphereClass s;
  aa->Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Center, Vector3(1, 2, 3));
  // The extent is a half size, so its length reaches from the centre to a corner: sqrt(0.25 + 1 +
  // 4), about 2.29.
  EXPECT_FLOAT_EQ(s.Radius, Vector3(0.5f, 1, 2).Length());
  aa->Set_Name(std::string(40, 'n').c_str());
  // Names are cut to 31 characters, which leaves room for the terminator in a field of 32.
  EXPECT_EQ(std::string(aa->Get_Name()), std::string(31, 'n'));
  RenderObjClass* clone = aa->Clone();
  EXPECT_EQ(clone->Class_ID(), RenderObjClass::CLASSID_AABOX);
  EXPECT_STREQ(clone->Get_Name(), aa->Get_Name());
  clone->Release_Ref();
  aa->Release_Ref();

  // The same collision type as before with bit 0 added, which alone turns it into an oriented box.
  BoxRenderObjClass* ob = Make_Box(0x21);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->Class_ID(), RenderObjClass::CLASSID_OBBOX);
  ob->Release_Ref();
}

TEST(BoxObject, AnAxisAlignedBoxIgnoresRotationAnOrientedOneFollowsIt) {
  coretest::Ensure_Math();
  Matrix3x4 m;
  // An eighth of a turn, 45 degrees, where a unit square reaches furthest beyond its unrotated
  // outline.
  m.Rotate_Z(0.78539816f);
  m.Set_Translation(Vector3(10, 0, 0));
  auto* aa = static_cast<AABoxRenderObjClass*>(Make_Box(0x10, Vector3(1, 0, 0), Vector3(1, 1, 1)));
  aa->Set_Transform(m);
  // Only the translation is applied to the centre: 1 + 10 = 11. With the rotation it would lie at
  // x = 10.707, as it does for the oriented box below.
  EXPECT_EQ(aa->Get_Box().Center, Vector3(11, 0, 0));
  EXPECT_EQ(aa->Get_Box().Extent, Vector3(1, 1, 1));
  auto* ob = static_cast<OBBoxRenderObjClass*>(Make_Box(0x11, Vector3(1, 0, 0), Vector3(1, 1, 1)));
  ob->Set_Transform(m);
  EXPECT_NEAR(ob->Get_Box().Center.x, 10.70710678f, 1e-5f);
  EXPECT_NEAR(ob->Get_Box().Center.y, 0.70710678f, 1e-5f);
  // A ray along x at y = 1.9 passes above the unrotated axis-aligned box (y up to 1) and through
  // the turned one (its corner reaches y = 2.12).
  EXPECT_FALSE(Ray_Hits(aa, 0xFF, Vector3(5, 1.9f, 0), Vector3(15, 1.9f, 0)));
  EXPECT_TRUE(Ray_Hits(ob, 0xFF, Vector3(5, 1.9f, 0), Vector3(15, 1.9f, 0)));
  // The same ray lowered to y = 0.9 is inside the box's half size of 1, so the miss above was due
  // to height alone.
  EXPECT_TRUE(Ray_Hits(aa, 0xFF, Vector3(5, 0.9f, 0), Vector3(15, 0.9f, 0)));
  aa->Release_Ref();
  ob->Release_Ref();
}

TEST(BoxObject, QueriesAnswerOnlyForSharedCollisionTypes) {
  coretest::Ensure_Math();
  BoxRenderObjClass* plain = Make_Box(0x00);  // collision type 1
  BoxRenderObjClass* typed = Make_Box(0x40);  // bit 2 of the types: 0x9
  const Vector3 a(-5, 0, 0), b(5, 0, 0);
  // A query is answered when its types and the box's share a bit: 0x1 & 0x1 hits, 0x1 & 0x8 does
  // not, and 0x9 & 0x8 does.
  EXPECT_TRUE(Ray_Hits(plain, 0x1, a, b));
  EXPECT_FALSE(Ray_Hits(plain, 0x8, a, b));
  EXPECT_TRUE(Ray_Hits(typed, 0x8, a, b));
  // Hidden by animation: rays miss, sweeps still hit.
  typed->Set_Hidden_By_Animation(true);
  EXPECT_FALSE(Ray_Hits(typed, 0x8, a, b));
  CastResult result;
  // The moving box starts at x = -5 with half size 0.5 and travels 10, so its front meets the face
  // at x = -1 after 3.5.
  AlignedBoxSweepTestClass sweep(AlignedBoxClass(Vector3(-5, 0, 0), Vector3(0.5f, 0.5f, 0.5f)), Vector3(10, 0, 0),
                                 &result, 0x8);
  EXPECT_TRUE(typed->Cast_AABox(sweep));
  EXPECT_EQ(sweep.CollidedObject, typed);
  // This box spans x from 0.7 to 1.7 and so overlaps the typed one, which ends at 1.
  AlignedBoxIntersectionTestClass overlap(AlignedBoxClass(Vector3(1.2f, 0, 0), Vector3(0.5f, 0.5f, 0.5f)), 0x8);
  EXPECT_TRUE(typed->Intersect_AABox(overlap));
  // The geometry stays the same and only the type changes. 0x2 shares no bit with 0x9, so the
  // overlap is not even considered.
  overlap.CollisionType = 0x2;
  EXPECT_FALSE(typed->Intersect_AABox(overlap));
  plain->Release_Ref();
  typed->Release_Ref();
}

class BoxDrawing : public coretest::RecordingEngine {};

TEST_F(BoxDrawing, DrawsOnlyWhenInitialisedAndTheMaskMatches) {
  BoxRenderObjClass* box = Make_Box(0x00);
  CameraClass camera;
  RenderContextClass context(camera);
  // The count is cumulative over the test, so the final 1 means that the first two renders drew
  // nothing.
  auto draws = [] { return coretest::Calls("DrawIndexedPrimitive").size(); };
  // The matching mask is set before Shutdown, so that only the missing initialisation can keep the
  // first render from drawing.
  BoxRenderObjClass::Set_Box_Display_Mask(0x1);
  BoxRenderObjClass::Shutdown();
  box->Render(context);
  EXPECT_EQ(draws(), 0u);
  BoxRenderObjClass::Init();
  // The box has collision type 1, which shares no bit with 0x8, so it stays undrawn although the
  // module is ready.
  BoxRenderObjClass::Set_Box_Display_Mask(0x8);
  box->Render(context);
  EXPECT_EQ(draws(), 0u);
  BoxRenderObjClass::Set_Box_Display_Mask(0x1);
  box->Render(context);
  EXPECT_EQ(draws(), 1u);
  // The mask and the initialised state are static, so both are put back for the tests that follow.
  BoxRenderObjClass::Set_Box_Display_Mask(0);
  BoxRenderObjClass::Shutdown();
  box->Release_Ref();
}
