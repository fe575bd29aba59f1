/*
 * Checks a render object that stands in for another one. With no object set, the proxy answers
 * with fixed defaults; with one set, it passes calls on and holds one reference to it. Drawing
 * lends the proxy's transform to the shared model, so several proxies can show one model at
 * different places. Rendering either draws at once or queues the proxy, depending on its sort
 * level and the global static sorting switch, and a chain of proxies may never lead back to
 * itself.
 */
#include "app/Client/world/proxy_robj.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/sortlist.h"
#include "tests/support/report_capture.h"
#include "world_fakes.h"

using namespace worldtest;

TEST(ProxyRObj, WithoutAnObjectItDrawsNothingAndAnswersAsAUnitSphere) {
  ProxyRObj* proxy = new ProxyRObj();
  CameraClass camera;
  RenderContextClass context(camera);
  proxy->Render(context);
  EXPECT_EQ(proxy->Class_ID(), 0x10002);
  EXPECT_STREQ(proxy->Get_Name(), "Proxy");
  EXPECT_EQ(proxy->Get_Num_Polys(), 0);
  SphereClass sphere;
  proxy->Get_Local_Bounding_Sphere(sphere);
  EXPECT_EQ(sphere.Radius, 1.0f);
  EXPECT_EQ(sphere.Center.x, 0.0f);
  AlignedBoxClass box;
  proxy->Get_Local_Bounding_Box(box);
  EXPECT_EQ(box.Extent.x, 1.0f);
  EXPECT_EQ(box.Extent.z, 1.0f);
  EXPECT_EQ(proxy->Get_LOD_Count(), 1);
  EXPECT_EQ(proxy->Get_LOD_Level(), 0);
  EXPECT_EQ(proxy->Get_Cost(), 0.000001f);
  // The largest float, so an object without detail levels still has a defined value.
  EXPECT_EQ(proxy->Get_Value(), 3.4028235e38f);
  EXPECT_EQ(proxy->Get_Value_If_Finer(), -1.0f);
  EXPECT_EQ(proxy->Get_Sub_Object_By_Name("x"), nullptr);
  EXPECT_FALSE(proxy->Add_Sub_Object(proxy));
  const int refs = proxy->Num_Refs();
  RenderObjClass* lod = proxy->Get_Current_LOD();
  EXPECT_EQ(lod, proxy);
  // Get_Current_LOD hands out a new reference even when it returns the proxy itself, so the caller
  // has to release it.
  EXPECT_EQ(proxy->Num_Refs(), refs + 1);
  lod->Release_Ref();
  proxy->Scale_Render_Obj(2.0f);
  proxy->Release_Ref();
}

TEST(ProxyRObj, ForwardsToItsObjectAndHoldsOneReference) {
  RecordingRObj* model = new RecordingRObj("ship");
  // A radius of 7 cannot be confused with the unit sphere of an empty proxy.
  model->Set_Local_Sphere(SphereClass({1, 2, 3}, 7.0f));
  ProxyRObj* proxy = new ProxyRObj();
  EXPECT_TRUE(proxy->Set_Render_Obj(model));
  // False means nothing changed: the same object is not referenced again, so the count stays at 2,
  // the test's and the proxy's.
  EXPECT_FALSE(proxy->Set_Render_Obj(model));
  EXPECT_EQ(model->Num_Refs(), 2);
  EXPECT_STREQ(proxy->Get_Name(), "Proxy of ship");
  EXPECT_EQ(proxy->Get_Num_Polys(), 12);
  SphereClass sphere;
  proxy->Get_Local_Bounding_Sphere(sphere);
  EXPECT_EQ(sphere.Radius, 7.0f);
  EXPECT_TRUE(proxy->Attach_To_Bone(model, 4));
  EXPECT_EQ(model->Attached.size(), 1u);
  proxy->Scale_Render_Obj(2.0f);
  EXPECT_EQ(model->ScaledBy, 2.0f);

  // A copy stands for the same object at the same sort level.
  proxy->Set_Sort_Level(3);
  RenderObjClass* copy = proxy->Clone();
  EXPECT_EQ(static_cast<ProxyRObj*>(copy)->Peek_Render_Obj(), model);
  EXPECT_EQ(copy->Get_Sort_Level(), 3);
  EXPECT_EQ(model->Num_Refs(), 3);
  copy->Release_Ref();
  // Clearing counts as a change and drops the proxy's reference.
  EXPECT_TRUE(proxy->Set_Render_Obj(nullptr));
  EXPECT_EQ(model->Num_Refs(), 1);
  proxy->Release_Ref();
  model->Release_Ref();
}

TEST(ProxyRObj, TheNameIsCutToFitAHundredCharacters) {
  RecordingRObj* model = new RecordingRObj(std::string(150, 'n'));
  ProxyRObj* proxy = new ProxyRObj();
  proxy->Set_Render_Obj(model);
  const std::string name = proxy->Get_Name();
  // "Proxy of " and 150 letters make 159 characters; one place of NAME_SIZE is kept for the
  // terminator.
  EXPECT_EQ(name.size(), size_t(ProxyRObj::NAME_SIZE - 1));
  EXPECT_EQ(name.rfind("Proxy of nnn", 0), 0u);
  proxy->Release_Ref();
  model->Release_Ref();
}

TEST(ProxyRObj, TwoProxiesDrawOneModelAtTheirOwnPlaces) {
  RecordingRObj* model = new RecordingRObj();
  ProxyRObj* left = new ProxyRObj();
  ProxyRObj* right = new ProxyRObj();
  left->Set_Render_Obj(model);
  right->Set_Render_Obj(model);
  left->Set_Transform(Translation(-5, 0, 0));
  right->Set_Transform(Translation(5, 0, 0));
  CameraClass camera;
  RenderContextClass context(camera);
  left->Render(context);
  right->Render(context);
  ASSERT_EQ(model->DrawnAt.size(), 2u);
  EXPECT_EQ(model->DrawnAt[0].x, -5.0f);
  EXPECT_EQ(model->DrawnAt[1].x, 5.0f);
  // The model is left where the last proxy drew it; its transform is not put back.
  EXPECT_EQ(model->Peek_Transform().Get_Translation().x, 5.0f);
  // A hidden proxy draws nothing.
  right->Set_Hidden(true);
  right->Render(context);
  EXPECT_EQ(model->Renders, 2);
  left->Release_Ref();
  right->Release_Ref();
  model->Release_Ref();
}

TEST(ProxyRObj, WithASortLevelAndStaticSortingOnItIsQueued) {
  RecordingRObj* model = new RecordingRObj();
  ProxyRObj* proxy = new ProxyRObj();
  proxy->Set_Render_Obj(model);
  proxy->Set_Sort_Level(2);
  StandardSortListClass sort_list;
  QF3D::Set_Static_Sort_List(&sort_list);
  CameraClass camera;
  RenderContextClass context(camera);
  QF3D::Enable_Static_Sort_Lists(true);
  proxy->Render(context);
  EXPECT_EQ(model->Renders, 0);
  EXPECT_EQ(sort_list.Count(2), 1);
  // Switched off before the list is drawn, because a proxy rendered with sorting still on would
  // queue itself again instead of drawing.
  QF3D::Enable_Static_Sort_Lists(false);
  sort_list.Render_And_Clear(context);
  EXPECT_EQ(model->Renders, 1);
  // The list is a local object, so the engine must let go of its pointer before the test returns.
  QF3D::Reset_Static_Sort_List();
  proxy->Release_Ref();
  model->Release_Ref();
}

TEST(ProxyRObj, AProxyNeverStandsForItselfOrALoopOfProxies) {
  ReportCapture reports;
  ProxyRObj* a = new ProxyRObj();
  ProxyRObj* b = new ProxyRObj();
  EXPECT_FALSE(a->Set_Render_Obj(a));
  EXPECT_TRUE(a->Set_Render_Obj(b));
  // With a already standing for b, this would close a loop and any forwarded call would recurse
  // without end. The refusal leaves b empty.
  EXPECT_FALSE(b->Set_Render_Obj(a));
  EXPECT_EQ(b->Peek_Render_Obj(), nullptr);
  EXPECT_EQ(reports.Count(), 2u);
  a->Release_Ref();
  b->Release_Ref();
}
